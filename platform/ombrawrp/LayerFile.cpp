/*
 * Makes layer files through whichever provider is installed in the process. The factory keeps no
 * state: CreateLayerFile looks the provider up in one shared atomic pointer at each call.
 */
#include "platform/ombrawrp/LayerFile.h"

#include <atomic>

namespace {

std::atomic<ombrawrp::LayerFileProvider*> g_provider{nullptr};

class Factory final : public IOmbraFactory {
public:
    int CreateLayerFile(ILayerFile** layerFile) override
    {
        if (layerFile == nullptr)
            return 0;
        // Loaded once, so the null test and the call use the same pointer even when another
        // provider is installed meanwhile.
        ombrawrp::LayerFileProvider* provider = g_provider.load();
        *layerFile = provider != nullptr ? provider->CreateLayerFile() : nullptr;
        return *layerFile != nullptr ? 1 : 0;
    }
    void Release() override { delete this; }
};

}  // namespace

extern "C" int DllGetClassFactory(IOmbraFactory** factory)
{
    if (factory == nullptr)
        return 0;
    *factory = new Factory;
    return 1;
}

namespace ombrawrp {

LayerFileProvider* InstallLayerFileProvider(LayerFileProvider* provider) { return g_provider.exchange(provider); }

}  // namespace ombrawrp
