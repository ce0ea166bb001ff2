// Doubles of the import filters' neighbours, shared by the import filter tests:
//   FakePatternProxy    IPatternProxy: logs every call it answers with its arguments (a colour
//                       by its pointer and its X, Y, Z at the call), answers GetNrOfScreens with
//                       `screens`, and fails a method named in `failures` with E_FAIL and that
//                       record. SetData holds the pattern it is given.
//   FakePlugInRegistrar IPlugInRegistrar: records each call with its class and kind, and answers
//                       `failure` when that is set.
// Register either under its CLSID with InstanceClass (testing/fwhost/MaskDrawDoubles.h), so that
// the code under test reaches it by creation. Counted as live test objects. Used on the test's
// thread.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "Includes/ColorwayItf.h"
#include "Includes/PatternItf.h"
#include "Includes/PatternProxyItf.h"
#include "Includes/PlugInRegistrarItf.h"
#include "Includes/TDErrorImpl.h"
#include "ImportFakes.h"
#include "platform/com/AtlCom.h"
#include "testing/fwhost/LiveObjects.h"

class FakePatternProxy : public CComObjectRootEx<CComSingleThreadModel>, public IPatternProxyNotImpl,
                         public ITDErrorImpl {
public:
    BEGIN_COM_MAP(FakePatternProxy)
    COM_INTERFACE_ENTRY(IPatternProxy)
    COM_INTERFACE_ENTRY(ITDError)
    END_COM_MAP()

    struct Call {
        std::string method;
        std::vector<long long> args;  // the integer arguments in order
        IBaseColor* colour = nullptr;  // not held
        float xyz[3] = {};
    };

    static CComPtr<FakePatternProxy> Make();

    HRESULT STDMETHODCALLTYPE SetData(UINT_PTR u_uiData) override;
    HRESULT STDMETHODCALLTYPE GetData(unsigned int** u_ppuiData) override;
    HRESULT STDMETHODCALLTYPE GetNrOfScreens(unsigned short* u_pusNrOfScreens) override;
    HRESULT STDMETHODCALLTYPE SetColor(unsigned int u_uiScreenNr, IBaseColor* u_pColor, short u_shColorwayNr) override;
    HRESULT STDMETHODCALLTYPE SetNrOfShades(unsigned int u_uiScreenNr, unsigned short u_usNumberOfShades) override;
    HRESULT STDMETHODCALLTYPE AddScreen(IBaseColor* u_pColor, _EHalftoneMode u_eHalftoneMode,
                                        _ECompressMode u_eCompressMode) override;
    HRESULT STDMETHODCALLTYPE SetPatternOpacity(unsigned short u_usOpacity, char u_boUpdate) override;

    // The log as text, one call a line: "SetColor(0, 0)" (colours left out).
    std::vector<std::string> Names() const;

    unsigned short screens = 1;
    std::map<std::string, int> failures;  // method name -> record number
    std::vector<Call> calls;
    CComPtr<IPattern> pattern;

    virtual ~FakePatternProxy() = default;

private:
    HRESULT Log(const char* method, std::vector<long long> args, IBaseColor* colour = nullptr);

    FwLiveObject live_;
};

class FakePlugInRegistrar : public CComObjectRootEx<CComSingleThreadModel>, public IPlugInRegistrarNotImpl {
public:
    BEGIN_COM_MAP(FakePlugInRegistrar)
    COM_INTERFACE_ENTRY(IPlugInRegistrar)
    END_COM_MAP()

    struct Call {
        bool doRegister;
        CLSID clsid;
        LONG kind;
    };

    static CComPtr<FakePlugInRegistrar> Make();

    HRESULT STDMETHODCALLTYPE RegisterPlugIn(const CLSID* u_pClsid, LONG u_loKind) override;
    HRESULT STDMETHODCALLTYPE UnregisterPlugIn(const CLSID* u_pClsid, LONG u_loKind) override;

    std::vector<Call> calls;
    HRESULT failure = S_OK;

    virtual ~FakePlugInRegistrar() = default;

private:
    FwLiveObject live_;
};
