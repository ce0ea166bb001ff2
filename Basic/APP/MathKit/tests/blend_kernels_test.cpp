// The alpha-blend family, motion copies and mask application: equal to the reference model on
// every path, geometry, weight form and opacity, and the fixed cases of their formulas.
#include <gtest/gtest.h>

#include <algorithm>

#include "Basic/APP/MathKit/tests/SceneSupport.h"

using namespace mktest;

namespace {

// Picks the generator by element size: 1 byte, 2 bytes, else colours. The branches must be if
// constexpr, because each returns a different Buf type and a plain if would not compile for any T.
template <class T>
Buf<T> Random(const Geom& g)
{
    if constexpr (sizeof(T) == 1) return Bytes(g);
    else if constexpr (sizeof(T) == 2) return Words(g);
    else return Colours(g);
}

// a: source (geometry 0), b: mask (geometry 1), c: destination (geometry 2), d: a mask with the
// source's geometry.
template <class S, class D>
Scene<S, uint8_t, D, uint8_t> BlendScene(const Case& c)
{
    // The braces evaluate from left to right, so the draws come in the order a, b, c, d and a seed
    // gives the same scene again. The mask d repeats geometry 0 for the calls that pass a single
    // geometry for source and mask together.
    return {Random<S>(c.g[0]), Bytes(c.g[1]), Random<D>(c.g[2]), Bytes(c.g[0])};
}

// The four real modes and two values outside the enumeration, one on each side, so that a kernel's
// handling of an unknown mode is compared with the reference as well.
const _EMotionCopyMode kModes[] = {MotionCopyMode_TopDownLeftRight, MotionCopyMode_BottomUpLeftRight,
                                   MotionCopyMode_TopDownRightLeft, MotionCopyMode_BottomUpRightLeft,
                                   static_cast<_EMotionCopyMode>(4), static_cast<_EMotionCopyMode>(-1)};

}  // namespace

