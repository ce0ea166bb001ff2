// The output units' parameter arithmetic: pulse words, simmer words and advance factors with
// their carry, as tables of cases.
#include <gtest/gtest.h>

#include "Driver/VELDDrv/detail/UnitArithmetic.h"

namespace {

using namespace velddrv;

TEST(UnitArithmetic, PulseWords)
{
    // The low byte grows by 15 per 1000 and is cut off, so 66 gives 0.99 and thus 0, while 20000
    // would give 300 and is capped at 0xFF. Any p5 but 0 sets the top bit. 2863311 and 2863312 lie
    // on either side of the point where a product with 1500 leaves 32 bits, and both must give the
    // cap.
    const struct {
        uint32_t p5;
        uint16_t word;
    } cases[] = {
        {0, 0}, {1000, 0x800F}, {20000, 0x80FF}, {2863311, 0x80FF}, {2863312, 0x80FF}, {0xFFFFFFFF, 0x80FF}, {66, 0x8000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RxaPulseWord(c.p5), c.word) << c.p5;
}

TEST(UnitArithmetic, SimmerWords)
{
    using Words = std::array<uint16_t, 6>;
    // A period is 12,000,000 / frequency - 1, so 10000 gives 1199. The second word is the off part
    // less one: 600 at duty 250 gives 450 - 1 = 449. At full duty the off part is 0, and
    // subtracting one wraps to 0xFFFF. A delay of 100 becomes 1199 too.
    const struct {
        const char* name;
        uint32_t f[6];
        std::optional<Words> words;
    } cases[] = {
        {"10 kHz half duty, mode 0 copies", {10000, 500, 77, 5, 5, 0}, Words{1199, 599, 0, 1199, 599, 0x0000}},
        {"full duty wraps to the cap", {10000, 1000, 0, 0, 0, 0}, Words{1199, 0xFFFF, 0, 1199, 0xFFFF, 0x0000}},
        {"mode 2 with delay", {10000, 500, 100, 20000, 250, 2}, Words{1199, 599, 1199, 599, 449, 0xA000}},
        {"frequency 0 gives 0", {0, 500, 0, 0, 0, 1}, Words{0, 0, 0, 0, 0, 0x8000}},
        {"low frequency capped", {100, 0, 0, 100, 0, 3}, Words{0xFFFF, 0xFFFF, 0, 0xFFFF, 0xFFFF, 0xC000}},
        {"mode 4", {10000, 500, 0, 0, 0, 4}, std::nullopt},
        {"duty 1 above 1000", {10000, 1001, 0, 0, 0, 1}, std::nullopt},
        {"duty 2 above 1000", {10000, 500, 0, 10000, 1001, 1}, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SimmerWords(c.f[0], c.f[1], c.f[2], c.f[3], c.f[4], c.f[5]), c.words) << c.name;
}

TEST(UnitArithmetic, AdvanceFactorsCarryTheirRoundingRemainder)
{
    const struct {
        const char* name;
        uint32_t carry;
        std::vector<uint32_t> advances, factors, carries;
    } cases[] = {
        {"from carry 0", 0, {120, 120, 120}, {41, 42, 41}, {1, 0, 1}},
        {"carry larger than the advance", 1, {4000, 4000, 1500}, {1, 1, 0}, {1001, 2001, 501}},
        {"exact", 0, {5000, 1, 2500}, {1, 5000, 2}, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        uint32_t carry = c.carry;
        for (size_t k = 0; k < c.advances.size(); ++k) {
            // 99 is no expected factor, so a call that leaves the output untouched is caught.
            uint32_t factor = 99;
            ASSERT_TRUE(TqdAdvanceFactor(c.advances[k], carry, factor)) << c.name << " " << k;
            EXPECT_EQ(factor, c.factors[k]) << c.name << " " << k;
            EXPECT_EQ(carry, c.carries[k]) << c.name << " " << k;
        }
    }
    uint32_t carry = 10, factor = 0;
    EXPECT_TRUE(TqdAdvanceFactor(5010, carry, factor));  // 5,000 after the carry still fits
    carry = 10;
    EXPECT_FALSE(TqdAdvanceFactor(5011, carry, factor));
    // A refused advance leaves the carry as it was, so the caller can go on with a smaller one.
    EXPECT_EQ(carry, 10u);
}

}  // namespace
