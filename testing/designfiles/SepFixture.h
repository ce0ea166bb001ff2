// SepFixture: writes separation (.SEP) files byte by byte from the format's layout, without the
// design file library: a 256-byte little-endian header, the 16-bit row length table at 256, the
// 22500-byte overview and the rows from lData on. Defaults describe a new file of the given
// size; every field can be set, and Bytes() can be patched afterwards (PutU16, PutU32, PutF32)
// to make a hostile file. Test code only; one thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

struct SepFixture {
    static constexpr uint32_t kOverviewBytes = 22500;

    uint32_t pixelX = 16;  // rows
    uint32_t pixelY = 32;  // pixels a row
    uint32_t drop = 0;
    float revision = 4.0f;
    std::string customer = "No Customer";
    std::string date = "No Date";
    std::string remark = "No Remark";  // bytes as they stand in the file (Windows-1252)
    float resX = 10.0f, resY = 10.0f, openArea = 0.0f;
    uint16_t flags = 2;  // bit 0 run-length rows, bit 1 overview, bit 3 the sep4 fields
    uint16_t engraverWord = 0, plotterWord = 0, engraverValid = 0, plotterValid = 0;
    uint32_t repeats = 0;
    float circumference = 0, engravedWidth = 0, engravedHeight = 0, engravingResolution = 0, printWidth = 0,
          engravingStart = 0, cutSpeed = 0, engravingFocus = 0, laserPower = 0;
    uint16_t engravingMode = 0, engravingTime = 0;
    float plottedHeight = 0, plottedWidth = 0, plotResolution = 0, plotHeight = 0, plotWidth = 0, plotStart = 0,
          plotFocus = 0, plotPower = 0, plotSpeed = 0;
    uint16_t plotMode = 0, plottingTime = 0;
    float startDeltaX = 0, startDeltaY = 0, pulseLengthening = 0;
    std::vector<std::vector<uint8_t>> rows;  // the stored rows, in order
    std::vector<uint8_t> overview = std::vector<uint8_t>(kOverviewBytes, 0);

    // The file: header, row table (the rows' lengths), overview right behind the table, rows.
    std::vector<uint8_t> Bytes() const;
    // Where the rows start in Bytes().
    uint32_t DataStart() const { return 256 + 2 * pixelX + kOverviewBytes; }
};

void PutU16(std::vector<uint8_t>& bytes, size_t at, uint16_t value);
void PutU32(std::vector<uint8_t>& bytes, size_t at, uint32_t value);
void PutF32(std::vector<uint8_t>& bytes, size_t at, float value);
uint16_t GetU16(const std::vector<uint8_t>& bytes, size_t at);
uint32_t GetU32(const std::vector<uint8_t>& bytes, size_t at);
float GetF32(const std::vector<uint8_t>& bytes, size_t at);

// Writes or reads a whole file by its Windows path in the data root (its folder is made).
void WriteDesignFile(const std::string& windowsPath, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> ReadDesignFile(const std::string& windowsPath);

}  // namespace testing_support
