// End to end, as the line applier drives the kernels: a destination line and a shorter source
// line walked cyclically in segments, each segment one 1-row kernel call with the applier's
// argument lists. The result must equal the reference formula applied pixel by pixel with
// modulo indexing. The driver here is a test double of the applier's walk, not the applier.
#include <gtest/gtest.h>

#include <algorithm>

#include "Basic/APP/MathKit/tests/SceneSupport.h"
#include "Basic/APP/MathKit/tests/reference/Reference.h"

using namespace mktest;

namespace {

// Blend reads the source line. The other three read only the mask and take their target from the
// record, a constant or the destination itself. A failure message prints the enumerator's number,
// so 3 stands for Darker.
enum class Op { Blend, BlendDensity, Rubber, Darker };

// The operation record fields the kernels read: lights (byte 3), opacity and mid-tones
// (byte 4), darks (byte 5), value (offset 8).
struct Record {
    uint8_t lights;
    // One byte with two roles: it scales the weight of each operation, and Darker also takes any
    // non-zero value as its mid-tone switch.
    uint8_t opacity;
    uint8_t darks;
    // Narrowed to the pixel width where it is used: 0x11223344 acts as 0x44 on 8-bit lines, 0x3344
    // on 16-bit lines and whole on colour lines.
    uint32_t value;
};

int64_t Mod(int64_t a, int64_t m)
{
    // The second reduction turns the negative remainder of a negative start into an index: -1 on a
    // line of 70001 gives 70000.
    return m == 0 ? 0 : ((a % m) + m) % m;
}

// One segment: n pixels from source pixel s and destination pixel d of lines S and D long.
template <class T>
void Segment(Op op, const T* src, const uint8_t* mask, uint32_t S, uint32_t s, T* dst, uint32_t D, uint32_t d,
             uint32_t n, const Record& rec)
{
    // The order is lights, mid-tones, darks, and Expected fills its Ranges in the same order. The
    // two must change together.
    const bool switches[3] = {rec.lights != 0, rec.opacity != 0, rec.darks != 0};
    // The branches have to be constexpr because src and dst are typed by T. A plain if would make
    // each instantiation compile the calls for the other pixel widths too.
    if constexpr (sizeof(T) == 1) {
        switch (op) {
        case Op::Blend:
            AlphaBlendL08ToL08(src, nullptr, S, 1, s, 0, dst, D, 1, d, 0, rec.opacity, 1, false, n, 1, true);
            break;
        case Op::BlendDensity:
            AlphaBlendDensityToL08(static_cast<uint8_t>(rec.value), mask, S, 1, s, 0, dst, D, 1, d, 0, rec.opacity, n,
                                   1, true);
            break;
        case Op::Rubber:
            // Rubber is the density blend with target 0, so the record's value plays no part.
            AlphaBlendDensityToL08(0, mask, S, 1, s, 0, dst, D, 1, d, 0, rec.opacity, n, 1, true);
            break;
        case Op::Darker:
            DarkerL08WithAlpha(mask, S, 1, s, 0, dst, D, 1, d, 0, rec.opacity, n, 1, switches);
            break;
        }
    } else if constexpr (sizeof(T) == 2) {
        switch (op) {
        case Op::Blend:
            AlphaBlendL12ToL12(src, nullptr, S, 1, s, 0, dst, D, 1, d, 0, rec.opacity, 1, false, n, 1, true);
            break;
        case Op::BlendDensity:
            AlphaBlendDensityToL12(static_cast<uint16_t>(rec.value), mask, S, 1, s, 0, dst, D, 1, d, 0, rec.opacity,
                                   n, 1, true);
            break;
        case Op::Rubber:
            AlphaBlendDensityToL12(0, mask, S, 1, s, 0, dst, D, 1, d, 0, rec.opacity, n, 1, true);
            break;
        case Op::Darker:
            DarkerL12WithAlpha(mask, S, 1, s, 0, dst, D, 1, d, 0, rec.opacity, n, 1, switches);
            break;
        }
    } else {
        switch (op) {
        case Op::Blend:
            // No separate mask goes in here. The expected weight comes from the top byte of each
            // source pixel, scaled by the opacity.
            AlphaBlendTRCToTRC(src, S, 1, s, 0, dst, D, 1, d, 0, rec.opacity, n, 1, true);
            break;
        case Op::BlendDensity:
            AlphaBlendColorToTRC(rec.value, mask, S, 1, s, 0, dst, D, 1, d, 0, rec.opacity, n, 1, true);
            break;
        case Op::Rubber:
            // On colour lines the rubber's target is white, where the tone lines use 0.
            AlphaBlendColorToTRC(0xFFFFFFFFu, mask, S, 1, s, 0, dst, D, 1, d, 0, rec.opacity, n, 1, true);
            break;
        case Op::Darker:
            DarkerTRCWithAlpha(mask, S, 1, s, 0, dst, D, 1, d, 0, rec.opacity, n, 1, switches);
            break;
        }
    }
}

// The applier's cyclic walk (start reduction, run cut, segments).
template <class T>
void Walk(Op op, const T* src, const uint8_t* mask, uint32_t S, int32_t srcStart, T* dst, uint32_t D,
          int32_t dstStart, int32_t pixels, const Record& rec)
{
    int64_t s = Mod(srcStart, S);
    int64_t d = Mod(dstStart, D);
    // Capping at one destination length means no destination pixel is processed twice. A count of
    // zero or below skips the loop.
    int64_t n = std::min<int64_t>(pixels, D);
    while (n > 0) {
        // A run ends at whichever comes first: the end of the count, of the source or of the
        // destination. With S 70001, D 185000, source start 65000, destination start 180000 and
        // 185000 pixels, the runs are 5000, 1, 70001, 70001 and 39997.
        const int64_t run = std::min({n, int64_t{S} - s, int64_t{D} - d});
        Segment<T>(op, src, mask, S, static_cast<uint32_t>(s), dst, D, static_cast<uint32_t>(d),
                   static_cast<uint32_t>(run), rec);
        n -= run;
        s = (s + run) % S;
        d = (d + run) % D;
    }
}

// The expected pixel: the reference formula for destination value d and source (or mask) value v.
template <class T>
T Expected(Op op, T d, uint32_t v, const Record& rec)
{
    const int o = rec.opacity;
    const ref::Ranges ranges{rec.lights != 0, rec.opacity != 0, rec.darks != 0};
    if constexpr (sizeof(T) == 4) {
        switch (op) {
        case Op::Blend:
            // Here v is a whole source pixel, used both as the blend target and, through its top
            // byte, as the weight. In the masked cases below it is a mask byte.
            return ref::BlendColour(d, v, ref::WeightSourceAlpha(v, o));
        case Op::BlendDensity:
            return ref::BlendColour(d, rec.value, ref::WeightMask(static_cast<int>(v), o));
        case Op::Rubber:
            return ref::BlendColour(d, 0xFFFFFFFFu, ref::WeightMask(static_cast<int>(v), o));
        case Op::Darker:
            return ref::DarkerTRC(d, static_cast<int>(v), o, ranges);
        }
    } else {
        const int full = sizeof(T) == 1 ? 0xFF : 0xFFFF;
        // Masks the value as Segment's casts do, so kernel and reference blend towards the same
        // number.
        const int value = static_cast<int>(rec.value) & full;
        switch (op) {
        case Op::Blend:
            return static_cast<T>(ref::Blend(d, static_cast<int>(v), ref::WeightConstant(o)));
        case Op::BlendDensity:
            return static_cast<T>(ref::Blend(d, value, ref::WeightMask(static_cast<int>(v), o)));
        case Op::Rubber:
            return static_cast<T>(ref::Blend(d, 0, ref::WeightMask(static_cast<int>(v), o)));
        case Op::Darker:
            return static_cast<T>(sizeof(T) == 1 ? ref::DarkerL08(d, static_cast<int>(v), o, ranges)
                                                 : ref::DarkerL12(d, static_cast<int>(v), o, ranges));
        }
    }
    return d;
}

template <class T>
void ExpectLineOperations(T (*fill)())
{
    constexpr uint32_t D = 185000;
    // D is not a multiple of S, so a full-length run wraps the source at a different place from
    // the destination.
    constexpr uint32_t S = 70001;
    struct Run {
        int32_t srcStart;
        int32_t dstStart;
        int32_t pixels;
    };
    // In order: a full line wrapping both sides; a negative source start with a count cut to
    // 185000; a source start past the end, reduced to 3, whose destination wraps after 10 pixels;
    // then a zero and a negative count, which must leave the line as it was.
    const Run runs[] = {{65000, 180000, 185000}, {-1, 3, 200000}, {S + 3, D - 10, 50}, {0, 0, 0}, {5, 7, -4}};
    const Op ops[] = {Op::Blend, Op::BlendDensity, Op::Rubber, Op::Darker};
    // Opacity is non-zero throughout, so mid-tones are on in each record, alone, with lights, then
    // with darks. Opacity 255 takes the full-opacity branch of the reference's Amount, while 128
    // and 77 take the scaled one.
    const Record records[] = {{0, 255, 0, 0x80402010u}, {1, 128, 0, 0x11223344u}, {0, 77, 1, 0xFFFF0FFFu}};
    Seed(31);
    std::vector<T> src(S);
    std::vector<uint8_t> mask(S);
    std::vector<T> line(D);
    for (auto& v : src) v = fill();
    for (auto& v : mask) v = RandomByte();
    for (auto& v : line) v = fill();
    ForEachPath([&](KernelPath path) {
        for (Op op : ops) {
            for (const Record& rec : records) {
                for (const Run& run : runs) {
                    // Each case starts from a fresh copy of the same line, so results do not build
                    // up across cases or paths.
                    std::vector<T> dst = line;
                    const bool masked = op != Op::Blend;
                    Walk<T>(op, src.data(), mask.data(), S, run.srcStart, dst.data(), D, run.dstStart, run.pixels, rec);
                    std::vector<T> expected = line;
                    // Must be the same cap as in Walk, or the expected line would cover a
                    // different number of pixels.
                    const int64_t n = std::min<int64_t>(run.pixels, D);
                    for (int64_t k = 0; k < n; ++k) {
                        const size_t di = static_cast<size_t>(Mod(run.dstStart + k, D));
                        const size_t si = static_cast<size_t>(Mod(run.srcStart + k, S));
                        // Reading expected[di] as the old destination value works because n is at
                        // most D: each index comes up once at most and still holds its original
                        // pixel.
                        expected[di] = Expected<T>(op, expected[di], masked ? mask[si] : src[si], rec);
                    }
                    // The assertion returns from the lambda only, ending this path's cases. The
                    // braces in int{rec.opacity} make the byte print as a number, not as a
                    // character.
                    ASSERT_TRUE(dst == expected) << "op " << static_cast<int>(op) << ", opacity " << int{rec.opacity}
                                                 << ", start " << run.srcStart << "/" << run.dstStart << ", "
                                                 << sizeof(T) * 8 << " bits, " << PathName(path);
                }
            }
        }
    });
}

}  // namespace

TEST(MathKitLineApplier, EightBitLines)
{
    ExpectLineOperations<uint8_t>(&RandomByte);
}

TEST(MathKitLineApplier, SixteenBitLines)
{
    ExpectLineOperations<uint16_t>(&RandomL12);
}

TEST(MathKitLineApplier, ColourLines)
{
    ExpectLineOperations<uint32_t>(&RandomColour);
}
