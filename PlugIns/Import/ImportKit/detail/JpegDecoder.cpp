// The JPEG reader of the kit bitmap, over libjpeg. libjpeg reports errors by longjmp from its
// error_exit, so the steps that call it run in functions that hold only plain values; the
// buffers live in the state object outside them.
#include <cstdio>
// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>

#include <algorithm>
#include <csetjmp>
#include <string>
#include <vector>

#include "PlugIns/Import/ImportKit/ImportFilterBase.h"
#include "PlugIns/Import/ImportKit/detail/KitBitmap.h"

namespace importkit::detail {

namespace {

// Everything one decode needs, reached from the libjpeg callbacks through client_data. It has to
// stay at one address while cinfo is in use, because cinfo points back to it and to errors.
struct JpegState {
    jpeg_decompress_struct cinfo{};
    jpeg_error_mgr errors{};
    std::jmp_buf jump{};
    // Set once cinfo has been created, which tells JpegFile whether there is a decompressor to
    // destroy.
    bool created = false;
    FILE* file = nullptr;
    std::string error;
    std::string warning;  // the first warning: data that is corrupt or cut short
    std::vector<uint32_t> rows;
    // Start of each row of the current block inside rows, in the form jpeg_read_scanlines takes.
    std::vector<JSAMPROW> pointers;
};

void OnErrorExit(j_common_ptr cinfo)
{
    auto* state = static_cast<JpegState*>(cinfo->client_data);
    char text[JMSG_LENGTH_MAX] = {};
    (*cinfo->err->format_message)(cinfo, text);
    state->error = text;
    // Control comes back at the setjmp armed last, and that step returns false. Each step must arm
    // its own before it calls libjpeg, since a jump into a function that has already returned is
    // undefined.
    std::longjmp(state->jump, 1);
}

// Warnings (level -1) are kept, so that a picture with corrupt or missing data is refused rather
// than filled in; trace messages are dropped.
void OnMessage(j_common_ptr cinfo, int level)
{
    auto* state = static_cast<JpegState*>(cinfo->client_data);
    // Only the first warning is kept, as later ones are often consequences of it.
    if (level >= 0 || !state || !state->warning.empty())
        return;
    char text[JMSG_LENGTH_MAX] = {};
    (*cinfo->err->format_message)(cinfo, text);
    state->warning = text;
}

bool ReadHeader(JpegState* state)
{
    if (setjmp(state->jump))
        return false;
    // jpeg_std_error fills in the default handlers, so the two replacements come after it. The
    // error manager must be in place before jpeg_create_decompress, which already reports through
    // it.
    state->cinfo.err = jpeg_std_error(&state->errors);
    state->errors.error_exit = &OnErrorExit;
    state->errors.emit_message = &OnMessage;
    jpeg_create_decompress(&state->cinfo);
    state->cinfo.client_data = state;
    state->created = true;
    jpeg_stdio_src(&state->cinfo, state->file);
    jpeg_read_header(&state->cinfo, TRUE);
    return true;
}

bool Start(JpegState* state)
{
    if (setjmp(state->jump))
        return false;
    // The output format can only be chosen between reading the header and starting. Bytes in the
    // order B, G, R, X read as 0xXXRRGGBB in a little-endian uint32_t, the layout of the rows
    // passed to PutRows32.
    state->cinfo.out_color_space = JCS_EXT_BGRX;
    jpeg_start_decompress(&state->cinfo);
    return true;
}

bool ReadRows(JpegState* state, JDIMENSION count)
{
    if (setjmp(state->jump))
        return false;
    // jpeg_read_scanlines may deliver fewer rows than asked for, so the loop goes on from the
    // first missing one. A return of 0 gives false with the error text still empty, which lets the
    // caller tell it from a libjpeg error.
    JDIMENSION done = 0;
    while (done < count) {
        const JDIMENSION got = jpeg_read_scanlines(&state->cinfo, state->pointers.data() + done, count - done);
        if (got == 0)
            return false;
        done += got;
    }
    return true;
}

[[noreturn]] void Fail(const std::string& text, const char* module, int line)
{
    RaiseWithText(3, "Error decoding jpg: " + text, module, line);
}

// Cleans up on every way out, a raised error included. It must be declared after the state it
// refers to, so that it is destroyed first; the decompressor goes before the file it reads from.
class JpegFile {
public:
    explicit JpegFile(JpegState& state) : state_(state) {}
    ~JpegFile()
    {
        if (state_.created)
            jpeg_destroy_decompress(&state_.cinfo);
        if (state_.file)
            std::fclose(state_.file);
    }
    JpegFile(const JpegFile&) = delete;
    JpegFile& operator=(const JpegFile&) = delete;

private:
    JpegState& state_;
};

void Open(JpegState& state, const std::string& hostPath, const char* module)
{
    // Stored in the state at once, so that JpegFile closes the file if the header turns out to be
    // bad.
    state.file = std::fopen(hostPath.c_str(), "rb");
    if (!state.file)
        Fail("the file cannot be opened", module, __LINE__);
    if (!ReadHeader(&state))
        Fail(state.error, module, __LINE__);
}

}  // namespace

JpegHeader ReadJpegHeader(const std::string& hostPath, const char* module)
{
    JpegState state;
    JpegFile closer(state);
    Open(state, hostPath, module);
    // The values are copied out because cinfo is destroyed when this function ends. No pixel is
    // decoded.
    JpegHeader header;
    header.width = state.cinfo.image_width;
    header.height = state.cinfo.image_height;
    header.densityUnit = state.cinfo.density_unit;
    header.xDensity = state.cinfo.X_density;
    header.yDensity = state.cinfo.Y_density;
    return header;
}

void DecodeJpeg(const std::string& hostPath, KitBitmap& bitmap, const char* module)
{
    JpegState state;
    JpegFile closer(state);
    Open(state, hostPath, module);
    const J_COLOR_SPACE space = state.cinfo.jpeg_color_space;
    // Tests the colour space of the file itself, before any conversion is set up or the bitmap is
    // created.
    if (space == JCS_CMYK || space == JCS_YCCK)
        Fail("CMYK pictures are not supported", module, __LINE__);
    const uint32_t width = state.cinfo.image_width;
    const uint32_t height = state.cinfo.image_height;
    // Create also checks the size, so a picture out of range is refused before decoding starts.
    bitmap.Create(width, height, 32, "jpg", module);
    if (!Start(&state))
        Fail(state.error, module, __LINE__);
    // The buffers below are sized for exactly width pixels of four bytes a row; any other layout
    // could make libjpeg write past them.
    if (state.cinfo.output_width != width || state.cinfo.output_height != height ||
        state.cinfo.output_components != 4)
        Fail("unexpected output layout", module, __LINE__);
    const uint32_t block = KitBitmap::kRowBlock;
    state.rows.resize(size_t{width} * std::min(block, height));
    state.pointers.resize(std::min(block, height));
    for (uint32_t first = 0; first < height; first += block) {
        const uint32_t count = std::min(block, height - first);
        // Set again for each block, though rows does not move; the last block may use fewer
        // pointers than the others.
        for (uint32_t r = 0; r < count; ++r)
            state.pointers[r] = reinterpret_cast<JSAMPROW>(state.rows.data() + size_t{r} * width);
        if (!ReadRows(&state, count))
            Fail(state.error.empty() ? "the picture is cut short" : state.error, module, __LINE__);
        // The fourth byte is the line's, 0, not the decoder's filler.
        for (size_t i = 0; i < size_t{count} * width; ++i)
            state.rows[i] &= 0x00FFFFFFu;
        bitmap.PutRows32(first, count, state.rows.data());
    }
    // libjpeg carries on after a warning, so this is tested once all rows are in. The bitmap is
    // already filled by then and is emptied, so that no damaged picture is left behind.
    if (!state.warning.empty()) {
        bitmap.Clear();
        Fail(state.warning, module, __LINE__);
    }
}

}  // namespace importkit::detail
