// The alpha-blend family, motion copies and mask application.
#include "Basic/APP/MathKit/MathKitKernels.h"
#include "Basic/APP/MathKit/detail/Clip.h"
#include "Basic/APP/MathKit/detail/RowOps.h"
#include "Basic/APP/MathKit/detail/ScalarRows.h"

using namespace mathkit::detail;

namespace {

// The traversal of a rectangle: the normal order, or one of the motion-copy orders.
struct Order {
    // Rows run from the last to the first. When a rectangle moves down inside one buffer by one
    // row, row r is written to row r + 1, so going downward would overwrite row 1 before it is
    // read; going upward reads each row first.
    bool bottomUp = false;
    // The same idea inside one row: for a move to the right in one buffer, the last element has to
    // be written first, or the copy would read elements it has just replaced.
    bool rightToLeft = false;
};

// Top to bottom and left to right. The entry points that take no motion-copy mode pass this, and
// EffectiveOrder falls back to it when the direction has no effect on the result.
constexpr Order kNormal{};

// The order of a motion-copy mode; false for a value outside 0 ... 3.
bool OrderOf(_EMotionCopyMode mode, Order& order)
{
    // The mode is read as two independent bits: bit 0 turns the rows around and bit 1 turns the
    // elements of a row around. Mode 2 is therefore right to left with the rows in normal order,
    // and mode 3 reverses both.
    const auto value = static_cast<int32_t>(mode);
    // A rejected mode leaves order untouched, and the callers then return without writing
    // anything. The cast to a signed type lets one test catch negative values too.
    if (value < 0 || value > 3) return false;
    order.bottomUp = (value & 1) != 0;
    order.rightToLeft = (value & 2) != 0;
    return true;
}

// The bytes from the first to the last element of a rectangle of e.w x e.h elements of size bytes.
struct Span {
    // Address of the first element of the clipped rectangle, not of the buffer.
    const void* start;
    // Length in bytes, including the parts of the buffer between one row's end and the next row's
    // start.
    size_t bytes;
};

// Needs a rectangle with at least one row, because e.h - 1 would wrap around for zero rows; the
// callers return on an empty extent first. Since the gaps between rows are counted in, two
// rectangles lying side by side in one buffer come out as overlapping, which costs speed but never
// correctness.
Span SpanOf(const void* buf, size_t size, const Geometry& g, const Extent& e)
{
    // Offsets count elements and are turned into bytes only at the end. If row 0 starts at element
    // 12 and the last row at element 22, a width of 3 gives end = 25; with 4-byte elements the
    // span starts at byte 48 and is (25 - 12) * 4 = 52 bytes long.
    const size_t first = RowOffset(g, 0);
    const size_t end = RowOffset(g, e.h - 1) + e.w;
    return {static_cast<const uint8_t*>(buf) + first * size, (end - first) * size};
}

// A motion copy whose destination shares no byte with its source and mask gives the same
// result in any order, and then walks memory in the order the caches stream best.
Order EffectiveOrder(const Order& order, const Span& d, const Span& s, const Span& m)
{
    // The normal order has nothing to gain, so the overlap tests are skipped.
    if (!order.bottomUp && !order.rightToLeft) return order;
    // Only overlap with the destination matters. Source and mask are both just read, so they may
    // share memory with each other without making the order visible.
    if (Disjoint(d.start, d.bytes, s.start, s.bytes) && Disjoint(d.start, d.bytes, m.start, m.bytes)) return kNormal;
    return order;
}

// Whether a row writing d may take the vector row, given one buffer it reads.
bool VectorSafe(const Order& order, const void* d, size_t dSize, const void* s, size_t sSize, size_t n)
{
    return order.rightToLeft ? OrderFree(d, dSize, s, sSize, n) : ForwardSafe(d, dSize, s, sSize, n);
}

// The blend of an 8- or 16-bit destination toward a source (or the constant t) with a weight
// from the opacity or from an 8-bit mask; gs and gm are null for a missing source or mask.
template <class T>
void BlendValues(T* dst, const Geometry& gd, const T* src, const Geometry* gs, const uint8_t* mask,
                 const Geometry* gm, T t, Weight weight, uint8_t o, bool skipZero, bool twoLevel, uint32_t w,
                 uint32_t h, Order order)
{
    // Stands in for a missing source or mask in the clip list. Its huge size and zero offsets keep
    // it from limiting the rectangle, so the extent is decided by the buffers that exist.
    const Geometry none{INT64_MAX, INT64_MAX, 0, 0};
    // One extent is used for all buffers, so the part that is blended fits each of them at once.
    // The pointers gs and gm are only followed when they are set, and they must be set whenever
    // src or mask is.
    const Extent e = Clip(w, h, {gd, gs != nullptr ? *gs : none, gm != nullptr ? *gm : none});
    // Has to come before SpanOf, which counts on there being a last row.
    if (e.Empty()) return;
    // The motion copies pass both a source and a mask, and they are the callers that ask for
    // another order. The rest pass kNormal, for which EffectiveOrder would change nothing, so a
    // missing buffer needs no span.
    if (src != nullptr && mask != nullptr) {
        order = EffectiveOrder(order, SpanOf(dst, sizeof(T), gd, e), SpanOf(src, sizeof(T), *gs, e),
                               SpanOf(mask, 1, *gm, e));
    }
    const RowOps& rows = Rows();
    for (size_t k = 0; k < e.h; ++k) {
        // With e.h = 3 and bottomUp set, k = 0, 1, 2 visits rows 2, 1, 0. Destination, source and
        // mask use the same r, so reversing changes when a row is handled but not which rows
        // belong together.
        const size_t r = order.bottomUp ? e.h - 1 - k : k;
        T* d = RowStart(dst, gd, r);
        const T* s = src != nullptr ? RowStart(src, *gs, r) : nullptr;
        const uint8_t* m = mask != nullptr ? RowStart(mask, *gm, r) : nullptr;
        // Decided anew for each row, because the distance between the buffers can differ from row
        // to row when their strides differ. The source and the mask must both pass; one unsuitable
        // overlap sends the row to the scalar code. The mask is always one byte per element here,
        // whatever T is.
        const bool vector = VectorSafe(order, d, sizeof(T), s, sizeof(T), e.w) &&
                            VectorSafe(order, d, sizeof(T), m, 1, e.w);
        // A compile-time choice, since the 8-bit and 16-bit kernels take different pointer types
        // and the wrong branch would not compile for T.
        if constexpr (sizeof(T) == 1) {
            // The vector row comes first even for a right-to-left order, as VectorSafe has then
            // shown that the direction does not matter. Otherwise the scalar template argument is
            // the step through the row, -1 or 1, and keeps the order that was asked for.
            if (vector) rows.BlendL08(d, s, t, m, weight, o, skipZero, twoLevel, e.w);
            else if (order.rightToLeft) ScalarBlendL08Dir<-1>(d, s, t, m, weight, o, skipZero, twoLevel, e.w);
            else ScalarBlendL08Dir<1>(d, s, t, m, weight, o, skipZero, twoLevel, e.w);
        } else {
            if (vector) rows.BlendL12(d, s, t, m, weight, o, skipZero, twoLevel, e.w);
            else if (order.rightToLeft) ScalarBlendL12Dir<-1>(d, s, t, m, weight, o, skipZero, twoLevel, e.w);
            else ScalarBlendL12Dir<1>(d, s, t, m, weight, o, skipZero, twoLevel, e.w);
        }
    }
}

// The blend of a colour destination toward a source (or the colour t); the mask is 8-bit, or
// 16-bit for Weight::ToneL12.
void BlendColours(uint32_t* dst, const Geometry& gd, const uint32_t* src, const Geometry* gs, const void* mask,
                  const Geometry* gm, uint32_t t, Weight weight, uint8_t o, bool alphaOnly, uint32_t w, uint32_t h,
                  Order order)
{
    const Geometry none{INT64_MAX, INT64_MAX, 0, 0};
    // The mask takes part in the clip with its own geometry, so a mask smaller than the source
    // shrinks the blended area.
    const Extent e = Clip(w, h, {gd, gs != nullptr ? *gs : none, gm != nullptr ? *gm : none});
    if (e.Empty()) return;
    // The mask comes as a void pointer, and the weight alone tells its element size. Passing
    // ToneL12 with an 8-bit mask, or another weight with a 16-bit one, would give wrong row
    // addresses and wrong overlap tests.
    const size_t maskSize = weight == Weight::ToneL12 ? 2 : 1;
    if (src != nullptr && mask != nullptr) {
        // The mask size must be the real one here: a span counted with 1 byte per element would
        // cover only half of a 16-bit mask and could miss an overlap.
        order = EffectiveOrder(order, SpanOf(dst, 4, gd, e), SpanOf(src, 4, *gs, e), SpanOf(mask, maskSize, *gm, e));
    }
    const RowOps& rows = Rows();
    for (size_t k = 0; k < e.h; ++k) {
        const size_t r = order.bottomUp ? e.h - 1 - k : k;
        uint32_t* d = RowStart(dst, gd, r);
        const uint32_t* s = src != nullptr ? RowStart(src, *gs, r) : nullptr;
        const void* m = nullptr;
        // RowStart steps in elements of the pointer's type, so the mask is cast to its true type
        // before the row is located and goes back to void for the row kernel.
        if (mask != nullptr) {
            m = maskSize == 2 ? static_cast<const void*>(RowStart(static_cast<const uint16_t*>(mask), *gm, r))
                              : static_cast<const void*>(RowStart(static_cast<const uint8_t*>(mask), *gm, r));
        }
        // The four bytes of a colour count as one element, and the mask is compared by its own
        // element size, since one destination element advances 4 bytes while the mask advances 1
        // or 2.
        const bool vector = VectorSafe(order, d, 4, s, 4, e.w) && VectorSafe(order, d, 4, m, maskSize, e.w);
        if (vector) rows.BlendTRC(d, s, t, m, weight, o, alphaOnly, e.w);
        else if (order.rightToLeft) ScalarBlendTRCDir<-1>(d, s, t, m, weight, o, alphaOnly, e.w);
        else ScalarBlendTRCDir<1>(d, s, t, m, weight, o, alphaOnly, e.w);
    }
}

// d = v where the mask selects it (the flat density kernels).
template <class T>
void SelectValues(T* dst, const Geometry& gd, const uint8_t* mask, const Geometry& gm, T v, bool inverted,
                  uint32_t w, uint32_t h)
{
    // Null buffers are turned away here, so the flat entry points pass their arguments straight
    // on. BlendValues and BlendColours make no such test for dst, and their callers have to do it.
    if (dst == nullptr || mask == nullptr) return;
    // No early return is needed for zero rows, because the loop simply does not run and no span is
    // computed.
    const Extent e = Clip(w, h, {gm, gd});
    const RowOps& rows = Rows();
    for (size_t r = 0; r < e.h; ++r) {
        T* d = RowStart(dst, gd, r);
        const uint8_t* m = RowStart(mask, gm, r);
        // Source and traversal order play no part in a selection, so one left-to-right test
        // against the mask is enough to choose between the vector and the scalar row.
        const bool vector = ForwardSafe(d, sizeof(T), m, 1, e.w);
        // The 16-bit row takes no inverted argument, so the flag acts on 8-bit destinations only;
        // the 16-bit entry point passes false.
        if constexpr (sizeof(T) == 1) {
            (vector ? rows.SelectL08 : &ScalarSelectL08)(d, m, v, inverted, e.w);
        } else {
            (vector ? rows.SelectL12 : &ScalarSelectL12)(d, m, v, e.w);
        }
    }
}

// The colour kernels with a mask of their own geometry and a constant target.
void ColourThroughMask(uint32_t colour, const uint8_t* mask, const Geometry& gm, uint32_t* dst, const Geometry& gd,
                       Weight weight, uint8_t o, bool alphaOnly, uint32_t w, uint32_t h)
{
    if (mask == nullptr || dst == nullptr) return;
    // With no source, the colour is the target for each pixel, and only the mask and the
    // destination bound the area. The address of gm stays valid because BlendColours uses it only
    // during the call.
    BlendColours(dst, gd, nullptr, nullptr, mask, &gm, colour, weight, o, alphaOnly, w, h, kNormal);
}

// One separation into another (AlphaBlendL08ToL08, AlphaBlendL12ToL12).
template <class T>
void SeparationBlend(const T* src, const Geometry& gs, const uint8_t* mask, const Geometry& gm, T* dst,
                     const Geometry& gd, uint8_t o, uint8_t everywhere, bool twoLevel, uint32_t w, uint32_t h)
{
    if (src == nullptr || dst == nullptr) return;
    // A zero in everywhere turns skipZero on, any other value turns it off. The motion copies do
    // not offer this choice and pass false.
    const bool skipZero = everywhere == 0;
    // A missing mask is allowed here, unlike in the colour kernels that take one. The weight then
    // comes from the opacity alone, and twoLevel is dropped because there is no mask for it to act
    // on.
    if (mask == nullptr) {
        BlendValues<T>(dst, gd, src, &gs, nullptr, nullptr, 0, Weight::Opacity, o, skipZero, false, w, h, kNormal);
    } else {
        BlendValues<T>(dst, gd, src, &gs, mask, &gm, 0, Weight::Mask, o, skipZero, twoLevel, w, h, kNormal);
    }
}

// Shared by the 8-bit and 16-bit motion copies. It differs from SeparationBlend in that a mask is
// required and the traversal follows the mode.
template <class T>
void MotionCopy(const T* src, const Geometry& gs, const uint8_t* mask, const Geometry& gm, T* dst, const Geometry& gd,
                uint8_t o, bool twoLevel, uint32_t w, uint32_t h, _EMotionCopyMode mode)
{
    Order order;
    // OrderOf is evaluated last and fills order as a side effect of the test, so past this line
    // order is valid.
    if (src == nullptr || mask == nullptr || dst == nullptr || !OrderOf(mode, order)) return;
    BlendValues<T>(dst, gd, src, &gs, mask, &gm, 0, Weight::Mask, o, false, twoLevel, w, h, order);
}

}  // namespace

