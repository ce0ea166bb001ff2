// A recorder of one board's register accesses (offset, width, value, project time) and of the
// bus cycles the bus interface decoded from them, also written as text lines to a sink (the
// host's --bus-log). Safe from any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace kernel::board {

struct RegisterAccess {
    char op;          // 'R' or 'W'
    uint8_t width;    // 8, 16 or 32
    uint32_t offset;
    uint32_t value;
    uint64_t time;    // project-clock nanoseconds
    bool operator==(const RegisterAccess& o) const
    {
        return op == o.op && width == o.width && offset == o.offset && value == o.value;
    }
};

struct BusCycle {
    char op;  // 'R' or 'W'
    uint16_t address;
    uint16_t value;
    bool operator==(const BusCycle&) const = default;
};

class BusRecorder {
public:
    void SetRecording(bool on);
    bool Recording() const { return recording_; }
    // Text lines: "R8 240 = 0x00", "BUS W 0x8300 0x1234".
    void SetLineSink(std::function<void(const std::string&)> sink);
    void Clear();
    std::vector<RegisterAccess> Accesses();
    std::vector<BusCycle> Cycles();

    void Access(char op, uint8_t width, uint32_t offset, uint32_t value, uint64_t time);
    void Cycle(char op, uint16_t address, uint16_t value);
    bool Active() const { return recording_ || hasSink_; }

private:
    std::mutex mutex_;
    bool recording_ = false;
    bool hasSink_ = false;
    std::function<void(const std::string&)> sink_;
    std::vector<RegisterAccess> accesses_;
    std::vector<BusCycle> cycles_;
};

std::string FormatAccess(const RegisterAccess& access);
std::string FormatCycle(const BusCycle& cycle);

}  // namespace kernel::board
