// The run-length code of the engraving output unit's fast write. A row of 16-bit pixel words is
// read word by word, each from bit 15 down to bit 0; a run of set bits becomes one byte
// 0x80 | length, a run of clear bits one byte of its length, a run is cut at 127 bits, and one
// 0x00 byte pads an odd count. On the bus the coded bytes go as words in memory order, a zero
// byte sent as 0x02, and a coded row ends with the word 0x0202.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace velddrv {

inline constexpr uint16_t kCodedRowEnd = 0x0202;

// Codes the row into `out` (replacing what it held); the pad byte is included. Returns whether
// the coded row is shorter than the row in bytes, that is whether sending it coded pays.
bool CodeRow(const uint16_t* words, size_t count, std::vector<uint8_t>& out);

// The bus word of coded bytes 2k and 2k + 1: low byte first, a zero byte replaced by 0x02.
inline uint16_t CodedBusWord(uint8_t low, uint8_t high)
{
    return static_cast<uint16_t>((low == 0 ? 0x02 : low) | (high == 0 ? 0x02 : high) << 8);
}

}  // namespace velddrv
