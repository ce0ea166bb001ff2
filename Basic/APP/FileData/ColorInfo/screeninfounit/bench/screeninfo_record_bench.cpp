// The screen on its hot paths, each against a yardstick in the same run:
//   - save plus load of a 4096-shade screen with three outputable sets through a memory archive
//     in Motorola order, against memcpy of the same record bytes (screen and set records) plus
//     a 16-bit byte swap of them: the least any reader of a big-endian record must do, so the
//     ratio shows what the record code adds over moving and swapping the bytes (target: at
//     least 0.3);
//   - constructing a screen with its three sets (three creations through the class registry
//     plus the settings reads through the service locator), ended as its header ends it,
//     against three CoCreateInstance calls of a trivial in-process class (the fake coordinate)
//     and their release; reported, with the two parts measured on their own: the three set
//     creations, and the settings reads.
// Subject and yardstick run in alternating rounds of one benchmark (bench/Interleaved.h), timed
// on the thread's own clock, so that the load of a shared machine falls on neither side; the
// counter "ratio" is the subject's time over the yardstick's (at least 0.3x the yardstick's
// speed is a ratio of at most 3.33). Buffers come from YardstickBuffers.h.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

#include "Basic/APP/FileData/ColorInfo/screeninfounit/ScreenInfo.h"
#include "Basic/APP/FileData/ColorInfo/screeninfounit/tests/OutputableSet.h"
#include "Basic/APP/FileData/rawdata/tests/DesignHarness.h"
#include "Basic/APP/coreio/BinFileArchiver.h"
#include "Includes/CoordItf.h"
#include "Includes/SettingsItf.h"
#include "bench/Interleaved.h"
#include "bench/YardstickBuffers.h"

namespace {

using rawdatatest::DesignHarness;

// A screen as its header makes one, whose sets learn its shades from it.
std::unique_ptr<CScreenInfo> NewScreen(unsigned short shades)
{
    DesignHarness& design = DesignHarness::Get();
    auto screen = std::make_unique<CScreenInfo>(design.pattern, 1, shades, 0);
    CScreenInfo* raw = screen.get();
    design.pattern->screenInfo->liveShades = [raw](USHORT) { return raw->GetNrOfShades(); };
    return screen;
}

void EndScreen(std::unique_ptr<CScreenInfo>& screen)
{
    screen->DestroySets();
    screen.reset();
}

void MakeOutputable(CScreenInfo& screen)
{
    for (int device : {0, 1, 2}) {
        CComPtr<IOutputParam> set;
        if (device == 0)
            screen.GetPlotter(&set);
        else if (device == 1)
            screen.GetEngraver(&set);
        else
            screen.GetExposer(&set);
        screeninfotest::MakeSetOutputable(set, device == 0);
    }
}

void BM_SaveLoadScreen4096(benchmark::State& state)
{
    auto screen = NewScreen(4096);
    MakeOutputable(*screen);
    CBinFileArchiver archive;
    archive.Open("", FileService_MemFile, 0);
    archive.SetIntel(false);
    screen->SaveTagObjAt(&archive, 0);
    const size_t bytes = static_cast<size_t>(archive.GetLength());
    bench::YardstickPair<uint16_t> pair((bytes + 1) / 2);
    archive.Seek(0, 0, false);
    archive.LoadBuffer(reinterpret_cast<char*>(pair.source()), static_cast<UINT>(bytes));
    bench::RunInterleaved<bench::ThreadClock>(
        state, 16,
        [&] {
            screen->SaveTagObjAt(&archive, 0);
            screen->LoadTagObjFrom(&archive, 0);
        },
        [&] {
            uint16_t* to = pair.destination();
            std::memcpy(to, pair.source(), bytes);
            for (size_t i = 0; i < pair.size(); ++i)
                to[i] = static_cast<uint16_t>(to[i] << 8 | to[i] >> 8);
            benchmark::DoNotOptimize(to);
            benchmark::ClobberMemory();
        });
    state.counters["record_bytes"] = static_cast<double>(bytes);
    EndScreen(screen);
}
BENCHMARK(BM_SaveLoadScreen4096)->UseManualTime();

// Three creations of the trivial class and their release.
void ThreeTrivialCreations()
{
    for (int i = 0; i < 3; ++i) {
        CComPtr<IUnknown> made;
        CoCreateInstance(CLSID_Coordinate, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                         reinterpret_cast<void**>(&made));
        benchmark::DoNotOptimize(made.p);
    }
}

void BM_ConstructScreen(benchmark::State& state)
{
    DesignHarness::Get();
    bench::RunInterleaved<bench::ThreadClock>(
        state, 16,
        [&] {
            auto screen = NewScreen(256);
            EndScreen(screen);
        },
        ThreeTrivialCreations);
}
BENCHMARK(BM_ConstructScreen)->UseManualTime();

// The creation part: three sets made as the screen makes them, then ended.
void BM_ConstructScreenSetCreations(benchmark::State& state)
{
    DesignHarness& design = DesignHarness::Get();
    bench::RunInterleaved<bench::ThreadClock>(
        state, 16,
        [&] {
            for (uint16_t mode : {OUTPUTPARAM_ENGRAVE, OUTPUTPARAM_PLOT, OUTPUTPARAM_EXPOSE}) {
                CComPtr<IOutputParam> set = design.NewSet(mode, 256);
                design.End(set);
            }
        },
        ThreeTrivialCreations);
}
BENCHMARK(BM_ConstructScreenSetCreations)->UseManualTime();

// The settings part: the general device and the device group's screen type and mesh.
void BM_ConstructScreenSettingsReads(benchmark::State& state)
{
    DesignHarness::Get();
    bench::RunInterleaved<bench::ThreadClock>(
        state, 64,
        [&] {
            CComPtr<IGeneralSettings> settings;
            DllGetOmbraRegistry(&settings);
            _OutputDevice device{};
            settings->GetOutputDevice(&device);
            CComPtr<IEngraveOutputParamReg> group;
            settings->QueryInterface(IID_IEngraveOutputParamReg, reinterpret_cast<void**>(&group));
            _ScreenType type{};
            UINT mesh = 0;
            group->GetScreenType(&type);
            group->GetScreenMesh(&mesh);
            benchmark::DoNotOptimize(mesh);
        },
        ThreeTrivialCreations);
}
BENCHMARK(BM_ConstructScreenSettingsReads)->UseManualTime();

}  // namespace
