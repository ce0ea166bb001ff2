// A process-wide design for programs that run without the test main (the fuzz replay, the
// benchmarks): its own data root, a single-threaded apartment on the calling thread, the real
// settings store with "C:\Data\" as its data folder and lcms2's sRGB as the display's profile, ColorTransform and ColorwayUnit registered into
// the data root, CcmBridge started, and a FakePattern with a FakeColorInfo. Made on first use and
// kept until the process ends (its data root stays behind); used from the thread that made it.
#pragma once

#include <cstdlib>
#include <memory>

#include "Basic/APP/ccmbridge/CcmBridge.h"
#include "Defines/AtlExt.h"
#include "Defines/FinalDestroy.h"
#include "Includes/ColorwayHeaderCreateInfo.h"
#include "Includes/ColorwayItf.h"
#include "Includes/OmbraGlobals.h"
#include "testing/TestHome.h"
#include "testing/colour/ProfileWriter.h"
#include "testing/colour/SystemColourFolder.h"
#include "testing/fwhost/DesignDoubles.h"
#include "testing/fwhost/FwSettingsStore.h"
#include "testing/fwhost/FakePattern.h"
#include "platform/com/Activation.h"
#include "platform/com/Apartment.h"

namespace colorwaytest {

// A colourway made as the colour info makes one; null when its creation fails.
inline CComPtr<IColorwayHeader> MakeColorway(IPattern* pattern, IColorInfo* colorInfo, uint16_t number)
{
    ColorwayHeaderCreateInfo info{pattern, colorInfo, number};
    CComPtr<IColorwayHeader> header;
    try {
        CreateTemplateComponent(header, CLSID_ColorwayHeader, &info);
    } catch (COmbraException* e) {
        e->Delete();
    }
    return header;
}

class ColorwayHarness {
public:
    // Kept for the life of the process: at exit the apartment and the class objects are gone
    // before static objects would be ended, so the harness is never destroyed.
    static ColorwayHarness& Get()
    {
        static ColorwayHarness* harness = new ColorwayHarness();
        return *harness;
    }
    ColorwayHarness(const ColorwayHarness&) = delete;
    ColorwayHarness& operator=(const ColorwayHarness&) = delete;

    // A new colourway of the design (null when its creation fails).
    CComPtr<IColorwayHeader> NewColorway(uint16_t number = 0) { return MakeColorway(pattern, colorInfo, number); }

    static CComPtr<IBaseColor> NewBaseColor()
    {
        CComPtr<IBaseColor> color;
        CoCreateInstance(CLSID_BaseColor, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseColor,
                         reinterpret_cast<void**>(&color));
        return color;
    }

    // Ends a colourway as the colour info does; failures are dropped.
    static void End(CComPtr<IColorwayHeader>& header)
    {
        try {
            DestroyAndFinalRelease(header);
        } catch (COmbraException* e) {
            e->Delete();
        }
    }

    testing_support::TestHome home;
    std::unique_ptr<FwSettingsStore> settings;
    CComPtr<FakePattern> pattern;
    CComPtr<FakeColorInfo> colorInfo;

private:
    ColorwayHarness()
    {
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        if (FAILED(com::RegisterServerModule(TARVO_COLORTRANSFORM_SERVER)) ||
            FAILED(com::RegisterServerModule(TARVO_COLORWAY_SERVER)))
            std::abort();
        // The store takes the display's profile as the monitor profile when it starts.
        if (!colour_testing::WriteProfile(colour_testing::SystemColourFolder() / "Monitor.icm",
                                          colour_testing::SrgbProfile()))
            std::abort();
        settings = std::make_unique<FwSettingsStore>();
        if (FAILED(settings->created) || FAILED(settings->SetDataDir("C:\\Data\\")))
            std::abort();
        DllSetOmbraRegistry(settings->settings);
        CCcmBridgeApp::Initialize();
        pattern = FakePattern::Make(3);
        colorInfo = FakeColorInfo::Make();
        colorInfo->screenInfoHeader = static_cast<IScreenInfoHeader*>(pattern->screenInfo.p);
        pattern->screenInfo->involved[2] = {0, 2};
        pattern->screenInfo->secondary[1] = {0, 2};
    }
};

}  // namespace colorwaytest
