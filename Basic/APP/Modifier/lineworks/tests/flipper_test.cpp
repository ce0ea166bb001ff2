// LineFlipper: mirrored rows on both forms and all widths, against the plain pixels, with the
// bounds refused before anything changes.
#include <gtest/gtest.h>

#include <algorithm>

#include "Basic/APP/Modifier/lineworks/tests/LineWorksTestSupport.h"
#include "testing/lines/LineContent.h"

using namespace lineworkstest;

namespace {

// Checks that a flipper writes the first n source pixels in reverse order into a destination from
// a given position, in both line forms and for the widths in UnitTypes. Lines are built in a
// chosen form, passed through Do, then read back as pixels, as stored units or as their form flag.
// The expectations share one contract: Do brings both lines to the flipper's own form and leaves
// the pixels outside the written range alone. A refused range must change neither. scope_ is a
// fixture member, so it outlives the COM pointers local to a test body.
class LineWorksFlipper : public ::testing::Test {
protected:
    LineWorksScope scope_;
};

TEST_F(LineWorksFlipper, MirrorsRows)
{
    CComPtr<ILineFlipper> flat = MakeOperation<ILineFlipper>(CLSID_LineFlipper, PixmapType_L08Expanded);
    CComPtr<ILineData> source = ExpandedLine<uint8_t>({1, 2, 3, 4, 5});
    CComPtr<ILineData> target = ExpandedLine<uint8_t>(std::vector<uint8_t>(8, 0));
    // Source pixel i lands at start + n - 1 - i: with start 2 and n 5, pixel 0 goes to position 6
    // and pixel 4 to position 2. Positions 0, 1 and 7 keep their zeros.
    ASSERT_EQ(flat->Do(source, target, 2, 5, FALSE), S_OK);
    EXPECT_EQ(PixelsOf<uint8_t>(target), (std::vector<uint8_t>{0, 0, 5, 4, 3, 2, 1, 0}));
    // The target still holds the first result, so its positions 3 to 7 show that a shorter flip
    // leaves the rest of the line as it was.
    ASSERT_EQ(flat->Do(source, target, 0, 3, FALSE), S_OK);  // only source pixels 0 to n-1
    EXPECT_EQ(PixelsOf<uint8_t>(target), (std::vector<uint8_t>{3, 2, 1, 4, 3, 2, 1, 0}));

    // Compressed: segments reversed, literal groups reversed, whole-line forms kept.
    struct Case {
        std::vector<uint8_t> units;
        uint32_t length;
        std::vector<uint8_t> target;  // the destination's pixels, written from position 0
        std::vector<uint8_t> mirror;  // the destination's units when it is exactly the mirror
    };
    // In the first case 0x03 0x07 is a run of three sevens and 0x82 opens a group of two literals,
    // so the pixels are 7 7 7 1 2. In the other two, 0x80 marks a whole line stored raw and 0x00 a
    // whole line of one value, whose length comes from the line and not from the units.
    const Case cases[] = {
        {{0x03, 0x07, 0x82, 0x01, 0x02}, 5, {2, 1, 7, 7, 7}, {0x82, 0x02, 0x01, 0x03, 0x07}},
        {{0x80, 0x01, 0x02, 0x03}, 3, {3, 2, 1}, {0x80, 0x03, 0x02, 0x01}},
        {{0x00, 0x05}, 9, std::vector<uint8_t>(9, 5), {0x00, 0x05}},
    };
    CComPtr<ILineFlipper> packed = MakeOperation<ILineFlipper>(CLSID_LineFlipper, PixmapType_L08Compressed);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        CComPtr<ILineData> from = LineOf(c.units, c.length, true);
        // The flip covers the full length, so none of these zeros survives to add segments, and
        // the units can be compared exactly.
        CComPtr<ILineData> to = CompressedLine<uint8_t>(std::vector<uint8_t>(c.length, 0));
        ASSERT_EQ(packed->Do(from, to, 0, int(c.length), FALSE), S_OK);
        EXPECT_EQ(PixelsOf<uint8_t>(to), c.target);
        EXPECT_EQ(UnitsOf<uint8_t>(to), c.mirror);
        EXPECT_TRUE(IsValidLine<uint8_t>(to));
        EXPECT_EQ(UnitsOf<uint8_t>(from), c.units);  // the source is read, not changed
    }
}

