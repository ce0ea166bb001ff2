// The line methods on small lines whose units are known: forms, growth, edits, parts, tidying.
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "Basic/APP/lines/tests/LinesTestSupport.h"
#include "testing/lines/LineModel.h"

using namespace linestest;

namespace {

class LinesLineGolden : public ::testing::Test {
protected:
    // As a fixture member it is constructed before each test body and destroyed after it, so the
    // line pointers local to the body are released while it still exists.
    LinesScope scope_;
};

template <class T>
class LinesLineTyped : public ::testing::Test {
protected:
    LinesScope scope_;
};
TYPED_TEST_SUITE(LinesLineTyped, UnitTypes);

using Bytes = std::vector<uint8_t>;

// Gives n values that count up from first and wrap at 256, so that no pixel equals its neighbour
// and a compressed line finds no run in them.
Bytes Ramp(size_t n, uint8_t first = 0)
{
    Bytes v(n);
    std::iota(v.begin(), v.end(), first);
    return v;
}

// Compresses each pixel set, compares the exact units, then expands it again and expects the old
// pixels back. The round trip shows that the chosen form loses nothing.
TEST_F(LinesLineGolden, CompressChoosesTheForm)
{
    struct Case {
        Bytes pixels;
        Bytes units;
    };
    Bytes raw{0x80};
    const Bytes ramp = Ramp(100);
    raw.insert(raw.end(), ramp.begin(), ramp.end());
    // One case for each form. 100 equal pixels become header 0 and the value; 100 pixels without
    // equal neighbours become header 0x80 and all the pixels. In 1, 1, 2, 3 the pair becomes a run
    // (0x02, 0x01) and the rest a literal group of two (0x82, 0x02, 0x03). A single pixel is a
    // literal group of one, not a uniform line.
    const Case cases[] = {
        {Bytes(100, 9), {0x00, 0x09}},
        {ramp, raw},
        {{1, 1, 2, 3}, {0x02, 0x01, 0x82, 0x02, 0x03}},
        {{9}, {0x81, 0x09}},
    };
    for (const Case& c : cases) {
        CComPtr<ILineData> line = MakeLine<uint8_t>();
        Install(line.p, c.pixels, uint32_t(c.pixels.size()), false);
        ASSERT_EQ(line->Compress(), S_OK);
        EXPECT_EQ(UnitsOf<uint8_t>(line), c.units);
        EXPECT_TRUE(SizesOf(line).compressed);
        EXPECT_EQ(PixelsOf<uint8_t>(line), c.pixels);
        ASSERT_EQ(line->Uncompress(), S_OK);
        // The sizes stand in the order allocated, used, pixel count. After expanding, all three
        // equal the pixel count, so no spare units remain.
        EXPECT_EQ(SizesOf(line), (LineSizes{uint32_t(c.pixels.size()), uint32_t(c.pixels.size()),
                                            uint32_t(c.pixels.size()), false}));
        EXPECT_EQ(UnitsOf<uint8_t>(line), c.pixels);
    }
    // A buffer without pixels ends compressed and without buffer.
    CComPtr<ILineData> empty = MakeLine<uint8_t>();
    // The last argument adds four spare units, so the line has a buffer to give up although none
    // of it is in use.
    Install(empty.p, Bytes{}, 0, false, 4);
    ASSERT_EQ(empty->Compress(), S_OK);
    EXPECT_EQ(SizesOf(empty), (LineSizes{0, 0, 0, true}));
    EXPECT_EQ(UnitsOf<uint8_t>(empty).size(), 0u);
}

TEST_F(LinesLineGolden, AppendPixelsWritesRunsOrLiteralGroups)
{
    struct Case {
        uint32_t count;
        bool runs;
        Bytes headers;  // the header units, in order
        uint32_t used;
    };
    // A header counts at most 127 pixels. 300 equal pixels are 127 + 127 + 46 (0x2E), three runs
    // of two units each, 6 in all. 127 literal pixels fill one group of 1 + 127 units; the 128th
    // opens a second group, 0x81 and its pixel, which makes 130. No pixels give no units at all.
    const Case cases[] = {
        {300, true, {0x7F, 0x7F, 0x2E}, 6},
        {127, false, {0xFF}, 128},
        {128, false, {0xFF, 0x81}, 130},
        {0, true, {}, 0},
    };
    const Bytes pixels = Ramp(300, 5);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        CComPtr<ILineData> line = MakeLine<uint8_t>();
        // The line is made compressed and empty through its setters, so the units found later come
        // from the append alone.
        line->SetCompressed(1);
        line->SetUsedSize(0);
        line->SetUncompressedSize(0);
        ASSERT_EQ(line->AppendPixels(const_cast<uint8_t*>(pixels.data()), c.count, c.runs), S_OK);
        EXPECT_EQ(SizesOf(line).used, c.used);
        EXPECT_EQ(SizesOf(line).length, c.count);
        const Bytes units = UnitsOf<uint8_t>(line);
        Bytes headers;
        // Steps from header to header: a literal group takes its count in the low seven bits plus
        // one unit, a run takes two. The step does not fit the whole-line header 0x80, whose count
        // of 0 would advance by the header only, so no case here may produce that form.
        for (size_t at = 0; at < units.size(); at += (units[at] & 0x80) ? (units[at] & 0x7F) + 1 : 2)
            headers.push_back(units[at]);
        EXPECT_EQ(headers, c.headers);
        // With runs set, only the first pixel of the ramp is taken and repeated, hence count times
        // 5; without it the ramp itself is expected.
        Bytes expected = c.runs ? Bytes(c.count, 5) : Bytes(pixels.begin(), pixels.begin() + c.count);
        EXPECT_EQ(PixelsOf<uint8_t>(line), expected);
    }
    EXPECT_EQ(UnitsOf<uint8_t>(MakeLine<uint8_t>()), Bytes{});
}