// Each kernel runs on copies of one scene, first through the reference and then on each supported
// path, and whole buffers are compared. A write outside the clipped rectangle but inside a buffer
// therefore shows up too. Where a run makes two calls, its message names both kernels, since the
// comparison comes after the second.
TEST(MathKitBlends, ColourBlendsMatchReference)
{
    // Three geometries, because the widest calls here take a source, a mask and a destination,
    // each with its own stride and origin.
    for (const Case& c : GeometryCases(3)) {
        for (uint32_t seed : {1u, 2u}) {
            Seed(seed);
            const auto s = BlendScene<uint32_t, uint32_t>(c);
            const auto s12 = BlendScene<uint16_t, uint32_t>(c);
            const uint32_t colour = RandomColour();
            for (uint8_t o : Opacities()) {
                const std::string what = c.name + ", opacity " + std::to_string(o);
                ExpectSameAsReference(
                    s, [&](bool r, auto& x) { MK_CALL(r, AlphaBlendTRCToTRC, MK_BUF(x.a), MK_BUF(x.c), o, c.w, c.h, true); },
                    "AlphaBlendTRCToTRC, " + what);
                ExpectSameAsReference(
                    s,
                    [&](bool r, auto& x) {
                        MK_CALL(r, AlphaBlendTRCToTRCNoAlpha, MK_BUF(x.a), MK_BUF(x.c), o, c.w, c.h, false);
                        // Blends back from c, which the call above has just written, into a. A
                        // wrong pixel from the first call can thus show up in both buffers.
                        MK_CALL(r, AlphaBlendTRCNoAlphaToTRC, MK_BUF(x.c), MK_BUF(x.a), o, c.w, c.h, true);
                    },
                    "AlphaBlendTRCToTRCNoAlpha and AlphaBlendTRCNoAlphaToTRC, " + what);
                ExpectSameAsReference(
                    s,
                    [&](bool r, auto& x) {
                        // One geometry serves source and mask here, so the mask has to be d.
                        // Buffer b has its own stride (70 against 77 in the base case), and
                        // reading it with the geometry of a would pick wrong pixels or run past
                        // its end.
                        MK_CALL(r, AlphaBlendTRCWithAlphaBufferToTRC, x.a.p(), x.d.p(), MK_GEO(x.a), MK_BUF(x.c), o,
                                c.w, c.h, true);
                    },
                    "AlphaBlendTRCWithAlphaBufferToTRC (source geometry), " + what);
                ExpectSameAsReference(
                    s,
                    [&](bool r, auto& x) {
                        MK_CALL(r, AlphaBlendTRCWithAlphaBufferToTRC, MK_BUF(x.a), MK_BUF(x.b), MK_BUF(x.c), o, c.w,
                                c.h, true);
                    },
                    "AlphaBlendTRCWithAlphaBufferToTRC (own geometry), " + what);
                ExpectSameAsReference(
                    s,
                    [&](bool r, auto& x) {
                        MK_CALL(r, AlphaBlendL08ToTRC, MK_BUF(x.b), colour, MK_BUF(x.c), o, c.w, c.h, true);
                        // This call uses mask d and destination a, while the one before used b and
                        // c, so neither disturbs the other and both results are compared. The
                        // exclusive or flips two colour bytes to give the second call another
                        // colour.
                        MK_CALL(r, AlphaBlendL08ToTRCInverted, MK_BUF(x.d), colour ^ 0x00FF00FFu, MK_BUF(x.a), o, c.w,
                                c.h, true);
                    },
                    "AlphaBlendL08ToTRC and ...Inverted, " + what);
                ExpectSameAsReference(
                    s12,
                    [&](bool r, auto& x) {
                        // The 16-bit source holds some values above 4095, so the paths must also
                        // agree with the reference on weights beyond the 12-bit range.
                        MK_CALL(r, AlphaBlendL12ToTRC, MK_BUF(x.a), colour, MK_BUF(x.c), o, c.w, c.h, true);
                    },
                    "AlphaBlendL12ToTRC, " + what);
                ExpectSameAsReference(
                    s,
                    [&](bool r, auto& x) {
                        // This kernel has no opacity argument: the opacity travels in the top byte
                        // of the colour. Widening o to uint32_t first keeps a shift such as 255 <<
                        // 24 out of signed int, where it would not fit.
                        MK_CALL(r, AlphaBlendColorWithConstAlphaToTRC, (colour & 0xFFFFFFu) | uint32_t{o} << 24,
                                MK_BUF(x.c), c.w, c.h, true);
                    },
                    "AlphaBlendColorWithConstAlphaToTRC, " + what);
                ExpectSameAsReference(
                    s,
                    [&](bool r, auto& x) {
                        MK_CALL(r, AlphaBlendColorToTRC, colour, MK_BUF(x.b), MK_BUF(x.c), o, c.w, c.h, true);
                        MK_CALL(r, AlphaBlendColorToTRCInverted, ~colour, MK_BUF(x.d), MK_BUF(x.a), o, c.w, c.h, true);
                    },
                    "AlphaBlendColorToTRC and ...Inverted, " + what);
                ExpectSameAsReference(
                    s,
                    [&](bool r, auto& x) {
                        MK_CALL(r, AlphaBlendColorToTRCFlat, colour, MK_BUF(x.b), MK_BUF(x.c), o, c.w, c.h, true);
                        // The second byte of the random colour serves as the alpha value, which
                        // saves a further draw and so leaves the random sequence as it is.
                        MK_CALL(r, AlphaBlendAlphaToTRC, static_cast<uint8_t>(colour >> 8), MK_BUF(x.d), MK_BUF(x.a),
                                o, c.w, c.h, true);
                    },
                    "AlphaBlendColorToTRCFlat and AlphaBlendAlphaToTRC, " + what);
                for (_EMotionCopyMode mode : kModes) {
                    ExpectSameAsReference(
                        s,
                        [&](bool r, auto& x) {
                            MK_CALL(r, MotionCopyTRCWithAlphaBufferToTRC, MK_BUF(x.a), MK_BUF(x.b), MK_BUF(x.c), o, c.w,
                                    c.h, mode, true);
                        },
                        "MotionCopyTRCWithAlphaBufferToTRC mode " + std::to_string(mode) + ", " + what);
                }
            }
        }
    }
}

