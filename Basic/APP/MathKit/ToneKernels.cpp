// Tone transfer and the tonal-range Darker/Lighter kernels.
#include "Basic/APP/MathKit/MathKitKernels.h"
#include "Basic/APP/MathKit/detail/Clip.h"
#include "Basic/APP/MathKit/detail/RowOps.h"
#include "Basic/APP/MathKit/detail/ScalarRows.h"

using namespace mathkit::detail;

namespace {

// Row loop shared by the two L08-to-L08 entry points, which differ only in the flags they put into
// a. The arguments come by value, so protectBits can be filled in here without touching the
// caller's copy. One geometry g serves both from and to; the brush has its own. The callers have
// already rejected null buffers, so no pointer but protect is tested here.
void TransferL08Rows(const uint8_t* brush, const Geometry& gb, uint8_t* from, uint8_t* to, const Geometry& g,
                     TransferArgs a, uint32_t w, uint32_t h)
{
    // A single extent is taken from both geometries, so brush and tone rows run with the same row
    // count and the same width e.w.
    const Extent e = Clip(w, h, {gb, g});
    // The protect table as a bit map, which the vector rows look up 32 values at a time.
    uint8_t bits[32] = {};
    if (a.protect != nullptr) {
        // Value v lands in byte v >> 3 at bit v & 7: for v = 77 that is byte 9, bit 5. Any
        // non-zero entry sets its bit, whatever its size, and the table must hold 256 entries.
        for (int v = 0; v < 256; ++v) bits[v >> 3] |= static_cast<uint8_t>((a.protect[v] != 0 ? 1 : 0) << (v & 7));
        // This points into the local array, so it is valid only until this function returns;
        // nothing may keep a beyond the row calls. Without a protect table the pointer stays null,
        // as the callers set it.
        a.protectBits = bits;
    }
    const RowOps& rows = Rows();
    // Vector or scalar is chosen anew for each row, from that row's own addresses; both routines
    // take the same arguments.
    for (size_t r = 0; r < e.h; ++r) {
        const uint8_t* b = RowStart(brush, gb, r);
        uint8_t* s = RowStart(from, g, r);
        uint8_t* d = RowStart(to, g, r);
        // The vector row writes both rows in full, so they must not share a byte.
        const bool vector = Disjoint(s, e.w, d, e.w) && ForwardSafe(s, 1, b, 1, e.w) && ForwardSafe(d, 1, b, 1, e.w);
        (vector ? rows.TransferL08 : &ScalarTransferL08)(s, d, b, a, e.w);
    }
}

// Darker/Lighter on one buffer kind T under an 8-bit mask.
template <class T>
void ToneRows(const uint8_t* mask, const Geometry& gm, T* buf, const Geometry& g, uint8_t opacity, uint32_t w,
              uint32_t h, const bool* ranges, bool darker)
{
    // A null range array is refused along with the buffers, because the next line reads its first
    // three entries.
    if (mask == nullptr || buf == nullptr || ranges == nullptr) return;
    // The three range switches are copied once, so the row routines don't go back to the caller's
    // array.
    const ToneArgs a{opacity, ranges[0], ranges[1], ranges[2], darker};
    const Extent e = Clip(w, h, {gm, g});
    const RowOps& rows = Rows();
    for (size_t r = 0; r < e.h; ++r) {
        const uint8_t* m = RowStart(mask, gm, r);
        T* p = RowStart(buf, g, r);
        // The tone row is changed in place, so the mask is the only other memory it could collide
        // with. The steps are element sizes: a uint32_t buffer advances 4 bytes for each mask
        // byte.
        const bool vector = ForwardSafe(p, sizeof(T), m, 1, e.w);
        // The branches must be resolved at compile time: each routine takes a pointer to its own
        // element type, so an ordinary if would not compile for the other two. The last branch
        // takes every size other than 1 and 2; here that is uint32_t.
        if constexpr (sizeof(T) == 1) {
            (vector ? rows.ToneL08 : &ScalarToneL08)(p, m, a, e.w);
        } else if constexpr (sizeof(T) == 2) {
            (vector ? rows.ToneL12 : &ScalarToneL12)(p, m, a, e.w);
        } else {
            (vector ? rows.ToneTRC : &ScalarToneTRC)(p, m, a, e.w);
        }
    }
}

}  // namespace

