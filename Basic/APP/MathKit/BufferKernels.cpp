// Fills, key-colour copy, conversions, look-up tables, marking and contours.
#include <cstring>

#include "Basic/APP/MathKit/MathKitKernels.h"
#include "Basic/APP/MathKit/detail/Clip.h"
#include "Basic/APP/MathKit/detail/RowOps.h"
#include "Basic/APP/MathKit/detail/ScalarRows.h"

using namespace mathkit::detail;

namespace {

// floor(a / b) and the floored remainder, for b > 0.
int64_t FloorDiv(int64_t a, int64_t b)
{
    const int64_t q = a / b;
    // Division truncates toward zero, so a negative a with a remainder needs one less: -1 / 4
    // gives 0 and becomes -1, while -8 / 4 leaves no remainder and stays -2.
    return (a % b != 0 && a < 0) ? q - 1 : q;
}

// The result lies in 0 ... b - 1 for negative a too: FloorMod(-1, 4) is -1 + 4 = 3. The chessboard
// relies on this to find its place inside a cell.
int64_t FloorMod(int64_t a, int64_t b)
{
    return a - FloorDiv(a, b) * b;
}

// A source-to-destination conversion row by row: the vector row where the rows allow it.
template <class D, class S>
void ConvertRows(const S* src, const Geometry& gs, D* dst, const Geometry& gd, uint32_t w, uint32_t h,
                 void (*vector)(D*, const S*, size_t), void (*scalar)(D*, const S*, size_t))
{
    // The null test comes before any row pointer is formed. The public conversions pass their
    // pointers straight in and rely on it.
    if (src == nullptr || dst == nullptr) return;
    // One extent is cut to both geometries, so the same row and column counts are valid for source
    // and destination.
    const Extent e = Clip(w, h, {gs, gd});
    for (size_t r = 0; r < e.h; ++r) {
        const S* s = RowStart(src, gs, r);
        // The choice between vector and scalar is made anew for each row, because with different
        // strides the distance between s and d changes from row to row.
        D* d = RowStart(dst, gd, r);
        (ForwardSafe(d, sizeof(D), s, sizeof(S), e.w) ? vector : scalar)(d, s, e.w);
    }
}

}  // namespace

void FillTRCBuffer(uint32_t* buf, uint32_t stride, uint32_t height, uint32_t x, uint32_t y, uint32_t w,
                   uint32_t h, uint32_t value)
{
    if (buf == nullptr) return;
    // Columns are clipped to the row as well: a wide rectangle must not run into the next row.
    const Geometry g = Geo(stride, height, x, y);
    const Extent e = Clip(w, h, {g});
    const RowOps& rows = Rows();
    // The clipped width is passed, not w. An empty extent has nothing to fill.
    for (size_t r = 0; r < e.h; ++r) rows.Fill32(RowStart(buf, g, r), value, e.w);
}

