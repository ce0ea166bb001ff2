// Whole-domain sweeps (label "exhaustive"): the division by 255 and 65025 in scalar and vector
// form, the colour rescale's and Lighter's reciprocal divisions, the factor division of the
// blends below full opacity, the 8-bit blend over all (t, d, a) and (t, m, d) at a few opacities,
// PostApplyAlpha's double form against the integer division, the tone weights, and
// Darker/Lighter over every value and mask value, and the colour density of every colour.
#include <gtest/gtest.h>

#include <numeric>

#include "Basic/APP/MathKit/tests/DivisionProbe.h"
#include "Basic/APP/MathKit/tests/SceneSupport.h"
#include "Basic/APP/MathKit/detail/Arith.h"
#include "Basic/APP/MathKit/tests/reference/Reference.h"

using namespace mktest;
using mathkit::detail::DivTrunc255;
using mathkit::detail::DivTrunc65025;
using mathkit::detail::kDivDomain;

TEST(MathKitExhaustive, ScalarDivisionsTruncateTowardZero)
{
    constexpr int32_t kProducts = 65535 * 255;
    for (int32_t x = -kProducts; x <= kProducts; ++x) {
        if (DivTrunc255(x) != x / 255) FAIL() << x;
    }
    for (int32_t x = -kDivDomain; x <= kDivDomain; ++x) {
        if (DivTrunc65025(x) != x / 65025) FAIL() << x;
    }
}

TEST(MathKitExhaustive, VectorDivisionsCoverTheirDomains)
{
    std::vector<uint32_t> in32(((kDivDomain + 1) + 15) / 16 * 16);
    std::iota(in32.begin(), in32.end(), 0u);
    for (size_t i = kDivDomain; i < in32.size(); ++i) in32[i] = kDivDomain;  // padding: the top of the domain
    std::vector<uint16_t> in16(65536);
    std::iota(in16.begin(), in16.end(), 0);
    std::vector<uint32_t> out32(in32.size());
    std::vector<uint16_t> out16(in16.size());
    auto check = [&](const char* isa) {
        for (size_t i = 0; i < in32.size(); ++i) ASSERT_EQ(out32[i], in32[i] / 255) << isa << " " << in32[i];
        for (size_t i = 0; i < in16.size(); ++i) ASSERT_EQ(out16[i], in16[i] / 255) << isa << " " << in16[i];
    };
    Div255Lanes32Sse2(in32.data(), out32.data(), in32.size());
    Div255Lanes16Sse2(in16.data(), out16.data(), in16.size());
    check("SSE2");
    if (mathkit::detail::KernelPathSupported(KernelPath::Avx2)) {
        std::fill(out32.begin(), out32.end(), 0);
        std::fill(out16.begin(), out16.end(), 0);
        Div255Lanes32Avx2(in32.data(), out32.data(), in32.size());
        Div255Lanes16Avx2(in16.data(), out16.data(), in16.size());
        check("AVX2");
    }
}

// The colour rescale's division by a luminance: every numerator 0 ... 65535 over every divisor
// 1 ... 255, through the reciprocal of each instruction set.
TEST(MathKitExhaustive, ReciprocalDivisionOfEveryQuotient)
{
    std::vector<uint32_t> in(65536);
    std::iota(in.begin(), in.end(), 0u);
    std::vector<uint32_t> out(in.size());
    const bool avx2 = mathkit::detail::KernelPathSupported(KernelPath::Avx2);
    for (uint32_t d = 1; d <= 255; ++d) {
        DivSmallLanesSse2(in.data(), d, out.data(), in.size());
        for (size_t i = 0; i < in.size(); ++i) ASSERT_EQ(out[i], in[i] / d) << "SSE2 " << in[i] << " / " << d;
        if (!avx2) continue;
        std::fill(out.begin(), out.end(), 0);
        DivSmallLanesAvx2(in.data(), d, out.data(), in.size());
        for (size_t i = 0; i < in.size(); ++i) ASSERT_EQ(out[i], in[i] / d) << "AVX2 " << in[i] << " / " << d;
    }
}

