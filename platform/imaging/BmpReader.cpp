// BMP through ImageMagick's BMP coder, always named explicitly ("BMP:"), never chosen from the
// content; its resource limits are set at the first use and no delegate program is run. The
// kit reads the file header itself first, checks sizes, offsets and the palette count against
// the file and its own limits before anything is decoded, and refuses a file the coder warns
// about (a run-length stream that passes its rows, a palette beyond the header, a short file)
// rather than hand out a picture half loaded. Every BMP form ImageMagick reads is read: 1 to 32
// bits, bit fields, run-length.
#include <Magick++.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/imaging/detail/CoderReader.h"
#include "platform/imaging/detail/Readers.h"
#include "platform/win32/ByteOrder.h"

namespace imagingkit::detail {

namespace {

struct BmpHeader {
    uint64_t fileSize = 0;
    uint32_t dataOffset = 0;
    uint32_t headerSize = 0;
    int64_t width = 0;
    int64_t height = 0;  // negative: top-down
    uint16_t bits = 0;
    uint32_t compression = 0;
    uint32_t coloursUsed = 0;
    int32_t xPpm = 0, yPpm = 0;
};

int ReadHeader(const std::string& path, BmpHeader& h)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return kErrorFileOpen;
    uint8_t b[54] = {};
    const size_t got = std::fread(b, 1, sizeof b, file);
    struct stat status {};
    const bool sized = fstat(fileno(file), &status) == 0;
    std::fclose(file);
    if (!sized || got < 26 || b[0] != 'B' || b[1] != 'M')
        return kErrorFileRead;
    h.fileSize = static_cast<uint64_t>(status.st_size);
    h.dataOffset = win32::ReadLittleEndian<uint32_t>(b + 10);
    h.headerSize = win32::ReadLittleEndian<uint32_t>(b + 14);
    if (h.headerSize == 12) {  // the OS/2 core header
        h.width = win32::ReadLittleEndian<uint16_t>(b + 18);
        h.height = win32::ReadLittleEndian<uint16_t>(b + 20);
        h.bits = win32::ReadLittleEndian<uint16_t>(b + 24);
    } else {
        if (got < 54 || h.headerSize < 40)
            return kErrorFileRead;
        h.width = win32::ReadLittleEndian<int32_t>(b + 18);
        h.height = win32::ReadLittleEndian<int32_t>(b + 22);
        h.bits = win32::ReadLittleEndian<uint16_t>(b + 28);
        h.compression = win32::ReadLittleEndian<uint32_t>(b + 30);
        h.xPpm = win32::ReadLittleEndian<int32_t>(b + 38);
        h.yPpm = win32::ReadLittleEndian<int32_t>(b + 42);
        h.coloursUsed = win32::ReadLittleEndian<uint32_t>(b + 46);
    }
    if (h.width <= 0 || h.height == 0 || h.height == INT32_MIN)
        return kErrorFileRead;
    switch (h.bits) {
    case 1: case 4: case 8: case 16: case 24: case 32: break;
    default: return kErrorFileRead;
    }
    // The palette sits between the headers and the pixels: its count may not pass either.
    if (h.bits <= 8 && h.coloursUsed > (1u << h.bits))
        return kErrorFileRead;
    const uint64_t paletteEnd = 14ull + h.headerSize + 4ull * (h.bits <= 8 ? (h.coloursUsed ? h.coloursUsed : 1u << h.bits) : h.coloursUsed);
    if (h.dataOffset < 14ull + h.headerSize || h.dataOffset >= h.fileSize || (h.headerSize != 12 && paletteEnd > h.dataOffset))
        return kErrorFileRead;
    return kSuccess;
}

// Walks a run-length stream (RLE8 or RLE4) without decoding it: every run and move stays inside
// the picture's rows, and the stream ends inside the file. The coder would clip what passes.
bool RunsStayInside(const std::string& path, const BmpHeader& h)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return false;
    std::vector<uint8_t> data(h.fileSize - h.dataOffset);
    const bool read = std::fseek(file, static_cast<long>(h.dataOffset), SEEK_SET) == 0 &&
                      std::fread(data.data(), 1, data.size(), file) == data.size();
    std::fclose(file);
    if (!read)
        return false;
    const uint64_t width = static_cast<uint64_t>(h.width);
    const uint64_t height = static_cast<uint64_t>(h.height < 0 ? -h.height : h.height);
    const bool four = h.compression == 2;
    uint64_t x = 0, y = 0;
    size_t at = 0;
    while (at + 1 < data.size()) {
        const unsigned count = data[at];
        const unsigned value = data[at + 1];
        at += 2;
        if (count > 0) {
            x += count;
            if (x > width || y >= height)
                return false;
            continue;
        }
        switch (value) {
        case 0:
            x = 0;
            if (++y > height)
                return false;
            break;
        case 1:
            return true;
        case 2:
            if (at + 1 >= data.size())
                return false;
            x += data[at];
            y += data[at + 1];
            at += 2;
            if (x > width || y >= height)
                return false;
            break;
        default: {
            x += value;
            if (x > width || y >= height)
                return false;
            size_t bytes = four ? (value + 1) / 2 : value;
            bytes += bytes % 2;
            if (at + bytes > data.size())
                return false;
            at += bytes;
            break;
        }
        }
    }
    return false;
}

uint64_t Height(const BmpHeader& h) { return static_cast<uint64_t>(h.height < 0 ? -h.height : h.height); }

