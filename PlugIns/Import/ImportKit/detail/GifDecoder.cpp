// The GIF reader of the kit bitmap, over giflib: the first image of the file, drawn at its place on
// the logical screen, which starts as the background colour. Later images of an animation are not
// read.
#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "PlugIns/Import/ImportKit/ImportFilterBase.h"
#include "PlugIns/Import/ImportKit/detail/KitBitmap.h"

namespace importkit::detail {

namespace {

[[noreturn]] void Fail(const std::string& text, const char* module, int line)
{
    RaiseWithText(3, "Error decoding gif: " + text, module, line);
}

std::string ErrorText(int error)
{
    // GifErrorString returns null for a code it does not know, and building a std::string from
    // null is undefined, so the bare number is reported instead.
    const char* text = GifErrorString(error);
    return text ? text : "unknown error " + std::to_string(error);
}

// Owns the giflib handle for one decode. The constructor either ends with an open handle or does
// not return, so the destructor and the accessors can count on gif_ being set. Copying is deleted
// because two owners would close the same handle twice.
class GifFile {
public:
    GifFile(const std::string& hostPath, const char* module) : module_(module)
    {
        int error = 0;
        gif_ = DGifOpenFileName(hostPath.c_str(), &error);
        if (!gif_)
            importkit::detail::Fail(ErrorText(error), module_, __LINE__);
    }
    ~GifFile()
    {
        int error = 0;
        DGifCloseFile(gif_, &error);
    }
    GifFile(const GifFile&) = delete;
    GifFile& operator=(const GifFile&) = delete;

    GifFileType* operator->() const { return gif_; }
    GifFileType* get() const { return gif_; }
    // Adds the handle's own last error, so it belongs right after a giflib call that returned
    // GIF_ERROR. Checks made by this code use the free Fail, whose name this one hides, hence the
    // qualified call.
    [[noreturn]] void Fail(const char* what, int line) const
    {
        importkit::detail::Fail(std::string(what) + ": " + ErrorText(gif_->Error), module_, line);
    }

private:
    GifFileType* gif_ = nullptr;
    const char* module_;
};

// Packs to 0x00RRGGBB: red 255, green 128, blue 0 gives 0x00FF8000. The top byte stays 0.
uint32_t LinePixel(const GifColorType& colour)
{
    return uint32_t{colour.Red} << 16 | uint32_t{colour.Green} << 8 | colour.Blue;
}

}  // namespace

void DecodeGif(const std::string& hostPath, KitBitmap& bitmap, const char* module)
{
    GifFile gif(hostPath, module);
    const int screenWidth = gif->SWidth;
    const int screenHeight = gif->SHeight;
    if (screenWidth <= 0 || screenHeight <= 0)
        Fail("the screen size is 0", module, __LINE__);
    for (;;) {
        GifRecordType record = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif.get(), &record) == GIF_ERROR)
            gif.Fail("the file is cut short", __LINE__);
        if (record == TERMINATE_RECORD_TYPE)
            Fail("the file holds no image", module, __LINE__);
        if (record == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* data = nullptr;
            if (DGifGetExtension(gif.get(), &code, &data) == GIF_ERROR)
                gif.Fail("a bad extension", __LINE__);
            // giflib hands out an extension one sub-block at a time and sets data to null after
            // the last. The chain must be read to its end, or the next record type would be read
            // from the middle of it.
            while (data) {
                if (DGifGetExtensionNext(gif.get(), &data) == GIF_ERROR)
                    gif.Fail("a bad extension", __LINE__);
            }
            continue;
        }
        if (record != IMAGE_DESC_RECORD_TYPE)
            continue;
        if (DGifGetImageDesc(gif.get()) == GIF_ERROR)
            gif.Fail("a bad image descriptor", __LINE__);
        const GifImageDesc& image = gif->Image;
        // The row loop below writes at image.Left + x without a check of its own and relies on
        // this test to stay inside the screen row.
        if (image.Width <= 0 || image.Height <= 0 || image.Left < 0 || image.Top < 0 ||
            image.Left + image.Width > screenWidth || image.Top + image.Height > screenHeight)
            Fail("the image does not fit its screen", module, __LINE__);
        // The image's own colour map wins over the screen's.
        const ColorMapObject* map = image.ColorMap ? image.ColorMap : gif->SColorMap;
        if (!map || !map->Colors || map->ColorCount <= 0)
            Fail("the image has no colour map", module, __LINE__);
        // Has an entry for every value a one-byte index can take. An index past the end of a short
        // map therefore gives 0, black, and not a read outside the map.
        std::array<uint32_t, 256> palette{};
        for (int i = 0; i < map->ColorCount && i < 256; ++i)
            palette[static_cast<size_t>(i)] = LinePixel(map->Colors[i]);
        // The background index refers to the screen's map even when the image brings its own.
        // Without a screen map, or with an index outside it, the background is black.
        const uint32_t background =
            gif->SColorMap && gif->SBackGroundColor >= 0 && gif->SBackGroundColor < gif->SColorMap->ColorCount
                ? LinePixel(gif->SColorMap->Colors[gif->SBackGroundColor])
                : 0;
        // Comes before the index buffer is allocated, so a screen size out of range is refused
        // first. The image lies within the screen, which bounds that buffer too.
        bitmap.Create(static_cast<uint32_t>(screenWidth), static_cast<uint32_t>(screenHeight), 32, "gif", module);

