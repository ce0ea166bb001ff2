// The Kubelka–Munk model of PXMBasics: the white, single reflections, the round trip of colours
// inside the white, the sum of remissions, and the table against the closed form.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "platform/pxmbasics/PXMBasics.h"

namespace {

// An independent form of the model: R from K/S by the quadratic's smaller root, as written.
double ReferenceReflection(double ks)
{
    // The roots of R * R - 2 * (1 + ks) * R + 1 = 0 multiply to 1, so for ks >= 0 the smaller one
    // lies within 0 to 1. For ks = 0.25 it is 1.25 - sqrt(0.5625) = 0.5.
    return 1.0 + ks - std::sqrt(ks * ks + 2.0 * ks);
}

// Rounds half up and clamps to 16 bits: r = 1 at scale 107.3 * 256 = 27468.8 gives 27469.
int Code(double r, double scale)
{
    const double code = std::floor(r * scale + 0.5);
    return code < 0 ? 0 : code > 65535 ? 65535 : static_cast<int>(code);
}

// Runs each test on the closed form (false) and on the table (true). The table is shared by all
// CRemission objects, so TearDown deletes it to keep it out of the next test; that call also
// follows closed-form tests, which created none.
class Tables : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        if (GetParam())
            CRemission::CreateTables();
    }
    void TearDown() override { CRemission::DeleteTables(); }
};

TEST_P(Tables, WhiteIsZeroRemissionAndItsOwnTriple)
{
    CReflection reflection(3);
    reflection[0] = 94.81f * 0.010547411f;
    reflection[1] = 100.0f * 0.01f;
    // Each factor is the reciprocal of the white's component. In float the y product rounds to
    // exactly 1, so its remission is compared exactly, while x and z get a tolerance.
    reflection[2] = 107.3f * 0.009319664f;
    CRemission remission(3);
    reflection.GetRemission(&remission);
    EXPECT_NEAR(remission[0], 0.0f, 1e-6);
    EXPECT_EQ(remission[1], 0.0f);
    EXPECT_NEAR(remission[2], 0.0f, 1e-6);
    unsigned short xyz[3] = {};
    remission.GetXYZReflection(xyz);
    EXPECT_EQ(xyz[0], 31067);
    EXPECT_EQ(xyz[1], 32768);
    EXPECT_EQ(xyz[2], 27469);
}

TEST_P(Tables, SingleReflections)
{
    struct Case {
        float r;
        // Expected K/S is (1 - r)^2 / (2r): 0.5625 / 0.5 = 1.125 for r = 0.25. The formula would
        // give 0.25 for r = 2, but a reflection above 1 counts as white, hence 0.
        float ks;
    } cases[] = {{0.5f, 0.25f}, {0.25f, 1.125f}, {1.0f, 0.0f}, {2.0f, 0.0f}};
    for (const Case& c : cases) {
        CReflection reflection(1);
        reflection[0] = c.r;
        CRemission remission(1);
        reflection.GetRemission(&remission);
        EXPECT_FLOAT_EQ(remission[0], c.ks) << c.r;
    }
}

TEST_P(Tables, ColoursInsideTheWhiteComeBackWithinOneCode)
{
    // The fixed seed makes a failing index reproducible.
    std::mt19937 random(1000);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int i = 0; i < 1000; ++i) {
        const double xyz[3] = {unit(random) * 94.81, unit(random) * 100.0, unit(random) * 107.3};
        CReflection reflection(3);
        reflection[0] = static_cast<float>(xyz[0]) * 0.010547411f;
        reflection[1] = static_cast<float>(xyz[1]) * 0.01f;
        reflection[2] = static_cast<float>(xyz[2]) * 0.009319664f;
        CRemission remission(3);
        reflection.GetRemission(&remission);
        unsigned short back[3] = {};
        remission.GetXYZReflection(back);
        // The expected value is left unrounded, so the tolerance of 1 covers both the rounding to
        // a code and the table's error.
        EXPECT_NEAR(back[0], xyz[0] * 327.68, 1.0) << i;
        EXPECT_NEAR(back[1], xyz[1] * 327.68, 1.0) << i;
        EXPECT_NEAR(back[2], xyz[2] * 256.0, 1.0) << i;
    }
}

TEST_P(Tables, SumOfRemissionsConvertsAsTheReferenceSays)
{
    const double a[3] = {0.8, 0.3, 0.05};
    const double b[3] = {0.6, 0.9, 0.4};
    CRemission sum(3);
    for (int c = 0; c < 3; ++c) {
        // Remissions add where reflections do not: for y, 0.8167 + 0.0056 = 0.8222, which converts
        // back to a reflection of about 0.299.
        const double ks = (1 - a[c]) * (1 - a[c]) / (2 * a[c]) + (1 - b[c]) * (1 - b[c]) / (2 * b[c]);
        sum[c] = static_cast<float>(ks);
    }
    unsigned short xyz[3] = {};
    sum.GetXYZReflection(xyz);
    const double scales[3] = {94.81 * 327.68, 100.0 * 327.68, 107.3 * 256.0};
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(xyz[c], Code(ReferenceReflection(sum[c]), scales[c]), 1) << c;
}

TEST_P(Tables, ExtremeValuesStayFinite)
{
    CReflection reflection(3);
    reflection[0] = 0.0f;
    reflection[1] = -1.0f;
    reflection[2] = std::numeric_limits<float>::quiet_NaN();
    CRemission remission(3);
    reflection.GetRemission(&remission);
    EXPECT_TRUE(std::isfinite(remission[0]));
    // Zero and negative reflections are raised to 1/65535 before the division, which gives about
    // 32766.5.
    EXPECT_NEAR(remission[0], (1 - 1.0 / 65535) * (1 - 1.0 / 65535) / (2.0 / 65535), 0.01);
    EXPECT_EQ(remission[1], remission[0]);
    EXPECT_EQ(remission[2], 0.0f);  // not a number counts as paper

    CRemission odd(3);
    odd[0] = -5.0f;
    odd[1] = std::numeric_limits<float>::infinity();
    odd[2] = std::numeric_limits<float>::quiet_NaN();
    // Starting from 1 exposes any component left unwritten, including the one expected to be 0.
    unsigned short xyz[3] = {1, 1, 1};
    odd.GetXYZReflection(xyz);
    // Negative and not-a-number remissions convert as white, infinity as black.
    EXPECT_EQ(xyz[0], 31067);
    EXPECT_EQ(xyz[1], 0);
    EXPECT_EQ(xyz[2], 27469);
}

INSTANTIATE_TEST_SUITE_P(PXMBasics, Tables, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Table" : "ClosedForm"; });

TEST(PXMBasicsTable, WithinOneCodeOfTheClosedFormOverTheWholeRange)
{
    CRemission::CreateTables();
    int worst = 0;
    // Geometric steps sample every decade equally densely, about 69,000 values in all.
    for (double ks = 1e-14; ks < 1e7; ks *= 1.0007) {
        CRemission remission(3);
        remission[0] = remission[1] = remission[2] = static_cast<float>(ks);
        unsigned short xyz[3] = {};
        remission.GetXYZReflection(xyz);
        // The reference takes the same float-rounded value as the remission, so only the
        // conversion is compared.
        const double r = ReferenceReflection(static_cast<float>(ks));
        worst = std::max(worst, std::abs(int(xyz[1]) - Code(r, 100.0 * 327.68)));
    }
    CRemission::DeleteTables();
    EXPECT_LE(worst, 1);
}

}  // namespace
