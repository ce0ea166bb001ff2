/*
 * Builds the simulation objects on demand: the class object makes one factory, the factory makes
 * one simulation and reuses it until it is destroyed, and the simulation makes halftones and
 * overlays and holds a reference to each until it is given back. Locks nest in one direction, from
 * simulation to halftone to call log, so the log functions must not call back into an object.
 * Record getters return copies, while Simple and Factory return bare pointers that last only as
 * long as someone holds the object.
 */
#include "testing/fwhost/FakeSimulation.h"

#include <algorithm>

#include "platform/com/Activation.h"
#include "platform/com/Marshal.h"
#include "Includes/SimulationItf.h"
#include "testing/fwhost/FakePattern.h"

namespace {

template <class T>
CComPtr<T> MakeObject()
{
    CComObject<T>* made = nullptr;
    CComObject<T>::CreateInstance(&made);
    // CreateInstance leaves the reference count at zero; the CComPtr takes the first reference.
    return CComPtr<T>(made);
}

// Takes the pointer by reference so that the member itself is cleared and cannot be released
// twice.
void ReleaseMarshaler(IUnknown*& marshaler)
{
    if (marshaler)
        marshaler->Release();
    marshaler = nullptr;
}

std::mutex& CallsMutex()
{
    // A local static is built on first use, so the log works even when called during another
    // file's static initialisation.
    static std::mutex mutex;
    return mutex;
}

std::vector<std::string>& CallsLog()
{
    static std::vector<std::string> calls;
    return calls;
}

}  // namespace

std::vector<std::string> SimulationCalls()
{
    std::lock_guard<std::mutex> lock(CallsMutex());
    // The copy is made before the lock is released, so later calls do not change the caller's
    // list.
    return CallsLog();
}

void ClearSimulationCalls()
{
    std::lock_guard<std::mutex> lock(CallsMutex());
    CallsLog().clear();
}

void RecordSimulationCall(std::string call)
{
    std::lock_guard<std::mutex> lock(CallsMutex());
    CallsLog().push_back(std::move(call));
}

// ---- FakeHalftone

void FakeHalftone::FinalRelease()
{
    ReleaseMarshaler(m_marshaler);
}

HRESULT FakeHalftone::setXYZ(float* u_pflValues)
{
    // A null array is accepted but leaves no trace in the record or the log.
    if (!u_pflValues)
        return S_OK;
    std::lock_guard<std::mutex> lock(mutex_);
    xyz_.push_back({u_pflValues[0], u_pflValues[1], u_pflValues[2]});
    // Logged while the lock is held, so that the log keeps the order of the stored values for this
    // halftone.
    RecordSimulationCall("setXYZ");
    return S_OK;
}

HRESULT FakeHalftone::setProperty(_EBaseColorProperties u_eValue)
{
    property = u_eValue;
    RecordSimulationCall("setProperty " + std::to_string(static_cast<int>(u_eValue)));
    return S_OK;
}

HRESULT FakeHalftone::getProperty(_EBaseColorProperties* u_peValue)
{
    if (!u_peValue)
        return E_POINTER;
    *u_peValue = property;
    return S_OK;
}

HRESULT FakeHalftone::toRGB(int u_iDensity, float** u_ppflValue)
{
    // The caller supplies the array, with room for three floats; nothing is allocated here.
    if (!u_ppflValue || !*u_ppflValue)
        return E_POINTER;
    float* rgb = *u_ppflValue;
    rgb[0] = static_cast<float>(u_iDensity);
    // Nothing is clamped: density 100 gives 100, 155, 50, and density 300 gives a green of -45.
    rgb[1] = static_cast<float>(255 - u_iDensity);
    rgb[2] = static_cast<float>(u_iDensity) / 2.0f;
    return S_OK;
}

std::vector<std::vector<float>> FakeHalftone::XYZs()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return xyz_;
}

// ---- FakeOverlay

HRESULT FakeOverlay::setHalftoneCalculator(int u_iLayer, ICOMHalftone* u_pHTCalc)
{
    if (u_iLayer < 0 || u_iLayer > 65)
        return E_INVALIDARG;
    // Grows only when needed: layer 3 on an empty list makes four entries, and a lower layer later
    // keeps the size.
    if (layers_.size() <= static_cast<size_t>(u_iLayer))
        layers_.resize(u_iLayer + 1);
    layers_[u_iLayer] = u_pHTCalc;
    RecordSimulationCall("setHalftoneCalculator " + std::to_string(u_iLayer));
    return S_OK;
}

// ---- FakeSimulation

void FakeSimulation::FinalRelease()
{
    halftones_.clear();
    overlays_.clear();
    ReleaseMarshaler(m_marshaler);
}

HRESULT FakeSimulation::createHalftone(ICOMHalftone** u_ppHalftone)
{
    if (!u_ppHalftone)
        return S_OK;
    CComPtr<FakeHalftone> halftone = MakeObject<FakeHalftone>();
    std::lock_guard<std::mutex> lock(mutex_);
    // The list takes its own reference and Detach passes the local one to the caller, so a
    // halftone survives destroyHalftone while the caller still holds it.
    halftones_.emplace_back(halftone.p);
    ++made_;
    *u_ppHalftone = halftone.Detach();
    return S_OK;
}

