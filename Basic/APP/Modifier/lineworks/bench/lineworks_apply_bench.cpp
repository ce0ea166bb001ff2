// The LUT applier and the histogram analysers against yardsticks of the same data in the same
// run, on sets of 185,000-pixel 8-bit lines from the pixel-lines generator, each set 64 MiB of
// expanded pixels so that every call works from memory, not from cache:
//
//   expanded LUT Do  against  a plain loop mapping the same pixels through the same table in
//                    place (the least a table map costs: one read, one lookup, one write a pixel)
//   compressed LUT Do of design-like lines  against  the expanded LUT Do of the same content
//   expanded histogram Do  against  a plain counting loop over the same pixels and counters
//   compressed histogram Do of design-like lines  against  the expanded histogram Do
//   colour histogram Do  against  a plain counting loop into the same 64 MiB of counters
//   expanded applier DoBlend / DoBlendDensity  against  the bare MathKit kernel called on plain
//                    copies of the same rows (what the applier adds: the walk and its line calls)
//   compressed applier DoBlend  against  the parts it is made of, on plain buffers: UncompressLine
//                    of source and destination, the kernel and CompressLine of the destination
//                    (the yardstick writes its result back as the applier does, so both sides
//                    keep working on the same content)
//   splitter Do, red, black and cyan with under-colour removal  against  Little CMS 2's
//                    cmsDoTransform from sRGB BGRA8 to grey 8 on the same pixels: the library
//                    transform a colour program would use for one grey separation, with its
//                    8-bit precalculated path (the default flags)
//
// Subject and yardstick alternate line by line in ABBA order (bench/Interleaved.h), on the
// thread's own clock, so load on the machine falls on both alike; the counter "ratio" is the
// subject's time over the yardstick's.
#include <benchmark/benchmark.h>
#include <lcms2.h>

#include <memory>
#include <vector>

#include "Basic/APP/MathKit/MathKitKernels.h"
#include "Basic/APP/Modifier/linekit/LineKit.h"
#include "Basic/APP/Modifier/lineworks/bench/LineWorksBenchSupport.h"
#include "Basic/APP/Modifier/lineworks/detail/LineWorksClasses.h"
#include "Defines/AtlExt.h"
#include "bench/Interleaved.h"
#include "testing/lines/LineContent.h"
#include "testing/lines/LinesProcess.h"

using lines::LineContent;

namespace {

constexpr uint32_t kRowPixels = 185000;
constexpr size_t kSetBytes = size_t(64) << 20;
constexpr size_t kDistinct = 8;

using lineworksbench::Operation;

// Rows of T of one content: each row a line in the given form and the same pixels as a plain
// array for the yardstick.
template <class T>
struct Rows {
    CComPtr<IQueryLine> object;
    std::vector<CComPtr<ILineData>> lines;
    std::vector<std::vector<T>> plain;

