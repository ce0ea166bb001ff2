// The KGV parameter block: typed set and get with units, texts, flags, the raster graph and the
// bounds of the block; through the exports the range step and the group clears.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "Station/TrvFle32/KGVParameter.h"
#include "Station/TrvFle32/tests/FileTest.h"

namespace {

using trvfle_test::FileTest;

// The table side is checked first: defaults, types, limits and units come from fixed rows, while
// the block's own values start empty. Limits here also govern other tests, such as -2000 as the
// lower limit of KGV 43.
TEST(KGVParameter, TableRowsAndDefaults)
{
    CKGVParameter block;
    EXPECT_EQ(block.GetDefault(2), 1000);
    EXPECT_DOUBLE_EQ(block.GetDefault(20), 13.3333333);
    EXPECT_DOUBLE_EQ(block.GetDefault(80), 1207.5);
    EXPECT_EQ(block.GetType(1), kTypeText);
    EXPECT_EQ(block.GetType(2), kTypeUnsignedLong);
    EXPECT_EQ(block.GetType(5), kTypeDouble);
    EXPECT_EQ(block.GetType(10), kTypeUnsignedShort);
    EXPECT_EQ(CKGVParameter::DefinitionOf(43)->lower, -2000);
    EXPECT_EQ(CKGVParameter::DefinitionOf(53)->upper, 9.5);
    EXPECT_EQ(CKGVParameter::DefinitionOf(88)->unit, CKGVParameter::kLength);
    EXPECT_EQ(CKGVParameter::DefinitionOf(57)->unit, CKGVParameter::kResolution);
    // Index 94 lies just past the last row and has no definition, so a caller must check the
    // pointer before using it; the lines above rely on known rows.
    EXPECT_EQ(CKGVParameter::DefinitionOf(94), nullptr);
    // A new block holds 0.0 with no flags, even where the table gives a default: KGV 2 reads 0
    // here although its default is 1000.
    for (int i = 0; i < CKGVParameter::kCount; ++i) {
        EXPECT_EQ(block.Value(i), 0.0) << i;
        EXPECT_EQ(block.GetFlags(i), 0) << i;
    }
}

TEST(KGVParameter, UnitsRoundingAndTexts)
{
    CKGVParameter block;
    // The caller's units must be chosen before the first converted set. The last argument of
    // SetValue and GetValue then decides: 1 converts, 0 takes the stored metric value as it is.
    block.SetUnitSystem(1, 1);
    // 254 pixels per inch are 10 per millimetre; back in the caller's unit 254 again.
    ASSERT_EQ(block.SetValue(5, 254.0, 1, 1), 1);
    double value = 0;
    block.GetValue(5, value, 0);
    EXPECT_NEAR(value, 10.0, 1e-12);
    block.GetValue(5, value, 1);
    EXPECT_NEAR(value, 254.0, 1e-9);
    EXPECT_TRUE(block.GetValid(5));
    // A length goes the other way from a resolution: 1 inch is multiplied to 25.4 mm, where 254
    // per inch was divided to 10 per mm.
    block.SetValue(9, 1.0, 1, 1);
    EXPECT_DOUBLE_EQ(block.Value(9), 25.4);
    // Values of the class none are never converted.
    block.SetValue(25, 3.0, 1, 1);
    EXPECT_EQ(block.Value(25), 3.0);

    // KGV 2 is an unsigned long, so the decimals are cut and not rounded: 1234.7 is stored as
    // 1234.
    block.SetText(2, "1234.7", 1, 0);
    EXPECT_EQ(block.Value(2), 1234);
    char text[1024];
    EXPECT_STREQ(block.GetText(2, text, 0), "1234");
    block.SetValue(11, 2.5, 1, 0);
    EXPECT_STREQ(block.GetText(11, text, 0), "2.500");
    WORD asShort = 0;
    // Reading a double into an integer does round: 2.5 gives 3. The -0.7 below gives 0 and not -1,
    // which fits adding 0.5 and then cutting towards zero.
    block.GetValue(11, asShort, 0);
    EXPECT_EQ(asShort, 3);
    block.SetValue(11, -0.7, 1, 0);
    int asInt = 5;
    block.GetValue(11, asInt, 0);
    EXPECT_EQ(asInt, 0);
    block.SetText(12, "Remark", 0, 0);
    EXPECT_STREQ(block.GetText(12, text, 0), "Remark");
    EXPECT_FALSE(block.GetValid(12));
}

TEST(KGVParameter, LongTextsAreCutTo1023Bytes)
{
    CKGVParameter block;
    const std::string longText(3000, 'x');
    block.SetText(76, longText.c_str(), 1, 0);
    char text[1024 + 16];
    // The 16 spare bytes act as a guard. With 1023 characters the NUL sits at text[1023], so a 'Z'
    // at text[1024] shows that nothing was written past 1024 bytes.
    std::memset(text, 'Z', sizeof text);
    block.GetText(76, text, 0);
    EXPECT_EQ(std::strlen(text), 1023u);
    EXPECT_EQ(text[1024], 'Z');
}

TEST(KGVParameter, OutsideTheBlockNothingHappens)
{
    CKGVParameter block;
    EXPECT_EQ(block.SetValue(94, 1.0, 1, 0), 0);
    EXPECT_EQ(block.SetText(200, "1", 1, 0), 0);
    // The outputs are preset to 7 and "keep", so a refused read that still wrote a zero or an
    // empty text would show.
    double value = 7;
    EXPECT_EQ(block.GetValue(94, value, 0), 0);
    EXPECT_EQ(value, 7);
    char text[8] = "keep";
    EXPECT_EQ(block.GetText(94, text, 0), nullptr);
    EXPECT_STREQ(text, "keep");
    EXPECT_EQ(block.SetRastergraph(256, 5, 1), 0);
    EXPECT_EQ(block.GetRastergraph(256), 0);
    // The refused graph entry was passed as valid, yet flag 75 must stay clear: the bounds check
    // comes before any change of the flag.
    EXPECT_FALSE(block.GetValid(75));
    // NaN and infinities are refused.
    EXPECT_EQ(block.SetValue(5, std::nan(""), 1, 0), 0);
    EXPECT_EQ(block.SetValue(5, std::numeric_limits<double>::infinity(), 1, 0), 0);
    // 1e400 is beyond the range of a double, so the text route has to refuse it just as SetValue
    // refuses infinity.
    EXPECT_EQ(block.SetText(5, "1e400", 1, 0), 0);
    EXPECT_EQ(block.Value(5), 0.0);
    EXPECT_FALSE(block.GetValid(5));
}

// The 256 graph entries share one valid flag, that of KGV 75, and the latest set decides it: entry
// 4 set as invalid clears it although entry 3 was valid.
TEST(KGVParameter, RasterGraphFollowsItsValidFlag)
{
    CKGVParameter block;
    block.SetRastergraph(3, 77, 1);
    EXPECT_EQ(block.GetRastergraph(3), 77);
    EXPECT_TRUE(block.GetValid(75));
    block.SetRastergraph(4, 1, 0);
    EXPECT_FALSE(block.GetValid(75));
}

TEST_F(FileTest, SetParameterRunsTheRangeStep)
{
    HTRV h = TRVFILE_GetHandle("C:\\A.SEP");
    ASSERT_NE(h, nullptr);
    const WORD invalid = 0;
    // The range step may change both value and flag: 30.0 is stored as 25.0, and the parameter
    // becomes valid although the caller passed 0.
    EXPECT_EQ(TRVFILE_SetParameter(h, 25, 30.0, invalid), 1);
    double speed = 0;
    TRVFILE_GetParameter(h, 25, speed);
    EXPECT_EQ(speed, 25.0);
    EXPECT_EQ(TRVFILE_GetValid(h, 25), 1);
    TRVFILE_SetParameter(h, 0, 17.0, invalid);
    double unused = 1;
    TRVFILE_GetParameter(h, 0, unused);
    EXPECT_EQ(unused, 0.0);
    // A text parameter keeps the valid flag the caller gave.
    TRVFILE_SetParameter(h, 12, "abc", invalid);
    EXPECT_EQ(TRVFILE_GetValid(h, 12), 0);
    // Index 94 and graph entry 256 are outside: nothing changes.
    const WORD valid = 1;
    EXPECT_EQ(TRVFILE_SetParameter(h, 94, 1.0, valid), 0);
    EXPECT_EQ(TRVFILE_SetRastergraph(h, 256, 9, valid), 0);
    WORD entry = 3;
    EXPECT_EQ(TRVFILE_GetRastergraph(h, 256, entry), 0);
    EXPECT_EQ(entry, 3);
    // The graph does not follow the numeric parameters here: its flag stays as the caller gave it.
    TRVFILE_SetRastergraph(h, 2, 9, invalid);
    EXPECT_EQ(TRVFILE_GetValid(h, 75), 0);
}

TEST_F(FileTest, ClearValidAllLeavesTheJobValues)
{
    HTRV h = TRVFILE_GetHandle("C:\\A.SEP");
    const WORD valid = 1;
    TRVFILE_SetParameter(h, 86, 12.0, valid);
    TRVFILE_SetParameter(h, 5, 20.0, valid);
    TRVFILE_SetParameter(h, 12, "Remark", valid);
    TRVFILE_ClearValidAll(h);
    // Both start values differ from the expected ones, so a read that left them alone would fail
    // the test.
    double start = 0, resolution = 1;
    TRVFILE_GetParameter(h, 86, start);
    TRVFILE_GetParameter(h, 5, resolution);
    EXPECT_EQ(start, 12.0);
    EXPECT_EQ(TRVFILE_GetValid(h, 86), 1);
    EXPECT_EQ(resolution, 0.0);
    EXPECT_EQ(TRVFILE_GetValid(h, 5), 0);
    char text[1024];
    TRVFILE_GetParameter(h, 12, text);
    // placeholder
    EXPECT_STREQ(text, "0.0");
    // The engraver group clear reaches 15 to 32 only.
    TRVFILE_SetParameter(h, 25, 6.0, valid);
    TRVFILE_SetParameter(h, 34, 50.0, valid);
    TRVFILE_ClearValidEngraver(h);
    EXPECT_EQ(TRVFILE_GetValid(h, 25), 0);
    EXPECT_EQ(TRVFILE_GetValid(h, 34), 1);
}

}  // namespace
