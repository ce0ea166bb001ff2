// FakeComments: the comment texts of a design (IComments) for the tests of the pattern proxy and
// of the filters that copy texts. It keeps the seven texts by name ("Remarks", "Customer", "Date",
// "Design", "ChartRemarks", "Order", "XMPDesignInfo"), logs every call as "SetRemarks(text)" or "GetRemarks()",
// and fails the call named in `failing` with E_FAIL and a record of `failWith`. A live test
// object; used on the test's thread.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "Includes/DesignInfoItf.h"
#include "Includes/TDErrorImpl.h"
#include "platform/com/AtlCom.h"
#include "testing/fwhost/LiveObjects.h"

class FakeComments : public CComObjectRootEx<CComSingleThreadModel>, public IComments, public ITDErrorImpl {
public:
    BEGIN_COM_MAP(FakeComments)
    COM_INTERFACE_ENTRY(IComments)
    COM_INTERFACE_ENTRY(ITDError)
    END_COM_MAP()

    static CComPtr<FakeComments> Make();

    HRESULT STDMETHODCALLTYPE SetOrder(BSTR text) override { return Set("Order", text); }
    HRESULT STDMETHODCALLTYPE GetOrder(BSTR* text) override { return Get("Order", text); }
    HRESULT STDMETHODCALLTYPE SetCustomer(BSTR text) override { return Set("Customer", text); }
    HRESULT STDMETHODCALLTYPE GetCustomer(BSTR* text) override { return Get("Customer", text); }
    HRESULT STDMETHODCALLTYPE SetDate(BSTR text) override { return Set("Date", text); }
    HRESULT STDMETHODCALLTYPE GetDate(BSTR* text) override { return Get("Date", text); }
    HRESULT STDMETHODCALLTYPE SetDesign(BSTR text) override { return Set("Design", text); }
    HRESULT STDMETHODCALLTYPE GetDesign(BSTR* text) override { return Get("Design", text); }
    HRESULT STDMETHODCALLTYPE SetChartRemarks(BSTR text) override { return Set("ChartRemarks", text); }
    HRESULT STDMETHODCALLTYPE GetChartRemarks(BSTR* text) override { return Get("ChartRemarks", text); }
    HRESULT STDMETHODCALLTYPE SetRemarks(BSTR text) override { return Set("Remarks", text); }
    HRESULT STDMETHODCALLTYPE GetRemarks(BSTR* text) override { return Get("Remarks", text); }
    HRESULT STDMETHODCALLTYPE SetXMPDesignInfo(BSTR text) override { return Set("XMPDesignInfo", text); }
    HRESULT STDMETHODCALLTYPE GetXMPDesignInfo(BSTR* text) override { return Get("XMPDesignInfo", text); }
    // The rest of the comments object is not used by the import.
    HRESULT STDMETHODCALLTYPE CopyTo(IComments*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetPattern(IPattern*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetFinalDestroyUnMshld(int*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetFinalDestroy(IFinalDestroy**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Destroy() override { return E_NOTIMPL; }

    std::map<std::string, std::string> texts;  // name -> UTF-8 text
    std::vector<std::string> calls;
    std::string failing;  // a method name ("SetRemarks", "GetOrder", ...)
    int failWith = 4711;
    virtual ~FakeComments() = default;

private:
    HRESULT Set(const std::string& name, BSTR text);
    HRESULT Get(const std::string& name, BSTR* text);
    bool Fails(const std::string& method);

    FwLiveObject live_;
};
