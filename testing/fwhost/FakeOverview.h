// FakeOverview: a design's overview (IOverview) of `size` x `size` 32-bit colour values, all
// `pixel`. GetOverviewTRC hands out a task-allocator copy and the pixel count; it fails with
// E_FAIL and a record of `failWith` while `failGetOverviewTRC` is set, and every call is counted
// in `getOverviewCalls`. A live test object; used on the test's thread.
#pragma once

#include <cstdint>

#include "Includes/DesignInfoItf.h"
#include "Includes/TDErrorImpl.h"
#include "platform/com/AtlCom.h"
#include "testing/fwhost/LiveObjects.h"

class FakeOverview : public CComObjectRootEx<CComSingleThreadModel>, public IOverview, public ITDErrorImpl {
public:
    BEGIN_COM_MAP(FakeOverview)
    COM_INTERFACE_ENTRY(IOverview)
    COM_INTERFACE_ENTRY(ITDError)
    END_COM_MAP()

    static CComPtr<FakeOverview> Make();

    HRESULT STDMETHODCALLTYPE Reserved03() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved04() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved05() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved06() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetOverviewTRC(unsigned int* u_puiSize, unsigned int** u_ppuiOverview) override;

    unsigned int size = 150;
    uint32_t pixel = 0x00C08040;
    bool failGetOverviewTRC = false;
    int failWith = 4711;
    int getOverviewCalls = 0;
    virtual ~FakeOverview() = default;

private:
    FwLiveObject live_;
};
