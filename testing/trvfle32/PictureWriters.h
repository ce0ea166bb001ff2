// Writers of the pictures the imaging kit's and the foreign-file tests read, each through the
// format's own library (libtiff, libpng, libjpeg, giflib) and, for BMP, a small writer of the
// test code. Rows are given top first in the writers' own pixel layout; every writer returns
// whether the file was written. Test code only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

struct TestPicture {
    uint32_t width = 0;
    uint32_t height = 0;
    int bitsPerSample = 8;
    int samples = 1;
    std::vector<uint8_t> pixels;  // rows of (width * bitsPerSample * samples + 7) / 8 bytes
    size_t Stride() const { return (static_cast<size_t>(width) * bitsPerSample * samples + 7) / 8; }
};

// A picture with value (r * 7 + c * 3) % 256 per sample (sample s adds 50 * s); 1-bit pictures
// get bit (r + c) % 3 == 0; 16-bit samples (r * 700 + c * 300) % 65536 in host order.
TestPicture MakeTestPicture(uint32_t width, uint32_t height, int bitsPerSample, int samples);

struct TiffOptions {
    int photometric = 1;        // 0 min-is-white, 1 min-is-black, 2 RGB, 3 palette
    int compression = 1;        // 1 none, 5 LZW, 32773 PackBits
    float xResolution = 0;      // 0: no resolution tags (unless zeroResolution)
    float yResolution = 0;
    bool zeroResolution = false; // resolution tags of value 0
    int resolutionUnit = 2;
    std::vector<uint16_t> colormap;  // 3 x 2^bits entries for palette pictures
    int pages = 1;              // further pages repeat the picture
    std::vector<uint8_t> parameterTag;  // tag 43981 on the first page when not empty
    bool exifDirectory = false; // an EXIF directory with one entry on the first page
    uint32_t rowsPerStrip = 0;  // 0: libtiff's default
};
bool WriteTiff(const std::string& hostPath, const TestPicture& picture, const TiffOptions& options = {});

struct PngOptions {
    int colourType = 0;         // PNG_COLOR_TYPE_*
    uint32_t pixelsPerMetre = 0;
    std::vector<uint8_t> palette;
    bool interlaced = false;
};
bool WritePng(const std::string& hostPath, const TestPicture& picture, const PngOptions& options = {});

// Grey (1 sample), RGB (3) or CMYK (4); progressive on request.
bool WriteJpeg(const std::string& hostPath, const TestPicture& picture, bool progressive = false, int quality = 90);

// 8-bit indices with a 256-entry grey palette; interlaced on request; `frames` images.
bool WriteGif(const std::string& hostPath, const TestPicture& picture, bool interlaced = false, int frames = 1);

// A BMP: 8-bit indices (grey palette), optionally run-length coded, or 24-bit (B, G, R per pixel
// in the picture's bytes); bottom-up unless topDown. pixelsPerMetre in the header.
struct BmpOptions {
    bool rle = false;
    bool topDown = false;
    int32_t pixelsPerMetre = 0;
    uint32_t coloursUsed = 0;   // 0: 256 for 8 bits
};
bool WriteBmp(const std::string& hostPath, const TestPicture& picture, const BmpOptions& options = {});

// The file's pixels as libjpeg itself decodes them (grey or RGB rows).
std::vector<uint8_t> DecodeJpeg(const std::string& hostPath);

std::vector<uint8_t> ReadFileBytes(const std::string& hostPath);
bool WriteFileBytes(const std::string& hostPath, const std::vector<uint8_t>& bytes);

}  // namespace testing_support
