// The measurement of the laser and encoder pulses over one revolution of the drum, shared by the
// output units: the status word is polled without a pause (edges of a few microseconds must not
// be missed) and at most `limit` reads a phase. First the poll waits while the sync bit is set,
// then until it is set (the start of a revolution); from there every rising edge of the laser
// bit and of the encoder bit is counted up to the next rising edge of the sync bit.
#pragma once

#include <cstdint>

namespace velddrv {

struct PulseBits {
    uint16_t sync, laser, encoder, ready;
};

struct PulseCounts {
    uint32_t laser = 0;
    uint32_t encoder = 0;
};

// `read()` gives the next status word; `aborted()` whether a reset came meanwhile. False when
// the unit is not ready, on an abort or when a phase used up its reads.
template <class Read, class Aborted>
bool MeasureRevolution(Read read, Aborted aborted, const PulseBits& bits, uint32_t limit, PulseCounts& counts)
{
    counts = {};
    uint16_t status = 0;
    uint32_t reads = 0;
    auto next = [&] {
        if (++reads > limit)
            return false;
        status = read();
        return (status & bits.ready) != 0 && !aborted();
    };
    if (!next())
        return false;
    while (status & bits.sync)
        if (!next())
            return false;
    reads = 0;
    while (!(status & bits.sync))
        if (!next())
            return false;
    reads = 0;
    for (;;) {
        const uint16_t before = status;
        if (!next())
            return false;
        const uint16_t rising = static_cast<uint16_t>(status & ~before);
        if (rising & bits.laser)
            ++counts.laser;
        if (rising & bits.encoder)
            ++counts.encoder;
        if (rising & bits.sync)
            return true;
    }
}

}  // namespace velddrv
