/*
 * Turns one in-memory picture into TIFF, PNG, JPEG, GIF and BMP files, and reads files back as raw
 * bytes or as decoded JPEG pixels. MakeTestPicture computes its pixels from row, column and
 * sample, so a test can work out an expected value by itself. The writers step through the rows by
 * Stride(), so the pixel buffer must hold height times Stride() bytes. WriteBmp builds the whole
 * file in memory and hands it to WriteFileBytes, while the other writers leave the coding to the
 * format's library.
 */
#include "testing/trvfle32/PictureWriters.h"

#include <cstdio>
// jpeglib.h needs FILE and size_t declared first.
#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>

#include <cstring>
#include <fstream>
#include <iterator>

namespace testing_support {

TestPicture MakeTestPicture(uint32_t width, uint32_t height, int bitsPerSample, int samples)
{
    TestPicture p;
    p.width = width;
    p.height = height;
    p.bitsPerSample = bitsPerSample;
    p.samples = samples;
    // The zero fill matters for 1-bit pictures, where the loop only sets bits and never clears
    // one.
    p.pixels.assign(p.Stride() * height, 0);
    for (uint32_t r = 0; r < height; ++r) {
        uint8_t* row = p.pixels.data() + r * p.Stride();
        for (uint32_t c = 0; c < width; ++c)
            for (int s = 0; s < samples; ++s) {
                if (bitsPerSample == 1) {
                    // The leftmost pixel is the highest bit of its byte. In row 0, columns 0, 3
                    // and 6 give 0x80, 0x10 and 0x02, so a full first byte is 0x92.
                    if ((r + c) % 3 == 0)
                        row[c >> 3] |= static_cast<uint8_t>(0x80 >> (c & 7));
                } else if (bitsPerSample == 16) {
                    // Row 100, column 0, sample 0 gives 70000, which wraps to 4464.
                    const uint16_t v = static_cast<uint16_t>((r * 700 + c * 300 + 50u * s) % 65536);
                    std::memcpy(row + (c * samples + s) * 2, &v, 2);
                } else {
                    // Row 40, column 2, sample 1 gives 280 + 6 + 50 = 336, stored as 80.
                    row[c * samples + s] = static_cast<uint8_t>((r * 7 + c * 3 + 50u * s) % 256);
                }
            }
    }
    return p;
}

// Each page sets its tags, writes its scanlines and then its directory. libtiff starts an empty
// directory after writing one, so the tags are set again for each page. The first failed write
// ends both loops through ok, and the file is still closed.
bool WriteTiff(const std::string& hostPath, const TestPicture& picture, const TiffOptions& o)
{
    TIFF* tif = TIFFOpen(hostPath.c_str(), "w");
    if (tif == nullptr)
        return false;
    static const TIFFFieldInfo kInfo[] = {
        {43981, TIFF_VARIABLE2, TIFF_VARIABLE2, TIFF_UNDEFINED, FIELD_CUSTOM, 1, 1, const_cast<char*>("Parameters")},
    };
    // libtiff does not know this tag by itself, and TIFFSetField refuses unknown tags, so it is
    // registered before use.
    TIFFMergeFieldInfo(tif, kInfo, 1);
    bool ok = true;
    for (int page = 0; page < o.pages && ok; ++page) {
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, picture.width);
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, picture.height);
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, picture.bitsPerSample);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, picture.samples);
        TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, o.photometric);
        TIFFSetField(tif, TIFFTAG_COMPRESSION, o.compression);
        // The default strip size is worked out from the width, bits, samples and compression, so
        // those tags have to be set first.
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, o.rowsPerStrip != 0 ? o.rowsPerStrip : TIFFDefaultStripSize(tif, 0));
        if (o.xResolution != 0 || o.yResolution != 0 || o.zeroResolution) {
            TIFFSetField(tif, TIFFTAG_XRESOLUTION, o.xResolution);
            TIFFSetField(tif, TIFFTAG_YRESOLUTION, o.yResolution);
            TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, o.resolutionUnit);
        }
        if (o.photometric == PHOTOMETRIC_PALETTE) {
            // The colormap holds all reds, then all greens, then all blues. For 4 bits it has 48
            // entries, so n is 16 and the parts start at 0, 16 and 32.
            const size_t n = o.colormap.size() / 3;
            TIFFSetField(tif, TIFFTAG_COLORMAP, o.colormap.data(), o.colormap.data() + n, o.colormap.data() + 2 * n);
        }
        if (o.pages > 1) {
            TIFFSetField(tif, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
            TIFFSetField(tif, TIFFTAG_PAGENUMBER, page, o.pages);
        }
        // TIFF_VARIABLE2 makes libtiff read a 32-bit count from the variable arguments before the
        // data pointer, hence the cast from size_t.
        if (page == 0 && !o.parameterTag.empty())
            TIFFSetField(tif, 43981, static_cast<uint32_t>(o.parameterTag.size()), o.parameterTag.data());
        std::vector<uint8_t> row(picture.Stride());
        for (uint32_t r = 0; r < picture.height && ok; ++r) {
            // libtiff takes a writable buffer and may change it while coding, so a scratch row
            // keeps the picture intact for the next page.
            std::memcpy(row.data(), picture.pixels.data() + r * picture.Stride(), row.size());
            ok = TIFFWriteScanline(tif, row.data(), r, 0) == 1;
        }
        if (ok && page == 0 && o.exifDirectory) {
            // The page must be in the file before the EXIF directory can be started. Writing that
            // one yields its file offset, and only then can the page be loaded again, given the
            // offset and rewritten.
            ok = TIFFWriteDirectory(tif) == 1;
            uint64_t exifAt = 0;
            if (ok && TIFFCreateEXIFDirectory(tif) == 0) {
                TIFFSetField(tif, EXIFTAG_EXPOSURETIME, 0.5);
                ok = TIFFWriteCustomDirectory(tif, &exifAt) == 1;
                ok = ok && TIFFSetDirectory(tif, 0) == 1;
                ok = ok && TIFFSetField(tif, TIFFTAG_EXIFIFD, exifAt) == 1;
                ok = ok && TIFFRewriteDirectory(tif) == 1;
            } else {
                ok = false;
            }
            // The page's directory is already written, so the common TIFFWriteDirectory below is
            // skipped.
            continue;
        }
        ok = ok && TIFFWriteDirectory(tif) == 1;
    }
    TIFFClose(tif);
    return ok;
}

