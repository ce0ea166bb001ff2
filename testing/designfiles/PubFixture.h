// PubFixture: writes publication (.PUB) files byte by byte from the format's layout, without the
// design file library: the 100-byte little-endian header, the rows from 100 on, for type 2 the
// 768-byte palette behind them, and an optional 704-byte parameter block (by default right
// behind rows and palette, or at a position a test gives). Test code only; one thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace testing_support {

struct PubFixture {
    static constexpr size_t kHeaderBytes = 100;
    static constexpr size_t kPaletteBytes = 768;
    static constexpr size_t kBlockBytes = 704;

    uint32_t rows = 4;                  // 4
    uint32_t pixels = 8;                // 8
    uint32_t drop = 0;                  // 12
    uint32_t resolutionX = 5000;        // 16, thousandths of rows per mm
    uint32_t resolutionY = 5000;        // 20, thousandths of pixels per mm
    int64_t blockPosition = -1;         // 28; -1: behind rows and palette when there is a block
    uint16_t type = 1;                  // 32
    std::vector<std::vector<uint8_t>> rowData;  // the rows, each of the type's row bytes
    std::vector<uint8_t> palette;               // type 2: 768 bytes (empty: none written)
    std::vector<uint8_t> block;                 // empty: no block; else 704 bytes

    // Row bytes of the type for the pixels (0 above type 4).
    size_t RowBytes() const;
    size_t BlockPositionBehindRows() const;
    std::vector<uint8_t> Bytes() const;
};

void PutF64(std::vector<uint8_t>& bytes, size_t at, double value);
double GetF64(const std::vector<uint8_t>& bytes, size_t at);

}  // namespace testing_support