        // The image's indices, row by row in the order of the file (interlaced: four passes).
        std::vector<GifPixelType> indices(static_cast<size_t>(image.Width) * image.Height);
        if (image.Interlace) {
            // First row and row step of each pass. For a height of 10 the file holds rows 0, 8,
            // then 4, then 2, 6, then 1, 3, 5, 7, 9; each is stored at its final place, so the
            // drawing below need not know about interlacing.
            static constexpr int kStart[] = {0, 4, 2, 1};
            static constexpr int kStep[] = {8, 8, 4, 2};
            for (int pass = 0; pass < 4; ++pass) {
                for (int y = kStart[pass]; y < image.Height; y += kStep[pass]) {
                    if (DGifGetLine(gif.get(), indices.data() + static_cast<size_t>(y) * image.Width, image.Width) ==
                        GIF_ERROR)
                        gif.Fail("the image is cut short", __LINE__);
                }
            }
        } else {
            for (int y = 0; y < image.Height; ++y) {
                if (DGifGetLine(gif.get(), indices.data() + static_cast<size_t>(y) * image.Width, image.Width) ==
                    GIF_ERROR)
                    gif.Fail("the image is cut short", __LINE__);
            }
        }

        // One block of full screen rows, reused for each block, so the picture is not held a
        // second time as 32-bit pixels.
        std::vector<uint32_t> rows(static_cast<size_t>(screenWidth) * KitBitmap::kRowBlock);
        for (int first = 0; first < screenHeight; first += static_cast<int>(KitBitmap::kRowBlock)) {
            const int count = std::min<int>(KitBitmap::kRowBlock, screenHeight - first);
            for (int r = 0; r < count; ++r) {
                uint32_t* row = rows.data() + static_cast<size_t>(r) * screenWidth;
                const int y = first + r;
                // The whole row is filled first. Rows above or below the image then stay as they
                // are, and the others are overwritten only between the image's left and right
                // edges.
                for (int x = 0; x < screenWidth; ++x)
                    row[x] = background;
                if (y < image.Top || y >= image.Top + image.Height)
                    continue;
                // Screen rows are turned into image rows here: with Top 5, screen row 7 takes
                // index row 2.
                const GifPixelType* source = indices.data() + static_cast<size_t>(y - image.Top) * image.Width;
                for (int x = 0; x < image.Width; ++x)
                    row[image.Left + x] = palette[source[x]];
            }
            bitmap.PutRows32(static_cast<uint32_t>(first), static_cast<uint32_t>(count), rows.data());
        }
        return;
    }
}

}  // namespace importkit::detail
