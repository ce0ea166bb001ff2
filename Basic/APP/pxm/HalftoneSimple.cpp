// The halftone simulation of one ink; see HalftoneSimple.h.
#include "Basic/APP/pxm/HalftoneSimple.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Basic/APP/ccmbridge/CcmBridge.h"
#include "Basic/APP/pxm/detail/MethodBodies.h"
#include "platform/com/TaskMem.h"
#include "platform/pxmbasics/PXMBasics.h"

namespace {

// The paper white in Lab.
constexpr float kPaperL = 100.0f;

}  // namespace

// The mix-in holds no observer (see the header).
CHalftoneSimple::CHalftoneSimple() : IObservingImpl<CHalftoneSimple>(false) {}

// The 256 rows exist before the first caller arrives, but they hold zeros until setXYZ fills them.
// A failed allocation is returned from here, so creation of the object fails.
HRESULT CHalftoneSimple::FinalConstruct()
{
    return setSize(256);
}

void CHalftoneSimple::FinalRelease()
{
    // The destroy event must go out while the observers are still registered. With the two calls
    // swapped, nobody would be left to drop its reference or its copy of the table.
    InformObservers(ObserverEvent_Destroy, nullptr, 0);
    RemoveAllObservers();
}

// Shared body of the observing calls. The caller passes its own __LINE__, so the line handed on
// with a failure is that of the calling method and not one in this template. The local pointer
// keeps the observer referenced until the call is over.
template <class Call>
HRESULT CHalftoneSimple::ViaObserver(int line, Call&& call)
{
    CComPtr<IObserver> observer;
    DllGetObserver(&observer);
    if (!observer)
        return S_OK;
    return OmbraMethodBody<OmbraCatch::NoMemory>(this, __FILE__, line, [&] { ThrowIfFailed(call(observer.p), observer); });
}

HRESULT CHalftoneSimple::AddObserver(IObserverSink* u_pObserverToAdd)
{
    return ViaObserver(__LINE__, [&](IObserver* o) { return o->AddObserver(Observed(), u_pObserverToAdd); });
}

HRESULT CHalftoneSimple::RemoveObserver(IObserverSink* u_pObserverToRemove)
{
    return ViaObserver(__LINE__, [&](IObserver* o) { return o->RemoveObserver(Observed(), u_pObserverToRemove); });
}

HRESULT CHalftoneSimple::InformObservers(_EObserverEvent u_eReason, void* u_pvData, int u_inDataSize)
{
    return ViaObserver(__LINE__,
                       [&](IObserver* o) { return o->InformObservers(Observed(), u_eReason, u_pvData, u_inDataSize); });
}

HRESULT CHalftoneSimple::EnableObserver()
{
    return ViaObserver(__LINE__, [&](IObserver* o) { return o->EnableObserver(Observed()); });
}

HRESULT CHalftoneSimple::DisableObserver()
{
    return ViaObserver(__LINE__, [&](IObserver* o) { return o->DisableObserver(Observed()); });
}

HRESULT CHalftoneSimple::ActivateArming()
{
    return ViaObserver(__LINE__, [&](IObserver* o) { return o->ActivateArming(Observed()); });
}

HRESULT CHalftoneSimple::Disarm(_EObserverEvent u_eReason, void* u_pvData, int u_inDataSize)
{
    return ViaObserver(__LINE__, [&](IObserver* o) { return o->Disarm(Observed(), u_eReason, u_pvData, u_inDataSize); });
}

HRESULT CHalftoneSimple::RemoveAllObservers()
{
    return ViaObserver(__LINE__, [&](IObserver* o) { return o->RemoveAllObservers(Observed()); });
}

HRESULT CHalftoneSimple::TryRemoveObserver(IObserverSink* u_pObserverToRemove)
{
    CComPtr<IObserver> observer;
    DllGetObserver(&observer);
    // Unlike its neighbours this returns the observer's result as it is, without going through
    // ThrowIfFailed, so a refusal is an ordinary answer to the caller.
    return observer ? observer->TryRemoveObserver(Observed(), u_pObserverToRemove) : S_OK;
}

HRESULT CHalftoneSimple::Fail(int error, int line)
{
    // The lock is recursive, so Fail works both for callers that already hold it, such as
    // CopyEnergyTable when memory runs out, and for argument checks made before locking.
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    SetError(error, line, "HalftoneSimple.cpp");
    return E_FAIL;
}

// With 256 rows, 300 and -1 both give row 255. With no rows the result would be -1, so callers
// test m_entries first.
int CHalftoneSimple::RowOf(int density) const
{
    // Compared unsigned, so a negative density is beyond the table too.
    return static_cast<unsigned>(density) < static_cast<unsigned>(m_entries) ? density : m_entries - 1;
}

