// FakePrinter: a printer object for tests. Its profile path (slot 21) hands out a copy of `path`
// allocated with CoTaskMemAlloc, or fails with E_FAIL and a record of `error` when that is not 0.
// Counts as a live test object. Used by one thread.
#pragma once

#include <string>

#include "ColorTransformFakes.h"
#include "Includes/TDErrorImpl.h"
#include "testing/fwhost/LiveObjects.h"
#include "platform/com/AtlCom.h"

class FakePrinter : public CComObjectRootEx<CComSingleThreadModel>, public IPrinterNotImpl, public ITDErrorImpl {
public:
    BEGIN_COM_MAP(FakePrinter)
    COM_INTERFACE_ENTRY(IPrinter)
    COM_INTERFACE_ENTRY(ITDError)
    END_COM_MAP()

    static CComPtr<FakePrinter> Make(const std::u16string& path);

    HRESULT STDMETHODCALLTYPE GetICMProfilePath(char16_t** path) override;

    std::u16string path;
    int error = 0;

    virtual ~FakePrinter() = default;

private:
    FwLiveObject live_;
};