bool WritePng(const std::string& hostPath, const TestPicture& picture, const PngOptions& o)
{
    FILE* file = std::fopen(hostPath.c_str(), "wb");
    if (file == nullptr)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports an error by jumping back to this point, which releases the structures and the
    // file and returns false.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, picture.width, picture.height, picture.bitsPerSample, o.colourType,
                 o.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (o.pixelsPerMetre != 0)
        png_set_pHYs(png, info, o.pixelsPerMetre, o.pixelsPerMetre, PNG_RESOLUTION_METER);
    std::vector<png_color> palette;
    if (o.colourType == PNG_COLOR_TYPE_PALETTE) {
        // Only full triples count: 7 bytes give 2 colours. Adding to i rather than subtracting
        // from the size avoids unsigned wrap-around on an empty palette.
        for (size_t i = 0; i + 2 < o.palette.size(); i += 3)
            palette.push_back({o.palette[i], o.palette[i + 1], o.palette[i + 2]});
        png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    }
    png_write_info(png, info);
    // PNG stores 16-bit samples high byte first. On a little-endian host 700 lies in memory as BC
    // 02, and the swap writes it as 02 BC. The setting belongs after png_write_info and before the
    // rows.
    if (picture.bitsPerSample == 16)
        png_set_swap(png);
    // png_write_image makes the Adam7 passes itself, so it needs pointers to all rows at once.
    std::vector<png_bytep> rows(picture.height);
    std::vector<uint8_t> copy = picture.pixels;
    for (uint32_t r = 0; r < picture.height; ++r)
        rows[r] = copy.data() + r * picture.Stride();
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return true;
}