// The weight is built from each source pixel's own alpha together with the opacity, so no mask or
// mask geometry is passed. The unnamed last parameter has no effect, here or in the other kernels
// that leave it unnamed.
void AlphaBlendTRCToTRC(const uint32_t* src, uint32_t srcStride, uint32_t srcHeight, uint32_t srcX, uint32_t srcY,
                        uint32_t* dst, uint32_t dstStride, uint32_t dstHeight, uint32_t dstX, uint32_t dstY,
                        uint8_t opacity, uint32_t w, uint32_t h, bool)
{
    if (src == nullptr || dst == nullptr) return;
    const Geometry gs = Geo(srcStride, srcHeight, srcX, srcY);
    BlendColours(dst, Geo(dstStride, dstHeight, dstX, dstY), src, &gs, nullptr, nullptr, 0, Weight::SourceAlpha,
                 opacity, false, w, h, kNormal);
}

// Same path as AlphaBlendTRCToTRC except for Weight::Opacity, which gives the whole rectangle one
// weight and leaves the source alpha out of it.
void AlphaBlendTRCToTRCNoAlpha(const uint32_t* src, uint32_t srcStride, uint32_t srcHeight, uint32_t srcX,
                               uint32_t srcY, uint32_t* dst, uint32_t dstStride, uint32_t dstHeight,
                               uint32_t dstX, uint32_t dstY, uint8_t opacity, uint32_t w, uint32_t h, bool)
{
    if (src == nullptr || dst == nullptr) return;
    const Geometry gs = Geo(srcStride, srcHeight, srcX, srcY);
    BlendColours(dst, Geo(dstStride, dstHeight, dstX, dstY), src, &gs, nullptr, nullptr, 0, Weight::Opacity,
                 opacity, false, w, h, kNormal);
}

