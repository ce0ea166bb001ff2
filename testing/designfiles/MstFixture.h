// MstFixture: writes the three files of a pattern (.HD2 header, .HD1 run table, .MST rows) byte
// by byte from the format's layout, without the design file library. All values are unsigned
// 16-bit, least significant byte first. The header's row count (offset 24) is the run table's
// sum cut to 16 bits unless a test sets it. Test code only; one thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace testing_support {

struct MstFixture {
    static constexpr size_t kHeaderBytes = 50;

    uint16_t drop = 0;          // 6
    uint16_t bytesPerRow = 4;   // 8
    uint16_t rowPitch = 100;    // 12, micrometres
    uint16_t lengthValue = 0;   // 14
    uint16_t mode = 0;          // 16
    int32_t headerRows = -1;    // 24; -1: the run table's sum
    uint16_t height = 0;        // 32, mm
    uint16_t openArea = 0;      // 36, hundredths
    std::vector<std::pair<uint16_t, uint16_t>> runs;  // (stored rows, empty rows)
    std::vector<std::vector<uint8_t>> rows;           // the stored rows, bytesPerRow each

    std::vector<uint8_t> Header() const;
    std::vector<uint8_t> RunTable() const;
    std::vector<uint8_t> Rows() const;
    // Writes base + ".HD2", ".HD1" and ".MST" (base a Windows path without extension); the
    // extensions are written as given (for example ".hd2" to test lower-case side files).
    // The three files as one input of the pattern fuzz target: the lengths of the header and
    // of the run table (16 bits each, least significant byte first), then the three files.
    std::vector<uint8_t> FuzzInput() const;
    void Write(const std::string& base, const char* hd2 = ".HD2", const char* hd1 = ".HD1",
               const char* mst = ".MST") const;
};

}  // namespace testing_support