TEST_F(LinesLineGolden, AppendPixelsGrowsWithSpareOrExactly)
{
    CComPtr<ILineData> compressed = MakeLine<uint8_t>();
    compressed->SetCompressed(1);
    uint8_t five = 5;
    // A single variable is enough for 300 pixels, because a run append to a compressed line reads
    // only the first pixel.
    ASSERT_EQ(compressed->AppendPixels(&five, 300, 1), S_OK);
    // 6 units for 300 pixels: the spare is half the difference, at most 1000.
    EXPECT_EQ(SizesOf(compressed).alloc, 6u + uint32_t(CompressedLineAllocOversize(6, 300)));

    CComPtr<ILineData> expanded = MakeLine<uint8_t>();
    const Bytes pixels = Ramp(40);
    // On an expanded line the last argument makes no difference to the pixels: with 1 the whole
    // ramp is still copied, not its first pixel 40 times. The second append passes 0 and must add
    // the same 40 pixels.
    ASSERT_EQ(expanded->AppendPixels(const_cast<uint8_t*>(pixels.data()), 40, 1), S_OK);
    ASSERT_EQ(expanded->AppendPixels(const_cast<uint8_t*>(pixels.data()), 40, 0), S_OK);
    // An expanded line grows to exactly what it needs, 40 + 40 = 80 units without spare, unlike
    // the compressed line above.
    EXPECT_EQ(SizesOf(expanded), (LineSizes{80, 80, 80, false}));
    Bytes twice = pixels;
    twice.insert(twice.end(), pixels.begin(), pixels.end());
    EXPECT_EQ(PixelsOf<uint8_t>(expanded), twice);
}

TEST_F(LinesLineGolden, AppendingSegmentsOfALineThatDoesNotCompressMovesItRarely)
{
    // Alternating pixels, one literal pixel an append: each append needs more units than pixels,
    // where the oversize rule leaves one spare unit.
    CComPtr<ILineData> line = MakeLine<uint8_t>();
    line->SetCompressed(1);
    constexpr uint32_t kAppends = 20000;
    uint32_t moves = 0;
    // Starting from null makes the first allocation count as a move too.
    void* before = nullptr;
    for (uint32_t i = 0; i < kAppends; ++i) {
        uint8_t pixel = uint8_t(i & 1 ? 200 : 7);
        ASSERT_EQ(line->AppendPixels(&pixel, 1, 0), S_OK);
        void* now = nullptr;
        line->GetLine(&now);
        // A move is recognised by a changed buffer address; the comparison adds 1 or 0.
        moves += now != before;
        before = now;
    }
    // If the buffer grew by only a unit or two at a time, the moves could run into the thousands
    // over 20000 appends. The bound therefore holds only when growth leaves room for many later
    // appends.
    EXPECT_LT(moves, 100u);
    EXPECT_EQ(SizesOf(line).length, kAppends);
    const Bytes pixels = PixelsOf<uint8_t>(line);
    ASSERT_EQ(pixels.size(), size_t(kAppends));
    for (uint32_t i = 0; i < kAppends; ++i)
        ASSERT_EQ(pixels[i], uint8_t(i & 1 ? 200 : 7)) << "pixel " << i;
}

