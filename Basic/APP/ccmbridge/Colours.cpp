// CcmBridge's single colours: the CIE spaces, xyY, HSV, the monitor's RGB and the two colour
// differences; see CcmBridge.h.
#include <algorithm>
#include <cmath>
#include <mutex>

#include "Basic/APP/ccmbridge/CcmBridge.h"
#include "Basic/APP/ccmbridge/detail/Cmc.h"
#include "Basic/APP/ccmbridge/detail/State.h"

using ccmbridge::detail::Converting;
using ccmbridge::detail::RunTransform;
using ccmbridge::detail::State;

namespace {

constexpr double kXYScale = 327.68;  // multiplied XYZ: X and Y
constexpr double kZScale = 256.0;    // multiplied XYZ: Z
constexpr double kRadiansPerDegree = 0.017453292519943295;

// Through a space of the state: into XYZ (the result times 100), or from XYZ (the input times
// 0.01).
enum class Direction { ToXYZ, FromXYZ };
void ThroughSpace(Direction direction, IColorSpace* BridgeSpace(ccmbridge::detail::BridgeState&),
                  float const (&in)[3], float (&result)[3])
{
    Converting([&] {
        auto& state = State();
        std::shared_lock lock(state.lock);
        IColorSpace* space = BridgeSpace(state);
        if (!space)
            ccmbridge::detail::ThrowConversionError(__LINE__);
        const double factor = direction == Direction::FromXYZ ? 0.01 : 1.0;
        const double source[3] = {in[0] * factor, in[1] * factor, in[2] * factor};
        double out[3];
        if (direction == Direction::ToXYZ)
            space->toXYZ(source, out);
        else
            space->fromXYZ(source, out);
        for (int i = 0; i < 3; ++i)
            result[i] = float(direction == Direction::ToXYZ ? out[i] * 100.0 : out[i]);
    });
}

IColorSpace* LabSpace(ccmbridge::detail::BridgeState& state)
{
    return state.lab;
}

IColorSpace* LchSpace(ccmbridge::detail::BridgeState& state)
{
    return state.lch;
}

// The low byte of the value truncated to an integer; NaN and values beyond the int range give 0,
// where the plain conversion would be undefined.
unsigned char LowByte(float value)
{
    if (!(value > -2147483649.0f && value < 2147483648.0f))
        return 0;
    return static_cast<unsigned char>(static_cast<unsigned int>(static_cast<int>(value)) & 0xFF);
}

// value·scale truncated into 0 ... 65535: values out of range and NaN would wrap or be undefined
// as a plain conversion, so they saturate (NaN gives 0).
unsigned short Saturated(float value, double scale)
{
    double scaled = double(value) * scale;
    if (!(scaled > 0.0))
        return 0;
    if (scaled >= 65535.0)
        return 65535;
    return static_cast<unsigned short>(scaled);
}

// Clamps to low ... high; NaN gives low.
float Clamped(double value, double low, double high)
{
    if (!(value >= low))
        return float(low);
    return float(std::min(value, high));
}

}  // namespace

void LabToXYZ(float const (&lab)[3], float (&xyz)[3])
{
    ThroughSpace(Direction::ToXYZ, LabSpace, lab, xyz);
}

void LchToXYZ(float const (&lch)[3], float (&xyz)[3])
{
    ThroughSpace(Direction::ToXYZ, LchSpace, lch, xyz);
}

void XYZToLab(float const (&xyz)[3], float (&lab)[3])
{
    ThroughSpace(Direction::FromXYZ, LabSpace, xyz, lab);
}

void XYZToLch(float const (&xyz)[3], float (&lch)[3])
{
    ThroughSpace(Direction::FromXYZ, LchSpace, xyz, lch);
}

void xyYToXYZ(float const (&in)[3], float (&out)[3])
{
    // Every input is read before the first output is written, so `out` may be `in`.
    const float x = in[0];
    const float y = in[1];
    const float Y = in[2];
    if (y == 0.0f) {
        // No chromaticity to scale by: the colour keeps its luminance and nothing else, instead
        // of infinities or NaN.
        out[0] = 0.0f;
        out[1] = Y;
        out[2] = 0.0f;
        return;
    }
    out[0] = x * Y / y;
    out[1] = Y;
    out[2] = (1.0f - x - y) * Y / y;
}

void RGBToXYZ(float const (&rgb)[3], float (&xyz)[3])
{
    Converting([&] {
        const unsigned char bytes[3] = {LowByte(rgb[0]), LowByte(rgb[1]), LowByte(rgb[2])};
        unsigned short multiplied[3] = {};
        {
            auto& state = State();
            std::shared_lock lock(state.lock);
            RunTransform(state.monitorToXyz, 0x40019, bytes, 0x9001A, multiplied, 1);
        }
        xyz[0] = float(multiplied[0] / kXYScale);
        xyz[1] = float(multiplied[1] / kXYScale);
        xyz[2] = float(multiplied[2] / kZScale);
    });
}

void XYZToRGB(float const (&xyz)[3], float (&rgb)[3])
{
    Converting([&] {
        const unsigned short multiplied[3] = {Saturated(xyz[0], kXYScale), Saturated(xyz[1], kXYScale),
                                              Saturated(xyz[2], kZScale)};
        unsigned char bgr[3] = {};
        {
            auto& state = State();
            std::shared_lock lock(state.lock);
            RunTransform(state.xyzToMonitor, 0x9001A, multiplied, 0x40419, bgr, 1);
        }
        rgb[0] = bgr[2];
        rgb[1] = bgr[1];
        rgb[2] = bgr[0];
    });
}