// The density, separation and masking kernels of one value width.
template <class T>
void ExpectValueBlendsMatchReference(T (*density)())
{
    // T decides the kernel set: one byte calls the L08 functions, two bytes the L12 ones. The
    // generator passed in as density supplies the target value in the same width as the pixels.
    for (const Case& c : GeometryCases(3)) {
        for (uint32_t seed : {1u, 2u}) {
            Seed(seed);
            const auto s = BlendScene<T, T>(c);
            // Drawn after the scene and before the opacities, so one target value serves the whole
            // opacity loop for this seed.
            const T v = density();
            for (uint8_t o : Opacities()) {
                const std::string what = c.name + ", opacity " + std::to_string(o);
                ExpectSameAsReference(
                    s,
                    [&](bool r, auto& x) {
                        // The choice has to be made at compile time: with 16-bit buffers the L08
                        // calls would be handed the wrong pointer types and fail to compile, and
                        // the other way round.
                        if constexpr (sizeof(T) == 1) {
                            MK_CALL(r, AlphaBlendDensityToL08, v, MK_BUF(x.b), MK_BUF(x.c), o, c.w, c.h, true);
                            MK_CALL(r, AlphaBlendDensityToL08Inverted, v, MK_BUF(x.d), MK_BUF(x.a), o, c.w, c.h, true);
                        } else {
                            MK_CALL(r, AlphaBlendDensityToL12, v, MK_BUF(x.b), MK_BUF(x.c), o, c.w, c.h, true);
                            MK_CALL(r, AlphaBlendDensityToL12Inverted, v, MK_BUF(x.d), MK_BUF(x.a), o, c.w, c.h, true);
                        }
                    },
                    "density blends, " + what);
                // One zero and two non-zero values. 200 has its lowest bit clear, which tells a
                // test for non-zero apart from a test of bit 0 or a comparison with 1.
                for (uint8_t everywhere : {0, 1, 200}) {
                    for (bool twoLevel : {false, true}) {
                        const std::string how = what + ", everywhere " + std::to_string(everywhere) +
                                                (twoLevel ? ", two-level" : "");
                        ExpectSameAsReference(
                            s,
                            [&](bool r, auto& x) {
                                if constexpr (sizeof(T) == 1) {
                                    MK_CALL(r, AlphaBlendL08ToL08, x.a.p(), x.d.p(), MK_GEO(x.a), MK_BUF(x.c), o,
                                            everywhere, twoLevel, c.w, c.h, true);
                                    // Runs without a mask: the null pointer stands where the mask
                                    // goes. The source is c as the call above left it, and the
                                    // destination is a.
                                    MK_CALL(r, AlphaBlendL08ToL08, x.c.p(), nullptr, MK_GEO(x.c), MK_BUF(x.a), o,
                                            everywhere, twoLevel, c.w, c.h, true);
                                } else {
                                    MK_CALL(r, AlphaBlendL12ToL12, x.a.p(), x.d.p(), MK_GEO(x.a), MK_BUF(x.c), o,
                                            everywhere, twoLevel, c.w, c.h, true);
                                    MK_CALL(r, AlphaBlendL12ToL12, x.c.p(), nullptr, MK_GEO(x.c), MK_BUF(x.a), o,
                                            everywhere, twoLevel, c.w, c.h, true);
                                }
                            },
                            "separation blend (source geometry), " + how);
                        ExpectSameAsReference(
                            s,
                            [&](bool r, auto& x) {
                                if constexpr (sizeof(T) == 1) {
                                    MK_CALL(r, AlphaBlendL08ToL08, MK_BUF(x.a), MK_BUF(x.b), MK_BUF(x.c), o, everywhere,
                                            twoLevel, c.w, c.h, true);
                                } else {
                                    MK_CALL(r, AlphaBlendL12ToL12, MK_BUF(x.a), MK_BUF(x.b), MK_BUF(x.c), o, everywhere,
                                            twoLevel, c.w, c.h, true);
                                }
                            },
                            "separation blend (own geometry), " + how);
                    }
                }
                // Motion copies and mask application take no everywhere argument, so they sit
                // outside that loop and are not repeated for its three values.
                for (bool twoLevel : {false, true}) {
                    for (_EMotionCopyMode mode : kModes) {
                        ExpectSameAsReference(
                            s,
                            [&](bool r, auto& x) {
                                if constexpr (sizeof(T) == 1) {
                                    MK_CALL(r, MotionCopyL08ToL08, MK_BUF(x.a), MK_BUF(x.b), MK_BUF(x.c), o, twoLevel,
                                            c.w, c.h, mode, true);
                                } else {
                                    MK_CALL(r, MotionCopyL12ToL12, MK_BUF(x.a), MK_BUF(x.b), MK_BUF(x.c), o, twoLevel,
                                            c.w, c.h, mode, true);
                                }
                            },
                            "motion copy mode " + std::to_string(mode) + ", " + what);
                    }
                    ExpectSameAsReference(
                        s,
                        [&](bool r, auto& x) {
                            if constexpr (sizeof(T) == 1) {
                                MK_CALL(r, ApplyAlphaToL08, x.a.p(), x.d.p(), MK_GEO(x.a), o, twoLevel, c.w, c.h, true);
                            } else if (!twoLevel) {
                                // The 12-bit form has no two-level argument, so it runs just for
                                // twoLevel false. In the other round the body does nothing and the
                                // untouched scenes compare equal.
                                MK_CALL(r, ApplyAlphaToL12, x.a.p(), x.d.p(), MK_GEO(x.a), o, c.w, c.h, true);
                            }
                        },
                        "mask application, " + what + (twoLevel ? ", two-level" : ""));
                }
            }
            // Outside the opacity loop, because neither the flat kernels nor PostApplyAlpha take
            // an opacity.
            ExpectSameAsReference(
                s,
                [&](bool r, auto& x) {
                    if constexpr (sizeof(T) == 1) {
                        MK_CALL(r, AlphaBlendDensityToL08Flat, v, MK_BUF(x.b), MK_BUF(x.c), c.w, c.h);
                        MK_CALL(r, AlphaBlendDensityToL08FlatInverted, v, MK_BUF(x.d), MK_BUF(x.a), c.w, c.h);
                    } else {
                        MK_CALL(r, AlphaBlendDensityToL12Flat, v, MK_BUF(x.b), MK_BUF(x.c), c.w, c.h);
                    }
                },
                "flat density, " + c.name);
            ExpectSameAsReference(
                s,
                [&](bool r, auto& x) {
                    // PostApplyAlpha walks the buffers as plain arrays, without stride or
                    // rectangle, so n must not exceed the shorter one. Buffers a and d share a
                    // geometry and so have equal sizes; the minimum keeps the bound true should
                    // BlendScene change.
                    const auto n = static_cast<uint32_t>(std::min(x.a.data.size(), x.d.data.size()));
                    MK_CALL(r, PostApplyAlpha, x.d.p(), x.a.p(), n);
                },
                "PostApplyAlpha, " + c.name);
        }
    }
}

