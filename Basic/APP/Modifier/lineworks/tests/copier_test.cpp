// LineCopier: cyclic copies split at the ends of both lines, the pieces seen on recording lines,
// and the results on real lines of both forms.
#include <gtest/gtest.h>

#include <cstring>

#include "Basic/APP/Modifier/lineworks/tests/LineWorksTestSupport.h"
#include "testing/lines/LineContent.h"
#include "testing/lines/RecordingLine.h"

using namespace lineworkstest;
using lines::RecordingLine;

namespace {

// Checks the copier's splitting and its results separately: recording lines show which CopyPart
// calls reach the source, and real lines show the final pixels and form. Positions wrap around the
// length of their own line, and the copier's form setting applies to the target. The fixture's
// scope is built before each test body and outlives the lines and copiers local to it.
class LineWorksCopier : public ::testing::Test {
protected:
    LineWorksScope scope_;
};

// Position p holds first + p, cut to a byte, so a copied pixel tells which source position it came
// from. Starting at 1 keeps short ramps distinct from targets filled with 0.
std::vector<uint8_t> Ramp(size_t count, uint8_t first)
{
    std::vector<uint8_t> out(count);
    for (size_t i = 0; i < count; ++i)
        out[i] = uint8_t(first + i);
    return out;
}

CComPtr<RecordingLine> Recording(const std::vector<uint8_t>& pixels)
{
    CComPtr<RecordingLine> line = RecordingLine::Make(1);
    line->Assign(pixels, uint32_t(pixels.size()), false);
    return line;
}

// The (start, target position, size) of each CopyPart on the line, and the target it named.
std::vector<std::vector<uint64_t>> Pieces(const RecordingLine& line, ILineData* target)
{
    std::vector<std::vector<uint64_t>> pieces;
    for (size_t i = 0; i < line.Calls().size(); ++i) {
        if (line.Calls()[i] != "CopyPart")
            continue;
        // Calls and Arguments run in parallel, so index i names the same call in both. The target
        // pointer is checked here and left out of the returned triple.
        const std::vector<uint64_t>& a = line.Arguments()[i];
        EXPECT_EQ(a[1], uint64_t(reinterpret_cast<uintptr_t>(target)));
        pieces.push_back({a[0], a[2], a[3]});
    }
    return pieces;
}

TEST_F(LineWorksCopier, SplitsAtTheEndsOfBothLines)
{
    struct Case {
        size_t sourceLength;
        size_t targetLength;
        int from;
        int to;
        int count;
        std::vector<std::vector<uint64_t>> pieces;
    };
    // A piece ends where the source, the target or the count ends first. In the last case source
    // -1 of 4 is 3 and target 7 of 6 is 1: one pixel reaches the source's end, four reach the
    // target's end, and one is left for target 0. A count of 25 is cut to the target's 10, while a
    // source of 3 is repeated to fill 10.
    const Case cases[] = {
        {10, 10, 8, 0, 4, {{8, 0, 2}, {0, 2, 2}}},
        {3, 10, 0, 0, 10, {{0, 0, 3}, {0, 3, 3}, {0, 6, 3}, {0, 9, 1}}},
        {10, 10, 0, -1, 2, {{0, 9, 1}, {1, 0, 1}}},
        {10, 10, 0, 0, 25, {{0, 0, 10}}},
        {10, 10, 0, 0, 0, {}},
        {10, 10, 0, 0, -5, {}},
        {4, 6, -1, 7, 6, {{3, 1, 1}, {0, 2, 4}, {0, 0, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to << " x " << c.count);
        CComPtr<RecordingLine> source = Recording(Ramp(c.sourceLength, 1));
        CComPtr<RecordingLine> target = Recording(std::vector<uint8_t>(c.targetLength, 0));
        CComPtr<ILineCopier> copier = MakeOperation<ILineCopier>(CLSID_LineCopier, PixmapType_L08Expanded);
        ASSERT_EQ(copier->Do(source, c.from, target, c.to, c.count, OptimizeMode_Joinings), S_OK);
        // The pieces are looked up on the source, since the copier calls CopyPart there and passes
        // the target along.
        EXPECT_EQ(Pieces(*source, target), c.pieces);
        // The pieces wrote exactly these pixels.
        std::vector<uint8_t> expected(c.targetLength, 0);
        // Source position s holds s + 1, so a piece {8, 0, 2} must leave 9 and 10 at target 0 and
        // 1.
        for (const auto& p : c.pieces)
            for (uint64_t k = 0; k < p[2]; ++k)
                expected[p[1] + k] = uint8_t(1 + p[0] + k);
        EXPECT_EQ(target->Units<uint8_t>(), expected);
        // The form is set even when nothing is copied.
        bool uncompressed = false;
        // The copier was made for the expanded type, so the target must see an Uncompress call in
        // every case, including counts of 0 and -5.
        for (const std::string& call : target->Calls())
            uncompressed = uncompressed || call == "Uncompress";
        EXPECT_TRUE(uncompressed);
    }
}

TEST_F(LineWorksCopier, FirstPixelAtTheEndThenAtZero)
{
    CComPtr<ILineCopier> copier = MakeOperation<ILineCopier>(CLSID_LineCopier, PixmapType_L08Compressed);
    CComPtr<ILineData> source = ExpandedLine<uint8_t>(Ramp(10, 1));
    CComPtr<ILineData> target = CompressedLine<uint8_t>(std::vector<uint8_t>(10, 0));
    // Target -1 is position 9, so source pixel 1 lands there and 2 and 3 continue at 0 and 1.
    ASSERT_EQ(copier->Do(source, 0, target, -1, 3, OptimizeMode_Complete), S_OK);
    EXPECT_EQ(PixelsOf<uint8_t>(target), (std::vector<uint8_t>{2, 3, 0, 0, 0, 0, 0, 0, 0, 1}));
    EXPECT_TRUE(IsValidLine<uint8_t>(target));
    EXPECT_FALSE(SizesOf(source).compressed);  // the source keeps its form
}

TEST_F(LineWorksCopier, FormFollowsTheFlag)
{
    CComPtr<ILineCopier> copier = MakeOperation<ILineCopier>(CLSID_LineCopier, PixmapType_L08Expanded);
    CComPtr<ILineData> source = ExpandedLine<uint8_t>(Ramp(10, 1));
    CComPtr<ILineData> target = ExpandedLine<uint8_t>(std::vector<uint8_t>(10, 0));
    ASSERT_EQ(copier->Do(source, 0, target, 0, 0, OptimizeMode_None), S_OK);
    EXPECT_FALSE(SizesOf(target).compressed);
    // Changes the form for later calls on the same copier; the target itself stays expanded until
    // the next Do.
    ASSERT_EQ(copier->SetCompressed(TRUE), S_OK);
    ASSERT_EQ(copier->Do(source, 0, target, 0, -3, OptimizeMode_None), S_OK);
    EXPECT_TRUE(SizesOf(target).compressed);  // a count of 0 or less only sets the form
    EXPECT_EQ(PixelsOf<uint8_t>(target), std::vector<uint8_t>(10, 0));
    // Source 4..9 fills target 0..5, then the source wraps and its first four pixels fill 6..9.
    ASSERT_EQ(copier->Do(source, 4, target, 0, 10, OptimizeMode_None), S_OK);
    EXPECT_TRUE(SizesOf(target).compressed);
    EXPECT_EQ(PixelsOf<uint8_t>(target), (std::vector<uint8_t>{5, 6, 7, 8, 9, 10, 1, 2, 3, 4}));

    // Null lines, and an empty source with pixels to copy, give 3.
    EXPECT_EQ(copier->Do(nullptr, 0, target, 0, 1, OptimizeMode_None), E_FAIL);
    EXPECT_EQ(ErrorOf(copier), OMBRA_E_EXCEPTION);
    // A line of length 0 has no position to wrap to, so a copy of even one pixel must fail.
    CComPtr<ILineData> empty = ExpandedLine<uint8_t>({});
    EXPECT_EQ(copier->Do(empty, 0, target, 0, 1, OptimizeMode_None), E_FAIL);
    EXPECT_EQ(ErrorOf(copier), OMBRA_E_EXCEPTION);
}

TEST_F(LineWorksCopier, SelfCopyOfAnOverlapEqualsMemmove)
{
    const std::vector<uint8_t> pixels = lines::MakeLineContent<uint8_t>(lines::LineContent::DesignLike, 300, 4);
    struct Case {
        int from;
        int to;
        int count;
    };
    for (int32_t type : {PixmapType_L08Expanded, PixmapType_L08Compressed}) {
        // The first and third cases move pixels up, where a plain ascending copy would read pixels
        // it had already overwritten; the second moves them down. The last two end exactly at 300,
        // so they touch the end without wrapping.
        for (Case c : {Case{0, 10, 200}, Case{50, 20, 250}, Case{100, 101, 199}}) {
            SCOPED_TRACE(testing::Message() << type << " " << c.from << " -> " << c.to);
            CComPtr<ILineCopier> copier = MakeOperation<ILineCopier>(CLSID_LineCopier, type);
            CComPtr<ILineData> line = ExpandedLine(pixels);
            ASSERT_EQ(copier->Do(line, c.from, line, c.to, c.count, OptimizeMode_Complete), S_OK);
            // No piece crosses an end here, so the copy is one memmove.
            std::vector<uint8_t> expected = pixels;
            // The expected pixels are read from the untouched original, so the overlap cannot
            // disturb the reference.
            std::memmove(expected.data() + c.to, pixels.data() + c.from, size_t(c.count));
            EXPECT_EQ(PixelsOf<uint8_t>(line), expected);
        }
    }
}

}  // namespace