// Lighter's division of m * o * w by 65025: every numerator 0 ... 65025 * 256 (w is at most
// 256), through the product of each instruction set.
TEST(MathKitExhaustive, ReciprocalDivisionBy65025)
{
    constexpr uint32_t kTop = 65025 * 256;
    std::vector<uint32_t> in((kTop + 1 + 15) / 16 * 16, kTop);  // padding: the top of the domain
    std::iota(in.begin(), in.begin() + kTop + 1, 0u);
    std::vector<uint32_t> out(in.size());
    Div65025LanesSse2(in.data(), out.data(), in.size());
    for (size_t i = 0; i < in.size(); ++i) ASSERT_EQ(out[i], in[i] / 65025) << "SSE2 " << in[i];
    if (!mathkit::detail::KernelPathSupported(KernelPath::Avx2)) return;
    std::fill(out.begin(), out.end(), 0);
    Div65025LanesAvx2(in.data(), out.data(), in.size());
    for (size_t i = 0; i < in.size(); ++i) ASSERT_EQ(out[i], in[i] / 65025) << "AVX2 " << in[i];
}

// Below opacity 255 the rows divide by 255 through the factor 257 a + 1 of each weight a of
// 0 ... 254: its multiply-high alone for 8-bit values, with one remainder step for every
// 16-bit value.
TEST(MathKitExhaustive, FactorDivisionOfEveryValueAndWeight)
{
    std::vector<uint16_t> in(65536);
    std::iota(in.begin(), in.end(), 0);
    std::vector<uint16_t> high(in.size());
    std::vector<uint16_t> wide(in.size());
    const bool avx2 = mathkit::detail::KernelPathSupported(KernelPath::Avx2);
    for (uint16_t a = 0; a <= 254; ++a) {
        auto check = [&](const char* isa) {
            for (uint32_t x = 0; x < 65536; ++x) {
                ASSERT_EQ(wide[x], x * a / 255) << isa << " " << x << " * " << a;
                if (x < 256) {
                    ASSERT_EQ(high[x], x * a / 255) << isa << " " << x << " * " << a;
                }
            }
        };
        FactorDivLanesSse2(in.data(), a, high.data(), wide.data(), in.size());
        check("SSE2");
        if (!avx2) continue;
        std::fill(high.begin(), high.end(), 0);
        std::fill(wide.begin(), wide.end(), 0);
        FactorDivLanesAvx2(in.data(), a, high.data(), wide.data(), in.size());
        check("AVX2");
    }
}

// Every (t, a) pair is one row of 256 destination values d: d + trunc((t - d) * a / 255).
TEST(MathKitExhaustive, EightBitBlendOfEveryTriple)
{
    const uint32_t rows = 256 * 256;
    std::vector<uint8_t> target(rows * 256);
    std::vector<uint8_t> weight(rows * 256);
    std::vector<uint8_t> line(rows * 256);
    for (uint32_t r = 0; r < rows; ++r) {
        for (uint32_t d = 0; d < 256; ++d) {
            target[r * 256 + d] = static_cast<uint8_t>(r >> 8);
            weight[r * 256 + d] = static_cast<uint8_t>(r);
            line[r * 256 + d] = static_cast<uint8_t>(d);
        }
    }
    ForEachPath([&](KernelPath path) {
        std::vector<uint8_t> dst = line;
        // At opacity 255 the mask weight trunc(m * 255 / 255) is m itself.
        AlphaBlendL08ToL08(target.data(), weight.data(), 256, rows, 0, 0, dst.data(), 256, rows, 0, 0, 255, 1, false,
                           256, rows, true);
        for (uint32_t r = 0; r < rows; ++r) {
            for (uint32_t d = 0; d < 256; ++d) {
                const int expected = static_cast<int>(d) + (static_cast<int>(r >> 8) - static_cast<int>(d)) *
                                                               static_cast<int>(r & 0xFF) / 255;
                ASSERT_EQ(dst[r * 256 + d], expected) << "t " << (r >> 8) << " a " << (r & 0xFF) << " d " << d << " "
                                                      << PathName(path);
            }
        }
    });
}