// Lightness falls linearly from paper to ink, while a and b follow an exponential curve. For an
// ink of L 40 at density 51, k is 0.2, L is 40 + 0.8 × 60 = 88, t is 0.8 and h is 1 - exp(-1),
// about 0.63. At density 255 h is about 0.993, so the ink's full chroma is not quite reached.
void CHalftoneSimple::LabAt(int density, float (&lab)[3]) const
{
    float ink[3];
    XYZToLab(m_xyz, ink);
    // An ink as light as the paper or lighter leaves no range, and the division for t below would
    // be by zero. The negated test sends a NaN lightness here as well.
    if (!(ink[0] < kPaperL)) {
        lab[0] = kPaperL;
        lab[1] = 0.0f;
        lab[2] = 0.0f;
        return;
    }
    // The unsigned cast turns a negative density into a huge number, so it ends at 255, full tone.
    // In a table of more than 256 rows, the rows from 255 on are therefore all alike.
    const unsigned d = std::min(static_cast<unsigned>(density), 255u);
    const float k = static_cast<float>(d) / 255.0f;
    const float L = ink[0] + (1.0f - k) * (kPaperL - ink[0]);
    const float t = (L - ink[0]) / (kPaperL - ink[0]);
    const float h = std::clamp(1.0f - std::exp(5.0f * (t - 1.0f)), 0.0f, 1.0f);
    lab[0] = L;
    lab[1] = h * ink[1];
    lab[2] = h * ink[2];
}

void CHalftoneSimple::Resize(int rows)
{
    // Both new tables are allocated before either member changes. If the second allocation throws,
    // the old tables and m_entries still match, and the swaps cannot throw.
    std::vector<float> rgb(static_cast<size_t>(rows) * 3, 0.0f);
    std::vector<float> energy(static_cast<size_t>(rows) * 3, 0.0f);
    m_rgb.swap(rgb);
    m_energy.swap(energy);
    m_entries = rows;
}

HRESULT CHalftoneSimple::setXYZ(float* u_pflValues)
{
    {
        // The inner block ends the lock before the event is sent. An observer that reacts by
        // reading the table from another thread would otherwise wait on this call.
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        // The property is reset even when the values are null, so a caller that wants one must
        // call setProperty after setXYZ, as COverlaySimple::LoadColorway does.
        m_property = BCP_None;
        if (!u_pflValues)
            return S_OK;
        HRESULT hr = pxm::detail::RecordAs(this, kError, __FILE__, __LINE__, [&] {
            // LabAt reads m_xyz, so the new colour has to be stored before the loop.
            std::memcpy(m_xyz, u_pflValues, sizeof(m_xyz));
            std::vector<unsigned short> triples(static_cast<size_t>(m_entries) * 3);
            CReflection reflection(3);
            CRemission remission(3);
            for (int i = 0; i < m_entries; ++i) {
                float lab[3];
                LabAt(i, lab);
                float xyz[3];
                LabToXYZ(lab, xyz);
                // The scaling turns XYZ on a scale of 100 into fractions: Y of 100 becomes 1.0,
                // and X and Z are divided by about 94.81 and 107.3.
                reflection[0] = xyz[0] * 0.010547411f;
                reflection[1] = xyz[1] * 0.01f;
                reflection[2] = xyz[2] * 0.009319664f;
                reflection.GetRemission(&remission);
                std::memcpy(&m_energy[3 * static_cast<size_t>(i)], remission.GetValues(), 3 * sizeof(float));
                remission.GetXYZReflection(&triples[3 * static_cast<size_t>(i)]);
            }
            // One transform call for the whole ramp gives the pixels the single-triple form gives.
            std::vector<unsigned char> pixels(static_cast<size_t>(m_entries) * 4);
            XYZToRGB(triples.data(), pixels.data(), m_entries);
            for (int i = 0; i < m_entries; ++i) {
                // The transform writes four bytes a pixel, blue first. The table keeps red first
                // and leaves out the fourth byte.
                const unsigned char* bgr = &pixels[4 * static_cast<size_t>(i)];
                float* rgb = &m_rgb[3 * static_cast<size_t>(i)];
                rgb[0] = bgr[2];
                rgb[1] = bgr[1];
                rgb[2] = bgr[0];
            }
        });
        if (FAILED(hr))
            return hr;
    }
    return InformObservers(ObserverEvent_HalftoneXYZChanged, nullptr, 0);
}

float CHalftoneSimple::getEnergy(int u_iDensity, int u_iWaveLength)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    // An index outside 0 to 2 would read a neighbouring row or run off the table. Density 10 with
    // index 1 reads element 31.
    if (u_iWaveLength < 0 || u_iWaveLength > 2 || m_entries <= 0)
        return 0.0f;
    return m_energy[3 * static_cast<size_t>(RowOf(u_iDensity)) + u_iWaveLength];
}

