// GIF through giflib: the first image of the file (an animated GIF gives its first frame), its
// rows in order also when interlaced, as 8-bit indices with the colour table (local before
// global), on the logical screen's background where the image does not cover it.
#include <gif_lib.h>

#include <fcntl.h>

#include <cstring>

#include "platform/imaging/detail/Readers.h"

namespace imagingkit::detail {

namespace {

// Owns the giflib handle, so every early return in GifInfo and GifDecode closes the file. Copying
// is deleted because two owners would close it twice.
struct GifFile {
    GifFileType* gif = nullptr;
    int error = 0;
    explicit GifFile(const std::string& path) { gif = DGifOpenFileName(path.c_str(), &error); }
    ~GifFile()
    {
        if (gif != nullptr) {
            int ignored = 0;
            DGifCloseFile(gif, &ignored);
        }
    }
    GifFile(const GifFile&) = delete;
    GifFile& operator=(const GifFile&) = delete;
};

int Code(int error) { return error == D_GIF_ERR_OPEN_FAILED ? kErrorFileOpen : kErrorFileRead; }

}  // namespace

// Reports the logical screen, which is also the size GifDecode gives its picture. The fields are
// filled before the size check, so on failure info must not be used.
int GifInfo(const std::string& path, struct_file_information& info)
{
    GifFile f(path);
    if (f.gif == nullptr)
        return Code(f.error);
    info.Format = kFormatGif;
    info.Width = f.gif->SWidth;
    info.Height = f.gif->SHeight;
    info.BitsPerPixel = 8;
    info.Order = 0;
    info.TotalPages = 1;
    if (info.Width < 1 || info.Height < 1)
        return kErrorFileRead;
    return kSuccess;
}

int GifDecode(const std::string& path, Picture& picture)
{
    GifFile f(path);
    if (f.gif == nullptr)
        return Code(f.error);
    GifFileType* gif = f.gif;
    // SizesAllowed refuses empty and oversized screens alike; the second test tells a damaged file
    // from one that is too large.
    if (!SizesAllowed(static_cast<uint64_t>(gif->SWidth), static_cast<uint64_t>(gif->SHeight), 8))
        return gif->SWidth < 1 || gif->SHeight < 1 ? kErrorFileRead : kErrorTooLarge;
    Picture out;
    out.width = static_cast<uint32_t>(gif->SWidth);
    out.height = static_cast<uint32_t>(gif->SHeight);
    out.bitsPerPixel = 8;
    out.pixels.assign(out.Stride() * out.height, static_cast<uint8_t>(gif->SBackGroundColor));
    GifRecordType record = UNDEFINED_RECORD_TYPE;
    // Records are taken in file order until the first image, which returns from inside the loop.
    // Reaching the terminator without an image is a read error.
    do {
        if (DGifGetRecordType(gif, &record) == GIF_ERROR)
            return kErrorFileRead;
        if (record == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* extension = nullptr;
            if (DGifGetExtension(gif, &code, &extension) == GIF_ERROR)
                return kErrorFileRead;
            // The sub-blocks of an extension have to be read to their end, where giflib sets the
            // pointer to null; only then does the next record type follow.
            while (extension != nullptr)
                if (DGifGetExtensionNext(gif, &extension) == GIF_ERROR)
                    return kErrorFileRead;
        } else if (record == IMAGE_DESC_RECORD_TYPE) {
            if (DGifGetImageDesc(gif) == GIF_ERROR)
                return kErrorFileRead;
            const GifImageDesc& d = gif->Image;
            // The copy below writes straight at Left and Top, so the image must lie inside the
            // screen: with a screen 100 wide, Left 60 and Width 50 reach 110 and are refused.
            if (d.Left < 0 || d.Top < 0 || d.Width < 1 || d.Height < 1 ||
                static_cast<int64_t>(d.Left) + d.Width > gif->SWidth ||
                static_cast<int64_t>(d.Top) + d.Height > gif->SHeight)
                return kErrorFileRead;
            std::vector<GifPixelType> line(static_cast<size_t>(d.Width));
            // Decodes the next line of the stream and stores it at the given image row. The stream
            // has no row numbers, so the calls must follow the order in which the file stores its
            // rows.
            auto readInto = [&](int row) {
                if (DGifGetLine(gif, line.data(), d.Width) == GIF_ERROR)
                    return false;
                std::memcpy(out.Row(static_cast<uint32_t>(d.Top + row)) + d.Left, line.data(), line.size());
                return true;
            };
            if (d.Interlace) {
                // Ten interlaced rows arrive as 0, 8, then 4, then 2, 6, then 1, 3, 5, 7, 9, so
                // each row is filled exactly once.
                static constexpr int kStart[] = {0, 4, 2, 1};
                static constexpr int kStep[] = {8, 8, 4, 2};
                for (int pass = 0; pass < 4; ++pass)
                    for (int row = kStart[pass]; row < d.Height; row += kStep[pass])
                        if (!readInto(row))
                            return kErrorFileRead;
            } else {
                for (int row = 0; row < d.Height; ++row)
                    if (!readInto(row))
                        return kErrorFileRead;
            }
            const ColorMapObject* map = d.ColorMap != nullptr ? d.ColorMap : gif->SColorMap;
            // The table has 256 entries whatever the map's size, so every 8-bit index finds one;
            // entries the map does not give stay black.
            out.palette.assign(256 * 3, 0);
            if (map != nullptr)
                for (int i = 0; i < map->ColorCount && i < 256; ++i) {
                    out.palette[i * 3] = map->Colors[i].Red;
                    out.palette[i * 3 + 1] = map->Colors[i].Green;
                    out.palette[i * 3 + 2] = map->Colors[i].Blue;
                }
            picture = std::move(out);
            return kSuccess;
        }
    } while (record != TERMINATE_RECORD_TYPE);
    return kErrorFileRead;
}

}  // namespace imagingkit::detail
