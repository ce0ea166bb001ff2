// A process-wide mask info header setting for programs that run without the test main (the fuzz
// replay): the design harness (data root, apartment, RawDataUnit and OutputParamUnit) with
// ScreenInfoUnit registered too and a colour info, and headers created by CLSID over the
// harness's pattern and ended as the colour info ends them. Kept until the process ends; used
// from the thread that made it.
#pragma once

#include <cstdlib>

#include "Basic/APP/FileData/rawdata/tests/DesignHarness.h"
#include "Includes/MaskInfoItf.h"
#include "Includes/ScreenInfoItf.h"
#include "testing/fwhost/DesignDoubles.h"

namespace masktest {

class MaskHarness {
public:
    static MaskHarness& Get()
    {
        static MaskHarness* harness = new MaskHarness();
        return *harness;
    }

    FakePattern* Pattern() { return rawdatatest::DesignHarness::Get().pattern; }

    // A new header; null when the creation fails.
    CComPtr<IMaskInfoHeader> NewHeader()
    {
        InfoHeaderCreateInfo info{Pattern(), colorInfo};
        CComPtr<IMaskInfoHeader> header;
        try {
            CreateTemplateComponent(header, CLSID_MaskInfoHeader, &info);
        } catch (COmbraException* e) {
            e->Delete();
            return nullptr;
        }
        return header;
    }
    // Ends the header; failures are dropped.
    void End(CComPtr<IMaskInfoHeader>& header)
    {
        try {
            DestroyAndFinalRelease(header);
        } catch (COmbraException* e) {
            e->Delete();
        }
    }

    CComPtr<FakeColorInfo> colorInfo;

private:
    MaskHarness()
    {
        rawdatatest::DesignHarness::Get();
        if (FAILED(com::RegisterServerModule(TARVO_SCREENINFO_SERVER)))
            std::abort();
        colorInfo = FakeColorInfo::Make(1);
    }
};

}  // namespace masktest
