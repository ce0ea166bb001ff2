// The line methods that wrap a codec call, against that bare call on the same line in the same
// run: ILineData::GetUncompressedPart (whole line) against the bounded UncompressLine,
// ILineData::Uncompress against the bounded UncompressLine into a newly allocated buffer, and
// ILineData::CompressTo from an expanded line against CompressLine into a reused buffer,
// ILineData::Check of a valid line against ValidateCompressedLine, and a line built with
// ILineData::AppendPixels, a run or a literal stretch a call, against CompressPart of the row
// into a reused buffer. Each runs on a set of 185,000-pixel lines of at least 64 MiB expanded, one line an iteration,
// method and codec interleaved line by line in alternating order, so that load on the machine
// and the cache touch both alike. The counter method_over_codec is the method's time over the
// codec's (1.10: ten percent slower).
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <utility>
#include <vector>

#include "Defines/AtlExt.h"
#include "Basic/APP/Modifier/linekit/LineKit.h"
#include "bench/OneSetAtATime.h"
#include "testing/lines/LinesProcess.h"
#include "testing/lines/LineContent.h"
#include "Basic/APP/lines/LineDataItf.h"

using lines::LineContent;

namespace {

constexpr uint32_t kRowPixels = 185000;
constexpr size_t kSetBytes = size_t(64) << 20;
constexpr size_t kDistinctLines = 8;
constexpr uint64_t kSeed = 42;

void EnsureLinesModule()
{
    lines::EnsureLinesProcess(TARVO_LINES_SERVER);
}

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// One LineData object of enough lines of T for the set, filled with the content, each line
// compressed or expanded; and plain targets of a line each.
template <class T>
struct BenchSet {
    CComPtr<IQueryLine> object;
    std::vector<CComPtr<ILineData>> lines;
    std::vector<std::vector<T>> targets;