void TransferToneL08ToL08(const uint8_t* brush, int clearEmpty, uint32_t brushStride, uint32_t brushHeight,
                          uint32_t brushX, uint32_t brushY, uint8_t* from, uint8_t* to, uint32_t stride,
                          uint32_t height, uint32_t x, uint32_t y, uint8_t opacity, bool copyOnly, bool twoLevel,
                          uint32_t w, uint32_t h, const uint8_t* protect)
{
    // A null protect is not refused: it means the transfer runs without a protect table.
    if (brush == nullptr || from == nullptr || to == nullptr) return;
    // The fields are filled by position and several neighbours are bool, so reordering
    // TransferArgs would swap flags without a compile error. The last one, protectBits, starts
    // null and is set in TransferL08Rows.
    const TransferArgs a{opacity, copyOnly, twoLevel, clearEmpty != 0, false, protect, nullptr};
    TransferL08Rows(brush, Geo(brushStride, brushHeight, brushX, brushY), from, to, Geo(stride, height, x, y), a, w,
                    h);
}

void MoveToneL08ToL08Prot(const uint8_t* brush, uint32_t brushStride, uint32_t brushHeight, uint32_t brushX,
                          uint32_t brushY, uint8_t* from, uint8_t* to, uint32_t stride, uint32_t height,
                          uint32_t x, uint32_t y, uint8_t opacity, bool twoLevel, uint32_t w, uint32_t h,
                          const uint8_t* protect)
{
    // Unlike TransferToneL08ToL08, this one needs the table: without protect it returns and leaves
    // both buffers as they were.
    if (brush == nullptr || from == nullptr || to == nullptr || protect == nullptr) return;
    // Copy-only and clear-empty are fixed to false, and the fifth flag is true, which is what sets
    // this call apart from the plain transfer.
    const TransferArgs a{opacity, false, twoLevel, false, true, protect, nullptr};
    TransferL08Rows(brush, Geo(brushStride, brushHeight, brushX, brushY), from, to, Geo(stride, height, x, y), a, w,
                    h);
}

// The unnamed int after the brush is accepted and ignored. There is no protect table here, so the
// rows are walked directly instead of through TransferL08Rows.
void TransferToneL08ToTRC(const uint8_t* brush, int, uint32_t brushStride, uint32_t brushHeight, uint32_t brushX,
                          uint32_t brushY, uint8_t* from, uint32_t* to, uint32_t stride, uint32_t height,
                          uint32_t x, uint32_t y, uint8_t opacity, bool copyOnly, uint32_t colour, uint32_t w,
                          uint32_t h)
{
    if (brush == nullptr || from == nullptr || to == nullptr) return;
    const Geometry gb = Geo(brushStride, brushHeight, brushX, brushY);
    const Geometry g = Geo(stride, height, x, y);
    const Extent e = Clip(w, h, {gb, g});
    const RowOps& rows = Rows();
    for (size_t r = 0; r < e.h; ++r) {
        const uint8_t* b = RowStart(brush, gb, r);
        uint8_t* s = RowStart(from, g, r);
        uint32_t* d = RowStart(to, g, r);
        // Disjoint is given byte lengths: with e.w = 100, the source row spans 100 bytes and the
        // destination row 400. The brush is tested against both rows, each with its own element
        // size.
        const bool vector = Disjoint(s, e.w, d, 4 * e.w) && ForwardSafe(s, 1, b, 1, e.w) && ForwardSafe(d, 4, b, 1, e.w);
        (vector ? rows.TransferL08ToTRC : &ScalarTransferL08ToTRC)(s, d, b, opacity, copyOnly, colour, e.w);
    }
}

void TransferToneTRCToL08(const uint8_t* brush, int, uint32_t brushStride, uint32_t brushHeight, uint32_t brushX,
                          uint32_t brushY, const uint32_t* from, uint8_t* to, uint32_t stride, uint32_t height,
                          uint32_t x, uint32_t y, uint8_t opacity, bool twoLevel, uint32_t w, uint32_t h)
{
    // A null brush or buffer ends the call before any row is touched.
    if (brush == nullptr || from == nullptr || to == nullptr) return;
    const Geometry gb = Geo(brushStride, brushHeight, brushX, brushY);
    const Geometry g = Geo(stride, height, x, y);
    const Extent e = Clip(w, h, {gb, g});
    const RowOps& rows = Rows();
    for (size_t r = 0; r < e.h; ++r) {
        const uint8_t* b = RowStart(brush, gb, r);
        const uint32_t* s = RowStart(from, g, r);
        uint8_t* d = RowStart(to, g, r);
        // The source is read-only in this direction, so only the destination is tested, once
        // against the 4-byte source and once against the brush.
        const bool vector = ForwardSafe(d, 1, s, 4, e.w) && ForwardSafe(d, 1, b, 1, e.w);
        (vector ? rows.TransferTRCToL08 : &ScalarTransferTRCToL08)(s, d, b, opacity, twoLevel, e.w);
    }
}

