/*
 * Builds a separation file image in memory from the fixture's fields and moves such images to and
 * from disk. The Put and Get helpers are the single place where little-endian order is decided;
 * the fixture uses them at fixed header offsets, and tests can use them to patch the finished
 * bytes. The overview and the rows are appended behind the header and length table.
 */
#include "testing/designfiles/SepFixture.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/win32/Path.h"

namespace testing_support {

// Low byte first: 0x1234 is stored as 34 12. The helpers overwrite existing bytes and don't grow
// the vector; at() throws std::out_of_range for a position past the end.
void PutU16(std::vector<uint8_t>& bytes, size_t at, uint16_t value)
{
    bytes.at(at) = static_cast<uint8_t>(value);
    bytes.at(at + 1) = static_cast<uint8_t>(value >> 8);
}

void PutU32(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes.at(at + i) = static_cast<uint8_t>(value >> (8 * i));
}

void PutF32(std::vector<uint8_t>& bytes, size_t at, float value)
{
    uint32_t bits = 0;
    // Copies the bit pattern, as a numeric conversion would turn 4.0f into the integer 4.
    std::memcpy(&bits, &value, 4);
    PutU32(bytes, at, bits);
}

uint16_t GetU16(const std::vector<uint8_t>& bytes, size_t at)
{
    return static_cast<uint16_t>(bytes.at(at) | (bytes.at(at + 1) << 8));
}

uint32_t GetU32(const std::vector<uint8_t>& bytes, size_t at)
{
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value |= uint32_t{bytes.at(at + i)} << (8 * i);
    return value;
}

float GetF32(const std::vector<uint8_t>& bytes, size_t at)
{
    const uint32_t bits = GetU32(bytes, at);
    float value = 0;
    std::memcpy(&value, &bits, 4);
    return value;
}

namespace {

// Fills the whole field and keeps its last byte 0, so a 20-byte field holds at most 19 characters.
void PutText(std::vector<uint8_t>& bytes, size_t at, size_t size, const std::string& text)
{
    for (size_t i = 0; i < size; ++i)
        bytes.at(at + i) = i < text.size() && i + 1 < size ? static_cast<uint8_t>(text[i]) : 0;
}

}  // namespace

std::vector<uint8_t> SepFixture::Bytes() const
{
    std::vector<uint8_t> b(256 + 2 * size_t{pixelX}, 0);
    PutU32(b, 0, DataStart());
    PutF32(b, 4, revision);
    PutText(b, 8, 20, customer);
    PutText(b, 28, 20, date);
    PutU32(b, 48, pixelX);
    PutU32(b, 52, pixelY);
    PutU32(b, 56, drop);
    PutF32(b, 60, resX);
    PutF32(b, 64, resY);
    PutF32(b, 68, openArea);
    PutU16(b, 72, flags);
    PutU16(b, 76, engraverWord);
    PutU16(b, 78, plotterWord);
    PutU16(b, 80, engraverValid);
    PutU16(b, 82, plotterValid);
    PutU32(b, 84, repeats);
    const float engraver[] = {circumference, engravedWidth, engravedHeight, engravingResolution, printWidth,
                              engravingStart, cutSpeed, engravingFocus, laserPower};
    // Nine floats from 88 end at 124, where the next field starts; the order of the array is the
    // file layout.
    for (size_t i = 0; i < 9; ++i)
        PutF32(b, 88 + 4 * i, engraver[i]);
    PutU16(b, 124, engravingMode);
    PutU16(b, 126, engravingTime);
    const float plotter[] = {plottedHeight, plottedWidth, plotResolution, plotHeight, plotWidth,
                             plotStart, plotFocus, plotPower, plotSpeed};
    for (size_t i = 0; i < 9; ++i)
        PutF32(b, 128 + 4 * i, plotter[i]);
    PutU16(b, 164, plotMode);
    PutU16(b, 166, plottingTime);
    PutText(b, 168, 28, remark);
    // Position of the overview, right behind the row table: 288 for 16 rows.
    PutU32(b, 196, 256 + 2 * pixelX);
    PutF32(b, 204, startDeltaX);
    PutF32(b, 208, startDeltaY);
    PutF32(b, 212, pulseLengthening);
    // Table entries without a row stay 0. Rows beyond pixelX get no entry, though their bytes are
    // still appended below.
    for (size_t i = 0; i < rows.size() && i < pixelX; ++i)
        PutU16(b, 256 + 2 * i, static_cast<uint16_t>(rows[i].size()));
    std::vector<uint8_t> view = overview;
    // Forces the fixed size, since DataStart() counts on it whatever length the test supplied.
    view.resize(kOverviewBytes, 0);
    b.insert(b.end(), view.begin(), view.end());
    for (const std::vector<uint8_t>& row : rows)
        b.insert(b.end(), row.begin(), row.end());
    return b;
}

void WriteDesignFile(const std::string& windowsPath, const std::vector<uint8_t>& bytes)
{
    const std::filesystem::path host = win32::ToHostPath(windowsPath).path;
    std::filesystem::create_directories(host.parent_path());
    std::ofstream out(host, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A file that can't be opened gives an empty vector, the same as an empty file.
std::vector<uint8_t> ReadDesignFile(const std::string& windowsPath)
{
    std::ifstream in(win32::ToHostPath(windowsPath).path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace testing_support
