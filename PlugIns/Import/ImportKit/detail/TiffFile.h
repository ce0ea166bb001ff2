// TiffFile: one TIFF picture read row by row through libtiff, for the standard filter's row path
// and its turned-picture decoder. It opens the file read-only with libtiff's open options (error
// and warning handlers of its own, so nothing is printed and the last error text is kept, and a
// single-allocation limit), checks the layout before any pixel is read, and keeps one decoded
// strip, or one row of tiles, so that rows in order decode each strip once and a row out of order
// refetches only its own strip.
//
// Read: strips and tiles, planar-contiguous (or one sample), 1, 2, 4, 8 or 16 bits per sample
// (colour only at 8 and 16), photometric 0, 1, 2, 3 (with a colour map), 5 and 8, and YCbCr
// JPEG through libtiff's RGB colour mode. Refused with error 3 and libtiff's text or ours: not a
// TIFF, a header or directory cut short, an extent of 0 or over 1,000,000, other sample depths,
// planar-separate, a strip or tile beyond the file's end, a compression libtiff lacks, photometric
// 4, 6 without JPEG, 9, 10 and the Log forms, a palette without a colour map or over 8 bits.
//
// One object belongs to one thread.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct tiff;

namespace importkit::detail {

struct TiffInfo {
    uint32_t width = 0;   // pixels of a row
    uint32_t height = 0;  // rows
    uint16_t bitsPerSample = 0;
    uint16_t samplesPerPixel = 0;
    uint16_t photometric = 0;  // after the YCbCr JPEG colour mode: 2
    uint16_t resolutionUnit = 0;  // 0 when the tag is absent
    double xResolution = 5.0;
    double yResolution = 5.0;
    std::vector<uint8_t> iccProfile;  // the embedded profile, or empty
    // The colour map, 2^bits entries a channel, for photometric 3.
    std::vector<uint16_t> red, green, blue;
};

class TiffFile {
public:
    // Opens and checks `hostPath`; `module` names the source of a raised error.
    TiffFile(const std::string& hostPath, const char* module);
    ~TiffFile();
    TiffFile(const TiffFile&) = delete;
    TiffFile& operator=(const TiffFile&) = delete;

    const TiffInfo& Info() const { return info_; }
    // Bytes of one decoded row (TIFFScanlineSize64).
    size_t RowBytes() const { return rowBytes_; }
    // The decoded bytes of row y (below Info().height), valid until the next call; error 3 with
    // libtiff's text when its strip or tile fails to decode (nothing is kept of it).
    const uint8_t* Row(uint32_t y);

private:
    [[noreturn]] void Fail(const std::string& ours, int line) const;
    void CheckLayout(const std::string& hostPath);
    void LoadStrip(uint32_t strip);
    void LoadTileRow(uint32_t tileRow);
    static int OnMessage(tiff*, void* self, const char* module, const char* format, va_list args);
    static int OnWarning(tiff*, void*, const char*, const char*, va_list);

    tiff* tif_ = nullptr;
    const char* module_;
    std::string lastError_;
    TiffInfo info_;
    size_t rowBytes_ = 0;
    bool tiled_ = false;
    uint32_t blockRows_ = 0;   // rows per strip, or the tile length
    uint32_t tileWidth_ = 0;
    int64_t blockIndex_ = -1;  // the strip or tile row held, -1 for none
    std::vector<uint8_t> block_;
    std::vector<uint8_t> tile_;
};

}  // namespace importkit::detail