// The six entry points from here on only build the two geometries and fix the element type and
// direction; null checks, clipping and the row loop are in ToneRows.
void DarkerL08WithAlpha(const uint8_t* mask, uint32_t maskStride, uint32_t maskHeight, uint32_t maskX,
                        uint32_t maskY, uint8_t* buf, uint32_t stride, uint32_t height, uint32_t x, uint32_t y,
                        uint8_t opacity, uint32_t w, uint32_t h, const bool* ranges)
{
    ToneRows<uint8_t>(mask, Geo(maskStride, maskHeight, maskX, maskY), buf, Geo(stride, height, x, y), opacity, w, h,
                      ranges, true);
}

void LighterL08WithAlpha(const uint8_t* mask, uint32_t maskStride, uint32_t maskHeight, uint32_t maskX,
                         uint32_t maskY, uint8_t* buf, uint32_t stride, uint32_t height, uint32_t x, uint32_t y,
                         uint8_t opacity, uint32_t w, uint32_t h, const bool* ranges)
{
    // The closing false becomes the darker flag of ToneArgs, the only difference from
    // DarkerL08WithAlpha.
    ToneRows<uint8_t>(mask, Geo(maskStride, maskHeight, maskX, maskY), buf, Geo(stride, height, x, y), opacity, w, h,
                      ranges, false);
}

void DarkerL12WithAlpha(const uint8_t* mask, uint32_t maskStride, uint32_t maskHeight, uint32_t maskX,
                        uint32_t maskY, uint16_t* buf, uint32_t stride, uint32_t height, uint32_t x, uint32_t y,
                        uint8_t opacity, uint32_t w, uint32_t h, const bool* ranges)
{
    // The uint16_t element type selects the ToneL12 routines, while the mask stays at one byte per
    // element.
    ToneRows<uint16_t>(mask, Geo(maskStride, maskHeight, maskX, maskY), buf, Geo(stride, height, x, y), opacity, w,
                       h, ranges, true);
}

void LighterL12WithAlpha(const uint8_t* mask, uint32_t maskStride, uint32_t maskHeight, uint32_t maskX,
                         uint32_t maskY, uint16_t* buf, uint32_t stride, uint32_t height, uint32_t x, uint32_t y,
                         uint8_t opacity, uint32_t w, uint32_t h, const bool* ranges)
{
    ToneRows<uint16_t>(mask, Geo(maskStride, maskHeight, maskX, maskY), buf, Geo(stride, height, x, y), opacity, w,
                       h, ranges, false);
}

void DarkerTRCWithAlpha(const uint8_t* mask, uint32_t maskStride, uint32_t maskHeight, uint32_t maskX,
                        uint32_t maskY, uint32_t* buf, uint32_t stride, uint32_t height, uint32_t x, uint32_t y,
                        uint8_t opacity, uint32_t w, uint32_t h, const bool* ranges)
{
    // With uint32_t elements ToneRows ends in its last branch, the ToneTRC routines.
    ToneRows<uint32_t>(mask, Geo(maskStride, maskHeight, maskX, maskY), buf, Geo(stride, height, x, y), opacity, w,
                       h, ranges, true);
}

void LighterTRCWithAlpha(const uint8_t* mask, uint32_t maskStride, uint32_t maskHeight, uint32_t maskX,
                         uint32_t maskY, uint32_t* buf, uint32_t stride, uint32_t height, uint32_t x, uint32_t y,
                         uint8_t opacity, uint32_t w, uint32_t h, const bool* ranges)
{
    ToneRows<uint32_t>(mask, Geo(maskStride, maskHeight, maskX, maskY), buf, Geo(stride, height, x, y), opacity, w,
                       h, ranges, false);
}
