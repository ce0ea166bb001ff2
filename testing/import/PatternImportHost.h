// A process-wide host of imports into real patterns, for the benchmarks (programs without the
// test main): on top of ProcessHarness (its data root, apartment, settings and ImportKit) a
// framework host (FwServiceHost: locator, observer, logger, coordinates) and the modules of the
// design document registered from the paths the program defines (TARVO_DESIGNDOC_SERVER and its
// neighbours), with ImportKit's own PatternProxy in place of the harness's double. Helpers make
// a new design of the pattern class asked for, a proxy on a pattern, and end a pattern as its
// owner does. Made on first use and kept until the process ends; used from the thread that made
// it.
#pragma once

#include <cstdlib>
#include <memory>
#include <string>

#include "Defines/AtlExt.h"
#include "Defines/FinalDestroy.h"
#include "Includes/ImageModelItf.h"
#include "Includes/PatternItf.h"
#include "Includes/PatternProxyItf.h"
#include "Includes/ScreenInfoItf.h"
#include "testing/fwhost/FwServiceHost.h"
#include "testing/import/ProcessHarness.h"

namespace import_testing {

class PatternImportHost {
public:
    static PatternImportHost& Get()
    {
        static PatternImportHost* host = new PatternImportHost;
        return *host;
    }

    ProcessHarness& harness;
    std::unique_ptr<FwServiceHost> framework;

private:
    PatternImportHost() : harness(ProcessHarness::Get())
    {
        // The real proxy of ImportKit, not the harness's double.
        if (harness.proxyClass) {
            harness.proxyClass->Revoke();
            harness.proxyClass.Release();
        }
        framework = std::make_unique<FwServiceHost>();
        for (const char* server : {TARVO_DESIGNDOC_SERVER, TARVO_RAWDATA_SERVER, TARVO_DESIGNINFO_SERVER,
                                   TARVO_SHAPELIST_SERVER, TARVO_COLORINFO_SERVER, TARVO_SCREENINFO_SERVER,
                                   TARVO_OUTPUTPARAM_SERVER, TARVO_MODEL_SERVER, TARVO_MASKDRAW_SERVER,
                                   TARVO_OVERVIEWRENDERER_SERVER}) {
            if (FAILED(com::RegisterServerModule(server)))
                std::abort();
        }
        if (!framework->store || FAILED(framework->store->SetDataDir("C:\\Data\\")) ||
            FAILED(framework->store->settings->SetDefaultMonitorProfileString()))
            std::abort();
    }
};

// A new design of that class: width x height pixels at 10 per mm, of a white background screen
// only (`mode` 0) or with a first screen of that halftone mode, under a name of its own (a live
// pattern holds its files); null on failure.
inline CComPtr<IPattern> NewPattern(REFCLSID clsid, unsigned int width, unsigned int height,
                                    _EHalftoneMode mode = HalftoneMode_0)
{
    static int made = 0;
    const std::string name = "C:\\B\\design" + std::to_string(++made) + ".lyr";
    CComPtr<IPattern> pattern;
    if (FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IPattern,
                                reinterpret_cast<void**>(&pattern))) ||
        FAILED(pattern->SetName(COmbraBSTR(name.c_str()))) ||
        FAILED(pattern->NewFile(width, height, 0.0, DropKind_None, 10.0, 10.0, 0xFFFFFF, mode,
                                CompressMode_Expanded)))
        return nullptr;
    return pattern;
}

inline CComPtr<IPatternProxy> ProxyOn(IPattern* pattern)
{
    CComPtr<IPatternProxy> proxy;
    if (FAILED(CoCreateInstance(CLSID_PatternProxy, nullptr, CLSCTX_INPROC_SERVER, IID_IPatternProxy,
                                reinterpret_cast<void**>(&proxy))) ||
        FAILED(proxy->SetData(reinterpret_cast<UINT_PTR>(pattern))))
        return nullptr;
    return proxy;
}

// The image model of a screen of package 0; null when it has none.
inline CComPtr<IImageModel> ScreenModel(IPattern* pattern, USHORT screen)
{
    CComPtr<IScreenInfo> screens;
    CComPtr<IImageModelContainer> container;
    CComPtr<IImageModel> model;
    short position = -1;
    if (FAILED(pattern->GetScreenInfo(&screens)) || FAILED(screens->GetImageModelPosition(screen, 0, &position)) ||
        position < 0 || FAILED(pattern->GetImageModelContainer(0, &container)))
        return nullptr;
    container->GetImageModel(&model, static_cast<USHORT>(position));
    return model;
}

// Ends a pattern as its owner does; the pointer is null afterwards.
inline void EndPattern(CComPtr<IPattern>& pattern)
{
    try {
        DestroyAndFinalRelease(pattern);
    } catch (COmbraException* e) {
        e->Delete();
        pattern.Release();
    }
}

}  // namespace import_testing
