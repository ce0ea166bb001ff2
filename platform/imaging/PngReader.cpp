// PNG through libpng: user limits and error functions per file (nothing reaches the console,
// errors come back as kit codes through a jump out of the library), interlaced files in row
// order, 16-bit grey in host order, palette pictures as indices with their palette.
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/imaging/PictureRows.h"
#include "platform/imaging/detail/Readers.h"

namespace imagingkit::detail {

// Decodes PNG files in three ways that share one file holder and one choice of transforms: header
// facts alone, a whole picture at once, or rows on demand. The decoding path is PngFile, a setjmp,
// png_read_info, PngPrepare, png_read_update_info, ShapeOf, and only then pixels. PngError jumps
// to the latest setjmp made on that png_struct, so each entry point arms its own before the libpng
// calls that can fail. Objects that need destruction are built before the setjmp, since a longjmp
// runs no destructors.
static void PngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
static void PngWarning(png_structp, png_const_charp) {}

// Owns the stdio file and the libpng structures and frees them in its destructor, so a return
// after a jump needs no cleanup of its own. The constructor reports nothing: a null file means the
// open failed, and a null png or info beside an open file means libpng could not allocate.
struct PngFile {
    FILE* file = nullptr;
    png_structp png = nullptr;
    png_infop info = nullptr;
    explicit PngFile(const std::string& path)
    {
        file = std::fopen(path.c_str(), "rb");
        if (file == nullptr)
            return;
        png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, &PngError, &PngWarning);
        if (png != nullptr)
            info = png_create_info_struct(png);
        if (png != nullptr) {
            // A width or height above 1000000 makes libpng raise an error while it reads the
            // header, so the casts of both sizes to int in PngInfo cannot overflow.
            png_set_user_limits(png, 1000000, 1000000);
            png_set_chunk_malloc_max(png, 64u << 20);
        }
    }
    ~PngFile()
    {
        if (png != nullptr)
            png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr);
        if (file != nullptr)
            std::fclose(file);
    }
    PngFile(const PngFile&) = delete;
    PngFile& operator=(const PngFile&) = delete;
};

// The depth and colour describe the stored samples, bitsPerPixel and order the picture after the
// transforms: RGB with alpha at depth 16 ends as 32 bits per pixel, not 64.
struct PngShape {
    png_uint_32 width = 0, height = 0;
    int depth = 0, colour = 0, interlace = 0;
    int bitsPerPixel = 0;
    int order = 0;
    double xDpi = 0, yDpi = 0;
};

// After png_read_info: the transforms to the kit's layout and the resulting shape.
void PngPrepare(png_structp png, png_infop info, PngShape& s, bool transform)
{
    // With transform false only the shape is worked out, which lets PngInfo report the decoded
    // picture's bits without decoding. The shape and the transforms of each case must agree, or
    // ShapeOf refuses the file.
    png_get_IHDR(png, info, &s.width, &s.height, &s.depth, &s.colour, &s.interlace, nullptr, nullptr);
    png_uint_32 xPpm = 0, yPpm = 0;
    int unit = 0;
    // pHYs counts pixels per metre and an inch is 0.0254 m, so 11811 gives 299.9994 dpi. With an
    // unknown unit the two numbers are only an aspect ratio, and both resolutions stay 0.
    if (png_get_pHYs(png, info, &xPpm, &yPpm, &unit) != 0 && unit == PNG_RESOLUTION_METER) {
        s.xDpi = xPpm * 0.0254;
        s.yDpi = yPpm * 0.0254;
    }
    const bool hasTrns = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    switch (s.colour) {
    case PNG_COLOR_TYPE_GRAY:
        if (s.depth == 1 && !hasTrns) {
            s.bitsPerPixel = 1;
        } else if (s.depth == 16) {
            s.bitsPerPixel = 16;
            // PNG stores 16-bit samples with the high byte first; the swap puts the low byte
            // first.
            if (transform)
                png_set_swap(png);
        } else {
            s.bitsPerPixel = 8;
            // This scales the grey values as well as widening them: a 2-bit sample of 1 becomes
            // 85, so that 3 becomes 255.
            if (transform && s.depth < 8)
                png_set_expand_gray_1_2_4_to_8(png);
        }
        if (transform && hasTrns)
            png_set_strip_alpha(png);
        s.order = kOrderGray;
        break;
    case PNG_COLOR_TYPE_PALETTE:
        s.bitsPerPixel = 8;
        // Unlike the grey expansion, packing only spreads the samples to a byte each: a 4-bit
        // index 5 stays 5 and still points at its palette entry.
        if (transform && s.depth < 8)
            png_set_packing(png);
        s.order = 0;
        break;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        s.bitsPerPixel = 8;
        if (transform) {
            png_set_strip_alpha(png);
            if (s.depth == 16)
                png_set_strip_16(png);
        }
        s.order = kOrderGray;
        break;
    case PNG_COLOR_TYPE_RGB:
        s.bitsPerPixel = 24;
        if (transform && s.depth == 16)
            png_set_strip_16(png);
        s.order = kOrderRgb;
        break;
    default:  // RGB with alpha
        s.bitsPerPixel = 32;
        if (transform && s.depth == 16)
            png_set_strip_16(png);
        s.order = kOrderRgb;
        break;
    }
}