// A second name for the same operation. The value of exact is handed on but ends in an unnamed
// parameter, so both values give the same result.
void AlphaBlendTRCNoAlphaToTRC(const uint32_t* src, uint32_t srcStride, uint32_t srcHeight, uint32_t srcX,
                               uint32_t srcY, uint32_t* dst, uint32_t dstStride, uint32_t dstHeight,
                               uint32_t dstX, uint32_t dstY, uint8_t opacity, uint32_t w, uint32_t h, bool exact)
{
    AlphaBlendTRCToTRCNoAlpha(src, srcStride, srcHeight, srcX, srcY, dst, dstStride, dstHeight, dstX, dstY, opacity,
                              w, h, exact);
}

// The mask must be laid out exactly like the source: the same stride, height and start position in
// elements. That is why gs is passed for both buffers.
void AlphaBlendTRCWithAlphaBufferToTRC(const uint32_t* src, const uint8_t* mask, uint32_t srcStride,
                                       uint32_t srcHeight, uint32_t srcX, uint32_t srcY, uint32_t* dst,
                                       uint32_t dstStride, uint32_t dstHeight, uint32_t dstX, uint32_t dstY,
                                       uint8_t opacity, uint32_t w, uint32_t h, bool)
{
    if (src == nullptr || mask == nullptr || dst == nullptr) return;
    const Geometry gs = Geo(srcStride, srcHeight, srcX, srcY);
    BlendColours(dst, Geo(dstStride, dstHeight, dstX, dstY), src, &gs, mask, &gs, 0, Weight::Mask, opacity, false,
                 w, h, kNormal);
}

