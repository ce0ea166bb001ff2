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
//
// Subject and yardstick alternate line by line in ABBA order (bench/Interleaved.h), on the
// thread's own clock, so load on the machine falls on both alike; the counter "ratio" is the
// subject's time over the yardstick's.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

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

    Rows(LineContent kind, bool compressed)
    {
        lines::EnsureLinesProcess(TARVO_LINES_SERVER);
        const size_t rows = kSetBytes / (kRowPixels * sizeof(T));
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

BENCHMARK(BM_LutExpandedVsLoop)->UseManualTime();
BENCHMARK(BM_LutCompressedVsExpanded)->UseManualTime();
BENCHMARK(BM_HistogramExpandedVsLoop)->UseManualTime();
BENCHMARK(BM_HistogramCompressedVsExpanded)->UseManualTime();
BENCHMARK(BM_ColourHistogramVsLoop)->UseManualTime();

}  // namespace
