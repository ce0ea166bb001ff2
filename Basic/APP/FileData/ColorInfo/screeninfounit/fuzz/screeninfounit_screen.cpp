// Fuzz target of the screen record: arbitrary bytes as a memory archive, loaded with
// LoadTagObjFrom at position 0 into a screen made as the header's loader makes one (256 shades,
// model 0) with the real output parameter sets and a calibration data bank; a loaded screen is
// saved again. A failure must be a thrown COmbraException; nothing may crash, leak or read out
// of bounds.
//
// Input: byte 0 bit 0 Motorola order, bit 1 the older form (the screen expects main ID 0x02BC);
// the rest is the archive. The record's own version field picks 100, 101 or 102.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "Basic/APP/FileData/ColorInfo/screeninfounit/ScreenInfo.h"
#include "Basic/APP/FileData/rawdata/tests/DesignHarness.h"
#include "Basic/APP/coreio/BinFileArchiver.h"
#include "testing/fwhost/FakeCalibrator.h"

namespace {

// The design harness and a data bank knowing one production, kept for the process.
FakeCalibrator& Bank()
{
    static FakeCalibrator* bank = [] {
        rawdatatest::DesignHarness::Get();
        CComPtr<FakeCalibrator> made = FakeCalibrator::Make();
        FakeCalibrator::Production production;
        production.graph = FakeCalibrator::Ramp(255);
        made->productions["PP 1"] = production;
        DllSetCalibrator(made);
        return made.Detach();
    }();
    return *bank;
}

template <class Body>
void Quietly(Body&& body)
{
    try {
        body();
    } catch (COmbraException* e) {
        e->Delete();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    Bank();
    rawdatatest::DesignHarness& design = rawdatatest::DesignHarness::Get();
    const uint8_t flags = data[0];
    CBinFileArchiver archive;
    std::unique_ptr<CScreenInfo> screen;
    Quietly([&] {
        archive.Open("", FileService_MemFile, 0);
        archive.SetIntel((flags & 1) == 0);
        if (size > 1)
            archive.SaveBuffer(reinterpret_cast<const char*>(data + 1), static_cast<UINT>(size - 1));
        screen = std::make_unique<CScreenInfo>(design.pattern, 0, 256, 0);
    });
    if (!screen)
        return 0;
    CScreenInfo* raw = screen.get();
    design.pattern->screenInfo->liveShades = [raw](USHORT) { return raw->GetNrOfShades(); };
    if (flags & 2)
        screen->UpdateMainID(0);
    bool loaded = false;
    Quietly([&] {
        screen->LoadTagObjFrom(&archive, 0);
        loaded = true;
    });
    if (loaded) {
        Quietly([&] {
            CBinFileArchiver out;
            out.Open("", FileService_MemFile, 0);
            screen->SaveTagObj(&out);
        });
    }
    Quietly([&] { screen->DestroySets(); });
    design.pattern->screenInfo->liveShades = nullptr;
    screen.reset();
    return 0;
}
