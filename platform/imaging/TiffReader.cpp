// TIFF through libtiff: the file information, the decode into the kit's layout, single tags of
// the first page, and the same-file save that adds the parameter tag to the first page.
// Every file is opened with its own error and warning handlers (nothing reaches the console)
// and a single-allocation limit; tag 43981 is registered once through the tag extender.
#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>

#include "platform/imaging/detail/Readers.h"
#include "platform/win32/AtomicReplace.h"
#include "platform/win32/ByteOrder.h"
#include "platform/win32/File.h"

namespace imagingkit::detail {

namespace {

// Turns TIFF files into the kit's picture and changes one tag without encoding the pixels again.
// TiffInfo and TiffDecode open an OpenTiff, whose error count backs up libtiff's return values,
// and let Describe sort the first page into a Layout. TiffDecode picks its path by that layout:
// libtiff's RGBA conversion, strips straight into the picture, or one scanline at a time, the last
// two followed by the grey or palette step and Orient. TiffSaveWithTag uses libtiff only to check
// the file, then edits the classic directory as bytes in the file's own byte order.
constexpr uint16_t kParameterTag = 43981;

TIFFExtendProc g_previousExtender = nullptr;

// libtiff calls this while it sets up a directory, before the tags are read. TIFF_VARIABLE2 makes
// the count a uint32_t, which is why TiffReadTag passes one for this tag. The extender that was
// installed before is called in turn, so that fields registered by other code in the process stay
// known.
void RegisterParameterTag(TIFF* tif)
{
    static const TIFFFieldInfo kInfo[] = {
        {kParameterTag, TIFF_VARIABLE2, TIFF_VARIABLE2, TIFF_UNDEFINED, FIELD_CUSTOM, 1, 1,
         const_cast<char*>("TarvoParameterBlock")},
    };
    TIFFMergeFieldInfo(tif, kInfo, 1);
    if (g_previousExtender != nullptr)
        g_previousExtender(tif);
}

// Registering twice would store RegisterParameterTag as its own predecessor, and it would then
// call itself without end.
void RegisterOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { g_previousExtender = TIFFSetTagExtender(&RegisterParameterTag); });
}

// The user pointer is the errors counter of the OpenTiff being used. Answering 1 tells libtiff
// that the message has been dealt with, so its process-wide handler is not called as well.
int Quiet(TIFF*, void* user, const char*, const char*, va_list)
{
    if (user != nullptr)
        ++*static_cast<int*>(user);
    return 1;
}

int QuietWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// One open file with its error count.
struct OpenTiff {
    TIFF* tif = nullptr;
    int errors = 0;
    // libtiff keeps the address of errors for as long as the handle is open, so the object must
    // stay where it is; the deleted copy operations ensure that. The constructor cannot answer a
    // code: callers must test tif for null before any use.
    OpenTiff(const std::string& path, const char* mode)
    {
        RegisterOnce();
        TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
        if (options == nullptr)
            return;
        TIFFOpenOptionsSetErrorHandlerExtR(options, &Quiet, &errors);
        TIFFOpenOptionsSetWarningHandlerExtR(options, &QuietWarning, nullptr);
        const uint64_t limit = PictureLimit();
        // tmsize_t is signed, so a limit above INT64_MAX is cut down first; the cast would
        // otherwise turn it negative.
        TIFFOpenOptionsSetMaxSingleMemAlloc(options, static_cast<tmsize_t>(std::min<uint64_t>(limit, INT64_MAX)));
        tif = TIFFOpenExt(path.c_str(), mode, options);
        TIFFOpenOptionsFree(options);
    }
    ~OpenTiff()
    {
        if (tif != nullptr)
            TIFFClose(tif);
    }
    OpenTiff(const OpenTiff&) = delete;
    OpenTiff& operator=(const OpenTiff&) = delete;
};

// Says how the stored samples reach the picture. The named layouts keep their samples, apart from
// unpacked indices and inverted grey; kGeneric stands for whatever else libtiff can convert to
// RGBA, such as tiles, separate planes or other colour models.
enum class Layout { kBilevel, kGrey8, kGrey16, kPalette, kRgb, kRgba, kGeneric };