// The headers 0 and 0x80 carry no count and stand for all pixels of the line. Pixels added behind
// them would be read as part of that form, so the line must first be turned into counted segments.
TEST_F(LinesLineGolden, AppendPixelsToAWholeLineFormSplitsItFirst)
{
    for (bool uniform : {true, false}) {
        SCOPED_TRACE(uniform);
        CComPtr<ILineData> line = MakeLine<uint8_t>();
        Bytes start = uniform ? Bytes(300, 0xFF) : Ramp(200);
        if (uniform) {
            // This gives a uniform line of 300 pixels with all bits set, which is why the expected
            // start is filled with 0xFF.
            ASSERT_EQ(line->InitLine(300, 1), S_OK);
        } else {
            Install(line.p, start, 200, false);
            ASSERT_EQ(line->Compress(), S_OK);
            // Makes sure that the ramp really ended in the raw form; otherwise the second half of
            // the test would not reach the split.
            ASSERT_EQ(UnitsOf<uint8_t>(line)[0], 0x80);
        }
        const Bytes more = Ramp(10, 50);
        ASSERT_EQ(line->AppendPixels(const_cast<uint8_t*>(more.data()), 10, 0), S_OK);
        start.insert(start.end(), more.begin(), more.end());
        EXPECT_EQ(PixelsOf<uint8_t>(line), start);
        EXPECT_TRUE(IsValidLine<uint8_t>(line));
    }
}

TYPED_TEST(LinesLineTyped, InitLineAndFillLine)
{
    using T = TypeParam;
    CComPtr<ILineData> line = MakeLine<T>();
    ASSERT_EQ(line->InitLine(1000, 1), S_OK);
    // The complement of a narrow type is computed as int, so it is cast back to the unit's width
    // before comparing.
    EXPECT_EQ(UnitsOf<T>(line), (std::vector<T>{0, T(~T(0))}));
    T pixel = 0;
    ASSERT_EQ(line->GetPixel(999, &pixel), S_OK);
    EXPECT_EQ(pixel, T(~T(0)));
    // The fill value is cut to the width of a unit: 8-bit units keep 0x78, 16-bit units 0x5678.
    // The line stays uniform, so only its one pixel unit changes.
    ASSERT_EQ(line->FillLine(0x12345678), S_OK);
    EXPECT_EQ(UnitsOf<T>(line), (std::vector<T>{0, T(0x12345678)}));
    EXPECT_EQ(SizesOf(line).length, 1000u);

    // The same line is set up again, from 1000 compressed pixels to 30 expanded ones, so nothing
    // of the earlier form or length may survive.
    ASSERT_EQ(line->InitLine(30, 0), S_OK);
    EXPECT_EQ(SizesOf(line).used, 30u);
    EXPECT_FALSE(SizesOf(line).compressed);
    ASSERT_EQ(line->FillLine(0x12345678), S_OK);
    EXPECT_EQ(PixelsOf<T>(line), std::vector<T>(30, T(0x12345678)));
}