// The overload for a mask with its own stride and position, as when a small mask is laid over part
// of a larger source.
void AlphaBlendTRCWithAlphaBufferToTRC(const uint32_t* src, uint32_t srcStride, uint32_t srcHeight, uint32_t srcX,
                                       uint32_t srcY, const uint8_t* mask, uint32_t maskStride,
                                       uint32_t maskHeight, uint32_t maskX, uint32_t maskY, uint32_t* dst,
                                       uint32_t dstStride, uint32_t dstHeight, uint32_t dstX, uint32_t dstY,
                                       uint8_t opacity, uint32_t w, uint32_t h, bool)
{
    if (src == nullptr || mask == nullptr || dst == nullptr) return;
    // The mask is clipped against as well, so that a small mask is never read past its end.
    const Geometry gs = Geo(srcStride, srcHeight, srcX, srcY);
    const Geometry gm = Geo(maskStride, maskHeight, maskX, maskY);
    BlendColours(dst, Geo(dstStride, dstHeight, dstX, dstY), src, &gs, mask, &gm, 0, Weight::Mask, opacity, false,
                 w, h, kNormal);
}

// Null checks are left to ColourThroughMask. Here the 8-bit tone itself acts as the mask that
// brings in the colour.
void AlphaBlendL08ToTRC(const uint8_t* mask, uint32_t maskStride, uint32_t maskHeight, uint32_t maskX,
                        uint32_t maskY, uint32_t colour, uint32_t* dst, uint32_t dstStride, uint32_t dstHeight,
                        uint32_t dstX, uint32_t dstY, uint8_t opacity, uint32_t w, uint32_t h, bool)
{
    ColourThroughMask(colour, mask, Geo(maskStride, maskHeight, maskX, maskY), dst,
                      Geo(dstStride, dstHeight, dstX, dstY), Weight::Mask, opacity, false, w, h);
}

// Differs from AlphaBlendL08ToTRC only in the weight, so low mask values bring in more of the
// colour.
void AlphaBlendL08ToTRCInverted(const uint8_t* mask, uint32_t maskStride, uint32_t maskHeight, uint32_t maskX,
                                uint32_t maskY, uint32_t colour, uint32_t* dst, uint32_t dstStride,
                                uint32_t dstHeight, uint32_t dstX, uint32_t dstY, uint8_t opacity, uint32_t w,
                                uint32_t h, bool)
{
    ColourThroughMask(colour, mask, Geo(maskStride, maskHeight, maskX, maskY), dst,
                      Geo(dstStride, dstHeight, dstX, dstY), Weight::MaskInverted, opacity, false, w, h);
}

