// A process-wide design for the colour info in programs that run without the test main (the
// fuzz replay, the benchmark): the colourway harness (its own data root, apartment, settings
// store, colour transform, ColorwayUnit and CcmBridge), the observer, logger and text manager
// fakes, CoordUnit, ColorInfoUnit, ScreenInfoUnit, OutputParamUnit and RawDataUnit registered
// into the data root, and a FakePattern with a raw data object. Made on first use and kept until the process
// ends; used from the thread that made it.
#pragma once

#include <cstdlib>

#include "Basic/APP/FileData/ColorInfo/colorwayunit/tests/ColorwayHarness.h"
#include "Includes/ColorInfoCreateInfo.h"
#include "Includes/ColorInfoItf.h"
#include "Includes/RawDataItf.h"
#include "testing/fwhost/FakeLogger.h"
#include "testing/fwhost/FakeObserver.h"
#include "testing/fwhost/FakeTextManager.h"
#include "testing/fwhost/FakeTimeRegistration.h"

namespace colorinfotest {

class ColorInfoHarness {
public:
    static ColorInfoHarness& Get()
    {
        static ColorInfoHarness* harness = new ColorInfoHarness();
        return *harness;
    }
    ColorInfoHarness(const ColorInfoHarness&) = delete;
    ColorInfoHarness& operator=(const ColorInfoHarness&) = delete;

    // A new colour info of the pattern (null when its creation fails).
    CComPtr<IColorInfo> NewColorInfo()
    {
        CComPtr<IColorInfo> made;
        ColorInfoCreateInfo info{pattern};
        try {
            CreateTemplateComponent(made, CLSID_ColorInfo, &info);
        } catch (COmbraException* e) {
            e->Delete();
        }
        return made;
    }
    // Ends a colour info as the pattern does; failures are dropped.
    static void End(CComPtr<IColorInfo>& colorInfo)
    {
        try {
            DestroyAndFinalRelease(colorInfo);
        } catch (COmbraException* e) {
            e->Delete();
        }
    }

    CComPtr<FakeObserver> observer = FakeObserver::Make();
    CComPtr<FakeLogger> logger = FakeLogger::Make();
    CComPtr<FakeTextManager> texts = FakeTextManager::Make();
    CComPtr<FakeTimeRegistration> timeRegistration = FakeTimeRegistration::Make();
    CComPtr<FakePattern> pattern;

private:
    ColorInfoHarness()
    {
        colorwaytest::ColorwayHarness::Get();
        DllSetObserver(observer);
        DllSetLogger(logger);
        DllSetTextHub(texts);
        DllSetTimeReg(timeRegistration);
        for (const char* module : {TARVO_COORDUNIT_SERVER, TARVO_COLORINFO_SERVER, TARVO_SCREENINFO_SERVER, TARVO_OUTPUTPARAM_SERVER,
                                   TARVO_RAWDATA_SERVER}) {
            if (FAILED(com::RegisterServerModule(module)))
                std::abort();
        }
        pattern = FakePattern::Make(2);
        CoCreateInstance(CLSID_RawData, nullptr, CLSCTX_INPROC_SERVER, IID_IRawData,
                         reinterpret_cast<void**>(&pattern->rawData));
        if (!pattern->rawData)
            std::abort();
        pattern->rawData->SetResX(1.0);
        pattern->rawData->SetResY(1.0);
        pattern->rawData->SetWidthPixel(64, 0);
        pattern->rawData->SetHeightPixel(64, 0);
    }
};

}  // namespace colorinfotest