// Every (t, m) pair is one row of 256 destination values d at opacities below 255, where the
// weight trunc(m * o / 255) and the blend come from factors, plain and two-level.
TEST(MathKitExhaustive, EightBitMaskBlendOfEveryTripleBelowFullOpacity)
{
    const uint32_t rows = 256 * 256;
    std::vector<uint8_t> target(rows * 256);
    std::vector<uint8_t> mask(rows * 256);
    std::vector<uint8_t> line(rows * 256);
    for (uint32_t r = 0; r < rows; ++r) {
        for (uint32_t d = 0; d < 256; ++d) {
            target[r * 256 + d] = static_cast<uint8_t>(r >> 8);
            mask[r * 256 + d] = static_cast<uint8_t>(r);
            line[r * 256 + d] = static_cast<uint8_t>(d);
        }
    }
    for (int o : {1, 128, 200, 254}) {
        for (bool twoLevel : {false, true}) {
            ForEachPath([&](KernelPath path) {
                std::vector<uint8_t> dst = line;
                AlphaBlendL08ToL08(target.data(), mask.data(), 256, rows, 0, 0, dst.data(), 256, rows, 0, 0,
                                   static_cast<uint8_t>(o), 1, twoLevel, 256, rows, true);
                for (uint32_t r = 0; r < rows; ++r) {
                    const int t = static_cast<int>(r >> 8);
                    const int a = static_cast<int>(r & 0xFF) * o / 255;
                    for (int d = 0; d < 256; ++d) {
                        const int blend = d + (t - d) * a / 255;
                        ASSERT_EQ(dst[r * 256 + d], twoLevel ? (blend != 0 ? 255 : 0) : blend)
                            << "t " << t << " m " << (r & 0xFF) << " o " << o << " d " << d
                            << (twoLevel ? " two-level " : " ") << PathName(path);
                    }
                }
            });
        }
    }
}

// Every 12-bit source s (a row each) and mask m against destinations 0, 1 and 4095 at
// opacities below 255, two-level and plain: the two-level rows decide a result of 0 without the
// blend. Rows of 768 pixels keep every pixel in whole vectors.
TEST(MathKitExhaustive, TwelveBitMaskBlendOfEverySourceAndMaskBelowFullOpacity)
{
    const uint32_t rows = 4096;
    const uint32_t width = 256 * 3;
    const uint16_t kDst[] = {0, 1, 4095};
    std::vector<uint16_t> source(rows * width);
    std::vector<uint8_t> mask(rows * width);
    std::vector<uint16_t> line(rows * width);
    for (uint32_t i = 0; i < rows * width; ++i) {
        source[i] = static_cast<uint16_t>(i / width);
        mask[i] = static_cast<uint8_t>(i % width / 3);
        line[i] = kDst[i % 3];
    }
    for (int o : {1, 128, 200, 254}) {
        for (bool twoLevel : {false, true}) {
            ForEachPath([&](KernelPath path) {
                std::vector<uint16_t> dst = line;
                AlphaBlendL12ToL12(source.data(), mask.data(), width, rows, 0, 0, dst.data(), width, rows, 0, 0,
                                   static_cast<uint8_t>(o), 1, twoLevel, width, rows, true);
                for (uint32_t i = 0; i < rows * width; ++i) {
                    const int s = source[i];
                    const int a = mask[i] * o / 255;
                    const int d = line[i];
                    const int blend = d + (s - d) * a / 255;
                    ASSERT_EQ(dst[i], twoLevel ? (blend != 0 ? 4095 : 0) : blend)
                        << "s " << s << " m " << int{mask[i]} << " o " << o << " d " << d
                        << (twoLevel ? " two-level " : " ") << PathName(path);
                }
            });
        }
    }
}

