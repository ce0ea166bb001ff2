#include "Basic/APP/FileData/model/LegacyPixels.h"

#include <cmath>

namespace {

uint32_t Channel(float value)
{
    // Keeping the low 8 bits of a truncated value would turn 256 into 0 and -1 into 255.
    if (std::isnan(value) || value <= 0.0f) {
        return 0;
    }
    if (value >= 255.0f) {
        return 255;
    }
    return static_cast<uint32_t>(value);
}

}  // namespace

void XyzOfLegacyPixel(uint32_t pixel, float (&xyz)[3])
{
    xyz[0] = static_cast<float>((pixel >> 16) & 0xFF) * 100.0f / 255.0f;
    xyz[1] = static_cast<float>((pixel >> 8) & 0xFF) * 100.0f / 255.0f;
    xyz[2] = static_cast<float>(pixel & 0xFF) * 100.0f / 255.0f;
}

uint32_t PixelOfRgb(const float (&rgb)[3])
{
    return Channel(rgb[0]) << 16 | Channel(rgb[1]) << 8 | Channel(rgb[2]);
}