void AlphaBlendL12ToTRC(const uint16_t* src, uint32_t srcStride, uint32_t srcHeight, uint32_t srcX,
                        uint32_t srcY, uint32_t colour, uint32_t* dst, uint32_t dstStride, uint32_t dstHeight,
                        uint32_t dstX, uint32_t dstY, uint8_t opacity, uint32_t w, uint32_t h, bool)
{
    // ColourThroughMask takes 8-bit masks only, so this kernel checks its own pointers and calls
    // BlendColours directly.
    if (src == nullptr || dst == nullptr) return;
    // The 12-bit value is scaled to the weight as the other 12-bit conversions do (shift by 4),
    // so that 4095 is a full weight.
    const Geometry gs = Geo(srcStride, srcHeight, srcX, srcY);
    // The 16-bit tone goes in as the mask and the source stays null. Weight::ToneL12 is what makes
    // BlendColours step through it in 2-byte elements. By the shift, 4095 gives 255 and 2048 gives
    // 128.
    BlendColours(dst, Geo(dstStride, dstHeight, dstX, dstY), nullptr, nullptr, src, &gs, colour, Weight::ToneL12,
                 opacity, false, w, h, kNormal);
}

void AlphaBlendColorWithConstAlphaToTRC(uint32_t colour, uint32_t* dst, uint32_t stride, uint32_t height,
                                        uint32_t x, uint32_t y, uint32_t w, uint32_t h, bool)
{
    if (dst == nullptr) return;
    // The opacity is the top byte of the colour: 0x80FF0000 blends with an opacity of 0x80 = 128.
    // With neither source nor mask, only the destination bounds the rectangle.
    BlendColours(dst, Geo(stride, height, x, y), nullptr, nullptr, nullptr, nullptr, colour, Weight::Opacity,
                 static_cast<uint8_t>(colour >> 24), false, w, h, kNormal);
}

// Gives the same result as AlphaBlendL08ToTRC for the same values; only the order of the
// parameters differs. A change to one should be weighed against the other.
void AlphaBlendColorToTRC(uint32_t colour, const uint8_t* mask, uint32_t maskStride, uint32_t maskHeight,
                          uint32_t maskX, uint32_t maskY, uint32_t* dst, uint32_t dstStride, uint32_t dstHeight,
                          uint32_t dstX, uint32_t dstY, uint8_t opacity, uint32_t w, uint32_t h, bool)
{
    ColourThroughMask(colour, mask, Geo(maskStride, maskHeight, maskX, maskY), dst,
                      Geo(dstStride, dstHeight, dstX, dstY), Weight::Mask, opacity, false, w, h);
}

void AlphaBlendColorToTRCInverted(uint32_t colour, const uint8_t* mask, uint32_t maskStride,
                                  uint32_t maskHeight, uint32_t maskX, uint32_t maskY, uint32_t* dst,
                                  uint32_t dstStride, uint32_t dstHeight, uint32_t dstX, uint32_t dstY,
                                  uint8_t opacity, uint32_t w, uint32_t h, bool)
{
    ColourThroughMask(colour, mask, Geo(maskStride, maskHeight, maskX, maskY), dst,
                      Geo(dstStride, dstHeight, dstX, dstY), Weight::MaskInverted, opacity, false, w, h);
}

// Weight::MaskFlat replaces Weight::Mask, but the opacity still takes part, unlike in the flat
// density kernels, which have no opacity parameter.
void AlphaBlendColorToTRCFlat(uint32_t colour, const uint8_t* mask, uint32_t maskStride, uint32_t maskHeight,
                              uint32_t maskX, uint32_t maskY, uint32_t* dst, uint32_t dstStride,
                              uint32_t dstHeight, uint32_t dstX, uint32_t dstY, uint8_t opacity, uint32_t w,
                              uint32_t h, bool)
{
    ColourThroughMask(colour, mask, Geo(maskStride, maskHeight, maskX, maskY), dst,
                      Geo(dstStride, dstHeight, dstX, dstY), Weight::MaskFlat, opacity, false, w, h);
}

void AlphaBlendAlphaToTRC(uint8_t value, const uint8_t* mask, uint32_t maskStride, uint32_t maskHeight,
                          uint32_t maskX, uint32_t maskY, uint32_t* dst, uint32_t dstStride, uint32_t dstHeight,
                          uint32_t dstX, uint32_t dstY, uint8_t opacity, uint32_t w, uint32_t h, bool)
{
    // The value is placed in the alpha byte, so 0x40 becomes 0x40000000, and alphaOnly is set,
    // which no other colour kernel here does. The cast comes before the shift because a uint8_t
    // would be promoted to a signed int, where values from 0x80 up do not fit after a shift by 24.
    ColourThroughMask(static_cast<uint32_t>(value) << 24, mask, Geo(maskStride, maskHeight, maskX, maskY), dst,
                      Geo(dstStride, dstHeight, dstX, dstY), Weight::Mask, opacity, true, w, h);
}