// The bits field is what the file stores per sample, bitsPerPixel what the decoded picture has: a
// 4-bit palette page has 4 and 8.
struct Description {
    uint32_t width = 0, height = 0;
    uint16_t bits = 1, samples = 1, photometric = PHOTOMETRIC_MINISBLACK, planar = PLANARCONFIG_CONTIG;
    uint16_t compression = COMPRESSION_NONE, orientation = ORIENTATION_TOPLEFT, sampleFormat = SAMPLEFORMAT_UINT;
    Layout layout = Layout::kGeneric;
    int bitsPerPixel = 32;
    double xDpi = 0, yDpi = 0;
    int pages = 0;
};

// Answers 0 for a missing, non-finite or non-positive value, and also when the unit is neither
// inch nor centimetre. A value of 100 per centimetre gives 254 dpi.
double Dpi(TIFF* tif, ttag_t tag, uint16_t unit)
{
    float value = 0;
    if (TIFFGetField(tif, tag, &value) != 1 || !std::isfinite(value) || value <= 0)
        return 0;
    if (unit == RESUNIT_CENTIMETER)
        return value * 2.54;
    if (unit == RESUNIT_INCH)
        return value;
    return 0;
}

int Describe(TIFF* tif, Description& d)
{
    if (TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &d.width) != 1 || TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &d.height) != 1)
        return kErrorFileRead;
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &d.bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &d.samples);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &d.planar);
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &d.compression);
    TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &d.orientation);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &d.sampleFormat);
    // Without a photometric tag the number of samples decides: three or more are taken as RGB,
    // fewer as grey with 0 as black.
    if (TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &d.photometric) != 1)
        d.photometric = d.samples >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK;
    uint16_t unit = RESUNIT_INCH;
    TIFFGetFieldDefaulted(tif, TIFFTAG_RESOLUTIONUNIT, &unit);
    d.xDpi = Dpi(tif, TIFFTAG_XRESOLUTION, unit);
    d.yDpi = Dpi(tif, TIFFTAG_YRESOLUTION, unit);
    // The strip and scanline paths in TiffDecode rely on this: they expect interleaved, unsigned
    // samples stored in strips. Anything else has to go through kGeneric, even when its bits and
    // samples would fit a named layout.
    const bool plain = !TIFFIsTiled(tif) && d.planar == PLANARCONFIG_CONTIG && d.sampleFormat == SAMPLEFORMAT_UINT;
    const bool grey = d.photometric == PHOTOMETRIC_MINISBLACK || d.photometric == PHOTOMETRIC_MINISWHITE;
    d.layout = Layout::kGeneric;
    d.bitsPerPixel = 32;
    if (plain && grey && d.samples == 1 && d.bits == 1) {
        d.layout = Layout::kBilevel;
        d.bitsPerPixel = 1;
    } else if (plain && grey && d.samples == 1 && d.bits == 8) {
        d.layout = Layout::kGrey8;
        d.bitsPerPixel = 8;
    } else if (plain && grey && d.samples == 1 && d.bits == 16) {
        d.layout = Layout::kGrey16;
        d.bitsPerPixel = 16;
    } else if (plain && d.photometric == PHOTOMETRIC_PALETTE && d.samples == 1 &&
               (d.bits == 1 || d.bits == 2 || d.bits == 4 || d.bits == 8)) {
        d.layout = Layout::kPalette;
        d.bitsPerPixel = 8;
    } else if (plain && d.photometric == PHOTOMETRIC_RGB && d.bits == 8 && d.samples == 3) {
        d.layout = Layout::kRgb;
        d.bitsPerPixel = 24;
    } else if (plain && d.photometric == PHOTOMETRIC_RGB && d.bits == 8 && d.samples == 4) {
        d.layout = Layout::kRgba;
        d.bitsPerPixel = 32;
    } else {
        // What matches no named layout is accepted only if libtiff says it can convert it, so an
        // unsupported page is refused before a picture is allocated. The layout and the 32 bits
        // set above then stand.
        char message[1024] = {};
        if (TIFFRGBAImageOK(tif, message) != 1)
            return kErrorUnsupportedLayout;
    }
    return kSuccess;
}