// Checks the size and the move separately: always asks for a new buffer even if the old one is
// large enough, and keep asks for the units to be carried over.
TYPED_TEST(LinesLineTyped, ExpandReallocatesAsAsked)
{
    using T = TypeParam;
    struct Case {
        uint32_t alloc, used, newSize;
        bool keep, always;
        uint32_t allocAfter;
        bool moved;
    };
    const Case cases[] = {
        {20, 5, 10, false, true, 10, true},   // shrinks with always
        {20, 15, 10, false, true, 15, true},  // never below the used size
        {20, 15, 20, true, true, 20, false},  // already that size
        {20, 15, 10, true, false, 20, false}, // large enough
        {20, 15, 30, true, false, 30, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.alloc << " " << c.used << " " << c.newSize);
        CComPtr<ILineData> line = MakeLine<T>();
        std::vector<T> units(c.used);
        std::iota(units.begin(), units.end(), T(1));
        // The units in use are installed with alloc - used spare units behind them, 15 for the
        // first case.
        Install(line.p, units, c.used, false, c.alloc - c.used);
        void* before = nullptr;
        line->GetLine(&before);
        ASSERT_EQ(line->Expand(c.newSize, c.keep, c.always), S_OK);
        void* after = nullptr;
        line->GetLine(&after);
        EXPECT_EQ(SizesOf(line).alloc, c.allocAfter);
        EXPECT_EQ(SizesOf(line).used, c.used);
        EXPECT_EQ(after != before, c.moved);
        // Without keep the contents after the call are not promised, so they are compared only
        // when keeping was asked for.
        if (c.keep) {
            EXPECT_EQ(UnitsOf<T>(line), units);
        }
    }
    // Keeping the data of a buffer that holds fewer units than are in use: what it holds, then 0.
    CComPtr<ILineData> short_ = MakeLine<T>();
    Install(short_.p, std::vector<T>{7, 8, 9, 10}, 6, false);
    // Claims six units in use while the buffer holds four. Expand may therefore copy only 7, 8, 9,
    // 10 and has to fill the other two with 0 instead of reading past the old buffer.
    short_->SetUsedSize(6);
    ASSERT_EQ(short_->Expand(6, 1, 1), S_OK);
    EXPECT_EQ(UnitsOf<T>(short_), (std::vector<T>{7, 8, 9, 10, 0, 0}));
}

TEST_F(LinesLineGolden, PartsAreClippedToTheLine)
{
    for (bool compressed : {false, true}) {
        SCOPED_TRACE(compressed);
        CComPtr<ILineData> line = MakeLine<uint8_t>();
        Bytes pixels(1000);
        // Groups of three equal pixels, so that the compressed pass reads from runs and the
        // expanded pass from plain pixels, with the same results expected.
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = uint8_t(i / 3);
        Install(line.p, pixels, 1000, false);
        if (compressed) {
            ASSERT_EQ(line->Compress(), S_OK);
        }
        Bytes target(60, 0xEE);
        // Asks for 50 pixels from 990 on, but only 10 are left. They land at target units 5 to 14,
        // and the 0xEE around them must stay.
        ASSERT_EQ(line->GetUncompressedPart(990, target.data(), 5, 50), S_OK);
        Bytes expected(60, 0xEE);
        std::copy(pixels.begin() + 990, pixels.end(), expected.begin() + 5);
        EXPECT_EQ(target, expected);
        // A part that begins behind the end is no error: the call succeeds and writes nothing.
        ASSERT_EQ(line->GetUncompressedPart(1200, target.data(), 0, 50), S_OK);
        EXPECT_EQ(target, expected);
        EXPECT_EQ(line->GetUncompressedPart(0, nullptr, 0, 10), E_FAIL);
        EXPECT_EQ(ErrorOf(line), OMBRA_E_NULLPOINTER);

        uint8_t pixel = 0;
        // Single-pixel access is not clipped as parts are: 999 is the last valid index, and 1000
        // fails with an index error for reading and writing alike.
        EXPECT_EQ(line->GetPixelPart(999, target.data(), 59), S_OK);
        EXPECT_EQ(target[59], pixels[999]);
        EXPECT_EQ(line->GetPixel(1000, &pixel), E_FAIL);
        EXPECT_EQ(ErrorOf(line), OMBRA_E_INDEX);
        EXPECT_EQ(line->SetPixel(1000, 1), E_FAIL);
        EXPECT_EQ(ErrorOf(line), OMBRA_E_INDEX);
        EXPECT_EQ(line->GetPixelPart(1000, target.data(), 0), E_FAIL);
        EXPECT_EQ(ErrorOf(line), OMBRA_E_INDEX);
        EXPECT_EQ(line->CopyFrom(nullptr), E_FAIL);
        EXPECT_EQ(ErrorOf(line), OMBRA_E_NULLPOINTER);
    }
}

