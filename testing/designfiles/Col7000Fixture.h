// Col7000Fixture: writes grey and colour design files (.GRT, .C08, .C15, .C24, .X24) byte by
// byte from the format's layout, without the design file library. With the layout flag: the
// 256-byte header, the overview at 256, the palette at s + 256, the info text at s + 1024, the
// gap, the rows from 2048 + s + gap on, then (when given) the raster block and the separation
// header behind the rows. Without it (older files): a 100-byte header, the overview at 100,
// the palette at s + 100, the info text at s + 868 and the rows from s + 1892 + gap on, no
// blocks. Every field can be set, and Bytes() can be patched afterwards (PutU16, PutU32 of
// SepFixture.h) to make a hostile file. Test code only; one thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "testing/designfiles/SepFixture.h"

namespace testing_support {

struct RasterBlockFixture {
    int16_t kindField = 0;  // raster kind - 1
    int16_t number = -2;    // raster number, -2 with a kind
    float first = 27.0f, second = 15.0f;
    float resX = 10.0f, resY = 10.0f;
    std::vector<int16_t> graph = std::vector<int16_t>(101, 0);  // points at 0, 1, ... 100 percent
    std::string name;                                           // at most 22 bytes, Windows-1252

    std::vector<uint8_t> Bytes() const;  // the 256 bytes
};

struct Col7000Fixture {
    std::string extension = ".GRT";  // picks the pixel size and the overview size
    uint32_t rows = 4;
    uint32_t pixels = 8;
    uint32_t drop = 0;
    uint32_t resX = 10000, resY = 10000;  // pixels per mm x 1000
    uint16_t colours = 256;
    bool layout = true;
    uint16_t extraFlags = 0;   // further bits of the flags word at 30 (bit 0 and 2 are set from the fields)
    uint16_t extraFlags2 = 0;  // further bits of the word at 34 (bit 1 is set from the raster block)
    int16_t random[3] = {1234, -2000, 31000};
    uint32_t gap = 17;
    uint32_t word116 = 0;
    std::vector<uint8_t> overview;  // s bytes; zeros when empty
    std::vector<uint8_t> palette;   // 768 bytes; zeros when empty
    std::vector<std::vector<uint8_t>> rowData;  // each RowBytes(); zero rows when empty
    std::optional<RasterBlockFixture> raster;   // .GRT blocks, behind the rows
    std::optional<SepFixture> separation;       // its first 256 bytes are the embedded header

    uint32_t BytesPerPixel() const;
    uint32_t OverviewBytes() const;
    uint32_t RowBytes() const { return BytesPerPixel() * pixels; }
    uint32_t DataStart() const;
    uint32_t RowsEnd() const { return DataStart() + rows * RowBytes(); }
    std::vector<uint8_t> Bytes() const;
};

}  // namespace testing_support