int PngInfo(const std::string& path, struct_file_information& info)
{
    PngFile f(path);
    if (f.file == nullptr)
        return kErrorFileOpen;
    if (f.png == nullptr || f.info == nullptr)
        return kErrorNoMemory;
    PngShape s;
    if (setjmp(png_jmpbuf(f.png)))
        return kErrorFileRead;
    png_init_io(f.png, f.file);
    png_read_info(f.png, f.info);
    PngPrepare(f.png, f.info, s, false);
    // The caller's structure is filled only after the last libpng call, so a failed read leaves it
    // untouched.
    info.Format = kFormatPng;
    info.Width = static_cast<int>(s.width);
    info.Height = static_cast<int>(s.height);
    info.BitsPerPixel = s.bitsPerPixel;
    info.Order = s.order;
    info.XResolution = s.xDpi;
    info.YResolution = s.yDpi;
    info.TotalPages = 1;
    return kSuccess;
}

// After PngPrepare and png_read_update_info: the picture's shape, palette and grey marking, with no
// pixels; kErrorUnsupportedLayout when libpng's rows are not the kit's.
int ShapeOf(png_structp png, png_infop info, const PngShape& s, Picture& out)
{
    out.width = s.width;
    out.height = s.height;
    out.bitsPerPixel = s.bitsPerPixel;
    out.order = s.order;
    out.xDpi = s.xDpi;
    out.yDpi = s.yDpi;
    // libpng writes its own row length into buffers spaced by Stride(), so any difference would
    // overrun or misplace rows. The length counts the transforms only after png_read_update_info.
    if (png_get_rowbytes(png, info) != out.Stride())
        return kErrorUnsupportedLayout;
    if (s.colour == PNG_COLOR_TYPE_PALETTE) {
        png_colorp palette = nullptr;
        int entries = 0;
        // The palette has room for all 256 indices; those beyond the file's entries stay black.
        out.palette.assign(256 * 3, 0);
        if (png_get_PLTE(png, info, &palette, &entries) != 0)
            for (int i = 0; i < entries && i < 256; ++i) {
                out.palette[i * 3] = palette[i].red;
                out.palette[i * 3 + 1] = palette[i].green;
                out.palette[i * 3 + 2] = palette[i].blue;
            }
        out.grayScale = 0;
    } else if (s.order == kOrderGray) {
        out.grayScale = 1;
    }
    return kSuccess;
}


int PngDecode(const std::string& path, Picture& picture)
{
    PngFile f(path);
    if (f.file == nullptr)
        return kErrorFileOpen;
    if (f.png == nullptr || f.info == nullptr)
        return kErrorNoMemory;
    // Kept outside the jump's reach: set before setjmp, read after a jump.
    // Everything a jump out of libpng must free is made before setjmp and not reassigned after.
    Picture* volatile out = new Picture;
    std::unique_ptr<Picture> owner(out);
    std::vector<png_bytep>* volatile rows = new std::vector<png_bytep>;
    std::unique_ptr<std::vector<png_bytep>> rowsOwner(rows);
    if (setjmp(png_jmpbuf(f.png)))
        return kErrorFileRead;
    png_init_io(f.png, f.file);
    png_read_info(f.png, f.info);
    PngShape s;
    PngPrepare(f.png, f.info, s, true);
    if (!SizesAllowed(s.width, s.height, s.bitsPerPixel))
        return kErrorTooLarge;
    // This has to come before png_read_update_info, which fixes the transforms; png_read_image
    // then runs the passes and leaves finished rows.
    if (s.interlace != PNG_INTERLACE_NONE)
        png_set_interlace_handling(f.png);
    png_read_update_info(f.png, f.info);
    if (ShapeOf(f.png, f.info, s, *out) != kSuccess)
        return kErrorUnsupportedLayout;
    out->pixels.resize(out->Stride() * out->height);
    rows->resize(out->height);
    // The row pointers are taken after the resize, which may move the pixels.
    for (png_uint_32 r = 0; r < s.height; ++r)
        (*rows)[r] = out->Row(r);
    png_read_image(f.png, rows->data());
    png_read_end(f.png, nullptr);
    // The caller's picture is replaced only once the chunks up to the end of the file have been
    // read too.
    picture = std::move(*out);
    return kSuccess;
}

}  // namespace imagingkit::detail

