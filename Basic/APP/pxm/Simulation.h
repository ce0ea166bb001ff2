// CSimulation, the class Simulation: what the simulation factory hands out. It creates and owns
// the halftone calculators and the overlay simulations of a document (one reference of each in
// its two lists, in creation order), gives the substrate colour and serves the matt white
// factors (WhiteFactors.h). Registered for both threading models: the lists are used under the
// object's lock.
#pragma once

#include <mutex>
#include <vector>

#include "Includes/SimulationItf.h"
#include "Includes/TDErrorImpl.h"
#include "platform/com/AtlCom.h"

class ATL_NO_VTABLE CSimulation : public CComObjectRootEx<CComMultiThreadModel>,
                                  public CComCoClass<CSimulation, &CLSID_Simulation>,
                                  public ICOMSimulation,
                                  public ITDErrorImpl {
public:
    DECLARE_REGISTRY(CSimulation, "PXM.Simulation.1", "PXM.Simulation", "Simulation Class", THREADFLAGS_BOTH)
    BEGIN_COM_MAP(CSimulation)
    COM_INTERFACE_ENTRY(ICOMSimulation)
    COM_INTERFACE_ENTRY(ITDError)
    END_COM_MAP()

    // The error numbers of the overlay and of the halftone methods.
    static constexpr int kOverlayError = 21;
    static constexpr int kHalftoneError = 22;

    // Releases the overlays, then the halftones.
    void FinalRelease();

    HRESULT STDMETHODCALLTYPE createHalftone(ICOMHalftone** u_ppHalftone) override;
    HRESULT STDMETHODCALLTYPE createOverlay(ICOMOverlay** u_ppOverlay) override;
    HRESULT STDMETHODCALLTYPE destroyOverlay(ICOMOverlay* u_pOverlay) override;
    HRESULT STDMETHODCALLTYPE destroyHalftone(ICOMHalftone* u_pHalftone) override;
    HRESULT STDMETHODCALLTYPE getSubstrateColor(float** u_pplab) override;
    HRESULT STDMETHODCALLTYPE getMattWhiteFactor(int intSet, _EMattWhiteFactors eFactor, double* pdblFactor) override;

private:
    std::recursive_mutex m_lock;
    std::vector<CComPtr<ICOMHalftone>> m_halftones;
    std::vector<CComPtr<ICOMOverlay>> m_overlays;
};