void AlphaBlendDensityToL08(uint8_t density, const uint8_t* mask, uint32_t maskStride, uint32_t maskHeight,
                            uint32_t maskX, uint32_t maskY, uint8_t* dst, uint32_t dstStride, uint32_t dstHeight,
                            uint32_t dstX, uint32_t dstY, uint8_t opacity, uint32_t w, uint32_t h, bool)
{
    // The density is the constant target t of BlendValues, so the source and its geometry are
    // null. The mask has to be present, as Weight::Mask reads it for each element.
    if (mask == nullptr || dst == nullptr) return;
    const Geometry gm = Geo(maskStride, maskHeight, maskX, maskY);
    BlendValues<uint8_t>(dst, Geo(dstStride, dstHeight, dstX, dstY), nullptr, nullptr, mask, &gm, density,
                         Weight::Mask, opacity, false, false, w, h, kNormal);
}

// As AlphaBlendDensityToL08, with the weight taken from the inverted mask.
void AlphaBlendDensityToL08Inverted(uint8_t density, const uint8_t* mask, uint32_t maskStride,
                                    uint32_t maskHeight, uint32_t maskX, uint32_t maskY, uint8_t* dst,
                                    uint32_t dstStride, uint32_t dstHeight, uint32_t dstX, uint32_t dstY,
                                    uint8_t opacity, uint32_t w, uint32_t h, bool)
{
    if (mask == nullptr || dst == nullptr) return;
    const Geometry gm = Geo(maskStride, maskHeight, maskX, maskY);
    BlendValues<uint8_t>(dst, Geo(dstStride, dstHeight, dstX, dstY), nullptr, nullptr, mask, &gm, density,
                         Weight::MaskInverted, opacity, false, false, w, h, kNormal);
}

// The destination and density are 16-bit while the mask stays 8-bit, so both strides count
// elements of their own buffer, not bytes.
void AlphaBlendDensityToL12(uint16_t density, const uint8_t* mask, uint32_t maskStride, uint32_t maskHeight,
                            uint32_t maskX, uint32_t maskY, uint16_t* dst, uint32_t dstStride,
                            uint32_t dstHeight, uint32_t dstX, uint32_t dstY, uint8_t opacity, uint32_t w,
                            uint32_t h, bool)
{
    if (mask == nullptr || dst == nullptr) return;
    const Geometry gm = Geo(maskStride, maskHeight, maskX, maskY);
    BlendValues<uint16_t>(dst, Geo(dstStride, dstHeight, dstX, dstY), nullptr, nullptr, mask, &gm, density,
                          Weight::Mask, opacity, false, false, w, h, kNormal);
}

void AlphaBlendDensityToL12Inverted(uint16_t density, const uint8_t* mask, uint32_t maskStride,
                                    uint32_t maskHeight, uint32_t maskX, uint32_t maskY, uint16_t* dst,
                                    uint32_t dstStride, uint32_t dstHeight, uint32_t dstX, uint32_t dstY,
                                    uint8_t opacity, uint32_t w, uint32_t h, bool)
{
    if (mask == nullptr || dst == nullptr) return;
    const Geometry gm = Geo(maskStride, maskHeight, maskX, maskY);
    BlendValues<uint16_t>(dst, Geo(dstStride, dstHeight, dstX, dstY), nullptr, nullptr, mask, &gm, density,
                          Weight::MaskInverted, opacity, false, false, w, h, kNormal);
}

void AlphaBlendDensityToL08Flat(uint8_t density, const uint8_t* mask, uint32_t maskStride, uint32_t maskHeight,
                                uint32_t maskX, uint32_t maskY, uint8_t* dst, uint32_t dstStride,
                                uint32_t dstHeight, uint32_t dstX, uint32_t dstY, uint32_t w, uint32_t h)
{
    // A selected element is replaced by the density rather than blended toward it, so the old
    // value has no influence there and elements that are not selected stay as they are.
    SelectValues<uint8_t>(dst, Geo(dstStride, dstHeight, dstX, dstY), mask, Geo(maskStride, maskHeight, maskX, maskY),
                          density, false, w, h);
}

void AlphaBlendDensityToL08FlatInverted(uint8_t density, const uint8_t* mask, uint32_t maskStride,
                                        uint32_t maskHeight, uint32_t maskX, uint32_t maskY, uint8_t* dst,
                                        uint32_t dstStride, uint32_t dstHeight, uint32_t dstX, uint32_t dstY,
                                        uint32_t w, uint32_t h)
{
    // The flag true swaps the selection: the elements that AlphaBlendDensityToL08Flat would leave
    // alone are the ones written.
    SelectValues<uint8_t>(dst, Geo(dstStride, dstHeight, dstX, dstY), mask, Geo(maskStride, maskHeight, maskX, maskY),
                          density, true, w, h);
}

