// The drum's signals as the output units' models show them in their status words: the sync
// impulse during the first thousandth of each revolution, and the encoder and laser pulse
// trains, each high in the first half of each of its pulses. All low while the drum stands.
#pragma once

#include <cstdint>

#include "platform/kernel/board/DrumModel.h"

namespace kernel::board {

struct DrumSignals {
    bool sync = false;
    bool encoder = false;
    bool laser = false;
};

inline DrumSignals DrumSignalsNow(const DrumModel& drum)
{
    DrumSignals s;
    if (drum.Rpm() == 0)
        return s;
    const uint64_t phase = drum.PhaseMillionths();
    s.sync = phase < 1000;
    s.encoder = (phase * drum.EncoderPulsesPerRevolution() * 2 / 1'000'000) % 2 == 0;
    s.laser = (phase * drum.LaserPulsesPerRevolution() * 2 / 1'000'000) % 2 == 0;
    return s;
}

}  // namespace kernel::board
