// Timing a call against its yardstick in alternating rounds of one benchmark, for calls whose
// cost is mostly system calls and SQLite work. On a shared machine the time of such a call moves
// by 10-20 % from one second to the next (other processes on the core and its sibling, their
// cache traffic, the clock frequency), so two benchmarks that run one after the other compare two
// different machines. Here each benchmark iteration runs a round of the subject and a round of
// the yardstick back to back, in ABBA order so that a drift within the iteration falls on both
// alike, and the ratio of their summed times is the figure: load that slows one slows the other.
//
// The benchmark's time is that of one iteration, both rounds (manual time, so register the
// benchmark with ->UseManualTime()); the counters are the time per call in ns of the subject
// ("subject_ns") and of the yardstick ("yardstick_ns"), and the subject's time over the
// yardstick's ("ratio"). Take the ratio's median and spread over repetitions
// (--benchmark_repetitions=5).
//
// `between` runs before each iteration, untimed: for work that would otherwise land on one side
// at random (a WAL checkpoint that SQLite runs in whichever commit crosses its threshold).
//
// The rounds are timed on the wall clock (WallClock), which counts what a call waits for (a
// lock another process holds, a disk). For calls that never wait, RunInterleaved<ThreadClock>
// times them on the calling thread's own time (ThreadTime.h), kernel time of their system calls
// included: on a loaded machine the time the core spends on other processes then falls on
// neither side, where on the wall clock it lands on whichever round it interrupts.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>

#include "bench/ThreadTime.h"

namespace bench {

struct WallClock {
    static double Now()
    {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    }
};

struct ThreadClock {
    static double Now() { return ThreadSeconds(); }
};

template <class Clock = WallClock, class Subject, class Yardstick, class Between>
void RunInterleaved(benchmark::State& state, int64_t round, Subject&& subject, Yardstick&& yardstick,
                    Between&& between)
{
    auto timeRound = [round](auto& call) {
        const double start = Clock::Now();
        for (int64_t i = 0; i < round; ++i)
            call();
        return Clock::Now() - start;
    };
    double subjectSeconds = 0;
    double yardstickSeconds = 0;
    bool subjectFirst = true;
    for (auto _ : state) {
        between();
        double mine;
        double theirs;
        if (subjectFirst) {
            mine = timeRound(subject);
            theirs = timeRound(yardstick);
        } else {
            theirs = timeRound(yardstick);
            mine = timeRound(subject);
        }
        subjectFirst = !subjectFirst;
        subjectSeconds += mine;
        yardstickSeconds += theirs;
        state.SetIterationTime(mine + theirs);
    }
    const double calls = static_cast<double>(state.iterations()) * static_cast<double>(round);
    if (calls > 0 && yardstickSeconds > 0) {
        state.counters["subject_ns"] = subjectSeconds * 1e9 / calls;
        state.counters["yardstick_ns"] = yardstickSeconds * 1e9 / calls;
        state.counters["ratio"] = subjectSeconds / yardstickSeconds;
    }
}

template <class Clock = WallClock, class Subject, class Yardstick>
void RunInterleaved(benchmark::State& state, int64_t round, Subject&& subject, Yardstick&& yardstick)
{
    RunInterleaved<Clock>(state, round, subject, yardstick, [] {});
}

}  // namespace bench
