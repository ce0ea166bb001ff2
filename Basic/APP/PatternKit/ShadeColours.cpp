// The display colours of a screen's shades: a ramp from the reference white towards the screen's
// colour, by the simple linear blend or by the colour simulation's halftone calculator.

#include "Basic/APP/PatternKit/PatternKit.h"
#include "Basic/APP/PatternKit/detail/KitCalls.h"
#include "Basic/APP/ccmbridge/CcmBridge.h"
#include "Includes/OmbraGlobals.h"
#include "Includes/SimulationItf.h"
#include "platform/com/TaskMem.h"

using namespace patternkit;

namespace {

unsigned int Channel(unsigned int color, int k)
{
    return (color >> (8 * k)) & 0xFFu;
}

// Truncated toward zero and its low byte taken; a value that is no number or beyond the int
// range counts as 0.
unsigned int TruncatedByte(float value)
{
    // One pair of comparisons, false for NaN as well, keeps the per-shade packing cheap.
    constexpr float kLimit = 2147483520.0f;  // the largest float below 2^31
    if (!(value >= -kLimit && value <= kLimit))
        return 0;
    return static_cast<unsigned int>(static_cast<int>(value)) & 0xFFu;
}

unsigned int Packed(const float (&rgb)[3])
{
    return TruncatedByte(rgb[0]) | TruncatedByte(rgb[1]) << 8 | TruncatedByte(rgb[2]) << 16;
}

// The screen colour C of the simple rule: the monitor colour of the XYZ, truncated.
unsigned int ScreenColor(float x, float y, float z)
{
    const float xyz[3] = {x, y, z};
    float rgb[3] = {0, 0, 0};
    XYZToRGB(xyz, rgb);
    return Packed(rgb);
}

// A halftone calculator of the simulation for one XYZ colour, given back to the simulation and
// released on every path. The simulation itself carries no reference of ours.
class Halftone {
public:
    Halftone(ICOMSimulation* simulation, float x, float y, float z) : simulation_(simulation)
    {
        ThrowIfFailed(simulation_->createHalftone(&halftone_), simulation_);
        if (!halftone_)
            Raise(OMBRA_E_NULLPOINTER, __LINE__);
        float xyz[3] = {x, y, z};
        ThrowIfFailed(halftone_->setXYZ(xyz), halftone_);
    }
    ~Halftone()
    {
        if (halftone_) {
            simulation_->destroyHalftone(halftone_);
            halftone_->Release();
        }
    }
    Halftone(const Halftone&) = delete;
    Halftone& operator=(const Halftone&) = delete;

    // The colour of shade i of n: density i, but 255 for the darker of two shades.
    unsigned int Shade(int shade, int shades) const
    {
        const int density = shades == 2 && shade == 1 ? 255 : shade;
        float rgb[3] = {0, 0, 0};
        float* out = rgb;
        ThrowIfFailed(halftone_->toRGB(density, &out), halftone_);
        return Packed(rgb);
    }

private:
    ICOMSimulation* simulation_;
    ICOMHalftone* halftone_ = nullptr;
};

// The simulation of the method, or null for the simple method. A simulation the factory does
// not offer leaves the simple rule.
ICOMSimulation* SimulationFor(_EOverlayCalcMethod method)
{
    if (method == OverlayCalcMethod_Simple)
        return nullptr;
    return DllGetSimulation(OverlayCalcMethod_Complex);
}

struct ScreenColour {
    float x = 0, y = 0, z = 0;
    _EOverlayCalcMethod method = OverlayCalcMethod_Simple;
    USHORT shades = 0;
};

ScreenColour ReadScreen(IPattern* pattern, USHORT screen)
{
    ScreenColour colour;
    CComPtr<IScreenInfo> info = ScreenInfoOf(pattern);
    ThrowIfFailed(info->GetXYZColor(screen, &colour.x, &colour.y, &colour.z), info);
    ThrowIfFailed(pattern->GetOverlayCalcMethod(&colour.method), pattern);
    ThrowIfFailed(info->GetNrOfShades(screen, &colour.shades), info);
    return colour;
}

// The colour of one shade by the colour's method.
unsigned int ShadeOf(const ScreenColour& colour, int shade)
{
    // Without shades there is no ramp to divide: the white stands for the screen.
    if (colour.shades == 0)
        return ReferenceWhite();
    if (ICOMSimulation* simulation = SimulationFor(colour.method)) {
        Halftone halftone(simulation, colour.x, colour.y, colour.z);
        return halftone.Shade(shade, colour.shades);
    }
    return SimpleShadeColor(ReferenceWhite(), ScreenColor(colour.x, colour.y, colour.z), shade, colour.shades);
}

}  // namespace