void AlphaBlendDensityToL12Flat(uint16_t density, const uint8_t* mask, uint32_t maskStride, uint32_t maskHeight,
                                uint32_t maskX, uint32_t maskY, uint16_t* dst, uint32_t dstStride,
                                uint32_t dstHeight, uint32_t dstX, uint32_t dstY, uint32_t w, uint32_t h)
{
    SelectValues<uint16_t>(dst, Geo(dstStride, dstHeight, dstX, dstY), mask,
                           Geo(maskStride, maskHeight, maskX, maskY), density, false, w, h);
}

void AlphaBlendL08ToL08(const uint8_t* src, const uint8_t* mask, uint32_t srcStride, uint32_t srcHeight,
                        uint32_t srcX, uint32_t srcY, uint8_t* dst, uint32_t dstStride, uint32_t dstHeight,
                        uint32_t dstX, uint32_t dstY, uint8_t opacity, uint8_t everywhere, bool twoLevel,
                        uint32_t w, uint32_t h, bool)
{
    // One geometry serves source and mask, so they must share their layout. The mask may be null,
    // in which case its geometry is not used.
    const Geometry gs = Geo(srcStride, srcHeight, srcX, srcY);
    SeparationBlend<uint8_t>(src, gs, mask, gs, dst, Geo(dstStride, dstHeight, dstX, dstY), opacity, everywhere,
                             twoLevel, w, h);
}

void AlphaBlendL08ToL08(const uint8_t* src, uint32_t srcStride, uint32_t srcHeight, uint32_t srcX, uint32_t srcY,
                        const uint8_t* mask, uint32_t maskStride, uint32_t maskHeight, uint32_t maskX,
                        uint32_t maskY, uint8_t* dst, uint32_t dstStride, uint32_t dstHeight, uint32_t dstX,
                        uint32_t dstY, uint8_t opacity, uint8_t everywhere, bool twoLevel, uint32_t w,
                        uint32_t h, bool)
{
    // The order of the geometries follows the buffers: source, mask, destination. A null mask is
    // accepted here too, and its stride and position then have no influence.
    SeparationBlend<uint8_t>(src, Geo(srcStride, srcHeight, srcX, srcY), mask,
                             Geo(maskStride, maskHeight, maskX, maskY), dst, Geo(dstStride, dstHeight, dstX, dstY),
                             opacity, everywhere, twoLevel, w, h);
}

void AlphaBlendL12ToL12(const uint16_t* src, const uint8_t* mask, uint32_t srcStride, uint32_t srcHeight,
                        uint32_t srcX, uint32_t srcY, uint16_t* dst, uint32_t dstStride, uint32_t dstHeight,
                        uint32_t dstX, uint32_t dstY, uint8_t opacity, uint8_t everywhere, bool twoLevel,
                        uint32_t w, uint32_t h, bool)
{
    const Geometry gs = Geo(srcStride, srcHeight, srcX, srcY);
    // The 16-bit twin of the 8-bit overload with a shared layout; only the element type changes,
    // and the mask stays 8-bit.
    SeparationBlend<uint16_t>(src, gs, mask, gs, dst, Geo(dstStride, dstHeight, dstX, dstY), opacity, everywhere,
                              twoLevel, w, h);
}

void AlphaBlendL12ToL12(const uint16_t* src, uint32_t srcStride, uint32_t srcHeight, uint32_t srcX,
                        uint32_t srcY, const uint8_t* mask, uint32_t maskStride, uint32_t maskHeight,
                        uint32_t maskX, uint32_t maskY, uint16_t* dst, uint32_t dstStride, uint32_t dstHeight,
                        uint32_t dstX, uint32_t dstY, uint8_t opacity, uint8_t everywhere, bool twoLevel,
                        uint32_t w, uint32_t h, bool)
{
    SeparationBlend<uint16_t>(src, Geo(srcStride, srcHeight, srcX, srcY), mask,
                              Geo(maskStride, maskHeight, maskX, maskY), dst, Geo(dstStride, dstHeight, dstX, dstY),
                              opacity, everywhere, twoLevel, w, h);
}

void MotionCopyL08ToL08(const uint8_t* src, uint32_t srcStride, uint32_t srcHeight, uint32_t srcX, uint32_t srcY,
                        const uint8_t* mask, uint32_t maskStride, uint32_t maskHeight, uint32_t maskX,
                        uint32_t maskY, uint8_t* dst, uint32_t dstStride, uint32_t dstHeight, uint32_t dstX,
                        uint32_t dstY, uint8_t opacity, bool twoLevel, uint32_t w, uint32_t h,
                        _EMotionCopyMode mode, bool)
{
    // Source and destination may lie in the same buffer, provided the mode fits the direction of
    // the move: bit 0 for a move down, bit 1 for a move to the right in the same rows.
    MotionCopy<uint8_t>(src, Geo(srcStride, srcHeight, srcX, srcY), mask, Geo(maskStride, maskHeight, maskX, maskY),
                        dst, Geo(dstStride, dstHeight, dstX, dstY), opacity, twoLevel, w, h, mode);
}

