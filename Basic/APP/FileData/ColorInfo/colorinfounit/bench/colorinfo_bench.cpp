// The colour info's hot paths, each against a yardstick in the same run:
//   - saving a colour info of 64 screens and 20 colourways (each with 65 colour records and 65
//     base colours) into a memory archive, against the archiver's bare value calls writing the
//     same field sequence without any objects (target: at most 1.5x);
//   - loading it back, which makes the screen info header and 20 colourways by CLSID with their
//     colour records and base colours, against the bare value calls reading the same sequence
//     (texts into new BSTRs, as the loaders take them) (target: at most 3x).
// The colour info's and the colourways' fields are written one value call each; the screen
// info header's record, whose fields belong to another module, is written as 8-byte value calls
// over its length. Subject and yardstick run in alternating rounds of one benchmark
// (bench/Interleaved.h) on the thread's own clock; the counter "ratio" is the subject's time
// over the yardstick's.
#include <benchmark/benchmark.h>

#include "Basic/APP/FileData/ColorInfo/colorinfounit/tests/ColorInfoHarness.h"
#include "Basic/APP/FileData/ColorInfo/colorwayunit/bench/ColorwayFields.h"
#include "Basic/APP/coreio/BinFileArchiver.h"
#include "bench/Interleaved.h"

namespace {

using colorinfotest::ColorInfoHarness;

constexpr int kScreens = 64;
constexpr int kColorways = 20;

CComPtr<ITagObject> TagOf(IUnknown* object)
{
    CComPtr<ITagObject> tag;
    object->QueryInterface(IID_ITagObject, reinterpret_cast<void**>(&tag));
    return tag;
}

// The design's colour info, made once: 64 screens, 20 colourways.
IColorInfo* BigColorInfo()
{
    static IColorInfo* colorInfo = [] {
        ColorInfoHarness& design = ColorInfoHarness::Get();
        CComPtr<IColorInfo> made = design.NewColorInfo();
        design.pattern->colorInfo = made;
        CComPtr<IScreenInfoHeader> screens;
        made->GetScreenInfoHeader(&screens);
        design.pattern->screenInfoHeader = screens;
        for (int i = 0; i < kScreens; ++i) {
            CComPtr<IBaseColor> color = colorwaytest::ColorwayHarness::NewBaseColor();
            color->SetXYZ(1.5f * i, 40.0f, 60.0f);
            if (FAILED(made->AddScreen(HalftoneMode_256, color, 0, 0, TRUE, 0, -1, TRUE, TRUE)))
                std::abort();
        }
        if (FAILED(made->SetNumberOfColorways(kColorways)))
            std::abort();
        return made.Detach();
    }();
    return colorInfo;
}

uint64_t ScreenHeaderBytes()
{
    CComPtr<IScreenInfoHeader> screens;
    BigColorInfo()->GetScreenInfoHeader(&screens);
    ULONGLONG deep = 0;
    TagOf(screens)->GetDeepSavedBytes_COM(&deep);
    return deep + 14;
}

void Open(CBinFileArchiver& archive)
{
    archive.Open("", FileService_MemFile, 0);
    archive.SetIntel(false);
}

void SaveFields(CBinFileArchiver& a, uint64_t screenBytes)
{
    a.SaveValue(int16_t{0x40C8}), a.SaveValue(int16_t{0}), a.SaveValue(int16_t{101}), a.SaveValue(uint64_t{32});
    a.SaveValue(uint16_t{0}), a.SaveValue(uint16_t{kColorways}), a.SaveValue(uint16_t{0});
    a.SaveValue(uint64_t{46}), a.SaveValue(uint64_t{1}), a.SaveValue(uint64_t{0}), a.SaveValue(uint16_t{0});
    for (uint64_t i = 0; i < screenBytes / 8; ++i)
        a.SaveValue(i);
    for (int w = 0; w < kColorways; ++w)
        colorwaybench::SaveColorwayFields(a, kScreens);
}

void LoadFields(CBinFileArchiver& a, uint64_t screenBytes)
{
    int16_t s16 = 0;
    uint16_t u16 = 0;
    uint64_t u64 = 0;
    a.LoadValue(s16), a.LoadValue(s16), a.LoadValue(s16), a.LoadValue(u64);
    a.LoadValue(u16), a.LoadValue(u16), a.LoadValue(u16);
    a.LoadValue(u64), a.LoadValue(u64), a.LoadValue(u64), a.LoadValue(u16);
    for (uint64_t i = 0; i < screenBytes / 8; ++i)
        a.LoadValue(u64);
    for (int w = 0; w < kColorways; ++w)
        colorwaybench::LoadColorwayFields(a, kScreens);
}

void BM_SaveColorInfo(benchmark::State& state)
{
    CComPtr<ITagObject> tag = TagOf(BigColorInfo());
    const uint64_t screenBytes = ScreenHeaderBytes();
    CBinFileArchiver subjectArchive, yardstickArchive;
    Open(subjectArchive);
    Open(yardstickArchive);
    bench::RunInterleaved<bench::ThreadClock>(
        state, 2,
        [&] {
            subjectArchive.Seek(0, 0, false);
            if (FAILED(tag->SaveTagObj_COM(&subjectArchive)))
                std::abort();
        },
        [&] {
            yardstickArchive.Seek(0, 0, false);
            SaveFields(yardstickArchive, screenBytes);
        },
        [&] { ColorInfoHarness::Get().observer->ClearCalls(); });
    state.counters["bytes"] = static_cast<double>(subjectArchive.GetLength());
}
BENCHMARK(BM_SaveColorInfo)->UseManualTime();

void BM_LoadColorInfo(benchmark::State& state)
{
    IColorInfo* colorInfo = BigColorInfo();
    CComPtr<ITagObject> tag = TagOf(colorInfo);
    const uint64_t screenBytes = ScreenHeaderBytes();
    CBinFileArchiver subjectArchive, yardstickArchive;
    Open(subjectArchive);
    Open(yardstickArchive);
    tag->SaveTagObj_COM(&subjectArchive);
    SaveFields(yardstickArchive, screenBytes);
    bench::RunInterleaved<bench::ThreadClock>(
        state, 2,
        [&] {
            if (FAILED(tag->LoadTagObjFrom_COM(&subjectArchive, 0)))
                std::abort();
        },
        [&] {
            yardstickArchive.Seek(0, 0, false);
            LoadFields(yardstickArchive, screenBytes);
        },
        // The test observer records every call; its list is emptied outside the timing.
        [&] { ColorInfoHarness::Get().observer->ClearCalls(); });
    USHORT screens = 0, colorways = 0;
    colorInfo->GetNumberOfScreens(0, &screens);
    colorInfo->GetNumberOfColorways(&colorways);
    if (screens != kScreens || colorways != kColorways)
        state.SkipWithError("the colour info did not load whole");
}
BENCHMARK(BM_LoadColorInfo)->UseManualTime();

}  // namespace