unsigned int SimpleShadeColor(unsigned int white, unsigned int color, int shade, int shades)
{
    if (shades == 0)
        return white;
    if (shades == 2 && shade == 1)
        return color;
    unsigned int out = 0;
    for (int k = 0; k < 3; ++k) {
        const int w = static_cast<int>(Channel(white, k));
        const int c = static_cast<int>(Channel(color, k));
        const int value = w + ((c - w) * shade) / shades;
        out |= (static_cast<unsigned int>(value) & 0xFFu) << (8 * k);
    }
    return out;
}

unsigned int ReferenceWhite()
{
    unsigned short xyz[3] = {0x795B, 0x8000, 0x6B4C};
    // The 16-bit form writes blue, green and red into bytes 0, 1 and 2 (and keeps byte 3).
    unsigned char bgr[4] = {0, 0, 0, 0};
    XYZToRGB(xyz, bgr);
    return static_cast<unsigned int>(bgr[2]) | static_cast<unsigned int>(bgr[1]) << 8
           | static_cast<unsigned int>(bgr[0]) << 16;
}

void GetRGBArrayFromXYZColor(float x, float y, float z, _EOverlayCalcMethod method, USHORT shades, char withShade0,
                             int* count, unsigned int** colors)
{
    if (!count || !colors)
        Raise(OMBRA_E_NULLPOINTER, __LINE__);
    // Without shades there is nothing to give, also when shade 0 is left out (a count of -1).
    const int n = shades;
    const int stored = n == 0 ? 0 : (withShade0 ? n : n - 1);
    if (stored == 0) {
        *count = 0;
        *colors = nullptr;
        return;
    }
    auto* array = static_cast<unsigned int*>(CoTaskMemAlloc(static_cast<size_t>(stored) * sizeof(unsigned int)));
    if (!array)
        Raise(OMBRA_E_OUTOFMEMORY, __LINE__);
    // The array reaches the caller only when it is complete, so a failure leaves nothing to free.
    try {
        const int offset = withShade0 ? 0 : 1;
        if (ICOMSimulation* simulation = SimulationFor(method)) {
            Halftone halftone(simulation, x, y, z);
            for (int i = 0; i < n; ++i) {
                const unsigned int value = halftone.Shade(i, n);
                if (i >= offset)
                    array[i - offset] = value;
            }
        } else {
            const unsigned int white = ReferenceWhite();
            const unsigned int color = ScreenColor(x, y, z);
            for (int i = offset; i < n; ++i)
                array[i - offset] = SimpleShadeColor(white, color, i, n);
        }
    } catch (...) {
        CoTaskMemFree(array);
        throw;
    }
    *count = stored;
    *colors = array;
}

void GetRGBArrayFromScreenNr(IPattern* pattern, USHORT screen, char withShade0, int* count, unsigned int** colors)
{
    const ScreenColour colour = ReadScreen(pattern, screen);
    GetRGBArrayFromXYZColor(colour.x, colour.y, colour.z, colour.method, colour.shades, withShade0, count, colors);
}

void GetRGBColorFromShadeNr(IPattern* pattern, USHORT screen, USHORT shade, unsigned int* color)
{
    if (!color)
        Raise(OMBRA_E_NULLPOINTER, __LINE__);
    const ScreenColour colour = ReadScreen(pattern, screen);
    int i = shade;
    if (colour.shades > 0 && i >= colour.shades)
        i = colour.shades - 1;
    *color = ShadeOf(colour, i);
}

void GetXYZColorFromShadeNr(IPattern* pattern, USHORT screen, USHORT shade, float* xyz)
{
    if (!xyz)
        Raise(OMBRA_E_NULLPOINTER, __LINE__);
    unsigned int color = 0;
    GetRGBColorFromShadeNr(pattern, screen, shade, &color);
    const float rgb[3] = {static_cast<float>(color & 0xFFu), static_cast<float>((color >> 8) & 0xFFu),
                          static_cast<float>((color >> 16) & 0xFFu)};
    float out[3] = {0, 0, 0};
    RGBToXYZ(rgb, out);
    xyz[0] = out[0];
    xyz[1] = out[1];
    xyz[2] = out[2];
}