TEST_F(LinesLineGolden, GetCompressedPartHandsOutExactlyThePixels)
{
    struct Case {
        Bytes pixels;
        uint32_t from, count;
        Bytes units;
    };
    // The first case takes pixels 1 to 4, that is 5, 5, 9, 7: both runs are cut, and the cut 7
    // stays a run of one (0x01). In the third case only two of the ten pixels asked for exist. 200
    // equal pixels do not fit one run and come out in the uniform form, while 10 come out as a
    // counted run.
    const Case cases[] = {
        {{5, 5, 5, 9, 7, 7, 4}, 1, 4, {0x02, 0x05, 0x81, 0x09, 0x01, 0x07}},
        {{5, 5, 5, 9, 7, 7, 4}, 0, 7, {0x03, 0x05, 0x81, 0x09, 0x02, 0x07, 0x81, 0x04}},
        {{5, 5, 5, 9, 7, 7, 4}, 5, 10, {0x01, 0x07, 0x81, 0x04}},
        {Bytes(1000, 3), 10, 200, {0x00, 0x03}},
        {Bytes(1000, 3), 10, 10, {0x0A, 0x03}},
    };
    for (const Case& c : cases) {
        for (bool compressed : {true, false}) {
            CComPtr<ILineData> line = MakeLine<uint8_t>();
            Install(line.p, c.pixels, uint32_t(c.pixels.size()), false);
            if (compressed) {
                ASSERT_EQ(line->Compress(), S_OK);
            }
            // The method allocates this buffer and hands it to the caller, who has to free it with
            // ::operator delete.
            void* buffer = nullptr;
            unsigned int used = 0;
            unsigned int alloc = 0;
            ASSERT_EQ(line->GetCompressedPart(c.from, &buffer, &used, &alloc, c.count), S_OK);
            const Bytes units(static_cast<uint8_t*>(buffer), static_cast<uint8_t*>(buffer) + used);
            const uint32_t count = std::min<uint32_t>(c.count, uint32_t(c.pixels.size()) - c.from);
            // The decoder needs the pixel count as well as the units, because the uniform and raw
            // forms do not store it.
            EXPECT_EQ(lines::DecodeReference(units.data(), used, count),
                      Bytes(c.pixels.begin() + c.from, c.pixels.begin() + c.from + count));
            // The exact units are fixed only for a compressed source; from an expanded one just
            // the pixels have to match.
            if (compressed) {
                EXPECT_EQ(units, c.units);
            }
            ::operator delete(buffer);
        }
    }
}

TEST_F(LinesLineGolden, SetPixelChangesOnePixel)
{
    CComPtr<ILineData> line = MakeLine<uint8_t>();
    Bytes pixels{3, 3, 3, 3, 3, 3, 3, 3, 1, 2};
    Install(line.p, pixels, 10, false);
    ASSERT_EQ(line->Compress(), S_OK);
    // Pixel 5 lies inside the run of eight 3s, which splits into five 3s, a run of one 7 and two
    // 3s. The literal group behind it is untouched, and 5 + 1 + 2 + 2 still makes 10 pixels.
    ASSERT_EQ(line->SetPixel(5, 7), S_OK);
    pixels[5] = 7;
    EXPECT_EQ(PixelsOf<uint8_t>(line), pixels);
    EXPECT_EQ(UnitsOf<uint8_t>(line), (Bytes{0x05, 0x03, 0x01, 0x07, 0x02, 0x03, 0x82, 0x01, 0x02}));
    EXPECT_EQ(SizesOf(line).length, 10u);
}

