// A process-wide import host for programs that run without the test main (the fuzz replay, the
// benchmarks): its own data root, a single-threaded apartment on the calling thread, a
// FakePatternProxy and a FakePlugInRegistrar registered by CLSID, ColorTransform, ColorwayUnit,
// Lines and ImportKit registered from the paths the program defines (TARVO_*_SERVER), the real
// settings store (FwSettingsStore) with its built-in values but the data directory "C:\Data\",
// lcms2's sRGB as "sRGB.icm" there and as the monitor profile, CcmBridge started, and the
// module's picture limit set through its seam. Made on first use and kept until the process
// ends; used from the thread that made it.
#pragma once

#include <dlfcn.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "Basic/APP/ccmbridge/CcmBridge.h"
#include "Basic/APP/lines/LineDataItf.h"
#include "Includes/ImportFilterItf.h"
#include "Includes/OmbraGlobals.h"
#include "testing/TestHome.h"
#include "testing/colour/ProfileWriter.h"
#include "testing/colour/SystemColourFolder.h"
#include "testing/fwhost/FwSettingsStore.h"
#include "testing/fwhost/MaskDrawDoubles.h"
#include "testing/import/FakePatternProxy.h"
#include "platform/com/Activation.h"
#include "platform/com/Apartment.h"
#include "platform/win32/Path.h"

namespace import_testing {

class ProcessHarness {
public:
    // Kept for the life of the process (its data root stays behind).
    static ProcessHarness& Get(uint64_t pictureLimit = 0)
    {
        static ProcessHarness* harness = new ProcessHarness(pictureLimit);
        return *harness;
    }

    testing_support::TestHome home;
    std::unique_ptr<FwSettingsStore> settings;
    CComPtr<FakePatternProxy> proxy;
    CComPtr<FakePlugInRegistrar> registrar;
    CComPtr<InstanceClass> proxyClass;
    CComPtr<InstanceClass> registrarClass;

private:
    explicit ProcessHarness(uint64_t pictureLimit)
    {
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        proxy = FakePatternProxy::Make();
        registrar = FakePlugInRegistrar::Make();
        proxyClass = InstanceClass::Register(CLSID_PatternProxy, proxy->GetUnknown());
        registrarClass = InstanceClass::Register(CLSID_PlugInRegistrar, registrar->GetUnknown());
        for (const char* server : {TARVO_COLORTRANSFORM_SERVER, TARVO_COLORWAY_SERVER, TARVO_LINES_SERVER,
                                   TARVO_IMPORTKIT_SERVER}) {
            if (FAILED(com::RegisterServerModule(server)))
                std::abort();
        }
        settings = std::make_unique<FwSettingsStore>();
        if (FAILED(settings->created) || FAILED(settings->SetDataDir("C:\\Data\\")) ||
            FAILED(settings->settings->SetDefaultMonitorProfileString()))
            std::abort();
        std::filesystem::create_directories(win32::ToHostPath("C:\\Data\\x").path.parent_path());
        if (!colour_testing::WriteProfile(win32::ToHostPath("C:\\Data\\sRGB.icm").path, colour_testing::SrgbProfile()) ||
            !colour_testing::WriteProfile(colour_testing::SystemColourFolder() / "Monitor.icm",
                                          colour_testing::SrgbProfile()))
            std::abort();
        DllSetOmbraRegistry(settings->settings);
        CCcmBridgeApp::Initialize();
        void* module = dlopen(TARVO_IMPORTKIT_SERVER, RTLD_NOW);
        auto setLimit = module ? reinterpret_cast<void (*)(uint64_t)>(dlsym(module, "ImportKitSetPictureByteLimit"))
                               : nullptr;
        if (!setLimit)
            std::abort();
        setLimit(pictureLimit);
    }
};

// One expanded line of a LineData object; null when it cannot be made.
inline CComPtr<ILineData> MakeProcessLine(int bytesPerPixel, unsigned int pixels)
{
    CComPtr<IOmbraCreate> create;
    if (FAILED(CoCreateInstance(CLSID_LineData, nullptr, CLSCTX_INPROC_SERVER, IID_IOmbraCreate,
                                reinterpret_cast<void**>(&create))))
        return nullptr;
    LineDataCreateInfo info{bytesPerPixel, 1};
    CComPtr<IQueryLine> lines;
    if (FAILED(create->Create(reinterpret_cast<BYTE*>(&info), sizeof(info))) ||
        FAILED(create->QueryInterface(IID_IQueryLine, reinterpret_cast<void**>(&lines))) ||
        FAILED(lines->InitLines(0, 1, pixels, 0)))
        return nullptr;
    CComPtr<ILineData> line;
    lines->QueryLine(&line, 0);
    return line;
}

}  // namespace import_testing
