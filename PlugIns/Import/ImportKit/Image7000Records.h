// The records of the older machine generation's design files and archives, each with the table of
// its field offsets beside its reader. Every reader takes the record from the archiver field by
// field in Intel order (never by casting a struct) and first checks that the whole record lies
// within the file, raising 0x1044 with the file name when it does not.
//
// Plain data and free functions; used on the filter's thread.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "Basic/APP/coreio/BinFileArchiver.h"

namespace importkit {

// Positioned reads of one record: the record's first byte at `base`, `size` bytes long.
class RecordReader {
public:
    // Raises 0x1044 (with the file name) when [base, base + size) does not lie within the file;
    // a negative base counts as beyond it.
    RecordReader(CBinFileArchiver& archiver, int64_t base, uint64_t size, const char* module);

    int32_t I32(uint32_t offset);
    uint32_t U32(uint32_t offset);
    int16_t I16(uint32_t offset);
    uint16_t U16(uint32_t offset);
    float F32(uint32_t offset);
    void Bytes(uint32_t offset, void* out, uint32_t n);
    void U16Array(uint32_t offset, uint16_t* out, uint32_t count);
    void I32Array(uint32_t offset, int32_t* out, uint32_t count);

private:
    void At(uint32_t offset);

    CBinFileArchiver& m_archiver;
    uint64_t m_base;
};

// Raises 0x1044 with the file name, from the module.
[[noreturn]] void RaiseBeyondFile(CBinFileArchiver& archiver, const char* module, int line);
// True when [offset, offset + size) lies within a file of `length` bytes (64-bit arithmetic).
bool WithinFile(int64_t offset, uint64_t size, uint64_t length);

// Image7000Header: the 256-byte header of the grey and colour design files.
struct Image7000Header {
    int32_t lineOffset = 0;   // 0
    int32_t width = 0;        // 4
    int32_t height = 0;       // 8
    int32_t drop = 0;         // 12
    int32_t resX = 0;         // 16, pixels per metre
    int32_t resY = 0;         // 20
    uint16_t paletteCount = 0;  // 28
    uint16_t flags = 0;         // 30
    int16_t rasterWord = 0;     // 34
    int16_t extension[3] = {};  // 100, 102, 104
    int32_t rasterOffset = 0;   // 108
    int32_t outputOffset = 0;   // 112
    int32_t colourBase = 0;     // 116
    int32_t labOffset = 0;      // 128
};
// The first 100 bytes; with `whole` also bytes 100 to 255 (else they count as 0).
void ReadImage7000Header(RecordReader& r, bool whole, Image7000Header& h);

// Image7000SepHeader: the 256-byte header of separation files, also the output record.
struct Image7000SepHeader {
    int32_t lineOffset = 0;     // 0
    char customer[20] = {};     // 8, character 19 forced to 0
    char date[20] = {};         // 28, character 19 forced to 0
    int32_t width = 0;          // 48
    int32_t height = 0;         // 52
    int32_t drop = 0;           // 56
    float resX = 0;             // 60, pixels per mm
    float resY = 0;             // 64
    uint16_t flags = 0;         // 72
    int16_t device = 0;         // 80: 0 plotter, else engraver
    int16_t plotterPresent = 0;  // 82
    int32_t repeats = 0;        // 84
    float circumference = 0, repeatWidth = 0, repeatHeight = 0, engraverHRes = 0, engraverWidth = 0;  // 88..104
    float engraverStart = 0, engraverSpeed = 0, engraverFocus = 0, engraverPower = 0;                  // 108..120
    int16_t engraverMode = 0;   // 124
    float plotterRepeatHeight = 0, plotterRepeatWidth = 0, plotterHRes = 0, plotterHeight = 0,
          plotterWidth = 0;     // 128..144
    float plotterStart = 0, plotterFocus = 0, plotterPower = 0, plotterSpeed = 0;  // 148..160
    int16_t plotterMode = 0;    // 164
    char chartRemarks[28] = {};  // 168, character 27 forced to 0
    int32_t overviewOffset = 0;  // 196
    float pulseLength = 0;       // 212
    int32_t commentOffset = 0;   // 216
};
void ReadImage7000SepHeader(RecordReader& r, Image7000SepHeader& h);

// Image7000ColorRecord: the defined colours (3092 bytes).
struct Image7000ColorRecord {
    static constexpr uint32_t kBytes = 3092;
    static constexpr uint32_t kEntriesAt = 2324;
    int32_t first = 0;   // 0
    int32_t count = 0;   // 4
    int32_t shades = 0;  // 8
    // 32 entries of six values: three components, not read, shade, not read.
    std::array<std::array<int32_t, 6>, 32> entries{};  // 2324 + 24 x i
};
void ReadImage7000ColorRecord(RecordReader& r, Image7000ColorRecord& c);

// Image7000LabEntry (24 bytes): L, a, b.
struct Image7000LabEntry {
    float lab[3] = {};
};
void ReadImage7000LabEntry(RecordReader& r, uint32_t offset, Image7000LabEntry& e);

// Image7000RasterRecord (256 bytes).
struct Image7000RasterRecord {
    int16_t modeCode = 0;  // 12
    int16_t level = 0;     // 14
    float size = 0;        // 16
    float angle = 0;       // 20
    float hRes = 0;        // 24
    float vRes = 0;        // 28
    std::array<uint16_t, 101> graph{};  // 32: the points for 0 ... 100 per cent
};
void ReadImage7000RasterRecord(RecordReader& r, Image7000RasterRecord& rr);

// Image7000ArchiveHeader (256 bytes at 0 of an archive).
struct Image7000ArchiveHeader {
    int32_t width = 0;          // 4
    int32_t height = 0;         // 8
    int32_t drop = 0;           // 12
    int32_t resX = 0;           // 16
    int32_t resY = 0;           // 20
    int16_t paletteCount = 0;   // 28
    uint16_t flags = 0;         // 30
    int16_t rasterWord = 0;     // 34
};
void ReadImage7000ArchiveHeader(RecordReader& r, Image7000ArchiveHeader& h);

// Image7000ArchiveImageRecord (68 bytes at 45836 of an archive).
struct Image7000ArchiveImageRecord {
    int32_t dataSize = 0;     // 4
    int32_t kind = 0;         // 8, the low byte counts
    int32_t tableOffset = 0;  // 12
};
void ReadImage7000ArchiveImageRecord(RecordReader& r, Image7000ArchiveImageRecord& i);

// A text field in Windows-1252 (up to its first NUL) as UTF-8.
std::string TextOf1252(const char* field, size_t size);

}  // namespace importkit
