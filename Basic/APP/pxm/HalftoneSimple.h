// CHalftoneSimple, the class HalftoneSimple: the colour of one ink at every density from paper
// (0) to full tone, from the ink's CIE XYZ. It keeps two tables indexed by density: the energy
// (the ink's Kubelka–Munk remission, which the overlay adds up) and the screen colour (red,
// green, blue 0 … 255 as floats). setXYZ rebuilds both and sends ObserverEvent_HalftoneXYZChanged;
// the final release sends ObserverEvent_Destroy.
//
// Registered for both threading models: every method takes the object's recursive lock, so one
// object may be used from several threads at once. For the same reason it holds no observer:
// each observing call fetches the process-wide observer (DllGetObserver) in the calling
// apartment, so an event sent from another thread reaches the observer through its proxy.
#pragma once

#include <mutex>
#include <vector>

#include "Basic/APP/pxm/detail/EnergyTable.h"
#include "Defines/ObserverItf.h"
#include "Includes/SimulationItf.h"
#include "Includes/TDErrorImpl.h"
#include "platform/com/AtlCom.h"

class ATL_NO_VTABLE CHalftoneSimple : public CComObjectRootEx<CComMultiThreadModel>,
                                      public CComCoClass<CHalftoneSimple, &CLSID_HalftoneSimple>,
                                      public ICOMHalftone,
                                      public IPXMEnergyTable,
                                      public ITDErrorImpl,
                                      public IObservingImpl<CHalftoneSimple> {
public:
    DECLARE_REGISTRY(CHalftoneSimple, "PXM.HalftoneSimple.1", "PXM.HalftoneSimple", "HalftoneSimple Class",
                     THREADFLAGS_BOTH)
    BEGIN_COM_MAP(CHalftoneSimple)
    COM_INTERFACE_ENTRY(ICOMHalftone)
    COM_INTERFACE_ENTRY(IObserverSink)
    COM_INTERFACE_ENTRY(IObserving)
    COM_INTERFACE_ENTRY(ITDError)
    COM_INTERFACE_ENTRY(IPXMEnergyTable)
    END_COM_MAP()

    // The error number of every failure of setXYZ, toCIELab and setSize.
    static constexpr int kError = 24;
    // The most rows setSize gives.
    static constexpr int kMaxRows = 4096;

    CHalftoneSimple();
    HRESULT FinalConstruct();
    void FinalRelease();

    HRESULT STDMETHODCALLTYPE setXYZ(float* u_pflValues) override;
    float STDMETHODCALLTYPE getEnergy(int u_iDensity, int u_iWaveLength) override;
    HRESULT STDMETHODCALLTYPE toCIELab(int u_iDensity, float** u_ppflValue) override;
    HRESULT STDMETHODCALLTYPE toRGB(int u_iDensity, float** u_ppflValue) override;
    HRESULT STDMETHODCALLTYPE toDensity(float u_dbLBase, float u_dbLSrc, float* u_pflDensity) override;
    HRESULT STDMETHODCALLTYPE setSize(int u_inSize) override;
    void STDMETHODCALLTYPE getFastEnergyTable(void** u_ppCXYZTable) override;
    HRESULT STDMETHODCALLTYPE setProperty(_EBaseColorProperties u_eValue) override;
    HRESULT STDMETHODCALLTYPE getProperty(_EBaseColorProperties* u_peValue) override;

    HRESULT STDMETHODCALLTYPE CopyEnergyTable(float** u_ppTable, int* u_pinRows) override;

    HRESULT STDMETHODCALLTYPE InformedAction(ULONG, _EObserverEvent, void*, int) override { return S_OK; }

    // ---- IObserving, each call through the observer of the calling apartment
    HRESULT STDMETHODCALLTYPE AddObserver(IObserverSink* u_pObserverToAdd) override;
    HRESULT STDMETHODCALLTYPE RemoveObserver(IObserverSink* u_pObserverToRemove) override;
    HRESULT STDMETHODCALLTYPE InformObservers(_EObserverEvent u_eReason, void* u_pvData, int u_inDataSize) override;
    HRESULT STDMETHODCALLTYPE EnableObserver() override;
    HRESULT STDMETHODCALLTYPE DisableObserver() override;
    HRESULT STDMETHODCALLTYPE ActivateArming() override;
    HRESULT STDMETHODCALLTYPE Disarm(_EObserverEvent u_eReason, void* u_pvData, int u_inDataSize) override;
    HRESULT STDMETHODCALLTYPE RemoveAllObservers() override;
    HRESULT STDMETHODCALLTYPE TryRemoveObserver(IObserverSink* u_pObserverToRemove) override;

private:
    // The Lab colour at a density (the lock held).
    void LabAt(int density, float (&lab)[3]) const;
    // Reallocates both tables (the lock held).
    void Resize(int rows);
    // A row index for any density: beyond the table (and negative) reads the last row.
    int RowOf(int density) const;
    // Records `error` at `line` and gives E_FAIL.
    HRESULT Fail(int error, int line);
    // Calls `call` with the process-wide observer fetched now; S_OK without one.
    template <class Call>
    HRESULT ViaObserver(int line, Call&& call);

    mutable std::recursive_mutex m_lock;
    float m_xyz[3] = {0.0f, 0.0f, 0.0f};
    float m_upperLightness = 100.0f;  // the paper white's L
    std::vector<float> m_rgb;         // rows × (red, green, blue)
    std::vector<float> m_energy;      // rows × three remission values
    int m_entries = 0;
    _EBaseColorProperties m_property = BCP_None;
};
