// JPEG through libjpeg: its error manager jumps back with the kit's code (nothing reaches the
// console), grey and YCbCr/RGB pictures load as 8-bit grey or 24-bit RGB; CMYK JPEGs answer the
// unsupported-layout error.
#include <cstdio>
// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>

#include <csetjmp>
#include <cstring>
#include <memory>

#include "platform/imaging/detail/Readers.h"

namespace imagingkit::detail {

namespace {

// Reads a JPEG's header into the file information, or decodes the whole picture, turning libjpeg's
// fatal errors into a return code. Both entry points open the file in a JpegFile, set up its error
// manager, arm setjmp, and only then create the decompressor and read the header. The base member
// stands first so that the err pointer libjpeg holds can be cast back to reach the jump buffer. A
// fatal error lands in the setjmp branch, whose return runs JpegFile's destructor.
struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

void JpegError(j_common_ptr info) { std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1); }
// Drops the text only: libjpeg still counts each warning in num_warnings, which JpegDecode checks
// after the last row.
void JpegMessage(j_common_ptr) {}

struct JpegFile {
    FILE* file = nullptr;
    jpeg_decompress_struct info{};
    ErrorManager errors{};
    bool created = false;
    explicit JpegFile(const std::string& path) { file = std::fopen(path.c_str(), "rb"); }
    ~JpegFile()
    {
        // The decompressor goes before the file it reads from is closed; after a failed open it
        // was never created and must not be destroyed.
        if (created)
            jpeg_destroy_decompress(&info);
        if (file != nullptr)
            std::fclose(file);
    }
    JpegFile(const JpegFile&) = delete;
    JpegFile& operator=(const JpegFile&) = delete;
};

// Without a JFIF marker, or with a unit other than 1 and 2, both stay 0. Dots per centimetre are
// scaled to inches: 118 gives 299.72.
void Density(const jpeg_decompress_struct& info, double& x, double& y)
{
    x = y = 0;
    if (!info.saw_JFIF_marker)
        return;
    if (info.density_unit == 1) {
        x = info.X_density;
        y = info.Y_density;
    } else if (info.density_unit == 2) {
        x = info.X_density * 2.54;
        y = info.Y_density * 2.54;
    }
}

}  // namespace

int JpegInfo(const std::string& path, struct_file_information& result)
{
    JpegFile f(path);
    if (f.file == nullptr)
        return kErrorFileOpen;
    // jpeg_std_error fills in every handler, so the two replacements must follow it, and precede
    // jpeg_create_decompress, which can itself report an error.
    f.info.err = jpeg_std_error(&f.errors.base);
    f.errors.base.error_exit = &JpegError;
    f.errors.base.output_message = &JpegMessage;
    if (setjmp(f.errors.jump))
        return kErrorFileRead;
    jpeg_create_decompress(&f.info);
    f.created = true;
    jpeg_stdio_src(&f.info, f.file);
    jpeg_read_header(&f.info, TRUE);
    if (f.info.jpeg_color_space == JCS_CMYK || f.info.jpeg_color_space == JCS_YCCK)
        return kErrorUnsupportedLayout;
    const bool grey = f.info.num_components == 1;
    result.Format = kFormatJpeg;
    result.Width = static_cast<int>(f.info.image_width);
    result.Height = static_cast<int>(f.info.image_height);
    result.BitsPerPixel = grey ? 8 : 24;
    result.Order = grey ? kOrderGray : kOrderRgb;
    Density(f.info, result.XResolution, result.YResolution);
    result.TotalPages = 1;
    return kSuccess;
}

int JpegDecode(const std::string& path, Picture& picture)
{
    JpegFile f(path);
    if (f.file == nullptr)
        return kErrorFileOpen;
    Picture* volatile out = new Picture;
    // Owned before setjmp is armed, so the error return also frees a half-filled picture.
    std::unique_ptr<Picture> owner(out);
    f.info.err = jpeg_std_error(&f.errors.base);
    f.errors.base.error_exit = &JpegError;
    f.errors.base.output_message = &JpegMessage;
    if (setjmp(f.errors.jump))
        return kErrorFileRead;
    jpeg_create_decompress(&f.info);
    f.created = true;
    jpeg_stdio_src(&f.info, f.file);
    jpeg_read_header(&f.info, TRUE);
    if (f.info.jpeg_color_space == JCS_CMYK || f.info.jpeg_color_space == JCS_YCCK)
        return kErrorUnsupportedLayout;
    const bool grey = f.info.num_components == 1;
    f.info.out_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
    // Judged from the header alone, before libjpeg's working buffers and the pixel rows are
    // allocated.
    if (!SizesAllowed(f.info.image_width, f.info.image_height, grey ? 8 : 24))
        return kErrorTooLarge;
    jpeg_start_decompress(&f.info);
    out->width = f.info.output_width;
    out->height = f.info.output_height;
    out->bitsPerPixel = grey ? 8 : 24;
    out->order = grey ? kOrderGray : kOrderRgb;
    out->grayScale = grey ? 1 : 0;
    Density(f.info, out->xDpi, out->yDpi);
    // libjpeg writes this many bytes straight into each picture row, so it must equal Stride():
    // 100 RGB pixels are 300 bytes in both.
    if (static_cast<size_t>(f.info.output_width) * f.info.output_components != out->Stride())
        return kErrorUnsupportedLayout;
    out->pixels.resize(out->Stride() * out->height);
    while (f.info.output_scanline < f.info.output_height) {
        // jpeg_read_scanlines advances output_scanline, so the row pointer is taken anew on each
        // pass.
        JSAMPROW row = out->Row(f.info.output_scanline);
        if (jpeg_read_scanlines(&f.info, &row, 1) != 1)
            return kErrorFileRead;
    }
    // A file that ends early gets libjpeg's warning and grey fill: refused, not half loaded.
    if (f.errors.base.num_warnings > 0)
        return kErrorFileRead;
    jpeg_finish_decompress(&f.info);
    picture = std::move(*out);
    return kSuccess;
}

}  // namespace imagingkit::detail
