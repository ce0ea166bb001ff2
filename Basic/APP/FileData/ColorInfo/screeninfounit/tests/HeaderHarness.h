// A process-wide screen info header setting for programs that run without the test main (the
// fuzz replay, the benchmarks): the design harness (data root, apartment, RawDataUnit and
// OutputParamUnit) with ScreenInfoUnit registered too, a calibration data bank and a colour
// info, and headers created by CLSID over the harness's pattern and ended as the colour info
// ends them. Kept until the process ends; used from the thread that made it.
#pragma once

#include <cstdlib>

#include "Basic/APP/FileData/rawdata/tests/DesignHarness.h"
#include "Includes/ScreenInfoItf.h"
#include "testing/fwhost/DesignDoubles.h"
#include "testing/fwhost/FakeCalibrator.h"

namespace headertest {

class HeaderHarness {
public:
    static HeaderHarness& Get()
    {
        static HeaderHarness* harness = new HeaderHarness();
        return *harness;
    }

    FakePattern* Pattern() { return rawdatatest::DesignHarness::Get().pattern; }

    // A new header that the pattern hands out as its screen info; null when the creation fails.
    CComPtr<IScreenInfoHeader> NewHeader()
    {
        InfoHeaderCreateInfo info{Pattern(), colorInfo};
        CComPtr<IScreenInfoHeader> header;
        try {
            CreateTemplateComponent(header, CLSID_ScreenInfoHeader, &info);
        } catch (COmbraException* e) {
            e->Delete();
            return nullptr;
        }
        Pattern()->screenInfoHeader = header;
        return header;
    }
    // Ends the header; failures are dropped.
    void End(CComPtr<IScreenInfoHeader>& header)
    {
        if (Pattern()->screenInfoHeader == header.p)
            Pattern()->screenInfoHeader = nullptr;
        try {
            DestroyAndFinalRelease(header);
        } catch (COmbraException* e) {
            e->Delete();
        }
    }

    CComPtr<FakeColorInfo> colorInfo;

private:
    HeaderHarness()
    {
        rawdatatest::DesignHarness::Get();
        if (FAILED(com::RegisterServerModule(TARVO_SCREENINFO_SERVER)))
            std::abort();
        CComPtr<FakeCalibrator> bank = FakeCalibrator::Make();
        DllSetCalibrator(bank);
        colorInfo = FakeColorInfo::Make(1);
    }
};

}  // namespace headertest
