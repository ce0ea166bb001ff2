// Reference conversions, median cut and join of the scanning engine's tests: plain loops over the
// emulated scan chart, written from the conversions' rules and sharing no code with the engine.
#pragma once

#include <cstdint>
#include <vector>

namespace cs8io_reference {

using Bytes = std::vector<std::uint8_t>;

// Grey output row k of an emulated scan (device mode 1, no offset, no reduction): the grey
// reduction (xenon mean of red and green, laser red), the emulation's three ramps over bytes
// 0 ... 764, then the levels (index 0: two levels at the threshold byte; else the mask).
Bytes GreyRow(std::uint32_t k, std::uint32_t rowLength, bool xenon, int levelIndex, int thresholdByte);
// Separation row k with the laser (normal mode): threshold, inverted, PX or LL coded; empty
// when no pixel is set. `set` receives the set pixels.
Bytes SeparationRow(std::uint32_t k, std::uint32_t rowLength, bool runLength, int thresholdByte, std::uint32_t& set);
// 32-bit row of the emulated colour pattern over chart row k (device mode 3), RGB optic.
std::vector<std::uint32_t> Colour24Row(std::uint32_t k, std::uint32_t rowLength);
// 15-bit row of the RGB 15-bit conversion over chart row k (device mode 2) in emulation.
std::vector<std::uint16_t> Colour15Row(std::uint32_t k, std::uint32_t rowLength);

// Median cut over a 32768-cell histogram to at most n colours: palette (3 bytes a colour, 5-bit
// means shifted left by 3), colour count, map (32768 indices). false when n > 256.
bool MedianCut(const std::vector<std::uint32_t>& histogram, unsigned n, Bytes& palette, unsigned& colours, Bytes& map);
// The map of a palette given in 5-bit values.
Bytes ColourMap(const Bytes& palette5, unsigned colours);

// Joining of M scanned rows of row length L (one byte a pixel) into N rows of width w, with b
// overlap rows and side shift s pixels (the mended side joining).
std::vector<Bytes> Join(const std::vector<Bytes>& scanned, std::uint32_t n, std::uint32_t b, std::uint32_t w,
                        std::uint32_t s);

}  // namespace cs8io_reference