TEST_F(LineWorksFlipper, BoundsAreRefusedBeforeAnythingChanges)
{
    struct Case {
        int start;
        int count;
    };
    for (int32_t type : {PixmapType_L08Expanded, PixmapType_L08Compressed}) {
        CComPtr<ILineFlipper> flipper = MakeOperation<ILineFlipper>(CLSID_LineFlipper, type);
        // With 5 source and 8 target pixels: more than either line holds, an end at 11, a negative
        // start, a start just past the end, and a start + count that exceeds the range of a 32-bit
        // int.
        for (Case c : {Case{0, 9}, Case{6, 5}, Case{-1, 2}, Case{8, 1}, Case{INT32_MAX, 2}}) {
            SCOPED_TRACE(testing::Message() << type << " " << c.start << " x " << c.count);
            // Both lines in the other form, so that a conversion would show.
            CComPtr<ILineData> source = type == PixmapType_L08Expanded ? CompressedLine<uint8_t>({1, 2, 3, 4, 5})
                                                                       : ExpandedLine<uint8_t>({1, 2, 3, 4, 5});
            CComPtr<ILineData> target = type == PixmapType_L08Expanded
                                            ? CompressedLine<uint8_t>(std::vector<uint8_t>(8, 0))
                                            : ExpandedLine<uint8_t>(std::vector<uint8_t>(8, 0));
            const LineSizes sourceBefore = SizesOf(source);
            const LineSizes targetBefore = SizesOf(target);
            const std::vector<uint8_t> sourceUnits = UnitsOf<uint8_t>(source);
            const std::vector<uint8_t> targetUnits = UnitsOf<uint8_t>(target);
            EXPECT_EQ(flipper->Do(source, target, c.start, c.count, FALSE), E_FAIL);
            EXPECT_EQ(ErrorOf(flipper), OMBRA_E_INDEX);
            EXPECT_EQ(SizesOf(source), sourceBefore);
            EXPECT_EQ(SizesOf(target), targetBefore);
            EXPECT_EQ(UnitsOf<uint8_t>(source), sourceUnits);
            EXPECT_EQ(UnitsOf<uint8_t>(target), targetUnits);
        }
        // n 0 (or less) only sets the forms.
        CComPtr<ILineData> source = CompressedLine<uint8_t>({1, 2, 3});
        CComPtr<ILineData> target = ExpandedLine<uint8_t>({9, 9, 9});
        // After the swap the source is in the other form and the target already in the flipper's,
        // for both types. The call must convert the one and keep the other.
        if (type == PixmapType_L08Compressed)
            std::swap(source, target);
        ASSERT_EQ(flipper->Do(source, target, 0, 0, FALSE), S_OK);
        EXPECT_EQ(SizesOf(source).compressed, type == PixmapType_L08Compressed);
        EXPECT_EQ(SizesOf(target).compressed, type == PixmapType_L08Compressed);
        EXPECT_EQ(flipper->Do(nullptr, target, 0, 1, FALSE), E_FAIL);
        EXPECT_EQ(ErrorOf(flipper), OMBRA_E_EXCEPTION);
        // Three pixels fit both lines, so the 16-bit width is the only ground for refusal.
        CComPtr<ILineData> wide = ExpandedLine<uint16_t>({1, 2, 3});
        EXPECT_EQ(flipper->Do(wide, target, 0, 3, FALSE), E_FAIL);
        EXPECT_EQ(ErrorOf(flipper), LINEWORKS_E_LINEFORM);
    }
}

template <class T>
class LineWorksFlipperTyped : public ::testing::Test {
protected:
    LineWorksScope scope_;
};
TYPED_TEST_SUITE(LineWorksFlipperTyped, UnitTypes);

TYPED_TEST(LineWorksFlipperTyped, EveryContentMirrors)
{
    using T = TypeParam;
    constexpr uint32_t kLength = 1500;
    struct Case {
        uint32_t count;
        uint32_t at;
    };
    for (lines::LineContent kind : lines::kAllLineContents) {
        const std::vector<T> pixels = lines::MakeLineContent<T>(kind, kLength, 23);
        for (bool compressed : {false, true}) {
            // Whole line, an inner part, one pixel at the last position, and all but one pixel
            // shifted by one. Each range ends at or before 1500.
            for (Case c : {Case{kLength, 0}, Case{700, 300}, Case{1, kLength - 1}, Case{kLength - 1, 1}}) {
                SCOPED_TRACE(testing::Message() << lines::LineContentName(kind) << compressed << " " << c.count);
                CComPtr<ILineFlipper> flipper =
                    MakeOperation<ILineFlipper>(CLSID_LineFlipper, PixmapTypeFor<T>(compressed));
                // The source starts compressed and the target expanded, so whichever form the
                // flipper has, exactly one of the two lines must be converted.
                CComPtr<ILineData> source = CompressedLine<T>(pixels);
                const std::vector<T> background(kLength, T(3));
                CComPtr<ILineData> target = ExpandedLine<T>(background);
                // The last argument is TRUE for the even counts 1500 and 700 and FALSE for 1 and
                // 1499; the expected result is the same for both.
                ASSERT_EQ(flipper->Do(source, target, int(c.at), int(c.count), c.count % 2 == 0), S_OK);
                std::vector<T> expected = background;
                std::reverse_copy(pixels.begin(), pixels.begin() + c.count, expected.begin() + c.at);
                EXPECT_EQ(PixelsOf<T>(target), expected);
                EXPECT_EQ(SizesOf(target).compressed, compressed);
                EXPECT_EQ(SizesOf(source).compressed, compressed);
                if (compressed) {
                    EXPECT_TRUE(IsSoundCompressed<T>(target));
                }
            }
        }
    }
}

TYPED_TEST(LineWorksFlipperTyped, OneLineAsSourceAndDestination)
{
    using T = TypeParam;
    const std::vector<T> pixels = lines::MakeLineContent<T>(lines::LineContent::DesignLike, 400, 2);
    for (bool compressed : {false, true}) {
        SCOPED_TRACE(compressed);
        CComPtr<ILineFlipper> flipper = MakeOperation<ILineFlipper>(CLSID_LineFlipper, PixmapTypeFor<T>(compressed));
        CComPtr<ILineData> line = ExpandedLine<T>(pixels);
        // Positions 100 to 299 are both read and written. The result must come from the original
        // pixels: position 100 gets pixel 299 and position 399 gets pixel 0, so writing in place
        // while still reading would give a wrong mirror.
        ASSERT_EQ(flipper->Do(line, line, 100, 300, FALSE), S_OK);
        std::vector<T> expected = pixels;
        std::reverse_copy(pixels.begin(), pixels.begin() + 300, expected.begin() + 100);
        EXPECT_EQ(PixelsOf<T>(line), expected);
    }
}

}  // namespace
