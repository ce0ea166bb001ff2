// The simulation factory; see PXMFactory.h.
#include "Basic/APP/pxm/PXMFactory.h"

#include "Basic/APP/pxm/detail/MethodBodies.h"
#include "Includes/OmbraException.h"

namespace {

// The name every request is looked up and filed under.
const std::u16string kSimple = u"simple";

}  // namespace

void CCOMPXMFactory::FinalRelease()
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_simulations.clear();
    m_creating.Release();
    m_retired.clear();
}

HRESULT CCOMPXMFactory::destroySimulation(BSTR u_bstrName)
{
    return pxm::detail::RecordOthersAs(this, kError, __FILE__, __LINE__, [&] {
        std::lock_guard<std::mutex> lock(m_lock);
        const std::u16string name = u_bstrName ? std::u16string(u_bstrName, SysStringLen(u_bstrName)) : u"";
        auto found = m_simulations.find(name);
        if (found == m_simulations.end())
            return S_OK;
        // Callers hold the simulation without a reference of their own, so releasing it here
        // would leave them a dangling pointer: it is kept until the module ends, and the next
        // creation makes a new one.
        m_retired.push_back(found->second);
        m_simulations.erase(found);
        return S_OK;
    });
}

HRESULT CCOMPXMFactory::createSimulation(BSTR /*u_bstrName*/, ICOMSimulation** u_ppSimulation)
{
    if (!u_ppSimulation)
        return S_OK;
    return pxm::detail::RecordOthersAs(this, kError, __FILE__, __LINE__, [&] {
        // One creation at a time: threads that ask at once all get the one object.
        std::lock_guard<std::mutex> lock(m_lock);
        auto found = m_simulations.find(kSimple);
        if (found != m_simulations.end()) {
            *u_ppSimulation = found->second;
            return S_OK;
        }
        HRESULT hr = CoCreateInstance(CLSID_Simulation, nullptr, CLSCTX_ALL, IID_ICOMSimulation,
                                      reinterpret_cast<void**>(&m_creating));
        if (FAILED(hr)) {
            m_creating.Release();
            ThrowIfFailedChecked(hr, nullptr);
        }
        m_simulations.emplace(kSimple, m_creating);
        *u_ppSimulation = m_creating;
        m_creating.Release();
        return S_OK;
    });
}
