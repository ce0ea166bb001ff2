// The arithmetic of the output units' parameters, apart from the register work: the RXA pulse
// word, the RXA simmer generator's six words and the TQD stepper factor of an advance with its
// carried rounding remainder.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace velddrv {

// The pulse word of a pulse delay P5: 0 stays 0; else P5 * 1,500 / 100,000, at most 255, with
// bit 15 set.
uint16_t RxaPulseWord(uint32_t p5);

// The simmer generator's words W0 to W5 for frequency 1 (Hz), duty 1 (thousandths), delay (us),
// frequency 2, duty 2 and mode, on the unit's 12 MHz clock; null for a duty above 1000 or a mode
// above 3. Mode 0 runs generator 2 as generator 1, without delay.
std::optional<std::array<uint16_t, 6>> SimmerWords(uint32_t f0, uint32_t f1, uint32_t f2, uint32_t f3, uint32_t f4,
                                                   uint32_t mode);

// The stepper factor of an advance (steps per revolution, a factor f giving 5,000 / f steps),
// with the carry of the steps the earlier factors made too many. Updates `carry`; false when the
// advance after the carry exceeds 5,000 (no factor reaches it), the carry then unchanged.
bool TqdAdvanceFactor(uint32_t advance, uint32_t& carry, uint32_t& factor);

}  // namespace velddrv
