// The bitmap formats through the imaging kit: the kit decodes the file into rows, which are
// turned here into the bitmap's pixels (grey luminance or 32-bit line pixels) a block of rows at
// a time. A PNG is decoded a block of rows at a time straight into the bitmap, so that the kit's
// whole picture never lies beside it; an interlaced one, which decodes only whole, is loaded. The kit names its format by the content; a file must be of the format its extension
// says, as each format's own reader would insist.
#include <algorithm>
#include <string>
#include <vector>

#include "PlugIns/Import/ImportKit/ImportFilterBase.h"
#include "PlugIns/Import/ImportKit/detail/KitBitmap.h"
#include "platform/imaging/CoderPictures.h"
#include "platform/imaging/ImagingKit.h"
#include "platform/imaging/PictureRows.h"

namespace importkit::detail {

namespace {

int KitFormatOf(const std::string& extension)
{
    if (extension == ".png")
        return imagingkit::kFormatPng;
    if (extension == ".jpg")
        return imagingkit::kFormatJpeg;
    if (extension == ".gif")
        return imagingkit::kFormatGif;
    if (extension == ".bmp")
        return imagingkit::kFormatBmp;
    return 0;
}

// The ImageMagick coder of a format the kit's own readers do not read.
std::string CoderOf(const std::string& extension)
{
    if (extension == ".pcx")
        return "PCX";
    if (extension == ".tga")
        return "TGA";
    if (extension == ".pict")
        return "PICT";
    if (extension == ".wmf")
        return "WMF";
    return {};
}

[[noreturn]] void Refuse(const std::string& extension, int code, const char* module, int line)
{
    const char* text = LBase::GetErrorString(code);
    RaiseWithText(OMBRA_E_EXCEPTION,
                  "Error decoding " + extension.substr(1) + ": " + (text ? text : "the picture cannot be read"),
                  module, line);
}

void CheckFormat(const std::string& windowsName, const std::string& extension, struct_file_information& info,
                 const char* module)
{
    LFile file;
    file.SetFileName(windowsName.c_str());
    const int answer = file.GetInfo(&info, 0);
    if (answer != imagingkit::kSuccess)
        Refuse(extension, answer, module, __LINE__);
    if (info.Format != KitFormatOf(extension))
        Refuse(extension, imagingkit::kErrorFileFormat, module, __LINE__);
}

uint32_t Colour(uint8_t r, uint8_t g, uint8_t b)
{
    return uint32_t{r} << 16 | uint32_t{g} << 8 | b;
}

bool BitSet(const uint8_t* row, uint32_t column)
{
    return (row[column >> 3] & (0x80 >> (column & 7))) != 0;
}

// Luminance of a grey pixel of 1, 8 or 16 bits. A 1-bit pixel is white when set, unless the kit
// marks the picture as one whose set bits are black (grayScale 2).
uint8_t GreyOf(const imagingkit::Picture& picture, const uint8_t* row, uint32_t column)
{
    switch (picture.bitsPerPixel) {
    case 1: return BitSet(row, column) == (picture.grayScale != 2) ? 255 : 0;
    case 16: return row[size_t{column} * 2 + 1];  // the high byte of a host-order sample
    default: return row[column];
    }
}

uint32_t ColourOf(const imagingkit::Picture& picture, const uint8_t* row, uint32_t column)
{
    const int bits = picture.bitsPerPixel;
    if (bits == 24 || bits == 32) {
        const uint8_t* p = row + size_t{column} * (bits / 8);
        return picture.order == imagingkit::kOrderBgr ? Colour(p[2], p[1], p[0]) : Colour(p[0], p[1], p[2]);
    }
    if (!picture.palette.empty()) {
        const unsigned index = bits == 1 ? (BitSet(row, column) ? 1u : 0u) : row[column];
        const uint8_t* entry = picture.palette.data() + size_t{index} * 3;
        return Colour(entry[0], entry[1], entry[2]);
    }
    const uint8_t grey = GreyOf(picture, row, column);
    return Colour(grey, grey, grey);
}

bool Readable(const imagingkit::Picture& picture)
{
    switch (picture.bitsPerPixel) {
    case 1:
    case 8: return true;
    case 16: return picture.palette.empty();
    case 24:
    case 32: return picture.order == imagingkit::kOrderRgb || picture.order == imagingkit::kOrderBgr;
    default: return false;
    }
}

}  // namespace

KitPictureInfo ReadKitPictureInfo(const std::string& windowsName, const std::string& extension, const char* module)
{
    struct_file_information info{};
    CheckFormat(windowsName, extension, info, module);
    KitPictureInfo result;
    result.width = info.Width > 0 ? static_cast<uint32_t>(info.Width) : 0;
    result.height = info.Height > 0 ? static_cast<uint32_t>(info.Height) : 0;
    result.xDpi = info.XResolution;
    result.yDpi = info.YResolution;
    return result;
}

namespace {

// The rows of a picture, a block at a time: the kit's whole picture, or a PNG decoded as it goes.
class RowSource {
public:
    RowSource(const std::string& windowsName, const std::string& hostPath, const std::string& extension,
              const char* module)
        : extension_(extension), module_(module)
    {
        const std::string coder = CoderOf(extension);
        if (!coder.empty()) {
            Take(imagingkit::DecodeWithCoder(hostPath, coder, picture_));
            return;
        }
        struct_file_information info{};
        CheckFormat(windowsName, extension, info, module);
        if (extension == ".png") {
            const int answer = png_.Open(hostPath);
            if (answer == imagingkit::kSuccess) {
                streamed_ = true;
                return;
            }
            if (answer != imagingkit::kErrorUnsupportedLayout)
                Refuse(extension, answer, module, __LINE__);
        }
        LBitmapBase kit;
        kit.SetFileName(windowsName.c_str());
        Take(kit.Load(0, 0, 1));
        // The picture's rows move out of the kit's bitmap, which is then empty.
        picture_ = std::move(const_cast<imagingkit::Picture&>(kit.GetPicture()));
        kit.Free();
        if (picture_.pixels.size() < picture_.Stride() * picture_.height)
            Refuse(extension, imagingkit::kErrorUnsupportedLayout, module, __LINE__);
    }

