// The reference formulas, each written as the formula reads.
#include "Basic/APP/MathKit/tests/reference/Reference.h"

#include <algorithm>

namespace ref {

// Division truncates towards zero, so the result rounds towards d from either side: 10 to 0 at
// weight 128 gives 10 - 5 = 5, and 0 to 10 gives 5. Weight 0 returns d and 255 returns t exactly.
int Blend(int d, int t, int a)
{
    return d + (t - d) * a / 255;
}

int WeightMask(int m, int o)
{
    return m * o / 255;
}

int WeightInverted(int m, int o)
{
    return (255 - m) * o / 255;
}

int WeightFlat(int m, int o)
{
    return m != 0 ? o : 0;
}

int WeightSourceAlpha(uint32_t src, int o)
{
    return static_cast<int>(src >> 24) * o / 255;
}

int WeightConstant(int o)
{
    return o;
}

int WeightL12(int v, int o)
{
    // Drops a 12-bit value to 8 bits, 4095 becoming 255. The minimum holds larger 16-bit values at
    // 255.
    return std::min(v >> 4, 255) * o / 255;
}

int TwoLevel(int v, int full)
{
    return v != 0 ? full : 0;
}

namespace {

int Channel(uint32_t p, int c)
{
    return static_cast<int>((p >> (8 * c)) & 0xFF);
}

// The value must lie in 0..255. It is not masked, so higher bits would spill into the next
// channel.
uint32_t WithChannel(uint32_t p, int c, int value)
{
    const uint32_t mask = 0xFFu << (8 * c);
    return (p & ~mask) | (static_cast<uint32_t>(value) << (8 * c));
}

}  // namespace

uint32_t BlendColour(uint32_t d, uint32_t t, int a)
{
    uint32_t r = d;
    // Stops before channel 3, so the top byte of d survives and that of t has no effect.
    for (int c = 0; c < 3; ++c) r = WithChannel(r, c, Blend(Channel(d, c), Channel(t, c), a));
    return r;
}

uint32_t BlendAlpha(uint32_t d, int value, int a)
{
    return WithChannel(d, 3, Blend(Channel(d, 3), value, a));
}

int LowL08(int v)
{
    // Falls from 255 at 0 to 1 at 127, and is 0 from 128 on.
    return 255 - std::min(2 * v, 255);
}

int MiddleL08(int v)
{
    // Peaks at 254 for 127, then gives 253 at 128 and -1 at 255. WeightsL08 clamps that -1 when no
    // other range makes up for it.
    return v < 128 ? 2 * v : 509 - 2 * v;
}

int HighL08(int v)
{
    // Reaches 256 at 255, which offsets the middle curve's -1. The three 8-bit curves thus add up
    // to 255 for each v in 0..255.
    return 2 * std::max(v - 127, 0);
}

int64_t LowL12(int64_t v)
{
    return 4095 - std::min<int64_t>(2 * v, 4095);
}

int64_t MiddleL12(int64_t v)
{
    // The 8-bit shape on a 12-bit scale: 4094 at 2047, 4093 at 2048 and -1 at 4095. With the low
    // and high curves the sum is 4095.
    return v < 2048 ? 2 * v : 8189 - 2 * v;
}

int64_t HighL12(int64_t v)
{
    return 2 * std::max<int64_t>(v - 2047, 0);
}

int LowTRC(int v)
{
    return 255 - std::min(2 * v, 255);
}

int MiddleTRC(int v)
{
    // The falling side is twice as steep as the rising one: 251 at 128 and 0 from 191 on. HighTRC
    // climbs by the same amounts, so the three curves add up to 255.
    return v < 128 ? 2 * v : 255 - std::min(4 * v - 508, 255);
}

int HighTRC(int v)
{
    return std::min(4 * std::max(v - 127, 0), 255);
}

int WeightsL08(int v, Ranges r)
{
    int w = 0;
    if (r.low) w += LowL08(v);
    if (r.middle) w += MiddleL08(v);
    if (r.high) w += HighL08(v);
    return std::max(w, 0);
}

int64_t WeightsL12(int64_t v, Ranges r)
{
    int64_t w = 0;
    if (r.low) w += LowL12(v);
    if (r.middle) w += MiddleL12(v);
    if (r.high) w += HighL12(v);
    return std::max<int64_t>(w, 0);
}

int WeightsTRC(int v, Ranges r)
{
    int w = 0;
    if (r.low) w += LowTRC(v);
    if (r.middle) w += MiddleTRC(v);
    if (r.high) w += HighTRC(v);
    // Needs no clamp at 0, unlike the L08 and L12 sums, because none of the TRC curves goes
    // negative.
    return w;
}

int Luminance(uint32_t p)
{
    // The weights total 100, so white gives exactly 255. Very dark colours can truncate to 0: a
    // lowest byte of 9 alone gives 99 / 100 = 0.
    return (30 * Channel(p, 2) + 59 * Channel(p, 1) + 11 * Channel(p, 0)) / 100;
}

uint32_t Rescale(uint32_t p, int y0, int y1)
{
    uint32_t r = p;
    // Scaling by y1 / y0 keeps the channel proportions until one reaches 255. With y0 = 0 there is
    // no ratio, so the three channels take y1 and the result is grey.
    for (int c = 0; c < 3; ++c) r = WithChannel(r, c, y0 != 0 ? std::min(255, Channel(p, c) * y1 / y0) : std::min(y1, 255));
    return r;
}

namespace {

bool All(Ranges r)
{
    return r.low && r.middle && r.high;
}

// The change of an 8-bit or colour value; lighter8 selects the /65025 form of the 8-bit table.
int Amount(int m, int o, int w, bool allThree, bool shiftBy16)
{
    // With all three ranges on, the weights add up to full scale, so w is left out of the formula.
    if (allThree) return o == 255 ? m : m * o / 255;
    if (o == 255) return m * w / 255;
    // The divisors give different results: m 255, o 128, w 255 yields 127 with 65536 and 128 with
    // 65025. Only DarkerL08 asks for the first.
    return shiftBy16 ? (m * o * w) / 65536 : m * o * w / 65025;
}

int64_t AmountL12(int64_t m, int64_t o, int64_t w, bool allThree)
{
    if (allThree) return o == 255 ? m : m * o / 255;
    if (o == 255) return (m * w * 4095) >> 16;
    // The product can pass 10^12, hence the 64-bit types. No factor is negative, so the shift
    // rounds down as a division would.
    return (m * o * w * 4095) >> 24;
}

}  // namespace

int DarkerL08(int v, int m, int o, Ranges r)
{
    // A pixel of 0 stays 0 whatever the mask, even with the low range on. DarkerL12 has no such
    // exception.
    if (v == 0) return 0;
    return std::min(v + Amount(m, o, WeightsL08(v, r), All(r), true), 255);
}

int LighterL08(int v, int m, int o, Ranges r)
{
    return std::clamp(v - Amount(m, o, WeightsL08(v, r), All(r), false), 0, 255);
}

int DarkerL12(int v, int m, int o, Ranges r)
{
    // The clamp applies even when the amount is 0, so an input above 4095 comes back as 4095.
    return static_cast<int>(std::clamp<int64_t>(v + AmountL12(m, o, WeightsL12(v, r), All(r)), 0, 4095));
}

int LighterL12(int v, int m, int o, Ranges r)
{
    return static_cast<int>(std::clamp<int64_t>(v - AmountL12(m, o, WeightsL12(v, r), All(r)), 0, 4095));
}

// A change of 0 leaves the pixel unchanged, so that a mask value of 0 changes nothing.
uint32_t DarkerTRC(uint32_t p, int m, int o, Ranges r)
{
    const int y0 = Luminance(p);
    // The curves work on tone, which is inverted luminance: black has tone 255. Darkening
    // therefore lowers the luminance.
    const int amount = Amount(m, o, WeightsTRC(255 - y0, r), All(r), false);
    // Without this return, a dark colour whose luminance truncates to 0 would be rescaled to pure
    // black by a change of 0.
    if (amount == 0) return p;
    return Rescale(p, y0, std::max(y0 - amount, 0));
}

uint32_t LighterTRC(uint32_t p, int m, int o, Ranges r)
{
    const int y0 = Luminance(p);
    const int amount = Amount(m, o, WeightsTRC(255 - y0, r), All(r), false);
    if (amount == 0) return p;
    return Rescale(p, y0, std::min(y0 + amount, 255));
}

ToneOutcome TransferTone(int s, int d, int b, int o, bool copyOnly, bool twoLevel, bool clearEmpty, bool p)
{
    // The destination moves by t, which includes the opacity, but the source is reduced by b
    // alone. With s 200, d 0, b 128 and o 128, t is 64, d becomes 50 and s becomes 100.
    const int t = b * o / 255;
    ToneOutcome out;
    if (!twoLevel) {
        if (s != 0) {
            out.writeD = true;
            out.d = d + (s - d) * t / 255;
            if (!copyOnly && !p) {
                out.writeS = true;
                out.s = s - s * b / 255;
            }
        } else if (clearEmpty && b != 0) {
            out.writeD = true;
            out.d = 0;
        }
    } else if (clearEmpty) {
        if (t != 0) {
            out.writeD = true;
            out.d = s != 0 ? 255 : 0;
            // In this branch p does not protect the source: it is cleared unless copyOnly is set.
            if (!copyOnly) {
                out.writeS = true;
                out.s = 0;
            }
        }
    } else if (t != 0 && s != 0) {
        out.writeD = true;
        out.d = 255;
        if (!copyOnly && !p) {
            out.writeS = true;
            out.s = 0;
        }
    }
    return out;
}

ToneOutcome MoveTone(int s, int d, int b, int o, bool twoLevel, bool p)
{
    const int t = b * o / 255;
    ToneOutcome out;
    if (!twoLevel) {
        out.writeD = true;
        // There is no test for s = 0 as in TransferTone, so an empty source pulls the destination
        // towards 0.
        out.d = d + (s - d) * t / 255;
        if (!p) {
            out.writeS = true;
            out.s = s - s * b / 255;
        }
    } else if (t != 0 && s * t / 255 != 0) {
        out.writeD = true;
        out.d = 255;
        if (!p) {
            out.writeS = true;
            out.s = 0;
        }
    }
    return out;
}

uint32_t TransferToneToColour(int s, uint32_t d, int b, int o, bool copyOnly, uint32_t colour, bool& writeS,
                              int& newS)
{
    const int t = b * o / 255;
    if (copyOnly) {
        writeS = false;
        // The tone acts as the weight for colour, and newS is left unassigned. The other branch
        // blends towards the grey 255 - s at weight t.
        return BlendColour(d, colour, s * t / 255);
    }
    const int grey = 255 - s;
    writeS = true;
    newS = s - s * b / 255;
    return BlendColour(d, static_cast<uint32_t>(grey) | static_cast<uint32_t>(grey) << 8 |
                              static_cast<uint32_t>(grey) << 16,
                       t);
}

bool TransferToneFromColour(uint32_t src, int d, int b, int o, bool twoLevel, int& newD)
{
    const int g = 255 - Luminance(src);
    const int t = b * o / 255;
    if (!twoLevel) {
        newD = d + (g - d) * t / 255;
        return true;
    }
    // On a false return newD is not written, so the caller has to test the result before using it.
    if (t != 0 && g > 127) {
        newD = 255;
        return true;
    }
    return false;
}

int ApplyAlphaL08(int p, int m, int o, bool twoLevel)
{
    // These shortcuts give the same results as the general formula below, since m * 255 / 255 is
    // m.
    if (o == 255) {
        if (twoLevel) return m == 0 ? 0 : p;
        return m * p / 255;
    }
    const int mm = twoLevel && m != 0 ? 255 : m;
    return p * (mm * o / 255) / 255;
}

int ApplyAlphaL12(int p, int m, int o)
{
    return p * (m * o / 255) / 255;
}

int PostApplyAlphaDouble(int m, int v)
{
    return static_cast<int>(m * v * (1.0 / 255));
}

int64_t MotionIndex(int mode, bool row, int64_t k, int64_t n)
{
    // Mode 1 reverses rows, mode 2 columns and mode 3 both. With n = 5, index 0 then maps to 4.
    const bool reversed = row ? (mode == 1 || mode == 3) : (mode == 2 || mode == 3);
    return reversed ? n - 1 - k : k;
}

int64_t Span(int64_t want, int count, const int64_t* sizes, const int64_t* origins)
{
    int64_t v = want;
    // Each extent clips what the previous ones left: 100 wanted, with size 80 at origin 30, leaves
    // 50, and size 60 at origin 20 then leaves 40. An origin past its size makes v negative, which
    // ends as 0.
    for (int i = 0; i < count; ++i) v = std::min(origins[i] + v, sizes[i]) - origins[i];
    return std::max<int64_t>(v, 0);
}

}  // namespace ref
