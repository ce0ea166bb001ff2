// FakeLogger: the log sink for tests; it keeps every line it receives (level, file, line and the
// text as UTF-8). Used by one thread.
#pragma once

#include <string>
#include <vector>

#include "Includes/HostItf.h"
#include "platform/com/AtlCom.h"

class FakeLogger : public CComObjectRootEx<CComSingleThreadModel>, public ILogger {
public:
    struct Line {
        int level;
        std::string file;
        int line;
        std::string text;
    };

    BEGIN_COM_MAP(FakeLogger)
    COM_INTERFACE_ENTRY(ILogger)
    END_COM_MAP()

    static CComPtr<FakeLogger> Make();

    HRESULT STDMETHODCALLTYPE LogMsg(int u_inLevel, BSTR u_bstrFile, int u_inLine, BSTR u_bstrText) override;

    const std::vector<Line>& Lines() const { return lines_; }
    // How many lines carry exactly this text.
    int CountOf(const std::string& text) const;
    void Clear() { lines_.clear(); }

    virtual ~FakeLogger() = default;

private:
    std::vector<Line> lines_;
};