TEST(MathKitBlends, EightBitBlendsMatchReference)
{
    ExpectValueBlendsMatchReference<uint8_t>(&RandomByte);
}

TEST(MathKitBlends, TwelveBitBlendsMatchReference)
{
    // RandomL12 also fills the pixels and gives the density, so values above 4095 can occur as
    // source, destination and target alike.
    ExpectValueBlendsMatchReference<uint16_t>(&RandomL12);
}

// A source and destination in one buffer, shifted within the row: the kernels' left-to-right
// order decides, as in the reference.
TEST(MathKitBlends, OverlappingSeparationBlendsGiveTheSequentialResult)
{
    // Shifts of 1 and 2 overlap within one vector, while 33 and 40 lie just beyond the 32 bytes of
    // an AVX2 register. Even 300 still overlaps, as the segment is 400 wide, and 300 + 400 stays
    // inside the 800 elements, so nothing is clipped.
    for (int shift : {-40, -33, -2, -1, 0, 1, 2, 33, 40, 300}) {
        // Adding 500 keeps the seed positive for negative shifts (-40 gives 460) and different for
        // each shift.
        Seed(static_cast<uint32_t>(shift + 500));
        const Scene<uint8_t, uint16_t, uint32_t, uint8_t> s{Bytes({800, 1, 0, 0}), Words({800, 1, 0, 0}),
                                                            Colours({800, 1, 0, 0}), Bytes({800, 1, 0, 0})};
        // A negative shift moves the source origin instead of the destination, since origins are
        // unsigned: -33 reads from 33 and writes from 0.
        const uint32_t so = shift < 0 ? static_cast<uint32_t>(-shift) : 0;
        const uint32_t d = shift > 0 ? static_cast<uint32_t>(shift) : 0;
        ExpectSameAsReference(
            s,
            [&](bool r, auto& x) {
                // With a shift of 1 the pixel at i + 1 reads what was just written at i. A path
                // that loads a whole vector before it stores would see the old values there and
                // differ from the reference.
                MK_CALL(r, AlphaBlendL08ToL08, x.a.p(), x.d.p(), 800, 1, so, 0, x.a.p(), 800, 1, d, 0, 200, 1, true, 400,
                        1, true);
                MK_CALL(r, AlphaBlendL12ToL12, x.b.p(), 800, 1, so, 0, x.d.p(), 800, 1, d, 0, x.b.p(), 800, 1, d, 0, 100,
                        0, false, 400, 1, true);
                MK_CALL(r, AlphaBlendTRCToTRC, x.c.p(), 800, 1, so, 0, x.c.p(), 800, 1, d, 0, 255, 400, 1, true);
                // Here the overlap is between mask and destination: the density written at one
                // pixel becomes part of the mask for a later one when the shift is positive.
                MK_CALL(r, AlphaBlendDensityToL08, 9, x.a.p(), 800, 1, so, 0, x.a.p(), 800, 1, d, 0, 255, 400, 1, true);
            },
            "shift " + std::to_string(shift));
    }
}

