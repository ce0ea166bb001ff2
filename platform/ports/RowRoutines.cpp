// The byte-row, pixel-format and interpolation routines of trvasm32.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/ports/Trvasm32.h"

namespace {

// True when the byte ranges [a, a + n) and [b, b + m) share a byte.
bool Overlap(const BYTE* a, size_t n, const BYTE* b, size_t m)
{
    // The ranges are half-open, so two that merely touch do not overlap.
    return a < b + m && b < a + n;
}

}  // namespace

extern "C" {

// Uses the first segment that contains x, so the table may rise or fall. Outside all segments the
// y of the nearer end is returned, without extrapolation, and a tie goes to the first. A NaN x
// matches no segment and fails the last comparison, which gives the last y.
double ASM_GetLinearInterpoliertenWert(double* xs, double* ys, int count, double x)
{
    if (xs == nullptr || ys == nullptr || count <= 0)
        return 0.0;
    if (count == 1)
        return ys[0];
    for (int i = 0; i + 1 < count; ++i) {
        const double x0 = xs[i];
        const double x1 = xs[i + 1];
        if (x < std::min(x0, x1) || x > std::max(x0, x1) || std::isnan(x))
            continue;
        // Two equal xs would divide by zero below; the earlier point's y is taken.
        if (x1 == x0)
            return ys[i];
        return ys[i] + (ys[i + 1] - ys[i]) * (x - x0) / (x1 - x0);
    }
    const double toFirst = std::fabs(x - xs[0]);
    const double toLast = std::fabs(x - xs[count - 1]);
    return toFirst <= toLast ? ys[0] : ys[count - 1];
}

void ASM_ByteAufrapportieren(const BYTE* src, BYTE* dst, int length, int repeats)
{
    if (src == nullptr || dst == nullptr || length <= 0 || repeats <= 0)
        return;
    const size_t n = static_cast<size_t>(length);
    if (src == dst) {
        // The first copy is already in place; the others copy from it.
        for (int r = 1; r < repeats; ++r)
            std::memcpy(dst + n * static_cast<size_t>(r), dst, n);
        return;
    }
    // Declared outside the block because src may point into it until the copying is done.
    std::vector<BYTE> copy;
    // Checked against the whole output, not just one copy: an early repeat could otherwise
    // overwrite source bytes that later repeats still read.
    if (Overlap(src, n, dst, n * static_cast<size_t>(repeats))) {
        copy.assign(src, src + n);
        src = copy.data();
    }
    for (int r = 0; r < repeats; ++r)
        std::memcpy(dst + n * static_cast<size_t>(r), src, n);
}

void ASM_ByteVerdrehen(const BYTE* src, BYTE* dst, int length, int shift)
{
    if (src == nullptr || dst == nullptr || length <= 0)
        return;
    const size_t n = static_cast<size_t>(length);
    // Brings any shift into 0 to length - 1, negative ones included: with length 5, -1 becomes 4.
    // The row then turns left by s, so ABCDE with shift 2 becomes CDEAB.
    const size_t s = static_cast<size_t>(((shift % length) + length) % length);
    if (src == dst) {
        std::rotate(dst, dst + s, dst + n);
        return;
    }
    std::vector<BYTE> copy;
    if (Overlap(src, n, dst, n)) {
        copy.assign(src, src + n);
        src = copy.data();
    }
    std::memcpy(dst, src + s, n - s);
    std::memcpy(dst + (n - s), src, s);
}

void ASM_InvertGRTBuffer(BYTE* row, int count)
{
    if (row == nullptr)
        return;
    for (int i = 0; i < count; ++i)
        row[i] = static_cast<BYTE>(~row[i]);
}

void ASM_GrtReiheTransformieren(BYTE* row, const BYTE* table, int count)
{
    if (row == nullptr || table == nullptr)
        return;
    // The table is indexed by a full byte, so it needs 256 entries unless the row's values are
    // known to be smaller.
    for (int i = 0; i < count; ++i)
        row[i] = table[row[i]];
}

void ASM_CreateGRTLevels(BYTE* row, int count, int mask)
{
    if (row == nullptr)
        return;
    const BYTE m = static_cast<BYTE>(mask);
    for (int i = 0; i < count; ++i)
        row[i] = static_cast<BYTE>(row[i] & m);
}

void ASM_Compress32To15(const DWORD* src, WORD* dst, int count)
{
    if (src == nullptr || dst == nullptr)
        return;
    for (int i = 0; i < count; ++i) {
        const DWORD p = src[i];
        const unsigned b0 = (p & 0xFF) >> 3;
        const unsigned b1 = ((p >> 8) & 0xFF) >> 3;
        const unsigned b2 = ((p >> 16) & 0xFF) >> 3;
        // Keeps the top five bits of each colour byte and drops the highest byte: 0x00FF8040 gives
        // fields 8, 16 and 31, packed as 0x7E08.
        dst[i] = static_cast<WORD>(b0 | b1 << 5 | b2 << 10);
    }
}

void ASM_Expand15To32(const WORD* src, DWORD* dst, int count)
{
    if (src == nullptr || dst == nullptr)
        return;
    for (int i = 0; i < count; ++i) {
        const unsigned v = src[i];
        // Repeating the top three bits at the bottom stretches 0 to 31 over the full 0 to 255: 16
        // becomes 132 and 31 becomes 255. ASM_Compress32To15 gets the same field back.
        auto widen = [](unsigned field) { return (field << 3) | (field >> 2); };
        dst[i] = widen(v & 0x1F) | widen((v >> 5) & 0x1F) << 8 | widen((v >> 10) & 0x1F) << 16;
    }
}

void ASM_ConvertC15ToC08(const WORD* src, BYTE* dst, const BYTE* map, int count)
{
    if (src == nullptr || dst == nullptr || map == nullptr)
        return;
    // Bit 15 is masked off, so map needs 32768 entries to cover every possible pixel.
    for (int i = 0; i < count; ++i)
        dst[i] = map[src[i] & 0x7FFF];
}

}  // extern "C"