    // The picture's shape; its pixels only when it was decoded whole.
    const imagingkit::Picture& Shape() const { return streamed_ ? png_.Shape() : picture_; }

    // Rows first to first + count - 1, one after the other; rows are asked for in order.
    const uint8_t* Rows(uint32_t first, uint32_t count)
    {
        if (!streamed_)
            return picture_.Row(first);
        band_.resize(Shape().Stride() * KitBitmap::kRowBlock);
        const int answer = png_.Read(count, band_.data());
        if (answer != imagingkit::kSuccess)
            Refuse(extension_, answer, module_, __LINE__);
        return band_.data();
    }

private:
    void Take(int answer)
    {
        if (answer != imagingkit::kSuccess)
            Refuse(extension_, answer, module_, __LINE__);
    }

    const std::string& extension_;
    const char* module_;
    imagingkit::Picture picture_;
    imagingkit::PngRows png_;
    bool streamed_ = false;
    std::vector<uint8_t> band_;
};

PictureKind DecodeInto(const std::string& windowsName, const std::string& hostPath, const std::string& extension,
                       KitBitmap& bitmap, const char* module)
{
    const std::string format = extension.substr(1);
    RowSource source(windowsName, hostPath, extension, module);
    const imagingkit::Picture& picture = source.Shape();
    if (!Readable(picture))
        Refuse(extension, imagingkit::kErrorUnsupportedLayout, module, __LINE__);

    const bool grey = extension == ".png" && picture.order == imagingkit::kOrderGray && picture.palette.empty();
    bitmap.Create(picture.width, picture.height, grey ? 8 : 32, format.c_str(), module);
    const uint32_t block = KitBitmap::kRowBlock;
    const uint32_t width = picture.width;
    const size_t stride = picture.Stride();
    std::vector<uint8_t> rows8(grey ? size_t{width} * block : 0);
    std::vector<uint32_t> rows32(grey ? 0 : size_t{width} * block);
    for (uint32_t first = 0; first < picture.height; first += block) {
        const uint32_t count = std::min(block, picture.height - first);
        const uint8_t* rows = source.Rows(first, count);
        if (grey && picture.bitsPerPixel == 8) {
            // 8-bit luminance rows are already the bitmap's rows, one after the other.
            bitmap.PutRows8(first, count, rows);
            continue;
        }
        for (uint32_t r = 0; r < count; ++r) {
            const uint8_t* row = rows + r * stride;
            if (grey) {
                for (uint32_t c = 0; c < width; ++c)
                    rows8[size_t{r} * width + c] = GreyOf(picture, row, c);
            } else {
                for (uint32_t c = 0; c < width; ++c)
                    rows32[size_t{r} * width + c] = ColourOf(picture, row, c);
            }
        }
        if (grey)
            bitmap.PutRows8(first, count, rows8.data());
        else
            bitmap.PutRows32(first, count, rows32.data());
    }
    return grey ? PictureKind::Grey : PictureKind::Colour;
}

}  // namespace

PictureKind DecodeKitPicture(const std::string& windowsName, const std::string& hostPath,
                             const std::string& extension, KitBitmap& bitmap, const char* module)
{
    try {
        return DecodeInto(windowsName, hostPath, extension, bitmap, module);
    } catch (...) {
        bitmap.Clear();  // nothing of a picture that failed stays readable
        throw;
    }
}

}  // namespace importkit::detail