HRESULT CHalftoneSimple::toCIELab(int u_iDensity, float** u_ppflValue)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return pxm::detail::RecordAs(this, kError, __FILE__, __LINE__, [&] {
        if (!u_ppflValue || !*u_ppflValue)
            throw new COmbraException(OMBRA_E_NULLPOINTER, StripSourcePath(__FILE__), __LINE__);
        float lab[3];
        // The colour is computed from the stored XYZ rather than read from a table, so it does not
        // depend on setSize. The result goes into the caller's own three floats; nothing is
        // allocated.
        LabAt(u_iDensity, lab);
        std::memcpy(*u_ppflValue, lab, sizeof(lab));
    });
}

HRESULT CHalftoneSimple::toRGB(int u_iDensity, float** u_ppflValue)
{
    if (!u_ppflValue || !*u_ppflValue)
        return Fail(OMBRA_E_NULLPOINTER, __LINE__);
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (m_entries <= 0)
        return Fail(OMBRA_E_INDEX, __LINE__);
    std::memcpy(*u_ppflValue, &m_rgb[3 * static_cast<size_t>(RowOf(u_iDensity))], 3 * sizeof(float));
    return S_OK;
}

HRESULT CHalftoneSimple::toDensity(float u_dbLBase, float u_dbLSrc, float* u_pflDensity)
{
    if (!u_pflDensity)
        return Fail(OMBRA_E_NULLPOINTER, __LINE__);
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    // With a base of 40, a lightness of 70 gives (1 - 30/60) × 255 = 127.5, 40 gives 255 and 100
    // gives 0. Anything darker than the base counts as full tone.
    if (u_dbLSrc < u_dbLBase)
        *u_pflDensity = 255.0f;
    else if (u_dbLSrc > m_upperLightness || !(m_upperLightness > u_dbLBase))
        *u_pflDensity = 0.0f;  // above the paper, or no range to spread over
    else
        *u_pflDensity = (1.0f - (u_dbLSrc - u_dbLBase) / (m_upperLightness - u_dbLBase)) * 255.0f;
    return S_OK;
}

HRESULT CHalftoneSimple::setSize(int u_inSize)
{
    // Any count from 1 to 4096 is honoured. Ignoring the request (always 255 or 256 rows) left
    // callers reading one row past a table they had asked to be larger.
    if (u_inSize < 1 || u_inSize > kMaxRows)
        return Fail(OMBRA_E_INVALIDVALUE, __LINE__);
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    // The resized tables hold zeros and no event is sent, so setXYZ must follow before the rows
    // carry a colour.
    return pxm::detail::RecordAs(this, kError, __FILE__, __LINE__, [&] { Resize(u_inSize); });
}

void CHalftoneSimple::getFastEnergyTable(void** u_ppCXYZTable)
{
    if (!u_ppCXYZTable)
        return;
    int rows = 0;
    // The pointer starts as null and stays so if the copy fails, which is the one sign of failure
    // the caller gets. The row count is lost here; a caller that needs it uses CopyEnergyTable.
    float* table = nullptr;
    CopyEnergyTable(&table, &rows);
    *u_ppCXYZTable = table;
}

HRESULT CHalftoneSimple::CopyEnergyTable(float** u_ppTable, int* u_pinRows)
{
    if (!u_ppTable || !u_pinRows)
        return Fail(OMBRA_E_NULLPOINTER, __LINE__);
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    *u_ppTable = nullptr;
    *u_pinRows = 0;
    if (m_entries <= 0)
        return S_OK;
    const size_t bytes = static_cast<size_t>(m_entries) * 3 * sizeof(float);
    // The copy belongs to the caller, who releases it with CoTaskMemFree; 256 rows take 3072
    // bytes. Both outputs were cleared above, so a failed allocation leaves null and 0.
    auto* copy = static_cast<float*>(CoTaskMemAlloc(bytes));
    if (!copy)
        return Fail(OMBRA_E_OUTOFMEMORY, __LINE__);
    std::memcpy(copy, m_energy.data(), bytes);
    *u_ppTable = copy;
    *u_pinRows = m_entries;
    return S_OK;
}

HRESULT CHalftoneSimple::setProperty(_EBaseColorProperties u_eValue)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    // No event is sent for a new property, so users of the calculator have to ask for it with
    // getProperty.
    m_property = u_eValue;
    return S_OK;
}

HRESULT CHalftoneSimple::getProperty(_EBaseColorProperties* u_peValue)
{
    if (!u_peValue)
        return Fail(OMBRA_E_NULLPOINTER, __LINE__);
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    *u_peValue = m_property;
    return S_OK;
}