bool WriteJpeg(const std::string& hostPath, const TestPicture& picture, bool progressive, int quality)
{
    FILE* file = std::fopen(hostPath.c_str(), "wb");
    if (file == nullptr)
        return false;
    jpeg_compress_struct c{};
    jpeg_error_mgr errors{};
    // The standard handler prints a fatal error and ends the process, so false is returned only
    // when the file cannot be opened.
    c.err = jpeg_std_error(&errors);
    jpeg_create_compress(&c);
    jpeg_stdio_dest(&c, file);
    c.image_width = picture.width;
    c.image_height = picture.height;
    c.input_components = picture.samples;
    c.in_color_space = picture.samples == 1 ? JCS_GRAYSCALE : picture.samples == 4 ? JCS_CMYK : JCS_RGB;
    // The defaults depend on in_color_space, so it is set first. Quality and progression change
    // those defaults and have to follow.
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, quality, TRUE);
    if (progressive)
        jpeg_simple_progression(&c);
    jpeg_start_compress(&c, TRUE);
    std::vector<uint8_t> copy = picture.pixels;
    // jpeg_write_scanlines advances next_scanline, which serves as the loop counter.
    while (c.next_scanline < c.image_height) {
        JSAMPROW row = copy.data() + c.next_scanline * picture.Stride();
        jpeg_write_scanlines(&c, &row, 1);
    }
    // Finishing flushes the last coded bytes to the file, so it comes before fclose.
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::fclose(file);
    return true;
}

bool WriteGif(const std::string& hostPath, const TestPicture& picture, bool interlaced, int frames)
{
    int error = 0;
    GifFileType* gif = EGifOpenFileName(hostPath.c_str(), false, &error);
    if (gif == nullptr)
        return false;
    GifColorType colours[256];
    for (int i = 0; i < 256; ++i)
        colours[i] = {static_cast<GifByteType>(i), static_cast<GifByteType>(i), static_cast<GifByteType>(i)};
    ColorMapObject* map = GifMakeMapObject(256, colours);
    const int w = static_cast<int>(picture.width);
    const int h = static_cast<int>(picture.height);
    bool ok = EGifPutScreenDesc(gif, w, h, 8, 0, map) == GIF_OK;
    for (int frame = 0; frame < frames && ok; ++frame) {
        ok = EGifPutImageDesc(gif, 0, 0, w, h, interlaced, nullptr) == GIF_OK;
        std::vector<GifPixelType> line(picture.width);
        auto put = [&](int r) {
            // One byte per pixel is read here. Each frame is shifted by 17 so that frames differ:
            // value 250 in frame 1 becomes 267 and wraps to 11.
            for (int c = 0; c < w; ++c)
                line[c] = static_cast<GifPixelType>(picture.pixels[r * picture.Stride() + c] + frame * 17);
            return EGifPutLine(gif, line.data(), w) == GIF_OK;
        };
        // giflib writes lines in the order it gets them, so the interlaced order is made here.
        // With 10 rows the passes give 0 8, then 4, then 2 6, then 1 3 5 7 9.
        if (interlaced) {
            static constexpr int kStart[] = {0, 4, 2, 1};
            static constexpr int kStep[] = {8, 8, 4, 2};
            for (int pass = 0; pass < 4 && ok; ++pass)
                for (int r = kStart[pass]; r < h && ok; r += kStep[pass])
                    ok = put(r);
        } else {
            for (int r = 0; r < h && ok; ++r)
                ok = put(r);
        }
    }
    GifFreeMapObject(map);
    EGifCloseFile(gif, &error);
    return ok;
}

