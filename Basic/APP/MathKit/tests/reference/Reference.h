// The scalar reference model of MathKit's pixel formulas: one function per formula, in plain
// int arithmetic with C++'s truncating `/`, written from the formulas themselves and sharing no
// code with the kernels. Tests and benchmarks compare the kernels against it bit for bit.
// ReferenceKernels.h applies these formulas to whole rectangles.
#pragma once

#include <cstdint>

namespace ref {

// ---- The blend and its weights ----

// d + trunc((t - d) * a / 255).
int Blend(int d, int t, int a);
// trunc(m * o / 255).
int WeightMask(int m, int o);
// trunc((255 - m) * o / 255).
int WeightInverted(int m, int o);
// o where m != 0, else 0.
int WeightFlat(int m, int o);
// trunc(srcAlpha * o / 255), srcAlpha = byte 3 of the source pixel.
int WeightSourceAlpha(uint32_t src, int o);
// The constant weight o.
int WeightConstant(int o);
// trunc(min(v >> 4, 255) * o / 255) for a 16-bit value v.
int WeightL12(int v, int o);
// full where v != 0, else 0.
int TwoLevel(int v, int full);
// Blue, green and red of d toward those of t with weight a; alpha of d stays.
uint32_t BlendColour(uint32_t d, uint32_t t, int a);
// The alpha byte of d toward value with weight a; the colour bytes stay.
uint32_t BlendAlpha(uint32_t d, int value, int a);

// ---- Tonal ranges ----

struct Ranges {
    bool low;
    bool middle;
    bool high;
};

// The summed weights of the selected ranges, never below 0 (the middle weight of the top value
// alone is -1).
int WeightsL08(int v, Ranges r);
int64_t WeightsL12(int64_t v, Ranges r);
int WeightsTRC(int v, Ranges r);
// The single range weights.
int LowL08(int v);
int MiddleL08(int v);
int HighL08(int v);
int64_t LowL12(int64_t v);
int64_t MiddleL12(int64_t v);
int64_t HighL12(int64_t v);
int LowTRC(int v);
int MiddleTRC(int v);
int HighTRC(int v);

// Y = trunc((30 R + 59 G + 11 B) / 100).
int Luminance(uint32_t p);
// The pixel rescaled from luminance y0 to y1.
uint32_t Rescale(uint32_t p, int y0, int y1);

// The Darker and Lighter results for one value (clamped to the value's range).
int DarkerL08(int v, int m, int o, Ranges r);
int LighterL08(int v, int m, int o, Ranges r);
int DarkerL12(int v, int m, int o, Ranges r);
int LighterL12(int v, int m, int o, Ranges r);
uint32_t DarkerTRC(uint32_t p, int m, int o, Ranges r);
uint32_t LighterTRC(uint32_t p, int m, int o, Ranges r);

// ---- Tone transfer ----

// The outcome of one tone-transfer pixel: which of target and source are assigned, and to what.
struct ToneOutcome {
    bool writeD = false;
    int d = 0;
    bool writeS = false;
    int s = 0;
};

// TransferToneL08ToL08 for source s, target d, brush b, protected flag p.
ToneOutcome TransferTone(int s, int d, int b, int o, bool copyOnly, bool twoLevel, bool clearEmpty, bool p);
// MoveToneL08ToL08Prot.
ToneOutcome MoveTone(int s, int d, int b, int o, bool twoLevel, bool p);
// TransferToneL08ToTRC: the new colour pixel; the source's new value in s (when writeS).
uint32_t TransferToneToColour(int s, uint32_t d, int b, int o, bool copyOnly, uint32_t colour, bool& writeS,
                              int& newS);
// TransferToneTRCToL08: whether d changes, and to what.
bool TransferToneFromColour(uint32_t src, int d, int b, int o, bool twoLevel, int& newD);

// ---- Mask application ----

int ApplyAlphaL08(int p, int m, int o, bool twoLevel);
int ApplyAlphaL12(int p, int m, int o);
// trunc(mask * value * (1 / 255)) in double precision.
int PostApplyAlphaDouble(int m, int v);

// ---- Orders and clipping ----

// The k-th row (or pixel) of n in the traversal of a motion-copy mode; rows when row is true.
int64_t MotionIndex(int mode, bool row, int64_t k, int64_t n);
// The processed span: want cut to each (size, origin) pair in turn, min(origin + v, size) - origin,
// and 0 when negative.
int64_t Span(int64_t want, int count, const int64_t* sizes, const int64_t* origins);

}  // namespace ref
