/*
 * Computes the drum's angle on demand from the project clock, with nothing ticking in the
 * background. The state is a start time, the angle reached by then and the speed. Pulse counts,
 * phase and sync wait are all derived from that one angle, which keeps them locked together.
 */
#include "platform/kernel/board/DrumModel.h"

#include "platform/kernel/Dispatcher.h"

namespace kernel::board {
namespace {
constexpr uint64_t kMillion = 1'000'000;
constexpr uint64_t kMinuteNs = 60'000'000'000ull;
}  // namespace

DrumModel::DrumModel(uint32_t rpm, uint32_t encoderPulses, uint32_t laserPulses)
    : rpm_(rpm), encoderPulses_(encoderPulses), laserPulses_(laserPulses), baseTime_(NowNanoseconds())
{
}

uint64_t DrumModel::AngleAt(uint64_t ns) const
{
    const uint64_t elapsed = ns - baseTime_.load();
    // rpm revolutions per minute: angle = elapsed * rpm * 1e6 / 60e9, split to stay in 64 bits.
    const uint64_t rpm = rpm_.load();
    // At 500 rpm, 120 ms gives 120'000'000 * 500 / 60'000 = 1'000'000, one revolution.
    return baseAngle_.load() + (elapsed / kMinuteNs) * rpm * kMillion +
           (elapsed % kMinuteNs) * rpm / 60'000;
}

void DrumModel::SetRpm(uint32_t rpm)
{
    // One clock reading serves both the angle and the new base time, so no time is lost between
    // them.
    const uint64_t now = NowNanoseconds();
    baseAngle_ = AngleAt(now);
    baseTime_ = now;
    rpm_ = rpm;
}

uint64_t DrumModel::Revolutions() const { return AngleAt(NowNanoseconds()) / kMillion; }

uint32_t DrumModel::PhaseMillionths() const { return static_cast<uint32_t>(AngleAt(NowNanoseconds()) % kMillion); }

uint64_t DrumModel::EncoderPulses() const { return AngleAt(NowNanoseconds()) * encoderPulses_ / kMillion; }

uint64_t DrumModel::LaserPulses() const { return AngleAt(NowNanoseconds()) * laserPulses_ / kMillion; }

uint64_t DrumModel::NanosecondsToNextSync() const
{
    const uint64_t rpm = rpm_.load();
    if (rpm == 0)
        return 0;
    // At phase 0 a whole revolution is left, 120'000'000 ns at 500 rpm; the division rounds up so
    // the wait does not end early.
    const uint64_t left = kMillion - PhaseMillionths();
    return (left * 60'000 + rpm - 1) / rpm;
}

}  // namespace kernel::board
