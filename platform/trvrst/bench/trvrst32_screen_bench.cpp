// The raster engine's row kernel against the plain threshold-tile loop (a tile-row pointer, an
// index that wraps, eight compares OR'ed into a byte), in the same run:
//   (a) ScreenRow of 128000-pixel rows on one core without resampling: the ratio (engine time
//       over the plain loop's) is the figure;
//   (b) a design of 4096 x 128000 pixels in memory through ScreenRows on 1 and 8 threads, the
//       plain loop on one core and an 8-thread copy of the grey bytes, as pixel rates;
//   (c) Open (tile, ranking, index table) at D 109 and D 386.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "bench/Interleaved.h"
#include "bench/YardstickBuffers.h"
#include "platform/trvrst/RasterScreen.h"

namespace {

constexpr DWORD kRowPixels = 128000;
constexpr DWORD kDesignRows = 4096;

trvrst::ScreenParams CircleParams(double resolution, DWORD outputLength, DWORD inputLength)
{
    trvrst::ScreenParams p;
    p.inputLength = inputLength;
    p.outputLength = outputLength;
    p.width = 300.0;
    p.resX = p.resY = resolution;
    p.angle = 15.0;
    p.ruling = 20.0;
    p.kind = trvrst::kCircle;
    return p;
}

// The screen of 20 p/mm whose screened length L' is its input length (no resampling).
std::unique_ptr<trvrst::CRasterScreen> RowScreen()
{
    trvrst::ScreenError error;
    auto probe = trvrst::CRasterScreen::Create(CircleParams(20.0, kRowPixels, kRowPixels), &error);
    const DWORD length = probe->OutputLength();
    return trvrst::CRasterScreen::Create(CircleParams(20.0, length, length), &error);
}

// The plain loop's tile: P rows of Q thresholds.
struct PlainTile {
    DWORD p = 0, q = 0;
    std::vector<BYTE> cells;
    explicit PlainTile(const trvrst::CRasterScreen& screen) : p(screen.TileRows()), q(screen.TileColumns())
    {
        cells.resize(size_t{p} * q);
        for (DWORD r = 0; r < p; ++r)
            for (DWORD c = 0; c < q; ++c)
                cells[size_t{r} * q + c] = screen.Threshold(r, c);
    }
};

void PlainRow(const PlainTile& tile, const BYTE* grey, DWORD length, DWORD row, BYTE* out)
{
    const BYTE* t = tile.cells.data() + size_t{row % tile.p} * tile.q;
    DWORD c = 0;
    DWORD j = 0;
    for (; j + 8 <= length; j += 8) {
        BYTE b = 0;
        for (int bit = 0; bit < 8; ++bit) {
            b = static_cast<BYTE>(b | (grey[j + bit] > t[c] ? 0x80 >> bit : 0));
            if (++c == tile.q)
                c = 0;
        }
        *out++ = b;
    }
    BYTE b = 0;
    for (int bit = 0; j < length; ++j, ++bit) {
        b = static_cast<BYTE>(b | (grey[j] > t[c] ? 0x80 >> bit : 0));
        if (++c == tile.q)
            c = 0;
    }
    if (length % 8 != 0)
        *out = b;
}

std::vector<BYTE> GreyRows(size_t rows, size_t n)
{
    std::vector<BYTE> grey(rows * n);
    uint32_t x = 12345;
    for (size_t i = 0; i < grey.size(); ++i) {
        x = x * 1664525u + 1013904223u;
        grey[i] = static_cast<BYTE>((i % n) * 255 / n + (x >> 29));
    }
    return grey;
}

// (a) One row against the plain loop, interleaved on the thread's own time.
void BM_ScreenRow(benchmark::State& state)
{
    const auto screen = RowScreen();
    const PlainTile tile(*screen);
    const DWORD n = screen->InputLength();
    const auto grey = GreyRows(1, n);
    std::vector<BYTE> out(screen->MaxOutputBytes()), plain(screen->MaxOutputBytes());
    DWORD row = 0;
    bench::RunInterleaved<bench::ThreadClock>(
        state, 64,
        [&] {
            DWORD set = 0;
            screen->ScreenRow(grey.data(), row++, out.data(), &set);
            benchmark::DoNotOptimize(set);
        },
        [&] {
            PlainRow(tile, grey.data(), n, row++, plain.data());
            benchmark::DoNotOptimize(plain.data());
        });
    state.counters["Gpx_per_s"] = n / state.counters["subject_ns"];
}
BENCHMARK(BM_ScreenRow)->UseManualTime()->Unit(benchmark::kMillisecond);

struct Design {
    std::unique_ptr<trvrst::CRasterScreen> screen = RowScreen();
    DWORD n = screen->InputLength();
    size_t stride = screen->MaxOutputBytes();
    std::vector<BYTE> grey = GreyRows(kDesignRows, n);
    std::vector<BYTE> out = std::vector<BYTE>(kDesignRows * stride);
};

Design& TheDesign()
{
    static Design design;
    return design;
}

void DesignRate(benchmark::State& state, const Design& d)
{
    state.counters["Gpx_per_s"] =
        benchmark::Counter(static_cast<double>(kDesignRows) * d.n * 1e-9, benchmark::Counter::kIsIterationInvariantRate);
}

// (b) The whole design through ScreenRows on 1 or 8 threads; the 8-thread result is checked
// against one thread's once.
void BM_DesignScreenRows(benchmark::State& state)
{
    Design& d = TheDesign();
    const unsigned threads = static_cast<unsigned>(state.range(0));
    if (threads != 1) {
        std::vector<BYTE> one(d.out.size());
        trvrst::ScreenRows(*d.screen, 0, kDesignRows, d.grey.data(), d.n, one.data(), d.stride, 1);
        trvrst::ScreenRows(*d.screen, 0, kDesignRows, d.grey.data(), d.n, d.out.data(), d.stride, threads);
        if (one != d.out) {
            state.SkipWithError("the threads' output differs from one thread's");
            return;
        }
    }
    for (auto _ : state) {
        trvrst::ScreenRows(*d.screen, 0, kDesignRows, d.grey.data(), d.n, d.out.data(), d.stride, threads);
        benchmark::ClobberMemory();
    }
    DesignRate(state, d);
}
BENCHMARK(BM_DesignScreenRows)->Arg(1)->Arg(8)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_DesignPlainLoopOneCore(benchmark::State& state)
{
    Design& d = TheDesign();
    const PlainTile tile(*d.screen);
    for (auto _ : state) {
        for (DWORD r = 0; r < kDesignRows; ++r)
            PlainRow(tile, d.grey.data() + size_t{r} * d.n, d.n, r, d.out.data() + r * d.stride);
        benchmark::ClobberMemory();
    }
    DesignRate(state, d);
}
BENCHMARK(BM_DesignPlainLoopOneCore)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_DesignMemcpy8Threads(benchmark::State& state)
{
    Design& d = TheDesign();
    bench::YardstickTarget<BYTE> target(d.grey.size(), d.grey.data());
    BYTE* dst = target.data();
    const size_t band = d.grey.size() / 8;
    for (auto _ : state) {
        std::vector<std::thread> workers;
        for (size_t t = 0; t < 8; ++t)
            workers.emplace_back([&, t] { std::memcpy(dst + t * band, d.grey.data() + t * band, band); });
        for (auto& w : workers)
            w.join();
        benchmark::ClobberMemory();
    }
    DesignRate(state, d);
}
BENCHMARK(BM_DesignMemcpy8Threads)->UseRealTime()->Unit(benchmark::kMillisecond);

// (c) Open at 20 p/mm (D 109) and 40 p/mm (D 386), 128000-pixel rows resampled from 64000.
void BM_Open(benchmark::State& state)
{
    const double resolution = static_cast<double>(state.range(0));
    DWORD area = 0;
    for (auto _ : state) {
        trvrst::ScreenError error;
        auto screen = trvrst::CRasterScreen::Create(CircleParams(resolution, kRowPixels, kRowPixels / 2), &error);
        area = screen->CellArea();
        benchmark::DoNotOptimize(screen.get());
    }
    state.counters["D"] = area;
}
BENCHMARK(BM_Open)->Arg(20)->Arg(40)->Unit(benchmark::kMillisecond);

}  // namespace
