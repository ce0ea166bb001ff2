// LineSetter: cyclic ranges set to one colour on both forms and all widths, against the plain
// pixels; the compressed lines also pass the line's own check.
#include <gtest/gtest.h>

#include <climits>

#include "Basic/APP/Modifier/lineworks/tests/LineWorksTestSupport.h"
#include "testing/lines/RecordingLine.h"

using namespace lineworkstest;

namespace {

template <class T>
class LineWorksSetter : public ::testing::Test {
protected:
    LineWorksScope scope_;
};
TYPED_TEST_SUITE(LineWorksSetter, UnitTypes);

TYPED_TEST(LineWorksSetter, CyclicRangesOnBothForms)
{
    using T = TypeParam;
    struct Case {
        int start;
        int end;
        std::vector<int> set;  // the positions that take the colour
    };
    const std::vector<int> all = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    const Case cases[] = {
        {8, 11, {8, 9, 0, 1}}, {-3, -1, {7, 8, 9}}, {2, 20, all}, {5, 4, {}},
        {0, 0, {0}},          {13, 14, {3, 4}},    {INT_MIN, INT_MAX, all}, {-10, -10, {0}},
    };
    const std::vector<T> before = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    for (bool compressed : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << compressed << " " << c.start << ".." << c.end);
            CComPtr<ILineSetter> setter = MakeOperation<ILineSetter>(CLSID_LineSetter, PixmapTypeFor<T>(compressed));
            // The line starts in the other form: the setter converts it even when it sets nothing.
            CComPtr<ILineData> line = compressed ? ExpandedLine<T>(before) : CompressedLine<T>(before);
            ASSERT_EQ(setter->Do(line, c.start, c.end, 0x0ABC, FALSE), S_OK);
            std::vector<T> expected = before;
            for (int at : c.set)
                expected[at] = T(0x0ABC);
            EXPECT_EQ(PixelsOf<T>(line), expected);
            EXPECT_EQ(SizesOf(line).compressed, compressed);
            if (compressed) {
                EXPECT_TRUE(IsValidLine<T>(line));
            }
        }
    }
}

TYPED_TEST(LineWorksSetter, ColourIsCutToTheUnit)
{
    using T = TypeParam;
    for (bool compressed : {false, true}) {
        CComPtr<ILineSetter> setter = MakeOperation<ILineSetter>(CLSID_LineSetter, PixmapTypeFor<T>(compressed));
        CComPtr<ILineData> line = ExpandedLine<T>(std::vector<T>(6, T(1)));
        ASSERT_EQ(setter->Do(line, 1, 2, 0x12345678, TRUE), S_OK);
        EXPECT_EQ(PixelsOf<T>(line), (std::vector<T>{1, T(0x12345678), T(0x12345678), 1, 1, 1}));
    }
}

TEST(LineWorksSetterLines, EmptyLinesAndNullLines)
{
    LineWorksScope scope;
    // An empty line: the expanded types write nothing, the compressed ones hand the colour to
    // FillLine.
    CComPtr<lines::RecordingLine> empty = lines::RecordingLine::Make(1);
    CComPtr<ILineSetter> flat = MakeOperation<ILineSetter>(CLSID_LineSetter, PixmapType_L08Expanded);
    ASSERT_EQ(flat->Do(empty, 0, 3, 7, FALSE), S_OK);
    for (const std::string& call : empty->Calls())
        EXPECT_NE(call, "FillLine");
    CComPtr<ILineSetter> packed = MakeOperation<ILineSetter>(CLSID_LineSetter, PixmapType_L08Compressed);
    empty->ClearCalls();
    ASSERT_EQ(packed->Do(empty, 0, 3, 7, FALSE), S_OK);
    ASSERT_FALSE(empty->Calls().empty());
    EXPECT_EQ(empty->Calls().back(), "FillLine");
    EXPECT_EQ(empty->Arguments().back(), (std::vector<uint64_t>{7}));
    EXPECT_TRUE(empty->Compressed());

    for (int32_t type = 1; type <= 6; ++type) {
        CComPtr<ILineSetter> setter = MakeOperation<ILineSetter>(CLSID_LineSetter, type);
        EXPECT_EQ(setter->Do(nullptr, 0, 1, 0, FALSE), E_FAIL);
        EXPECT_EQ(ErrorOf(setter), LINEWORKS_E_NULLLINE);
    }
    // The expanded pixel array is written directly, so a line of another width is refused, unchanged.
    CComPtr<ILineData> wide = ExpandedLine<uint16_t>({1, 2, 3});
    EXPECT_EQ(flat->Do(wide, 0, 2, 9, FALSE), E_FAIL);
    EXPECT_EQ(ErrorOf(flat), LINEWORKS_E_LINEFORM);
    EXPECT_EQ(PixelsOf<uint16_t>(wide), (std::vector<uint16_t>{1, 2, 3}));
}

}  // namespace
