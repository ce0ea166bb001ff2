// PortSimulator: the port backend of the tests (ports/PortBackend.h) together with a virtual
// clock (testing/clock/VirtualClock.h). While it lives, every ASM_Hout, ASM_Hin and
// ASM_WriteBlock of the process comes here, whatever the emulation switch, and every sleep and
// delay goes to its clock; it records them all in one event list with address, value, virtual time and the
// switch. Reads are answered per address by a function of (reads since it was set, virtual time)
// when one is set, else from a queue of values, else by the address's default, else 0. Every access
// costs a set amount of virtual time (default 1 us), so a status that never changes runs into
// a time-out after a bounded number of polls.
//
// A write observer of an address (SetWriteObserver) is called for every write and every block
// word to that address, after it is recorded and outside the simulator's lock, so that a board
// model can script the reads that follow and a test can call an export from inside one.
//
// A test compares the writes and sleeps with a golden table of Step entries (sleeps are
// entries of their own). One simulator at a time; it is safe for the threads of one test.
//
// Test executables that link this library also get a guard in the hardware slot of the port
// layer: a port call that would reach real hardware fails the test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "testing/clock/VirtualClock.h"
#include "platform/ports/PortBackend.h"

namespace testing_support {

struct PortEvent {
    enum class Kind { kIn, kOut, kBlockWord, kDelay };
    Kind kind;
    WORD address;        // 0 for a delay
    WORD value;          // the value read or written
    uint64_t duration;   // nanoseconds, for a delay
    uint64_t time;       // virtual time of the access or the start of the delay
    bool emulation;      // the switch at the time
};

// One entry of a golden table: a write (a block word counts as a write) or a sleep.
struct Step {
    enum class Kind { kOut, kDelay };
    Kind kind;
    WORD address;
    WORD value;
    uint64_t duration;

    static Step Out(WORD address, WORD value) { return {Kind::kOut, address, value, 0}; }
    static Step SleepMs(uint64_t ms) { return {Kind::kDelay, 0, 0, ms * 1'000'000}; }
    static Step DelayUs(uint64_t us) { return {Kind::kDelay, 0, 0, us * 1'000}; }
    bool operator==(const Step&) const = default;
};
std::string ToString(const Step& step);
std::ostream& operator<<(std::ostream& out, const Step& step);

class PortSimulator : public ports::PortBackend {
public:
    using ReadFunction = std::function<WORD(uint64_t readCount, uint64_t time)>;
    // (value written, virtual time since the simulator was made).
    using WriteObserver = std::function<void(WORD value, uint64_t time)>;

    explicit PortSimulator(uint64_t accessCostNanoseconds = 1000);
    ~PortSimulator() override;
    PortSimulator(const PortSimulator&) = delete;
    PortSimulator& operator=(const PortSimulator&) = delete;

    VirtualClock& Clock() { return clock_; }

    // Scripting the reads of one address.
    void QueueReads(WORD address, std::vector<WORD> values);
    void SetDefaultRead(WORD address, WORD value);
    void SetReadFunction(WORD address, ReadFunction function);
    void SetAccessCost(uint64_t nanoseconds) { cost_ = nanoseconds; }
    // Replaces the observer of one address (null: none). Set observers before the threads
    // that write start.
    void SetWriteObserver(WORD address, WriteObserver observer);

    // The record.
    std::vector<PortEvent> Events() const;
    // The values written to one address, in order (block words included).
    std::vector<WORD> WritesTo(WORD address) const;
    // The reads of one address in the record.
    uint64_t ReadCount(WORD address) const;
    // Writes and delays as golden steps, in order.
    std::vector<Step> WritesAndSleeps() const;
    // Empties the record (scripts stay).
    void ClearEvents();

    // Backend.
    void Out(WORD address, WORD value, bool emulation) override;
    WORD In(WORD address, bool emulation) override;
    void OutBlock(WORD address, const WORD* words, int count, bool emulation) override;

private:
    struct Script {
        std::deque<WORD> queue;
        WORD fallback = 0;
        ReadFunction function;
        uint64_t reads = 0;
    };

    void Record(PortEvent::Kind kind, WORD address, WORD value, bool emulation);
    // Records one written word and returns the observer to call once the lock is released.
    WriteObserver RecordWrite(PortEvent::Kind kind, WORD address, WORD value, bool emulation, uint64_t& time);

    mutable std::mutex lock_;
    VirtualClock clock_;
    uint64_t cost_;
    std::map<WORD, Script> scripts_;
    std::map<WORD, WriteObserver> observers_;
    std::vector<PortEvent> events_;
    win32::ScopedClock installClock_;
    ports::ScopedPortBackend installBackend_;
};

// Success when the writes and sleeps equal the golden steps; else a message with the first
// difference and both lists around it.
testing::AssertionResult MatchesGolden(const std::vector<Step>& actual, const std::vector<Step>& golden);

}  // namespace testing_support