void ChessboardFillTRCBuffer(uint32_t* buf, uint32_t stride, uint32_t height, uint32_t x, uint32_t y,
                             uint32_t w, uint32_t h, int phaseX, int phaseY, uint32_t colour1, uint32_t colour2,
                             uint32_t cell)
{
    if (buf == nullptr) return;
    const Geometry g = Geo(stride, height, x, y);
    const Extent e = Clip(w, h, {g});
    if (e.Empty()) return;
    const RowOps& rows = Rows();
    if (cell == 0) {
        // No cell size, no board: one colour.
        for (size_t r = 0; r < e.h; ++r) rows.Fill32(RowStart(buf, g, r), colour1, e.w);
        return;
    }
    const int64_t size = cell;
    // The sum is formed in 64 bits: a negative phaseX added to an unsigned 32-bit x would
    // otherwise wrap to a large positive column.
    const int64_t column = static_cast<int64_t>(phaseX) + x;
    // Cells are numbered from column 0 in both directions, and the low bit of the number selects
    // the colour. Column -1 with cells of 4 lies in cell -1, which is odd, so the pattern keeps
    // alternating across zero.
    const int64_t columnParity = FloorDiv(column, size) & 1;
    // Pixels left in the cell where the rectangle begins, from 1 to size. With cells of 4 and
    // column 6 the remainder is 2, so the first run is 2 pixels long.
    const auto firstRun = static_cast<uint64_t>(size - FloorMod(column, size));
    // Rows of one parity are alike: the first of each is drawn, the later ones copied from it.
    const uint32_t* drawn[2] = {nullptr, nullptr};
    for (size_t r = 0; r < e.h; ++r) {
        // The row phase starts at phaseY whatever the rectangle's y.
        const int64_t rowParity = FloorDiv(static_cast<int64_t>(phaseY) + static_cast<int64_t>(r), size) & 1;
        uint32_t* row = RowStart(buf, g, r);
        if (drawn[rowParity] != nullptr) {
            // Rows of equal parity share the column phase and the width, so the copy is exact.
            // Only e.w pixels are copied, which leaves the pixels beside the rectangle alone.
            std::memcpy(row, drawn[rowParity], e.w * sizeof(uint32_t));
            continue;
        }
        // The row repeats every two cells: the first period is drawn run by run, the rest
        // copied from it in doubling blocks.
        uint32_t colour = rowParity == columnParity ? colour1 : colour2;
        uint32_t other = rowParity == columnParity ? colour2 : colour1;
        // Kept in 64 bits because twice a large 32-bit cell size no longer fits in 32.
        const uint64_t period = 2 * static_cast<uint64_t>(size);
        const size_t first = period < e.w ? static_cast<size_t>(period) : e.w;
        // Only the first run is shortened by the phase. For cells of 4 and a first run of 2, the
        // period of 8 is drawn as runs of 2, 4 and 2; the last run has the colour of the first, so
        // the next period joins on without a seam.
        uint64_t run = firstRun;
        for (size_t k = 0; k < first;) {
            const size_t n = run < first - k ? static_cast<size_t>(run) : first - k;
            rows.Fill32(row + k, colour, n);
            k += n;
            const uint32_t next = other;
            other = colour;
            colour = next;
            run = static_cast<uint64_t>(size);
        }
        // The finished part is a whole number of periods before each copy, so copying from the
        // row's start continues the pattern. With a period of 8 and a width of 30 it grows from 8
        // to 16 to 30. A block is never longer than the finished part, so source and target do not
        // overlap, as memcpy requires.
        for (size_t have = first; have < e.w;) {
            const size_t n = have < e.w - have ? have : e.w - have;
            std::memcpy(row + have, row, n * sizeof(uint32_t));
            have += n;
        }
        // The row is recorded only once it is complete, since later rows copy its full width.
        drawn[rowParity] = row;
    }
}

void CopyTRCToTRCIfNotKeyColor(const uint32_t* src, uint32_t srcStride, uint32_t srcHeight, uint32_t srcX,
                               uint32_t srcY, uint32_t* dst, uint32_t dstStride, uint32_t dstHeight,
                               uint32_t dstX, uint32_t dstY, uint32_t w, uint32_t h, uint32_t key)
{
    if (src == nullptr || dst == nullptr) return;
    const Geometry gs = Geo(srcStride, srcHeight, srcX, srcY);
    const Geometry gd = Geo(dstStride, dstHeight, dstX, dstY);
    const Extent e = Clip(w, h, {gs, gd});
    const RowOps& rows = Rows();
    for (size_t r = 0; r < e.h; ++r) {
        const uint32_t* s = RowStart(src, gs, r);
        uint32_t* d = RowStart(dst, gd, r);
        // Both element sizes are 4 bytes. Rows that fail the overlap test go to the scalar copy,
        // so pixels written earlier in the row can be seen by later reads, in left-to-right order.
        if (ForwardSafe(d, 4, s, 4, e.w)) rows.KeyCopy(d, s, key, e.w);
        else ScalarKeyCopy(d, s, key, e.w);
    }
}