    BenchSet(LineContent kind, bool compressed)
    {
        EnsureLinesModule();
        const size_t count = (kSetBytes + kRowPixels * sizeof(T) - 1) / (kRowPixels * sizeof(T));
        LineDataCreateInfo info{int(sizeof(T)), int(count)};
        CreateTemplateComponent(object, CLSID_LineData, &info);
        std::vector<std::vector<T>> distinct;
        for (size_t d = 0; d < kDistinctLines; ++d)
            distinct.push_back(lines::MakeLineContent<T>(kind, kRowPixels, kSeed + d));
        for (size_t i = 0; i < count; ++i) {
            CComPtr<ILineData> line;
            object->QueryLine(&line, int(i));
            line->InitLine(kRowPixels, 0);
            void* buffer = nullptr;
            line->GetLine(&buffer);
            const std::vector<T>& content = distinct[i % kDistinctLines];
            std::copy(content.begin(), content.end(), static_cast<T*>(buffer));
            if (compressed)
                line->Compress();
            lines.push_back(line);
            targets.emplace_back(kRowPixels);
        }
    }
    size_t Count() const { return lines.size(); }
};

// The set of the last (width, kind, form) asked for; building the next one frees it.
template <class T>
BenchSet<T>& SetFor(LineContent kind, bool compressed)
{
    return bench::OneSetAtATime<BenchSet<T>>(std::pair{kind, compressed}, kind, compressed);
}

template <class T>
const T* UnitsOf(ILineData* line, unsigned int* used)
{
    void* buffer = nullptr;
    line->GetLine(&buffer);
    line->GetUsedSize(used);
    return static_cast<const T*>(buffer);
}

struct NoRestore {
    void operator()(size_t) const {}
};

// Runs method(i) and codec(i) on line i of the set, alternating which runs first, and reports
// the method's time over the codec's; restore(i) runs untimed after the method.
template <class Method, class Codec, class Restore = NoRestore>
void Interleaved(benchmark::State& state, size_t count, uint32_t bytesPerRow, Method method, Codec codec,
                 Restore restore = {})
{
    double methodSeconds = 0;
    double codecSeconds = 0;
    size_t i = 0;
    size_t cycle = 0;
    for (auto _ : state) {
        const bool methodFirst = ((i + cycle) & 1) == 0;
        for (int pass = 0; pass < 2; ++pass) {
            const bool runMethod = (pass == 0) == methodFirst;
            const auto start = std::chrono::steady_clock::now();
            if (runMethod)
                method(i);
            else
                codec(i);
            benchmark::ClobberMemory();
            (runMethod ? methodSeconds : codecSeconds) += Seconds(start);
            if (runMethod)
                restore(i);
        }
        if (++i == count) {
            i = 0;
            ++cycle;
        }
    }
    if (codecSeconds > 0)
        state.counters["method_over_codec"] = methodSeconds / codecSeconds;
    state.SetBytesProcessed(int64_t(state.iterations()) * 2 * bytesPerRow);
}

template <class T>
void BenchGetUncompressedPart(benchmark::State& state, LineContent kind)
{
    BenchSet<T>& set = SetFor<T>(kind, true);
    const size_t n = set.Count();
    Interleaved(
        state, n, kRowPixels * sizeof(T),
        [&](size_t i) {
            if (set.lines[i]->GetUncompressedPart(0, set.targets[i].data(), 0, kRowPixels) != S_OK)
                state.SkipWithError("GetUncompressedPart failed");
        },
        [&](size_t i) {
            unsigned int used = 0;
            const T* units = UnitsOf<T>(set.lines[i], &used);
            UncompressLine(units, used, set.targets[(i + n / 2) % n].data(), kRowPixels);
        });
}

template <class T>
void BenchUncompress(benchmark::State& state, LineContent kind)
{
    BenchSet<T>& set = SetFor<T>(kind, true);
    Interleaved(
        state, set.Count(), kRowPixels * sizeof(T),
        [&](size_t i) {
            if (set.lines[i]->Uncompress() != S_OK)
                state.SkipWithError("Uncompress failed");
        },
        [&](size_t i) {
            unsigned int used = 0;
            const T* units = UnitsOf<T>(set.lines[i], &used);
            T* fresh = static_cast<T*>(::operator new(size_t(kRowPixels) * sizeof(T)));
            UncompressLine(units, used, fresh, kRowPixels);
            benchmark::DoNotOptimize(fresh);
            ::operator delete(fresh);
        },
        // The method converted the line: it is compressed again outside the timing.
        [&](size_t i) { set.lines[i]->Compress(); });
}

template <class T>
void BenchCompressTo(benchmark::State& state, LineContent kind)
{
    BenchSet<T>& set = SetFor<T>(kind, false);
    const size_t n = set.Count();
    LineDataCreateInfo info{int(sizeof(T)), 1};
    CComPtr<ILineData> methodTarget;
    CreateTemplateComponent(methodTarget, CLSID_LineData, &info);
    T* codecBuffer = nullptr;
    uint32_t codecUsed = 0;
    uint32_t codecCapacity = 0;
    Interleaved(
        state, n, kRowPixels * sizeof(T),
        [&](size_t i) {
            if (set.lines[i]->CompressTo(methodTarget) != S_OK)
                state.SkipWithError("CompressTo failed");
        },
        [&](size_t i) {
            unsigned int used = 0;
            const T* pixels = UnitsOf<T>(set.lines[i], &used);
            CompressLine(pixels, kRowPixels, &codecBuffer, &codecUsed, &codecCapacity);
        });
    ::operator delete(codecBuffer);
}

// Check without repair on a valid compressed line: its segment walk and pixel test.
template <class T>
void BenchCheck(benchmark::State& state, LineContent kind)
{
    BenchSet<T>& set = SetFor<T>(kind, true);
    Interleaved(
        state, set.Count(), kRowPixels * sizeof(T),
        [&](size_t i) {
            unsigned int memory = 0, sizes = 0, segments = 0;
            LONG illegal = 0;
            if (set.lines[i]->Check(0, 0, &memory, &sizes, &segments, &illegal, nullptr) != S_OK)
                state.SkipWithError("Check failed");
        },
        [&](size_t i) {
            unsigned int used = 0;
            const T* units = UnitsOf<T>(set.lines[i], &used);
            benchmark::DoNotOptimize(ValidateCompressedLine(units, used, kRowPixels));
        });
}

// A stretch of a row as a line builder appends it: two or more equal pixels as one run, the
// pixels between such runs as literal pixels.
struct Piece {
    uint32_t first;
    uint32_t count;
    char runs;
};

template <class T>
std::vector<Piece> PiecesOf(const std::vector<T>& row)
{
    std::vector<Piece> pieces;
    uint32_t literalFrom = 0;
    uint32_t i = 0;
    const uint32_t n = uint32_t(row.size());
    while (i < n) {
        uint32_t j = i + 1;
        while (j < n && row[j] == row[i])
            ++j;
        if (j - i >= 2) {
            if (literalFrom < i)
                pieces.push_back({literalFrom, i - literalFrom, 0});
            pieces.push_back({i, j - i, 1});
            literalFrom = j;
        }
        i = j;
    }
    if (literalFrom < n)
        pieces.push_back({literalFrom, n - literalFrom, 0});
    return pieces;
}

// Rows, their pieces and, per line of the set, an empty compressed line to build and a reused
// buffer for the codec.
template <class T>
struct AppendSet {
    CComPtr<IQueryLine> object;
    std::vector<CComPtr<ILineData>> lines;
    std::vector<std::vector<T>> rows;
    std::vector<std::vector<Piece>> pieces;
    std::vector<T*> buffers;
    std::vector<uint32_t> used;
    std::vector<uint32_t> capacity;

