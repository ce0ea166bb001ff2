// DllGetSimulation: the shared simulation factory, created by class id on first use and kept
// for the life of the process, and the simulation it hands out for a calculation method.
#include <atomic>
#include <mutex>

#include "Includes/OmbraException.h"
#include "Includes/OmbraGlobals.h"
#include "platform/com/Activation.h"
#include "platform/com/AtlBase.h"

namespace {

// The class contexts of the creation: in-process server, in-process handler, local server.
constexpr DWORD kFactoryContext = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER;

std::mutex g_factoryMutex;  // one creation at a time; a failed one is tried again next call
std::atomic<ICOMPXMFactory*> g_factory{nullptr};

ICOMPXMFactory* Factory()
{
    if (ICOMPXMFactory* factory = g_factory.load(std::memory_order_acquire))
        return factory;
    std::lock_guard<std::mutex> lock(g_factoryMutex);
    if (ICOMPXMFactory* factory = g_factory.load(std::memory_order_acquire))
        return factory;
    ICOMPXMFactory* factory = nullptr;
    if (FAILED(CoCreateInstance(CLSID_COMPXMFactory, nullptr, kFactoryContext, IID_ICOMPXMFactory,
                                reinterpret_cast<void**>(&factory))))
        return nullptr;
    g_factory.store(factory, std::memory_order_release);  // kept, never released
    return factory;
}

}  // namespace

ICOMSimulation* DllGetSimulation(_EOverlayCalcMethod method)
{
    try {
        ICOMPXMFactory* factory = Factory();
        if (!factory)
            return nullptr;
        CComBSTR name(method == OverlayCalcMethod_Complex ? u"cms" : u"simple");
        if (!name)
            return nullptr;
        ICOMSimulation* simulation = nullptr;
        if (FAILED(factory->createSimulation(name, &simulation)))
            return nullptr;
        return simulation;
    } catch (COmbraException* exception) {
        exception->Delete();
    } catch (...) {
    }
    return nullptr;
}

void DllReleaseSimulation()
{
}