// Pins the results at the ends of the weight range with literal numbers, so a mistake shared by
// the kernels and the reference model would still be noticed.
TEST(MathKitBlends, WeightsAtTheirEnds)
{
    ForEachPath([](KernelPath) {
        std::vector<uint8_t> full(40, 255);
        std::vector<uint8_t> dst(40, 200);
        // The mask is full but the opacity is 0, so the weight is 0 whatever the mask holds.
        AlphaBlendDensityToL08(17, full.data(), 40, 1, 0, 0, dst.data(), 40, 1, 0, 0, 0, 40, 1, true);
        EXPECT_EQ(std::count(dst.begin(), dst.end(), 200), 40) << "weight 0 changes nothing";
        AlphaBlendDensityToL08(17, full.data(), 40, 1, 0, 0, dst.data(), 40, 1, 0, 0, 255, 40, 1, true);
        EXPECT_EQ(std::count(dst.begin(), dst.end(), 17), 40) << "weight 255 gives the target";

        // 200 toward 0 with a = 128: 200 + trunc(-200 * 128 / 255) = 100.
        std::vector<uint8_t> half(40, 128);
        std::fill(dst.begin(), dst.end(), 200);
        // The exact step is -100.39. Truncating toward zero makes it -100 and the result 100;
        // rounding down would make it -101 and the result 99.
        AlphaBlendDensityToL08(0, half.data(), 40, 1, 0, 0, dst.data(), 40, 1, 0, 0, 255, 40, 1, true);
        EXPECT_EQ(std::count(dst.begin(), dst.end(), 100), 40);

        std::vector<uint16_t> d12(40, 4000);
        // The mask stays 8-bit for 12-bit pixels. At weight 255 the step is 95 * 255 / 255 = 95,
        // so 4000 lands exactly on 4095.
        AlphaBlendDensityToL12(4095, full.data(), 40, 1, 0, 0, d12.data(), 40, 1, 0, 0, 255, 40, 1, true);
        EXPECT_EQ(std::count(d12.begin(), d12.end(), 4095), 40);
    });
}

// The top byte of a destination pixel must survive a blend, whether the weight comes from the
// source's alpha or from a separate mask.
TEST(MathKitBlends, ColourBlendsKeepTheDestinationAlpha)
{
    ForEachPath([](KernelPath) {
        std::vector<uint32_t> src(20, 0x00FFFFFFu);  // source alpha 0
        std::vector<uint32_t> dst(20, 0x7F102030u);
        AlphaBlendTRCToTRC(src.data(), 20, 1, 0, 0, dst.data(), 20, 1, 0, 0, 255, 20, 1, true);
        EXPECT_EQ(std::count(dst.begin(), dst.end(), 0x7F102030u), 20);
        std::fill(src.begin(), src.end(), 0xFFFFFFFFu);
        AlphaBlendTRCToTRC(src.data(), 20, 1, 0, 0, dst.data(), 20, 1, 0, 0, 255, 20, 1, true);
        EXPECT_EQ(std::count(dst.begin(), dst.end(), 0x7FFFFFFFu), 20) << "colour taken, alpha kept";

        std::vector<uint8_t> mask(20, 255);
        std::vector<uint32_t> d(20, 0x40000000u);
        // The top byte of the colour is 0 and that of the destination 0x40, so a kernel that
        // stored the colour's top byte would be caught by the second check below. Inverted means
        // that a mask of 255 gives weight 0 and a mask of 0 gives the full weight.
        AlphaBlendColorToTRCInverted(0x00ABCDEFu, mask.data(), 20, 1, 0, 0, d.data(), 20, 1, 0, 0, 255, 20, 1, true);
        EXPECT_EQ(std::count(d.begin(), d.end(), 0x40000000u), 20) << "inverted mask 255 changes nothing";
        std::fill(mask.begin(), mask.end(), 0);
        AlphaBlendColorToTRCInverted(0x00ABCDEFu, mask.data(), 20, 1, 0, 0, d.data(), 20, 1, 0, 0, 255, 20, 1, true);
        EXPECT_EQ(std::count(d.begin(), d.end(), 0x40ABCDEFu), 20) << "inverted mask 0 sets the colour";
    });
}

