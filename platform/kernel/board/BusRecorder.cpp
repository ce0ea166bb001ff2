/*
 * Stores register accesses and bus cycles in two lists while recording is on, and passes each as
 * text to the sink if one is set. Either output works without the other. The lists do not keep the
 * order between accesses and cycles; the sink's lines do.
 */
#include "platform/kernel/board/BusRecorder.h"

#include <cstdio>

namespace kernel::board {

void BusRecorder::SetRecording(bool on)
{
    std::lock_guard lock(mutex_);
    recording_ = on;
}

void BusRecorder::SetLineSink(std::function<void(const std::string&)> sink)
{
    std::lock_guard lock(mutex_);
    sink_ = std::move(sink);
    hasSink_ = static_cast<bool>(sink_);
}

void BusRecorder::Clear()
{
    std::lock_guard lock(mutex_);
    accesses_.clear();
    cycles_.clear();
}

std::vector<RegisterAccess> BusRecorder::Accesses()
{
    std::lock_guard lock(mutex_);
    return accesses_;
}

std::vector<BusCycle> BusRecorder::Cycles()
{
    std::lock_guard lock(mutex_);
    return cycles_;
}

void BusRecorder::Access(char op, uint8_t width, uint32_t offset, uint32_t value, uint64_t time)
{
    std::lock_guard lock(mutex_);
    const RegisterAccess access{op, width, offset, value, time};
    if (recording_)
        accesses_.push_back(access);
    // Called with mutex_ held, which keeps lines in order; a sink must not call this recorder's
    // locking methods, or it deadlocks.
    if (sink_)
        sink_(FormatAccess(access));
}

void BusRecorder::Cycle(char op, uint16_t address, uint16_t value)
{
    std::lock_guard lock(mutex_);
    const BusCycle cycle{op, address, value};
    if (recording_)
        cycles_.push_back(cycle);
    if (sink_)
        sink_(FormatCycle(cycle));
}

std::string FormatAccess(const RegisterAccess& a)
{
    char text[64];
    // Four bits per hex digit: width 16 pads to 16 / 4 = 4 digits, so 0x1F prints as 0x001F.
    std::snprintf(text, sizeof text, "%c%u %u = 0x%0*X", a.op, unsigned{a.width}, a.offset, a.width / 4, a.value);
    return text;
}

std::string FormatCycle(const BusCycle& c)
{
    char text[48];
    std::snprintf(text, sizeof text, "BUS %c 0x%04X 0x%04X", c.op, unsigned{c.address}, unsigned{c.value});
    return text;
}

}  // namespace kernel::board
