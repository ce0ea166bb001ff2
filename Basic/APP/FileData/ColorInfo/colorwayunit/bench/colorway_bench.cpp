// The colourway's hot paths, each against a yardstick in the same run:
//   - saving a 64-screen colourway (65 colour records with 65 base colours) into a memory archive,
//     against the archiver's bare value calls writing the same field sequence (every record
//     header and every number and text field, one call each) without any objects (target: at
//     most 1.5x);
//   - loading it back into the colourway, which makes 65 colour records and creates 65 base
//     colours by CLSID, against the bare value calls reading the same sequence (texts into new
//     BSTRs, as the loaders take them) (target: at most 3x);
//   - GetRGBColor of a base colour, against a direct call of CcmBridge's 16-bit XYZToRGB on the
//     same encoded triple (target: at most 1.5x).
// The yardsticks are fair because they are the work the records cannot avoid: every field passes
// through the archiver's byte order, and the colour passes through the bridge's transform; what
// the subject adds is the objects, the creation by CLSID, the interface calls and the checks.
// Subject and yardstick run in alternating rounds of one benchmark (bench/Interleaved.h), timed
// on the thread's own clock; the counter "ratio" is the subject's time over the yardstick's.
#include <benchmark/benchmark.h>

#include "Basic/APP/FileData/ColorInfo/colorwayunit/bench/ColorwayFields.h"
#include "Basic/APP/FileData/ColorInfo/colorwayunit/detail/ColorWords.h"
#include "Basic/APP/FileData/ColorInfo/colorwayunit/tests/ColorwayHarness.h"
#include "Basic/APP/coreio/BinFileArchiver.h"
#include "bench/Interleaved.h"

namespace {

using colorwaytest::ColorwayHarness;

constexpr int kScreens = 64;

CComPtr<ITagObject> TagOf(IUnknown* object)
{
    CComPtr<ITagObject> tag;
    object->QueryInterface(IID_ITagObject, reinterpret_cast<void**>(&tag));
    return tag;
}

// The design's 64-screen colourway, made once.
IColorwayHeader* BigColourway()
{
    static IColorwayHeader* header = [] {
        CComPtr<IColorwayHeader> made = ColorwayHarness::Get().NewColorway();
        for (int i = 0; i < kScreens; ++i) {
            CComPtr<IBaseColor> color = ColorwayHarness::NewBaseColor();
            color->SetXYZ(1.5f * i, 40.0f, 60.0f);
            made->AddScreen(color);
        }
        return made.Detach();
    }();
    return header;
}

void Open(CBinFileArchiver& archive)
{
    archive.Open("", FileService_MemFile, 0);
    archive.SetIntel(false);
}

void BM_SaveColourway(benchmark::State& state)
{
    IColorwayHeader* header = BigColourway();
    CComPtr<ITagObject> tag = TagOf(header);
    CBinFileArchiver subjectArchive, yardstickArchive;
    Open(subjectArchive);
    Open(yardstickArchive);
    bench::RunInterleaved<bench::ThreadClock>(
        state, 10,
        [&] {
            subjectArchive.Seek(0, 0, false);
            tag->SaveTagObj_COM(&subjectArchive);
        },
        [&] {
            yardstickArchive.Seek(0, 0, false);
            colorwaybench::SaveColorwayFields(yardstickArchive, kScreens);
        });
}
BENCHMARK(BM_SaveColourway)->UseManualTime();

void BM_LoadColourway(benchmark::State& state)
{
    IColorwayHeader* header = BigColourway();
    CComPtr<ITagObject> tag = TagOf(header);
    CBinFileArchiver subjectArchive, yardstickArchive;
    Open(subjectArchive);
    Open(yardstickArchive);
    tag->SaveTagObj_COM(&subjectArchive);
    colorwaybench::SaveColorwayFields(yardstickArchive, kScreens);
    bench::RunInterleaved<bench::ThreadClock>(
        state, 10, [&] { tag->LoadTagObjFrom_COM(&subjectArchive, 0); },
        [&] {
            yardstickArchive.Seek(0, 0, false);
            colorwaybench::LoadColorwayFields(yardstickArchive, kScreens);
        });
    char blotch = 0;
    USHORT screens = 0;
    header->GetNrOfScreens(&screens, &blotch);
    if (screens != kScreens)
        state.SkipWithError("the colourway did not load whole");
}
BENCHMARK(BM_LoadColourway)->UseManualTime();

void BM_GetRGBColor(benchmark::State& state)
{
    ColorwayHarness::Get();
    CComPtr<IBaseColor> color = ColorwayHarness::NewBaseColor();
    color->SetXYZ(41.24f, 21.26f, 1.93f);
    unsigned short xyz[3] = {};
    colorway::EncodeXyz16(41.24f, 21.26f, 1.93f, xyz);
    ULONG rgb = 0;
    unsigned char pixel[4] = {};
    bench::RunInterleaved<bench::ThreadClock>(
        state, 1000,
        [&] {
            color->GetRGBColor(&rgb);
            benchmark::DoNotOptimize(rgb);
        },
        [&] {
            XYZToRGB(xyz, pixel);
            benchmark::DoNotOptimize(pixel);
        });
}
BENCHMARK(BM_GetRGBColor)->UseManualTime();

}  // namespace
