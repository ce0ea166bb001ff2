// The parameter computations: reactions, shared formulas, error marking and the divisor guard.
#include <gtest/gtest.h>

#include <cmath>

#include "Station/TrvFle32/KGVParameter.h"
#include "Station/TrvFle32/Sep7000File.h"
#include "Station/TrvFle32/tests/FileTest.h"

namespace {

using trvfle_test::FileTest;

// gtest builds a new fixture for each test, so each one starts from a fresh file with the SetUp
// values, and its SetKGV calls don't reach the others. Tests set an input entry by number, run a
// reaction and read the results back.
class ReactionTest : public FileTest {
protected:
    void SetUp() override
    {
        // This override replaces the base SetUp, so the shared preparation runs only through this
        // explicit call.
        FileTest::SetUp();
        file = std::make_unique<CSep7000File>("C:\\R.SEP");
        file->SetMachineGroup(2);
        // A 1000 x 1000 pixel design at 10 per millimetre on a 640 mm screen.
        for (auto [index, value] : {std::pair{2, 1000.0}, {3, 1000.0}, {5, 10.0}, {6, 10.0}, {79, 640.0}, {82, 300.0},
                                    {83, 1200.0}, {25, 6.4}, {23, 1600.0}, {20, 13.3333}, {24, 2.0}, {80, 1207.5},
                                    {46, 18.0}, {37, 40.0}, {39, 100.0}, {42, 1.0}})
            file->SetKGV(index, value);
    }
    double K(int index) const { return file->KGV(index); }
    std::unique_ptr<CSep7000File> file;
};

TEST_F(ReactionTest, EngravingReactionOnTheRepeatHeight)
{
    // 640 / 250 = 2.56 repeats becomes 3 whole ones; the height is then corrected to 640 / 3 =
    // 213.33, and entry 21 follows from the corrected height.
    file->SetKGV(17, 250.0);
    file->CalcEngravingParameterReaktion(17);
    EXPECT_EQ(K(19), 3);
    EXPECT_NEAR(K(17), 213.333333, 1e-5);
    EXPECT_NEAR(K(21), 1000 / (640.0 / 3), 1e-9);
}

TEST_F(ReactionTest, CuttingSpeedIsBoundedByTheDrumSpeeds)
{
    // On a 640 mm circumference, 300 and 1200 turns a minute give 3.2 and 12.8 m/s, the two
    // bounds; 6.4 lies between them and stays.
    const struct {
        double given;
        double expected;
    } cases[] = {{20.0, 12.8}, {2.0, 3.2}, {6.4, 6.4}};
    for (const auto& c : cases) {
        file->SetKGV(25, c.given);
        file->CalcEngravingParameterReaktion(0);
        EXPECT_DOUBLE_EQ(K(25), c.expected) << c.given;
    }
}

TEST_F(ReactionTest, SharedFormulas)
{
    // A 640 mm turn at 6.4 m/s takes 0.1 s, so 21333 turns take 35.6 minutes, given as 36; 100
    // turns take 10 s and still count as 1.
    EXPECT_EQ(file->EngravingTime(6.4, 640, 21333, 2), 36);
    EXPECT_EQ(file->EngravingTime(6.4, 640, 100, 2), 1);
    // The three results fit 1250 / x held within 10 to 500: 625 becomes 500, 6.25 becomes 10 and
    // 93.75 rounds to 94.
    EXPECT_EQ(file->EngravingFocus(2), 500);
    EXPECT_EQ(file->EngravingFocus(200), 10);
    EXPECT_EQ(file->EngravingFocus(13.3333), 94);
    EXPECT_EQ(file->PlottingFocus(1000), 15);
    EXPECT_EQ(CFileIO::RoundTo(2.345, 2), 2.35);
    // Negative values round on their sign, not as a wrapped unsigned number.
    EXPECT_EQ(CFileIO::RoundTo(-1.26, 1), -1.3);
    EXPECT_EQ(CFileIO::Minutes(90), 2);
    EXPECT_EQ(CFileIO::IsNear(1000, 333, 1.0 / 3), 1);
    EXPECT_EQ(CFileIO::IsNear(1000, 400, 1.0 / 3), 0);
}

TEST_F(ReactionTest, PlottingAndScanningReactions)
{
    file->SetKGV(44, 500.0);
    file->SetKGV(38, 40.0);
    file->CalcPlottingParameterReaktion(0);
    EXPECT_DOUBLE_EQ(K(44), 400.0);

    for (auto [index, value] : {std::pair{54, 100.0}, {55, 100.0}, {57, 10.0}, {58, 10.0}, {62, 100.0}, {66, 1200.0}})
        file->SetKGV(index, value);
    file->SetKGV(83, 1000.0);
    file->CalcScanningParameterReaktion(0);
    EXPECT_EQ(K(66), 1200);
    EXPECT_EQ(K(2), 1000);
    // 1200 was kept above although entry 83 is 1000, yet 1100 becomes 1000, so entry 83 is not a
    // plain upper limit for entry 66.
    file->SetKGV(66, 1100.0);
    file->CalcScanningParameterReaktion(0);
    EXPECT_EQ(K(66), 1000);
}

TEST_F(ReactionTest, ErrorMarkingWarnsNearThePixelLimit)
{
    file->SetKGV(21, 99.95);  // 640 x 99.95 = 63968 pixels around the screen
    file->EngravingParameterFehlermarkierung();
    CKGVParameter& block = *file->Parameters();
    EXPECT_TRUE(block.GetWarningFlag(21));
    EXPECT_FALSE(block.GetFehlerFlag(21));
    // 640 x 101 = 64640 pixels is an error, so the limit lies between this and the 63968 that only
    // warned.
    file->SetKGV(21, 101.0);
    file->EngravingParameterFehlermarkierung();
    EXPECT_TRUE(block.GetFehlerFlag(21));
}

TEST_F(ReactionTest, ADivisorOfZeroStoresNothingAndMarksTheTargets)
{
    file->SetKGV(17, 0.0);
    // A value that the reaction would normally replace; finding 4 afterwards shows that nothing
    // was stored.
    file->SetKGV(19, 4.0);
    file->CalcEngravingParameterReaktion(17);
    CKGVParameter& block = *file->Parameters();
    for (int index : {17, 18, 19, 21}) {
        EXPECT_TRUE(std::isfinite(K(index))) << index;
        EXPECT_TRUE(block.GetFehlerFlag(index)) << index;
    }
    EXPECT_EQ(K(19), 4.0);
    // Checks the whole block, so that an infinity or NaN can't slip into an entry outside the four
    // marked ones.
    for (int i = 0; i < CKGVParameter::kCount; ++i)
        ASSERT_TRUE(std::isfinite(K(i))) << i;
    EXPECT_GE(testing_support::CountLines("KGV 19 not computed: divisor 0 or not finite"), 1u);
}

TEST_F(ReactionTest, DefaultsFollowTheFile)
{
    file->SetKGV(4, 500.0);
    file->CalcDefaultEngravingParameter();
    EXPECT_EQ(K(79), 640);  // the setup store's default circumference
    EXPECT_EQ(K(16), 100);
    // 640 / 100 = 6.4 repeats rounds to 6, which stretches the height to 106.67.
    EXPECT_EQ(K(19), 6);
    EXPECT_NEAR(K(17), 640.0 / 6, 1e-9);
    EXPECT_NEAR(K(18), 0.5 * 640.0 / 6, 1e-9);
    EXPECT_EQ(K(26), 125);
    char text[1024];
    file->GetParameter(12, text, 0);
    EXPECT_STREQ(text, "No Remark");
    file->CalcDefaultRasterParameter();
    EXPECT_EQ(K(75), 256);
    // The default curve is inverted: it starts at 255 and ends at 0.
    EXPECT_EQ(file->Parameters()->GetRastergraph(0), 255);
    EXPECT_EQ(file->Parameters()->GetRastergraph(255), 0);
}

}  // namespace