int Orient(Picture& picture, uint16_t orientation)
{
    switch (orientation) {
    case ORIENTATION_TOPRIGHT: return ReversePicture(picture, nullptr, nullptr);
    case ORIENTATION_BOTRIGHT: return RotatePicture(picture, 180, nullptr, nullptr);
    case ORIENTATION_BOTLEFT: return FlipPicture(picture, nullptr, nullptr);
    // Rows and columns are exchanged here, so a stored pixel (r, c) must end at (c, r). In a
    // picture h rows high, a clockwise quarter turn takes it to (c, h-1-r), and mirroring left to
    // right then gives (c, r).
    case ORIENTATION_LEFTTOP: {
        const int answer = RotatePicture(picture, 90, nullptr, nullptr);
        return answer == kSuccess ? ReversePicture(picture, nullptr, nullptr) : answer;
    }
    case ORIENTATION_RIGHTTOP: return RotatePicture(picture, 90, nullptr, nullptr);
    // The exchange about the other diagonal: after the same quarter turn the picture is mirrored
    // top to bottom instead of left to right.
    case ORIENTATION_RIGHTBOT: {
        const int answer = RotatePicture(picture, 90, nullptr, nullptr);
        return answer == kSuccess ? FlipPicture(picture, nullptr, nullptr) : answer;
    }
    case ORIENTATION_LEFTBOT: return RotatePicture(picture, 270, nullptr, nullptr);
    default: return kSuccess;
    }
}

// Goes back to the first directory after counting. Setting a directory makes libtiff read its tags
// anew, so pointers got earlier from TIFFGetField must not be used after this call.
int CountPages(TIFF* tif)
{
    const tdir_t count = TIFFNumberOfDirectories(tif);
    TIFFSetDirectory(tif, 0);
    return static_cast<int>(count);
}

}  // namespace

int TiffInfo(const std::string& path, struct_file_information& info)
{
    OpenTiff file(path, "r");
    if (file.tif == nullptr)
        return file.errors > 0 ? kErrorFileRead : kErrorFileOpen;
    Description d;
    if (const int answer = Describe(file.tif, d); answer != kSuccess)
        return answer;
    // Keeps both sizes within int for the casts below and refuses an empty picture.
    if (d.width < 1 || d.width > 1000000 || d.height < 1 || d.height > 1000000)
        return kErrorTooLarge;
    // The four orientations from LEFTTOP to LEFTBOT exchange rows and columns. A page stored 2000
    // wide and 1000 high is then reported as 1000 by 2000, with its two resolutions exchanged as
    // well.
    const bool turned = d.orientation >= ORIENTATION_LEFTTOP && d.orientation <= ORIENTATION_LEFTBOT;
    info.Format = d.compression == COMPRESSION_NONE ? kFormatTif : kFormatTifCompressed;
    info.Width = static_cast<int>(turned ? d.height : d.width);
    info.Height = static_cast<int>(turned ? d.width : d.height);
    info.BitsPerPixel = d.bitsPerPixel;
    info.Order = d.bitsPerPixel >= 24 ? kOrderRgb : kOrderGray;
    if (d.layout == Layout::kPalette)
        info.Order = 0;
    info.XResolution = turned ? d.yDpi : d.xDpi;
    info.YResolution = turned ? d.xDpi : d.yDpi;
    info.TotalPages = CountPages(file.tif);
    return kSuccess;
}

