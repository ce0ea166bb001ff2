// The picture operations: turns by multiples of 90 degrees, flip (top to bottom), reverse (left
// to right) and the reduction to 8-bit grey. Each builds its result in a new picture and swaps it
// in at the end, so a stopped or failed operation leaves the picture as it was. Progress goes
// out at least every 1 %.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>

#include "platform/imaging/detail/Readers.h"

namespace imagingkit::detail {

namespace {

// Turns, mirrors and greys decoded pictures held in memory. Each operation gets a zeroed target
// from Shaped, fills it row by row from the untouched source, and moves it over the caller's
// picture as its last step, so source and result are both in memory until then. A Reporter is
// asked before each row or block of rows and once after the last; an answer other than kSuccess is
// returned at once and the target is dropped. Packed 1-bit pixels go through Bit and SetBit, while
// wider ones are handled as whole bytes.
constexpr uint32_t kBlock = 64;

// Pixel 0 is the top bit of byte 0; x = 10 reads byte 1 shifted right by 5.
bool Bit(const uint8_t* row, uint32_t x) { return (row[x >> 3] >> (7 - (x & 7))) & 1; }
// Can only turn a bit on, so the target row must start zeroed, as Shaped leaves it.
void SetBit(uint8_t* row, uint32_t x) { row[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7)); }

// Progress after `done` of `total` units, every 1 % or more often.
struct Reporter {
    ProgressFn fn;
    void* context;
    uint64_t total;
    uint64_t nextAt = 0;
    int Report(uint64_t done)
    {
        // nextAt starts at 0, so the call for row 0 goes out. With 1000 rows the step is 10; below
        // 200 rows it is 1, so every call goes out. Without a callback the answer is kSuccess and
        // the operation runs through.
        if (fn == nullptr || done < nextAt)
            return kSuccess;
        nextAt = done + std::max<uint64_t>(1, total / 100);
        return fn(context, done, total);
    }
};

// Copies everything but the pixels, which are zeroed. The depth must be set before Stride() sizes
// the rows. May throw std::bad_alloc, which the callers turn into kErrorNoMemory.
Picture Shaped(const Picture& from, uint32_t width, uint32_t height)
{
    Picture to;
    to.width = width;
    to.height = height;
    to.bitsPerPixel = from.bitsPerPixel;
    to.grayScale = from.grayScale;
    to.order = from.order;
    to.xDpi = from.xDpi;
    to.yDpi = from.yDpi;
    to.palette = from.palette;
    to.pixels.assign(to.Stride() * height, 0);
    return to;
}

// Output rows [rb, rEnd) of a turn of a picture with whole-byte pixels of B bytes: within a
// block of 64 columns every output row reads its sources at one fixed step, so the per-pixel
// work is one copy and one pointer step.
template <size_t B>
void TurnBytePixels(const Picture& from, Picture& to, uint32_t rb, uint32_t rEnd, ptrdiff_t base, ptrdiff_t dr,
                    ptrdiff_t dc)
{
    const uint8_t* source = from.pixels.data();
    // On a quarter turn, moving along an output row moves through source rows, so the column block
    // keeps successive output rows on the same 64 source rows or fewer.
    for (uint32_t cb = 0; cb < to.width; cb += kBlock) {
        const uint32_t cEnd = std::min(to.width, cb + kBlock);
        for (uint32_t r = rb; r < rEnd; ++r) {
            uint8_t* out = to.Row(r) + static_cast<size_t>(cb) * B;
            // Signed arithmetic is needed because dr and dc are negative for some turns.
            const uint8_t* in = source + base + static_cast<ptrdiff_t>(r) * dr + static_cast<ptrdiff_t>(cb) * dc;
            for (uint32_t c = cb; c < cEnd; ++c, out += B, in += dc)
                std::memcpy(out, in, B);
        }
    }
}

}  // namespace

