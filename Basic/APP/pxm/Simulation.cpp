// The simulation object; see Simulation.h.
#include "Basic/APP/pxm/Simulation.h"

#include <algorithm>

#include "Basic/APP/pxm/WhiteFactors.h"
#include "Basic/APP/pxm/detail/MethodBodies.h"
#include "Includes/HostItf.h"
#include "Includes/OmbraException.h"
#include "platform/ado/DbError.h"

using pxm::detail::RecordAs;
using pxm::detail::RecordOthersAs;

namespace {

// Sends ObserverEvent_Destroy through the object's own IObserving.
void SendDestroy(IUnknown* object)
{
    CComPtr<IObserving> observing;
    // QueryInterface adds a reference, which the smart pointer gives back on return, also when one
    // of the two calls fails and throws.
    ThrowIfFailedNoItf(object->QueryInterface(IID_IObserving, reinterpret_cast<void**>(&observing)));
    ThrowIfFailed(observing->InformObservers(ObserverEvent_Destroy, nullptr, 0), observing);
}

// Makes one object and leaves it with two references: one in the list, one for the caller. The
// caller's pointer is written last, so a failed creation or a failed growth of the list leaves it
// as it was, and the local pointer releases what was made.
template <class I>
void Create(const CLSID& clsid, std::vector<CComPtr<I>>& list, I** out)
{
    CComPtr<I> made;
    ThrowIfFailedChecked(
        CoCreateInstance(clsid, nullptr, CLSCTX_ALL, com::IidOf<I>(), reinterpret_cast<void**>(&made)), nullptr);
    list.push_back(made);
    *out = made.Detach();
}

// Finds the entry by comparing raw pointers. An object that is not in this list, such as one
// already destroyed, is passed over without an error and without an event.
template <class I>
void Destroy(std::vector<CComPtr<I>>& list, I* object)
{
    auto found = std::find_if(list.begin(), list.end(), [&](const CComPtr<I>& held) { return held.p == object; });
    if (found == list.end())
        return;
    // The event goes out while the list's reference still keeps the object alive. If sending
    // throws, the erase is not reached and the object stays in the list.
    SendDestroy(object);
    list.erase(found);
}

}  // namespace

void CSimulation::FinalRelease()
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    // An overlay is registered with the observer for each of its calculators, and the observer
    // holds it while it is: it gives its calculators up first, or the two would keep each
    // other alive after the simulation is gone.
    for (CComPtr<ICOMOverlay>& overlay : m_overlays)
        overlay->Destroy();
    m_overlays.clear();
    // This drops the list's references only; a calculator that a caller still holds a reference to
    // lives on.
    m_halftones.clear();
}

HRESULT CSimulation::createHalftone(ICOMHalftone** u_ppHalftone)
{
    // With nowhere to put the result, nothing is created and the call still succeeds.
    if (!u_ppHalftone)
        return S_OK;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return RecordOthersAs(this, kHalftoneError, __FILE__, __LINE__, [&] { Create(CLSID_HalftoneSimple, m_halftones, u_ppHalftone); });
}

HRESULT CSimulation::createOverlay(ICOMOverlay** u_ppOverlay)
{
    if (!u_ppOverlay)
        return S_OK;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return RecordOthersAs(this, kOverlayError, __FILE__, __LINE__, [&] { Create(CLSID_OverlaySimple, m_overlays, u_ppOverlay); });
}

HRESULT CSimulation::destroyOverlay(ICOMOverlay* u_pOverlay)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return RecordOthersAs(this, kOverlayError, __FILE__, __LINE__, [&] { Destroy(m_overlays, u_pOverlay); });
}

HRESULT CSimulation::destroyHalftone(ICOMHalftone* u_pHalftone)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return RecordOthersAs(this, kHalftoneError, __FILE__, __LINE__, [&] { Destroy(m_halftones, u_pHalftone); });
}

HRESULT CSimulation::getSubstrateColor(float** u_pplab)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return RecordAs(this, kHalftoneError, __FILE__, __LINE__, [&] {
        // Without a halftone the caller's pointer is left unwritten. Otherwise the oldest one
        // still in the list answers: after creating A and B and destroying A, it is B.
        if (m_halftones.empty())
            return;
        ThrowIfFailed(m_halftones.front()->toCIELab(0, u_pplab), m_halftones.front());
    });
}

HRESULT CSimulation::getMattWhiteFactor(int intSet, _EMattWhiteFactors eFactor, double* pdblFactor)
{
    if (!pdblFactor) {
        SetError(OMBRA_E_NULLPOINTER, __LINE__, "Simulation.cpp");
        return E_FAIL;
    }
    // MattWhiteFactor indexes its table unchecked, so the range is checked here: sets 0 to 9 and
    // factors 0 to 13 pass, set 10 is refused.
    if (intSet < 0 || intSet >= pxm::kWhiteFactorSets || eFactor < 0 || eFactor >= pxm::kWhiteFactorsPerSet) {
        SetError(OMBRA_E_INDEX, __LINE__, "Simulation.cpp");
        return E_FAIL;
    }
    // The object's lock is not taken, since no list is touched and the table has its own. The
    // first call may load the table from the database, so even valid indexes can fail, and the
    // output then stays unwritten.
    return RecordAs(this, kHalftoneError, __FILE__, __LINE__, [&] { *pdblFactor = pxm::MattWhiteFactor(intSet, eFactor); });
}