namespace imagingkit {

// Lives on the heap between calls, with the file still open at the next row. A jump out of libpng
// therefore cannot spoil rowsRead or answer, as it could spoil changed locals of the setjmp frame.
struct PngRows::State {
    explicit State(const std::string& path) : file(path) {}
    detail::PngFile file;
    Picture shape;
    uint32_t rowsRead = 0;
    int answer = kErrorNoBitmap;  // until Open succeeds
};

// Defined here because unique_ptr needs the complete State to delete it.
PngRows::PngRows() = default;
PngRows::~PngRows() = default;

namespace {

// Called only inside a setjmp frame, so that a jump out of libpng leaves no local of that frame
// changed.
[[gnu::noinline]] void ReadInfo(detail::PngFile& f, detail::PngShape& s)
{
    png_init_io(f.png, f.file);
    png_read_info(f.png, f.info);
    detail::PngPrepare(f.png, f.info, s, true);
}

[[gnu::noinline]] void ReadRows(png_structp png, uint32_t count, size_t stride, uint8_t* out, uint32_t& rowsRead)
{
    for (uint32_t r = 0; r < count; ++r) {
        png_read_row(png, out + r * stride, nullptr);
        ++rowsRead;
    }
}

}  // namespace

int PngRows::Open(const std::string& hostPath)
{
    // A second Open drops the earlier file and its shape, so a reference taken from Shape() before
    // it is no longer valid.
    m_state = std::make_unique<State>(hostPath);
    State& st = *m_state;
    if (st.file.file == nullptr)
        return st.answer = kErrorFileOpen;
    if (st.file.png == nullptr || st.file.info == nullptr)
        return st.answer = kErrorNoMemory;
    detail::PngShape s;
    if (setjmp(png_jmpbuf(st.file.png)))
        return st.answer = kErrorFileRead;
    ReadInfo(st.file, s);
    if (!detail::SizesAllowed(s.width, s.height, s.bitsPerPixel))
        return st.answer = kErrorTooLarge;
    // Read takes each libpng row as a finished picture row, which the passes of an interlaced file
    // do not give.
    if (s.interlace != PNG_INTERLACE_NONE)
        return st.answer = kErrorUnsupportedLayout;
    png_read_update_info(st.file.png, st.file.info);
    st.answer = detail::ShapeOf(st.file.png, st.file.info, s, st.shape);
    return st.answer;
}

const Picture& PngRows::Shape() const
{
    static const Picture none;
    return m_state ? m_state->shape : none;
}

int PngRows::Read(uint32_t count, uint8_t* out)
{
    if (!m_state)
        return kErrorNoBitmap;
    State& st = *m_state;
    if (st.answer != kSuccess)
        return st.answer;
    // rowsRead never exceeds the height, so the subtraction cannot wrap. With 90 of 100 rows read,
    // 11 more are refused before anything is decoded, and 10 are still accepted afterwards.
    if (count > st.shape.height - st.rowsRead)
        return kErrorInvalidParameter;
    // The jump target set in Open died with that call's frame, so each Read must set a new one
    // before it calls libpng.
    if (setjmp(png_jmpbuf(st.file.png)))
        return st.answer = kErrorFileRead;
    ReadRows(st.file.png, count, st.shape.Stride(), out, st.rowsRead);
    // The chunks after the last row are checked as the whole-picture load checks them.
    if (st.rowsRead == st.shape.height)
        png_read_end(st.file.png, nullptr);
    return kSuccess;
}

}  // namespace imagingkit
