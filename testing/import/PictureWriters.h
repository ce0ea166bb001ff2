// The picture writers of the import filter tests: TIFF through libtiff, PNG through libpng, JPEG
// through libjpeg and GIF through giflib, each to a host path, and the corruptions the tests
// apply to the files they wrote. Each returns false when the library refused the picture.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace import_testing {

struct TiffPicture {
    uint32_t width = 1;
    uint32_t height = 1;
    uint16_t bitsPerSample = 8;
    uint16_t samplesPerPixel = 1;
    uint16_t photometric = 1;  // min-is-black
    uint16_t compression = 1;  // none
    uint32_t rowsPerStrip = 0;  // 0: one strip
    uint32_t tileWidth = 0;     // non-zero: tiled, with tileLength
    uint32_t tileLength = 0;
    uint16_t planar = 1;
    int resolutionUnit = -1;  // -1: no resolution tags
    float xResolution = 0.0f;
    float yResolution = 0.0f;
    std::vector<uint16_t> red, green, blue;  // the colour map of a palette picture
    std::vector<uint8_t> icc;                // an embedded profile
    // The rows top first, each TIFFScanlineSize bytes (samples in host order for 16 bits).
    std::vector<uint8_t> pixels;
};
bool WriteTiff(const std::filesystem::path& path, const TiffPicture& picture);

// colorType and bitDepth as libpng takes them; rows packed as PNG stores them (16-bit big-endian).
bool WritePng(const std::filesystem::path& path, uint32_t width, uint32_t height, int colorType, int bitDepth,
              const std::vector<uint8_t>& rows);

// components 1 (grey) or 3 (RGB); densityUnit 0, 1 (dpi) or 2 (dots per cm).
bool WriteJpeg(const std::filesystem::path& path, uint32_t width, uint32_t height, int components,
               const std::vector<uint8_t>& pixels, int densityUnit, uint16_t xDensity, uint16_t yDensity,
               int quality = 100);

// A GIF of `frames` images of the same size, frame f with the indices of `indices[f]`; the palette
// as R, G, B bytes (a power of two of entries).
bool WriteGif(const std::filesystem::path& path, int width, int height, const std::vector<uint8_t>& palette,
              const std::vector<std::vector<uint8_t>>& indices);

// Corruptions.
bool SetByte(const std::filesystem::path& path, uint64_t offset, uint8_t value);
bool ShrinkSize(const std::filesystem::path& path, uint64_t bytesLess);
bool WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);

}  // namespace import_testing
