/*
 * Builds a new pixel buffer for each successful request, so a caller may change or free its copy
 * without touching the fake.
 */
#include "testing/fwhost/FakeOverview.h"

#include "platform/com/TaskMem.h"

CComPtr<FakeOverview> FakeOverview::Make()
{
    CComObject<FakeOverview>* made = nullptr;
    CComObject<FakeOverview>::CreateInstance(&made);
    return CComPtr<FakeOverview>(made);
}

HRESULT FakeOverview::GetOverviewTRC(unsigned int* u_puiSize, unsigned int** u_ppuiOverview)
{
    ++getOverviewCalls;
    if (!u_puiSize || !u_ppuiOverview)
        return E_POINTER;
    if (failGetOverviewTRC) {
        SetError(failWith, __LINE__, "FakeOverview");
        return E_FAIL;
    }
    // With the default size of 150 this gives 22500 pixels in a block of 90000 bytes; the size
    // handed back counts pixels, not bytes.
    const unsigned int count = size * size;
    auto* pixels = static_cast<unsigned int*>(CoTaskMemAlloc(static_cast<SIZE_T>(count) * 4));
    if (!pixels)
        return E_OUTOFMEMORY;
    for (unsigned int i = 0; i < count; ++i)
        pixels[i] = pixel;
    *u_ppuiOverview = pixels;
    *u_puiSize = count;
    return S_OK;
}
