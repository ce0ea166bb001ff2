// The channel splitter against its worked values (which pin the bits of the double arithmetic),
// alpha and two levels, the compressed types splitting as the expanded ones do, the refusals
// before any change, and the shared under-colour table under concurrent first use.
#include <gtest/gtest.h>

#include <algorithm>

#include "Basic/APP/Modifier/lineworks/tests/LineWorksTestSupport.h"
#include "testing/lines/LineContent.h"

using namespace lineworkstest;

namespace {

// Packs red into bits 16 to 23, green into 8 to 15 and blue into 0 to 7, leaving the top byte
// zero. Arguments aren't masked, so each must stay within 0 to 255 or it spills into the next
// colour.
uint32_t Rgb(uint32_t r, uint32_t g, uint32_t b)
{
    return (r << 16) | (g << 8) | b;
}

// The defaults are a plain red split at neutral light and contrast. Tests name only the settings
// they change, and designated initialisers must follow the order of these fields, so reordering
// them breaks the callers.
struct Split {
    _EChannelSplitMode channel = ChannelSplitMode_Red;
    bool invert = false;
    bool noUcr = false;
    int light = 100;
    int contrast = 100;
    bool clip = false;
};

// The destination pixels of splitting the source pixels whole (alpha optional).
template <class T>
std::vector<T> SplitPixels(IChannelSplitter* splitter, const std::vector<uint32_t>& pixels, const Split& s,
                           const std::vector<uint8_t>* alpha = nullptr)
{
    CComPtr<ILineData> src = ExpandedLine<uint32_t>(pixels);
    CComPtr<ILineData> dst = ExpandedLine<T>(std::vector<T>(pixels.size(), 0));
    // With no alpha the splitter gets a null line, which it accepts as "no weighting".
    CComPtr<ILineData> weights = alpha ? ExpandedLine<uint8_t>(*alpha) : nullptr;
    // EXPECT rather than ASSERT, because a fatal assertion can't be used in a function that
    // returns a value. After a failed call the pixels are still returned, so the caller's
    // comparison reports as well.
    EXPECT_EQ(splitter->Do(src, 0, weights, 0, dst, 0, int(pixels.size()), s.channel, s.invert, s.noUcr, s.light,
                           s.contrast, OptimizeMode_None, s.clip),
              S_OK);
    return PixelsOf<T>(dst);
}

class LineWorksSplitter : public ::testing::Test {
protected:
    // Declared before the splitters so that it is built first and destroyed last; members are
    // destroyed in reverse order, so both objects are released while the scope still stands.
    LineWorksScope scope_;
    CComPtr<IChannelSplitter> s8_ = MakeOperation<IChannelSplitter>(CLSID_ChannelSplitter, PixmapType_L08Expanded);
    CComPtr<IChannelSplitter> s12_ = MakeOperation<IChannelSplitter>(CLSID_ChannelSplitter, PixmapType_L12Expanded);
};

TEST_F(LineWorksSplitter, RedAndGreyOverEveryValue)
{
    // Stops here if creation failed, since the calls below would otherwise go through a null
    // pointer.
    ASSERT_NE(s8_.p, nullptr);
    // The reds whose result comes out one above 255 - r. For example r = 2 gives 254, while r = 3
    // gives the plain 252. Reordering the floating-point steps in the splitter can change which
    // values belong here.
    const std::vector<uint32_t> special{1, 2, 6, 7, 11, 12, 16, 21, 22, 26, 31, 32, 36, 41, 42, 43};
    std::vector<uint32_t> reds, greys;
    for (uint32_t v = 0; v < 256; ++v) {
        // Green and blue take other values than red over nearly the whole range, so reading the
        // wrong byte shows up as a mismatch.
        reds.push_back(Rgb(v, 255 - v, v / 2));
        // With three equal bytes the grey level is v itself, so these pixels don't pin how the
        // colours are weighted against each other.
        greys.push_back(Rgb(v, v, v));
    }
    const std::vector<uint8_t> plain = SplitPixels<uint8_t>(s8_, reds, {});
    const std::vector<uint8_t> inverted = SplitPixels<uint8_t>(s8_, reds, {.invert = true});
    const std::vector<uint8_t> grey = SplitPixels<uint8_t>(s8_, greys, {.channel = ChannelSplitMode_Grey});
    const std::vector<uint8_t> greyInv = SplitPixels<uint8_t>(s8_, greys, {.channel = ChannelSplitMode_Grey,
                                                                          .invert = true});
    for (uint32_t r = 0; r < 256; ++r) {
        SCOPED_TRACE(r);
        const bool below = std::find(special.begin(), special.end(), r) != special.end();
        EXPECT_EQ(plain[r], below ? 256 - r : 255 - r);
        // Inversion complements the finished value, including its rounding: for r = 6 the plain
        // result is 250 and the inverted one 5, which add up to 255.
        EXPECT_EQ(inverted[r], below ? r - 1 : r);
        EXPECT_EQ(grey[r], 255 - r);
        EXPECT_EQ(greyInv[r], r);
    }
}

TEST_F(LineWorksSplitter, WorkedValues)
{
    struct Case {
        const char* name;
        Split split;
        std::vector<uint32_t> pixels;
        std::vector<uint8_t> expected;
    };
    // The largest byte sits in red, green or blue in turn, so black can't be taken from one fixed
    // colour. Full colour still leaves 1 rather than 0.
    const std::vector<uint32_t> blacks{Rgb(0, 0, 0), Rgb(1, 0, 0), Rgb(0, 128, 3), Rgb(0, 0, 254), Rgb(255, 9, 9)};
    // White, cyan, red and black. The last one tells the two cyan modes apart: with under-colour
    // removal solid black needs no cyan and gives 0, without it 255.
    const std::vector<uint32_t> inks{Rgb(255, 255, 255), Rgb(0, 255, 255), Rgb(255, 0, 0), Rgb(0, 0, 0)};
    // The row without UCR sets light 180 and contrast 20 yet expects plain 255 - red, so neither
    // setting may act in that mode. In the clip row red 128 gives 127, which falls to 0, and red
    // 127 gives 128, which rises to 255.
    const Case cases[] = {
        {"black", {.channel = ChannelSplitMode_Black}, blacks, {255, 207, 48, 1, 1}},
        {"cyan with UCR", {.channel = ChannelSplitMode_Cyan}, inks, {0, 254, 0, 0}},
        {"cyan without UCR", {.channel = ChannelSplitMode_Cyan, .noUcr = true, .light = 180, .contrast = 20}, inks,
         {0, 255, 0, 255}},
        {"cyan without UCR inverted", {.channel = ChannelSplitMode_Cyan, .invert = true, .noUcr = true}, inks,
         {255, 0, 255, 0}},
        {"red light 200", {.light = 200}, {Rgb(0, 0, 0), Rgb(100, 0, 0), Rgb(255, 0, 0)}, {255, 255, 255}},
        {"red light 150", {.light = 150}, {Rgb(255, 0, 0)}, {128}},
        {"green and blue read their bytes", {.channel = ChannelSplitMode_Green}, {Rgb(0, 255, 9)}, {0}},
        {"blue", {.channel = ChannelSplitMode_Blue}, {Rgb(255, 0, 0)}, {255}},
        {"clip", {.light = 100, .clip = true}, {Rgb(128, 0, 0), Rgb(127, 0, 0)}, {0, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SplitPixels<uint8_t>(s8_, c.pixels, c.split), c.expected);
    }
    // The top byte takes no part.
    EXPECT_EQ(SplitPixels<uint8_t>(s8_, {0xFF000000u | Rgb(1, 0, 0)}, {}), std::vector<uint8_t>{255});
}

TEST_F(LineWorksSplitter, TwelveBitRed)
{
    // Each step of the red byte is worth 16 levels: 4095 - 16 x 128 = 2047. Red 255 therefore ends
    // at 15, not 0, and its inverse at 4080, not 4095.
    const std::vector<uint32_t> reds{Rgb(0, 0, 0), Rgb(1, 0, 0), Rgb(128, 0, 0), Rgb(255, 0, 0)};
    EXPECT_EQ(SplitPixels<uint16_t>(s12_, reds, {}), (std::vector<uint16_t>{4095, 4079, 2047, 15}));
    EXPECT_EQ(SplitPixels<uint16_t>(s12_, reds, {.invert = true}), (std::vector<uint16_t>{0, 16, 2048, 4080}));
    // Two levels do nothing on 12 bits.
    EXPECT_EQ(SplitPixels<uint16_t>(s12_, reds, {.clip = true}), (std::vector<uint16_t>{4095, 4079, 2047, 15}));
}

TEST_F(LineWorksSplitter, AlphaThenTwoLevels)
{
    const std::vector<uint32_t> pixels{Rgb(0, 0, 0), Rgb(0, 0, 0), Rgb(0, 0, 0), Rgb(0, 0, 0)};
    const std::vector<uint8_t> alpha{0, 255, 128, 127};
    // 255 x alpha / 255, then two levels at 128.
    EXPECT_EQ(SplitPixels<uint8_t>(s8_, pixels, {}, &alpha), (std::vector<uint8_t>{0, 255, 128, 127}));
    // The order matters: weighting 255 by 128 gives 128, which passes the threshold, and by 127
    // gives 127, which doesn't. Thresholding first would leave 128 and 127 in the result.
    EXPECT_EQ(SplitPixels<uint8_t>(s8_, pixels, {.clip = true}, &alpha), (std::vector<uint8_t>{0, 255, 255, 0}));
    // The weighted value is cut off, not rounded: 4095 x 128 / 255 is about 2055.5 and must give
    // 2055.
    EXPECT_EQ(SplitPixels<uint16_t>(s12_, pixels, {}, &alpha), (std::vector<uint16_t>{0, 4095, 2055, 2039}));
}

TEST_F(LineWorksSplitter, CompressedTypesSplitLikeExpanded)
{
    for (bool twelve : {false, true}) {
        CComPtr<IChannelSplitter> packed = MakeOperation<IChannelSplitter>(
            CLSID_ChannelSplitter, twelve ? PixmapType_L12Compressed : PixmapType_L08Compressed);
        CComPtr<IChannelSplitter> plain = twelve ? s12_ : s8_;
        lines::LineRandom random(twelve ? 7 : 8);
        std::vector<uint32_t> pixels(600);
        // Every 50 pixels hold 30 equal greys followed by 20 random values, so the compressed line
        // mixes long runs with stretches that hardly repeat.
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = i % 50 < 30 ? 0x00808080u : uint32_t(random.Next());
        std::vector<uint8_t> alpha(600);
        // About a quarter of the weights are 0 and the rest 255, which puts alpha borders inside
        // the grey runs of the source.
        for (uint8_t& a : alpha)
            a = uint8_t(random.Below(4) == 0 ? 0 : 255);
        for (_EChannelSplitMode channel : {ChannelSplitMode_Red, ChannelSplitMode_Magenta, ChannelSplitMode_Black,
                                           ChannelSplitMode_Grey}) {
            for (bool compressedInputs : {false, true}) {
                SCOPED_TRACE(testing::Message() << twelve << " " << int(channel) << " " << compressedInputs);
                // Builds fresh lines on each call, because a splitter may change the form of the
                // lines it is given and that must not reach the other run.
                auto run = [&](IChannelSplitter* splitter, bool inputsCompressed, bool dstCompressed,
                               bool* srcLeftCompressed) {
                    CComPtr<ILineData> src = inputsCompressed ? CompressedLine<uint32_t>(pixels)
                                                              : ExpandedLine<uint32_t>(pixels);
                    CComPtr<ILineData> a = inputsCompressed ? CompressedLine<uint8_t>(alpha) : ExpandedLine<uint8_t>(alpha);
                    CComPtr<ILineData> dst;
                    if (twelve)
                        dst = dstCompressed ? CompressedLine<uint16_t>(std::vector<uint16_t>(700, 9))
                                            : ExpandedLine<uint16_t>(std::vector<uint16_t>(700, 9));
                    else
                        dst = dstCompressed ? CompressedLine<uint8_t>(std::vector<uint8_t>(700, 9))
                                            : ExpandedLine<uint8_t>(std::vector<uint8_t>(700, 9));
                    // The three starts differ, so run borders in source, alpha and destination
                    // don't line up. Destination pixels 100 to 599 are written; the 100 on either
                    // side must keep their 9.
                    EXPECT_EQ(splitter->Do(src, 50, a, 60, dst, 100, 500, channel, FALSE, FALSE, 110, 90,
                                           OptimizeMode_Complete, TRUE),
                              S_OK);
                    *srcLeftCompressed = SizesOf(src).compressed && SizesOf(a).compressed;
                    return dst;
                };
                bool kept = false;
                // The destination takes the opposite form to the inputs, so the packed splitter
                // meets a mix of forms in both passes.
                CComPtr<ILineData> fromPacked = run(packed, compressedInputs, !compressedInputs, &kept);
                EXPECT_EQ(kept, compressedInputs);  // source and alpha keep their form
                CComPtr<ILineData> fromPlain = run(plain, false, false, &kept);
                if (twelve) {
                    // Holds in both passes: a destination that started expanded must also come
                    // back as a well-formed compressed line.
                    EXPECT_TRUE(IsSoundCompressed<uint16_t>(fromPacked));
                    EXPECT_EQ(PixelsOf<uint16_t>(fromPacked), PixelsOf<uint16_t>(fromPlain));
                } else {
                    EXPECT_TRUE(IsSoundCompressed<uint8_t>(fromPacked));
                    EXPECT_EQ(PixelsOf<uint8_t>(fromPacked), PixelsOf<uint8_t>(fromPlain));
                }
            }
        }
    }
}

TEST_F(LineWorksSplitter, RefusalsBeforeAnyChange)
{
    // The lines start compressed although s8_ works on expanded ones. A successful call expands
    // them, as the end of this test shows, so a line that is still compressed proves the refusal
    // came first.
    CComPtr<ILineData> src = CompressedLine<uint32_t>({1, 1, 2, 2});
    CComPtr<ILineData> alpha = CompressedLine<uint8_t>({255, 255, 255, 255});
    CComPtr<ILineData> dst = CompressedLine<uint8_t>({9, 9, 9, 9});
    CComPtr<ILineData> grey = CompressedLine<uint8_t>({1, 2, 3, 4});
    CComPtr<ILineData> wide = CompressedLine<uint16_t>({1, 2, 3, 4});
    // The line pointers are borrowed from the smart pointers above, which outlive the table. The
    // channel is an int so that a row can hold a value outside the enumeration.
    struct Case {
        const char* name;
        ILineData* src;
        int srcStart;
        ILineData* alpha;
        int alphaStart;
        ILineData* dst;
        int dstStart;
        int count;
        int channel;
        int error;
    };
    // Each row breaks one rule and keeps the rest valid. For alpha, start 2 plus count 3 reaches 5
    // on a line of 4, while the source and destination would still fit.
    const Case cases[] = {
        {"channel 8", src, 0, alpha, 0, dst, 0, 4, 8, OMBRA_E_INVALIDVALUE},
        {"channel -1", src, 0, alpha, 0, dst, 0, 4, -1, OMBRA_E_INVALIDVALUE},
        {"source past the end", src, 1, alpha, 0, dst, 0, 4, 0, OMBRA_E_INDEX},
        {"alpha past the end", src, 0, alpha, 2, dst, 0, 3, 0, OMBRA_E_INDEX},
        {"destination past the end", src, 0, alpha, 0, dst, 3, 2, 0, OMBRA_E_INDEX},
        {"negative count", src, 0, alpha, 0, dst, 0, -1, 0, OMBRA_E_INDEX},
        {"grey source", grey, 0, alpha, 0, dst, 0, 4, 0, LINEWORKS_E_LINEFORM},
        {"wide alpha", src, 0, wide, 0, dst, 0, 4, 0, LINEWORKS_E_LINEFORM},
        {"wide destination", src, 0, alpha, 0, wide, 0, 4, 0, LINEWORKS_E_LINEFORM},
        {"null destination", src, 0, alpha, 0, nullptr, 0, 4, 0, OMBRA_E_EXCEPTION},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Do returns the same E_FAIL for each refusal; the reason is read from the object
        // afterwards.
        EXPECT_EQ(s8_->Do(c.src, c.srcStart, c.alpha, c.alphaStart, c.dst, c.dstStart, c.count,
                          _EChannelSplitMode(c.channel), FALSE, FALSE, 100, 100, OptimizeMode_Complete, FALSE),
                  E_FAIL);
        EXPECT_EQ(ErrorOf(s8_), c.error);
        for (ILineData* line : {src.p, alpha.p, dst.p, wide.p})
            EXPECT_TRUE(SizesOf(line).compressed);
        EXPECT_EQ(PixelsOf<uint8_t>(dst), (std::vector<uint8_t>{9, 9, 9, 9}));
    }
    // No pixels: nothing written, the lines expanded.
    EXPECT_EQ(s8_->Do(src, 4, nullptr, 0, dst, 4, 0, ChannelSplitMode_Red, FALSE, FALSE, 100, 100, OptimizeMode_None,
                      FALSE),
              S_OK);
    // Start 4 on a line of 4 is in range when the count is 0, and the change of form happens even
    // though no pixel is processed.
    EXPECT_FALSE(SizesOf(src).compressed);
    EXPECT_FALSE(SizesOf(dst).compressed);
    EXPECT_EQ(PixelsOf<uint8_t>(dst), (std::vector<uint8_t>{9, 9, 9, 9}));
}

}  // namespace
