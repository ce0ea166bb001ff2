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

    HRESULT STDMETHODCALLTYPE GetOverviewTRC(unsigned int* u_puiSize, unsigned int** u_ppuiOverview) override;
    // The rest of the overview is not used by its callers' tests yet.
    HRESULT STDMETHODCALLTYPE IsValid(char*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetSize(unsigned int*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetSizeAndClear(unsigned int) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetI8000Overview() override { return E_NOTIMPL; }
    // Counted in `setOverviewCalls`; fails with E_FAIL and a record of `failWith` while
    // `failSetOverviewTRC` is set.
    HRESULT STDMETHODCALLTYPE SetOverviewTRC(IPattern*) override
    {
        ++setOverviewCalls;
        if (failSetOverviewTRC) {
            SetError(failWith, __LINE__, "FakeOverview.h");
            return E_FAIL;
        }
        return S_OK;
    }
    bool failSetOverviewTRC = false;
    int setOverviewCalls = 0;
    HRESULT STDMETHODCALLTYPE GetScaledRGBOverview(unsigned int, unsigned int**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetColorwayOverview(IPattern*, USHORT, unsigned int, unsigned int**) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE SetI8000G08Overview(const BYTE*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE CreateOverviewTRC(IPattern*, _ModelPosition*, USHORT, USHORT, unsigned int,
                                                unsigned int**) override
    {
        return E_NOTIMPL;
    }

    unsigned int size = 150;
    uint32_t pixel = 0x00C08040;
    bool failGetOverviewTRC = false;
    int failWith = 4711;
    int getOverviewCalls = 0;
    virtual ~FakeOverview() = default;

private:
    FwLiveObject live_;
};
