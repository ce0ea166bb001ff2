/*
 * Builds a publication file from a header, the rows and palette as given, and an optional
 * parameter block that may lie behind a gap or over earlier bytes. PutF64 and GetF64 move a double
 * through its 64-bit pattern, low word first.
 */
#include "testing/designfiles/PubFixture.h"

#include <cstring>

#include "testing/designfiles/SepFixture.h"

namespace testing_support {

void PutF64(std::vector<uint8_t>& bytes, size_t at, double value)
{
    uint64_t bits = 0;
    std::memcpy(&bits, &value, 8);
    PutU32(bytes, at, static_cast<uint32_t>(bits));
    PutU32(bytes, at + 4, static_cast<uint32_t>(bits >> 32));
}

double GetF64(const std::vector<uint8_t>& bytes, size_t at)
{
    const uint64_t bits = GetU32(bytes, at) | (uint64_t{GetU32(bytes, at + 4)} << 32);
    double value = 0;
    std::memcpy(&value, &bits, 8);
    return value;
}

size_t PubFixture::RowBytes() const
{
    switch (type) {
    case 0:
        return 2 * size_t{pixels};
    case 1:
    case 2:
        return pixels;
    case 3:
        // One bit per pixel, rounded up to whole bytes: 9 pixels take 2.
        return (size_t{pixels} + 7) / 8;
    case 4:
        return 4 * size_t{pixels};
    default:
        return 0;
    }
}

size_t PubFixture::BlockPositionBehindRows() const
{
    // Uses the declared dimensions and type, not the data actually supplied.
    return 100 + RowBytes() * rows + (type == 2 ? kPaletteBytes : 0);
}

std::vector<uint8_t> PubFixture::Bytes() const
{
    std::vector<uint8_t> b(kHeaderBytes, 0);
    PutU32(b, 4, rows);
    PutU32(b, 8, pixels);
    PutU32(b, 12, drop);
    PutU32(b, 16, resolutionX);
    PutU32(b, 20, resolutionY);
    const size_t behind = BlockPositionBehindRows();
    // Without a block, a position set by the test is still written to the header.
    const uint32_t at = block.empty() && blockPosition < 0
                            ? 0
                            : static_cast<uint32_t>(blockPosition < 0 ? behind : static_cast<size_t>(blockPosition));
    PutU32(b, 28, at);
    PutU16(b, 32, type);
    for (const auto& row : rowData)
        b.insert(b.end(), row.begin(), row.end());
    b.insert(b.end(), palette.begin(), palette.end());
    if (!block.empty()) {
        // Position 0 stays in the header, but the block itself then goes behind the rows.
        const size_t blockAt = at != 0 ? at : behind;
        // Grows only when the block would pass the end, filling a gap with zeros; otherwise the
        // block overwrites what is there.
        if (b.size() < blockAt + block.size())
            b.resize(blockAt + block.size(), 0);
        std::memcpy(b.data() + blockAt, block.data(), block.size());
    }
    return b;
}

}  // namespace testing_support