void MotionCopyL12ToL12(const uint16_t* src, uint32_t srcStride, uint32_t srcHeight, uint32_t srcX,
                        uint32_t srcY, const uint8_t* mask, uint32_t maskStride, uint32_t maskHeight,
                        uint32_t maskX, uint32_t maskY, uint16_t* dst, uint32_t dstStride, uint32_t dstHeight,
                        uint32_t dstX, uint32_t dstY, uint8_t opacity, bool twoLevel, uint32_t w, uint32_t h,
                        _EMotionCopyMode mode, bool)
{
    MotionCopy<uint16_t>(src, Geo(srcStride, srcHeight, srcX, srcY), mask, Geo(maskStride, maskHeight, maskX, maskY),
                         dst, Geo(dstStride, dstHeight, dstX, dstY), opacity, twoLevel, w, h, mode);
}

void MotionCopyTRCWithAlphaBufferToTRC(const uint32_t* src, uint32_t srcStride, uint32_t srcHeight,
                                       uint32_t srcX, uint32_t srcY, const uint8_t* mask, uint32_t maskStride,
                                       uint32_t maskHeight, uint32_t maskX, uint32_t maskY, uint32_t* dst,
                                       uint32_t dstStride, uint32_t dstHeight, uint32_t dstX, uint32_t dstY,
                                       uint8_t opacity, uint32_t w, uint32_t h, _EMotionCopyMode mode, bool)
{
    Order order;
    // The same gate as in MotionCopy, repeated because the colour path uses BlendColours and not
    // the template. A mode outside the range leaves the destination unchanged.
    if (src == nullptr || mask == nullptr || dst == nullptr || !OrderOf(mode, order)) return;
    const Geometry gs = Geo(srcStride, srcHeight, srcX, srcY);
    const Geometry gm = Geo(maskStride, maskHeight, maskX, maskY);
    BlendColours(dst, Geo(dstStride, dstHeight, dstX, dstY), src, &gs, mask, &gm, 0, Weight::Mask, opacity, false,
                 w, h, order);
}

void ApplyAlphaToL08(uint8_t* buf, const uint8_t* mask, uint32_t stride, uint32_t height, uint32_t x, uint32_t y,
                     uint8_t opacity, bool twoLevel, uint32_t w, uint32_t h, bool)
{
    // The buffer is both input and output, so each call changes the values again; applying the
    // same mask twice is not the same as applying it once.
    if (buf == nullptr || mask == nullptr) return;
    const Geometry g = Geo(stride, height, x, y);
    // Buffer and mask share one geometry, so a single clip bounds both.
    const Extent e = Clip(w, h, {g});
    const RowOps& rows = Rows();
    for (size_t r = 0; r < e.h; ++r) {
        uint8_t* p = RowStart(buf, g, r);
        // The mask may overlap the buffer; the ForwardSafe test is made for each row and picks the
        // scalar row when the vector one could read mask bytes already overwritten.
        const uint8_t* m = RowStart(mask, g, r);
        (ForwardSafe(p, 1, m, 1, e.w) ? rows.ApplyAlphaL08 : &ScalarApplyAlphaL08)(p, m, opacity, twoLevel, e.w);
    }
}

// The 16-bit form has no twoLevel choice. Stride and x count elements, so the same numbers address
// 2-byte values in the buffer and 1-byte values in the mask.
void ApplyAlphaToL12(uint16_t* buf, const uint8_t* mask, uint32_t stride, uint32_t height, uint32_t x,
                     uint32_t y, uint8_t opacity, uint32_t w, uint32_t h, bool)
{
    if (buf == nullptr || mask == nullptr) return;
    const Geometry g = Geo(stride, height, x, y);
    const Extent e = Clip(w, h, {g});
    const RowOps& rows = Rows();
    for (size_t r = 0; r < e.h; ++r) {
        uint16_t* p = RowStart(buf, g, r);
        const uint8_t* m = RowStart(mask, g, r);
        (ForwardSafe(p, 2, m, 1, e.w) ? rows.ApplyAlphaL12 : &ScalarApplyAlphaL12)(p, m, opacity, e.w);
    }
}

// Works on one plain run without geometry or clipping, so the caller must make sure that both
// buffers hold n elements.
void PostApplyAlpha(const uint8_t* mask, uint8_t* buf, uint32_t n)
{
    if (mask == nullptr || buf == nullptr) return;
    (ForwardSafe(buf, 1, mask, 1, n) ? Rows().PostAlphaL08 : &ScalarPostAlphaL08)(buf, mask, n);
}

// Here n counts elements, not bytes: for n = 100 the mask supplies 100 bytes and the buffer covers
// 200. The overlap test gets both sizes for that reason.
void PostApplyAlpha(const uint8_t* mask, uint16_t* buf, uint32_t n)
{
    if (mask == nullptr || buf == nullptr) return;
    (ForwardSafe(buf, 2, mask, 1, n) ? Rows().PostAlphaL12 : &ScalarPostAlphaL12)(buf, mask, n);
}
