// The pixel rules of TIFF rows, shared by the row path and the turned-picture decoder: samples
// as 8-bit values (16-bit samples give their high byte; samples under 8 bits are unpacked most
// significant bit first), grey and bilevel rows as ink (255 - luminance), colour rows as packed
// line pixels c0 x 65536 + c1 x 256 + c2 (in memory B, G, R and a fourth byte 0 for RGB), and the
// palette of a colour map. Pure functions; safe from any thread.
#pragma once

#include <array>
#include <cstdint>

#include "PlugIns/Import/ImportKit/detail/TiffFile.h"

namespace importkit::detail {

// The 256 palette entries of a colour map of 2^bits entries a channel: when any entry of any
// channel is 256 or more, every entry becomes entry x 255 / 65535, otherwise entries are taken as
// they are. Entries beyond 2^bits are 0.
std::array<uint32_t, 256> PaletteOf(const TiffInfo& info);

// Ink of the first sample of each of `count` pixels: bilevel (1 bit) 0xFF for black, grey scaled to
// 8 bits, photometric 1 (black is zero) turned over; `invert` turns the result over once more.
void InkOfRow(const uint8_t* row, const TiffInfo& info, uint8_t* out, uint32_t count, bool invert);

// Packed colour of each of `count` pixels: the palette entry of photometric 3, the RGB of CMYK
// (k = 255 - K; each of k - C, k - M, k - Y, 0 when negative), for CIELab L, a + 128 and b + 128
// (TIFF stores a and b signed), else the first three samples.
void ColourOfRow(const uint8_t* row, const TiffInfo& info, const std::array<uint32_t, 256>& palette,
                 uint32_t* out, uint32_t count);

// The raw index of each of `count` pixels of a palette row (1 to 8 bits a sample).
void IndexOfRow(const uint8_t* row, const TiffInfo& info, uint8_t* out, uint32_t count);

}  // namespace importkit::detail
