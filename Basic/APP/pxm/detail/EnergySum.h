// The per-pixel arithmetic of the overlay simulation, kept apart from the COM object so that the
// area loop reads plain arrays:
//   F[i] = T[D[0] + … + D[i-1]]          the overlay factor of print position i
//   E[i] = energy copy of position i at D[i]; B = energy of slot 0 at density 255
//   plain sum           S = Σ F[i] · E[i]
//   property-aware sum  an opaque layer with D > 0 sets S = B + E[i] (what lay under it is
//                       dropped); a white-pigment layer adds as usual and the heaviest one is the
//                       white density w, printed last when it is at the last position
//   final energy        max(0, S + B) per channel, turned into the 16-bit XYZ triple
// and the white correction of a pixel with w > 0 (WhiteCorrect). Densities are limited to each
// energy copy's rows and factor indexes to the table, so every input gives a finite colour.
#pragma once

#include <cstdint>
#include <vector>

#include "Basic/APP/pxm/OverlayFactors.h"
#include "platform/pxmbasics/PXMBasics.h"

namespace pxm::detail {

inline constexpr int kMaxLayers = 66;

// A copy of a calculator's energy table (from the COM task allocator) and its row count.
struct EnergyCopy {
    float* table = nullptr;
    int rows = 0;
};

// One parameter set of the white correction, in the factor order of _EMattWhiteFactors.
struct WhiteParameters {
    float lCorr0, lCorr1, lCorr2, cCorrWhite0, cCorrWhite1, cCorrWhite2, lCorrWhite;
};

// What a sum reads, per print position.
struct Layers {
    int n = 0;
    const float* tables[kMaxLayers] = {};
    int lastRow[kMaxLayers] = {};
    bool opaque[kMaxLayers] = {};  // BCP_Opaque
    bool white[kMaxLayers] = {};   // a white-pigment level (neither BCP_None nor BCP_Opaque)
    float background[3] = {};
    const float* factors = nullptr;  // kOverlayFactorCount entries
};

// The white density of a property-aware sum and whether that white was printed last.
struct WhiteOfPixel {
    int density = 0;
    bool last = false;
};

inline int Row(int density, int lastRow)
{
    return density < 0 ? 0 : density > lastRow ? lastRow : density;
}

inline int FactorIndex(int sum)
{
    return sum < 0 ? 0 : sum >= kOverlayFactorCount ? kOverlayFactorCount - 1 : sum;
}

// S + B of the plain sum, negatives set to 0, into `out`.
template <class Density>
inline void PlainSum(const Layers& layers, const Density* d, float (&out)[3])
{
    float s0 = 0.0f, s1 = 0.0f, s2 = 0.0f;
    int sum = 0;
    for (int i = 0; i < layers.n; ++i) {
        const int density = Row(static_cast<int>(d[i]), layers.lastRow[i]);
        const float f = layers.factors[FactorIndex(sum)];
        const float* e = layers.tables[i] + 3 * density;
        s0 += f * e[0];
        s1 += f * e[1];
        s2 += f * e[2];
        sum += density;
    }
    out[0] = s0 + layers.background[0];
    out[1] = s1 + layers.background[1];
    out[2] = s2 + layers.background[2];
    for (float& v : out)
        v = v > 0.0f ? v : 0.0f;
}

// The property-aware sum: S + B into `out`, and the pixel's white.
template <class Density>
inline WhiteOfPixel PropertySum(const Layers& layers, const Density* d, float (&out)[3])
{
    float s[3] = {0.0f, 0.0f, 0.0f};
    int sum = 0;
    WhiteOfPixel white;
    for (int i = 0; i < layers.n; ++i) {
        const int density = Row(static_cast<int>(d[i]), layers.lastRow[i]);
        const float* e = layers.tables[i] + 3 * density;
        if (layers.opaque[i] && density != 0) {
            for (int c = 0; c < 3; ++c)
                s[c] = layers.background[c] + e[c];
        } else {
            const float f = layers.factors[FactorIndex(sum)];
            for (int c = 0; c < 3; ++c)
                s[c] += f * e[c];
            if (layers.white[i] && density != 0 && density > white.density) {
                white.density = density;
                white.last = i == layers.n - 1;
            }
        }
        sum += density;
    }
    for (int c = 0; c < 3; ++c) {
        const float v = s[c] + layers.background[c];
        out[c] = v > 0.0f ? v : 0.0f;
    }
    return white;
}

// The white correction of a 16-bit XYZ triple, in place: lightness raised by
// k = LCorr0 + LCorr1 / (LCorr2 · L + 1) (at least 1) in proportion to w / 255, chroma lowered,
// hue kept. Through CcmBridge's Lab and LCh.
PXM_API void WhiteCorrect(unsigned short* xyz, const WhiteParameters& parameters, int whiteDensity);

// The area loop's reusable buffers: a cache of the screen pixels of density combinations seen in
// this call (up to 8 layers), and the triples and pixels of the combinations not found.
class ConversionScratch {
public:
    static constexpr int kCacheBits = 12;
    static constexpr int kCacheSize = 1 << kCacheBits;

    // Empties the cache for a new call.
    void Begin();
    // The cached pixel (blue, green, red) of `key`, or false.
    bool Find(uint64_t key, uint32_t& bgr) const;
    // Keeps the pixel of `key` while the cache has room.
    void Keep(uint64_t key, uint32_t bgr);

    std::vector<uint64_t> keys;
    std::vector<uint32_t> valid;  // the call number that filled each entry
    std::vector<uint32_t> pixels;
    uint32_t call = 0;
    int held = 0;
    // The pixels of one row not found in the cache: their columns, keys, triples and pixels.
    std::vector<int> missColumns;
    std::vector<uint64_t> missKeys;
    std::vector<unsigned short> missXyz;
    std::vector<unsigned char> missPixels;
};

}  // namespace pxm::detail
