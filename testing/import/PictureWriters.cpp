/*
 * Encodes pixel buffers held in memory as TIFF, PNG, JPEG and GIF files through libtiff, libpng,
 * libjpeg and giflib. Each of these writers sets the header fields first, since the libraries
 * derive row sizes and layout from them, then sends the rows top down and closes the file before
 * it returns. Three further helpers work on plain bytes: one patches a byte in place, one cuts the
 * tail off a file and one writes a buffer as it is. No state is kept between calls, and a failed
 * write can leave a partial file at the path.
 */
#include "testing/import/PictureWriters.h"

#include <cstdio>
// jpeglib.h needs FILE declared before it.
#include <jpeglib.h>
#include <gif_lib.h>
#include <png.h>
#include <tiffio.h>

#include <csetjmp>
#include <algorithm>
#include <fstream>

namespace import_testing {

namespace {

// The nonzero result tells libtiff that the message is dealt with, so it does not go on to the
// process-wide handlers.
int Silent(TIFF*, void*, const char*, const char*, va_list)
{
    return 1;
}

}  // namespace

bool WriteTiff(const std::filesystem::path& path, const TiffPicture& p)
{
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetErrorHandlerExtR(options, &Silent, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, &Silent, nullptr);
    TIFF* tif = TIFFOpenExt(path.c_str(), "w", options);
    // The open call copies the handlers into the TIFF handle, so the options can go before the
    // result is tested, which covers both outcomes.
    TIFFOpenOptionsFree(options);
    if (!tif)
        return false;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, p.width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, p.height);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, p.bitsPerSample);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, p.samplesPerPixel);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, p.photometric);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, p.compression);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, p.planar);
    if (p.photometric == PHOTOMETRIC_SEPARATED)
        TIFFSetField(tif, TIFFTAG_INKSET, INKSET_CMYK);
    // A negative unit leaves out all three resolution tags, which gives a picture without a stated
    // resolution.
    if (p.resolutionUnit >= 0) {
        TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, static_cast<uint16_t>(p.resolutionUnit));
        TIFFSetField(tif, TIFFTAG_XRESOLUTION, p.xResolution);
        TIFFSetField(tif, TIFFTAG_YRESOLUTION, p.yResolution);
    }
    // libtiff reads 2^bitsPerSample entries from each array, so 8 bits need 256 in red, green and
    // blue alike. The bits per sample must be set by now.
    if (!p.red.empty())
        TIFFSetField(tif, TIFFTAG_COLORMAP, p.red.data(), p.green.data(), p.blue.data());
    if (!p.icc.empty())
        TIFFSetField(tif, TIFFTAG_ICCPROFILE, static_cast<uint32_t>(p.icc.size()), p.icc.data());
    // Rows are padded to whole bytes: 10 pixels of one 1-bit sample take 2 bytes. The size comes
    // from the tags set above, and a buffer too short for all rows makes the result false.
    const tmsize_t rowBytes = TIFFScanlineSize(tif);
    bool ok = rowBytes > 0 && p.pixels.size() >= static_cast<size_t>(rowBytes) * p.height;
    if (ok && p.tileWidth) {
        // libtiff accepts only multiples of 16 for both tile sizes when writing.
        TIFFSetField(tif, TIFFTAG_TILEWIDTH, p.tileWidth);
        TIFFSetField(tif, TIFFTAG_TILELENGTH, p.tileLength);
        const tmsize_t tileBytes = TIFFTileSize(tif);
        const tmsize_t tileRowBytes = TIFFTileRowSize(tif);
        const uint64_t bitsPerPixel = uint64_t{p.bitsPerSample} * p.samplesPerPixel;
        std::vector<uint8_t> tile(static_cast<size_t>(tileBytes));
        for (uint32_t ty = 0; ok && ty < p.height; ty += p.tileLength) {
            for (uint32_t tx = 0; ok && tx < p.width; tx += p.tileWidth) {
                // Tiles at the right and bottom edges are filled only in part; clearing keeps the
                // previous tile's pixels out of the padding.
                std::fill(tile.begin(), tile.end(), 0);
                // The division is exact because tx is a multiple of 16: at 1 bit per pixel, tx 16
                // starts at byte 2.
                const size_t start = static_cast<size_t>(tx * bitsPerPixel / 8);
                // Clips the last column: with 20 one-byte pixels and 16-wide tiles, the second
                // tile starts at byte 16 and copies 4 bytes, not 16.
                const size_t bytes = std::min<size_t>(tileRowBytes, rowBytes - start);
                for (uint32_t r = 0; r < p.tileLength && ty + r < p.height; ++r)
                    std::copy_n(p.pixels.data() + (ty + r) * rowBytes + start, bytes, tile.data() + r * tileRowBytes);
                ok = TIFFWriteTile(tif, tile.data(), tx, ty, 0, 0) >= 0;
            }
        }
    } else if (ok) {
        // Zero rows per strip puts the whole picture into one strip.
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, p.rowsPerStrip ? p.rowsPerStrip : p.height);
        // libtiff may change the buffer it is given while encoding, so it gets a copy and the
        // caller's pixels stay as they are.
        std::vector<uint8_t> row(static_cast<size_t>(rowBytes));
        for (uint32_t y = 0; ok && y < p.height; ++y) {
            std::copy_n(p.pixels.data() + y * rowBytes, rowBytes, row.data());
            ok = TIFFWriteScanline(tif, row.data(), y, 0) >= 0;
        }
    }
    TIFFClose(tif);
    return ok;
}