int TiffDecode(const std::string& path, Picture& picture)
{
    // Read, not memory-mapped: a mapped file's pages would count in the process's resident set
    // beside the decoded picture for as long as the decode runs.
    OpenTiff file(path, "rm");
    if (file.tif == nullptr)
        return file.errors > 0 ? kErrorFileRead : kErrorFileOpen;
    TIFF* tif = file.tif;
    Description d;
    if (const int answer = Describe(tif, d); answer != kSuccess)
        return answer;
    if (!SizesAllowed(d.width, d.height, d.bitsPerPixel))
        return kErrorTooLarge;
    Picture out;
    out.width = d.width;
    out.height = d.height;
    out.bitsPerPixel = d.bitsPerPixel;
    out.xDpi = d.xDpi;
    out.yDpi = d.yDpi;
    out.order = d.bitsPerPixel >= 24 ? kOrderRgb : kOrderGray;
    if (d.layout == Layout::kGeneric) {
        out.pixels.resize(out.Stride() * out.height);
        auto* raster = reinterpret_cast<uint32_t*>(out.pixels.data());
        // The final 0 lets libtiff carry on after damaged data, so the error count is needed to
        // turn a partly decoded raster into a failure.
        if (TIFFReadRGBAImageOriented(tif, d.width, d.height, raster, ORIENTATION_TOPLEFT, 0) != 1 || file.errors > 0)
            return kErrorFileRead;
        // The raster's words hold R in the low byte: bytes R, G, B, A in memory on this host.
        for (size_t i = 0; i < static_cast<size_t>(d.width) * d.height; ++i) {
            // The raster and the bytes share one buffer, so the whole word is read before its four
            // bytes are written.
            const uint32_t v = raster[i];
            uint8_t* p = out.pixels.data() + i * 4;
            p[0] = static_cast<uint8_t>(TIFFGetR(v));
            p[1] = static_cast<uint8_t>(TIFFGetG(v));
            p[2] = static_cast<uint8_t>(TIFFGetB(v));
            p[3] = static_cast<uint8_t>(TIFFGetA(v));
        }
        picture = std::move(out);
        return kSuccess;
    }
    const tmsize_t scanline = TIFFScanlineSize(tif);
    // The bytes that one row of samples needs, rounded up: 10 pixels of 4 bits take (40 + 7) / 8 =
    // 5. A shorter scanline would let the unpacking below read past the end of the line buffer.
    const size_t stored = (static_cast<size_t>(d.width) * d.bits * d.samples + 7) / 8;
    if (scanline <= 0 || static_cast<size_t>(scanline) < stored)
        return kErrorFileRead;
    out.pixels.resize(out.Stride() * out.height);
    const bool unpacked = d.layout == Layout::kPalette && d.bits < 8;
    // Strips hold their rows without gaps, so they can be decoded in place only if libtiff's row
    // is exactly as long as the picture's. Palette indices under 8 bits are kept out, as each must
    // be spread to a byte of its own.
    if (!unpacked && !TIFFIsTiled(tif) && static_cast<size_t>(scanline) == out.Stride()) {
        // Rows stored as the picture keeps them: each strip decodes straight into its rows.
        uint32_t rowsPerStrip = 0;
        TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
        // A missing tag gives the largest uint32_t, meaning a single strip, and becomes the height
        // here. A stored 0 becomes 1, so the division below is defined.
        rowsPerStrip = std::clamp<uint32_t>(rowsPerStrip, 1, d.height);
        // Rounds up without the sum of height and rowsPerStrip, which could overflow. For 100 rows
        // in strips of 32 it gives 99 / 32 + 1 = 4, and the last strip starts at row 96 with 4
        // rows.
        const uint32_t strips = (d.height - 1) / rowsPerStrip + 1;
        if (TIFFNumberOfStrips(tif) < strips)
            return kErrorFileRead;
        for (uint32_t s = 0; s < strips; ++s) {
            const uint32_t first = s * rowsPerStrip;
            const tmsize_t wanted = static_cast<tmsize_t>(std::min(rowsPerStrip, d.height - first) * out.Stride());
            // Anything but the full byte count fails, so no strip is left partly filled. The error
            // count also catches damage that a decoder reports while still returning the expected
            // size.
            if (TIFFReadEncodedStrip(tif, s, out.Row(first), wanted) != wanted || file.errors > 0)
                return kErrorFileRead;
        }
    } else {
        std::vector<uint8_t> line(static_cast<size_t>(scanline));
        for (uint32_t r = 0; r < d.height; ++r) {
            if (TIFFReadScanline(tif, line.data(), r, 0) < 0 || file.errors > 0)
                return kErrorFileRead;
            uint8_t* to = out.Row(r);
            if (d.layout == Layout::kPalette && d.bits < 8) {
                // The leftmost pixel sits in the highest bits. At 4 bits there are two per byte
                // with mask 15 and shifts 4 and 0, so the byte 0xA3 gives the indices 10 and 3.
                const unsigned perByte = 8u / d.bits;
                const unsigned mask = (1u << d.bits) - 1;
                for (uint32_t c = 0; c < d.width; ++c) {
                    const unsigned shift = 8 - d.bits * (c % perByte + 1);
                    to[c] = static_cast<uint8_t>((line[c / perByte] >> shift) & mask);
                }
            } else {
                std::memcpy(to, line.data(), out.Stride());
            }
        }
    }
    switch (d.layout) {
    case Layout::kBilevel:
        // Stored as is: IsGrayScale tells which bit value is black.
        out.grayScale = d.photometric == PHOTOMETRIC_MINISWHITE ? 2 : 1;
        break;
    case Layout::kGrey8:
        out.grayScale = 1;
        // Turns white-is-zero samples round, so that grayScale 1 means 0 is black for either
        // photometric: a stored 0 becomes 255. Bilevel pages are marked with 2 instead and keep
        // their bits.
        if (d.photometric == PHOTOMETRIC_MINISWHITE)
            for (uint8_t& v : out.pixels)
                v = static_cast<uint8_t>(255 - v);
        break;
    case Layout::kGrey16:
        out.grayScale = 1;
        if (d.photometric == PHOTOMETRIC_MINISWHITE)
            for (size_t i = 0; i + 1 < out.pixels.size(); i += 2) {
                // libtiff delivers 16-bit samples in host order, so the value can be inverted as a
                // number. The memcpy avoids reading a byte buffer through a uint16_t pointer.
                uint16_t v = 0;
                std::memcpy(&v, &out.pixels[i], 2);
                v = static_cast<uint16_t>(65535 - v);
                std::memcpy(&out.pixels[i], &v, 2);
            }
        break;
    case Layout::kPalette: {
        uint16_t* red = nullptr;
        uint16_t* green = nullptr;
        uint16_t* blue = nullptr;
        if (TIFFGetField(tif, TIFFTAG_COLORMAP, &red, &green, &blue) != 1)
            return kErrorFileRead;
        // libtiff gives each colour as an array of 1 << bits entries, at most 256 here since
        // Describe allows no more than 8 bits. A 4-bit page fills 16 entries and the other 240
        // stay black.
        const size_t entries = size_t{1} << d.bits;
        out.palette.resize(256 * 3, 0);
        for (size_t i = 0; i < entries; ++i) {
            // Colour map values have 16 bits and the palette 8, so the high byte is kept: 0xFFFF
            // becomes 255 and 0x8000 becomes 128.
            out.palette[i * 3] = static_cast<uint8_t>(red[i] >> 8);
            out.palette[i * 3 + 1] = static_cast<uint8_t>(green[i] >> 8);
            out.palette[i * 3 + 2] = static_cast<uint8_t>(blue[i] >> 8);
        }
        out.order = 0;
        out.grayScale = 0;
        break;
    }
    default:
        break;
    }
    // Turning comes last, when the pixels are in the layout that bitsPerPixel states; the loops
    // above count in stored rows and columns. The caller's picture is replaced only if this
    // succeeds too.
    if (const int answer = Orient(out, d.orientation); answer != kSuccess)
        return answer;
    picture = std::move(out);
    return kSuccess;
}

