// ArvFixture: writes archives (.ARV) of the older machine generation byte by byte from the
// format's fixed layout, without any reader: the 256-byte header, the 150 x 150 overview at 256,
// the 768 32-bit palette values at 22756, the colour record at 26624, the raster record at 37888,
// the comment block at 40964, the 68-byte image record at 45836, then the line offset table and
// the coded lines. Also the encoder of the archive's line code, for tests that need coded lines.
// Every field can be set, and Bytes() can be patched afterwards (PutU16, PutU32 of SepFixture.h)
// to make a hostile file. Test code only; one thread.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "testing/designfiles/Col7000Fixture.h"

namespace testing_support {

// The defined colours of a design file or archive (3092 bytes).
struct ColourRecordFixture {
    int32_t first = 0;
    int32_t count = 0;
    int32_t shades = 1;
    // Per entry: three components, a fourth value, the shade, a sixth value.
    std::vector<std::array<int32_t, 6>> entries;

    std::vector<uint8_t> Bytes() const;
};

// A colour record (flags bits 1 with bit 0) and, when `lab` is not empty, a Lab table (bit 3)
// appended to a design file with the layout flag: the header's offsets 116 and 128 point at them.
void AppendColourRecord(std::vector<uint8_t>& file, const ColourRecordFixture& record,
                        const std::vector<std::array<float, 3>>& lab = {});

struct ArvFixture {
    static constexpr uint32_t kImageRecordAt = 45836;
    static constexpr uint32_t kTableAt = 45904;

    uint32_t rows = 4;     // lines
    uint32_t pixels = 8;   // pixels per line
    uint32_t drop = 0;
    uint32_t resX = 10000, resY = 10000;  // pixels per metre
    int16_t paletteCount = 256;
    uint16_t flags = 1;
    int16_t rasterWord = 0;
    int32_t imageKind = 2;  // 0 palette colour, 2 grey, 3 separation
    std::vector<uint8_t> overview;  // 22500 bytes; zeros when empty
    std::vector<uint8_t> palette;   // 768 components; zeros when empty
    ColourRecordFixture colours;
    std::optional<RasterBlockFixture> raster;
    std::string comment;            // the comment block's bytes (Windows-1252)
    std::vector<std::vector<uint8_t>> coded;  // the coded lines, one per line

    std::vector<uint8_t> Bytes() const;
};

// The archive code of a plain line of pixel bytes: runs of 4 or more as 254 (up to 255) or 253
// (longer) codes, the other bytes as themselves (250, 253 and 254 always as a 254 run).
std::vector<uint8_t> EncodeArchiveLine(const std::vector<uint8_t>& pixels);
// The archive code of a separation bit buffer: runs of 0x00 and 0xFF as 0, c and 255, c.
std::vector<uint8_t> EncodeArchiveBits(const std::vector<uint8_t>& bits);

}  // namespace testing_support
