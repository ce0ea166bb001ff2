/*
 * Reads a TIFF picture row by row through libtiff while holding only one decoded strip or one row
 * of tiles in memory. The constructor opens the file and checks its whole layout before any pixel
 * is decoded, filling info_ and sizing the buffers from the checked values. Row then maps a row
 * number to its block and decodes that block only when it is not the one already held. libtiff's
 * error messages are caught per object in lastError_, from where Fail puts them into the exception
 * it raises.
 */
#include "PlugIns/Import/ImportKit/detail/TiffFile.h"

#include <tiffio.h>

#include <cstdarg>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <filesystem>

#include "Includes/OmbraException.h"
#include "PlugIns/Import/ImportKit/ImportFilterBase.h"
#include "PlugIns/Import/ImportKit/detail/PictureLimits.h"

namespace importkit::detail {

namespace {

constexpr uint16_t kMaxSamplesPerPixel = 8;

bool IsSupportedDepth(uint16_t bits)
{
    return bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16;
}

}  // namespace

// Keeps the message for Fail instead of printing it; a later message replaces an earlier one. Text
// beyond 511 characters is cut, and a non-empty module name is put in front, as in "module: text".
int TiffFile::OnMessage(tiff*, void* self, const char* module, const char* format, va_list args)
{
    char text[512];
    std::vsnprintf(text, sizeof(text), format, args);
    auto* file = static_cast<TiffFile*>(self);
    file->lastError_ = module && *module ? std::string(module) + ": " + text : std::string(text);
    return 1;  // handled: nothing reaches libtiff's global handler
}

// Returning non-zero marks the warning as handled, so it is dropped and never becomes the text of
// a later error.
int TiffFile::OnWarning(tiff*, void*, const char*, const char*, va_list)
{
    return 1;
}

// libtiff's own message, when there is one, takes precedence over the caller's text. Checks whose
// own wording must reach the user therefore call RaiseWithText directly.
void TiffFile::Fail(const std::string& ours, int line) const
{
    RaiseWithText(OMBRA_E_EXCEPTION, lastError_.empty() ? ours : lastError_, module_, line);
}

TiffFile::TiffFile(const std::string& hostPath, const char* module) : module_(module)
{
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (!options)
        throw new COmbraException(OMBRA_E_OUTOFMEMORY, module_, __LINE__);
    const uint64_t limit = PictureByteLimit();
    // tmsize_t is signed, so a limit above INT64_MAX would turn negative in the cast without this
    // cap.
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, static_cast<tmsize_t>(limit > INT64_MAX ? INT64_MAX : limit));
    TIFFOpenOptionsSetErrorHandlerExtR(options, &TiffFile::OnMessage, this);
    TIFFOpenOptionsSetWarningHandlerExtR(options, &TiffFile::OnWarning, this);
    // "m": read, not map, the file, so that the resident set holds one strip, whatever the size.
    tif_ = TIFFOpenExt(hostPath.c_str(), "rm", options);
    TIFFOpenOptionsFree(options);
    if (!tif_)
        Fail("Not a TIFF file", __LINE__);
    // The destructor does not run for an object whose constructor throws, so the handle has to be
    // closed here before the exception goes on.
    try {
        CheckLayout(hostPath);
    } catch (...) {
        TIFFClose(tif_);
        tif_ = nullptr;
        throw;
    }
}

TiffFile::~TiffFile()
{
    if (tif_)
        TIFFClose(tif_);
}