TEST_F(LinesLineGolden, OptimizeJoinsSegments)
{
    struct Case {
        Bytes units;
        uint32_t length;
        Bytes joined;
    };
    // Runs of 127 + 127 + 46 equal pixels become one uniform line, and two literal groups that
    // cover the whole line become the raw form. Between runs, groups of two and two merge into one
    // of four (0x84). In the last case the 7s on both sides of a group border add up to three and
    // become a run, leaving 1 and 2 as groups of one.
    const Case cases[] = {
        {{0x7F, 0x05, 0x7F, 0x05, 0x2E, 0x05}, 300, {0x00, 0x05}},
        {{0x83, 0x01, 0x02, 0x03, 0x82, 0x04, 0x05}, 5, {0x80, 0x01, 0x02, 0x03, 0x04, 0x05}},
        {{0x03, 0x01, 0x82, 0x02, 0x03, 0x82, 0x04, 0x05, 0x03, 0x06}, 10,
         {0x03, 0x01, 0x84, 0x02, 0x03, 0x04, 0x05, 0x03, 0x06}},
        {{0x03, 0x05, 0x83, 0x01, 0x07, 0x07, 0x82, 0x07, 0x02, 0x03, 0x09}, 11,
         {0x03, 0x05, 0x81, 0x01, 0x03, 0x07, 0x81, 0x02, 0x03, 0x09}},
    };
    for (const Case& c : cases) {
        // With a size of 0, both start values must tidy the whole line and give the same units.
        for (uint32_t start : {0u, 0xFFFFFFFFu}) {
            CComPtr<ILineData> line = MakeLine<uint8_t>();
            Install(line.p, c.units, c.length, true);
            const Bytes pixels = PixelsOf<uint8_t>(line);
            ASSERT_EQ(line->Optimize(OptimizeMode_Joinings, start, 0), S_OK);
            EXPECT_EQ(UnitsOf<uint8_t>(line), c.joined);
            EXPECT_EQ(PixelsOf<uint8_t>(line), pixels);
        }
    }
}

TEST_F(LinesLineGolden, OptimizeUniColoredKeepsTheBuffer)
{
    CComPtr<ILineData> line = MakeLine<uint8_t>();
    Install(line.p, Bytes{0x03, 0x07, 0x02, 0x07, 0x81, 0x07}, 6, true, 4);
    // The range names only pixel 3, yet the whole line turns uniform. The buffer stays at 10
    // units, six installed and four spare, though only two are still in use.
    ASSERT_EQ(line->Optimize(OptimizeMode_UniColored, 3, 1), S_OK);
    EXPECT_EQ(UnitsOf<uint8_t>(line), (Bytes{0x00, 0x07}));
    EXPECT_EQ(SizesOf(line), (LineSizes{10, 2, 6, true}));
    // Nothing for an expanded line or mode None.
    Install(line.p, Bytes{0x03, 0x07, 0x02, 0x07}, 5, true);
    ASSERT_EQ(line->Optimize(OptimizeMode_None, 0, 0), S_OK);
    EXPECT_EQ(UnitsOf<uint8_t>(line), (Bytes{0x03, 0x07, 0x02, 0x07}));
}

TEST_F(LinesLineGolden, UnCompressToAndCompressToCopyTheForms)
{
    // One object supplies three lines of one-byte units, so that sources and targets belong
    // together.
    CComPtr<IQueryLine> object = MakeLineData(1, 3);
    CComPtr<ILineData> expanded = LineAt(object, 0);
    CComPtr<ILineData> target = LineAt(object, 1);
    const Bytes pixels{4, 4, 4, 1, 2, 3, 3};
    Install(expanded.p, pixels, 7, false);
    ASSERT_EQ(expanded->UnCompressTo(target), S_OK);
    EXPECT_EQ(SizesOf(target), SizesOf(expanded));
    EXPECT_EQ(UnitsOf<uint8_t>(target), pixels);

    ASSERT_EQ(expanded->CompressTo(target), S_OK);
    EXPECT_EQ(UnitsOf<uint8_t>(target), (Bytes{0x03, 0x04, 0x82, 0x01, 0x02, 0x02, 0x03}));
    EXPECT_EQ(SizesOf(target).length, 7u);
    CComPtr<ILineData> again = LineAt(object, 2);
    // A compressed source is copied to a compressed target here, and the two must then compare as
    // identical.
    ASSERT_EQ(target->CompressTo(again), S_OK);
    char same = 0;
    ASSERT_EQ(again->Compare(target, ELineCompareMode_Identical, &same), S_OK);
    EXPECT_EQ(same, 1);
    ASSERT_EQ(again->UnCompressTo(expanded), S_OK);
    EXPECT_EQ(UnitsOf<uint8_t>(expanded), pixels);
    // Into itself: the line converts itself.
    ASSERT_EQ(expanded->CompressTo(expanded), S_OK);
    EXPECT_EQ(UnitsOf<uint8_t>(expanded), UnitsOf<uint8_t>(target));
    ASSERT_EQ(expanded->UnCompressTo(expanded), S_OK);
    EXPECT_EQ(UnitsOf<uint8_t>(expanded), pixels);
}

}  // namespace