namespace {

// Kept by WritePng, outside the function that calls setjmp, so that a jump skips no destructor and
// the handles can still be freed afterwards. The rows point into the caller's buffer.
struct PngWrite {
    FILE* file = nullptr;
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::vector<png_bytep> rows;
};

// libpng requires that an error handler does not return. The jump lands in PngBody, which must
// still be running.
void PngFail(png_structp png, png_const_charp)
{
    std::longjmp(png_jmpbuf(png), 1);
}

// A libpng error re-enters at the setjmp and comes out as false. Keep objects with destructors out
// of this function, as the jump would pass over them.
bool PngBody(PngWrite* w, uint32_t width, uint32_t height, int colorType, int bitDepth)
{
    if (setjmp(png_jmpbuf(w->png)))
        return false;
    png_init_io(w->png, w->file);
    png_set_IHDR(w->png, w->info, width, height, bitDepth, colorType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (colorType == PNG_COLOR_TYPE_PALETTE) {
        png_color palette[256];
        // A fixed palette that tells the channels apart: entry 200 is (200, 55, 100). Only the
        // first 2^bitDepth entries are written, so 16 at 4 bits.
        for (int i = 0; i < 256; ++i)
            palette[i] = {static_cast<png_byte>(i), static_cast<png_byte>(255 - i), static_cast<png_byte>(i / 2)};
        png_set_PLTE(w->png, w->info, palette, 1 << bitDepth);
    }
    png_write_info(w->png, w->info);
    png_write_image(w->png, w->rows.data());
    png_write_end(w->png, nullptr);
    return true;
}

}  // namespace

bool WritePng(const std::filesystem::path& path, uint32_t width, uint32_t height, int colorType, int bitDepth,
              const std::vector<uint8_t>& rows)
{
    PngWrite w;
    w.file = std::fopen(path.c_str(), "wb");
    if (!w.file)
        return false;
    w.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, &PngFail, nullptr);
    w.info = png_create_info_struct(w.png);
    // The row stride follows from the buffer: 24 bytes over 4 rows gives 6. It must cover what
    // width, colour type and bit depth call for, since libpng reads that much from each row.
    const size_t rowBytes = height ? rows.size() / height : 0;
    for (uint32_t y = 0; y < height; ++y)
        w.rows.push_back(const_cast<png_bytep>(rows.data() + y * rowBytes));
    const bool ok = PngBody(&w, width, height, colorType, bitDepth);
    png_destroy_write_struct(&w.png, &w.info);
    std::fclose(w.file);
    return ok;
}

bool WriteJpeg(const std::filesystem::path& path, uint32_t width, uint32_t height, int components,
               const std::vector<uint8_t>& pixels, int densityUnit, uint16_t xDensity, uint16_t yDensity, int quality)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr errors{};
    // The error manager must be in place before the compressor is created, as creation can already
    // report errors.
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, file);
    cinfo.image_width = width;
    cinfo.image_height = height;
    cinfo.input_components = components;
    cinfo.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    // Needs the input colour space, and resets quality and density, so those are set after it.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    cinfo.density_unit = static_cast<UINT8>(densityUnit);
    cinfo.X_density = xDensity;
    cinfo.Y_density = yDensity;
    cinfo.write_JFIF_header = TRUE;
    jpeg_start_compress(&cinfo, TRUE);
    // libjpeg advances next_scanline itself with each row written.
    while (cinfo.next_scanline < height) {
        JSAMPROW row = const_cast<JSAMPROW>(pixels.data() + size_t{cinfo.next_scanline} * width * components);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::fclose(file);
    return true;
}

bool WriteGif(const std::filesystem::path& path, int width, int height, const std::vector<uint8_t>& palette,
              const std::vector<std::vector<uint8_t>>& indices)
{
    int error = 0;
    GifFileType* gif = EGifOpenFileName(path.c_str(), false, &error);
    if (!gif)
        return false;
    const int entries = static_cast<int>(palette.size() / 3);
    // giflib makes a map only for a power of two of entries, so 12 palette bytes give a valid map
    // of 4.
    ColorMapObject* map = GifMakeMapObject(entries, nullptr);
    for (int i = 0; i < entries; ++i)
        map->Colors[i] = {palette[i * 3], palette[i * 3 + 1], palette[i * 3 + 2]};
    bool ok = EGifPutScreenDesc(gif, width, height, 8, 0, map) != GIF_ERROR;
    for (const std::vector<uint8_t>& frame : indices) {
        // Every frame covers the full screen and, with no map of its own, uses the global palette.
        // After a failure the remaining writes are skipped, but the file is still closed.
        ok = ok && EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr) != GIF_ERROR;
        for (int y = 0; ok && y < height; ++y)
            ok = EGifPutLine(gif, const_cast<GifPixelType*>(frame.data() + y * width), width) != GIF_ERROR;
    }
    EGifCloseFile(gif, &error);
    // giflib took its own copy for the screen, so this one is still ours to free.
    GifFreeMapObject(map);
    return ok;
}

bool SetByte(const std::filesystem::path& path, uint64_t offset, uint8_t value)
{
    // Opening for both reading and writing keeps the other bytes and fails when the file does not
    // exist.
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    if (!file)
        return false;
    file.seekp(static_cast<std::streamoff>(offset));
    file.put(static_cast<char>(value));
    return static_cast<bool>(file);
}

bool ShrinkSize(const std::filesystem::path& path, uint64_t bytesLess)
{
    std::error_code error;
    const uint64_t size = std::filesystem::file_size(path, error);
    // Taking off exactly the file's size is allowed and leaves it empty; more would wrap the
    // unsigned difference.
    if (error || bytesLess > size)
        return false;
    std::filesystem::resize_file(path, size - bytesLess, error);
    return !error;
}

bool WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    // Replaces existing content; an empty buffer leaves an empty file. A failed open shows in the
    // stream state returned below.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(file);
}

}  // namespace import_testing