// Refuses layouts the row reader cannot serve, then fills info_ and allocates the buffers. The
// order matters: the later size computations and the colour map copy rely on the depth, sample
// count and extent having been checked first.
void TiffFile::CheckLayout(const std::string& hostPath)
{
    uint32_t width = 0;
    uint32_t height = 0;
    if (!TIFFGetField(tif_, TIFFTAG_IMAGEWIDTH, &width) || !TIFFGetField(tif_, TIFFTAG_IMAGELENGTH, &height))
        Fail("The image size is missing", __LINE__);
    if (width < 1 || height < 1 || width > kMaxPictureExtent || height > kMaxPictureExtent)
        RaiseWithText(OMBRA_E_EXCEPTION, "The image size " + std::to_string(width) + " x " + std::to_string(height) +
                                             " is out of range", module_, __LINE__);
    uint16_t bits = 1;
    uint16_t samples = 1;
    uint16_t planar = PLANARCONFIG_CONTIG;
    uint16_t compression = COMPRESSION_NONE;
    uint16_t photometric = 0;
    TIFFGetFieldDefaulted(tif_, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tif_, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tif_, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tif_, TIFFTAG_COMPRESSION, &compression);
    // This tag has no default in libtiff, so it is fetched without the defaulted call and its
    // absence is an error.
    if (!TIFFGetField(tif_, TIFFTAG_PHOTOMETRIC, &photometric))
        RaiseWithText(OMBRA_E_EXCEPTION, "The photometric interpretation is missing", module_, __LINE__);
    if (!IsSupportedDepth(bits))
        RaiseWithText(OMBRA_E_EXCEPTION, std::to_string(bits) + " bits per sample are not supported", module_,
                      __LINE__);
    if (samples < 1 || samples > kMaxSamplesPerPixel)
        RaiseWithText(OMBRA_E_EXCEPTION, std::to_string(samples) + " samples per pixel are not supported", module_,
                      __LINE__);
    // With a single sample both planar settings describe the same data, so the setting counts only
    // from two samples on.
    if (samples > 1 && planar != PLANARCONFIG_CONTIG)
        RaiseWithText(OMBRA_E_EXCEPTION, "Separate planes are not supported", module_, __LINE__);
    if (!TIFFIsCODECConfigured(compression))
        RaiseWithText(OMBRA_E_EXCEPTION, "Compression scheme " + std::to_string(compression) + " is not supported",
                      module_, __LINE__);
    switch (photometric) {
    case PHOTOMETRIC_MINISWHITE:
    case PHOTOMETRIC_MINISBLACK:
        break;
    case PHOTOMETRIC_RGB:
    case PHOTOMETRIC_SEPARATED:
    case PHOTOMETRIC_CIELAB:
        if (bits < 8)
            RaiseWithText(OMBRA_E_EXCEPTION, "Colour samples of " + std::to_string(bits) + " bits are not supported",
                          module_, __LINE__);
        // More samples than the colour space needs are accepted, such as RGB with a fourth sample;
        // they stay in the rows, and samplesPerPixel tells the caller about them.
        if (samples < (photometric == PHOTOMETRIC_SEPARATED ? 4 : 3))
            RaiseWithText(OMBRA_E_EXCEPTION, "Too few samples per pixel for the colour space", module_, __LINE__);
        break;
    case PHOTOMETRIC_PALETTE:
        if (bits > 8)
            RaiseWithText(OMBRA_E_EXCEPTION, "A palette of " + std::to_string(bits) + " bits is not supported",
                          module_, __LINE__);
        break;
    case PHOTOMETRIC_YCBCR:
        // JPEG-compressed YCbCr is decoded to RGB by libtiff itself; other YCbCr is not read.
        if (compression != COMPRESSION_JPEG || bits != 8 || samples != 3)
            RaiseWithText(OMBRA_E_EXCEPTION, "YCbCr pixels are read only from JPEG compression", module_, __LINE__);
        // This has to come before the row, strip and tile sizes are asked for below, because
        // libtiff computes them differently for subsampled YCbCr than for RGB output.
        TIFFSetField(tif_, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
        photometric = PHOTOMETRIC_RGB;
        break;
    default:
        RaiseWithText(OMBRA_E_EXCEPTION, "Photometric interpretation " + std::to_string(photometric) +
                                             " is not supported", module_, __LINE__);
    }

    info_.width = width;
    info_.height = height;
    info_.bitsPerSample = bits;
    info_.samplesPerPixel = samples;
    info_.photometric = photometric;
    uint16_t unit = 0;
    if (TIFFGetField(tif_, TIFFTAG_RESOLUTIONUNIT, &unit))
        info_.resolutionUnit = unit;
    float resolution = 0.0f;
    if (TIFFGetField(tif_, TIFFTAG_XRESOLUTION, &resolution))
        info_.xResolution = resolution;
    if (TIFFGetField(tif_, TIFFTAG_YRESOLUTION, &resolution))
        info_.yResolution = resolution;
    uint32_t iccBytes = 0;
    void* icc = nullptr;
    // The profile memory belongs to libtiff and goes away with the handle, so info_ takes a copy.
    if (TIFFGetField(tif_, TIFFTAG_ICCPROFILE, &iccBytes, &icc) && icc && iccBytes > 0)
        info_.iccProfile.assign(static_cast<const uint8_t*>(icc), static_cast<const uint8_t*>(icc) + iccBytes);
    if (photometric == PHOTOMETRIC_PALETTE) {
        uint16_t* red = nullptr;
        uint16_t* green = nullptr;
        uint16_t* blue = nullptr;
        if (!TIFFGetField(tif_, TIFFTAG_COLORMAP, &red, &green, &blue) || !red || !green || !blue)
            RaiseWithText(OMBRA_E_EXCEPTION, "A palette image without a colour map", module_, __LINE__);
        // One entry for each possible index: 4 bits give 16 entries, 8 bits give 256. The three
        // arrays are libtiff's and are copied too.
        const size_t entries = size_t{1} << bits;
        info_.red.assign(red, red + entries);
        info_.green.assign(green, green + entries);
        info_.blue.assign(blue, blue + entries);
    }

    // Every strip or tile must lie inside the file, so that no read runs past its end.
    std::error_code error;
    const uint64_t fileSize = std::filesystem::file_size(hostPath, error);
    if (error)
        RaiseWithText(OMBRA_E_EXCEPTION, "The file size cannot be read", module_, __LINE__);
    const uint32_t striles = TIFFNumberOfStrips(tif_);
    tiled_ = TIFFIsTiled(tif_) != 0;
    if (tiled_) {
        TIFFGetField(tif_, TIFFTAG_TILEWIDTH, &tileWidth_);
        TIFFGetField(tif_, TIFFTAG_TILELENGTH, &blockRows_);
    }
    for (uint32_t i = 0; i < striles; ++i) {
        int err = 0;
        const uint64_t offset = TIFFGetStrileOffsetWithErr(tif_, i, &err);
        const uint64_t bytes = err ? 0 : TIFFGetStrileByteCountWithErr(tif_, i, &err);
        // Testing the offset first keeps fileSize - offset from wrapping below zero, and comparing
        // against that difference avoids the overflow that offset + bytes could have. In a file of
        // 1000 bytes, offset 900 with 200 bytes is refused because only 100 remain.
        if (err || offset > fileSize || bytes > fileSize - offset)
            RaiseWithText(OMBRA_E_EXCEPTION, "Strip or tile " + std::to_string(i) + " lies beyond the end of the file",
                          module_, __LINE__);
    }

    const uint64_t rowBytes = TIFFScanlineSize64(tif_);
    if (rowBytes == 0)
        Fail("The row size cannot be computed", __LINE__);
    uint64_t blockBytes = 0;
    if (tiled_) {
        if (tileWidth_ == 0 || blockRows_ == 0)
            RaiseWithText(OMBRA_E_EXCEPTION, "A tile size of 0", module_, __LINE__);
        // A row has at most 1,000,000 pixels of 8 samples of 2 bytes, which is 16,000,000 bytes,
        // so multiplying by a 32-bit row count fits in 64 bits.
        blockBytes = rowBytes * blockRows_;
        const uint64_t tileBytes = TIFFTileSize64(tif_);
        if (tileBytes == 0 || tileBytes > PictureByteLimit())
            Fail("The tile is too large", __LINE__);
        tile_.resize(tileBytes);
    } else {
        uint32_t rows = height;
        TIFFGetFieldDefaulted(tif_, TIFFTAG_ROWSPERSTRIP, &rows);
        // A missing tag yields libtiff's default of 2^32 - 1, meaning one strip for the whole
        // picture, which is cut to the height here. A value of 0 is treated the same way and would
        // otherwise divide by zero below.
        blockRows_ = rows == 0 || rows > height ? height : rows;
        blockBytes = TIFFStripSize64(tif_);
        // LoadStrip asks for rowBytes_ times the strip's rows, so the buffer must hold at least
        // that much even if libtiff reports a smaller strip.
        if (blockBytes < rowBytes * blockRows_)
            blockBytes = rowBytes * blockRows_;
        // Rounds up so that a short last strip counts: 100 rows in strips of 30 need (100 + 29) /
        // 30 = 4 strips.
        const uint64_t needed = (uint64_t{height} + blockRows_ - 1) / blockRows_;
        if (needed > striles)
            RaiseWithText(OMBRA_E_EXCEPTION, "Too few strips for the image", module_, __LINE__);
    }
    if (blockBytes > PictureByteLimit())
        RaiseWithText(OMBRA_E_EXCEPTION, "A strip or tile row is too large to decode", module_, __LINE__);
    rowBytes_ = static_cast<size_t>(rowBytes);
    block_.resize(static_cast<size_t>(blockBytes));
}

void TiffFile::LoadStrip(uint32_t strip)
{
    // The buffer is about to be overwritten, so it is marked as holding no block; if decoding
    // throws, the next Row call decodes again instead of returning half-written rows.
    blockIndex_ = -1;
    // Fail prefers lastError_, so a message left from an earlier call would be reported for this
    // strip.
    lastError_.clear();
    const uint32_t firstRow = strip * blockRows_;
    // The last strip may be shorter: with 100 rows in strips of 30, strip 3 starts at row 90 and
    // has 10 rows.
    const uint32_t rows = std::min(blockRows_, info_.height - firstRow);
    const tmsize_t wanted = static_cast<tmsize_t>(rowBytes_ * rows);
    const tmsize_t got = TIFFReadEncodedStrip(tif_, strip, block_.data(), wanted);
    if (got < wanted)
        Fail("Strip " + std::to_string(strip) + " cannot be decoded", __LINE__);
    blockIndex_ = strip;
}

// Decodes the tiles of one tile row from left to right and copies them side by side into block_,
// so that Row finds full picture rows there just as after LoadStrip.
void TiffFile::LoadTileRow(uint32_t tileRow)
{
    blockIndex_ = -1;
    lastError_.clear();
    const uint32_t firstRow = tileRow * blockRows_;
    const uint32_t rows = std::min(blockRows_, info_.height - firstRow);
    const size_t tileRowBytes = static_cast<size_t>(TIFFTileRowSize64(tif_));
    const uint64_t bitsPerPixel = uint64_t{info_.bitsPerSample} * info_.samplesPerPixel;
    for (uint32_t x = 0; x < info_.width; x += tileWidth_) {
        const uint32_t tile = TIFFComputeTile(tif_, x, firstRow, 0, 0);
        const tmsize_t got = TIFFReadEncodedTile(tif_, tile, tile_.data(), static_cast<tmsize_t>(tile_.size()));
        // Only the rows inside the picture have to be decoded; padding rows below its bottom edge
        // may be missing.
        if (got < static_cast<tmsize_t>(tileRowBytes * rows))
            Fail("Tile " + std::to_string(tile) + " cannot be decoded", __LINE__);
        // Tile widths are multiples of 16, so a tile starts on a byte of the row.
        const size_t start = static_cast<size_t>(x * bitsPerPixel / 8);
        // Cuts the padding off the rightmost tile. For 100 pixels of 3 bytes and tiles 64 wide,
        // the second tile starts at byte 192 and gives min(192, 300 - 192) = 108 bytes.
        const size_t bytes = std::min(tileRowBytes, rowBytes_ - start);
        for (uint32_t r = 0; r < rows; ++r)
            std::memcpy(block_.data() + r * rowBytes_ + start, tile_.data() + r * tileRowBytes, bytes);
    }
    blockIndex_ = tileRow;
}

// The pointer leads into block_ and stays good only until a row of another block is asked for.
// Rows taken in order decode each block once, while jumping back and forth between blocks decodes
// again at every change.
const uint8_t* TiffFile::Row(uint32_t y)
{
    if (y >= info_.height)
        throw new COmbraException(OMBRA_E_INDEX, module_, __LINE__);
    const uint32_t block = y / blockRows_;
    if (block != blockIndex_) {
        if (tiled_)
            LoadTileRow(block);
        else
            LoadStrip(block);
    }
    // With 30 rows a block, row 65 lies in block 2 and is its row 65 - 60 = 5.
    return block_.data() + static_cast<size_t>(y - block * blockRows_) * rowBytes_;
}

}  // namespace importkit::detail
