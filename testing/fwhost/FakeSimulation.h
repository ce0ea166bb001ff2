// FakePXMFactory, FakeSimulation and FakeHalftone: the colour simulation for tests, behaving as
// the simulation factory does: every name gives the one simple simulation, kept under "simple"
// and handed out without a reference for the caller. Each object records the names it was asked
// for; the halftone records setXYZ and answers toRGB with a fixed formula of the density
// (red = density, green = 255 - density, blue = density / 2). Agile (free-threaded marshaler),
// like the real classes registered for both threading models; the records are locked.
//
// FakePXMFactoryClass is the class object that a test registers under CLSID_COMPXMFactory with
// CoRegisterClassObject (Register / Revoke); it hands out the one factory and can be made to
// fail the next creations. The halftones and the class object count as live test objects; the
// factory and its simulation do not, since the service locator keeps the factory for the life
// of the process. The simulation counts the halftones it made and keeps the setXYZ record of
// each one given back.
//
// The simulation makes FakeOverlay (FakePattern.h) as its overlay (createOverlay, with a
// reference for the caller; destroyOverlay gives up the simulation's own). Every setXYZ, setProperty,
// setHalftoneCalculator, destroyHalftone and destroyOverlay is also written, in call order,
// into the process-wide log SimulationCalls() ("setXYZ", "setProperty 2",
// "setHalftoneCalculator 0", "destroyHalftone", "destroyOverlay").
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "Includes/TDErrorImpl.h"
#include "testing/fwhost/LiveObjects.h"
#include "OmbraServiceFakes.h"
#include "platform/com/AtlCom.h"

// The process-wide call log of the fake simulation objects (locked).
std::vector<std::string> SimulationCalls();
void ClearSimulationCalls();
void RecordSimulationCall(std::string call);

class FakeHalftone : public CComObjectRootEx<CComMultiThreadModel>, public ICOMHalftoneNotImpl {
public:
    DECLARE_PROTECT_FINAL_CONSTRUCT()
    BEGIN_COM_MAP(FakeHalftone)
    COM_INTERFACE_ENTRY(ICOMHalftone)
    COM_INTERFACE_ENTRY_AGGREGATE(IID_IMarshal, m_marshaler)
    END_COM_MAP()

    HRESULT FinalConstruct() { return CoCreateFreeThreadedMarshaler(GetUnknown(), &m_marshaler); }
    void FinalRelease();

    HRESULT STDMETHODCALLTYPE setXYZ(float* u_pflValues) override;
    HRESULT STDMETHODCALLTYPE toRGB(int u_iDensity, float** u_ppflValue) override;
    // Stored and logged; getProperty answers it.
    HRESULT STDMETHODCALLTYPE setProperty(_EBaseColorProperties u_eValue) override;
    HRESULT STDMETHODCALLTYPE getProperty(_EBaseColorProperties* u_peValue) override;
    _EBaseColorProperties property{};

    // Every setXYZ, three floats each.
    std::vector<std::vector<float>> XYZs();

    IUnknown* m_marshaler = nullptr;
    virtual ~FakeHalftone() = default;

private:
    std::mutex mutex_;
    std::vector<std::vector<float>> xyz_;
    FwLiveObject live_;
};

class FakeSimulation : public CComObjectRootEx<CComMultiThreadModel>, public ICOMSimulationNotImpl {
public:
    DECLARE_PROTECT_FINAL_CONSTRUCT()
    BEGIN_COM_MAP(FakeSimulation)
    COM_INTERFACE_ENTRY(ICOMSimulation)
    COM_INTERFACE_ENTRY_AGGREGATE(IID_IMarshal, m_marshaler)
    END_COM_MAP()

    HRESULT FinalConstruct() { return CoCreateFreeThreadedMarshaler(GetUnknown(), &m_marshaler); }
    void FinalRelease();

