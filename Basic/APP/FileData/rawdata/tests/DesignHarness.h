// A process-wide design for programs that run without the test main (the fuzz replay, the
// benchmarks): its own data root, a single-threaded apartment on the calling thread, the real
// settings store with its built-in values, CoordUnit, RawDataUnit and OutputParamUnit registered
// into the data root, and a FakePattern holding a real RawData of 1000 x 2000 pixels at
// resolution 10. Made on first use and kept until the process ends (its data root stays behind); used from the
// thread that made it.
#pragma once

#include <cstdlib>
#include <memory>

#include "Defines/AtlExt.h"
#include "Defines/FinalDestroy.h"
#include "Includes/OmbraGlobals.h"
#include "Includes/OutputParamItf.h"
#include "Includes/RawDataItf.h"
#include "testing/TestHome.h"
#include "testing/fwhost/FwSettingsStore.h"
#include "testing/fwhost/FakePattern.h"
#include "platform/com/Activation.h"
#include "platform/com/Apartment.h"

namespace rawdatatest {

class DesignHarness {
public:
    // Kept for the life of the process: at exit the apartment and the class objects are gone
    // before static objects would be ended, so the harness is never destroyed.
    static DesignHarness& Get()
    {
        static DesignHarness* harness = new DesignHarness();
        return *harness;
    }
    DesignHarness(const DesignHarness&) = delete;
    DesignHarness& operator=(const DesignHarness&) = delete;

    CComPtr<IRawData> NewRawData()
    {
        CComPtr<IRawData> raw;
        CoCreateInstance(CLSID_RawData, nullptr, CLSCTX_INPROC_SERVER, IID_IRawData, reinterpret_cast<void**>(&raw));
        return raw;
    }

    // A new OutputParam of `mode` for screen 1 with a graph of `graphSize` (null when refused).
    CComPtr<IOutputParam> NewSet(uint16_t mode, uint16_t graphSize)
    {
        OutputParamCreateInfo info{mode, 1, graphSize, pattern, owner, owner};
        CComPtr<IOutputParam> set;
        try {
            CreateTemplateComponent(set, CLSID_OutputParam, &info);
        } catch (COmbraException* e) {
            e->Delete();
        }
        return set;
    }

    // Ends a raw data object or a set as its owner does; failures are dropped.
    void End(CComPtr<IRawData>& raw)
    {
        try {
            DestroyAndFinalRelease(raw);
        } catch (COmbraException* e) {
            e->Delete();
        }
    }
    void End(CComPtr<IOutputParam>& set)
    {
        if (set)
            set->Destroy();
        set.Release();
    }

    testing_support::TestHome home;
    std::unique_ptr<FwSettingsStore> settings;
    CComPtr<FakePattern> pattern;
    CComPtr<FakeScreenOwner> owner;

private:
    DesignHarness()
    {
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        if (FAILED(com::RegisterServerModule(TARVO_COORDUNIT_SERVER)) ||
            FAILED(com::RegisterServerModule(TARVO_RAWDATA_SERVER)) ||
            FAILED(com::RegisterServerModule(TARVO_OUTPUTPARAM_SERVER)))
            std::abort();
        settings = std::make_unique<FwSettingsStore>();
        if (FAILED(settings->created))
            std::abort();
        DllSetOmbraRegistry(settings->settings);
        pattern = FakePattern::Make(1);
        owner = FakeScreenOwner::Make();
        pattern->rawData = NewRawData();
        if (!pattern->rawData)
            std::abort();
        pattern->rawData->SetResX(10);
        pattern->rawData->SetResY(10);
        pattern->rawData->SetWidthPixel(1000, 0);
        pattern->rawData->SetHeightPixel(2000, 0);
    }
};

}  // namespace rawdatatest