// Starting from 0, a pixel changes exactly when its weight is not 0: weight 1 gives 255 * 1 / 255
// = 1 in 8 bits and 4095 * 1 / 255 = 16 in 12 bits. Comparing the changed pixels thus compares
// where the two widths have a non-zero weight.
TEST(MathKitBlends, DensityKernelsOfBothWidthsChangeTheSamePixels)
{
    ForEachPath([](KernelPath) {
        Seed(5);
        std::vector<uint8_t> mask(300);
        for (auto& m : mask) m = RandomByte();
        // The mask is drawn before this call, so the random opacity at the end of the list does
        // not alter it.
        for (uint8_t o : Opacities()) {
            std::vector<uint8_t> d8(300, 0);
            std::vector<uint16_t> d12(300, 0);
            AlphaBlendDensityToL08(255, mask.data(), 300, 1, 0, 0, d8.data(), 300, 1, 0, 0, o, 300, 1, true);
            AlphaBlendDensityToL12(4095, mask.data(), 300, 1, 0, 0, d12.data(), 300, 1, 0, 0, o, 300, 1, true);
            for (size_t i = 0; i < 300; ++i) EXPECT_EQ(d8[i] != 0, d12[i] != 0) << i << " opacity " << int{o};
        }
    });
}

TEST(MathKitBlends, SeparationBlendRules)
{
    ForEachPath([](KernelPath) {
        // everywhere = 0 skips source pixels of 0 even under a full mask.
        std::vector<uint8_t> src(40, 0);
        // The single non-zero source pixel shows that the mask is really applied: with weight 255
        // it moves 50 to 90, while its neighbours stay at 50.
        src[5] = 90;
        std::vector<uint8_t> mask(40, 255);
        std::vector<uint8_t> dst(40, 50);
        AlphaBlendL08ToL08(src.data(), mask.data(), 40, 1, 0, 0, dst.data(), 40, 1, 0, 0, 255, 0, false, 40, 1, true);
        for (size_t i = 0; i < 40; ++i) EXPECT_EQ(dst[i], i == 5 ? 90 : 50) << i;

        // A two-level result of 1 becomes full: d = 0 toward 255 with a = trunc(1 * 255 / 255) = 1.
        std::fill(src.begin(), src.end(), 255);
        std::fill(mask.begin(), mask.end(), 1);
        std::fill(dst.begin(), dst.end(), 0);
        AlphaBlendL08ToL08(src.data(), mask.data(), 40, 1, 0, 0, dst.data(), 40, 1, 0, 0, 255, 1, true, 40, 1, true);
        EXPECT_EQ(std::count(dst.begin(), dst.end(), 255), 40);
        // A source of 255 and not 4095, because weight 1 then gives exactly 255 * 1 / 255 = 1, the
        // smallest non-zero result; 4095 would already give 16. Full in this width is 4095.
        std::vector<uint16_t> s12(40, 255);
        std::vector<uint16_t> d12(40, 0);
        AlphaBlendL12ToL12(s12.data(), mask.data(), 40, 1, 0, 0, d12.data(), 40, 1, 0, 0, 255, 1, true, 40, 1, true);
        EXPECT_EQ(std::count(d12.begin(), d12.end(), 4095), 40);
    });
}

