// The line-information table: the temporary-file marks of both forms, empty lines, the legacy
// offsets from the body start, and the lengths no line can have.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Basic/APP/FileData/model/LineInfoTable.h"
#include "Basic/APP/OmbraGlobals/tests/OmbraTestSupport.h"
#include "Includes/OmbraException.h"

namespace {

// Feeds small hand-made arrays of offsets and sizes through the decoders of the 64-bit and the
// legacy 32-bit line tables and checks the records that come out. Both forms fill the same
// CModelLineInfo fields, so flags, offsets and sizes are compared alike. Refusals are compared as
// error numbers through ErrorOf, where 0 stands for a call that was accepted. The last test goes
// the other way: it encodes a record by hand and decodes it again.
constexpr CLineInfoShape kCompressed{10, true};
constexpr CLineInfoShape kExpanded{10, false};

using ombratest::ErrorOf;

TEST(LineInfoTable, Bit63MarksTheTemporaryFile)
{
    // The first offset loses its mark and leaves 0x1234; the second has every bit but 63 set and
    // must come through whole as a main-file offset.
    const std::vector<CModelLineInfo> r =
        DecodeLineInfo({0x8000000000001234u, 0x7FFFFFFFFFFFFFFFu, 0}, {7, 20, 5}, kCompressed);
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0].boInTmpFile, 1);
    EXPECT_EQ(r[0].ui64Offset, 0x1234u);
    EXPECT_EQ(r[1].boInTmpFile, 0);
    EXPECT_EQ(r[1].ui64Offset, 0x7FFFFFFFFFFFFFFFu);
    EXPECT_EQ(r[2].ui64Offset, 0u);  // never stored
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(r[i].uiLineNr, i);
        EXPECT_EQ(r[i].boLegacyForm, 0);
        EXPECT_EQ(r[i].ui64SavedSize, r[i].ui64StoredSize);
    }
    EXPECT_EQ(r[1].ui64StoredSize, 20u);
    EXPECT_EQ(r[1].ui64MainFileSize, 20u);
}

TEST(LineInfoTable, AnEmptyLineTakesTheSizeOfAnEmptyLineOfItsForm)
{
    // A size entry of 0 stays 0 as the main-file size, while the stored size becomes 2 in the
    // compressed form and the full 10 pixels in the expanded one.
    const CModelLineInfo compressed = DecodeLineInfo({9}, {0}, kCompressed)[0];
    EXPECT_EQ(compressed.ui64StoredSize, 2u);
    EXPECT_EQ(compressed.ui64MainFileSize, 0u);
    const CModelLineInfo expanded = DecodeLineInfo({9}, {0}, kExpanded)[0];
    EXPECT_EQ(expanded.ui64StoredSize, 10u);
    EXPECT_EQ(expanded.ui64MainFileSize, 0u);
}

TEST(LineInfoTable, LegacyOffsetsCountFromTheBodyAndBit31MarksTheTemporaryFile)
{
    // The first entry is 0x10 once bit 31 is removed and comes out one higher, as 0x11, without
    // the body start. The second is unmarked: 1000 + 80 = 1080.
    const std::vector<CModelLineInfo> r = DecodeLegacyLineInfo({0x80000010u, 80}, {6, 12}, 1000, kCompressed);
    EXPECT_EQ(r[0].boInTmpFile, 1);
    EXPECT_EQ(r[0].ui64Offset, 0x11u);
    EXPECT_EQ(r[1].boInTmpFile, 0);
    EXPECT_EQ(r[1].ui64Offset, 1080u);
    EXPECT_EQ(r[1].ui64StoredSize, 12u);
    EXPECT_EQ(r[1].ui64MainFileSize, 12u);
    EXPECT_EQ(r[0].boLegacyForm, 1);
    EXPECT_EQ(r[1].boLegacyForm, 1);
}

TEST(LineInfoTable, LengthsNoLineCanHaveAreRefused)
{
    struct Case {
        CLineInfoShape shape;
        uint32_t size;
        int error;
    };
    const Case cases[] = {
        {kCompressed, 20, 0},    {kCompressed, 21, 4240},  // 2 × line length at most
        {kExpanded, 10, 0},      {kExpanded, 9, 4240},     {kExpanded, 11, 4240},
        {{0, true}, 2, 0},       {{0, true}, 3, 4240},     // an empty shape still holds an empty line
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ErrorOf([&] { DecodeLineInfo({1}, {c.size}, c.shape); }), c.error)
            << c.size << (c.shape.boCompressed ? " compressed" : " expanded");
        // Bit 31 places the line in the temporary file, where the legacy form checks the size as
        // well.
        EXPECT_EQ(ErrorOf([&] { DecodeLegacyLineInfo({0x80000000u}, {c.size}, 0, c.shape); }), c.error)
            << c.size << " legacy";
    }
    // An expanded legacy line in the main file is read by position; its size is not used.
    EXPECT_EQ(ErrorOf([] { DecodeLegacyLineInfo({40}, {0}, 0, kExpanded); }), 0);
}

TEST(LineInfoTable, EntriesCarryTheMarkAndTheLow32BitsOfTheChosenSize)
{
    CModelLineInfo r;
    r.ui64Offset = 401;
    r.boInTmpFile = 1;
    r.ui64StoredSize = 100;
    r.ui64MainFileSize = (uint64_t{1} << 32) + 7;
    EXPECT_EQ(EncodeLineOffset(r), 401u | (uint64_t{1} << 63));
    // The flag picks the size: false takes the stored 100, true the main-file size, whose 2^32
    // part is cut off and leaves 7.
    EXPECT_EQ(EncodeLineSize(r, false), 100u);
    EXPECT_EQ(EncodeLineSize(r, true), 7u);
    r.boInTmpFile = 0;
    EXPECT_EQ(EncodeLineOffset(r), 401u);
    // Decoding what was encoded gives the record back.
    const CModelLineInfo back = DecodeLineInfo({EncodeLineOffset(r)}, {EncodeLineSize(r, false)}, {200, true})[0];
    EXPECT_EQ(back.ui64Offset, 401u);
    EXPECT_EQ(back.ui64StoredSize, 100u);
}

}  // namespace