int RotatePicture(Picture& picture, int angle, ProgressFn progress, void* context)
{
    if (angle % 90 != 0)
        return kErrorInvalidParameter;
    // The remainder of a negative angle is negative in C++, hence the added 4: -90 gives -1, then
    // 3 (counter-clockwise), and 450 gives 1.
    const int turn = ((angle / 90) % 4 + 4) % 4;
    if (turn == 0)
        return kSuccess;
    const uint32_t w = picture.width;
    const uint32_t h = picture.height;
    // Quarter turns exchange width and height; a half turn keeps them.
    const uint32_t outW = turn == 2 ? w : h;
    const uint32_t outH = turn == 2 ? h : w;
    Picture out;
    try {
        out = Shaped(picture, outW, outH);
    } catch (const std::bad_alloc&) {
        return kErrorNoMemory;
    }
    if (turn == 2) {
        out.xDpi = picture.xDpi;
        out.yDpi = picture.yDpi;
    } else {
        // The axes change places, so their resolutions do too: 300 by 600 dpi becomes 600 by 300.
        out.xDpi = picture.yDpi;
        out.yDpi = picture.xDpi;
    }
    // The source pixel of output pixel (r, c).
    auto source = [&](uint32_t r, uint32_t c, uint32_t& sr, uint32_t& sc) {
        switch (turn) {
        case 1: sr = h - 1 - c; sc = r; break;          // clockwise
        case 2: sr = h - 1 - r; sc = w - 1 - c; break;
        default: sr = c; sc = w - 1 - r; break;         // counter-clockwise
        }
    };
    Reporter reporter{progress, context, outH};
    const int bits = picture.bitsPerPixel;
    // 0 for 1-bit pictures, which take the bit branch below and never use it.
    const size_t bytes = static_cast<size_t>(bits / 8);
    // Blocks of rows small enough for progress at every 1 %.
    const uint32_t rowBlock = std::max<uint32_t>(1, std::min<uint32_t>(kBlock, outH / 100));
    // Whole-byte pixels: the source of output pixel (r, c) is base + r * dr + c * dc.
    const ptrdiff_t stride = static_cast<ptrdiff_t>(picture.Stride());
    const ptrdiff_t pixel = static_cast<ptrdiff_t>(bytes);
    const ptrdiff_t last = static_cast<ptrdiff_t>(h) - 1;
    const ptrdiff_t lastColumn = static_cast<ptrdiff_t>(w) - 1;
    // Byte offset of the source pixel that lands at output (0, 0): bottom left for clockwise,
    // bottom right for a half turn, top right for counter-clockwise. These three values must agree
    // with the source lambda. For a clockwise turn of a 3 by 2 picture at 8 bits, base is 3, dr 1
    // and dc -3, so output (2, 1) reads offset 3 + 2 - 3 = 2, which is row 0, column 2, as the
    // lambda gives.
    const ptrdiff_t base = turn == 1 ? last * stride : turn == 2 ? last * stride + lastColumn * pixel : lastColumn * pixel;
    const ptrdiff_t dr = turn == 1 ? pixel : turn == 2 ? -stride : -pixel;
    const ptrdiff_t dc = turn == 1 ? -stride : turn == 2 ? -pixel : stride;
    for (uint32_t rb = 0; rb < outH; rb += rowBlock) {
        if (const int answer = reporter.Report(rb); answer != kSuccess)
            return answer;
        const uint32_t rEnd = std::min(outH, rb + rowBlock);
        if (bits % 8 == 0) {
            // The pixel size is a template argument, so each copy has a constant length. The
            // continue statements go on to the next block of rows, past the per-pixel loop below.
            switch (bytes) {
            case 1: TurnBytePixels<1>(picture, out, rb, rEnd, base, dr, dc); continue;
            case 2: TurnBytePixels<2>(picture, out, rb, rEnd, base, dr, dc); continue;
            case 3: TurnBytePixels<3>(picture, out, rb, rEnd, base, dr, dc); continue;
            case 4: TurnBytePixels<4>(picture, out, rb, rEnd, base, dr, dc); continue;
            default: break;
            }
        }
        // 1-bit pictures come here, since their pixels have no byte address of their own and each
        // one is looked up through the lambda.
        for (uint32_t cb = 0; cb < outW; cb += kBlock) {
            const uint32_t cEnd = std::min(outW, cb + kBlock);
            for (uint32_t r = rb; r < rEnd; ++r) {
                uint8_t* to = out.Row(r);
                for (uint32_t c = cb; c < cEnd; ++c) {
                    uint32_t sr = 0, sc = 0;
                    source(r, c, sr, sc);
                    const uint8_t* from = picture.Row(sr);
                    if (bits == 1) {
                        if (Bit(from, sc))
                            SetBit(to, c);
                    } else if (bytes == 1) {
                        to[c] = from[sc];
                    } else {
                        std::memcpy(to + c * bytes, from + sc * bytes, bytes);
                    }
                }
            }
        }
    }
    if (const int answer = reporter.Report(outH); answer != kSuccess)
        return answer;
    // Nothing before this line writes to the caller's picture, so every earlier return leaves it
    // unchanged.
    picture = std::move(out);
    return kSuccess;
}

int FlipPicture(Picture& picture, ProgressFn progress, void* context)
{
    Picture out;
    try {
        out = Shaped(picture, picture.width, picture.height);
    } catch (const std::bad_alloc&) {
        return kErrorNoMemory;
    }
    Reporter reporter{progress, context, picture.height};
    const size_t stride = picture.Stride();
    for (uint32_t r = 0; r < picture.height; ++r) {
        if (const int answer = reporter.Report(r); answer != kSuccess)
            return answer;
        // Rows move whole, so this holds for every depth, packed 1-bit included. With 3 rows,
        // output row 0 takes row 2 and row 1 stays in place.
        std::memcpy(out.Row(r), picture.Row(picture.height - 1 - r), stride);
    }
    if (const int answer = reporter.Report(picture.height); answer != kSuccess)
        return answer;
    picture = std::move(out);
    return kSuccess;
}