TEST(MathKitBlends, PostApplyAlphaValues)
{
    ForEachPath([](KernelPath) {
        std::vector<uint8_t> mask(40, 255);
        std::vector<uint8_t> v8(40);
        std::vector<uint16_t> v16(40);
        for (size_t i = 0; i < 40; ++i) {
            // The largest values are 39 * 6 = 234 and 39 * 100 = 3900, so the first fits a byte
            // and the second 12 bits. A mask of 255 must return both arrays unchanged.
            v8[i] = static_cast<uint8_t>(i * 6);
            v16[i] = static_cast<uint16_t>(i * 100);
        }
        const auto k8 = v8;
        const auto k16 = v16;
        PostApplyAlpha(mask.data(), v8.data(), 40);
        PostApplyAlpha(mask.data(), v16.data(), 40);
        EXPECT_EQ(v8, k8);
        EXPECT_EQ(v16, k16);
        std::fill(mask.begin(), mask.end(), 128);
        // With a mask of 128, 255 becomes 255 * 128 / 255 = 128, and 1 becomes 0.5, which
        // truncates to 0. Rounding to nearest could give 1 instead.
        std::vector<uint8_t> ends(40, 255);
        ends[7] = 1;
        PostApplyAlpha(mask.data(), ends.data(), 40);
        EXPECT_EQ(ends[0], 128);
        EXPECT_EQ(ends[7], 0);
        // A null mask must leave the values alone. Had the mask of 128 been applied a second time,
        // the 128 would have become 64.
        PostApplyAlpha(nullptr, ends.data(), 40);
        EXPECT_EQ(ends[0], 128);
    });
}

TEST(MathKitBlends, TwelveBitWeightOfColours)
{
    ForEachPath([](KernelPath) {
        std::vector<uint16_t> v(20, 4095);
        // 15 is less than one step of an 8-bit weight (15 * 255 / 4095 = 0.93), so it truncates to
        // 0 and pixel 3 keeps its old colour, while 4095 counts as full weight.
        v[3] = 15;
        std::vector<uint32_t> d(20, 0x80000000u);
        AlphaBlendL12ToTRC(v.data(), 20, 1, 0, 0, 0x00C0FFEEu, d.data(), 20, 1, 0, 0, 255, 20, 1, true);
        for (size_t i = 0; i < 20; ++i) EXPECT_EQ(d[i], i == 3 ? 0x80000000u : 0x80C0FFEEu) << i;
    });
}

// One buffer, the destination one row below the source, bottom to top: every source row is
// read before it is overwritten, so the result is a copy of the snapshot.
template <class T>
void ExpectRowShiftCopiesTheSnapshot(T (*fill)())
{
    ForEachPath([&](KernelPath path) {
        Seed(9);
        Buf<T> b = MakeBuf<T>({50, 6, 0, 0}, fill);
        const auto snapshot = b.data;
        // Full mask and full opacity turn the blend into a plain copy, so the expected pixels can
        // be read straight from the snapshot.
        std::vector<uint8_t> mask(50 * 6, 255);
        // The rectangle is 5 rows high in a buffer of 6, so the destination rows 1 ... 5 just fit.
        // Row 4 goes to row 5 first; from top to bottom, row 0 would be copied into all the rows
        // below it.
        if constexpr (sizeof(T) == 1) {
            MotionCopyL08ToL08(b.p(), 50, 6, 0, 0, mask.data(), 50, 6, 0, 0, b.p(), 50, 6, 0, 1, 255, false, 50, 5,
                               MotionCopyMode_BottomUpLeftRight, true);
        } else if constexpr (sizeof(T) == 2) {
            MotionCopyL12ToL12(b.p(), 50, 6, 0, 0, mask.data(), 50, 6, 0, 0, b.p(), 50, 6, 0, 1, 255, false, 50, 5,
                               MotionCopyMode_BottomUpLeftRight, true);
        } else {
            MotionCopyTRCWithAlphaBufferToTRC(b.p(), 50, 6, 0, 0, mask.data(), 50, 6, 0, 0, b.p(), 50, 6, 0, 1, 255, 50,
                                              5, MotionCopyMode_BottomUpLeftRight, true);
        }
        for (size_t i = 0; i < 50 * 6; ++i) {
            // Row 0 is no destination and keeps its contents. From index 50 on, a pixel holds what
            // stood one row of 50 elements earlier.
            T expected = i < 50 ? snapshot[i] : snapshot[i - 50];
            if constexpr (sizeof(T) == 4) {
                expected = (expected & 0x00FFFFFFu) | (snapshot[i] & 0xFF000000u);  // alpha stays
            }
            // A failed ASSERT returns from the lambda alone, so the first mismatch ends this path
            // while ForEachPath goes on to the next and still restores the path choice.
            ASSERT_EQ(b.data[i], expected) << i << " on " << PathName(path);
        }
    });
}

