/*
 * Measures, writes and reads the bodies of two tagged records, one of three doubles and one of a
 * polygon. Bit kLengthFlag of the main ID gates all three steps: without it the measured size is
 * 0, a save writes nothing and a load leaves the members as they were. Measuring also stores the
 * size through SetLength, while a load takes its limit from the stored length. The field order in
 * each save must match that of its load.
 */
#include "Basic/APP/FileData/designinfo/Tags.h"

#include <memory>
#include <vector>

#include "Basic/APP/FileData/designinfo/RecordSupport.h"
#include "Basic/APP/coreio/BinFileArchiver.h"
#include "platform/com/Activation.h"
#include "platform/com/TaskMem.h"

// ---- auto-cut ----------------------------------------------------------------------------------

uint64_t CAutoCutTag::GetSavedBytes()
{
    const uint64_t bytes = (GetMainID() & kLengthFlag) ? kBodyBytes : 0;
    SetLength(bytes);
    return bytes;
}

void CAutoCutTag::SaveAsTagObj(CBinFileArchiver* archive)
{
    if (!(GetMainID() & kLengthFlag))
        return;
    archive->SaveValue(m_width);
    archive->SaveValue(m_height);
    archive->SaveValue(m_drop);
}

void CAutoCutTag::LoadAsTagObj(CBinFileArchiver* archive)
{
    if (!(GetMainID() & kLengthFlag))
        return;
    // Checked before the first read, so a body of 23 bytes raises and the three members keep their
    // old values.
    designinfo::RequireRoom(designinfo::BodyRoom(*this, archive), kBodyBytes, __FILE__, __LINE__);
    double values[3] = {};
    archive->LoadValueA(values, 3);
    m_width = values[0];
    m_height = values[1];
    m_drop = values[2];
}

// ---- polygon -----------------------------------------------------------------------------------

HRESULT CPolygonTag::SetPolygon(ICoordPolygon* u_pIPolygon)
{
    // The tag holds a reference and makes no copy, so later changes to the polygon show up in the
    // next save. Null is accepted here and drops the held polygon.
    m_pPolygon = u_pIPolygon;
    return S_OK;
}

HRESULT CPolygonTag::GetPolygon(ICoordPolygon** u_ppIPolygon)
{
    if (!u_ppIPolygon)
        return E_POINTER;
    *u_ppIPolygon = m_pPolygon;
    // The caller receives its own reference and must release it. A tag without a polygon gives
    // null and still S_OK.
    if (*u_ppIPolygon)
        (*u_ppIPolygon)->AddRef();
    return S_OK;
}

HRESULT CPolygonTag::SetPolyHdlMode(_EPolyHdlMode u_eMode)
{
    m_eMode = u_eMode;
    return S_OK;
}

HRESULT CPolygonTag::GetPolyHdlMode(_EPolyHdlMode* u_peMode)
{
    if (!u_peMode)
        return E_POINTER;
    *u_peMode = m_eMode;
    return S_OK;
}

uint64_t CPolygonTag::GetSavedBytes()
{
    uint64_t bytes = 0;
    if (GetMainID() & kLengthFlag) {
        // A tag without a polygon has nothing to measure; refused before any header byte goes.
        if (!m_pPolygon)
            designinfo::Raise(OMBRA_E_NULLPOINTER, __FILE__, __LINE__);
        int n = 0;
        ThrowIfFailed(m_pPolygon->GetNrOfPoints(&n), m_pPolygon);
        // Each point takes two doubles, so 3 points give 28 + 48 = 76 bytes.
        bytes = kFixedBytes + 16 * static_cast<uint64_t>(n < 0 ? 0 : n);
    }
    SetLength(bytes);
    return bytes;
}

namespace {

// The point buffers belong to the caller and come from the COM task allocator. This deleter also
// frees them when a later call throws.
struct TaskFree {
    void operator()(double* p) const { CoTaskMemFree(p); }
};
using TaskDoubles = std::unique_ptr<double, TaskFree>;

}  // namespace

