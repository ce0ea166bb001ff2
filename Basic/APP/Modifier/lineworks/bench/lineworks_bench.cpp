// The line operations against a yardstick of the same data in the same run, on sets of
// 185,000-pixel lines from the pixel-lines generator (uniform, raw, design-like and worst), each
// set at least 64 MiB of expanded pixels so that every call works from memory, not from cache:
//
//   expanded shifter, full-line expanded copier, expanded flipper, compressed 16-pixel setter and
//   compressed flipper  against  memcpy of the line's expanded bytes (the least any pass over
//                                the pixels costs: every one of them reads and writes them once)
//   GetPixelIncEx walk of a compressed design-like line  against  the bounded UncompressLine of
//                                the same line (the codec's own pass over the same segments)
//   compressed GetPixelInc  against  the expanded stepper's GetPixelInc over the same pixels
//   a shifter with 1000 replaced inner objects  against  a fresh one (per-call cost must not
//                                grow with them)
//
// Subject and yardstick alternate line by line in ABBA order (bench/Interleaved.h), so load on
// the machine falls on both alike; the counter "ratio" is the subject's time over the
// yardstick's. memcpy destinations sit 2 KiB off their sources modulo 4 KiB
// (bench/YardstickBuffers.h).
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <utility>
#include <memory>
#include <vector>

#include "Basic/APP/Modifier/linekit/LineKit.h"
#include "Basic/APP/Modifier/lineworks/bench/LineWorksBenchSupport.h"
#include "Basic/APP/Modifier/lineworks/detail/LineWorksClasses.h"
#include "Defines/AtlExt.h"
#include "bench/Interleaved.h"
#include "bench/OneSetAtATime.h"
#include "bench/YardstickBuffers.h"
#include "testing/lines/LinesProcess.h"
#include "testing/lines/LineContent.h"

using lines::LineContent;

namespace {

constexpr uint32_t kRowPixels = 185000;
constexpr size_t kSetBytes = size_t(64) << 20;
constexpr size_t kDistinctLines = 8;

void EnsureLinesModule()
{
    lines::EnsureLinesProcess(TARVO_LINES_SERVER);
}

using lineworksbench::Operation;

// Lines of T of one content in one form, two lines a row (a source and a destination), enough
// rows for the set size; and the yardstick's expanded sources and targets.
template <class T>
struct LineSet {
    CComPtr<IQueryLine> object;
    std::vector<CComPtr<ILineData>> sources, targets;
    std::vector<std::vector<T>> pixels;
    std::vector<std::unique_ptr<bench::YardstickTarget<T>>> copies;
    size_t next = 0;

