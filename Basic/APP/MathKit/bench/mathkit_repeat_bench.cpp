// MathKit's repeat arithmetic, screen mapping, curve tables and worker pool, each against a
// yardstick measured in the same run (bench/Interleaved.h: subject and yardstick alternate in
// ABBA rounds, so load on the shared machine falls on both alike).
//
// Counters: subject_ns and yardstick_ns per call, ratio = subject time / yardstick time, and
// speed = yardstick time / subject time, the figure the targets are for:
//   SetInRapp over 1 M random positions (side drop) vs two floored % reductions of the same
//     positions: speed >= 0.5. Fair: the yardstick is the least any placement must do (reduce
//     x and y), on the same positions, with the same loop and the same stores.
//   FPToSnappedSP, array form over 1 M points, vs a plain loop of the same multiply-add and
//     truncation per coordinate: speed >= 0.5. Fair: the same points and outputs; the yardstick
//     omits only the repeat folding the function exists for.
//   CurveInterpolation, 65,536 entries from 16 points, vs filling the same table by
//     piecewise-linear interpolation of the same points: speed >= 0.3. Fair: both walk the
//     same x range and write the same pairs; the yardstick's curve is the simplest one.
//   One empty task's round trip on the pool (wake, run, signal, wait) vs a
//     std::condition_variable ping-pong between two std::threads: speed >= 0.5. Fair: both
//     hand one wake-up to another thread and wait for one back.
// Reported without a target: 10,000 tiny tasks over all workers vs running them inline.
// Run pinned: taskset -c K mathkit_repeat_bench --benchmark_repetitions=5.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "Basic/APP/MathKit/MathKitRepeat.h"
#include "Basic/APP/MathKit/detail/SynchPool.h"
#include "bench/Interleaved.h"
#include "platform/win32/Sync.h"