// The kit's depth of a BMP: 1 for a two-colour picture, 8 (indices) for other
// palette pictures, 24 for 16 and 24 bits and 32-bit pictures without alpha, 32 with alpha.
int KitBits(const BmpHeader& h) { return h.bits == 1 ? 1 : h.bits <= 8 ? 8 : h.bits == 32 ? 32 : 24; }

}  // namespace

void InitMagick()
{
    static std::once_flag once;
    std::call_once(once, [] {
        Magick::InitializeMagick(nullptr);
        const uint64_t limit = PictureLimit();
        Magick::ResourceLimits::memory(limit);
        Magick::ResourceLimits::map(limit);
        Magick::ResourceLimits::area(limit);
        Magick::ResourceLimits::disk(0);
        Magick::ResourceLimits::width(1000000);
        Magick::ResourceLimits::height(1000000);
    });
}

int BmpInfo(const std::string& path, struct_file_information& info)
{
    BmpHeader h;
    if (const int answer = ReadHeader(path, h); answer != kSuccess)
        return answer;
    if (h.width > 1000000 || Height(h) > 1000000)
        return kErrorTooLarge;
    info.Format = kFormatBmp;
    info.Width = static_cast<int>(h.width);
    info.Height = static_cast<int>(Height(h));
    info.BitsPerPixel = KitBits(h);
    info.Order = info.BitsPerPixel >= 24 ? kOrderBgr : 0;
    info.XResolution = h.xPpm > 0 ? h.xPpm * 0.0254 : 0;
    info.YResolution = h.yPpm > 0 ? h.yPpm * 0.0254 : 0;
    info.TotalPages = 1;
    return kSuccess;
}

int BmpDecode(const std::string& path, Picture& picture)
{
    BmpHeader h;
    if (const int answer = ReadHeader(path, h); answer != kSuccess)
        return answer;
    const int kitBits = KitBits(h);
    if (!SizesAllowed(static_cast<uint64_t>(h.width), Height(h), kitBits) ||
        !SizesAllowed(static_cast<uint64_t>(h.width), Height(h), 64))  // the coder's own 16-bit quanta
        return kErrorTooLarge;
    if ((h.compression == 1 && h.bits == 8) || (h.compression == 2 && h.bits == 4)) {
        if (!RunsStayInside(path, h))
            return kErrorFileRead;
    }
    InitMagick();
    Picture out;
    try {
        Magick::Image image;
        image.quiet(false);
        image.read("BMP:" + path);
        if (image.columns() != static_cast<size_t>(h.width) || image.rows() != Height(h))
            return kErrorFileRead;
        out.width = static_cast<uint32_t>(image.columns());
        out.height = static_cast<uint32_t>(image.rows());
        out.xDpi = h.xPpm > 0 ? h.xPpm * 0.0254 : 0;
        out.yDpi = h.yPpm > 0 ? h.yPpm * 0.0254 : 0;
        const bool indexed = h.bits <= 8 && image.classType() == MagickCore::PseudoClass;
        if (indexed) {
            const size_t colours = image.colorMapSize();
            std::vector<uint8_t> palette(256 * 3, 0);
            for (size_t i = 0; i < colours && i < 256; ++i) {
                const Magick::Color c = image.colorMap(i);
                palette[i * 3] = static_cast<uint8_t>(c.redQuantum() >> 8);
                palette[i * 3 + 1] = static_cast<uint8_t>(c.greenQuantum() >> 8);
                palette[i * 3 + 2] = static_cast<uint8_t>(c.blueQuantum() >> 8);
            }
            // A two-colour picture stays at 1 bit: the darker entry counts as black.
            const bool bilevel = kitBits == 1;
            auto lightness = [&](size_t i) {
                return palette[i * 3] * 299 + palette[i * 3 + 1] * 587 + palette[i * 3 + 2] * 114;
            };
            out.bitsPerPixel = bilevel ? 1 : 8;
            out.pixels.assign(out.Stride() * out.height, 0);
            for (uint32_t r = 0; r < out.height; ++r) {
                image.getConstPixels(0, r, out.width, 1);
                const Magick::IndexPacket* indexes = image.getConstIndexes();
                if (indexes == nullptr)
                    return kErrorFileRead;
                uint8_t* row = out.Row(r);
                for (uint32_t c = 0; c < out.width; ++c) {
                    const unsigned index = static_cast<unsigned>(indexes[c]);
                    if (bilevel) {
                        if (index != 0)
                            row[c >> 3] |= static_cast<uint8_t>(0x80 >> (c & 7));
                    } else {
                        row[c] = static_cast<uint8_t>(index);
                    }
                }
            }
            if (bilevel) {
                out.grayScale = lightness(0) <= lightness(1) ? 1 : 2;
                out.order = kOrderGray;
            } else {
                out.palette = std::move(palette);
                out.order = 0;
            }
        } else {
            const bool alpha = h.bits == 32 && image.matte();
            out.bitsPerPixel = alpha ? 32 : 24;
            out.order = kOrderBgr;
            out.pixels.resize(out.Stride() * out.height);
            image.write(0, 0, out.width, out.height, alpha ? "BGRA" : "BGR", MagickCore::CharPixel, out.pixels.data());
        }
    } catch (const Magick::Exception&) {
        return kErrorFileRead;
    } catch (const std::bad_alloc&) {
        return kErrorNoMemory;
    }
    picture = std::move(out);
    return kSuccess;
}

}  // namespace imagingkit::detail
