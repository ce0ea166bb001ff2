/*
 * Converts pixels in place from XYZ bytes to linear RGB: bytes 0 to 2 hold X, Y and Z scaled to
 * the white point and come back as R, G and B, while the top byte passes through unchanged.
 */
#include <algorithm>
#include <cmath>

#include "platform/ports/Trvasm32.h"

namespace {

// The D65 white point and the linear matrix from XYZ to the sRGB primaries.
constexpr double kWhite[3] = {0.95047, 1.0, 1.08883};
constexpr double kToRgb[3][3] = {
    {3.2404542, -1.5371385, -0.4985314},
    {-0.9692660, 1.8760108, 0.0415560},
    {0.0556434, -0.2040259, 1.0572252},
};

}  // namespace

void ASM_ConvertXYZToRGB(DWORD* pixels, int count)
{
    if (pixels == nullptr || count <= 0)
        return;
    for (int p = 0; p < count; ++p) {
        const DWORD pixel = pixels[p];
        double xyz[3];
        for (int c = 0; c < 3; ++c)
            xyz[c] = ((pixel >> (8 * c)) & 0xFF) / 255.0 * kWhite[c];
        DWORD out = pixel & 0xFF000000u;
        for (int c = 0; c < 3; ++c) {
            const double linear = kToRgb[c][0] * xyz[0] + kToRgb[c][1] * xyz[1] + kToRgb[c][2] * xyz[2];
            // Clamping must precede the cast, since a negative double has no defined DWORD value:
            // Y = 255 alone gives red -391, stored as 0.
            const double value = std::clamp(std::trunc(linear * 255.0 + 0.5), 0.0, 255.0);
            out |= static_cast<DWORD>(value) << (8 * c);
        }
        pixels[p] = out;
    }
}
