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

// One colourway's field sequence (its header, 65 colour records with their base colours).
void SaveColorwayFields(CBinFileArchiver& a)
{
    const OLECHAR name[] = u"Colorway 1";
    a.SaveValue(int16_t{0x4258}), a.SaveValue(int16_t{10}), a.SaveValue(int16_t{101}), a.SaveValue(uint64_t{99});
    a.SaveString_U(name, 10);
    a.SaveValue(int32_t{0}), a.SaveValue(uint16_t{0}), a.SaveValue(int32_t{1}), a.SaveValue(uint16_t{0});
    a.SaveValue(int32_t{0});
    a.SaveString_U(name, 10), a.SaveString_U(name, 6), a.SaveString_U(name, 6);
    a.SaveValue(uint16_t{65}), a.SaveValue(uint64_t{113}), a.SaveValue(uint64_t{0}), a.SaveValue(uint8_t{0});
    for (int i = 0; i <= kScreens; ++i) {
        a.SaveValue(int16_t{0x4064}), a.SaveValue(int16_t{50}), a.SaveValue(int16_t{101}), a.SaveValue(uint64_t{30});
        a.SaveValue(uint16_t(i)), a.SaveValue(uint64_t{1}), a.SaveValue(uint64_t{2}), a.SaveValue(uint16_t{1});
        a.SaveValue(uint16_t{0}), a.SaveValue(int32_t{1}), a.SaveValue(int32_t{1});
        a.SaveValue(int16_t{0x4064}), a.SaveValue(int16_t{10}), a.SaveValue(int16_t{101}), a.SaveValue(uint64_t{256});
        a.SaveValue(int16_t{150}), a.SaveValue(int16_t{4000}), a.SaveValue(int16_t{6000});
        a.SaveString_U(nullptr, 10), a.SaveString_U(nullptr, 10), a.SaveValue(uint16_t{0}), a.SaveValue(uint64_t{0});
        a.SaveString_U(nullptr, 50), a.SaveString_U(nullptr, 50);
    }
}

void LoadColorwayFields(CBinFileArchiver& a)
{
    int16_t s16 = 0;
    uint16_t u16 = 0;
    int32_t s32 = 0;
    uint64_t u64 = 0;
    uint8_t u8 = 0;
    const auto text = [&](UINT n) {
        BSTR t = nullptr;
        a.LoadString_U_AsBSTR(&t, n);
        SysFreeString(t);
    };
    a.LoadValue(s16), a.LoadValue(s16), a.LoadValue(s16), a.LoadValue(u64);
    text(10);
    a.LoadValue(s32), a.LoadValue(u16), a.LoadValue(s32), a.LoadValue(u16), a.LoadValue(s32);
    text(10), text(6), text(6);
    a.LoadValue(u16), a.LoadValue(u64), a.LoadValue(u64), a.LoadValue(u8);
    for (int i = 0; i <= kScreens; ++i) {
        a.LoadValue(s16), a.LoadValue(s16), a.LoadValue(s16), a.LoadValue(u64);
        a.LoadValue(u16), a.LoadValue(u64), a.LoadValue(u64), a.LoadValue(u16);
        a.LoadValue(u16), a.LoadValue(s32), a.LoadValue(s32);
        a.LoadValue(s16), a.LoadValue(s16), a.LoadValue(s16), a.LoadValue(u64);
        a.LoadValue(s16), a.LoadValue(s16), a.LoadValue(s16);
        text(10), text(10), a.LoadValue(u16), a.LoadValue(u64), text(50), text(50);
    }
}

void SaveFields(CBinFileArchiver& a, uint64_t screenBytes)
{
    a.SaveValue(int16_t{0x40C8}), a.SaveValue(int16_t{0}), a.SaveValue(int16_t{101}), a.SaveValue(uint64_t{32});
    a.SaveValue(uint16_t{0}), a.SaveValue(uint16_t{kColorways}), a.SaveValue(uint16_t{0});
    a.SaveValue(uint64_t{46}), a.SaveValue(uint64_t{1}), a.SaveValue(uint64_t{0}), a.SaveValue(uint16_t{0});
    for (uint64_t i = 0; i < screenBytes / 8; ++i)
        a.SaveValue(i);
    for (int w = 0; w < kColorways; ++w)
        SaveColorwayFields(a);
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
        LoadColorwayFields(a);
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
