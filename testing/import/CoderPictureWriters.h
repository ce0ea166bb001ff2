// Writers of the pictures the standard filter reads through ImageMagick's coders: PCX, TGA and
// PICT written by ImageMagick itself from RGB rows (top first, 3 bytes a pixel), and a small WMF
// built record by record (a placeable header at 72 units an inch, a null pen, a solid brush and
// one rectangle past the whole picture, then the end record), since ImageMagick writes no WMF.
// Each returns whether the file was written. Test code only.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace import_testing {

// `coder` is "PCX", "TGA" or "PICT".
bool WriteWithCoder(const std::filesystem::path& path, const std::string& coder, uint32_t width, uint32_t height,
                    const std::vector<uint8_t>& rgb);

bool WriteWmfRectangle(const std::filesystem::path& path, uint16_t width, uint16_t height, uint8_t red,
                       uint8_t green, uint8_t blue);

}  // namespace import_testing