    Rows(LineContent kind, bool compressed, size_t setBytes = kSetBytes)
    {
        lines::EnsureLinesProcess(TARVO_LINES_SERVER);
        const size_t rows = setBytes / (kRowPixels * sizeof(T));
        LineDataCreateInfo info{int(sizeof(T)), int(rows)};
        CreateTemplateComponent(object, CLSID_LineData, &info);
        for (size_t i = 0; i < rows; ++i) {
            std::vector<T> content = lines::MakeLineContent<T>(kind, kRowPixels, 42 + i % kDistinct);
            CComPtr<ILineData> line;
            object->QueryLine(&line, int(i));
            line->InitLine(kRowPixels, 0);
            void* buffer = nullptr;
            line->GetLine(&buffer);
            std::copy(content.begin(), content.end(), static_cast<T*>(buffer));
            if (compressed)
                line->Compress();
            lines.push_back(line);
            plain.push_back(std::move(content));
        }
    }
};

template <class Subject, class Yardstick>
void Compare(benchmark::State& state, size_t rows, Subject subject, Yardstick yardstick)
{
    size_t i = 0;
    bench::RunInterleaved<bench::ThreadClock>(
        state, 1, [&] { subject(i); }, [&] { yardstick(i); }, [&] { i = (i + 1) % rows; });
}

std::vector<uint8_t> Table()
{
    std::vector<uint8_t> table(256);
    for (size_t v = 0; v < 256; ++v)
        table[v] = uint8_t(255 - v);
    return table;
}

void BM_LutExpandedVsLoop(benchmark::State& state)
{
    Rows<uint8_t> rows(LineContent::DesignLike, false);
    CComPtr<ILutApplierLUT> lut = Operation<CLutApplierLUT, ILutApplierLUT>(PixmapType_L08Expanded);
    const std::vector<uint8_t> table = Table();
    Compare(
        state, rows.lines.size(),
        [&](size_t i) {
            if (lut->Do(rows.lines[i], 0, int(kRowPixels), table.data(), OptimizeMode_None) != S_OK)
                state.SkipWithError("Do failed");
        },
        [&](size_t i) {
            uint8_t* p = rows.plain[i].data();
            for (uint32_t k = 0; k < kRowPixels; ++k)
                p[k] = table[p[k]];
            benchmark::ClobberMemory();
        });
}

void BM_LutCompressedVsExpanded(benchmark::State& state)
{
    Rows<uint8_t> packed(LineContent::DesignLike, true);
    Rows<uint8_t> flat(LineContent::DesignLike, false);
    CComPtr<ILutApplierLUT> compressed = Operation<CLutApplierLUT, ILutApplierLUT>(PixmapType_L08Compressed);
    CComPtr<ILutApplierLUT> expanded = Operation<CLutApplierLUT, ILutApplierLUT>(PixmapType_L08Expanded);
    const std::vector<uint8_t> table = Table();
    Compare(
        state, packed.lines.size(),
        [&](size_t i) {
            if (compressed->Do(packed.lines[i], 0, int(kRowPixels), table.data(), OptimizeMode_None) != S_OK)
                state.SkipWithError("Do failed");
        },
        [&](size_t i) {
            if (expanded->Do(flat.lines[i], 0, int(kRowPixels), table.data(), OptimizeMode_None) != S_OK)
                state.SkipWithError("Do failed");
        });
}

void BM_HistogramExpandedVsLoop(benchmark::State& state)
{
    Rows<uint8_t> rows(LineContent::DesignLike, false);
    CComPtr<IHistogramAnalyzer> analyzer = Operation<CHistogramAnalyzer, IHistogramAnalyzer>(PixmapType_L08Expanded);
    std::vector<uint64_t> counts(256, 0);
    std::vector<uint64_t> plainCounts(256, 0);
    Compare(
        state, rows.lines.size(),
        [&](size_t i) {
            if (analyzer->Do(rows.lines[i], counts.data()) != S_OK)
                state.SkipWithError("Do failed");
        },
        [&](size_t i) {
            const uint8_t* p = rows.plain[i].data();
            for (uint32_t k = 0; k < kRowPixels; ++k)
                ++plainCounts[p[k]];
            benchmark::ClobberMemory();
        });
}

void BM_HistogramCompressedVsExpanded(benchmark::State& state)
{
    Rows<uint8_t> packed(LineContent::DesignLike, true);
    Rows<uint8_t> flat(LineContent::DesignLike, false);
    CComPtr<IHistogramAnalyzer> compressed = Operation<CHistogramAnalyzer, IHistogramAnalyzer>(PixmapType_L08Compressed);
    CComPtr<IHistogramAnalyzer> expanded = Operation<CHistogramAnalyzer, IHistogramAnalyzer>(PixmapType_L08Expanded);
    std::vector<uint64_t> counts(256, 0);
    Compare(
        state, packed.lines.size(),
        [&](size_t i) {
            if (compressed->Do(packed.lines[i], counts.data()) != S_OK)
                state.SkipWithError("Do failed");
        },
        [&](size_t i) {
            if (expanded->Do(flat.lines[i], counts.data()) != S_OK)
                state.SkipWithError("Do failed");
        });
}

void BM_ColourHistogramVsLoop(benchmark::State& state)
{
    Rows<uint32_t> rows(LineContent::DesignLike, false);
    lines::EnsureLinesProcess(TARVO_LINES_SERVER);
    CComObject<CTRCHistogramAnalyzer>* object = nullptr;
    CComObject<CTRCHistogramAnalyzer>::CreateInstance(&object);
    CComPtr<ITRCHistogramAnalyzer> analyzer;
    object->QueryInterface(IID_ITRCHistogramAnalyzer, reinterpret_cast<void**>(&analyzer));
    std::vector<unsigned int> counts(size_t(1) << 24, 0);
    std::vector<unsigned int> plainCounts(size_t(1) << 24, 0);
    Compare(
        state, rows.lines.size(),
        [&](size_t i) {
            if (analyzer->Do(rows.lines[i], counts.data()) != S_OK)
                state.SkipWithError("Do failed");
        },
        [&](size_t i) {
            const uint32_t* p = rows.plain[i].data();
            for (uint32_t k = 0; k < kRowPixels; ++k)
                ++plainCounts[p[k] & 0xFFFFFFu];
            benchmark::ClobberMemory();
        });
}

// The applier's sets are half as large each: source and destination rows together are 64 MiB.
constexpr size_t kHalfSet = kSetBytes / 2;

_LineApplyData BlendRecord()
{
    _LineApplyData record{};
    record.byOpacity = 160;
    record.uiValue = 200;
    return record;
}

template <bool kDensity>
void ApplierExpandedVsKernel(benchmark::State& state)
{
    Rows<uint8_t> src(LineContent::Raw, false, kHalfSet);
    Rows<uint8_t> dst(LineContent::DesignLike, false, kHalfSet);
    CComPtr<ILineApplier> applier = Operation<CLineApplier, ILineApplier>(PixmapType_L08Expanded);
    const _LineApplyData record = BlendRecord();
    Compare(
        state, dst.lines.size(),
        [&](size_t i) {
            const HRESULT hr = kDensity ? applier->DoBlendDensity(src.lines[i], 0, dst.lines[i], 0, int(kRowPixels), &record)
                                        : applier->DoBlend(src.lines[i], 0, dst.lines[i], 0, int(kRowPixels), &record);
            if (hr != S_OK)
                state.SkipWithError("Do failed");
        },
        [&](size_t i) {
            const uint8_t* s = src.plain[i].data();
            uint8_t* d = dst.plain[i].data();
            if (kDensity)
                AlphaBlendDensityToL08(uint8_t(record.uiValue), s, kRowPixels, 1, 0, 0, d, kRowPixels, 1, 0, 0,
                                       record.byOpacity, kRowPixels, 1, true);
            else
                AlphaBlendL08ToL08(s, nullptr, kRowPixels, 1, 0, 0, d, kRowPixels, 1, 0, 0, record.byOpacity, 1, false,
                                   kRowPixels, 1, true);
            benchmark::ClobberMemory();
        });
}

void BM_ApplierBlendExpandedVsKernel(benchmark::State& state)
{
    ApplierExpandedVsKernel<false>(state);
}

void BM_ApplierBlendDensityExpandedVsKernel(benchmark::State& state)
{
    ApplierExpandedVsKernel<true>(state);
}

// A compressed row on plain buffers, for the compressed applier's yardstick.
struct PackedRow {
    uint8_t* units = nullptr;
    uint32_t used = 0;
    uint32_t capacity = 0;
    PackedRow() = default;
    PackedRow(const PackedRow&) = delete;
    PackedRow& operator=(const PackedRow&) = delete;
    ~PackedRow() { ::operator delete(units); }
    void Pack(const uint8_t* pixels) { CompressLine(pixels, kRowPixels, &units, &used, &capacity); }
};

void BM_ApplierCompressedVsParts(benchmark::State& state)
{
    Rows<uint8_t> src(LineContent::DesignLike, true, kHalfSet);
    Rows<uint8_t> dst(LineContent::DesignLike, true, kHalfSet);
    const size_t rows = dst.lines.size();
    std::vector<std::unique_ptr<PackedRow>> packedSrc(rows), packedDst(rows);
    for (size_t i = 0; i < rows; ++i) {
        packedSrc[i] = std::make_unique<PackedRow>();
        packedSrc[i]->Pack(src.plain[(i + 1) % rows].data());
        packedDst[i] = std::make_unique<PackedRow>();
        packedDst[i]->Pack(dst.plain[i].data());
    }
    // The source rows of the subject are shifted by one as well, so that both blend the same pairs.
    CComPtr<ILineApplier> applier = Operation<CLineApplier, ILineApplier>(PixmapType_L08Compressed);
    const _LineApplyData record = BlendRecord();
    std::vector<uint8_t> flatSrc(kRowPixels), flatDst(kRowPixels);
    Compare(
        state, rows,
        [&](size_t i) {
            if (applier->DoBlend(src.lines[(i + 1) % rows], 0, dst.lines[i], 0, int(kRowPixels), &record) != S_OK)
                state.SkipWithError("Do failed");
        },
        [&](size_t i) {
            UncompressLine(packedSrc[i]->units, packedSrc[i]->used, flatSrc.data(), kRowPixels);
            UncompressLine(packedDst[i]->units, packedDst[i]->used, flatDst.data(), kRowPixels);
            AlphaBlendL08ToL08(flatSrc.data(), nullptr, kRowPixels, 1, 0, 0, flatDst.data(), kRowPixels, 1, 0, 0,
                               record.byOpacity, 1, false, kRowPixels, 1, true);
            packedDst[i]->Pack(flatDst.data());
            benchmark::ClobberMemory();
        });
}

void BM_SplitterVsLittleCms(benchmark::State& state)
{
    const auto channel = _EChannelSplitMode(state.range(0));
    Rows<uint32_t> src(LineContent::DesignLike, false);
    Rows<uint8_t> dst(LineContent::Raw, false, kSetBytes / sizeof(uint32_t));
    CComPtr<IChannelSplitter> splitter = Operation<CChannelSplitter, IChannelSplitter>(PixmapType_L08Expanded);
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsToneCurve* gamma = cmsBuildGamma(nullptr, 2.2);
    cmsHPROFILE grey = cmsCreateGrayProfile(cmsD50_xyY(), gamma);
    cmsHTRANSFORM transform = cmsCreateTransform(srgb, TYPE_BGRA_8, grey, TYPE_GRAY_8, INTENT_PERCEPTUAL, 0);
    if (!transform)
        state.SkipWithError("no transform");
    Compare(
        state, src.lines.size(),
        [&](size_t i) {
            if (splitter->Do(src.lines[i], 0, nullptr, 0, dst.lines[i], 0, int(kRowPixels), channel, FALSE, FALSE, 100,
                             100, OptimizeMode_None, FALSE) != S_OK)
                state.SkipWithError("Do failed");
        },
        [&](size_t i) {
            cmsDoTransform(transform, src.plain[i].data(), dst.plain[i].data(), kRowPixels);
            benchmark::ClobberMemory();
        });
    cmsDeleteTransform(transform);
    cmsCloseProfile(grey);
    cmsCloseProfile(srgb);
    cmsFreeToneCurve(gamma);
}

BENCHMARK(BM_SplitterVsLittleCms)
    ->UseManualTime()
    ->Arg(ChannelSplitMode_Red)
    ->Arg(ChannelSplitMode_Black)
    ->Arg(ChannelSplitMode_Cyan);
BENCHMARK(BM_ApplierBlendExpandedVsKernel)->UseManualTime();
BENCHMARK(BM_ApplierBlendDensityExpandedVsKernel)->UseManualTime();
BENCHMARK(BM_ApplierCompressedVsParts)->UseManualTime();
BENCHMARK(BM_LutExpandedVsLoop)->UseManualTime();
BENCHMARK(BM_LutCompressedVsExpanded)->UseManualTime();
BENCHMARK(BM_HistogramExpandedVsLoop)->UseManualTime();
BENCHMARK(BM_HistogramCompressedVsExpanded)->UseManualTime();
BENCHMARK(BM_ColourHistogramVsLoop)->UseManualTime();

}  // namespace
