// Calls into other lines: any ILineData takes part in Swap, CopyFrom, CopyPart, CompressTo,
// UnCompressTo and Compare, so a line of another module (RecordingLine) stands beside real ones.
#include <gtest/gtest.h>

#include <algorithm>

#include <numeric>
#include <string>
#include <vector>

#include "Basic/APP/lines/tests/LinesTestSupport.h"
#include "testing/lines/LineContent.h"
#include "testing/lines/LineModel.h"
#include "testing/lines/RecordingLine.h"

using namespace linestest;
using lines::RecordingLine;

namespace {

// Drives pairs of lines through the calls in which one line reads or writes another, then checks
// pixels, sizes and form on both sides. Real lines come from MakeLine and get their content from
// Install. RecordingLine is the foreign partner: it logs the calls it receives, can be told to
// fail on a named one, and shows its units and sizes directly. Compressed units held by the
// partner are decoded with DecodeReference rather than by the line under test.
class LinesCrossLine : public ::testing::Test {
protected:
    // Built before the test body and destroyed after it, so the smart pointers in the body release
    // their lines before the apartment is left.
    LinesScope scope_;
};

// Counts up from `first` and wraps after 255. Neighbours always differ, so the content has no
// runs. Ramp(5, 1) is 1 2 3 4 5.
std::vector<uint8_t> Ramp(size_t n, uint8_t first = 0)
{
    std::vector<uint8_t> v(n);
    std::iota(v.begin(), v.end(), first);
    return v;
}

TEST_F(LinesCrossLine, SwapCallsTheOtherLineInOrderAndExchangesEverything)
{
    CComPtr<ILineData> line = MakeLine<uint8_t>();
    // A run of three 7s and one literal 9, so 4 units stand for the 4 pixels 7 7 7 9. The 2 spare
    // units make alloc 6, different from used.
    Install(line.p, U<uint8_t>({0x03, 0x07, 0x81, 0x09}), 4, true, 2);
    CComPtr<RecordingLine> other = RecordingLine::Make(1);
    other->Assign(Ramp(5, 1), 5, false);

    ASSERT_EQ(line->Swap(other), S_OK);
    // Each getter comes before the setter of the same property, as the old value would be lost
    // otherwise. SetLine comes last, so a failure in an earlier call leaves both buffers with
    // their owners.
    const std::vector<std::string> expected{"GetLine",      "GetAllocSize",        "SetAllocSize",
                                            "GetUsedSize",  "SetUsedSize",         "GetUncompressedSize",
                                            "SetUncompressedSize", "IsCompressed", "SetCompressed",
                                            "SetLine"};
    EXPECT_EQ(other->Calls(), expected);
    EXPECT_EQ(UnitsOf<uint8_t>(line), Ramp(5, 1));
    EXPECT_EQ(SizesOf(line), (LineSizes{5, 5, 5, false}));
    EXPECT_EQ(other->Units<uint8_t>(), U<uint8_t>({0x03, 0x07, 0x81, 0x09}));
    // The room behind the units travels with the buffer: 4 used plus 2 spare.
    EXPECT_EQ(other->AllocSize(), 6u);
    EXPECT_EQ(other->Length(), 4u);
    EXPECT_TRUE(other->Compressed());
}

TEST_F(LinesCrossLine, SwapWithItselfChangesNothing)
{
    CComPtr<ILineData> line = MakeLine<uint16_t>();
    // Alloc 5 differs from used 4, so sizes mixed up by the self-swap would show.
    Install(line.p, U<uint16_t>({0x0003, 0x0007, 0x8001, 0x0009}), 4, true, 1);
    const LineSizes before = SizesOf(line);
    ASSERT_EQ(line->Swap(line), S_OK);
    EXPECT_EQ(SizesOf(line), before);
    EXPECT_EQ(PixelsOf<uint16_t>(line), U<uint16_t>({7, 7, 7, 9}));
}

TEST_F(LinesCrossLine, FailingLineEndsTheSwapWithItsError)
{
    CComPtr<ILineData> line = MakeLine<uint8_t>();
    Install(line.p, Ramp(10), 10, false);
    CComPtr<RecordingLine> other = RecordingLine::Make(1);
    other->Assign(Ramp(3, 100), 3, false);
    // In the order of calls checked above, SetUsedSize follows SetAllocSize and precedes SetLine,
    // so the swap breaks off half way with the buffers not yet exchanged.
    other->FailOn("SetUsedSize", 4711);
    EXPECT_EQ(line->Swap(other), E_FAIL);
    // The partner's error number turns up in the record of the line that was called, while the
    // result itself is only E_FAIL.
    EXPECT_EQ(ErrorOf(line), 4711);
    // This line keeps its own buffer with its own sizes.
    EXPECT_EQ(PixelsOf<uint8_t>(line), Ramp(10));
    EXPECT_EQ(other->Units<uint8_t>(), Ramp(3, 100));
    EXPECT_EQ(line->Swap(nullptr), E_FAIL);
    EXPECT_EQ(ErrorOf(line), OMBRA_E_NULLPOINTER);
}

TEST_F(LinesCrossLine, CompressToAnotherWidthFailsAndChangesNeither)
{
    CComPtr<ILineData> source = MakeLine<uint8_t>();
    CComPtr<ILineData> target = MakeLine<uint16_t>();
    Install(source.p, Ramp(20), 20, false);
    // A first unit of 0 makes the line uniform: the one value 5 stands for all 7 pixels.
    Install(target.p, U<uint16_t>({0, 5}), 7, true);
    EXPECT_EQ(source->CompressTo(target), E_FAIL);
    // The error is recorded in the source, on which the call was made, not in the target.
    EXPECT_EQ(ErrorOf(source), LINES_E_WIDTH);
    EXPECT_EQ(UnitsOf<uint8_t>(source), Ramp(20));
    EXPECT_EQ(UnitsOf<uint16_t>(target), U<uint16_t>({0, 5}));
    EXPECT_EQ(SizesOf(target).length, 7u);
}

TEST_F(LinesCrossLine, CopyPartIsClippedToTheTarget)
{
    CComPtr<ILineData> source = MakeLine<uint8_t>();
    CComPtr<ILineData> target = MakeLine<uint8_t>();
    Install(source.p, Ramp(200, 1), 200, false);
    Install(target.p, std::vector<uint8_t>(50, 0), 50, false);
    // From position 10 only 50 - 10 = 40 of the 100 pixels fit. The rest is dropped and the call
    // still succeeds.
    ASSERT_EQ(source->CopyPart(0, target, 10, 100, OptimizeMode_None), S_OK);
    std::vector<uint8_t> expected(10, 0);
    const std::vector<uint8_t> copied = Ramp(40, 1);
    expected.insert(expected.end(), copied.begin(), copied.end());
    EXPECT_EQ(PixelsOf<uint8_t>(target), expected);
}

TEST_F(LinesCrossLine, CopyPartIsClippedToTheSource)
{
    for (bool compressedSource : {false, true}) {
        SCOPED_TRACE(compressedSource);
        CComPtr<ILineData> source = MakeLine<uint8_t>();
        CComPtr<ILineData> target = MakeLine<uint8_t>();
        Install(source.p, Ramp(30, 50), 30, false);
        if (compressedSource) {
            ASSERT_EQ(source->Compress(), S_OK);
        }
        ASSERT_EQ(target->InitLine(100, 1), S_OK);
        // Gives the pixels behind the copied part a known value, so that a copy running too far
        // would be seen.
        ASSERT_EQ(target->FillLine(3), S_OK);
        // The source ends after 30 pixels, so 30 of the 100 asked for are copied, whether it is
        // stored expanded or compressed.
        ASSERT_EQ(source->CopyPart(0, target, 0, 100, OptimizeMode_Joinings), S_OK);
        // The 30 copied pixels, then the target's own fill.
        std::vector<uint8_t> expected(100, 3);
        const std::vector<uint8_t> copied = Ramp(30, 50);
        std::copy(copied.begin(), copied.end(), expected.begin());
        EXPECT_EQ(PixelsOf<uint8_t>(target), expected);
        // Right pixels do not prove well-formed segments, so the structure is checked separately.
        EXPECT_TRUE(IsValidLine<uint8_t>(target));
    }
}

TEST_F(LinesCrossLine, LinesOfAnotherModuleTakePart)
{
    const std::vector<uint16_t> pixels = lines::MakeLineContent<uint16_t>(lines::LineContent::DesignLike, 3000, 5);
    CComPtr<ILineData> line = MakeLine<uint16_t>();
    Install(line.p, pixels, uint32_t(pixels.size()), false);

    // The partner must have the same 2 bytes per pixel, since CompressTo refuses another width.
    CComPtr<RecordingLine> compressed = RecordingLine::Make(2);
    ASSERT_EQ(line->CompressTo(compressed), S_OK);
    EXPECT_TRUE(compressed->Compressed());
    EXPECT_EQ(lines::DecodeReference(compressed->Units<uint16_t>().data(), compressed->UsedSize(), 3000), pixels);

    CComPtr<RecordingLine> expanded = RecordingLine::Make(2);
    // The line was installed expanded, so it is compressed in place first to give UnCompressTo
    // something to expand.
    ASSERT_EQ(line->Compress(), S_OK);
    ASSERT_EQ(line->UnCompressTo(expanded), S_OK);
    EXPECT_FALSE(expanded->Compressed());
    EXPECT_EQ(expanded->Units<uint16_t>(), pixels);

    // From the other module's line back into ours.
    CComPtr<ILineData> copy = MakeLine<uint16_t>();
    ASSERT_EQ(copy->CopyFrom(compressed), S_OK);
    EXPECT_EQ(PixelsOf<uint16_t>(copy), pixels);
    char same = 0;
    ASSERT_EQ(copy->Compare(compressed, ELineCompareMode_Identical, &same), S_OK);
    EXPECT_EQ(same, 1);

    // A part into the other module's compressed line, which keeps its form.
    ASSERT_EQ(line->CopyPart(100, compressed, 2000, 500, OptimizeMode_Complete), S_OK);
    std::vector<uint16_t> model = pixels;
    std::copy(pixels.begin() + 100, pixels.begin() + 600, model.begin() + 2000);
    EXPECT_EQ(lines::DecodeReference(compressed->Units<uint16_t>().data(), compressed->UsedSize(), 3000), model);
}

TEST_F(LinesCrossLine, CompareComparesTheStoredForms)
{
    CComPtr<ILineData> a = MakeLine<uint8_t>();
    CComPtr<ILineData> b = MakeLine<uint8_t>();
    ASSERT_EQ(a->InitLine(100, 1), S_OK);
    ASSERT_EQ(b->InitLine(900, 1), S_OK);
    // Neither 0 nor 1, so a Compare that left the answer unwritten would be noticed.
    char same = 7;
    EXPECT_EQ(a->Compare(b, ELineCompareMode_Identical, &same), S_OK);
    EXPECT_EQ(same, 1);  // one colour, other length: the encodings are equal
    EXPECT_EQ(a->Compare(a, ELineCompareMode_Identical, &same), S_OK);
    EXPECT_EQ(same, 1);
    // One differing pixel breaks up the uniform encoding, so the stored units no longer match.
    ASSERT_EQ(b->SetPixel(3, 1), S_OK);
    EXPECT_EQ(a->Compare(b, ELineCompareMode_Identical, &same), S_OK);
    EXPECT_EQ(same, 0);

    same = 7;
    // This mode is answered with E_NOTIMPL, and the caller's variable keeps its 7.
    EXPECT_EQ(a->Compare(b, ELineCompareMode_ContentIdentical, &same), E_NOTIMPL);
    EXPECT_EQ(same, 7);
    // A mode outside the enumeration fails without an error number, hence the -1 from ErrorOf.
    EXPECT_EQ(a->Compare(b, _ELineCompareMode(5), &same), E_FAIL);
    EXPECT_EQ(ErrorOf(a), -1);
}

}  // namespace