namespace {

// A float as an exact numerator and denominator where both fit 32 bits (0/0 for 0).
void Rational(double value, bool isSigned, uint8_t out[8])
{
    int64_t numerator = 0;
    int64_t denominator = 0;
    if (value != 0 && std::isfinite(value)) {
        denominator = 1;
        double scaled = value;
        const double most = isSigned ? 2147483647.0 : 4294967295.0;
        // Doubling a double is exact, so the fraction keeps its value until it is whole or a bound
        // is reached. 72.5 becomes 145/2, and the float nearest 0.1 becomes 13421773/134217728.
        // The denominator stops at 2^30 at the latest, which also fits a signed field; what is
        // still not whole then gets rounded.
        while (scaled != std::floor(scaled) && std::fabs(scaled) * 2 <= most && denominator <= 0x3FFFFFFF) {
            scaled *= 2;
            denominator *= 2;
        }
        numerator = static_cast<int64_t>(std::llround(std::fmin(std::fabs(scaled), most))) * (scaled < 0 ? -1 : 1);
    }
    win32::WriteLittleEndian<uint32_t>(out, static_cast<uint32_t>(numerator));
    win32::WriteLittleEndian<uint32_t>(out + 4, static_cast<uint32_t>(denominator));
}

}  // namespace

// On success the answer is the full size of the value in bytes, even if the buffer is null or
// smaller, so a caller can ask for the size first. It is 0 for a tag that is absent or of a kind
// not handled here. Defaults are not filled in: only tags present in the first directory count.
long TiffReadTag(const std::string& path, uint16_t tag, uint16_t* type, uint32_t* count, void* buffer, size_t size)
{
    OpenTiff file(path, "r");
    if (file.tif == nullptr)
        return file.errors > 0 ? kErrorFileRead : kErrorFileOpen;
    TIFF* tif = file.tif;
    std::vector<uint8_t> bytes;
    uint16_t tagType = 0;
    uint32_t elements = 0;
    if (tag == TIFFTAG_XRESOLUTION || tag == TIFFTAG_YRESOLUTION) {
        float value = 0;
        if (TIFFGetField(tif, tag, &value) != 1)
            return 0;
        bytes.resize(8);
        Rational(value, false, bytes.data());
        tagType = TIFF_RATIONAL;
        elements = 1;
    } else if (tag == kParameterTag) {
        uint32_t n = 0;
        const uint8_t* data = nullptr;
        if (TIFFGetField(tif, tag, &n, &data) != 1 || data == nullptr)
            return 0;
        // The data belongs to libtiff and ends with the handle, so it is copied.
        bytes.assign(data, data + n);
        tagType = TIFF_UNDEFINED;
        elements = n;
    } else {
        const TIFFField* field = TIFFFieldWithTag(tif, tag);
        if (field == nullptr)
            return 0;
        // This is the type libtiff has registered for the field, which may differ from the one in
        // the file: a width stored as SHORT is answered as a LONG of 4 bytes.
        const TIFFDataType dataType = TIFFFieldDataType(field);
        const int width = TIFFDataWidth(dataType);
        if (TIFFFieldPassCount(field)) {
            void* data = nullptr;
            uint32_t n = 0;
            // TIFFGetField writes through untyped arguments, so the count variable must have the
            // exact width of the field: 32 bits for TIFF_VARIABLE2 and 16 bits otherwise. The
            // wrong one would corrupt the stack or leave half of the count unset.
            if (TIFFFieldReadCount(field) == TIFF_VARIABLE2) {
                if (TIFFGetField(tif, tag, &n, &data) != 1)
                    return 0;
            } else {
                uint16_t n16 = 0;
                if (TIFFGetField(tif, tag, &n16, &data) != 1)
                    return 0;
                n = n16;
            }
            // libtiff hands out rational arrays as floating-point values, not as pairs of 32-bit
            // numbers. Copying them with the 8-byte file width would give wrong bytes, so they are
            // refused.
            if (data == nullptr || width <= 0 || dataType == TIFF_RATIONAL || dataType == TIFF_SRATIONAL)
                return 0;
            const auto* p = static_cast<const uint8_t*>(data);
            bytes.assign(p, p + static_cast<size_t>(n) * width);
            elements = n;
        } else if (TIFFFieldReadCount(field) == 1) {
            switch (dataType) {
            case TIFF_SHORT: {
                uint16_t v = 0;
                if (TIFFGetField(tif, tag, &v) != 1)
                    return 0;
                bytes.resize(2);
                std::memcpy(bytes.data(), &v, 2);
                break;
            }
            case TIFF_LONG: {
                uint32_t v = 0;
                if (TIFFGetField(tif, tag, &v) != 1)
                    return 0;
                bytes.resize(4);
                std::memcpy(bytes.data(), &v, 4);
                break;
            }
            case TIFF_RATIONAL:
            case TIFF_SRATIONAL: {
                float v = 0;
                if (TIFFGetField(tif, tag, &v) != 1)
                    return 0;
                bytes.resize(8);
                // libtiff has already divided the stored pair, so this fraction has the same value
                // as a float but not necessarily the same numerator and denominator.
                Rational(v, dataType == TIFF_SRATIONAL, bytes.data());
                break;
            }
            default:
                return 0;
            }
            elements = 1;
        } else {
            // Fields that are neither counted nor single end here, among them text tags such as
            // the image description.
            return 0;
        }
        tagType = static_cast<uint16_t>(dataType);
    }
    if (type != nullptr)
        *type = tagType;
    if (count != nullptr)
        *count = elements;
    // Copies no more than the buffer holds; a caller sees a cut value by comparing the answer with
    // its own size.
    if (buffer != nullptr)
        std::memcpy(buffer, bytes.data(), std::min(size, bytes.size()));
    return static_cast<long>(bytes.size());
}

