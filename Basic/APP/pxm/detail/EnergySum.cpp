// The white correction and the pixel cache of the overlay simulation; see EnergySum.h.
#include "Basic/APP/pxm/detail/EnergySum.h"

#include <cmath>

#include "Basic/APP/ccmbridge/CcmBridge.h"

namespace pxm::detail {

namespace {

// Brightens the 16-bit XYZ of pixels printed with white and remembers finished screen pixels by
// density key. WhiteCorrect goes from XYZ to Lab and LCh, changes lightness and chroma, then
// converts back through Truncated. The cache is an open-addressed table over three parallel
// arrays. Find and Keep walk the same kProbes slots from Slot, so Begin must run before either of
// them in each call.
unsigned short Truncated(double value)
{
    // The negated test also sends NaN to 0, which keeps the cast below within its defined range.
    if (!(value > 0.0))
        return 0;
    return value >= 65535.0 ? 65535 : static_cast<unsigned short>(value);
}

inline size_t Slot(uint64_t key)
{
    // The product wraps, and its top 12 bits give a slot from 0 to 4095.
    return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> (64 - ConversionScratch::kCacheBits));
}

constexpr int kProbes = 8;

}  // namespace

void WhiteCorrect(unsigned short* xyz, const WhiteParameters& p, int whiteDensity)
{
    const float in[3] = {static_cast<float>(xyz[0] / 327.68), static_cast<float>(xyz[1] / 327.68),
                         static_cast<float>(xyz[2] / 256.0)};
    float lab[3];
    float lch[3];
    XYZToLab(in, lab);
    XYZToLch(in, lch);
    const float L = lab[0];
    float k = p.lCorr0 + p.lCorr1 / (p.lCorr2 * L + 1.0f);
    // Catches NaN too, so the correction never darkens a pixel.
    if (!(k >= 1.0f))
        k = 1.0f;
    const float lc = L * k;
    float C = lch[1];
    if (L > 94.0f) {
        C = C / p.lCorrWhite;
    } else {
        const float q = p.cCorrWhite2 * L + 1.0f;
        C = q < 0.00001f ? 0.0f : C / (p.cCorrWhite0 + p.cCorrWhite1 / q);
    }
    // White 51 gives w = 0.2; with L = 50 and k = 1.5, lightness becomes 0.8 · 50 + 0.2 · 75 = 55.
    const float w = static_cast<float>(whiteDensity) / 255.0f;
    const float out[3] = {(1.0f - w) * L + w * lc, C, lch[2]};
    float back[3];
    LchToXYZ(out, back);
    xyz[0] = Truncated(back[0] * 327.68);
    xyz[1] = Truncated(back[1] * 327.68);
    xyz[2] = Truncated(back[2] * 256.0);
}

void ConversionScratch::Begin()
{
    if (keys.empty()) {
        keys.assign(kCacheSize, 0);
        valid.assign(kCacheSize, 0);
        pixels.assign(kCacheSize, 0);
    }
    // Raising the number makes older entries stale without clearing the arrays. Calls start at 1
    // because 0 marks a slot never filled.
    if (++call == 0) {
        // The call number wrapped: every entry is stale anyway.
        valid.assign(kCacheSize, 0);
        call = 1;
    }
    held = 0;
}

bool ConversionScratch::Find(uint64_t key, uint32_t& bgr) const
{
    size_t slot = Slot(key);
    for (int probe = 0; probe < kProbes; ++probe, slot = (slot + 1) & (kCacheSize - 1)) {
        // Keep takes the first stale slot and nothing is removed during a call, so the key cannot
        // lie further on.
        if (valid[slot] != call)
            return false;
        if (keys[slot] == key) {
            bgr = pixels[slot];
            return true;
        }
    }
    return false;
}

void ConversionScratch::Keep(uint64_t key, uint32_t bgr)
{
    if (held >= kCacheSize / 2)
        return;
    size_t slot = Slot(key);
    for (int probe = 0; probe < kProbes; ++probe, slot = (slot + 1) & (kCacheSize - 1)) {
        if (valid[slot] != call) {
            valid[slot] = call;
            keys[slot] = key;
            pixels[slot] = bgr;
            ++held;
            return;
        }
        if (keys[slot] == key)
            return;
    }
}

}  // namespace pxm::detail