// The double-precision product equals the integer division for every mask and value, which
// lets the vector rows use the integer form; the kernels match both.
TEST(MathKitExhaustive, PostApplyAlphaOverEveryMaskAndValue)
{
    for (int m = 0; m < 256; ++m) {
        for (int v = 0; v < 65536; ++v) {
            if (ref::PostApplyAlphaDouble(m, v) != m * v / 255) FAIL() << m << " " << v;
        }
    }
    std::vector<uint8_t> mask(256 * 65536);
    std::vector<uint16_t> values(mask.size());
    std::vector<uint8_t> bytes(mask.size());
    for (size_t i = 0; i < mask.size(); ++i) {
        mask[i] = static_cast<uint8_t>(i >> 16);
        values[i] = static_cast<uint16_t>(i);
        bytes[i] = static_cast<uint8_t>(i);
    }
    ForEachPath([&](KernelPath path) {
        std::vector<uint16_t> v16 = values;
        std::vector<uint8_t> v8 = bytes;
        PostApplyAlpha(mask.data(), v16.data(), static_cast<uint32_t>(v16.size()));
        PostApplyAlpha(mask.data(), v8.data(), static_cast<uint32_t>(v8.size()));
        for (size_t i = 0; i < mask.size(); ++i) {
            ASSERT_EQ(v16[i], mask[i] * values[i] / 255) << i << " " << PathName(path);
            ASSERT_EQ(v8[i], mask[i] * bytes[i] / 255) << i << " " << PathName(path);
        }
    });
}

TEST(MathKitExhaustive, ToneWeightsSumToTheFullValueBelowTheTop)
{
    for (int v = 0; v < 255; ++v) EXPECT_EQ(ref::LowL08(v) + ref::MiddleL08(v) + ref::HighL08(v), 255) << v;
    for (int v = 0; v < 4095; ++v) EXPECT_EQ(ref::LowL12(v) + ref::MiddleL12(v) + ref::HighL12(v), 4095) << v;
    for (int v = 0; v < 256; ++v) EXPECT_EQ(ref::LowTRC(v) + ref::MiddleTRC(v) + ref::HighTRC(v), 255) << v;
    // At the top the middle weight alone is -1; the summed weight is taken as 0.
    EXPECT_EQ(ref::MiddleL08(255), -1);
    EXPECT_EQ(ref::WeightsL08(255, {false, true, false}), 0);
    EXPECT_EQ(ref::WeightsL12(4095, {false, true, false}), 0);
}

