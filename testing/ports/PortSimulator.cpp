/*
 * Stands in for the port hardware: port accesses and delays become events on one virtual time
 * line, and reads are answered from a script kept for each address. A read takes its value from
 * the address's function if there is one, else from its queue, else from the fallback. Each access
 * moves the clock on by a fixed cost, so polling loops make time pass. Tests look at the events
 * afterwards, or reduce them to steps and compare these with a golden list through MatchesGolden.
 */
#include "testing/ports/PortSimulator.h"

#include <algorithm>
#include <cstdio>
#include <ostream>
#include <sstream>

namespace testing_support {

std::string ToString(const Step& step)
{
    char text[64];
    if (step.kind == Step::Kind::kOut) {
        std::snprintf(text, sizeof text, "(0x%04X, 0x%04X)", step.address, step.value);
    } else if (step.duration % 1'000'000 == 0) {
        // Whole milliseconds print as a sleep, other spans as a delay: 2000000 gives "sleep 2 ms",
        // 1500000 gives "delay 1500000 ns".
        std::snprintf(text, sizeof text, "sleep %llu ms", static_cast<unsigned long long>(step.duration / 1'000'000));
    } else {
        std::snprintf(text, sizeof text, "delay %llu ns", static_cast<unsigned long long>(step.duration));
    }
    return text;
}

std::ostream& operator<<(std::ostream& out, const Step& step)
{
    return out << ToString(step);
}

PortSimulator::PortSimulator(uint64_t accessCostNanoseconds)
    : cost_(accessCostNanoseconds), installClock_(clock_), installBackend_(*this)
{
    // The observer takes lock_, so a delay on this clock must not be made while lock_ is held, for
    // example from a read function.
    clock_.SetDelayObserver([this](uint64_t start, uint64_t nanoseconds) {
        std::lock_guard<std::mutex> guard(lock_);
        events_.push_back({PortEvent::Kind::kDelay, 0, 0, nanoseconds, start, ports::IsEmulation()});
    });
}

PortSimulator::~PortSimulator()
{
    clock_.SetDelayObserver(nullptr);
}

void PortSimulator::QueueReads(WORD address, std::vector<WORD> values)
{
    std::lock_guard<std::mutex> guard(lock_);
    auto& queue = scripts_[address].queue;
    queue.insert(queue.end(), values.begin(), values.end());
}

void PortSimulator::SetDefaultRead(WORD address, WORD value)
{
    std::lock_guard<std::mutex> guard(lock_);
    scripts_[address].fallback = value;
}

void PortSimulator::SetReadFunction(WORD address, ReadFunction function)
{
    std::lock_guard<std::mutex> guard(lock_);
    Script& script = scripts_[address];
    script.function = std::move(function);
    // The function counts its reads from 0, whatever was read at the address before. An empty
    // function hands the address back to its queue and fallback.
    script.reads = 0;
}

std::vector<PortEvent> PortSimulator::Events() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return events_;
}

std::vector<WORD> PortSimulator::WritesTo(WORD address) const
{
    std::lock_guard<std::mutex> guard(lock_);
    std::vector<WORD> values;
    for (const PortEvent& event : events_)
        if ((event.kind == PortEvent::Kind::kOut || event.kind == PortEvent::Kind::kBlockWord) &&
            event.address == address)
            values.push_back(event.value);
    return values;
}

uint64_t PortSimulator::ReadCount(WORD address) const
{
    std::lock_guard<std::mutex> guard(lock_);
    uint64_t reads = 0;
    // Counted from the events, so ClearEvents sets this count back to 0, while the count handed to
    // a read function runs on.
    for (const PortEvent& event : events_)
        reads += event.kind == PortEvent::Kind::kIn && event.address == address;
    return reads;
}

// Reads are left out and the cost of accesses does not show up as a delay, so the number of polls
// does not change the list.
std::vector<Step> PortSimulator::WritesAndSleeps() const
{
    std::lock_guard<std::mutex> guard(lock_);
    std::vector<Step> steps;
    for (const PortEvent& event : events_) {
        if (event.kind == PortEvent::Kind::kOut || event.kind == PortEvent::Kind::kBlockWord)
            steps.push_back(Step::Out(event.address, event.value));
        else if (event.kind == PortEvent::Kind::kDelay)
            steps.push_back({Step::Kind::kDelay, 0, 0, event.duration});
    }
    return steps;
}

