// The base colour's number rules, as free functions so that they can be checked exactly:
//   HsvToRgbWord         the HSV rule of SetHSV: an RGB word (red in bits 0-7, green 8-15, blue
//                        16-23) whose components are percentages times 2.55 in single precision,
//                        truncated, so 100 % gives 254;
//   StoredHundredths     X, Y or Z as the record keeps it: value x 100, add 0.5, truncate, held
//                        in a signed 16-bit field;
//   EncodeXyz16          the colour engine's 16-bit XYZ (X and Y x 327.68, Z x 256, truncated);
//   RgbWordOfPixel,
//   TrcWordOfPixel       the colour words of a 4-byte engine pixel, whose bytes are blue, green,
//                        red and a spare one.
// Pure functions, safe on any thread.
#pragma once

#include <cmath>
#include <cstdint>

#include "platform/win32/WinTypes.h"

namespace colorway {

// The RGB word of hue h (degrees, any value: taken modulo 360), saturation s and value v (both
// 0-1). The caller refuses NaN.
inline ULONG HsvToRgbWord(float h, float s, float v)
{
    const auto clamp100 = [](float x) { return x < 0.0f ? 0.0f : (x > 100.0f ? 100.0f : x); };
    const float value = clamp100(v * 100.0f);
    float r = value, g = value, b = value;
    if (s != 0.0f) {
        // A hue outside 0-360 would pick a sector that does not exist; it is brought into the
        // circle first, and 360 is 0.
        float hue = std::fmod(h, 360.0f);
        if (hue < 0.0f)
            hue += 360.0f;
        if (hue >= 360.0f)
            hue = 0.0f;
        const float sector = hue / 60.0f;
        const int i = static_cast<int>(sector);
        const float f = sector - static_cast<float>(i);
        const float p = clamp100(value * (1.0f - s));
        const float q = clamp100(value * (1.0f - s * f));
        const float t = clamp100(value * (1.0f - s * (1.0f - f)));
        switch (i) {
        case 0: r = value, g = t, b = p; break;
        case 1: r = q, g = value, b = p; break;
        case 2: r = p, g = value, b = t; break;
        case 3: r = p, g = q, b = value; break;
        case 4: r = t, g = p, b = value; break;
        default: r = value, g = p, b = q; break;
        }
    }
    constexpr float kByteOfPercent = 2.55f;
    const auto byte = [&](float percent) {
        return static_cast<ULONG>(static_cast<double>(percent) * static_cast<double>(kByteOfPercent));
    };
    return byte(r) | (byte(g) << 8) | (byte(b) << 16);
}

// The stored form of one XYZ value. Values beyond the field would wrap into another colour;
// they are held at the field's ends (NaN as 0). Every value in range keeps "add 0.5, truncate",
// negative ones included, so files stay as they always were.
inline int16_t StoredHundredths(float value)
{
    const double scaled = static_cast<double>(value) * 100.0 + 0.5;
    if (std::isnan(scaled))
        return 0;
    if (scaled >= 32767.0)
        return INT16_MAX;
    if (scaled <= -32768.0)
        return INT16_MIN;
    return static_cast<int16_t>(scaled);
}

// The engine's 16-bit XYZ of one colour; each value saturates to 0-65535 (NaN gives 0).
inline void EncodeXyz16(float x, float y, float z, unsigned short out[3])
{
    const auto encode = [](double scaled) -> unsigned short {
        if (!(scaled > 0.0))
            return 0;
        if (scaled >= 65535.0)
            return 65535;
        return static_cast<unsigned short>(scaled);
    };
    out[0] = encode(static_cast<double>(x) * 327.68);
    out[1] = encode(static_cast<double>(y) * 327.68);
    out[2] = encode(static_cast<double>(z) * 256.0);
}

inline ULONG RgbWordOfPixel(const unsigned char pixel[4])
{
    return static_cast<ULONG>(pixel[2]) | (static_cast<ULONG>(pixel[1]) << 8) | (static_cast<ULONG>(pixel[0]) << 16);
}

inline uint32_t TrcWordOfPixel(const unsigned char pixel[4])
{
    return (static_cast<uint32_t>(pixel[2]) << 16) | (static_cast<uint32_t>(pixel[1]) << 8) | pixel[0];
}

}  // namespace colorway