void CPolygonTag::SaveAsTagObj(CBinFileArchiver* archive)
{
    if (!(GetMainID() & kLengthFlag))
        return;
    if (!m_pPolygon)
        designinfo::Raise(OMBRA_E_NULLPOINTER, __FILE__, __LINE__);
    // Everything is fetched from the polygon before the first SaveValue, so a failing call leaves
    // no half-written body.
    int n = 0;
    _ERoundMode round = RoundMode_None;
    double resX = 0, resY = 0;
    ThrowIfFailed(m_pPolygon->GetNrOfPoints(&n), m_pPolygon);
    ThrowIfFailed(m_pPolygon->GetRoundMode(&round), m_pPolygon);
    ThrowIfFailed(m_pPolygon->GetResX(&resX), m_pPolygon);
    ThrowIfFailed(m_pPolygon->GetResY(&resY), m_pPolygon);
    // An empty polygon has no point buffers to hand out: its record is the 28 fixed bytes.
    TaskDoubles xs, ys;
    unsigned int nx = 0, ny = 0;
    if (n > 0) {
        double* x = nullptr;
        double* y = nullptr;
        ThrowIfFailed(m_pPolygon->GetPointBufferMMX(&nx, &x), m_pPolygon);
        // Owned at once, because a failure in the y call below would otherwise leak the x buffer.
        xs.reset(x);
        ThrowIfFailed(m_pPolygon->GetPointBufferMMY(&ny, &y), m_pPolygon);
        ys.reset(y);
    }
    // The casts fix the three integers at 4 bytes each; with two doubles that makes the 28 of
    // kFixedBytes.
    archive->SaveValue(static_cast<int32_t>(m_eMode));
    archive->SaveValue(static_cast<int32_t>(n));
    archive->SaveValue(static_cast<int32_t>(round));
    archive->SaveValue(resX);
    archive->SaveValue(resY);
    if (nx)
        archive->SaveValueA(xs.get(), static_cast<int>(nx));
    if (ny)
        archive->SaveValueA(ys.get(), static_cast<int>(ny));
}

void CPolygonTag::LoadAsTagObj(CBinFileArchiver* archive)
{
    if (!(GetMainID() & kLengthFlag))
        return;
    const uint64_t room = designinfo::BodyRoom(*this, archive);
    designinfo::RequireRoom(room, kFixedBytes, __FILE__, __LINE__);
    int32_t mode = 0, n = 0, round = 0;
    double resX = 0, resY = 0;
    archive->LoadValue(mode);
    archive->LoadValue(n);
    archive->LoadValue(round);
    archive->LoadValue(resX);
    archive->LoadValue(resY);
    // The point count must fit the body before the arrays are made.
    if (n < 0)
        designinfo::Raise(COREIO_E_ENDOFFILE, __FILE__, __LINE__);
    // Computed in 64 bits, since 16 times a large count overflows an int. With n = 3, a room of 75
    // bytes raises and 76 passes.
    designinfo::RequireRoom(room, kFixedBytes + 16 * uint64_t(n), __FILE__, __LINE__);
    std::vector<double> xs(static_cast<size_t>(n)), ys(static_cast<size_t>(n));
    if (n) {
        archive->LoadValueA(xs.data(), n);
        archive->LoadValueA(ys.data(), n);
    }
    CComPtr<ICoordPolygon> polygon;
    ThrowIfFailedChecked(CoCreateInstance(CLSID_CoordPolygon, nullptr, CLSCTX_INPROC_SERVER, IID_ICoordPolygon,
                                          reinterpret_cast<void**>(&polygon)),
                         nullptr);
    ThrowIfFailed(polygon->SetPointBuffersMM(xs.data(), ys.data(), static_cast<unsigned int>(n),
                                             static_cast<_ERoundMode>(round), resX, resY),
                  polygon);
    // The tag changes only now that the whole body is read and the polygon is built.
    m_pPolygon = polygon;
    m_eMode = static_cast<_EPolyHdlMode>(mode);
}