// Every value against every mask value, for each range selection and a few opacities.
TEST(MathKitExhaustive, DarkerAndLighterOverEveryValueAndMask)
{
    const uint32_t values12 = 4096 + 64;  // the 12-bit range and a few values beyond it
    std::vector<uint8_t> mask8(256 * 256);
    std::vector<uint8_t> v8(256 * 256);
    std::vector<uint8_t> mask12(values12 * 256);
    std::vector<uint16_t> v12(values12 * 256);
    for (uint32_t m = 0; m < 256; ++m) {
        for (uint32_t v = 0; v < 256; ++v) {
            mask8[m * 256 + v] = static_cast<uint8_t>(m);
            v8[m * 256 + v] = static_cast<uint8_t>(v);
        }
        for (uint32_t v = 0; v < values12; ++v) {
            mask12[m * values12 + v] = static_cast<uint8_t>(m);
            v12[m * values12 + v] = static_cast<uint16_t>(v < 4096 ? v : 4096 + (v - 4096) * 961);
        }
    }
    for (int bits = 0; bits < 8; ++bits) {
        const bool ranges[3] = {(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0};
        for (uint8_t o : {uint8_t{255}, uint8_t{254}, uint8_t{128}, uint8_t{1}}) {
            const Scene<uint8_t, uint8_t, uint8_t, uint16_t> s{{mask8, {256, 256, 0, 0}},
                                                               {v8, {256, 256, 0, 0}},
                                                               {mask12, {values12, 256, 0, 0}},
                                                               {v12, {values12, 256, 0, 0}}};
            ExpectSameAsReference(
                s,
                [&](bool r, auto& x) {
                    MK_CALL(r, DarkerL08WithAlpha, MK_BUF(x.a), MK_BUF(x.b), o, 256, 256, ranges);
                    MK_CALL(r, DarkerL12WithAlpha, MK_BUF(x.c), MK_BUF(x.d), o, values12, 256, ranges);
                },
                "Darker, ranges " + std::to_string(bits) + " opacity " + std::to_string(o));
            ExpectSameAsReference(
                s,
                [&](bool r, auto& x) {
                    MK_CALL(r, LighterL08WithAlpha, MK_BUF(x.a), MK_BUF(x.b), o, 256, 256, ranges);
                    MK_CALL(r, LighterL12WithAlpha, MK_BUF(x.c), MK_BUF(x.d), o, values12, 256, ranges);
                },
                "Lighter, ranges " + std::to_string(bits) + " opacity " + std::to_string(o));
        }
    }
}

// Every colour (alpha 0x5A) under a few mask values, opacities and range selections.
TEST(MathKitExhaustive, ColourToneOverEveryColour)
{
    const uint32_t n = 1u << 24;
    Scene<uint8_t, uint32_t> s{{std::vector<uint8_t>(n), {4096, 4096, 0, 0}}, {std::vector<uint32_t>(n), {4096, 4096, 0, 0}}, {}, {}};
    for (uint32_t i = 0; i < n; ++i) s.b.data[i] = 0x5A000000u | i;
    const bool selections[][3] = {{true, true, true}, {true, false, false}, {false, true, true}};
    struct Setting {
        uint8_t mask;
        uint8_t opacity;
        int selection;
    };
    const Setting settings[] = {{255, 255, 0}, {200, 100, 0}, {255, 255, 1}, {77, 255, 2}, {255, 128, 2}};
    for (const Setting& st : settings) {
        std::fill(s.a.data.begin(), s.a.data.end(), st.mask);
        for (bool darker : {true, false}) {
            ExpectSameAsReference(
                s,
                [&](bool r, auto& x) {
                    if (darker) MK_CALL(r, DarkerTRCWithAlpha, MK_BUF(x.a), MK_BUF(x.b), st.opacity, 4096, 4096, selections[st.selection]);
                    else MK_CALL(r, LighterTRCWithAlpha, MK_BUF(x.a), MK_BUF(x.b), st.opacity, 4096, 4096, selections[st.selection]);
                },
                std::string(darker ? "Darker" : "Lighter") + " TRC, mask " + std::to_string(st.mask));
        }
    }
}

// The density of every colour into an 8-bit row, as the vector rows take it from packed
// luminance sums: at full brush and opacity each target byte is 255 - Luminance, and below full
// opacity the blend of an 8-bit target toward it.
TEST(MathKitExhaustive, ColourDensityOfEveryColour)
{
    const uint32_t n = 1u << 24;
    Scene<uint8_t, uint8_t, uint32_t> s{{std::vector<uint8_t>(n, 255), {4096, 4096, 0, 0}},
                                        {std::vector<uint8_t>(n), {4096, 4096, 0, 0}},
                                        {std::vector<uint32_t>(n), {4096, 4096, 0, 0}},
                                        {}};
    for (uint32_t i = 0; i < n; ++i) {
        s.b.data[i] = static_cast<uint8_t>(i * 37u);
        s.c.data[i] = 0xA5000000u | i;
    }
    for (uint8_t opacity : {255, 200}) {
        for (bool twoLevel : {false, true}) {
            ExpectSameAsReference(
                s,
                [&](bool r, auto& x) {
                    MK_CALL(r, TransferToneTRCToL08, x.a.p(), 0, MK_GEO(x.a), x.c.p(), x.b.p(), MK_GEO(x.b), opacity,
                            twoLevel, 4096, 4096);
                },
                "TransferToneTRCToL08, opacity " + std::to_string(opacity) + (twoLevel ? ", two-level" : ""));
        }
    }
}