void ConvertBufferFrom32To24Bits(const uint32_t* src, uint8_t* dst, uint32_t n)
{
    if (src == nullptr || dst == nullptr) return;
    // Output advances 3 bytes for every 4 read. With dst at src, pixel i ends at byte 3i + 2,
    // while the next unread pixel starts at byte 4i + 4, so a forward pass does not overtake its
    // input.
    if (ForwardSafe(dst, 3, src, 4, n)) Rows().To24(dst, src, n);
    else ScalarTo24(dst, src, n);
}

void ConvertL012ToL08(const uint16_t* src, uint32_t srcStride, uint32_t srcHeight, uint32_t srcX, uint32_t srcY,
                      uint8_t* dst, uint32_t dstStride, uint32_t dstHeight, uint32_t dstX, uint32_t dstY,
                      uint32_t w, uint32_t h)
{
    // Dropping the low four bits maps 4095 to 255 and anything below 16 to 0. A value above 4095
    // wraps in the 8-bit result: 4096 >> 4 is 256, stored as 0.
    ConvertRows(src, Geo(srcStride, srcHeight, srcX, srcY), dst, Geo(dstStride, dstHeight, dstX, dstY), w, h,
                Rows().Shift12To8, &ScalarShift12To8);
}

void ConvertL12To2LevelL08(const uint16_t* src, uint32_t srcStride, uint32_t srcHeight, uint32_t srcX,
                           uint32_t srcY, uint8_t* dst, uint32_t dstStride, uint32_t dstHeight, uint32_t dstX,
                           uint32_t dstY, uint32_t w, uint32_t h)
{
    // Any non-zero tone counts here, even 1 ... 15, which ConvertL012ToL08 would turn into 0.
    ConvertRows(src, Geo(srcStride, srcHeight, srcX, srcY), dst, Geo(dstStride, dstHeight, dstX, dstY), w, h,
                Rows().TwoLevel16To8, &ScalarTwoLevel16To8);
}

void ConvertL08To2LevelL08(uint8_t* buf, uint32_t stride, uint32_t height, uint32_t x, uint32_t y, uint32_t w,
                           uint32_t h)
{
    const Geometry g = Geo(stride, height, x, y);
    // Source and destination are the same rows with the same geometry. Each result depends on its
    // own pixel alone, so working in place needs no copy.
    ConvertRows<uint8_t, uint8_t>(buf, g, buf, g, w, h, Rows().TwoLevel8, &ScalarTwoLevel8);
}

void ConvertL08To2LevelL08(const uint8_t* src, uint32_t srcStride, uint32_t srcHeight, uint32_t srcX,
                           uint32_t srcY, uint8_t* dst, uint32_t dstStride, uint32_t dstHeight, uint32_t dstX,
                           uint32_t dstY, uint32_t w, uint32_t h)
{
    ConvertRows(src, Geo(srcStride, srcHeight, srcX, srcY), dst, Geo(dstStride, dstHeight, dstX, dstY), w, h,
                Rows().TwoLevel8, &ScalarTwoLevel8);
}

void ConvertL12To2LevelL12(uint16_t* buf, uint32_t stride, uint32_t height, uint32_t x, uint32_t y, uint32_t w,
                           uint32_t h)
{
    const Geometry g = Geo(stride, height, x, y);
    ConvertRows<uint16_t, uint16_t>(buf, g, buf, g, w, h, Rows().TwoLevel16, &ScalarTwoLevel16);
}