HRESULT FakeSimulation::destroyHalftone(ICOMHalftone* u_pHalftone)
{
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = std::find_if(halftones_.begin(), halftones_.end(),
                              [&](const CComPtr<ICOMHalftone>& held) { return held.p == u_pHalftone; });
    if (found != halftones_.end()) {
        // The record is copied before the erase, which may drop the last reference. The cast holds
        // because only createHalftone fills this list.
        destroyed_.push_back(static_cast<FakeHalftone*>(found->p)->XYZs());
        halftones_.erase(found);
    }
    // A pointer that is not in the list is still logged and answered with S_OK, but adds nothing
    // to destroyed_.
    RecordSimulationCall("destroyHalftone");
    return S_OK;
}

HRESULT FakeSimulation::createOverlay(ICOMOverlay** u_ppOverlay)
{
    if (!u_ppOverlay)
        return E_POINTER;
    CComPtr<FakeOverlay> overlay = MakeObject<FakeOverlay>();
    std::lock_guard<std::mutex> lock(mutex_);
    // As with halftones, one reference stays here and one goes to the caller.
    overlays_.emplace_back(overlay.p);
    *u_ppOverlay = overlay.Detach();
    return S_OK;
}

HRESULT FakeSimulation::destroyOverlay(ICOMOverlay* u_pOverlay)
{
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = std::find_if(overlays_.begin(), overlays_.end(),
                              [&](const CComPtr<ICOMOverlay>& held) { return held.p == u_pOverlay; });
    if (found != overlays_.end())
        overlays_.erase(found);
    RecordSimulationCall("destroyOverlay");
    return S_OK;
}

size_t FakeSimulation::OverlaysHeld()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return overlays_.size();
}

int FakeSimulation::HalftonesMade()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return made_;
}

size_t FakeSimulation::HalftonesHeld()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return halftones_.size();
}

std::vector<std::vector<std::vector<float>>> FakeSimulation::DestroyedXYZs()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return destroyed_;
}

// ---- FakePXMFactory

void FakePXMFactory::FinalRelease()
{
    simple_.Release();
    ReleaseMarshaler(m_marshaler);
}

HRESULT FakePXMFactory::destroySimulation(BSTR u_bstrName)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Only this exact name drops the simulation, although createSimulation accepts any. The next
    // createSimulation then builds a new one with empty counts and records.
    if (com::BstrToUtf8(u_bstrName) == "simple")
        simple_.Release();
    return S_OK;
}

HRESULT FakePXMFactory::createSimulation(BSTR u_bstrName, ICOMSimulation** u_ppSimulation)
{
    if (!u_ppSimulation)
        return S_OK;
    std::lock_guard<std::mutex> lock(mutex_);
    // The name is recorded as asked for, even though it does not affect which simulation is
    // returned. A call with a null out pointer returns earlier and is not recorded.
    requests_.push_back(com::BstrToUtf8(u_bstrName));
    // Every name gives the simple simulation, kept under "simple"; the caller gets no reference.
    if (!simple_)
        simple_ = MakeObject<FakeSimulation>();
    *u_ppSimulation = simple_;
    return S_OK;
}

std::vector<std::string> FakePXMFactory::Requests()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

ICOMSimulation* FakePXMFactory::Simple()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return simple_;
}

// ---- FakePXMFactoryClass

CComPtr<FakePXMFactoryClass> FakePXMFactoryClass::Make()
{
    return MakeObject<FakePXMFactoryClass>();
}

void FakePXMFactoryClass::FinalRelease()
{
    factory_.Release();
    ReleaseMarshaler(m_marshaler);
}

HRESULT FakePXMFactoryClass::CreateInstance(IUnknown* outer, REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (outer)
        return CLASS_E_NOAGGREGATION;
    std::lock_guard<std::mutex> lock(mutex_);
    // Counts calls that passed the argument checks; a null out pointer or an aggregation request
    // is not counted.
    ++creations_;
    // Each failure uses up one of the count: after FailCreations(2), two calls fail and the third
    // succeeds.
    if (failures_ > 0) {
        --failures_;
        return E_FAIL;
    }
    if (!factory_) {
        CComPtr<FakePXMFactory> made = MakeObject<FakePXMFactory>();
        // Keeps the concrete type for Factory() without a reference; factory_ is what keeps the
        // object alive.
        factoryObject_ = made;
        factory_ = made.p;
    }
    return factory_->QueryInterface(iid, object);
}

HRESULT FakePXMFactoryClass::Register()
{
    // Multiple use lets one registration serve repeated creations. COM holds a reference to the
    // class object until Revoke.
    return CoRegisterClassObject(CLSID_COMPXMFactory, GetUnknown(), CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie_);
}

HRESULT FakePXMFactoryClass::Revoke()
{
    // A zero cookie means not registered, so calling Revoke early or twice gives S_OK.
    HRESULT hr = cookie_ ? CoRevokeClassObject(cookie_) : S_OK;
    cookie_ = 0;
    return hr;
}

void FakePXMFactoryClass::FailCreations(int count)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Replaces what was left of an earlier count; 0 ends the failures.
    failures_ = count;
}

int FakePXMFactoryClass::Creations()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return creations_;
}

FakePXMFactory* FakePXMFactoryClass::Factory()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return factoryObject_;
}
