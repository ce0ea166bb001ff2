// The mask combination of grey rows.
#include <gtest/gtest.h>

#include <vector>

#include "platform/ports/Trvasm32.h"

namespace {

TEST(MaskCombineTest, TheLighterValueWinsPixelByPixel)
{
    // The pairs cover a lighter mask, a lighter row, a difference of one, a black mask and equal
    // values. The sixth mask value, 9, would beat 7 if the count were overrun.
    std::vector<BYTE> row = {0, 10, 200, 255, 128, 7};
    const std::vector<BYTE> mask = {255, 5, 201, 0, 128, 9};
    ASM_MitMaskeVerknuepfen(row.data(), mask.data(), 5);
    // The sixth pixel lies outside the count and stays.
    EXPECT_EQ((std::vector<BYTE>{255, 10, 201, 255, 128, 7}), row);
}

TEST(MaskCombineTest, NullPointersAndEmptyCountsDoNothing)
{
    std::vector<BYTE> row = {1, 2, 3};
    // Each mask value is above the row's, so even one combined pixel would show.
    const std::vector<BYTE> mask = {9, 9, 9};
    ASM_MitMaskeVerknuepfen(nullptr, mask.data(), 3);
    ASM_MitMaskeVerknuepfen(row.data(), nullptr, 3);
    ASM_MitMaskeVerknuepfen(row.data(), mask.data(), 0);
    ASM_MitMaskeVerknuepfen(row.data(), mask.data(), -4);
    EXPECT_EQ((std::vector<BYTE>{1, 2, 3}), row);
}

}  // namespace