void ConvertL12To2LevelL12(const uint16_t* src, uint32_t srcStride, uint32_t srcHeight, uint32_t srcX,
                           uint32_t srcY, uint16_t* dst, uint32_t dstStride, uint32_t dstHeight, uint32_t dstX,
                           uint32_t dstY, uint32_t w, uint32_t h)
{
    ConvertRows(src, Geo(srcStride, srcHeight, srcX, srcY), dst, Geo(dstStride, dstHeight, dstX, dstY), w, h,
                Rows().TwoLevel16, &ScalarTwoLevel16);
}

// A table that shares memory with the row is looked up pixel by pixel, so that results it
// holds are seen in order; otherwise whole words or vectors at a time.
void ApplyLUTToL08(uint8_t* buf, uint32_t stride, uint32_t height, uint32_t x, uint32_t y, uint32_t w,
                   uint32_t h, const uint8_t* table)
{
    if (buf == nullptr || table == nullptr) return;
    const Geometry g = Geo(stride, height, x, y);
    const Extent e = Clip(w, h, {g});
    const RowOps& rows = Rows();
    for (size_t r = 0; r < e.h; ++r) {
        uint8_t* p = RowStart(buf, g, r);
        // Sizes are in bytes. The test is made per row, so only rows that touch the table take the
        // slower loop.
        if (Disjoint(p, e.w, table, 256)) {
            rows.LutL08(p, table, e.w);
        } else {
            for (size_t i = 0; i < e.w; ++i) p[i] = table[p[i]];
        }
    }
}

void ApplyLUTToL12(uint16_t* buf, uint32_t stride, uint32_t height, uint32_t x, uint32_t y, uint32_t w,
                   uint32_t h, const uint16_t* table)
{
    if (buf == nullptr || table == nullptr) return;
    const Geometry g = Geo(stride, height, x, y);
    const Extent e = Clip(w, h, {g});
    const RowOps& rows = Rows();
    for (size_t r = 0; r < e.h; ++r) {
        uint16_t* p = RowStart(buf, g, r);
        // The range covers every 16-bit index, 131072 bytes, though the caller's table may hold
        // only 4096 entries. A row lying just behind such a short table is then looked up pixel by
        // pixel, with the same result.
        if (Disjoint(p, 2 * e.w, table, 2 * 65536)) {
            rows.LutL12(p, table, e.w);
        } else {
            for (size_t i = 0; i < e.w; ++i) p[i] = table[p[i]];
        }
    }
}

void MarkL08ToTRC(const uint8_t* src, uint32_t srcStride, uint32_t srcHeight, uint32_t srcX, uint32_t srcY,
                  const bool* marked, uint32_t colour, uint8_t opacity, uint32_t* dst, uint32_t dstStride,
                  uint32_t dstHeight, uint32_t dstX, uint32_t dstY, uint32_t w, uint32_t h)
{
    if (src == nullptr || marked == nullptr || dst == nullptr) return;
    const Geometry gs = Geo(srcStride, srcHeight, srcX, srcY);
    const Geometry gd = Geo(dstStride, dstHeight, dstX, dstY);
    const Extent e = Clip(w, h, {gs, gd});
    for (size_t r = 0; r < e.h; ++r) {
        const uint8_t* s = RowStart(src, gs, r);
        uint32_t* d = RowStart(dst, gd, r);
        for (size_t i = 0; i < e.w; ++i) {
            // The 8-bit tone can only index the 256 flags. The blend starts from the present
            // destination pixel, so marking the same area twice tints it further.
            if (marked[s[i]]) d[i] = BlendColour(d[i], colour, opacity);
        }
    }
}

