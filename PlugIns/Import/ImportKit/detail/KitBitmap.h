// KitBitmap: a decoded picture for the standard filter's bitmap path. Width and height, 8 or 32
// bits a pixel, pixel (column, row) with row 0 at the top, and a palette of 256 4-byte entries or
// none. 32-bit pixels are line pixels (c0 x 65536 + c1 x 256 + c2: bytes B, G, R and a fourth byte
// for RGB); grey pictures are 8-bit luminance without a palette (0 = black); palette pictures
// 8-bit indices with their palette; a 1-bit picture 8-bit 0 (white) and 1 (black).
//
// A column is stored contiguously, because every line of the bitmap path is a column read bottom
// to top; decoders hand in rows, which are transposed in blocks of rows.
//
// Create checks the extent (1 to 1,000,000 each way) and the decoded size (PictureLimits.h)
// before it allocates, and raises error 3 with "Error decoding <format>: <text>". One object
// belongs to one thread.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace importkit::detail {

class KitBitmap {
public:
    // Rows handed in at once by the decoders.
    static constexpr uint32_t kRowBlock = 64;

    // Makes room for a width x height picture of 8 or 32 bits a pixel; error 3 when it is out of
    // range or over the byte limit, before anything is allocated.
    void Create(uint32_t width, uint32_t height, int bitsPerPixel, const char* format, const char* module);
    void Clear();

    uint32_t Width() const { return width_; }
    uint32_t Height() const { return height_; }
    int BitsPerPixel() const { return bits_; }
    bool HasPalette() const { return hasPalette_; }
    const std::array<uint32_t, 256>& Palette() const { return palette_; }
    void SetPalette(const std::array<uint32_t, 256>& palette)
    {
        palette_ = palette;
        hasPalette_ = true;
    }

    uint32_t Pixel(uint32_t column, uint32_t row) const
    {
        const size_t at = size_t{column} * height_ + row;
        return bits_ == 8 ? pixels8_[at] : pixels32_[at];
    }
    // Column x, rows top first.
    const uint8_t* Column8(uint32_t x) const { return pixels8_.data() + size_t{x} * height_; }
    const uint32_t* Column32(uint32_t x) const { return pixels32_.data() + size_t{x} * height_; }

    // Stores `count` rows from `firstRow` on, each of Width() pixels, one after the other.
    void PutRows8(uint32_t firstRow, uint32_t count, const uint8_t* rows);
    void PutRows32(uint32_t firstRow, uint32_t count, const uint32_t* rows);

private:
    uint32_t width_ = 0;
    uint32_t height_ = 0;
    int bits_ = 0;
    bool hasPalette_ = false;
    std::array<uint32_t, 256> palette_{};
    std::vector<uint8_t> pixels8_;
    std::vector<uint32_t> pixels32_;
};

// Whether a decoded picture is grey (8-bit luminance) or colour (32-bit).
enum class PictureKind { Grey, Colour };

// The bitmap formats, decoded through the imaging kit (platform/imaging): PNG, JPEG, GIF and BMP
// by the kit's readers, each file checked to be of its extension's format, and PCX, TGA, PICT
// and WMF through the coder the extension names. `windowsName` is the file as the host named it,
// `hostPath` where it lies. PNG grey (colour types 0 and 4, any depth, scaled to 8 bits) comes as
// 8-bit luminance; every other picture as 32-bit colour, palettes resolved, alpha ignored and
// 16-bit samples cut to their high byte; JPEG CMYK is refused; a GIF gives its first image. A
// picture the kit refuses raises 3 with "Error decoding <format>: <the kit's text>".
PictureKind DecodeKitPicture(const std::string& windowsName, const std::string& hostPath,
                             const std::string& extension, KitBitmap& bitmap, const char* module);

// The size and resolution (dots per inch, 0 when the file has none) of a PNG, JPEG, GIF or BMP
// file, from its header; refused as DecodeKitPicture refuses.
struct KitPictureInfo {
    uint32_t width = 0;
    uint32_t height = 0;
    double xDpi = 0;
    double yDpi = 0;
};
KitPictureInfo ReadKitPictureInfo(const std::string& windowsName, const std::string& extension,
                                  const char* module);

}  // namespace importkit::detail
