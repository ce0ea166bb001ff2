// The 16 x 32 bit pattern that the end-to-end tests of the machine stack engrave: row 7 is
// empty (the layers above jump it), every other row has the pixels where (5 row + 3 pixel) mod 7
// is below 3. PatternRow gives a row as the engraving board plays it: 16 pixels a byte-swapped
// word, most significant first.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/ports/Trvasm32.h"
#include "platform/win32/WinTypes.h"

namespace testing_support {

constexpr int kPatternRows = 16;
constexpr int kPatternPixels = 32;
constexpr int kPatternEmptyRow = 7;

inline bool PatternSet(int row, int pixel)
{
    return row != kPatternEmptyRow && (row * 5 + pixel * 3) % 7 < 3;
}

inline std::array<WORD, kPatternPixels / 16> PatternRow(int row)
{
    BYTE pixels[kPatternPixels];
    for (int c = 0; c < kPatternPixels; ++c)
        pixels[c] = PatternSet(row, c) ? 1 : 0;
    BYTE packed[kPatternPixels / 8];
    ASM_ByteBitCodierungPX(pixels, packed, kPatternPixels);
    std::array<WORD, kPatternPixels / 16> words{};
    std::memcpy(words.data(), packed, sizeof packed);
    return words;
}

// The line the emulation TIFF holds for the row: 0 where engraved, 255 elsewhere.
inline std::vector<uint8_t> PatternTiffLine(int row)
{
    std::vector<uint8_t> line(kPatternPixels);
    for (int c = 0; c < kPatternPixels; ++c)
        line[static_cast<size_t>(c)] = PatternSet(row, c) ? 0 : 255;
    return line;
}

}  // namespace testing_support
