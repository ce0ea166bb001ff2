// The PNG reader of the kit bitmap, over libpng. libpng reports errors by longjmp, so the two
// steps that call it (the header, the rows) run in functions that hold only plain values; every
// buffer lives in the state object outside them.
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <string>
#include <vector>

#include "PlugIns/Import/ImportKit/ImportFilterBase.h"
#include "PlugIns/Import/ImportKit/detail/KitBitmap.h"

namespace importkit::detail {

namespace {

struct PngState {
    FILE* file = nullptr;
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::string error;
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int colorType = 0;
    int interlace = 0;
    bool grey = false;
    std::vector<uint32_t> rows;       // a block of rows, or the whole picture when interlaced
    std::vector<png_bytep> pointers;  // row pointers into `rows`
};

void OnError(png_structp png, png_const_charp message)
{
    auto* state = static_cast<PngState*>(png_get_error_ptr(png));
    state->error = message ? message : "unknown error";
    std::longjmp(png_jmpbuf(png), 1);
}

void OnWarning(png_structp, png_const_charp) {}

// Reads the header and sets the transforms: 8-bit grey, or B, G, R and a fourth byte 0.
bool ReadHeader(PngState* state)
{
    if (setjmp(png_jmpbuf(state->png)))
        return false;
    png_init_io(state->png, state->file);
    png_read_info(state->png, state->info);
    int depth = 0;
    png_get_IHDR(state->png, state->info, &state->width, &state->height, &depth, &state->colorType,
                 &state->interlace, nullptr, nullptr);
    state->grey = state->colorType == PNG_COLOR_TYPE_GRAY || state->colorType == PNG_COLOR_TYPE_GRAY_ALPHA;
    if (depth == 16)
        png_set_strip_16(state->png);  // the high byte of each sample
    if (state->colorType & PNG_COLOR_MASK_ALPHA)
        png_set_strip_alpha(state->png);
    if (state->grey) {
        if (depth < 8)
            png_set_expand_gray_1_2_4_to_8(state->png);
    } else {
        if (state->colorType == PNG_COLOR_TYPE_PALETTE)
            png_set_palette_to_rgb(state->png);
        png_set_bgr(state->png);
        png_set_filler(state->png, 0, PNG_FILLER_AFTER);
    }
    if (state->interlace != PNG_INTERLACE_NONE)
        png_set_interlace_handling(state->png);
    png_read_update_info(state->png, state->info);
    return true;
}

// Reads `count` rows into the pointers (all passes for an interlaced picture).
bool ReadRows(PngState* state, png_uint_32 count)
{
    if (setjmp(png_jmpbuf(state->png)))
        return false;
    if (state->interlace != PNG_INTERLACE_NONE)
        png_read_image(state->png, state->pointers.data());
    else
        png_read_rows(state->png, state->pointers.data(), nullptr, count);
    return true;
}

[[noreturn]] void Fail(const std::string& text, const char* module, int line)
{
    RaiseWithText(3, "Error decoding png: " + text, module, line);
}

class PngFile {
public:
    explicit PngFile(PngState& state) : state_(state) {}
    ~PngFile()
    {
        if (state_.png)
            png_destroy_read_struct(&state_.png, state_.info ? &state_.info : nullptr, nullptr);
        if (state_.file)
            std::fclose(state_.file);
    }
    PngFile(const PngFile&) = delete;
    PngFile& operator=(const PngFile&) = delete;

private:
    PngState& state_;
};

}  // namespace

PictureKind DecodePng(const std::string& hostPath, KitBitmap& bitmap, const char* module)
{
    PngState state;
    PngFile closer(state);
    state.file = std::fopen(hostPath.c_str(), "rb");
    if (!state.file)
        Fail("the file cannot be opened", module, __LINE__);
    state.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &state, &OnError, &OnWarning);
    if (!state.png)
        Fail("out of memory", module, __LINE__);
    state.info = png_create_info_struct(state.png);
    if (!state.info)
        Fail("out of memory", module, __LINE__);
    // libpng's own limits stay below the kit's, so that no row is allocated past them.
    png_set_user_limits(state.png, 1000000, 1000000);
    if (!ReadHeader(&state))
        Fail(state.error, module, __LINE__);
    const int bits = state.grey ? 8 : 32;
    bitmap.Create(state.width, state.height, bits, "png", module);
    const size_t rowBytes = size_t{state.width} * (bits / 8);
    if (png_get_rowbytes(state.png, state.info) != rowBytes)
        Fail("unexpected row layout", module, __LINE__);

    const png_uint_32 block = state.interlace != PNG_INTERLACE_NONE ? state.height : KitBitmap::kRowBlock;
    state.rows.resize((rowBytes * std::min<png_uint_32>(block, state.height) + 3) / 4);
    state.pointers.resize(std::min<png_uint_32>(block, state.height));
    for (png_uint_32 first = 0; first < state.height; first += block) {
        const png_uint_32 count = std::min(block, state.height - first);
        for (png_uint_32 r = 0; r < count; ++r)
            state.pointers[r] = reinterpret_cast<png_bytep>(state.rows.data()) + r * rowBytes;
        if (!ReadRows(&state, count))
            Fail(state.error, module, __LINE__);
        if (bits == 8)
            bitmap.PutRows8(first, count, reinterpret_cast<const uint8_t*>(state.rows.data()));
        else
            bitmap.PutRows32(first, count, state.rows.data());
    }
    return state.grey ? PictureKind::Grey : PictureKind::Colour;
}

}  // namespace importkit::detail
