// For programs that run without the test main (the header's fuzz replay and benchmarks): a data
// root of its own, a single-threaded apartment on the calling thread, Lines, LineWorks, CoordUnit
// and RawDataUnit registered, the real settings store, FakeMemMgr granting everything, and a
// FakePattern over the package fixture's three files with a real RawData of the size asked for,
// a FakeColorInfo and its FakeScreenInfo as screen info header. Header only; used from the
// thread that made it.
#pragma once

#include <cstdlib>

#include "Basic/APP/FileData/model/tests/HeaderPattern.h"
#include "Includes/OmbraGlobals.h"
#include "Includes/RawDataItf.h"
#include "platform/com/Activation.h"
#include "platform/com/Apartment.h"
#include "testing/TestHome.h"
#include "testing/fwhost/DesignDoubles.h"
#include "testing/fwhost/FakeMemMgr.h"
#include "testing/fwhost/FakePattern.h"
#include "testing/fwhost/FwSettingsStore.h"
#include "testing/model/TestModelContainerRoot.h"

namespace modeltest {

class HeaderProcess {
public:
    // The process's design of that size, made on the first call and kept until the process ends
    // (at exit the apartment and the class objects are gone before static objects would end).
    static HeaderProcess& Get(unsigned width, unsigned height)
    {
        static HeaderProcess* process = new HeaderProcess(width, height);
        return *process;
    }

    testing_support::TestHome home;
    FwSettingsStore* settings = nullptr;
    CComPtr<FakeMemMgr> memMgr;
    TestModelContainerRoot* files = nullptr;
    CComPtr<FakePattern> pattern;
    CComPtr<FakeColorInfo> colorInfo;

private:
    HeaderProcess(unsigned width, unsigned height)
    {
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        if (FAILED(com::RegisterServerModule(TARVO_LINES_SERVER)) ||
            FAILED(com::RegisterServerModule(TARVO_LINEWORKS_SERVER)) ||
            FAILED(com::RegisterServerModule(TARVO_COORDUNIT_SERVER)) ||
            FAILED(com::RegisterServerModule(TARVO_RAWDATA_SERVER))) {
            std::abort();
        }
        settings = new FwSettingsStore();
        if (FAILED(settings->created)) {
            std::abort();
        }
        DllSetOmbraRegistry(settings->settings);
        memMgr = FakeMemMgr::Make();
        memMgr->grantAll = true;
        DllSetMemMgr(memMgr);
        files = new TestModelContainerRoot(1, 1, PixmapType_L08Compressed);
        files->OpenFiles();
        pattern = PatternOverFiles(*files, colorInfo);
        CComPtr<IRawData> raw;
        if (FAILED(CoCreateInstance(CLSID_RawData, nullptr, CLSCTX_INPROC_SERVER, IID_IRawData,
                                    reinterpret_cast<void**>(&raw)))) {
            std::abort();
        }
        raw->SetResX(10);
        raw->SetResY(10);
        raw->SetWidthPixel(width, 0);
        raw->SetHeightPixel(height, 0);
        pattern->rawData = raw;
    }
};

}  // namespace modeltest