    LineSet(LineContent kind, bool compressed)
    {
        EnsureLinesModule();
        const size_t rows = (kSetBytes + kRowPixels * sizeof(T) - 1) / (kRowPixels * sizeof(T));
        LineDataCreateInfo info{int(sizeof(T)), int(2 * rows)};
        CreateTemplateComponent(object, CLSID_LineData, &info);
        std::vector<std::vector<T>> distinct;
        for (size_t d = 0; d < kDistinctLines; ++d)
            distinct.push_back(lines::MakeLineContent<T>(kind, kRowPixels, 42 + d));
        for (size_t i = 0; i < rows; ++i) {
            const std::vector<T>& content = distinct[i % kDistinctLines];
            for (int k = 0; k < 2; ++k) {
                CComPtr<ILineData> line;
                object->QueryLine(&line, int(2 * i + k));
                line->InitLine(kRowPixels, 0);
                void* buffer = nullptr;
                line->GetLine(&buffer);
                std::copy(content.begin(), content.end(), static_cast<T*>(buffer));
                if (compressed)
                    line->Compress();
                (k == 0 ? sources : targets).push_back(line);
            }
            pixels.push_back(content);
            copies.push_back(std::make_unique<bench::YardstickTarget<T>>(kRowPixels, pixels.back().data()));
        }
    }
    size_t Count() const { return sources.size(); }
    // The memcpy of row i's expanded bytes.
    void Yardstick(size_t i)
    {
        std::memcpy(copies[i]->data(), pixels[i].data(), kRowPixels * sizeof(T));
        benchmark::ClobberMemory();
    }
};

// One set at a time: building the next frees the last.
template <class T>
LineSet<T>& SetFor(LineContent kind, bool compressed)
{
    return bench::OneSetAtATime<LineSet<T>>(std::pair{kind, compressed}, kind, compressed);
}

// Subject and yardstick on row i, then on the next row.
template <class T, class Subject, class Yardstick>
void Compare(benchmark::State& state, LineSet<T>& set, Subject subject, Yardstick yardstick)
{
    size_t i = 0;
    bench::RunInterleaved(
        state, 1, [&] { subject(i); }, [&] { yardstick(i); }, [&] { i = (i + 1) % set.Count(); });
    state.SetBytesProcessed(int64_t(state.iterations()) * kRowPixels * sizeof(T));
}

template <class T>
constexpr int32_t Type(bool compressed)
{
    return (sizeof(T) == 1 ? 1 : sizeof(T) == 2 ? 3 : 5) + (compressed ? 0 : 1);
}

template <class T>
void BM_ExpandedShifter(benchmark::State& state, LineContent kind)
{
    LineSet<T>& set = SetFor<T>(kind, false);
    CComPtr<ILineShifter> shifter = Operation<CLineShifter, ILineShifter>(Type<T>(false));
    Compare<T>(
        state, set,
        [&](size_t i) {
            if (shifter->Do(set.sources[i], _EShiftMode(i & 1), FALSE) != S_OK)
                state.SkipWithError("shift failed");
        },
        [&](size_t i) { set.Yardstick(i); });
}

template <class T>
void BM_ExpandedCopier(benchmark::State& state, LineContent kind)
{
    LineSet<T>& set = SetFor<T>(kind, false);
    CComPtr<ILineCopier> copier = Operation<CLineCopier, ILineCopier>(Type<T>(false));
    Compare<T>(
        state, set,
        [&](size_t i) {
            if (copier->Do(set.sources[i], 0, set.targets[i], 0, int(kRowPixels), OptimizeMode_None) != S_OK)
                state.SkipWithError("copy failed");
        },
        [&](size_t i) { set.Yardstick(i); });
}

template <class T>
void BM_Flipper(benchmark::State& state, LineContent kind, bool compressed)
{
    LineSet<T>& set = SetFor<T>(kind, compressed);
    CComPtr<ILineFlipper> flipper = Operation<CLineFlipper, ILineFlipper>(Type<T>(compressed));
    Compare<T>(
        state, set,
        [&](size_t i) {
            if (flipper->Do(set.sources[i], set.targets[i], 0, int(kRowPixels), FALSE) != S_OK)
                state.SkipWithError("flip failed");
        },
        [&](size_t i) { set.Yardstick(i); });
}

template <class T>
void BM_CompressedSetter16(benchmark::State& state, LineContent kind)
{
    LineSet<T>& set = SetFor<T>(kind, true);
    CComPtr<ILineSetter> setter = Operation<CLineSetter, ILineSetter>(Type<T>(true));
    Compare<T>(
        state, set,
        [&](size_t i) {
            const int start = int((i * 7919) % (kRowPixels - 16));
            if (setter->Do(set.sources[i], start, start + 15, 0x0ABC, FALSE) != S_OK)
                state.SkipWithError("set failed");
        },
        [&](size_t i) { set.Yardstick(i); });
}

// A run-by-run walk of the whole line against the bounded decode of its units.
template <class T>
void BM_StepperRuns(benchmark::State& state, LineContent kind)
{
    LineSet<T>& set = SetFor<T>(kind, true);
    CComPtr<ILineStepper> stepper = Operation<CLineStepper, ILineStepper>(Type<T>(true));
    Compare<T>(
        state, set,
        [&](size_t i) {
            stepper->SetLine(set.sources[i], 0);
            unsigned int walked = 0, n = 0, v = 0;
            while (walked < kRowPixels) {
                stepper->GetPixelIncEx(&n, 0, &v);
                walked += n;
            }
            benchmark::DoNotOptimize(v);
        },
        [&](size_t i) {
            void* units = nullptr;
            unsigned int used = 0;
            set.sources[i]->GetLine(&units);
            set.sources[i]->GetUsedSize(&used);
            UncompressLine(static_cast<const T*>(units), used, set.copies[i]->data(), kRowPixels);
            benchmark::ClobberMemory();
        });
}

// GetPixelInc over every pixel: compressed stepper against the expanded one on the same pixels.
template <class T>
void BM_StepperInc(benchmark::State& state, LineContent kind)
{
    LineSet<T>& set = SetFor<T>(kind, true);
    CComPtr<ILineStepper> compressed = Operation<CLineStepper, ILineStepper>(Type<T>(true));
    CComPtr<ILineStepper> expanded = Operation<CLineStepper, ILineStepper>(Type<T>(false));
    // The expanded twins of the first rows (the expanded stepper needs expanded lines).
    LineDataCreateInfo info{int(sizeof(T)), int(kDistinctLines)};
    CComPtr<IQueryLine> flatObject;
    CreateTemplateComponent(flatObject, CLSID_LineData, &info);
    std::vector<CComPtr<ILineData>> flat;
    for (size_t d = 0; d < kDistinctLines; ++d) {
        CComPtr<ILineData> line;
        flatObject->QueryLine(&line, int(d));
        set.sources[d]->UnCompressTo(line);
        flat.push_back(line);
    }
    auto walk = [](ILineStepper* stepper, ILineData* line) {
        stepper->SetLine(line, 0);
        unsigned int v = 0, sum = 0;
        for (uint32_t p = 0; p < kRowPixels; ++p) {
            stepper->GetPixelInc(&v);
            sum += v;
        }
        benchmark::DoNotOptimize(sum);
    };
    Compare<T>(
        state, set, [&](size_t i) { walk(compressed, set.sources[i % kDistinctLines]); },
        [&](size_t i) { walk(expanded, flat[i % kDistinctLines]); });
}

// Per-call cost with 1000 replaced inner objects against a fresh object, on a short line.
void BM_RetiredInnerObjects(benchmark::State& state)
{
    EnsureLinesModule();
    CComPtr<ILineShifter> fresh = Operation<CLineShifter, ILineShifter>(PixmapType_L12Expanded);
    CComPtr<ILineShifter> crowded = Operation<CLineShifter, ILineShifter>(PixmapType_L12Expanded);
    CComPtr<IOmbraCreate> create;
    crowded->QueryInterface(IID_IOmbraCreate, reinterpret_cast<void**>(&create));
    for (int k = 0; k < 1000; ++k) {
        int32_t type = 1 + k % 6;
        create->Create(reinterpret_cast<BYTE*>(&type), 4);
    }
    int32_t type = PixmapType_L12Expanded;
    create->Create(reinterpret_cast<BYTE*>(&type), 4);
    crowded.Release();
    create->QueryInterface(IID_ILineShifter, reinterpret_cast<void**>(&crowded));
    LineDataCreateInfo info{2, 1};
    CComPtr<ILineData> line;
    CreateTemplateComponent(line, CLSID_LineData, &info);
    line->InitLine(64, 0);
    bench::RunInterleaved(
        state, 1000, [&] { crowded->Do(line, ShiftMode_8BitLeft, FALSE); },
        [&] { fresh->Do(line, ShiftMode_8BitLeft, FALSE); });
}

template <class... Args>
void Register(const std::string& name, Args&&... args)
{
    benchmark::RegisterBenchmark(name.c_str(), std::forward<Args>(args)...)->UseManualTime();
}

void RegisterAll()
{
    for (LineContent kind : lines::kAllLineContents) {
        const std::string name = lines::LineContentName(kind);
        Register("ExpandedShifter8/" + name, BM_ExpandedShifter<uint8_t>, kind);
        Register("ExpandedShifter16/" + name, BM_ExpandedShifter<uint16_t>, kind);
        Register("ExpandedShifter32/" + name, BM_ExpandedShifter<uint32_t>, kind);
        Register("ExpandedCopier8/" + name, BM_ExpandedCopier<uint8_t>, kind);
        Register("ExpandedFlipper8/" + name, BM_Flipper<uint8_t>, kind, false);
        Register("CompressedFlipper8/" + name, BM_Flipper<uint8_t>, kind, true);
        Register("CompressedSetter16px8/" + name, BM_CompressedSetter16<uint8_t>, kind);
        Register("CompressedStepperInc8/" + name, BM_StepperInc<uint8_t>, kind);
    }
    Register("StepperRunsVsUncompress8/design", BM_StepperRuns<uint8_t>,
             LineContent::DesignLike);
    Register("StepperRunsVsUncompress16/design", BM_StepperRuns<uint16_t>,
             LineContent::DesignLike);
    Register("RetiredInnerObjects", BM_RetiredInnerObjects);
}

const bool g_registered = (RegisterAll(), true);

}  // namespace