namespace {

// The classic TIFF first directory, parsed by hand for the same-file save.
struct Entry {
    uint16_t tag, type;
    uint32_t count;
    // Kept as raw bytes in the file's order, whether they are the value itself or an offset to it.
    // Old entries can thus be written back without knowing their type.
    uint8_t value[4];
};

// Does not check the range: the caller must make sure that both bytes lie inside the file.
uint16_t Read16(const std::vector<uint8_t>& b, size_t at, bool big)
{
    return big ? static_cast<uint16_t>(b[at] << 8 | b[at + 1]) : static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}
uint32_t Read32(const std::vector<uint8_t>& b, size_t at, bool big)
{
    // The bytes are widened before the shift, as a byte of 128 or more shifted by 24 would not fit
    // a signed int.
    return big ? (uint32_t{b[at]} << 24 | uint32_t{b[at + 1]} << 16 | uint32_t{b[at + 2]} << 8 | b[at + 3])
               : (uint32_t{b[at]} | uint32_t{b[at + 1]} << 8 | uint32_t{b[at + 2]} << 16 | uint32_t{b[at + 3]} << 24);
}
void Put16(std::vector<uint8_t>& b, uint16_t v, bool big)
{
    if (big) { b.push_back(static_cast<uint8_t>(v >> 8)); b.push_back(static_cast<uint8_t>(v)); }
    else { b.push_back(static_cast<uint8_t>(v)); b.push_back(static_cast<uint8_t>(v >> 8)); }
}
void Put32(std::vector<uint8_t>& b, uint32_t v, bool big)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<uint8_t>(big ? v >> (24 - 8 * i) : v >> (8 * i)));
}
// Overwrites four bytes already in the buffer, where Put32 appends; the header needs this, since
// its place is fixed.
void Patch32(std::vector<uint8_t>& b, size_t at, uint32_t v, bool big)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<uint8_t>(big ? v >> (24 - 8 * i) : v >> (8 * i));
}

}  // namespace