void MarkBG(const uint8_t* const* seps, const int* indices, int n, uint32_t stride, uint32_t height, uint32_t x,
            uint32_t y, uint32_t colour, uint8_t opacity, uint32_t* dst, uint32_t dstStride, uint32_t dstHeight,
            uint32_t dstX, uint32_t dstY, uint32_t w, uint32_t h)
{
    if (dst == nullptr) return;
    // With n of 0 or less neither array is read, so both may be null.
    if (n > 0 && (seps == nullptr || indices == nullptr)) return;
    // Every separation is checked before the first pixel is written, so a bad entry leaves the
    // destination untouched instead of partly tinted. seps carries no length, so the caller must
    // keep the indices within it.
    for (int k = 0; k < n; ++k) {
        if (indices[k] < 0 || seps[indices[k]] == nullptr) return;
    }
    const Geometry gs = Geo(stride, height, x, y);
    const Geometry gd = Geo(dstStride, dstHeight, dstX, dstY);
    const Extent e = Clip(w, h, {gs, gd});
    for (size_t r = 0; r < e.h; ++r) {
        // One offset serves all separations because they share a geometry.
        const size_t offset = RowOffset(gs, r);
        uint32_t* d = RowStart(dst, gd, r);
        for (size_t i = 0; i < e.w; ++i) {
            bool background = true;
            // The scan stops at the first separation with tone. If n is 0 the loop does not run
            // and the pixel counts as background.
            for (int k = 0; k < n && background; ++k) background = seps[indices[k]][offset + i] == 0;
            if (background) d[i] = BlendColour(d[i], colour, opacity);
        }
    }
}

void DrawContourOfL08toTRC(const uint8_t* src, uint32_t srcStride, uint32_t srcHeight, uint32_t srcX,
                           uint32_t srcY, uint32_t* dst, uint32_t dstStride, uint32_t dstHeight, uint32_t dstX,
                           uint32_t dstY, uint32_t w, uint32_t h, uint32_t colour)
{
    if (src == nullptr || dst == nullptr) return;
    // The scanned interior is the rectangle less its frame; the frame itself must lie in the
    // source, so the source counts two pixels smaller in each direction.
    const Geometry gs = Geo(srcStride, srcHeight, srcX, srcY);
    // Scanned row r lies at y + r + 1 and also reads row y + r + 2. With a height of 10 and y = 0,
    // eight rows remain, and the last one reads row 9.
    const Geometry interior{gs.stride - 2, gs.height - 2, gs.x, gs.y};
    const Geometry gd = Geo(dstStride, dstHeight, dstX, dstY);
    // Widened before subtracting, so a width or height of 0 or 1 becomes negative instead of
    // wrapping to a huge unsigned size.
    const Extent e = Clip(static_cast<int64_t>(w) - 2, static_cast<int64_t>(h) - 2, {interior, gd});
    // The step between rows is the full stride; the reduced one in interior serves for clipping
    // only.
    const size_t srcRow = static_cast<size_t>(gs.stride);
    for (size_t r = 0; r < e.h; ++r) {
        const uint8_t* above = RowStart(src, gs, r);  // the frame row for r = 0
        const uint8_t* row = above + srcRow;
        const uint8_t* below = row + srcRow;
        uint32_t* d = RowStart(dst, gd, r);
        // A run that already covers the frame pixel has its left edge outside the destination, so
        // the first scanned pixel is not taken for one.
        bool inside = row[0] != 0;  // the frame pixel left of the first scanned pixel
        // Source column k maps to destination column k - 1, as the frame has no counterpart there.
        // For tones 0 5 5 5 0, k = 1 colours d[0], k = 4 colours d[2], and d[1] depends on the
        // rows above and below.
        for (size_t k = 1; k <= e.w; ++k) {
            if (!inside) {
                if (row[k] != 0) {
                    d[k - 1] = colour;  // left edge
                    inside = true;
                }
            } else if (row[k] != 0) {
                // Inside a run only the direct neighbours above and below decide; diagonal ones
                // are not looked at.
                if (above[k] == 0 || below[k] == 0) d[k - 1] = colour;
            } else {
                // At k = 1 the run ended on the frame pixel, which has no destination pixel;
                // without the test the write would land before the row.
                if (k >= 2) d[k - 2] = colour;  // right edge: the last pixel of the run
                inside = false;
            }
        }
    }
}
