/*
 * Turns a bitmap held in memory without a file header into a QImage. The header fields are read
 * once and range-checked before later arithmetic relies on them, and the sum of header, masks,
 * colour table and rows is compared with the block size before any byte is copied. Only then is a
 * BMP file built in memory for Qt's reader. Every failure leaves through one helper, which returns
 * a null image and passes on the reason.
 */
#include "Station/StationUIBase/qt/detail/PackedDib.h"

#include <QByteArray>

#include <algorithm>

#include "platform/win32/ByteOrder.h"

namespace station_ui::detail {
namespace {

constexpr size_t kFileHeaderBytes = 14;
constexpr uint32_t kBiRgb = 0;
constexpr uint32_t kBiBitfields = 3;
// Bitmaps beyond this many pixels are refused before Qt allocates an image for them.
constexpr uint64_t kMaxPixels = uint64_t(1) << 28;

uint32_t U32(const uint8_t* p) { return win32::ReadLittleEndian<uint32_t>(p); }
uint16_t U16(const uint8_t* p) { return win32::ReadLittleEndian<uint16_t>(p); }

// Writes the reason only on refusal: after a successful decode the caller's string still holds
// whatever it held before.
QImage Refuse(std::string* why, const char* reason)
{
    if (why)
        *why = reason;
    return QImage();
}

}  // namespace

QImage DecodePackedDib(const uint8_t* block, size_t size, std::string* why)
{
    if (!block || size < 40)
        return Refuse(why, "block shorter than its header");
    const uint32_t headerBytes = U32(block);
    if (headerBytes != 40 && headerBytes != 52 && headerBytes != 56 && headerBytes != 108 && headerBytes != 124)
        return Refuse(why, "unknown header size");
    if (headerBytes > size)
        return Refuse(why, "header runs past the block");
    const int32_t width = static_cast<int32_t>(U32(block + 4));
    const int32_t height = static_cast<int32_t>(U32(block + 8));
    const uint16_t planes = U16(block + 12);
    const uint16_t bits = U16(block + 14);
    const uint32_t compression = U32(block + 16);
    uint32_t colours = U32(block + 32);
    // INT32_MIN is refused because a height is negated to count rows, and this one has no positive
    // 32-bit counterpart.
    if (width <= 0 || height == 0 || height == INT32_MIN)
        return Refuse(why, "empty or negative size");
    const uint64_t rows = height < 0 ? uint64_t(-int64_t(height)) : uint64_t(height);
    if (uint64_t(width) * rows > kMaxPixels)
        return Refuse(why, "too many pixels");
    if (planes != 1)
        return Refuse(why, "planes other than 1");
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return Refuse(why, "unknown bit count");
    uint64_t masks = 0;
    if (compression == kBiBitfields) {
        if (bits != 16 && bits != 32)
            return Refuse(why, "bit fields need 16 or 32 bits");
        // A 40-byte header has no room for the three 4-byte masks, so they follow it and shift the
        // table and rows by 12. Longer headers hold the masks themselves.
        if (headerBytes == 40)
            masks = 12;
    } else if (compression != kBiRgb) {
        return Refuse(why, "compressed rows");
    }
    if (bits <= 8) {
        const uint32_t most = 1u << bits;
        if (colours == 0)
            colours = most;
        if (colours > most)
            return Refuse(why, "colour table larger than the bit count allows");
    } else if (colours > 256) {
        return Refuse(why, "colour table too large");
    }
    const uint64_t table = uint64_t(colours) * 4;
    // Rows are padded to whole 4-byte units: 9 pixels of 1 bit give (9 + 31) / 32 * 4 = 4 bytes, 3
    // pixels of 24 bits give (72 + 31) / 32 * 4 = 12.
    const uint64_t rowBytes = ((uint64_t(width) * bits + 31) / 32) * 4;
    const uint64_t offBits = headerBytes + masks + table;
    // The pixel limit keeps the rows within 2^30 bytes, so neither this sum nor the 32-bit file
    // fields below can overflow.
    const uint64_t total = offBits + rowBytes * rows;
    if (total > size)
        return Refuse(why, "rows run past the block");

    QByteArray file(static_cast<qsizetype>(kFileHeaderBytes + total), '\0');
    auto* out = reinterpret_cast<uint8_t*>(file.data());
    out[0] = 'B';
    out[1] = 'M';
    win32::WriteLittleEndian<uint32_t>(out + 2, static_cast<uint32_t>(kFileHeaderBytes + total));
    // Counted from the start of the file, not of the block: a 24-bit bitmap with a 40-byte header
    // and no table has its rows at 14 + 40 = 54.
    win32::WriteLittleEndian<uint32_t>(out + 10, static_cast<uint32_t>(kFileHeaderBytes + offBits));
    std::copy(block, block + total, out + kFileHeaderBytes);
    // The colour count as checked, so the reader sizes the table as we did.
    if (bits <= 8)
        win32::WriteLittleEndian<uint32_t>(out + kFileHeaderBytes + 32, colours);
    QImage image = QImage::fromData(file, "BMP");
    if (image.isNull())
        return Refuse(why, "the BMP reader refused the bitmap");
    return image;
}

}  // namespace station_ui::detail