    explicit AppendSet(LineContent kind)
    {
        EnsureLinesModule();
        const size_t count = (kSetBytes + kRowPixels * sizeof(T) - 1) / (kRowPixels * sizeof(T));
        LineDataCreateInfo info{int(sizeof(T)), int(count)};
        CreateTemplateComponent(object, CLSID_LineData, &info);
        for (size_t d = 0; d < kDistinctLines; ++d) {
            rows.push_back(lines::MakeLineContent<T>(kind, kRowPixels, kSeed + d));
            pieces.push_back(PiecesOf(rows.back()));
        }
        for (size_t i = 0; i < count; ++i) {
            CComPtr<ILineData> line;
            object->QueryLine(&line, int(i));
            line->SetCompressed(1);
            lines.push_back(line);
        }
        buffers.assign(count, nullptr);
        used.assign(count, 0);
        capacity.assign(count, 0);
    }
    ~AppendSet()
    {
        for (T* buffer : buffers)
            ::operator delete(buffer);
    }
    AppendSet(const AppendSet&) = delete;
    AppendSet& operator=(const AppendSet&) = delete;
    size_t Count() const { return lines.size(); }
};

template <class T>
AppendSet<T>& AppendSetFor(LineContent kind)
{
    return bench::OneSetAtATime<AppendSet<T>>(kind, kind);
}

// The line emptied (its buffer kept) and built again piece by piece.
template <class T>
void BenchAppendPixels(benchmark::State& state, LineContent kind)
{
    AppendSet<T>& set = AppendSetFor<T>(kind);
    Interleaved(
        state, set.Count(), kRowPixels * sizeof(T),
        [&](size_t i) {
            ILineData* line = set.lines[i];
            line->SetUsedSize(0);
            line->SetUncompressedSize(0);
            T* row = set.rows[i % kDistinctLines].data();
            for (const Piece& piece : set.pieces[i % kDistinctLines])
                if (line->AppendPixels(row + piece.first, piece.count, piece.runs) != S_OK) {
                    state.SkipWithError("AppendPixels failed");
                    return;
                }
        },
        [&](size_t i) {
            CompressPart(set.rows[i % kDistinctLines].data(), kRowPixels, &set.buffers[i], &set.used[i],
                         &set.capacity[i]);
        });
}

void RegisterAll()
{
    struct Kind {
        LineContent kind;
        const char* name;
    };
    const Kind kinds[] = {{LineContent::Uniform, "uniform"},
                          {LineContent::Raw, "raw"},
                          {LineContent::DesignLike, "design"},
                          {LineContent::Worst, "worst"}};
    for (const Kind& k : kinds) {
        const LineContent kind = k.kind;
        const std::string suffix = std::string("/") + k.name;
        benchmark::RegisterBenchmark(("GetUncompressedPart/8" + suffix).c_str(), [kind](benchmark::State& s) {
            BenchGetUncompressedPart<uint8_t>(s, kind);
        });
        benchmark::RegisterBenchmark(("GetUncompressedPart/16" + suffix).c_str(), [kind](benchmark::State& s) {
            BenchGetUncompressedPart<uint16_t>(s, kind);
        });
        benchmark::RegisterBenchmark(("GetUncompressedPart/32" + suffix).c_str(), [kind](benchmark::State& s) {
            BenchGetUncompressedPart<uint32_t>(s, kind);
        });
        benchmark::RegisterBenchmark(("Uncompress/8" + suffix).c_str(),
                                     [kind](benchmark::State& s) { BenchUncompress<uint8_t>(s, kind); });
        benchmark::RegisterBenchmark(("Uncompress/16" + suffix).c_str(),
                                     [kind](benchmark::State& s) { BenchUncompress<uint16_t>(s, kind); });
        benchmark::RegisterBenchmark(("Uncompress/32" + suffix).c_str(),
                                     [kind](benchmark::State& s) { BenchUncompress<uint32_t>(s, kind); });
        benchmark::RegisterBenchmark(("CompressTo/8" + suffix).c_str(),
                                     [kind](benchmark::State& s) { BenchCompressTo<uint8_t>(s, kind); });
        benchmark::RegisterBenchmark(("CompressTo/16" + suffix).c_str(),
                                     [kind](benchmark::State& s) { BenchCompressTo<uint16_t>(s, kind); });
        benchmark::RegisterBenchmark(("CompressTo/32" + suffix).c_str(),
                                     [kind](benchmark::State& s) { BenchCompressTo<uint32_t>(s, kind); });
        if (kind != LineContent::DesignLike && kind != LineContent::Worst)
            continue;  // the whole-line forms have no segments to walk or build
        benchmark::RegisterBenchmark(("Check/8" + suffix).c_str(),
                                     [kind](benchmark::State& s) { BenchCheck<uint8_t>(s, kind); });
        benchmark::RegisterBenchmark(("Check/16" + suffix).c_str(),
                                     [kind](benchmark::State& s) { BenchCheck<uint16_t>(s, kind); });
        benchmark::RegisterBenchmark(("Check/32" + suffix).c_str(),
                                     [kind](benchmark::State& s) { BenchCheck<uint32_t>(s, kind); });
        benchmark::RegisterBenchmark(("AppendPixels/8" + suffix).c_str(),
                                     [kind](benchmark::State& s) { BenchAppendPixels<uint8_t>(s, kind); });
        benchmark::RegisterBenchmark(("AppendPixels/16" + suffix).c_str(),
                                     [kind](benchmark::State& s) { BenchAppendPixels<uint16_t>(s, kind); });
        benchmark::RegisterBenchmark(("AppendPixels/32" + suffix).c_str(),
                                     [kind](benchmark::State& s) { BenchAppendPixels<uint32_t>(s, kind); });
    }
}

const int kRegistered = (RegisterAll(), 0);

}  // namespace
