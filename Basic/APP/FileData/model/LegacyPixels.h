// The pixel conversion of 32-bit lines of colour information type 30 in legacy records: a pixel
// holds X, Y and Z as bytes of 0 ... 255 for 0 ... 100, which become R, G and B. Pure functions,
// safe from any thread.
#pragma once

#include <cstdint>

// X, Y and Z (0 ... 100) of a pixel 0x00XXYYZZ.
void XyzOfLegacyPixel(uint32_t pixel, float (&xyz)[3]);
// The pixel 0x00RRGGBB of R, G and B, each clamped to 0 ... 255 (NaN gives 0).
uint32_t PixelOfRgb(const float (&rgb)[3]);