// The file is kept byte for byte: a new first directory, with the tag inserted in tag order (or
// its value replaced), and the tag's value are appended, and the header is pointed at the new
// directory, whose entries are the old ones and whose next-directory offset is the old one. So
// every page, every strip or tile and every other tag stay exactly as they were. A first
// directory with a sub-directory (SubIFDs, EXIF, GPS) is refused: a reader of the new directory
// would reach it, but this copy does not vouch for what it holds.
int TiffSaveWithTag(const std::string& path, uint16_t tag, uint16_t type, const std::vector<uint8_t>& data)
{
    {
        // libtiff reads the file whole first: the save never rewrites a file it cannot read.
        OpenTiff check(path, "r");
        if (check.tif == nullptr || check.errors > 0)
            return kErrorFileRead;
        if (TIFFIsBigEndian(check.tif) != 0 && TIFFIsBigEndian(check.tif) != 1)
            return kErrorFileRead;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return kErrorFileOpen;
    std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (file.size() < 8)
        return kErrorFileRead;
    const bool big = file[0] == 'M';
    // Classic TIFF has 42 here. BigTIFF has wider offsets and entries, which the parsing below
    // does not handle.
    if (Read16(file, 2, big) != 42)
        return kErrorCannotCarryOver;  // BigTIFF
    const uint32_t first = Read32(file, 4, big);
    // The directory must start after the 8-byte header and have room for its entry count. The sum
    // is made in 64 bits, as an offset near the 32-bit limit would wrap and pass.
    if (first < 8 || static_cast<uint64_t>(first) + 2 > file.size())
        return kErrorFileRead;
    const uint16_t entries = Read16(file, first, big);
    // Two bytes of count, 12 for each entry and 4 for the next offset: 10 entries need 126 bytes.
    // After this check the reads in the loop and the read of the next offset stay inside the file.
    if (static_cast<uint64_t>(first) + 2 + 12ull * entries + 4 > file.size())
        return kErrorFileRead;
    std::vector<Entry> list;
    for (uint16_t i = 0; i < entries; ++i) {
        const size_t at = first + 2 + 12u * i;
        Entry e{Read16(file, at, big), Read16(file, at + 2, big), Read32(file, at + 4, big), {}};
        std::memcpy(e.value, &file[at + 8], 4);
        if (e.tag == TIFFTAG_SUBIFD || e.tag == TIFFTAG_EXIFIFD || e.tag == TIFFTAG_GPSIFD ||
            e.tag == TIFFTAG_INTEROPERABILITYIFD)
            return kErrorCannotCarryOver;
        // Leaving out the old entry turns the insertion below into a replacement and drops
        // duplicates of the tag as well. The old value's bytes stay in the file, with no entry
        // pointing at them.
        if (e.tag != tag)
            list.push_back(e);
    }
    const uint32_t next = Read32(file, first + 2 + 12u * entries, big);
    // Classic offsets have 32 bits, so the grown file must stay below that limit. The 16 covers
    // the two possible padding bytes, the entry count and the next offset, 8 bytes in all.
    if (file.size() + data.size() + 16 + 12ull * (list.size() + 1) > 0xFFFFFFF0ull)
        return kErrorCannotCarryOver;
    // The value, word-aligned, then the directory, word-aligned.
    if (file.size() % 2 != 0)
        file.push_back(0);
    const uint32_t valueAt = static_cast<uint32_t>(file.size());
    // The count is the number of bytes, so the type must be one with one-byte elements, such as
    // TIFF_UNDEFINED.
    Entry added{tag, type, static_cast<uint32_t>(data.size()), {}};
    // A value of up to 4 bytes sits in the entry itself, from its first byte on, with zeros after
    // it. A longer one is appended and the entry holds its offset: with a file of 1001 bytes and a
    // value of 11, the value goes to 1002 and the directory to 1014.
    if (data.size() <= 4) {
        std::memcpy(added.value, data.data(), data.size());
    } else {
        file.insert(file.end(), data.begin(), data.end());
        if (file.size() % 2 != 0)
            file.push_back(0);
        std::vector<uint8_t> offset;
        Put32(offset, valueAt, big);
        std::memcpy(added.value, offset.data(), 4);
    }
    // TIFF wants entries in ascending order of tag. The new one goes before the first larger tag,
    // or at the end if there is none: 43981 lands between 339 and 50000.
    auto place = std::find_if(list.begin(), list.end(), [tag](const Entry& e) { return e.tag > tag; });
    list.insert(place, added);
    const uint32_t directoryAt = static_cast<uint32_t>(file.size());
    Put16(file, static_cast<uint16_t>(list.size()), big);
    for (const Entry& e : list) {
        Put16(file, e.tag, big);
        Put16(file, e.type, big);
        Put32(file, e.count, big);
        file.insert(file.end(), e.value, e.value + 4);
    }
    // Keeps the chain of pages: the second page still follows the first.
    Put32(file, next, big);
    // Only the copy in memory is changed here. The old directory stays in it as bytes that the
    // header no longer points at.
    Patch32(file, 4, directoryAt, big);
    win32::AtomicReplace replace(path, GENERIC_WRITE, 0, 0);
    // The tests run in order and stop at the first failure, so Commit is reached only after the
    // whole buffer has been written.
    if (replace.Error() != 0 || replace.Write(file.data(), file.size()) != 0 || replace.Commit() != 0)
        return kErrorFileWrite;
    return kSuccess;
}

}  // namespace imagingkit::detail