TEST(MathKitMotionCopy, RowShiftBottomUpCopiesTheSnapshot)
{
    ExpectRowShiftCopiesTheSnapshot<uint8_t>(&RandomByte);
    // Some of these values exceed 4095, and at weight 255 they too must arrive unchanged and not
    // be cut to 12 bits.
    ExpectRowShiftCopiesTheSnapshot<uint16_t>(&RandomL12);
    ExpectRowShiftCopiesTheSnapshot<uint32_t>(&RandomColour);
}

TEST(MathKitMotionCopy, InRowShiftsFollowTheModesOrder)
{
    // Shifts to both sides, since the direction within a row decides the outcome: moving right by
    // 1, left to right spreads the first pixel and right to left copies the row; moving left it is
    // the reverse. 250 + 33 stays below the stride of 300, so nothing is clipped.
    for (int shift : {1, 2, 7, 33, -1, -2, -7, -33}) {
        Seed(static_cast<uint32_t>(shift + 100));
        const Scene<uint8_t, uint16_t, uint32_t, uint8_t> s{Bytes({300, 4, 0, 0}), Words({300, 4, 0, 0}),
                                                            Colours({300, 4, 0, 0}), Bytes({300, 4, 0, 0})};
        const uint32_t sx = shift < 0 ? static_cast<uint32_t>(-shift) : 0;
        const uint32_t dx = shift > 0 ? static_cast<uint32_t>(shift) : 0;
        for (_EMotionCopyMode mode : kModes) {
            // 255 copies outright, while 140 mixes source and destination, so that a pixel read
            // too late also shows in blended values.
            for (uint8_t o : {uint8_t{255}, uint8_t{140}}) {
                ExpectSameAsReference(
                    s,
                    [&](bool r, auto& x) {
                        MK_CALL(r, MotionCopyL08ToL08, x.a.p(), 300, 4, sx, 0, x.d.p(), 300, 4, 0, 0, x.a.p(), 300, 4,
                                dx, 0, o, false, 250, 4, mode, true);
                        // The 12-bit call runs with twoLevel true and the 8-bit one with false,
                        // which covers both settings over an overlap. The mask origin stays at 0
                        // while source and destination move.
                        MK_CALL(r, MotionCopyL12ToL12, x.b.p(), 300, 4, sx, 0, x.d.p(), 300, 4, 0, 0, x.b.p(), 300, 4,
                                dx, 0, o, true, 250, 4, mode, true);
                        MK_CALL(r, MotionCopyTRCWithAlphaBufferToTRC, x.c.p(), 300, 4, sx, 0, x.d.p(), 300, 4, 0, 0,
                                x.c.p(), 300, 4, dx, 0, o, 250, 4, mode, true);
                    },
                    "shift " + std::to_string(shift) + " mode " + std::to_string(mode));
            }
        }
    }
}

// Left to right, pixel 1 takes the 1 from pixel 0, pixel 2 then takes it from pixel 1, and so on
// through the 99 pixels. A path that loaded a vector first would leave 1, 1, 2, 3 instead.
TEST(MathKitMotionCopy, ModeZeroShiftedRightSpreadsTheFirstPixel)
{
    ForEachPath([](KernelPath) {
        std::vector<uint8_t> row(100);
        for (size_t i = 0; i < 100; ++i) row[i] = static_cast<uint8_t>(i + 1);
        std::vector<uint8_t> mask(100, 255);
        MotionCopyL08ToL08(row.data(), 100, 1, 0, 0, mask.data(), 100, 1, 0, 0, row.data(), 100, 1, 1, 0, 255, false,
                           99, 1, MotionCopyMode_TopDownLeftRight, true);
        EXPECT_EQ(std::count(row.begin(), row.end(), 1), 100);
    });
}

TEST(MathKitMotionCopy, ModesOutsideTheTableProcessNothing)
{
    ForEachPath([](KernelPath) {
        std::vector<uint8_t> src(40, 200);
        std::vector<uint8_t> mask(40, 255);
        std::vector<uint8_t> dst(40, 3);
        // Mask and opacity are full, so a processed pixel would turn from 3 to 200; a single
        // changed element makes the count below fall short of 40.
        for (int mode : {4, -1, 100}) {
            MotionCopyL08ToL08(src.data(), 40, 1, 0, 0, mask.data(), 40, 1, 0, 0, dst.data(), 40, 1, 0, 0, 255, false,
                               40, 1, static_cast<_EMotionCopyMode>(mode), true);
        }
        EXPECT_EQ(std::count(dst.begin(), dst.end(), 3), 40);
    });
}
