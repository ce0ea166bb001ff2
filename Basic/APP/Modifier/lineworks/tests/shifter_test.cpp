// LineShifter: 8-bit shifts of every pixel in both modes, on both forms and all widths; the
// compressed walk touches only pixel units.
#include <gtest/gtest.h>

#include "Basic/APP/Modifier/lineworks/tests/LineWorksTestSupport.h"
#include "testing/lines/LineContent.h"

using namespace lineworkstest;

namespace {

// Checks 8-bit shifts by comparing the shifter's lines with the same shift done on plain vectors
// by Shifted. Fixed examples pin down single units, so that a shifted header or an unwanted merge
// of segments shows. Refusals are checked through the units and the form of the line after the
// failed call. The typed test then repeats the comparison over generated contents, first without
// optimising and, for compressed lines, once more with it.
class LineWorksShifter : public ::testing::Test {
protected:
    LineWorksScope scope_;
};

// The shift is done in 32 bits and cut to T at the end: 0x1234 to the left is 0x123400, kept as
// 0x3400. Bytes become 0 in either mode. Any mode other than right counts as left, so only the two
// valid modes may be passed.
template <class T>
std::vector<T> Shifted(std::vector<T> pixels, _EShiftMode mode)
{
    for (T& p : pixels)
        p = mode == ShiftMode_8BitRight ? T(uint32_t(p) >> 8) : T(uint32_t(p) << 8);
    return pixels;
}

TEST_F(LineWorksShifter, ShiftsByEightBits)
{
    struct Case16 {
        _EShiftMode mode;
        std::vector<uint16_t> out;
    };
    // To the right 0x1234 gives 0x0012 and 0x00FF gives 0; to the left they give 0x3400 and
    // 0xFF00. The left results show that 16-bit units are not cut to 12 bits.
    for (const Case16& c : {Case16{ShiftMode_8BitRight, {0x0012, 0x0000}}, Case16{ShiftMode_8BitLeft, {0x3400, 0xFF00}}}) {
        for (bool compressed : {false, true}) {
            CComPtr<ILineData> line = compressed ? CompressedLine<uint16_t>({0x1234, 0x00FF}) : ExpandedLine<uint16_t>({0x1234, 0x00FF});
            CComPtr<ILineShifter> shifter =
                MakeOperation<ILineShifter>(CLSID_LineShifter, PixmapTypeFor<uint16_t>(compressed));
            ASSERT_EQ(shifter->Do(line, c.mode, FALSE), S_OK);
            EXPECT_EQ(PixelsOf<uint16_t>(line), c.out);
        }
    }
    CComPtr<ILineShifter> wide = MakeOperation<ILineShifter>(CLSID_LineShifter, PixmapType_TrCExpanded);
    CComPtr<ILineData> line = ExpandedLine<uint32_t>({0x12345678});
    ASSERT_EQ(wide->Do(line, ShiftMode_8BitRight, FALSE), S_OK);
    EXPECT_EQ(PixelsOf<uint32_t>(line), (std::vector<uint32_t>{0x00123456}));
    // The shift is done in place, so the left shift needs a new line with the original value.
    line = ExpandedLine<uint32_t>({0x12345678});
    ASSERT_EQ(wide->Do(line, ShiftMode_8BitLeft, FALSE), S_OK);
    EXPECT_EQ(PixelsOf<uint32_t>(line), (std::vector<uint32_t>{0x34567800}));
}

TEST_F(LineWorksShifter, CompressedWalkKeepsTheHeaders)
{
    // 8-bit pixels all become 0 and the segments stay as they were, unless optimised.
    const std::vector<uint8_t> segments = {0x03, 0x07, 0x82, 0x05, 0x06, 0x02, 0x09};
    CComPtr<ILineShifter> shifter = MakeOperation<ILineShifter>(CLSID_LineShifter, PixmapType_L08Compressed);
    for (_EShiftMode mode : {ShiftMode_8BitRight, ShiftMode_8BitLeft}) {
        CComPtr<ILineData> line = LineOf(segments, 7, true);
        ASSERT_EQ(shifter->Do(line, mode, FALSE), S_OK);
        // The headers 0x03, 0x82 and 0x02 keep their positions and values, although the segments
        // now hold equal pixels and could be joined.
        EXPECT_EQ(UnitsOf<uint8_t>(line), (std::vector<uint8_t>{0x03, 0, 0x82, 0, 0, 0x02, 0}));
    }
    CComPtr<ILineData> line = LineOf(segments, 7, true);
    ASSERT_EQ(shifter->Do(line, ShiftMode_8BitRight, TRUE), S_OK);
    // With optimising on, the seven zero pixels become one run over the whole line: header 0,
    // value 0.
    EXPECT_EQ(UnitsOf<uint8_t>(line), (std::vector<uint8_t>{0x00, 0x00}));

    // One run over the whole line, and one raw line.
    CComPtr<ILineShifter> shifter16 = MakeOperation<ILineShifter>(CLSID_LineShifter, PixmapType_L12Compressed);
    // The header 0 covers all 500 pixels, so only one value is shifted: 0x0ABC becomes 0x000A.
    CComPtr<ILineData> uniform = LineOf<uint16_t>({0x0000, 0x0ABC}, 500, true);
    ASSERT_EQ(shifter16->Do(uniform, ShiftMode_8BitRight, FALSE), S_OK);
    EXPECT_EQ(UnitsOf<uint16_t>(uniform), (std::vector<uint16_t>{0x0000, 0x000A}));
    // The flag 0x8000 with a count of 0 marks the rest as raw pixels. It must not be shifted
    // itself: 0x8000 to the left would be 0 in 16 bits and turn the line into a single run.
    CComPtr<ILineData> raw = LineOf<uint16_t>({0x8000, 0x0102, 0x0304, 0x0506}, 3, true);
    ASSERT_EQ(shifter16->Do(raw, ShiftMode_8BitLeft, FALSE), S_OK);
    EXPECT_EQ(UnitsOf<uint16_t>(raw), (std::vector<uint16_t>{0x8000, 0x0200, 0x0400, 0x0600}));

    // A line without units shifts nothing.
    CComPtr<ILineData> empty = LineOf<uint16_t>({}, 0, true);
    EXPECT_EQ(shifter16->Do(empty, ShiftMode_8BitRight, FALSE), S_OK);
}

TEST_F(LineWorksShifter, RefusalsChangeNothing)
{
    const std::vector<uint16_t> pixels = {0x1234, 0x00FF, 0x00FF};
    for (int32_t type : {PixmapType_L12Compressed, PixmapType_L12Expanded}) {
        SCOPED_TRACE(type);
        CComPtr<ILineShifter> shifter = MakeOperation<ILineShifter>(CLSID_LineShifter, type);
        // The line already has the shifter's form, so no conversion takes place and the units can
        // be compared directly.
        CComPtr<ILineData> line = type == PixmapType_L12Compressed ? CompressedLine(pixels) : ExpandedLine(pixels);
        const std::vector<uint16_t> units = UnitsOf<uint16_t>(line);
        EXPECT_EQ(shifter->Do(line, _EShiftMode(2), FALSE), E_FAIL);
        // The call returns the general E_FAIL; the actual reason is only in the recorded error.
        EXPECT_EQ(ErrorOf(shifter), OMBRA_E_NOTIMPL);
        EXPECT_EQ(UnitsOf<uint16_t>(line), units);
        EXPECT_EQ(shifter->Do(nullptr, ShiftMode_8BitRight, FALSE), E_FAIL);
        EXPECT_EQ(ErrorOf(shifter), OMBRA_E_EXCEPTION);
    }
    // Mode 2 on an expanded line given to a compressed shifter: compressed, otherwise unchanged.
    CComPtr<ILineShifter> packed = MakeOperation<ILineShifter>(CLSID_LineShifter, PixmapType_L12Compressed);
    CComPtr<ILineData> flat = ExpandedLine(pixels);
    EXPECT_EQ(packed->Do(flat, _EShiftMode(2), FALSE), E_FAIL);
    // The conversion comes before the mode is looked at, so a refused mode can still change the
    // form of the line, though not its pixels.
    EXPECT_TRUE(SizesOf(flat).compressed);
    EXPECT_EQ(PixelsOf<uint16_t>(flat), pixels);

    // Another width, or a compressed line on an expanded shifter: read as plain pixels it would
    // be walked past its buffer.
    CComPtr<ILineShifter> wide = MakeOperation<ILineShifter>(CLSID_LineShifter, PixmapType_TrCExpanded);
    CComPtr<ILineData> narrow = ExpandedLine<uint8_t>({1, 2, 3});
    EXPECT_EQ(wide->Do(narrow, ShiftMode_8BitLeft, FALSE), E_FAIL);
    EXPECT_EQ(ErrorOf(wide), LINEWORKS_E_LINEFORM);
    EXPECT_EQ(PixelsOf<uint8_t>(narrow), (std::vector<uint8_t>{1, 2, 3}));
    CComPtr<ILineShifter> expanded = MakeOperation<ILineShifter>(CLSID_LineShifter, PixmapType_L12Expanded);
    CComPtr<ILineData> compressed = CompressedLine(pixels);
    const std::vector<uint16_t> units = UnitsOf<uint16_t>(compressed);
    // Unlike the LUT applier, the expanded shifter does not convert a compressed line but refuses
    // it.
    EXPECT_EQ(expanded->Do(compressed, ShiftMode_8BitLeft, FALSE), E_FAIL);
    EXPECT_EQ(ErrorOf(expanded), LINEWORKS_E_LINEFORM);
    EXPECT_EQ(UnitsOf<uint16_t>(compressed), units);
    CComPtr<ILineShifter> wideCompressed = MakeOperation<ILineShifter>(CLSID_LineShifter, PixmapType_TrCCompressed);
    // The form fits this time and only the width differs: 16-bit units for a 32-bit shifter.
    EXPECT_EQ(wideCompressed->Do(compressed, ShiftMode_8BitLeft, FALSE), E_FAIL);
    EXPECT_EQ(ErrorOf(wideCompressed), LINEWORKS_E_LINEFORM);
}

template <class T>
class LineWorksShifterTyped : public ::testing::Test {
protected:
    LineWorksScope scope_;
};
TYPED_TEST_SUITE(LineWorksShifterTyped, UnitTypes);

TYPED_TEST(LineWorksShifterTyped, EveryContentMatchesThePlainShift)
{
    using T = TypeParam;
    for (lines::LineContent kind : lines::kAllLineContents) {
        for (bool compressed : {false, true}) {
            for (_EShiftMode mode : {ShiftMode_8BitRight, ShiftMode_8BitLeft}) {
                SCOPED_TRACE(testing::Message() << lines::LineContentName(kind) << compressed << mode);
                // The fixed seed gives both forms and both modes the same pixels for a content.
                const std::vector<T> pixels = lines::MakeLineContent<T>(kind, 2000, 17);
                CComPtr<ILineData> line = compressed ? CompressedLine<T>(pixels) : ExpandedLine<T>(pixels);
                const size_t units = UnitsOf<T>(line).size();
                CComPtr<ILineShifter> shifter =
                    MakeOperation<ILineShifter>(CLSID_LineShifter, PixmapTypeFor<T>(compressed));
                ASSERT_EQ(shifter->Do(line, mode, FALSE), S_OK);
                EXPECT_EQ(PixelsOf<T>(line), Shifted(pixels, mode));
                // Without optimising the number of units must stay the same, even where
                // neighbouring pixels have become equal.
                EXPECT_EQ(UnitsOf<T>(line).size(), units);
                if (compressed) {
                    ASSERT_EQ(shifter->Do(line, mode, TRUE), S_OK);
                    // The second call works on the result of the first, so the reference is
                    // shifted twice as well. Only 32-bit pixels have anything left by then:
                    // 0x12345678 to the right twice is 0x1234.
                    EXPECT_EQ(PixelsOf<T>(line), Shifted(Shifted(pixels, mode), mode));
                    // Shifted 12-bit values leave 12 bits, which Check counts as illegal pixels.
                    EXPECT_TRUE(IsSoundCompressed<T>(line));
                }
            }
        }
    }
}

}  // namespace
