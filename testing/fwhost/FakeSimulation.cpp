#include "testing/fwhost/FakeSimulation.h"

#include <algorithm>

#include "platform/com/Activation.h"
#include "platform/com/Marshal.h"
#include "Includes/SimulationItf.h"

namespace {

template <class T>
CComPtr<T> MakeObject()
{
    CComObject<T>* made = nullptr;
    CComObject<T>::CreateInstance(&made);
    return CComPtr<T>(made);
}

void ReleaseMarshaler(IUnknown*& marshaler)
{
    if (marshaler)
        marshaler->Release();
    marshaler = nullptr;
}

}  // namespace

// ---- FakeHalftone

void FakeHalftone::FinalRelease()
{
    ReleaseMarshaler(m_marshaler);
}

HRESULT FakeHalftone::setXYZ(float* u_pflValues)
{
    if (!u_pflValues)
        return S_OK;
    std::lock_guard<std::mutex> lock(mutex_);
    xyz_.push_back({u_pflValues[0], u_pflValues[1], u_pflValues[2]});
    return S_OK;
}

HRESULT FakeHalftone::toRGB(int u_iDensity, float** u_ppflValue)
{
    if (!u_ppflValue || !*u_ppflValue)
        return E_POINTER;
    float* rgb = *u_ppflValue;
    rgb[0] = static_cast<float>(u_iDensity);
    rgb[1] = static_cast<float>(255 - u_iDensity);
    rgb[2] = static_cast<float>(u_iDensity) / 2.0f;
    return S_OK;
}

std::vector<std::vector<float>> FakeHalftone::XYZs()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return xyz_;
}

// ---- FakeSimulation

void FakeSimulation::FinalRelease()
{
    halftones_.clear();
    ReleaseMarshaler(m_marshaler);
}

HRESULT FakeSimulation::createHalftone(ICOMHalftone** u_ppHalftone)
{
    if (!u_ppHalftone)
        return S_OK;
    CComPtr<FakeHalftone> halftone = MakeObject<FakeHalftone>();
    std::lock_guard<std::mutex> lock(mutex_);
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
        destroyed_.push_back(static_cast<FakeHalftone*>(found->p)->XYZs());
        halftones_.erase(found);
    }
    return S_OK;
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
    if (com::BstrToUtf8(u_bstrName) == "simple")
        simple_.Release();
    return S_OK;
}

HRESULT FakePXMFactory::createSimulation(BSTR u_bstrName, ICOMSimulation** u_ppSimulation)
{
    if (!u_ppSimulation)
        return S_OK;
    std::lock_guard<std::mutex> lock(mutex_);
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
    ++creations_;
    if (failures_ > 0) {
        --failures_;
        return E_FAIL;
    }
    if (!factory_) {
        CComPtr<FakePXMFactory> made = MakeObject<FakePXMFactory>();
        factoryObject_ = made;
        factory_ = made.p;
    }
    return factory_->QueryInterface(iid, object);
}

HRESULT FakePXMFactoryClass::Register()
{
    return CoRegisterClassObject(CLSID_COMPXMFactory, GetUnknown(), CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie_);
}

HRESULT FakePXMFactoryClass::Revoke()
{
    HRESULT hr = cookie_ ? CoRevokeClassObject(cookie_) : S_OK;
    cookie_ = 0;
    return hr;
}

void FakePXMFactoryClass::FailCreations(int count)
{
    std::lock_guard<std::mutex> lock(mutex_);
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