int ReversePicture(Picture& picture, ProgressFn progress, void* context)
{
    Picture out;
    try {
        out = Shaped(picture, picture.width, picture.height);
    } catch (const std::bad_alloc&) {
        return kErrorNoMemory;
    }
    Reporter reporter{progress, context, picture.height};
    const uint32_t w = picture.width;
    const size_t bytes = static_cast<size_t>(picture.bitsPerPixel / 8);
    for (uint32_t r = 0; r < picture.height; ++r) {
        if (const int answer = reporter.Report(r); answer != kSuccess)
            return answer;
        const uint8_t* from = picture.Row(r);
        uint8_t* to = out.Row(r);
        for (uint32_t c = 0; c < w; ++c) {
            if (picture.bitsPerPixel == 1) {
                // Goes bit by bit because the width need not be a multiple of 8: at width 10,
                // output pixel 0 comes from bit 9, in the second byte, and the unused bits stay at
                // the row's right end.
                if (Bit(from, w - 1 - c))
                    SetBit(to, c);
            } else {
                // Copies the pixel as a unit, so the order of its channels is kept.
                std::memcpy(to + c * bytes, from + (w - 1 - c) * bytes, bytes);
            }
        }
    }
    if (const int answer = reporter.Report(picture.height); answer != kSuccess)
        return answer;
    picture = std::move(out);
    return kSuccess;
}

int GrayPicture(Picture& picture, ProgressFn progress, void* context)
{
    const int bits = picture.bitsPerPixel;
    // Already 8-bit grey: returns without a progress call. An 8-bit palette picture has grayScale
    // 0 and goes on.
    if (bits == 8 && picture.grayScale != 0)
        return kSuccess;
    Picture out;
    try {
        out = Shaped(picture, picture.width, picture.height);
        out.bitsPerPixel = 8;
        // Shaped sized the rows for the source depth, so they are sized again once the depth is 8:
        // a 100-pixel row goes from 300 bytes at 24 bits to 100.
        out.pixels.assign(out.Stride() * out.height, 0);
    } catch (const std::bad_alloc&) {
        return kErrorNoMemory;
    }
    // The result holds grey levels, not indices, so a palette picture's table must not stay with
    // it.
    out.palette.clear();
    out.grayScale = 1;
    out.order = kOrderGray;
    auto luminance = [](unsigned r, unsigned g, unsigned b) {
        // The weights add up to 1000 and the 500 rounds to nearest, so white stays 255. For 200,
        // 100, 50 the sum is 124200, which gives 124.
        return static_cast<uint8_t>((r * 299 + g * 587 + b * 114 + 500) / 1000);
    };
    Reporter reporter{progress, context, picture.height};
    const bool bgr = picture.order == kOrderBgr;
    for (uint32_t r = 0; r < picture.height; ++r) {
        if (const int answer = reporter.Report(r); answer != kSuccess)
            return answer;
        const uint8_t* from = picture.Row(r);
        uint8_t* to = out.Row(r);
        for (uint32_t c = 0; c < picture.width; ++c) {
            uint8_t value = 0;
            if (bits == 1) {
                // With grayScale 2 a set bit gives 0 and a clear one 255; with any other value it
                // is the reverse.
                const bool set = Bit(from, c);
                // grayScale 1: bit 0 is black; 2: bit 0 is white.
                value = (set == (picture.grayScale != 2)) ? 255 : 0;
            } else if (bits == 8) {
                // Three palette bytes per index: index 5 reads bytes 15 to 17. An index beyond the
                // palette's end is kept as the grey value itself.
                const size_t entry = static_cast<size_t>(from[c]) * 3;
                value = entry + 2 < picture.palette.size()
                            ? luminance(picture.palette[entry], picture.palette[entry + 1], picture.palette[entry + 2])
                            : from[c];
            } else if (bits == 16) {
                uint16_t v = 0;
                std::memcpy(&v, from + c * 2, 2);
                // Keeps the high byte without rounding: 0x12FF becomes 0x12. The value was copied
                // in host order, so the shift works on any byte order.
                value = static_cast<uint8_t>(v >> 8);
            } else {
                // Only the first three bytes are read, so the alpha of a 32-bit pixel has no
                // effect on the grey.
                const uint8_t* p = from + c * static_cast<size_t>(bits / 8);
                value = bgr ? luminance(p[2], p[1], p[0]) : luminance(p[0], p[1], p[2]);
            }
            to[c] = value;
        }
    }
    if (const int answer = reporter.Report(picture.height); answer != kSuccess)
        return answer;
    picture = std::move(out);
    return kSuccess;
}

}  // namespace imagingkit::detail
