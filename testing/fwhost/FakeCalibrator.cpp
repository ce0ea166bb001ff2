/*
 * An in-memory calibration source that answers from a table of productions. Each of the three
 * queries follows the same order: count the call, use up a pending failure, check the output
 * pointers, then look up the name. A failure reported as E_FAIL leaves its number in the error
 * record, whereas E_POINTER and E_OUTOFMEMORY set none.
 */
#include "testing/fwhost/FakeCalibrator.h"

#include <cstring>

#include "platform/com/BStr.h"
#include "platform/com/TaskMem.h"

CComPtr<FakeCalibrator> FakeCalibrator::Make()
{
    CComObject<FakeCalibrator>* made = nullptr;
    CComObject<FakeCalibrator>::CreateInstance(&made);
    return CComPtr<FakeCalibrator>(made);
}

std::vector<USHORT> FakeCalibrator::Ramp(int count, int step)
{
    std::vector<USHORT> graph(static_cast<size_t>(count));
    // Values wrap at 65536: Ramp(4, 3) gives 0, 3, 6, 9, but an entry of 300 * 300 = 90000 is
    // stored as 24464.
    for (int i = 0; i < count; ++i)
        graph[static_cast<size_t>(i)] = static_cast<USHORT>(i * step);
    return graph;
}

HRESULT FakeCalibrator::Fail(int error)
{
    SetError(error, __LINE__, __FILE__);
    return E_FAIL;
}

// Hands over the pending error number and clears it, so one setting of failNext fails exactly one
// call, whichever query comes first. Zero means nothing is pending, and error is then left alone.
bool FakeCalibrator::TakeFailure(int* error)
{
    if (!failNext)
        return false;
    *error = failNext;
    failNext = 0;
    return true;
}

const FakeCalibrator::Production* FakeCalibrator::Find(BSTR name, int error)
{
    auto found = productions.find(com::BstrToUtf8(name));
    if (found == productions.end()) {
        SetError(error, __LINE__, __FILE__);
        return nullptr;
    }
    // Points into the map, so it holds only as long as that entry is not erased.
    return &found->second;
}

HRESULT FakeCalibrator::LookUp(BSTR u_bstrPPName, BSTR* u_pbstrText)
{
    ++lookUps;
    int error = 0;
    if (TakeFailure(&error))
        return Fail(error);
    if (!u_pbstrText)
        return E_POINTER;
    // knowAll is tested first, so an unknown name then leaves no record. It has no effect on the
    // two getters, which still need the production in the table.
    if (!knowAll && !Find(u_bstrPPName, 28))
        return E_FAIL;
    *u_pbstrText = com::BstrFromUtf8("known");
    return S_OK;
}

HRESULT FakeCalibrator::GetRasterPPData(BSTR u_bstrPPName, float* u_pflAngle, float* u_pflSize,
                                        _RasterMode* u_peRasterMode, _RasterCorr* u_peRasterCorr, BYTE* u_pbyLevel,
                                        BYTE* u_pbyUnused1, BYTE* u_pbyUnused2, BYTE* u_pbyUnused3,
                                        BYTE* u_pbyUnused4, USHORT** u_ppusGraph, int* u_pinGraphSize)
{
    ++rasterCalls;
    int error = 0;
    if (TakeFailure(&error))
        return Fail(error);
    if (!u_pflAngle || !u_pflSize || !u_peRasterMode || !u_peRasterCorr || !u_pbyLevel || !u_pbyUnused1 ||
        !u_pbyUnused2 || !u_pbyUnused3 || !u_pbyUnused4 || !u_ppusGraph || !u_pinGraphSize)
        return E_POINTER;
    const Production* p = Find(u_bstrPPName, 29);
    if (!p)
        return E_FAIL;
    *u_pflAngle = p->angle;
    *u_pflSize = p->size;
    *u_peRasterMode = p->mode;
    *u_peRasterCorr = p->correction;
    *u_pbyLevel = p->level;
    *u_pbyUnused1 = *u_pbyUnused2 = *u_pbyUnused3 = *u_pbyUnused4 = 0;
    *u_pinGraphSize = static_cast<int>(p->graph.size());
    *u_ppusGraph = nullptr;
    // The count is already set, so nullGraph yields a null pointer with a non-zero count, while an
    // empty graph yields null with 0.
    if (!p->nullGraph && !p->graph.empty()) {
        // The caller owns this copy and frees it with CoTaskMemFree; later changes to the table do
        // not reach it.
        auto* copy = static_cast<USHORT*>(CoTaskMemAlloc(p->graph.size() * sizeof(USHORT)));
        if (!copy)
            return E_OUTOFMEMORY;
        std::memcpy(copy, p->graph.data(), p->graph.size() * sizeof(USHORT));
        *u_ppusGraph = copy;
    }
    return S_OK;
}

HRESULT FakeCalibrator::GetOutputPPData(BSTR u_bstrPPName, BSTR* u_pbstrText, _ScreenType* u_peScreenType,
                                        _OutputDevice* u_peDevice, USHORT* u_pusMesh, float* u_pflHRes,
                                        float* u_pflVRes, BYTE* u_pbyNotApproved)
{
    ++outputCalls;
    int error = 0;
    if (TakeFailure(&error))
        return Fail(error);
    // All pointers are checked before the first write, so a call with a missing one changes no
    // output.
    if (!u_pbstrText || !u_peScreenType || !u_peDevice || !u_pusMesh || !u_pflHRes || !u_pflVRes ||
        !u_pbyNotApproved)
        return E_POINTER;
    const Production* p = Find(u_bstrPPName, 29);
    if (!p)
        return E_FAIL;
    *u_pbstrText = com::BstrFromUtf8("production");
    *u_peScreenType = p->screenType;
    *u_peDevice = p->device;
    *u_pusMesh = p->mesh;
    *u_pflHRes = p->hres;
    *u_pflVRes = p->vres;
    *u_pbyNotApproved = p->notApproved;
    return S_OK;
}