namespace {

// Appends the low byte first, as BMP headers need, whatever the host's byte order.
void Put16(std::vector<uint8_t>& b, uint16_t v)
{
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

}  // namespace

bool WriteBmp(const std::string& hostPath, const TestPicture& picture, const BmpOptions& o)
{
    const int bits = picture.bitsPerSample * picture.samples;
    // coloursUsed changes only the count in the header. An 8-bit file still carries 256 palette
    // entries, and the pixel offset counts them all.
    const uint32_t colours = bits == 8 ? (o.coloursUsed != 0 ? o.coloursUsed : 256) : 0;
    const uint32_t paletteEntries = bits == 8 ? 256 : 0;
    std::vector<uint8_t> data;
    // Rows are padded to a multiple of 4 bytes. Five 24-bit pixels take 15 bytes, so the stride is
    // 16 and one zero byte is added.
    const size_t stride = (static_cast<size_t>(picture.width) * bits / 8 + 3) & ~size_t{3};
    for (uint32_t i = 0; i < picture.height; ++i) {
        const uint32_t r = o.topDown ? i : picture.height - 1 - i;
        const uint8_t* row = picture.pixels.data() + r * picture.Stride();
        if (o.rle) {
            // Runs of equal pixels, at most 255 each, then end of line.
            for (uint32_t c = 0; c < picture.width;) {
                // A run starts at 1 because a count of 0 marks an escape code. 300 equal pixels
                // become a run of 255 and one of 45.
                uint32_t n = 1;
                while (c + n < picture.width && n < 255 && row[c + n] == row[c])
                    ++n;
                data.push_back(static_cast<uint8_t>(n));
                data.push_back(row[c]);
                c += n;
            }
            data.push_back(0);
            data.push_back(0);
        } else {
            data.insert(data.end(), row, row + picture.Stride());
            data.resize(data.size() + (stride - picture.Stride()), 0);
        }
    }
    if (o.rle) {
        // The pair 0, 1 ends the whole bitmap, after the last row's own end of line.
        data.push_back(0);
        data.push_back(1);
    }
    const uint32_t offset = 14 + 40 + paletteEntries * 4;
    std::vector<uint8_t> b;
    b.push_back('B');
    b.push_back('M');
    Put32(b, static_cast<uint32_t>(offset + data.size()));
    Put32(b, 0);
    Put32(b, offset);
    Put32(b, 40);
    Put32(b, picture.width);
    // A negative height marks top-down rows: 10 is written as 0xFFFFFFF6.
    Put32(b, o.topDown ? static_cast<uint32_t>(-static_cast<int32_t>(picture.height)) : picture.height);
    Put16(b, 1);
    Put16(b, static_cast<uint16_t>(bits));
    Put32(b, o.rle ? 1 : 0);
    Put32(b, static_cast<uint32_t>(data.size()));
    Put32(b, static_cast<uint32_t>(o.pixelsPerMetre));
    Put32(b, static_cast<uint32_t>(o.pixelsPerMetre));
    Put32(b, colours);
    Put32(b, 0);
    for (uint32_t i = 0; i < paletteEntries; ++i) {
        b.push_back(static_cast<uint8_t>(i));
        b.push_back(static_cast<uint8_t>(i));
        b.push_back(static_cast<uint8_t>(i));
        b.push_back(0);
    }
    b.insert(b.end(), data.begin(), data.end());
    return WriteFileBytes(hostPath, b);
}

// Returns an empty vector when the file cannot be opened.
std::vector<uint8_t> DecodeJpeg(const std::string& hostPath)
{
    std::vector<uint8_t> pixels;
    FILE* file = std::fopen(hostPath.c_str(), "rb");
    if (file == nullptr)
        return pixels;
    jpeg_decompress_struct d{};
    jpeg_error_mgr errors{};
    d.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&d);
    jpeg_stdio_src(&d, file);
    jpeg_read_header(&d, TRUE);
    // The component count is known only after the header is read, and the output format must be
    // chosen before decompression starts, which in turn fills in the output sizes used below.
    d.out_color_space = d.num_components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_start_decompress(&d);
    const size_t stride = static_cast<size_t>(d.output_width) * d.output_components;
    pixels.resize(stride * d.output_height);
    while (d.output_scanline < d.output_height) {
        JSAMPROW row = pixels.data() + d.output_scanline * stride;
        jpeg_read_scanlines(&d, &row, 1);
    }
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
    std::fclose(file);
    return pixels;
}

// A file that cannot be opened gives an empty vector, just like an empty file.
std::vector<uint8_t> ReadFileBytes(const std::string& hostPath)
{
    std::ifstream in(hostPath, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Replaces existing content. If the open fails, the stream stays in its failed state, the write
// does nothing and the result is false.
bool WriteFileBytes(const std::string& hostPath, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(hostPath, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

}  // namespace testing_support
