// ASM_ConvertXYZToRGB: white, black, the primaries' rows of the matrix, the clamp and byte 3.
#include <gtest/gtest.h>

#include "platform/ports/Trvasm32.h"

namespace {

DWORD Pixel(BYTE b0, BYTE b1, BYTE b2, BYTE b3)
{
    return DWORD{b0} | DWORD{b1} << 8 | DWORD{b2} << 16 | DWORD{b3} << 24;
}

TEST(ConvertXYZTest, WhiteBlackAndByteThree)
{
    DWORD pixels[] = {Pixel(255, 255, 255, 0x5A), Pixel(0, 0, 0, 0xC3), Pixel(255, 255, 255, 0)};
    ASM_ConvertXYZToRGB(pixels, 3);
    EXPECT_EQ(pixels[0], Pixel(255, 255, 255, 0x5A));
    EXPECT_EQ(pixels[1], Pixel(0, 0, 0, 0xC3));
    EXPECT_EQ(pixels[2], Pixel(255, 255, 255, 0));
}

TEST(ConvertXYZTest, LinearMatrixClampsOutOfGamut)
{
    // Y alone at full scale: R = -1.5371 (0), G = 1.876 (255), B = -0.204 (0).
    // Half the white: each channel 127.5 -> 128 with the half-up rounding.
    DWORD pixels[] = {Pixel(0, 255, 0, 1), Pixel(128, 128, 128, 2)};
    ASM_ConvertXYZToRGB(pixels, 2);
    EXPECT_EQ(pixels[0], Pixel(0, 255, 0, 1));
    const DWORD half = pixels[1];
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(static_cast<int>((half >> (8 * c)) & 0xFF), 128, 1) << c;
    EXPECT_EQ(half >> 24, 2u);
}

TEST(ConvertXYZTest, NothingForNoPixels)
{
    DWORD pixel = Pixel(1, 2, 3, 4);
    ASM_ConvertXYZToRGB(&pixel, 0);
    ASM_ConvertXYZToRGB(nullptr, 5);
    EXPECT_EQ(pixel, Pixel(1, 2, 3, 4));
}

}  // namespace
