// Bounded waits of the model's concurrency tests: a hung thread cannot be joined, so a wait that
// passes its deadline ends the process with the name of what it waited for.
#pragma once

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <thread>

namespace modeltest {

inline constexpr std::chrono::seconds kTestDeadline{10};

// Spins (yielding) until the condition holds, which other threads bring about.
template <class Condition>
void Await(Condition condition, const char* what, std::chrono::seconds deadline = kTestDeadline)
{
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) {
            std::fprintf(stderr, "deadline passed waiting for %s\n", what);
            std::abort();
        }
        std::this_thread::yield();
    }
}

template <class R>
R AwaitFuture(std::future<R>& f, const char* what, std::chrono::seconds deadline = kTestDeadline)
{
    if (f.wait_for(deadline) != std::future_status::ready) {
        std::fprintf(stderr, "deadline passed waiting for %s\n", what);
        std::abort();
    }
    return f.get();
}

}  // namespace modeltest