    HRESULT STDMETHODCALLTYPE createHalftone(ICOMHalftone** u_ppHalftone) override;
    HRESULT STDMETHODCALLTYPE destroyHalftone(ICOMHalftone* u_pHalftone) override;
    HRESULT STDMETHODCALLTYPE createOverlay(ICOMOverlay** u_ppOverlay) override;
    HRESULT STDMETHODCALLTYPE destroyOverlay(ICOMOverlay* u_pOverlay) override;
    // The overlays this simulation still holds.
    size_t OverlaysHeld();

    // How many halftones were made, and how many of them the simulation still holds.
    int HalftonesMade();
    size_t HalftonesHeld();
    // For every halftone given back by destroyHalftone, in order: its setXYZ calls.
    std::vector<std::vector<std::vector<float>>> DestroyedXYZs();

    IUnknown* m_marshaler = nullptr;
    virtual ~FakeSimulation() = default;

private:
    std::mutex mutex_;
    std::vector<CComPtr<ICOMHalftone>> halftones_;
    std::vector<CComPtr<ICOMOverlay>> overlays_;
    int made_ = 0;
    std::vector<std::vector<std::vector<float>>> destroyed_;
};

class FakePXMFactory : public CComObjectRootEx<CComMultiThreadModel>, public ICOMPXMFactoryNotImpl,
                       public ITDErrorImpl {
public:
    DECLARE_PROTECT_FINAL_CONSTRUCT()
    BEGIN_COM_MAP(FakePXMFactory)
    COM_INTERFACE_ENTRY(ICOMPXMFactory)
    COM_INTERFACE_ENTRY(ITDError)
    COM_INTERFACE_ENTRY_AGGREGATE(IID_IMarshal, m_marshaler)
    END_COM_MAP()

    HRESULT FinalConstruct() { return CoCreateFreeThreadedMarshaler(GetUnknown(), &m_marshaler); }
    void FinalRelease();

    HRESULT STDMETHODCALLTYPE destroySimulation(BSTR u_bstrName) override;
    HRESULT STDMETHODCALLTYPE createSimulation(BSTR u_bstrName, ICOMSimulation** u_ppSimulation) override;

    // The names asked for, in order (UTF-8).
    std::vector<std::string> Requests();
    // The simple simulation, once made (without a reference).
    ICOMSimulation* Simple();

    IUnknown* m_marshaler = nullptr;
    virtual ~FakePXMFactory() = default;

private:
    std::mutex mutex_;
    std::vector<std::string> requests_;
    CComPtr<ICOMSimulation> simple_;  // the table's one entry, "simple"
};

class FakePXMFactoryClass : public CComObjectRootEx<CComMultiThreadModel>, public IClassFactory {
public:
    DECLARE_PROTECT_FINAL_CONSTRUCT()
    BEGIN_COM_MAP(FakePXMFactoryClass)
    COM_INTERFACE_ENTRY(IClassFactory)
    COM_INTERFACE_ENTRY_AGGREGATE(IID_IMarshal, m_marshaler)
    END_COM_MAP()

    HRESULT FinalConstruct() { return CoCreateFreeThreadedMarshaler(GetUnknown(), &m_marshaler); }
    void FinalRelease();

    // A class object with one reference for the caller.
    static CComPtr<FakePXMFactoryClass> Make();

    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** object) override;
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }

    // Registers the class object under CLSID_COMPXMFactory for in-process creation; Revoke
    // takes it back. S_OK or the registration's failure.
    HRESULT Register();
    HRESULT Revoke();

    // The next `count` creations fail with E_FAIL.
    void FailCreations(int count);
    // How many creations were asked for, failed ones included.
    int Creations();
    // The factory, once made (without a reference).
    FakePXMFactory* Factory();

    IUnknown* m_marshaler = nullptr;
    virtual ~FakePXMFactoryClass() = default;

private:
    std::mutex mutex_;
    int failures_ = 0;
    int creations_ = 0;
    DWORD cookie_ = 0;
    CComPtr<ICOMPXMFactory> factory_;
    FakePXMFactory* factoryObject_ = nullptr;
    FwLiveObject live_;
};