namespace {

void AddSpeed(benchmark::State& state)
{
    if (state.counters.count("ratio") && state.counters["ratio"] > 0)
        state.counters["speed"] = 1.0 / state.counters["ratio"];
}

struct Positions {
    std::vector<int> xs, ys, outX, outY;
    explicit Positions(size_t n, int range) : xs(n), ys(n), outX(n), outY(n)
    {
        std::mt19937 rng(1);
        std::uniform_int_distribution<int> d(-range, range);
        for (size_t i = 0; i < n; ++i) {
            xs[i] = d(rng);
            ys[i] = d(rng);
        }
    }
};

int FlooredMod(int a, int m)
{
    const int r = a % m;
    return r < 0 ? r + m : r;
}

void BM_SetInRapp(benchmark::State& state)
{
    constexpr size_t n = 1 << 20;
    Positions p(n, 1 << 30);
    // Sizes the compiler cannot see, so the yardstick divides as the library must.
    unsigned W = 1013, H = 787, D = 211;
    benchmark::DoNotOptimize(W);
    benchmark::DoNotOptimize(H);
    benchmark::DoNotOptimize(D);
    bench::RunInterleaved<bench::ThreadClock>(
        state, 1,
        [&] {
            for (size_t i = 0; i < n; ++i)
                SetInRapp(p.xs[i], p.ys[i], W, H, D, DropKind_Side, &p.outX[i], &p.outY[i]);
            benchmark::DoNotOptimize(p.outX.data());
        },
        [&] {
            for (size_t i = 0; i < n; ++i) {
                p.outX[i] = FlooredMod(p.xs[i], static_cast<int>(W));
                p.outY[i] = FlooredMod(p.ys[i], static_cast<int>(H));
            }
            benchmark::DoNotOptimize(p.outX.data());
        });
    AddSpeed(state);
}
BENCHMARK(BM_SetInRapp)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_FPToSnappedSP(benchmark::State& state)
{
    constexpr size_t n = 1 << 20;
    Positions p(n, 100000);
    double zoom = 1.5;
    int ox = 37, oy = 91;
    benchmark::DoNotOptimize(zoom);
    benchmark::DoNotOptimize(ox);
    benchmark::DoNotOptimize(oy);
    int* sx = p.outX.data();
    int* sy = p.outY.data();
    bench::RunInterleaved<bench::ThreadClock>(
        state, 1,
        [&] {
            FPToSnappedSP(p.xs.data(), p.ys.data(), static_cast<int>(n), &sx, &sy, ox, oy, 1080, 1013, 787, 0,
                          DropKind_Side, zoom, zoom, 1, false);
            benchmark::DoNotOptimize(sx);
        },
        [&] {
            for (size_t i = 0; i < n; ++i) {
                sx[i] = static_cast<int>(p.xs[i] * zoom - ox);
                sy[i] = static_cast<int>(p.ys[i] * zoom - oy);
            }
            benchmark::DoNotOptimize(sx);
        });
    AddSpeed(state);
}
BENCHMARK(BM_FPToSnappedSP)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_CurveInterpolation(benchmark::State& state)
{
    constexpr int count = 65536, points = 16;
    std::vector<uint16_t> ctrl;
    for (int k = 0; k < points; ++k) {
        ctrl.push_back(static_cast<uint16_t>(k * 4369));
        ctrl.push_back(static_cast<uint16_t>(65535.0 * (k * k) / ((points - 1) * (points - 1))));
    }
    std::vector<uint16_t> table(2 * count);
    bench::RunInterleaved<bench::ThreadClock>(
        state, 1,
        [&] {
            CurveInterpolation(2 * points, ctrl.data(), count, 65535, table.data());
            benchmark::DoNotOptimize(table.data());
        },
        [&] {
            int k = 0;
            for (int x = 0; x < count; ++x) {
                while (k + 2 < points && x >= ctrl[2 * (k + 1)])
                    ++k;
                const double x0 = ctrl[2 * k], y0 = ctrl[2 * k + 1], x1 = ctrl[2 * k + 2], y1 = ctrl[2 * k + 3];
                double y = x <= x0 ? y0 : (x >= x1 ? y1 : y0 + (y1 - y0) * (x - x0) / (x1 - x0));
                table[2 * x] = static_cast<uint16_t>(x);
                table[2 * x + 1] = static_cast<uint16_t>(y);
            }
            benchmark::DoNotOptimize(table.data());
        });
    AddSpeed(state);
}
BENCHMARK(BM_CurveInterpolation)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(1.0);

class EmptyTask : public CSynchTask {
public:
    void Run() override {}
};

// One empty task on worker 0 with record 0, as a caller hands it over.
void RoundTrip(SynchStruct* pool, CSynchTask* task)
{
    SynchWorker& w = pool->workers[0];
    SynchEventRecord& r = pool->events[0];
    std::atomic_ref<int32_t>(w.idle).store(0, std::memory_order_relaxed);
    w.task = task;
    w.event = &r;
    SetEvent(w.wakeEvent);
    WaitForSingleObject(r.event, INFINITE);
}

// Two std::threads passing one turn back and forth under a condition variable.
class PingPong {
public:
    PingPong()
        : partner_([this] {
              std::unique_lock<std::mutex> lock(m_);
              for (;;) {
                  cv_.wait(lock, [this] { return turn_ != 0; });
                  if (turn_ < 0)
                      return;
                  turn_ = 0;
                  cv_.notify_all();
              }
          })
    {
    }
    ~PingPong()
    {
        {
            std::lock_guard<std::mutex> lock(m_);
            turn_ = -1;
        }
        cv_.notify_all();
        partner_.join();
    }
    void Once()
    {
        std::unique_lock<std::mutex> lock(m_);
        turn_ = 1;
        cv_.notify_all();
        cv_.wait(lock, [this] { return turn_ == 0; });
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    int turn_ = 0;
    std::thread partner_;
};

void BM_PoolRoundTrip(benchmark::State& state)
{
    SynchStruct* pool = mathkit::detail::BuildSynchStruct(4);
    EmptyTask task;
    {
        PingPong ping;
        bench::RunInterleaved(state, 2000, [&] { RoundTrip(pool, &task); }, [&] { ping.Once(); });
    }
    mathkit::detail::TearDownSynchStruct(pool);
    AddSpeed(state);
}
BENCHMARK(BM_PoolRoundTrip)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

// A tiny task: a few hundred placements.
class TinyTask : public CSynchTask {
public:
    void Run() override
    {
        int x = 0, y = 0;
        for (int i = 0; i < 256; ++i)
            SetInRapp(seed + i * 7919, i * 104729, 1013, 787, 211, DropKind_Side, &x, &y);
        out = x + y;
    }
    int seed = 0;
    int out = 0;
};

void BM_TinyTasksPoolVsInline(benchmark::State& state)
{
    SynchStruct* pool = mathkit::detail::BuildSynchStruct(4);
    const int workers = pool->processors + pool->extraWorkers;
    std::vector<TinyTask> tasks(10000);
    for (size_t i = 0; i < tasks.size(); ++i)
        tasks[i].seed = static_cast<int>(i);
    bench::RunInterleaved(
        state, 1,
        [&] {
            // Waves of one task per worker, each worker with its own record.
            for (size_t base = 0; base < tasks.size(); base += static_cast<size_t>(workers)) {
                const int wave = static_cast<int>(std::min<size_t>(static_cast<size_t>(workers), tasks.size() - base));
                for (int i = 0; i < wave; ++i) {
                    SynchWorker& w = pool->workers[i];
                    std::atomic_ref<int32_t>(w.idle).store(0, std::memory_order_relaxed);
                    w.task = &tasks[base + static_cast<size_t>(i)];
                    w.event = &pool->events[i];
                    SetEvent(w.wakeEvent);
                }
                for (int i = 0; i < wave; ++i)
                    WaitForSingleObject(pool->events[i].event, INFINITE);
            }
        },
        [&] {
            for (auto& t : tasks)
                t.Run();
            benchmark::DoNotOptimize(tasks.data());
        });
    mathkit::detail::TearDownSynchStruct(pool);
    AddSpeed(state);
}
BENCHMARK(BM_TinyTasksPoolVsInline)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace
