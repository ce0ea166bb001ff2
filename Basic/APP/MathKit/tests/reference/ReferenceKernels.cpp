// The reference drivers: every kernel as a pixel-by-pixel walk over its clipped rectangle.
#include "Basic/APP/MathKit/tests/reference/ReferenceKernels.h"

#include <algorithm>
#include <cstddef>

#include "Basic/APP/MathKit/tests/reference/Reference.h"

namespace ref {

namespace {

// Where a rectangle sits inside one buffer: stride and height are the buffer's full extent, x and
// y the rectangle's corner in it. Stride counts elements of the buffer's own type, not bytes,
// since At uses it to index typed pointers. The fields are 64-bit so that sums and products of the
// callers' 32-bit arguments do not wrap.
struct G {
    int64_t stride;
    int64_t height;
    int64_t x;
    int64_t y;
};

// Widens the four unsigned arguments to int64_t before any arithmetic is done on them. With 32-bit
// values, an x near the top of the range plus a width would wrap to a small number and slip past
// the clipping in Cut.
G Of(uint32_t stride, uint32_t height, uint32_t x, uint32_t y)
{
    return {stride, height, x, y};
}

// Element index of pixel (c, r) of the rectangle.
size_t At(const G& g, int64_t c, int64_t r)
{
    // The product is formed in 64 bits and only the finished index is narrowed to size_t. With
    // stride 10, x = 2 and y = 3, pixel (1, 1) is element (3 + 1) * 10 + 2 + 1 = 43. Nothing is
    // checked here: c and r must come from a rectangle that Cut has clipped against this same
    // buffer.
    return static_cast<size_t>((g.y + r) * g.stride + g.x + c);
}

// Width and height left after clipping. Span turns a negative extent into 0, so a rectangle lying
// outside one of its buffers becomes empty and the loops in Visit do not run.
struct Rect {
    int64_t w;
    int64_t h;
};

// Clips one requested size against every buffer the kernel touches, so that a single (c, r) is
// valid in all of them. Columns are cut by strides and x origins, rows by heights and y origins.
// For w = 10 with stride 8 at x = 3 and stride 20 at x = 17, the first buffer leaves 8 - 3 = 5
// columns and the second then leaves 20 - 17 = 3.
Rect Cut(int64_t w, int64_t h, std::initializer_list<G> buffers)
{
    // Room for four buffers. The loop below does not check the count, so a kernel that passes more
    // than four must enlarge these arrays first; the present callers pass at most three.
    int64_t sizes[4];
    int64_t origins[4];
    int64_t heights[4];
    int64_t rows[4];
    int n = 0;
    for (const G& g : buffers) {
        sizes[n] = g.stride;
        origins[n] = g.x;
        heights[n] = g.height;
        rows[n] = g.y;
        ++n;
    }
    return {Span(w, n, sizes, origins), Span(h, n, heights, rows)};
}

// Visits the rectangle's pixels in the order of a motion-copy mode (0: the normal order).
template <class F>
void Visit(const Rect& e, int mode, F&& f)
{
    // MotionIndex translates the k-th step into the row or column to visit, rows outside and
    // columns inside. Each pixel is finished before the next begins, so when source and
    // destination overlap, later steps read what earlier ones wrote and the order becomes part of
    // the result. For the kernels that pass mode 0 with separate buffers the order does not show.
    for (int64_t kr = 0; kr < e.h; ++kr) {
        const int64_t r = MotionIndex(mode, true, kr, e.h);
        for (int64_t kc = 0; kc < e.w; ++kc) f(MotionIndex(mode, false, kc, e.w), r);
    }
}

// Reads exactly three flags in the order low, middle, high, so the caller's array must hold at
// least three. There is no null check: the kernels call this inside the per-pixel lambda, which
// runs only after Tone has rejected a null array.
Ranges RangesOf(const bool* r)
{
    return {r[0], r[1], r[2]};
}

// Division rounding toward minus infinity, for a positive b. C++ truncates toward zero, so -3 / 8
// gives 0 with remainder -3 and the correction makes it -1; -8 / 8 has no remainder and stays -1.
// Without the correction, the cells on both sides of zero would share number 0 and merge into one
// of double width.
int64_t FloorDiv(int64_t a, int64_t b)
{
    int64_t q = a / b;
    if (a % b != 0 && a < 0) --q;
    return q;
}

// The blend of one 8- or 16-bit separation into another (AlphaBlendL08ToL08 / L12ToL12).
template <class T>
void SeparationBlend(const T* src, const G& gs, const uint8_t* mask, const G& gm, T* dst, const G& gd, int o,
                     int everywhere, bool twoLevel, uint32_t w, uint32_t h, int full)
{
    // Only source and destination are required. A null mask is a valid input here, unlike in
    // MotionCopy, and selects the unmasked path below.
    if (src == nullptr || dst == nullptr) return;
    // Without a mask its geometry must not take part in the clipping, or the extent of a buffer
    // that does not exist would shrink the rectangle.
    const Rect e = mask != nullptr ? Cut(w, h, {gs, gd, gm}) : Cut(w, h, {gs, gd});
    Visit(e, 0, [&](int64_t c, int64_t r) {
        // The source value is copied before the destination is written, and both are widened to
        // int, so the difference in Blend can go negative without wrapping.
        const int s = src[At(gs, c, r)];
        T& d = dst[At(gd, c, r)];
        // With everywhere equal to 0, an empty source pixel leaves the destination as it is. With
        // any other value the zero is blended in like a density and pulls the destination down: at
        // weight 255 it erases it.
        if (everywhere == 0 && s == 0) return;
        // The unmasked path uses the opacity itself as the weight and returns before the two-level
        // step, so twoLevel has no effect without a mask.
        if (mask == nullptr) {
            d = static_cast<T>(Blend(d, s, WeightConstant(o)));
            return;
        }
        // The mask byte is scaled by the opacity first and the result truncated, then the blend
        // truncates again. For d = 100, s = 200, mask 128 and o = 255 the weight is 128 and the
        // value 100 + trunc(12800 / 255) = 150. Merging the two divisions into one would change
        // some results by a step.
        int v = Blend(d, s, WeightMask(mask[At(gm, c, r)], o));
        // The threshold applies to the blended value, not to the source. The 150 above becomes
        // full, while d = 0 and s = 1 at weight 128 blend to trunc(128 / 255) = 0 and stay empty.
        if (twoLevel) v = TwoLevel(v, full);
        d = static_cast<T>(v);
    });
}

// The masked blend of SeparationBlend with a selectable traversal order and two differences: the
// mask is mandatory, and empty source pixels are blended instead of skipped, so they lower the
// destination. The full argument is the value that two-level output uses for a set pixel, 255 or
// 4095 in the callers.
template <class T>
void MotionCopy(const T* src, const G& gs, const uint8_t* mask, const G& gm, T* dst, const G& gd, int o,
                bool twoLevel, uint32_t w, uint32_t h, _EMotionCopyMode mode, int full)
{
    // The mode is compared as an int so that values outside the four accepted ones, negative ones
    // included, can be refused. Such a call returns with the destination unchanged.
    const int m = static_cast<int>(mode);
    if (src == nullptr || mask == nullptr || dst == nullptr || m < 0 || m > 3) return;
    Visit(Cut(w, h, {gs, gm, gd}), m, [&](int64_t c, int64_t r) {
        // Source, mask and destination are read afresh at each step, not from a snapshot. That is
        // what makes the visiting order matter when src and dst point into the same buffer.
        T& d = dst[At(gd, c, r)];
        const int s = src[At(gs, c, r)];
        int v = Blend(d, s, WeightMask(mask[At(gm, c, r)], o));
        if (twoLevel) v = TwoLevel(v, full);
        d = static_cast<T>(v);
    });
}

// A constant density into an 8- or 16-bit destination through a mask with a weight form.
template <class T, class Weight>
void DensityBlend(int density, const uint8_t* mask, const G& gm, T* dst, const G& gd, uint32_t w, uint32_t h,
                  Weight weight)
{
    // The weight callable turns a mask byte into a blend weight and carries the opacity with it,
    // which is why no opacity appears in the parameter list. Its result has to stay within 0 to
    // 255 for the blend to end between the old value and the density.
    if (mask == nullptr || dst == nullptr) return;
    Visit(Cut(w, h, {gm, gd}), 0, [&](int64_t c, int64_t r) {
        T& d = dst[At(gd, c, r)];
        d = static_cast<T>(Blend(d, density, weight(mask[At(gm, c, r)])));
    });
}

// Stores the density unblended where the mask selects a pixel and leaves the others untouched.
// There is no opacity, and the size of a nonzero mask byte plays no part: 1 selects as fully as
// 255.
template <class T>
void DensityFlat(int density, const uint8_t* mask, const G& gm, T* dst, const G& gd, uint32_t w, uint32_t h,
                 bool inverted)
{
    if (mask == nullptr || dst == nullptr) return;
    Visit(Cut(w, h, {gm, gd}), 0, [&](int64_t c, int64_t r) {
        // Comparing two bools with != acts as an exclusive or. With inverted false the nonzero
        // mask pixels are written; with inverted true the zero ones are. The two settings
        // therefore split the rectangle between them with no pixel in common.
        if ((mask[At(gm, c, r)] != 0) != inverted) dst[At(gd, c, r)] = static_cast<T>(density);
    });
}

// A constant colour into a colour destination through a mask with a weight form.
template <class Weight>
void ColourBlend(uint32_t colour, const uint8_t* mask, const G& gm, uint32_t* dst, const G& gd, uint32_t w,
                 uint32_t h, Weight weight)
{
    // The colour counterpart of DensityBlend. BlendColour moves only blue, green and red, so the
    // destination keeps its alpha byte and the top byte of the colour argument has no influence on
    // the result.
    if (mask == nullptr || dst == nullptr) return;
    Visit(Cut(w, h, {gm, gd}), 0, [&](int64_t c, int64_t r) {
        uint32_t& d = dst[At(gd, c, r)];
        d = BlendColour(d, colour, weight(mask[At(gm, c, r)]));
    });
}

// In-place walk for the Darker and Lighter kernels: f receives the current value and the mask
// byte, and its result replaces the value. A zero mask byte is handed to f like any other, so what
// happens to unmasked pixels is decided by the formula, not here.
template <class T, class F>
void Tone(const uint8_t* mask, const G& gm, T* buf, const G& g, uint32_t w, uint32_t h, const bool* ranges, F f)
{
    // The ranges array is not used by this function itself, but the callers' lambdas read it for
    // each pixel. This test is what keeps them from reading through a null pointer.
    if (mask == nullptr || buf == nullptr || ranges == nullptr) return;
    Visit(Cut(w, h, {gm, g}), 0, [&](int64_t c, int64_t r) {
        T& p = buf[At(g, c, r)];
        p = static_cast<T>(f(p, mask[At(gm, c, r)]));
    });
}

// Applies f to each pixel independently. Since a destination pixel depends only on the source
// pixel at the same (c, r), passing the same buffer and geometry twice is a valid in-place
// conversion, and several kernels below do so. The cast to D keeps only the low bits, so f should
// return values that fit the destination type.
template <class S, class D, class F>
void Convert(const S* src, const G& gs, D* dst, const G& gd, uint32_t w, uint32_t h, F f)
{
    if (src == nullptr || dst == nullptr) return;
    Visit(Cut(w, h, {gs, gd}), 0, [&](int64_t c, int64_t r) { dst[At(gd, c, r)] = static_cast<D>(f(src[At(gs, c, r)])); });
}

}  // namespace

// Stores the 32-bit value whole, alpha byte included, unlike the blending kernels, which leave the
// destination's alpha alone.
void FillTRCBuffer(uint32_t* buf, uint32_t stride, uint32_t height, uint32_t x, uint32_t y, uint32_t w,
                   uint32_t h, uint32_t value)
{
    if (buf == nullptr) return;
    const G g = Of(stride, height, x, y);
    Visit(Cut(w, h, {g}), 0, [&](int64_t c, int64_t r) { buf[At(g, c, r)] = value; });
}

// Fills with square cells of the given side. The phases shift the pattern and may be negative. A
// pixel gets colour1 when its cell row and cell column are both even or both odd, and colour2
// otherwise, so the cell with row and column number 0 has colour1.
void ChessboardFillTRCBuffer(uint32_t* buf, uint32_t stride, uint32_t height, uint32_t x, uint32_t y,
                             uint32_t w, uint32_t h, int phaseX, int phaseY, uint32_t colour1, uint32_t colour2,
                             uint32_t cell)
{
    if (buf == nullptr) return;
    const G g = Of(stride, height, x, y);
    const Rect e = Cut(w, h, {g});
    // Held as a signed 64-bit value because it is combined with phases that may be negative. In
    // unsigned arithmetic a negative phase would turn into a huge positive one.
    const int64_t size = cell;
    for (int64_t r = 0; r < e.h; ++r) {
        // A cell size of 0 means one plain colour. It must be handled before the FloorDiv calls,
        // which would divide by zero.
        if (size == 0) {
            for (int64_t c = 0; c < e.w; ++c) buf[At(g, c, r)] = colour1;
            continue;
        }
        const int64_t rowPhase = static_cast<int64_t>(phaseY) + r;
        const int64_t column = static_cast<int64_t>(phaseX) + x;
        // Reduces the cell number to 0 or 1 for negative numbers too. In C++ -1 % 2 is -1; adding
        // 2 and taking the remainder again gives 1, so cell -1 has the opposite parity to cell 0.
        const int64_t pr = ((FloorDiv(rowPhase, size) % 2) + 2) % 2;
        const int64_t pc = ((FloorDiv(column, size) % 2) + 2) % 2;
        bool first = pr == pc;
        // The offset of the first pixel within its cell, in the range 0 to size - 1 even for a
        // negative column. With column = -3 and size 8 the cell is -1 and the offset -3 + 8 = 5,
        // so the colour changes after three pixels, just where column 0 begins.
        int64_t position = column - FloorDiv(column, size) * size;
        for (int64_t c = 0; c < e.w; ++c) {
            buf[At(g, c, r)] = first ? colour1 : colour2;
            // The colour flips when a cell is complete, which saves a division per pixel. The
            // increment follows the write, so a cell size of 1 alternates at each pixel.
            if (++position == size) {
                position = 0;
                first = !first;
            }
        }
    }
}

// The key is compared with all 32 bits of the pixel. A source pixel with the key's colour but
// another alpha byte does not match and is copied. Copied pixels bring their alpha with them;
// matching ones leave the destination unchanged.
void CopyTRCToTRCIfNotKeyColor(const uint32_t* src, uint32_t srcStride, uint32_t srcHeight, uint32_t srcX,
                               uint32_t srcY, uint32_t* dst, uint32_t dstStride, uint32_t dstHeight,
                               uint32_t dstX, uint32_t dstY, uint32_t w, uint32_t h, uint32_t key)
{
    if (src == nullptr || dst == nullptr) return;
    const G gs = Of(srcStride, srcHeight, srcX, srcY);
    const G gd = Of(dstStride, dstHeight, dstX, dstY);
    Visit(Cut(w, h, {gs, gd}), 0, [&](int64_t c, int64_t r) {
        const uint32_t s = src[At(gs, c, r)];
        if (s != key) dst[At(gd, c, r)] = s;
    });
}

// Packs n pixels into 3 * n bytes with no row padding, dropping the top byte. The pixel 0x11223344
// becomes the bytes 44, 33, 22. Taking the bytes by shifts makes the output order independent of
// the machine's byte order.
void ConvertBufferFrom32To24Bits(const uint32_t* src, uint8_t* dst, uint32_t n)
{
    if (src == nullptr || dst == nullptr) return;
    // With a 64-bit size_t the product 3 * i cannot wrap, even for counts whose byte offset
    // exceeds 32 bits.
    for (size_t i = 0; i < n; ++i) {
        const uint32_t p = src[i];
        dst[3 * i] = static_cast<uint8_t>(p & 0xFF);
        dst[3 * i + 1] = static_cast<uint8_t>((p >> 8) & 0xFF);
        dst[3 * i + 2] = static_cast<uint8_t>((p >> 16) & 0xFF);
    }
}

// Drops the low four bits, so 4095 becomes 255 and anything below 16 becomes 0. There is no clamp:
// the store keeps the low 8 bits of the shifted value, and 4096, shifted to 256, is stored as 0.
void ConvertL012ToL08(const uint16_t* src, uint32_t srcStride, uint32_t srcHeight, uint32_t srcX, uint32_t srcY,
                      uint8_t* dst, uint32_t dstStride, uint32_t dstHeight, uint32_t dstX, uint32_t dstY,
                      uint32_t w, uint32_t h)
{
    Convert(src, Of(srcStride, srcHeight, srcX, srcY), dst, Of(dstStride, dstHeight, dstX, dstY), w, h,
            [](int s) { return s >> 4; });
}

// Tests the 16-bit value itself, not its 8-bit reduction. A faint value such as 7 therefore
// becomes 255 here, although ConvertL012ToL08 would turn it into 0. Running the two conversions
// one after the other is no substitute for this one.
void ConvertL12To2LevelL08(const uint16_t* src, uint32_t srcStride, uint32_t srcHeight, uint32_t srcX,
                           uint32_t srcY, uint8_t* dst, uint32_t dstStride, uint32_t dstHeight, uint32_t dstX,
                           uint32_t dstY, uint32_t w, uint32_t h)
{
    Convert(src, Of(srcStride, srcHeight, srcX, srcY), dst, Of(dstStride, dstHeight, dstX, dstY), w, h,
            [](int s) { return TwoLevel(s, 255); });
}

// In-place form: the same buffer and geometry serve as source and destination. A null buf is
// caught by Convert. Applying it twice changes nothing more, since 0 and 255 map to themselves.
void ConvertL08To2LevelL08(uint8_t* buf, uint32_t stride, uint32_t height, uint32_t x, uint32_t y, uint32_t w,
                           uint32_t h)
{
    const G g = Of(stride, height, x, y);
    Convert<uint8_t, uint8_t>(buf, g, buf, g, w, h, [](int s) { return TwoLevel(s, 255); });
}

// Two-buffer form of the conversion above. The two rectangles may start at different corners, and
// the size is cut to what fits in both.
void ConvertL08To2LevelL08(const uint8_t* src, uint32_t srcStride, uint32_t srcHeight, uint32_t srcX,
                           uint32_t srcY, uint8_t* dst, uint32_t dstStride, uint32_t dstHeight, uint32_t dstX,
                           uint32_t dstY, uint32_t w, uint32_t h)
{
    Convert(src, Of(srcStride, srcHeight, srcX, srcY), dst, Of(dstStride, dstHeight, dstX, dstY), w, h,
            [](int s) { return TwoLevel(s, 255); });
}

// Stays in 16 bits, so a set pixel becomes 4095, the full value used for two-level L12 output
// throughout, and not 65535.
void ConvertL12To2LevelL12(uint16_t* buf, uint32_t stride, uint32_t height, uint32_t x, uint32_t y, uint32_t w,
                           uint32_t h)
{
    const G g = Of(stride, height, x, y);
    Convert<uint16_t, uint16_t>(buf, g, buf, g, w, h, [](int s) { return TwoLevel(s, 4095); });
}

// Same threshold as the in-place overload, with the source left untouched and each buffer clipped
// by its own stride and height.
void ConvertL12To2LevelL12(const uint16_t* src, uint32_t srcStride, uint32_t srcHeight, uint32_t srcX,
                           uint32_t srcY, uint16_t* dst, uint32_t dstStride, uint32_t dstHeight, uint32_t dstX,
                           uint32_t dstY, uint32_t w, uint32_t h)
{
    Convert(src, Of(srcStride, srcHeight, srcX, srcY), dst, Of(dstStride, dstHeight, dstX, dstY), w, h,
            [](int s) { return TwoLevel(s, 4095); });
}

// The pixel value is the index, so the table must have an entry for each byte value that occurs in
// the rectangle; 256 entries cover them all. Convert knows nothing of the table, hence the
// separate null check here.
void ApplyLUTToL08(uint8_t* buf, uint32_t stride, uint32_t height, uint32_t x, uint32_t y, uint32_t w,
                   uint32_t h, const uint8_t* table)
{
    if (table == nullptr) return;
    const G g = Of(stride, height, x, y);
    Convert<uint8_t, uint8_t>(buf, g, buf, g, w, h, [&](int s) { return table[s]; });
}

// The raw 16-bit value is the index and is not clamped. The table must reach at least the largest
// value in the rectangle: 4096 entries suffice only while no pixel exceeds 4095.
void ApplyLUTToL12(uint16_t* buf, uint32_t stride, uint32_t height, uint32_t x, uint32_t y, uint32_t w,
                   uint32_t h, const uint16_t* table)
{
    if (table == nullptr) return;
    const G g = Of(stride, height, x, y);
    Convert<uint16_t, uint16_t>(buf, g, buf, g, w, h, [&](int s) { return table[s]; });
}

// The marked array is indexed by the source value, not by position, and selects which densities
// get coloured; 256 entries cover any byte. The opacity is the blend weight as it stands, so a
// density of 1 is marked as strongly as one of 255.
void MarkL08ToTRC(const uint8_t* src, uint32_t srcStride, uint32_t srcHeight, uint32_t srcX, uint32_t srcY,
                  const bool* marked, uint32_t colour, uint8_t opacity, uint32_t* dst, uint32_t dstStride,
                  uint32_t dstHeight, uint32_t dstX, uint32_t dstY, uint32_t w, uint32_t h)
{
    if (src == nullptr || marked == nullptr || dst == nullptr) return;
    const G gs = Of(srcStride, srcHeight, srcX, srcY);
    const G gd = Of(dstStride, dstHeight, dstX, dstY);
    Visit(Cut(w, h, {gs, gd}), 0, [&](int64_t c, int64_t r) {
        if (!marked[src[At(gs, c, r)]]) return;
        uint32_t& d = dst[At(gd, c, r)];
        d = BlendColour(d, colour, opacity);
    });
}

// Tints the pixels at which all n listed separations are 0. The indices choose entries of seps,
// and those separations share one stride, height and corner.
void MarkBG(const uint8_t* const* seps, const int* indices, int n, uint32_t stride, uint32_t height, uint32_t x,
            uint32_t y, uint32_t colour, uint8_t opacity, uint32_t* dst, uint32_t dstStride, uint32_t dstHeight,
            uint32_t dstX, uint32_t dstY, uint32_t w, uint32_t h)
{
    if (dst == nullptr) return;
    // All indices are checked before the first pixel is written, so one negative index or null
    // separation leaves the destination wholly unchanged. No upper bound is known here: the caller
    // has to keep each index within seps. With n = 0 nothing is looked up, and each pixel of the
    // rectangle counts as empty and is tinted.
    for (int k = 0; k < n; ++k) {
        if (seps == nullptr || indices == nullptr || indices[k] < 0 || seps[indices[k]] == nullptr) return;
    }
    const G gs = Of(stride, height, x, y);
    const G gd = Of(dstStride, dstHeight, dstX, dstY);
    Visit(Cut(w, h, {gs, gd}), 0, [&](int64_t c, int64_t r) {
        for (int k = 0; k < n; ++k) {
            // This return leaves the lambda, not the kernel: one nonzero separation ends the work
            // on this pixel and Visit goes on to the next.
            if (seps[indices[k]][At(gs, c, r)] != 0) return;
        }
        uint32_t& d = dst[At(gd, c, r)];
        d = BlendColour(d, colour, opacity);
    });
}

// Draws the outline of the nonzero areas. Source pixels are judged by their neighbours, so the
// outermost ring of the source rectangle is only read, and the output is two columns and two rows
// smaller: a 5 by 5 rectangle yields 3 by 3 results. Destination pixels that are not on a contour
// keep their value.
void DrawContourOfL08toTRC(const uint8_t* src, uint32_t srcStride, uint32_t srcHeight, uint32_t srcX,
                           uint32_t srcY, uint32_t* dst, uint32_t dstStride, uint32_t dstHeight, uint32_t dstX,
                           uint32_t dstY, uint32_t w, uint32_t h, uint32_t colour)
{
    if (src == nullptr || dst == nullptr) return;
    const int64_t sx = srcX;
    const int64_t sy = srcY;
    const int64_t dx = dstX;
    const int64_t dy = dstY;
    // The clipped source width, border included. The destination is treated as two columns wider
    // than it is, because the two border columns are read but produce no output. In the rows the
    // same allowance is made, and the 2 is subtracted at once, so n counts output rows while cw
    // still counts source columns.
    const int64_t cw = std::min<int64_t>(std::min<int64_t>(srcStride, sx + w) - sx + dx, int64_t{dstStride} + 2) - dx;
    const int64_t n =
        std::min<int64_t>(std::min<int64_t>(srcHeight, sy + h) - sy + dy, int64_t{dstHeight} + 2) - dy - 2;
    // Three columns are the least that hold one inner pixel between two borders. Returning here
    // also comes before the first read of a border pixel, which might not exist in so small a
    // rectangle.
    if (cw < 3 || n < 1) return;  // no scanned pixel: nothing is read
    auto S = [&](int64_t col, int64_t row) { return src[static_cast<size_t>(row * srcStride + col)]; };
    for (int64_t i = 0; i < n; ++i) {
        // Output row i belongs to source row sy + 1 + i, the first row being border. As n leaves
        // out both border rows, row - 1 and row + 1 below stay within the clipped source.
        const int64_t row = sy + 1 + i;
        uint32_t* d = dst + static_cast<size_t>((dy + i) * dstStride + dx);
        // The left border pixel sets the starting state. An area that crosses the border is then
        // already open, and its first inner pixel is not mistaken for a left edge.
        bool inside = S(sx, row) != 0;
        // Scans each row as runs of set pixels, with inside telling whether the previous column
        // was set. For the row 0 0 7 7 7 0 0 with set pixels above and below, column 2 opens the
        // run and marks k = 1, columns 3 and 4 mark nothing, and column 5 closes it and marks k -
        // 1 = 3, which is column 4.
        for (int64_t col = sx + 1; col <= sx + cw - 2; ++col) {
            const int64_t k = col - (sx + 1);  // destination column
            const bool set = S(col, row) != 0;
            if (!inside) {
                if (set) {
                    d[k] = colour;
                    inside = true;
                }
            } else if (set) {
                // In the middle of a run a pixel is on the contour only if the pixel directly
                // above or below is empty. Diagonal neighbours are not considered.
                if (S(col, row - 1) == 0 || S(col, row + 1) == 0) d[k] = colour;
            } else {
                // The run ended one column earlier, so the mark goes back to its last pixel. When
                // the run consisted of the border pixel alone, k is 0 and that pixel has no place
                // in the output; without the test the write would land before the row's first
                // output pixel.
                if (k - 1 >= 0) d[k - 1] = colour;
                inside = false;
            }
        }
    }
}

// The weight is the source pixel's own alpha scaled by the opacity: alpha 128 at opacity 128 gives
// trunc(16384 / 255) = 64. That alpha only steers the blend and is not stored. The unnamed last
// parameter has no influence on the result.
void AlphaBlendTRCToTRC(const uint32_t* src, uint32_t srcStride, uint32_t srcHeight, uint32_t srcX, uint32_t srcY,
                        uint32_t* dst, uint32_t dstStride, uint32_t dstHeight, uint32_t dstX, uint32_t dstY,
                        uint8_t opacity, uint32_t w, uint32_t h, bool)
{
    if (src == nullptr || dst == nullptr) return;
    const G gs = Of(srcStride, srcHeight, srcX, srcY);
    const G gd = Of(dstStride, dstHeight, dstX, dstY);
    Visit(Cut(w, h, {gs, gd}), 0, [&](int64_t c, int64_t r) {
        const uint32_t s = src[At(gs, c, r)];
        uint32_t& d = dst[At(gd, c, r)];
        d = BlendColour(d, s, WeightSourceAlpha(s, opacity));
    });
}

// Ignores the source's alpha byte and weights each pixel by the opacity alone. At 255 the source
// colours replace the destination's exactly, at 0 nothing changes, and the destination's alpha
// stays in both cases.
void AlphaBlendTRCToTRCNoAlpha(const uint32_t* src, uint32_t srcStride, uint32_t srcHeight, uint32_t srcX,
                               uint32_t srcY, uint32_t* dst, uint32_t dstStride, uint32_t dstHeight,
                               uint32_t dstX, uint32_t dstY, uint8_t opacity, uint32_t w, uint32_t h, bool)
{
    if (src == nullptr || dst == nullptr) return;
    const G gs = Of(srcStride, srcHeight, srcX, srcY);
    const G gd = Of(dstStride, dstHeight, dstX, dstY);
    Visit(Cut(w, h, {gs, gd}), 0, [&](int64_t c, int64_t r) {
        const uint32_t s = src[At(gs, c, r)];
        uint32_t& d = dst[At(gd, c, r)];
        d = BlendColour(d, s, WeightConstant(opacity));
    });
}

// Forwards to AlphaBlendTRCToTRCNoAlpha with the arguments in the same order, so the two names
// give identical results and a change to that formula changes both.
void AlphaBlendTRCNoAlphaToTRC(const uint32_t* src, uint32_t srcStride, uint32_t srcHeight, uint32_t srcX,
                               uint32_t srcY, uint32_t* dst, uint32_t dstStride, uint32_t dstHeight,
                               uint32_t dstX, uint32_t dstY, uint8_t opacity, uint32_t w, uint32_t h, bool exact)
{
    AlphaBlendTRCToTRCNoAlpha(src, srcStride, srcHeight, srcX, srcY, dst, dstStride, dstHeight, dstX, dstY, opacity,
                              w, h, exact);
}

// Shorthand for a mask laid out exactly like the source: the source's stride, height and corner
// are passed a second time for the mask. The overloads are told apart by the second argument, a
// mask pointer here and a stride in the full form.
void AlphaBlendTRCWithAlphaBufferToTRC(const uint32_t* src, const uint8_t* mask, uint32_t srcStride,
                                       uint32_t srcHeight, uint32_t srcX, uint32_t srcY, uint32_t* dst,
                                       uint32_t dstStride, uint32_t dstHeight, uint32_t dstX, uint32_t dstY,
                                       uint8_t opacity, uint32_t w, uint32_t h, bool exact)
{
    AlphaBlendTRCWithAlphaBufferToTRC(src, srcStride, srcHeight, srcX, srcY, mask, srcStride, srcHeight, srcX, srcY,
                                      dst, dstStride, dstHeight, dstX, dstY, opacity, w, h, exact);
}

// The separate mask takes the place of the source's alpha byte, which is not consulted. All three
// buffers limit the rectangle, so a mask smaller than the source also shortens the blend.
void AlphaBlendTRCWithAlphaBufferToTRC(const uint32_t* src, uint32_t srcStride, uint32_t srcHeight, uint32_t srcX,
                                       uint32_t srcY, const uint8_t* mask, uint32_t maskStride,
                                       uint32_t maskHeight, uint32_t maskX, uint32_t maskY, uint32_t* dst,
                                       uint32_t dstStride, uint32_t dstHeight, uint32_t dstX, uint32_t dstY,
                                       uint8_t opacity, uint32_t w, uint32_t h, bool)
{
    if (src == nullptr || mask == nullptr || dst == nullptr) return;
    const G gs = Of(srcStride, srcHeight, srcX, srcY);
    const G gm = Of(maskStride, maskHeight, maskX, maskY);
    const G gd = Of(dstStride, dstHeight, dstX, dstY);
    Visit(Cut(w, h, {gs, gm, gd}), 0, [&](int64_t c, int64_t r) {
        uint32_t& d = dst[At(gd, c, r)];
        const uint32_t s = src[At(gs, c, r)];
        d = BlendColour(d, s, WeightMask(mask[At(gm, c, r)], opacity));
    });
}

// The 8-bit buffer acts as coverage for one constant colour. AlphaBlendColorToTRC computes the
// same thing with the colour placed first in the argument list.
void AlphaBlendL08ToTRC(const uint8_t* mask, uint32_t maskStride, uint32_t maskHeight, uint32_t maskX,
                        uint32_t maskY, uint32_t colour, uint32_t* dst, uint32_t dstStride, uint32_t dstHeight,
                        uint32_t dstX, uint32_t dstY, uint8_t opacity, uint32_t w, uint32_t h, bool)
{
    ColourBlend(colour, mask, Of(maskStride, maskHeight, maskX, maskY), dst, Of(dstStride, dstHeight, dstX, dstY), w,
                h, [&](int m) { return WeightMask(m, opacity); });
}

// A mask byte of 0 gets the full opacity and 255 gets none. The inverted weight is not the opacity
// minus the normal one, as each truncates by itself: for mask 100 and opacity 200 they are 121 and
// 78, which add up to 199.
void AlphaBlendL08ToTRCInverted(const uint8_t* mask, uint32_t maskStride, uint32_t maskHeight, uint32_t maskX,
                                uint32_t maskY, uint32_t colour, uint32_t* dst, uint32_t dstStride,
                                uint32_t dstHeight, uint32_t dstX, uint32_t dstY, uint8_t opacity, uint32_t w,
                                uint32_t h, bool)
{
    ColourBlend(colour, mask, Of(maskStride, maskHeight, maskX, maskY), dst, Of(dstStride, dstHeight, dstX, dstY), w,
                h, [&](int m) { return WeightInverted(m, opacity); });
}

// The 16-bit source is itself the coverage, reduced to 8 bits with a clamp: 2048 gives 128, and
// 5000, which shifts to 312, is held at 255. That clamp sets it apart from ConvertL012ToL08, so
// converting first and blending with the 8-bit mask kernel can differ for values above 4095.
void AlphaBlendL12ToTRC(const uint16_t* src, uint32_t srcStride, uint32_t srcHeight, uint32_t srcX,
                        uint32_t srcY, uint32_t colour, uint32_t* dst, uint32_t dstStride, uint32_t dstHeight,
                        uint32_t dstX, uint32_t dstY, uint8_t opacity, uint32_t w, uint32_t h, bool)
{
    if (src == nullptr || dst == nullptr) return;
    const G gs = Of(srcStride, srcHeight, srcX, srcY);
    const G gd = Of(dstStride, dstHeight, dstX, dstY);
    Visit(Cut(w, h, {gs, gd}), 0, [&](int64_t c, int64_t r) {
        uint32_t& d = dst[At(gd, c, r)];
        d = BlendColour(d, colour, WeightL12(src[At(gs, c, r)], opacity));
    });
}

// The top byte of the colour is the weight for the whole rectangle. It is not written to the
// destination, whose alpha stays. The shift is on an unsigned value, so the weight lies between 0
// and 255 even when the top bit is set.
void AlphaBlendColorWithConstAlphaToTRC(uint32_t colour, uint32_t* dst, uint32_t stride, uint32_t height,
                                        uint32_t x, uint32_t y, uint32_t w, uint32_t h, bool)
{
    if (dst == nullptr) return;
    const G g = Of(stride, height, x, y);
    Visit(Cut(w, h, {g}), 0, [&](int64_t c, int64_t r) {
        uint32_t& d = dst[At(g, c, r)];
        d = BlendColour(d, colour, static_cast<int>(colour >> 24));
    });
}

// Same weights as AlphaBlendL08ToTRC; a mask byte of 0 gives weight 0 and leaves the pixel
// unchanged.
void AlphaBlendColorToTRC(uint32_t colour, const uint8_t* mask, uint32_t maskStride, uint32_t maskHeight,
                          uint32_t maskX, uint32_t maskY, uint32_t* dst, uint32_t dstStride, uint32_t dstHeight,
                          uint32_t dstX, uint32_t dstY, uint8_t opacity, uint32_t w, uint32_t h, bool)
{
    ColourBlend(colour, mask, Of(maskStride, maskHeight, maskX, maskY), dst, Of(dstStride, dstHeight, dstX, dstY), w,
                h, [&](int m) { return WeightMask(m, opacity); });
}

// Uses the inverted weight of AlphaBlendL08ToTRCInverted. Clipping still follows the mask's
// extent: pixels beyond the mask's edge are not treated as mask 0 and stay uncoloured.
void AlphaBlendColorToTRCInverted(uint32_t colour, const uint8_t* mask, uint32_t maskStride,
                                  uint32_t maskHeight, uint32_t maskX, uint32_t maskY, uint32_t* dst,
                                  uint32_t dstStride, uint32_t dstHeight, uint32_t dstX, uint32_t dstY,
                                  uint8_t opacity, uint32_t w, uint32_t h, bool)
{
    ColourBlend(colour, mask, Of(maskStride, maskHeight, maskX, maskY), dst, Of(dstStride, dstHeight, dstX, dstY), w,
                h, [&](int m) { return WeightInverted(m, opacity); });
}

// Treats the mask as yes or no: any nonzero byte gets the whole opacity. Unlike the flat density
// kernels this one still blends, so at opacity 128 a selected pixel moves only about halfway to
// the colour.
void AlphaBlendColorToTRCFlat(uint32_t colour, const uint8_t* mask, uint32_t maskStride, uint32_t maskHeight,
                              uint32_t maskX, uint32_t maskY, uint32_t* dst, uint32_t dstStride,
                              uint32_t dstHeight, uint32_t dstX, uint32_t dstY, uint8_t opacity, uint32_t w,
                              uint32_t h, bool)
{
    ColourBlend(colour, mask, Of(maskStride, maskHeight, maskX, maskY), dst, Of(dstStride, dstHeight, dstX, dstY), w,
                h, [&](int m) { return WeightFlat(m, opacity); });
}

// Moves the alpha byte toward value and leaves the three colour bytes alone, the reverse of
// ColourBlend, which is why it has a walk of its own.
void AlphaBlendAlphaToTRC(uint8_t value, const uint8_t* mask, uint32_t maskStride, uint32_t maskHeight,
                          uint32_t maskX, uint32_t maskY, uint32_t* dst, uint32_t dstStride, uint32_t dstHeight,
                          uint32_t dstX, uint32_t dstY, uint8_t opacity, uint32_t w, uint32_t h, bool)
{
    if (mask == nullptr || dst == nullptr) return;
    const G gm = Of(maskStride, maskHeight, maskX, maskY);
    const G gd = Of(dstStride, dstHeight, dstX, dstY);
    Visit(Cut(w, h, {gm, gd}), 0, [&](int64_t c, int64_t r) {
        uint32_t& d = dst[At(gd, c, r)];
        d = BlendAlpha(d, value, WeightMask(mask[At(gm, c, r)], opacity));
    });
}

// Truncation is toward zero whichever way the value moves. Blending 200 toward density 0 at weight
// 128 gives 200 + trunc(-25600 / 255) = 200 - 100 = 100; rounding toward minus infinity would give
// 99.
void AlphaBlendDensityToL08(uint8_t density, const uint8_t* mask, uint32_t maskStride, uint32_t maskHeight,
                            uint32_t maskX, uint32_t maskY, uint8_t* dst, uint32_t dstStride, uint32_t dstHeight,
                            uint32_t dstX, uint32_t dstY, uint8_t opacity, uint32_t w, uint32_t h, bool)
{
    DensityBlend<uint8_t>(density, mask, Of(maskStride, maskHeight, maskX, maskY), dst,
                          Of(dstStride, dstHeight, dstX, dstY), w, h, [&](int m) { return WeightMask(m, opacity); });
}

// Works on the area the mask leaves free: mask 0 blends at the full opacity, mask 255 leaves the
// destination as it is.
void AlphaBlendDensityToL08Inverted(uint8_t density, const uint8_t* mask, uint32_t maskStride,
                                    uint32_t maskHeight, uint32_t maskX, uint32_t maskY, uint8_t* dst,
                                    uint32_t dstStride, uint32_t dstHeight, uint32_t dstX, uint32_t dstY,
                                    uint8_t opacity, uint32_t w, uint32_t h, bool)
{
    DensityBlend<uint8_t>(density, mask, Of(maskStride, maskHeight, maskX, maskY), dst,
                          Of(dstStride, dstHeight, dstX, dstY), w, h,
                          [&](int m) { return WeightInverted(m, opacity); });
}

// The density and the destination are 16-bit while mask and opacity stay 8-bit, so the weight
// still runs from 0 to 255. From 0 toward 4095 at weight 128 the result is trunc(524160 / 255) =
// 2055. Even for 65535 the product fits easily in an int.
void AlphaBlendDensityToL12(uint16_t density, const uint8_t* mask, uint32_t maskStride, uint32_t maskHeight,
                            uint32_t maskX, uint32_t maskY, uint16_t* dst, uint32_t dstStride,
                            uint32_t dstHeight, uint32_t dstX, uint32_t dstY, uint8_t opacity, uint32_t w,
                            uint32_t h, bool)
{
    DensityBlend<uint16_t>(density, mask, Of(maskStride, maskHeight, maskX, maskY), dst,
                           Of(dstStride, dstHeight, dstX, dstY), w, h, [&](int m) { return WeightMask(m, opacity); });
}

// The 16-bit blend with the mask's sense reversed; the inverted weight is computed from the 8-bit
// mask exactly as for the 8-bit destination.
void AlphaBlendDensityToL12Inverted(uint16_t density, const uint8_t* mask, uint32_t maskStride,
                                    uint32_t maskHeight, uint32_t maskX, uint32_t maskY, uint16_t* dst,
                                    uint32_t dstStride, uint32_t dstHeight, uint32_t dstX, uint32_t dstY,
                                    uint8_t opacity, uint32_t w, uint32_t h, bool)
{
    DensityBlend<uint16_t>(density, mask, Of(maskStride, maskHeight, maskX, maskY), dst,
                           Of(dstStride, dstHeight, dstX, dstY), w, h,
                           [&](int m) { return WeightInverted(m, opacity); });
}

// Writes the density as given wherever the mask is nonzero. With no opacity to scale by, partly
// covered edge pixels are set as hard as the middle of the area.
void AlphaBlendDensityToL08Flat(uint8_t density, const uint8_t* mask, uint32_t maskStride, uint32_t maskHeight,
                                uint32_t maskX, uint32_t maskY, uint8_t* dst, uint32_t dstStride,
                                uint32_t dstHeight, uint32_t dstX, uint32_t dstY, uint32_t w, uint32_t h)
{
    DensityFlat<uint8_t>(density, mask, Of(maskStride, maskHeight, maskX, maskY), dst,
                         Of(dstStride, dstHeight, dstX, dstY), w, h, false);
}

// Complement of AlphaBlendDensityToL08Flat: with the same mask and rectangle, it writes exactly
// the pixels the other one leaves alone.
void AlphaBlendDensityToL08FlatInverted(uint8_t density, const uint8_t* mask, uint32_t maskStride,
                                        uint32_t maskHeight, uint32_t maskX, uint32_t maskY, uint8_t* dst,
                                        uint32_t dstStride, uint32_t dstHeight, uint32_t dstX, uint32_t dstY,
                                        uint32_t w, uint32_t h)
{
    DensityFlat<uint8_t>(density, mask, Of(maskStride, maskHeight, maskX, maskY), dst,
                         Of(dstStride, dstHeight, dstX, dstY), w, h, true);
}

// The density is stored in full 16 bits with no limit at 4095, so keeping it in range is up to the
// caller.
void AlphaBlendDensityToL12Flat(uint16_t density, const uint8_t* mask, uint32_t maskStride, uint32_t maskHeight,
                                uint32_t maskX, uint32_t maskY, uint16_t* dst, uint32_t dstStride,
                                uint32_t dstHeight, uint32_t dstX, uint32_t dstY, uint32_t w, uint32_t h)
{
    DensityFlat<uint16_t>(density, mask, Of(maskStride, maskHeight, maskX, maskY), dst,
                          Of(dstStride, dstHeight, dstX, dstY), w, h, false);
}

// One geometry serves source and mask, hence gs passed twice. A null mask is allowed and makes the
// opacity the weight for the whole rectangle.
void AlphaBlendL08ToL08(const uint8_t* src, const uint8_t* mask, uint32_t srcStride, uint32_t srcHeight,
                        uint32_t srcX, uint32_t srcY, uint8_t* dst, uint32_t dstStride, uint32_t dstHeight,
                        uint32_t dstX, uint32_t dstY, uint8_t opacity, uint8_t everywhere, bool twoLevel,
                        uint32_t w, uint32_t h, bool)
{
    const G gs = Of(srcStride, srcHeight, srcX, srcY);
    SeparationBlend<uint8_t>(src, gs, mask, gs, dst, Of(dstStride, dstHeight, dstX, dstY), opacity, everywhere,
                             twoLevel, w, h, 255);
}

// The mask has a place of its own here and takes part in the clipping, unless it is null; then its
// stride, height and corner are ignored.
void AlphaBlendL08ToL08(const uint8_t* src, uint32_t srcStride, uint32_t srcHeight, uint32_t srcX, uint32_t srcY,
                        const uint8_t* mask, uint32_t maskStride, uint32_t maskHeight, uint32_t maskX,
                        uint32_t maskY, uint8_t* dst, uint32_t dstStride, uint32_t dstHeight, uint32_t dstX,
                        uint32_t dstY, uint8_t opacity, uint8_t everywhere, bool twoLevel, uint32_t w,
                        uint32_t h, bool)
{
    SeparationBlend<uint8_t>(src, Of(srcStride, srcHeight, srcX, srcY), mask, Of(maskStride, maskHeight, maskX, maskY),
                             dst, Of(dstStride, dstHeight, dstX, dstY), opacity, everywhere, twoLevel, w, h, 255);
}

// As in the 8-bit overload with a shared geometry, but two-level output writes 4095 for a set
// pixel.
void AlphaBlendL12ToL12(const uint16_t* src, const uint8_t* mask, uint32_t srcStride, uint32_t srcHeight,
                        uint32_t srcX, uint32_t srcY, uint16_t* dst, uint32_t dstStride, uint32_t dstHeight,
                        uint32_t dstX, uint32_t dstY, uint8_t opacity, uint8_t everywhere, bool twoLevel,
                        uint32_t w, uint32_t h, bool)
{
    const G gs = Of(srcStride, srcHeight, srcX, srcY);
    SeparationBlend<uint16_t>(src, gs, mask, gs, dst, Of(dstStride, dstHeight, dstX, dstY), opacity, everywhere,
                              twoLevel, w, h, 4095);
}

// The 16-bit blend with an independent mask. Density precision is 16-bit, but the weight has only
// 256 steps, since it comes from an 8-bit mask and opacity.
void AlphaBlendL12ToL12(const uint16_t* src, uint32_t srcStride, uint32_t srcHeight, uint32_t srcX,
                        uint32_t srcY, const uint8_t* mask, uint32_t maskStride, uint32_t maskHeight,
                        uint32_t maskX, uint32_t maskY, uint16_t* dst, uint32_t dstStride, uint32_t dstHeight,
                        uint32_t dstX, uint32_t dstY, uint8_t opacity, uint8_t everywhere, bool twoLevel,
                        uint32_t w, uint32_t h, bool)
{
    SeparationBlend<uint16_t>(src, Of(srcStride, srcHeight, srcX, srcY), mask,
                              Of(maskStride, maskHeight, maskX, maskY), dst, Of(dstStride, dstHeight, dstX, dstY),
                              opacity, everywhere, twoLevel, w, h, 4095);
}

// Passes the mode through unchecked; MotionCopy refuses anything outside 0 to 3. Choose the mode
// by how source and destination overlap, since a pixel overwritten before it is read as source
// changes the outcome.
void MotionCopyL08ToL08(const uint8_t* src, uint32_t srcStride, uint32_t srcHeight, uint32_t srcX, uint32_t srcY,
                        const uint8_t* mask, uint32_t maskStride, uint32_t maskHeight, uint32_t maskX,
                        uint32_t maskY, uint8_t* dst, uint32_t dstStride, uint32_t dstHeight, uint32_t dstX,
                        uint32_t dstY, uint8_t opacity, bool twoLevel, uint32_t w, uint32_t h,
                        _EMotionCopyMode mode, bool)
{
    MotionCopy<uint8_t>(src, Of(srcStride, srcHeight, srcX, srcY), mask, Of(maskStride, maskHeight, maskX, maskY), dst,
                        Of(dstStride, dstHeight, dstX, dstY), opacity, twoLevel, w, h, mode, 255);
}

// Same walk on 16-bit values. The mode orders rows and columns as in the 8-bit kernel, and only
// the element type and the full value differ.
void MotionCopyL12ToL12(const uint16_t* src, uint32_t srcStride, uint32_t srcHeight, uint32_t srcX,
                        uint32_t srcY, const uint8_t* mask, uint32_t maskStride, uint32_t maskHeight,
                        uint32_t maskX, uint32_t maskY, uint16_t* dst, uint32_t dstStride, uint32_t dstHeight,
                        uint32_t dstX, uint32_t dstY, uint8_t opacity, bool twoLevel, uint32_t w, uint32_t h,
                        _EMotionCopyMode mode, bool)
{
    MotionCopy<uint16_t>(src, Of(srcStride, srcHeight, srcX, srcY), mask, Of(maskStride, maskHeight, maskX, maskY),
                         dst, Of(dstStride, dstHeight, dstX, dstY), opacity, twoLevel, w, h, mode, 4095);
}

// Colour pixels go through BlendColour, which the shared MotionCopy template does not use, so the
// mode check and null checks are repeated here. There is no two-level option, and the destination
// keeps its alpha even at full weight.
void MotionCopyTRCWithAlphaBufferToTRC(const uint32_t* src, uint32_t srcStride, uint32_t srcHeight,
                                       uint32_t srcX, uint32_t srcY, const uint8_t* mask, uint32_t maskStride,
                                       uint32_t maskHeight, uint32_t maskX, uint32_t maskY, uint32_t* dst,
                                       uint32_t dstStride, uint32_t dstHeight, uint32_t dstX, uint32_t dstY,
                                       uint8_t opacity, uint32_t w, uint32_t h, _EMotionCopyMode mode, bool)
{
    const int m = static_cast<int>(mode);
    if (src == nullptr || mask == nullptr || dst == nullptr || m < 0 || m > 3) return;
    const G gs = Of(srcStride, srcHeight, srcX, srcY);
    const G gm = Of(maskStride, maskHeight, maskX, maskY);
    const G gd = Of(dstStride, dstHeight, dstX, dstY);
    Visit(Cut(w, h, {gs, gm, gd}), m, [&](int64_t c, int64_t r) {
        uint32_t& d = dst[At(gd, c, r)];
        const uint32_t s = src[At(gs, c, r)];
        d = BlendColour(d, s, WeightMask(mask[At(gm, c, r)], opacity));
    });
}

// Value and mask share one geometry, so a single clipping covers both and the same index addresses
// both. The buffer is its own input: each run works on the result of the last, and repeating the
// call can reduce values further.
void ApplyAlphaToL08(uint8_t* buf, const uint8_t* mask, uint32_t stride, uint32_t height, uint32_t x, uint32_t y,
                     uint8_t opacity, bool twoLevel, uint32_t w, uint32_t h, bool)
{
    if (buf == nullptr || mask == nullptr) return;
    const G g = Of(stride, height, x, y);
    Visit(Cut(w, h, {g}), 0, [&](int64_t c, int64_t r) {
        uint8_t& p = buf[At(g, c, r)];
        p = static_cast<uint8_t>(ApplyAlphaL08(p, mask[At(g, c, r)], opacity, twoLevel));
    });
}

// The 16-bit form has no two-level option. The mask must be at least as large as the buffer's
// stride and height say, since it is not clipped separately.
void ApplyAlphaToL12(uint16_t* buf, const uint8_t* mask, uint32_t stride, uint32_t height, uint32_t x,
                     uint32_t y, uint8_t opacity, uint32_t w, uint32_t h, bool)
{
    if (buf == nullptr || mask == nullptr) return;
    const G g = Of(stride, height, x, y);
    Visit(Cut(w, h, {g}), 0, [&](int64_t c, int64_t r) {
        uint16_t& p = buf[At(g, c, r)];
        p = static_cast<uint16_t>(ApplyAlphaL12(p, mask[At(g, c, r)], opacity));
    });
}

// Treats both buffers as plain runs of n elements, with no stride or clipping. The product goes
// through double precision: multiplying by a rounded 1 / 255 is not the same operation as the
// integer division in WeightMask, so one cannot replace the other where results are compared bit
// for bit.
void PostApplyAlpha(const uint8_t* mask, uint8_t* buf, uint32_t n)
{
    if (mask == nullptr || buf == nullptr) return;
    for (size_t i = 0; i < n; ++i) buf[i] = static_cast<uint8_t>(PostApplyAlphaDouble(mask[i], buf[i]));
}

// The same formula on 16-bit values; n counts elements, not bytes. The mask byte is at most 255,
// so the factor is at most about 1 and the result fits the 16-bit store.
void PostApplyAlpha(const uint8_t* mask, uint16_t* buf, uint32_t n)
{
    if (mask == nullptr || buf == nullptr) return;
    for (size_t i = 0; i < n; ++i) buf[i] = static_cast<uint16_t>(PostApplyAlphaDouble(mask[i], buf[i]));
}

namespace {

// Shared walk for the transfer and move kernels, in which one pixel can change both separations.
// The brush has its own geometry; from and to share one. When move is set, copyOnly and clearEmpty
// are not used.
void ToneL08ToL08(const uint8_t* brush, const G& gb, uint8_t* from, uint8_t* to, const G& g, uint32_t w, uint32_t h,
                  const uint8_t* protect, bool move, int opacity, bool copyOnly, bool twoLevel, bool clearEmpty)
{
    Visit(Cut(w, h, {gb, g}), 0, [&](int64_t c, int64_t r) {
        uint8_t& s = from[At(g, c, r)];
        uint8_t& d = to[At(g, c, r)];
        // Both old values are taken before either store, so the formula sees the state before this
        // pixel even if from and to are the same buffer.
        const int sv = s;
        const int dv = d;
        const int b = brush[At(gb, c, r)];
        // The protect table is indexed by the source's density, not by position, so it protects
        // tone values rather than places; 256 entries cover them all. Without a table no value is
        // protected.
        const bool p = protect != nullptr && protect[sv] != 0;
        const ToneOutcome out = move ? MoveTone(sv, dv, b, opacity, twoLevel, p)
                                     : TransferTone(sv, dv, b, opacity, copyOnly, twoLevel, clearEmpty, p);
        // Each side is stored only when its flag is set; otherwise the value in the outcome is
        // meaningless and the buffer keeps its content. If both references name the same pixel,
        // the source's value is stored last and wins.
        if (out.writeD) d = static_cast<uint8_t>(out.d);
        if (out.writeS) s = static_cast<uint8_t>(out.s);
    });
}

}  // namespace

// A null protect table is accepted and means no protection, whereas MoveToneL08ToL08Prot requires
// one. The int clearEmpty counts as true for any nonzero value.
void TransferToneL08ToL08(const uint8_t* brush, int clearEmpty, uint32_t brushStride, uint32_t brushHeight,
                          uint32_t brushX, uint32_t brushY, uint8_t* from, uint8_t* to, uint32_t stride,
                          uint32_t height, uint32_t x, uint32_t y, uint8_t opacity, bool copyOnly, bool twoLevel,
                          uint32_t w, uint32_t h, const uint8_t* protect)
{
    if (brush == nullptr || from == nullptr || to == nullptr) return;
    ToneL08ToL08(brush, Of(brushStride, brushHeight, brushX, brushY), from, to, Of(stride, height, x, y), w, h,
                 protect, false, opacity, copyOnly, twoLevel, clearEmpty != 0);
}

// Without a protect table this does nothing at all, rather than moving tone unprotected. The two
// false arguments fill the places of copyOnly and clearEmpty, which the move path does not read.
void MoveToneL08ToL08Prot(const uint8_t* brush, uint32_t brushStride, uint32_t brushHeight, uint32_t brushX,
                          uint32_t brushY, uint8_t* from, uint8_t* to, uint32_t stride, uint32_t height,
                          uint32_t x, uint32_t y, uint8_t opacity, bool twoLevel, uint32_t w, uint32_t h,
                          const uint8_t* protect)
{
    if (brush == nullptr || from == nullptr || to == nullptr || protect == nullptr) return;
    ToneL08ToL08(brush, Of(brushStride, brushHeight, brushX, brushY), from, to, Of(stride, height, x, y), w, h,
                 protect, true, opacity, false, twoLevel, false);
}

// Moves tone from an 8-bit separation into a colour image of the same layout. The unnamed int, in
// the place where TransferToneL08ToL08 has clearEmpty, has no effect here.
void TransferToneL08ToTRC(const uint8_t* brush, int, uint32_t brushStride, uint32_t brushHeight, uint32_t brushX,
                          uint32_t brushY, uint8_t* from, uint32_t* to, uint32_t stride, uint32_t height,
                          uint32_t x, uint32_t y, uint8_t opacity, bool copyOnly, uint32_t colour, uint32_t w,
                          uint32_t h)
{
    if (brush == nullptr || from == nullptr || to == nullptr) return;
    const G gb = Of(brushStride, brushHeight, brushX, brushY);
    const G g = Of(stride, height, x, y);
    Visit(Cut(w, h, {gb, g}), 0, [&](int64_t c, int64_t r) {
        uint8_t& s = from[At(g, c, r)];
        uint32_t& d = to[At(g, c, r)];
        const int sv = s;
        const uint32_t dv = d;
        const int b = brush[At(gb, c, r)];
        // The formula reports the source's new value through these two variables. The colour pixel
        // is assigned each time, with its old value if nothing changes, while the source is stored
        // only when writeS was set, so the initial 0 does not reach the buffer.
        bool writeS = false;
        int newS = 0;
        d = TransferToneToColour(sv, dv, b, opacity, copyOnly, colour, writeS, newS);
        if (writeS) s = static_cast<uint8_t>(newS);
    });
}

// The colour source is read only, so tone is copied and not taken away, and there is neither a
// copyOnly flag nor a second output. The unnamed int is ignored here too.
void TransferToneTRCToL08(const uint8_t* brush, int, uint32_t brushStride, uint32_t brushHeight, uint32_t brushX,
                          uint32_t brushY, const uint32_t* from, uint8_t* to, uint32_t stride, uint32_t height,
                          uint32_t x, uint32_t y, uint8_t opacity, bool twoLevel, uint32_t w, uint32_t h)
{
    if (brush == nullptr || from == nullptr || to == nullptr) return;
    const G gb = Of(brushStride, brushHeight, brushX, brushY);
    const G g = Of(stride, height, x, y);
    Visit(Cut(w, h, {gb, g}), 0, [&](int64_t c, int64_t r) {
        const uint32_t s = from[At(g, c, r)];
        uint8_t& d = to[At(g, c, r)];
        int newD = 0;
        // The destination is passed as its current value and stored only when the function returns
        // true; on false the 0 in newD is discarded.
        if (TransferToneFromColour(s, d, brush[At(gb, c, r)], opacity, twoLevel, newD)) d = static_cast<uint8_t>(newD);
    });
}

// The lambda builds the Ranges from the array for each pixel. Moving that call out in front of
// Tone would read the array before its null check. The formula clamps its result, so the cast back
// to 8 bits loses nothing.
void DarkerL08WithAlpha(const uint8_t* mask, uint32_t maskStride, uint32_t maskHeight, uint32_t maskX,
                        uint32_t maskY, uint8_t* buf, uint32_t stride, uint32_t height, uint32_t x, uint32_t y,
                        uint8_t opacity, uint32_t w, uint32_t h, const bool* ranges)
{
    Tone(mask, Of(maskStride, maskHeight, maskX, maskY), buf, Of(stride, height, x, y), w, h, ranges,
         [&](int v, int m) { return DarkerL08(v, m, opacity, RangesOf(ranges)); });
}

// Counterpart of DarkerL08WithAlpha with the same mask, clipping and ranges. The two are separate
// truncating formulas, so one should not be relied on to undo the other exactly.
void LighterL08WithAlpha(const uint8_t* mask, uint32_t maskStride, uint32_t maskHeight, uint32_t maskX,
                         uint32_t maskY, uint8_t* buf, uint32_t stride, uint32_t height, uint32_t x, uint32_t y,
                         uint8_t opacity, uint32_t w, uint32_t h, const bool* ranges)
{
    Tone(mask, Of(maskStride, maskHeight, maskX, maskY), buf, Of(stride, height, x, y), w, h, ranges,
         [&](int v, int m) { return LighterL08(v, m, opacity, RangesOf(ranges)); });
}

// The 16-bit value is passed as an int and the clamped result stored back in 16 bits; mask and
// opacity remain 8-bit.
void DarkerL12WithAlpha(const uint8_t* mask, uint32_t maskStride, uint32_t maskHeight, uint32_t maskX,
                        uint32_t maskY, uint16_t* buf, uint32_t stride, uint32_t height, uint32_t x, uint32_t y,
                        uint8_t opacity, uint32_t w, uint32_t h, const bool* ranges)
{
    Tone(mask, Of(maskStride, maskHeight, maskX, maskY), buf, Of(stride, height, x, y), w, h, ranges,
         [&](int v, int m) { return DarkerL12(v, m, opacity, RangesOf(ranges)); });
}

// Reads the same three range flags as the darker kernel, and here too a null ranges array leaves
// the buffer unchanged.
void LighterL12WithAlpha(const uint8_t* mask, uint32_t maskStride, uint32_t maskHeight, uint32_t maskX,
                         uint32_t maskY, uint16_t* buf, uint32_t stride, uint32_t height, uint32_t x, uint32_t y,
                         uint8_t opacity, uint32_t w, uint32_t h, const bool* ranges)
{
    Tone(mask, Of(maskStride, maskHeight, maskX, maskY), buf, Of(stride, height, x, y), w, h, ranges,
         [&](int v, int m) { return LighterL12(v, m, opacity, RangesOf(ranges)); });
}

// The lambda takes the pixel as uint32_t, not int as in the density kernels, because it is four
// packed bytes and not a number to calculate with. The range weights apply to the pixel as a whole
// and not to its bytes one by one.
void DarkerTRCWithAlpha(const uint8_t* mask, uint32_t maskStride, uint32_t maskHeight, uint32_t maskX,
                        uint32_t maskY, uint32_t* buf, uint32_t stride, uint32_t height, uint32_t x, uint32_t y,
                        uint8_t opacity, uint32_t w, uint32_t h, const bool* ranges)
{
    Tone(mask, Of(maskStride, maskHeight, maskX, maskY), buf, Of(stride, height, x, y), w, h, ranges,
         [&](uint32_t p, int m) { return DarkerTRC(p, m, opacity, RangesOf(ranges)); });
}

// As in the darker colour kernel, the returned pixel replaces the old one completely, so whatever
// becomes of the alpha byte is decided inside LighterTRC.
void LighterTRCWithAlpha(const uint8_t* mask, uint32_t maskStride, uint32_t maskHeight, uint32_t maskX,
                         uint32_t maskY, uint32_t* buf, uint32_t stride, uint32_t height, uint32_t x, uint32_t y,
                         uint8_t opacity, uint32_t w, uint32_t h, const bool* ranges)
{
    Tone(mask, Of(maskStride, maskHeight, maskX, maskY), buf, Of(stride, height, x, y), w, h, ranges,
         [&](uint32_t p, int m) { return LighterTRC(p, m, opacity, RangesOf(ranges)); });
}

}  // namespace ref
