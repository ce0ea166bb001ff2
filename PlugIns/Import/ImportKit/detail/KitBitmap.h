// KitBitmap: a decoded picture for the standard filter's bitmap path. Width and height, 8 or 32
// bits a pixel, pixel (column, row) with row 0 at the top, and a palette of 256 4-byte entries or
// none. 32-bit pixels are line pixels (c0 x 65536 + c1 x 256 + c2: bytes B, G, R and a fourth byte
// for RGB); grey pictures are 8-bit luminance without a palette (0 = black); palette pictures
// 8-bit indices with their palette; a bilevel picture 8-bit 0 (white) and non-zero (black).
//
// Every line of the bitmap path is a column read bottom to top, and decoders hand in rows. The
// store keeps the picture in strips of 16 bytes a row (16 columns of 8 bits, 4 of 32), each strip
// all rows top first, so that storing a row writes one short run per strip and reading a column
// turns one strip at a time: both stay within the caches, where turning the whole picture at
// once would not. Line8 and Line32 turn the strip of the column asked for into 16 or 4 lines held
// aside (16 bytes a row of the picture), so lines asked for in order turn each strip once. The
// store is mapped fresh, in huge pages where the system allows them, and starts zeroed.
//
// Create checks the extent (1 to 1,000,000 each way) and the decoded size (PictureLimits.h)
// before it allocates, and raises error 3 with "Error decoding <format>: <text>". One object
// belongs to one thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace importkit::detail {

// Gives back the mapping of a bitmap's store.
struct KitStoreUnmap {
    size_t bytes = 0;
    void operator()(uint8_t* store) const;
};

class KitBitmap {
public:
    // Rows handed in at once by the decoders: a band of them stays small beside the picture.
    static constexpr uint32_t kRowBlock = 8;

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

    // Column x (below Width()) as its line: Height() pixels, the bottom row first; valid until
    // the next call.
    const uint8_t* Line8(uint32_t x);
    const uint32_t* Line32(uint32_t x);

    // Stores `count` rows from `firstRow` on, each of Width() pixels, one after the other; each
    // 8-bit pixel is stored xor `flip`.
    void PutRows8(uint32_t firstRow, uint32_t count, const uint8_t* rows, uint8_t flip = 0);
    void PutRows32(uint32_t firstRow, uint32_t count, const uint32_t* rows);

private:
    // The strip's 16-byte row y.
    uint8_t* StripRow(size_t strip, size_t y) { return store_.get() + (strip * height_ + y) * 16; }
    void TurnStrip(size_t strip);

    uint32_t width_ = 0;
    uint32_t height_ = 0;
    int bits_ = 0;
    bool hasPalette_ = false;
    std::array<uint32_t, 256> palette_{};
    std::unique_ptr<uint8_t, KitStoreUnmap> store_;
    std::vector<uint8_t> lines_;  // the turned strip: its columns as lines, Height() x 16 bytes
    int64_t turned_ = -1;         // the strip in lines_, -1 for none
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