void PortSimulator::ClearEvents()
{
    std::lock_guard<std::mutex> guard(lock_);
    events_.clear();
}

// The caller must hold lock_. The event is stamped before the cost is added, so it carries the
// start of the access; a time taken after this call includes the cost.
void PortSimulator::Record(PortEvent::Kind kind, WORD address, WORD value, bool emulation)
{
    events_.push_back({kind, address, value, 0, clock_.MonotonicNanoseconds(), emulation});
    clock_.Advance(cost_);
}

void PortSimulator::SetWriteObserver(WORD address, WriteObserver observer)
{
    std::lock_guard<std::mutex> guard(lock_);
    if (observer)
        observers_[address] = std::move(observer);
    else
        observers_.erase(address);
}

// Hands back a copy of the observer, so that the caller can run it after lock_ is released. An
// observer may therefore call the simulator, for example to queue the answer to the write it has
// just seen.
PortSimulator::WriteObserver PortSimulator::RecordWrite(PortEvent::Kind kind, WORD address, WORD value,
                                                        bool emulation, uint64_t& time)
{
    std::lock_guard<std::mutex> guard(lock_);
    Record(kind, address, value, emulation);
    time = clock_.Elapsed();
    const auto found = observers_.find(address);
    return found != observers_.end() ? found->second : WriteObserver{};
}

void PortSimulator::Out(WORD address, WORD value, bool emulation)
{
    uint64_t time = 0;
    if (WriteObserver observer = RecordWrite(PortEvent::Kind::kOut, address, value, emulation, time))
        observer(value, time);
}

WORD PortSimulator::In(WORD address, bool emulation)
{
    std::lock_guard<std::mutex> guard(lock_);
    Script& script = scripts_[address];
    WORD value = script.fallback;
    if (script.function) {
        // Runs with lock_ held, unlike a write observer, so a call back into the simulator from
        // here would deadlock. The time is that before this read's own cost, and the queue is left
        // untouched while a function is set.
        value = script.function(script.reads, clock_.Elapsed());
    } else if (!script.queue.empty()) {
        value = script.queue.front();
        script.queue.pop_front();
    }
    ++script.reads;
    Record(PortEvent::Kind::kIn, address, value, emulation);
    return value;
}

void PortSimulator::OutBlock(WORD address, const WORD* words, int count, bool emulation)
{
    // Each word is an access of its own: four words make four events, cost four times the access
    // time, and reach the observer one by one before the next is recorded.
    for (int i = 0; i < count; ++i) {
        uint64_t time = 0;
        if (WriteObserver observer = RecordWrite(PortEvent::Kind::kBlockWord, address, words[i], emulation, time))
            observer(words[i], time);
    }
}

testing::AssertionResult MatchesGolden(const std::vector<Step>& actual, const std::vector<Step>& golden)
{
    const size_t common = std::min(actual.size(), golden.size());
    size_t at = 0;
    while (at < common && actual[at] == golden[at])
        ++at;
    // An equal beginning is not enough. Three actual steps that match the first three of five
    // golden ones stop at 3, which is then reported as the first difference, with "-" for the
    // actual step.
    if (at == actual.size() && at == golden.size())
        return testing::AssertionSuccess();
    std::ostringstream message;
    message << "first difference at step " << at << " (actual " << actual.size() << " steps, golden "
            << golden.size() << ")\n";
    // Shows up to three steps on either side of the difference: at step 10 these are 7 to 13, at
    // step 1 they are 0 to 4. The longer list sets the end, so surplus steps are shown too.
    const size_t from = at >= 3 ? at - 3 : 0;
    for (size_t i = from; i < std::max(actual.size(), golden.size()) && i < at + 4; ++i) {
        message << "  " << i << ": " << (i < actual.size() ? ToString(actual[i]) : std::string("-")) << "   golden "
                << (i < golden.size() ? ToString(golden[i]) : std::string("-")) << (i == at ? "   <==" : "") << "\n";
    }
    return testing::AssertionFailure() << message.str();
}

}  // namespace testing_support