void RGBToHSV(float const (&rgb)[3], float (&hsv)[3])
{
    const double r = rgb[0] / 255.0;
    const double g = rgb[1] / 255.0;
    const double b = rgb[2] / 255.0;
    const double max = std::max({r, g, b});
    const double min = std::min({r, g, b});
    const double delta = max - min;
    const float s = Clamped(max != 0.0 ? delta / max : 0.0, 0.0, 1.0);
    double h = 0.0;
    if (s != 0.0f) {
        if (r == max)
            h = (g - b) / delta;
        else if (g != max)
            h = (r - g) / delta + 4.0;
        else
            h = (b - r) / delta + 2.0;
        h *= 60.0;
        if (h < 0.0)
            h += 360.0;
    }
    hsv[0] = s != 0.0f ? Clamped(h, 0.0, 360.0) : 0.0f;
    hsv[1] = s;
    hsv[2] = Clamped(max, 0.0, 1.0);
}

void HSVToRGB(float const (&hsv)[3], float (&rgb)[3])
{
    const double s = hsv[1];
    const double v = double(hsv[2]) * 255.0;
    double r = v, g = v, b = v;
    if (s != 0.0) {
        // H wraps into [0, 360) (360 counts as 0); a hue that is not a number counts as 0.
        double hue = std::isfinite(hsv[0]) ? std::fmod(double(hsv[0]), 360.0) : 0.0;
        if (hue < 0.0)
            hue += 360.0;
        if (hue >= 360.0)
            hue = 0.0;
        const double h = hue / 60.0;
        const int i = std::clamp(int(h), 0, 5);
        const double f = h - i;
        const double p = v * (1.0 - s);
        const double q = v * (1.0 - s * f);
        const double t = v * (1.0 - s * (1.0 - f));
        switch (i) {
        case 0: r = v, g = t, b = p; break;
        case 1: r = q, g = v, b = p; break;
        case 2: r = p, g = v, b = t; break;
        case 3: r = p, g = q, b = v; break;
        case 4: r = t, g = p, b = v; break;
        default: r = v, g = p, b = q; break;
        }
    }
    rgb[0] = Clamped(r, 0.0, 255.0);
    rgb[1] = Clamped(g, 0.0, 255.0);
    rgb[2] = Clamped(b, 0.0, 255.0);
}

double DeltaE(float const (&lab1)[3], float const (&lab2)[3])
{
    const double dL = double(lab1[0]) - lab2[0];
    const double da = double(lab1[1]) - lab2[1];
    const double db = double(lab1[2]) - lab2[2];
    return std::sqrt(dL * dL + da * da + db * db);
}

namespace ccmbridge::detail {

double CmcFromLch(const double (&lch1)[3], const double (&lch2)[3], double l, double c)
{
    const double L1 = lch1[0], C1 = lch1[1], h1 = lch1[2];
    const double L2 = lch2[0], C2 = lch2[1], h2 = lch2[2];
    const double sL = L1 < 16.0 ? 0.511 : 0.040975 * L1 / (1.0 + 0.01765 * L1);
    const double sC = 0.0638 * C1 / (1.0 + 0.0131 * C1) + 0.638;
    const double c4 = C1 * C1 * C1 * C1;
    const double f = std::sqrt(c4 / (c4 + 1900.0));
    const double t = (h1 >= 164.0 && h1 <= 345.0) ? 0.56 + std::fabs(0.2 * std::cos((h1 + 168.0) * kRadiansPerDegree))
                                                  : 0.36 + std::fabs(0.4 * std::cos((h1 + 35.0) * kRadiansPerDegree));
    const double sH = sC * (f * t + 1.0 - f);
    const double dL = L1 - L2;
    const double dC = C1 - C2;
    // a and b of the LCh colours themselves: taken from the Lab inputs they would not match C
    // once the spaces clamp a colour, and ΔH² could turn negative.
    const double da = C1 * std::cos(h1 * kRadiansPerDegree) - C2 * std::cos(h2 * kRadiansPerDegree);
    const double db = C1 * std::sin(h1 * kRadiansPerDegree) - C2 * std::sin(h2 * kRadiansPerDegree);
    const double dH2 = std::max(da * da + db * db - dC * dC, 0.0);
    const double s = dH2 / (sH * sH) + (dC / (c * sC)) * (dC / (c * sC)) + (dL / (l * sL)) * (dL / (l * sL));
    return std::sqrt(std::max(s, 0.0));
}

}  // namespace ccmbridge::detail

double DeltaCMC(float const (&lab1)[3], float const (&lab2)[3], double l, double c)
{
    float xyz[3];
    float lch1[3];
    float lch2[3];
    LabToXYZ(lab1, xyz);
    XYZToLch(xyz, lch1);
    LabToXYZ(lab2, xyz);
    XYZToLch(xyz, lch2);
    return ccmbridge::detail::CmcFromLch({lch1[0], lch1[1], lch1[2]}, {lch2[0], lch2[1], lch2[2]}, l, c);
}
