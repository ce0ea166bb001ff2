// The drum model on the virtual clock: revolutions, phase, the pulse trains locked to the
// revolution, and a change of speed that keeps the angle reached.
#include <gtest/gtest.h>

#include "platform/kernel/board/DrumModel.h"
#include "testing/clock/VirtualClock.h"

namespace {

using kernel::board::DrumModel;

TEST(Drum, PulsesAndPhaseFollowTheClock)
{
    testing_support::ScopedVirtualClock clock;
    DrumModel drum;  // 500 rpm: one revolution every 120 ms
    EXPECT_EQ(drum.NanosecondsToNextSync(), 120'000'000u);
    clock.Advance(60'000'000);
    EXPECT_EQ(drum.PhaseMillionths(), 500'000u);
    EXPECT_EQ(drum.EncoderPulses(), 2500u);
    EXPECT_EQ(drum.LaserPulses(), 10'000u);
    EXPECT_EQ(drum.NanosecondsToNextSync(), 60'000'000u);
    clock.Advance(60'000'000 * 3);
    EXPECT_EQ(drum.Revolutions(), 2u);
    EXPECT_EQ(drum.EncoderPulses(), 10'000u);

    drum.SetRpm(0);
    clock.Advance(1'000'000'000);
    EXPECT_EQ(drum.Revolutions(), 2u);
    EXPECT_EQ(drum.NanosecondsToNextSync(), 0u);
    drum.SetRpm(1000);  // 60 ms a revolution, from the angle reached
    clock.Advance(30'000'000);
    EXPECT_EQ(drum.PhaseMillionths(), 500'000u);
    EXPECT_EQ(drum.Revolutions(), 2u);
    clock.Advance(30'000'000);
    EXPECT_EQ(drum.Revolutions(), 3u);
    EXPECT_EQ(drum.PhaseMillionths(), 0u);
}

}  // namespace
