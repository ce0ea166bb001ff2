// Number helpers, the repeat index of one coordinate, drop closing, span cutting and placing
// positions into the repeat.
#include <cmath>
#include <cstdlib>

#include "Basic/APP/MathKit/MathKitRepeat.h"
#include "Basic/APP/MathKit/detail/RepeatArith.h"

using namespace mathkit::detail;

int ggT(int a, int b)
{
    // 64 bits, so INT_MIN % -1 cannot trap; the sign still follows the truncating remainders.
    int64_t x = a, y = b;
    while (y != 0) {
        const int64_t r = x % y;
        x = y;
        y = r;
    }
    return Clamp32(x);
}

int kgV(int a, int b)
{
    const int64_t g = ggT(a, b);
    if (g == 0)
        return 0;
    // (a / g) * b in 64 bits; a result outside int32 is refused rather than wrapped.
    const int64_t v = (int64_t{a} / g) * int64_t{b};
    if (v < INT32_MIN || v > INT32_MAX)
        return 0;
    return static_cast<int>(v);
}

unsigned Fakultaet(unsigned n)
{
    // Saturates instead of wrapping from 13! on.
    uint64_t r = 1;
    for (unsigned i = 2; i <= n; ++i) {
        r *= i;
        if (r > 0xFFFFFFFFu)
            return 0xFFFFFFFFu;
    }
    return static_cast<unsigned>(r);
}

unsigned NUeberK(unsigned n, unsigned k)
{
    if (n <= k)
        return 1;
    if (k > n - k)
        k = n - k;
    // Stepwise r = r * (n - k + i) / i stays exact (each r is a binomial coefficient) and, in 64
    // bits, cannot wrap while r fits in 32 bits; a larger result saturates.
    uint64_t r = 1;
    for (unsigned i = 1; i <= k; ++i) {
        r = r * (uint64_t{n} - k + i) / i;
        if (r > 0xFFFFFFFFu)
            return 0xFFFFFFFFu;
    }
    return static_cast<unsigned>(r);
}

namespace {

struct RepeatIndex {
    int64_t index = 0;
    int64_t q = 0;  // for negative positions: a / trunc(rep)
};

RepeatIndex IndexOf(double pos, int64_t rep, double unit)
{
    RepeatIndex r;
    if (std::isnan(pos))
        pos = 0;  // a position that is not a number lies in repeat 0
    if (pos >= 0) {
        r.index = SatTrunc32(pos) / rep;
    } else {
        const int64_t a = unit >= 1 ? -1 - int64_t{SatTrunc32(pos)} : SatTrunc32(-pos - unit);
        r.q = a / rep;
        r.index = -1 - r.q;
    }
    return r;
}

}  // namespace

int GetRapport(double pos, double rep, double unit)
{
    const int64_t r = SatTrunc32(rep);
    if (r == 0)
        return 0;
    return Clamp32(IndexOf(pos, r, unit).index);
}

int SetInRappAndCalcRapp(double pos, double rep, double unit, int* index)
{
    const int64_t r = SatTrunc32(rep);
    if (r == 0) {
        if (index)
            *index = 0;
        return SatTrunc32(pos);
    }
    if (std::isnan(pos))
        pos = 0;
    const RepeatIndex ri = IndexOf(pos, r, unit);
    if (index)
        *index = Clamp32(ri.index);
    const double inner = pos >= 0 ? pos - static_cast<double>(ri.index) * rep
                                  : rep - (-pos - static_cast<double>(ri.q) * rep);
    return inner == rep ? 0 : SatTrunc32(inner);
}

int CalcNrOfHDropRepeats(unsigned h, unsigned drop)
{
    if (drop == 0)
        return 1;
    // Signed 64 bits: a drop above h gives a negative d that never closes, not a wrapped one.
    const int64_t d = drop <= (h >> 1) ? int64_t{drop} : int64_t{h} - drop;
    for (int64_t n = 2; n <= 20; ++n) {
        if (std::llabs(n * d - int64_t{h}) <= n)
            return static_cast<int>(n);
    }
    return -1;
}

namespace {

int64_t Reduce(int pos, int rep)
{
    return rep > 0 ? FloorMod(pos, rep) : 0;
}

}  // namespace

void CalcParts(int rep1, int pos1, int rep2, int pos2, int len, int* count, int* parts)
{
    if (!count || !parts)
        return;
    const int64_t p = Reduce(pos1, rep1), q = Reduce(pos2, rep2);
    const int64_t n = len, r1 = rep1, r2 = rep2;
    int64_t out[3] = {n, 0, 0};
    int c = 1;
    if (p + n <= r1) {
        if (q + n > r2) {
            c = 2;
            out[1] = q + n - r2;
            out[0] = n - out[1];
        }
    } else {
        const int64_t f = r1 - p;
        c = 2;
        out[0] = f;
        out[1] = n - f;
        if (q + f > r2) {
            c = 3;
            out[2] = n - f;
            out[1] = q + f - r2;
            out[0] = f - out[1];
        } else if (q + n > r2) {
            c = 3;
            const int64_t t = q + n - r2;
            out[1] = n - f - t;
            out[2] = t;
        }
    }
    *count = c;
    for (int i = 0; i < c; ++i)
        parts[i] = Clamp32(out[i]);
}

void CalcParts2(int rep, int pos, int len, int* count, int* parts)
{
    if (!count || !parts)
        return;
    if (rep <= 0) {
        *count = 0;
        parts[0] = len;
        return;
    }
    const int64_t p = Reduce(pos, rep);
    if (p + len <= rep) {
        *count = 1;
        parts[0] = len;
        return;
    }
    parts[0] = static_cast<int>(rep - p);
    const int64_t rest = int64_t{len} - parts[0];
    parts[1] = Clamp32(rest);
    int c = 2;
    if (rest > rep) {
        const int64_t k = rest / rep;
        for (int64_t i = 1; i <= k; ++i)
            parts[i] = rep;
        parts[k + 1] = static_cast<int>(rest % rep);
        c = static_cast<int>(2 + k);
    }
    *count = c;
}

namespace {

// Side drop in (a, b) = (x, y) coordinates, head drop with the axes exchanged: a is reduced
// into [0, A) and b is shifted by the drop once per repeat crossed along a.
void Place(int64_t a, int64_t b, uint64_t A, uint64_t B, uint64_t drop, int* outA, int* outB)
{
    int64_t c = 0;
    if (A > 0) {
        c = FloorDiv(a, static_cast<int64_t>(A));
        a -= c * static_cast<int64_t>(A);
    }
    if (B > 0) {
        // With the drop reduced below B, |c * drop| < 2^63 - 2^32, so b - c * drop cannot
        // overflow for any 32-bit position.
        const auto mb = static_cast<int64_t>(B);
        const uint64_t d = drop < B ? drop : drop % B;
        b = FloorMod(b - c * static_cast<int64_t>(d), mb);
    }
    *outA = Clamp32(a);
    *outB = Clamp32(b);
}

}  // namespace

void SetInRapp(int x, int y, unsigned W, unsigned H, unsigned drop, _EDropKind kind, int* outX, int* outY)
{
    if (!outX || !outY)
        return;
    switch (kind) {
    // A repeat without drop still repeats: callers rely on results inside the tile.
    case DropKind_None: Place(x, y, W, H, 0, outX, outY); return;
    case DropKind_Side: Place(x, y, W, H, drop, outX, outY); return;
    case DropKind_Head: Place(y, x, H, W, drop, outY, outX); return;
    default:
        *outX = x;
        *outY = y;
        return;
    }
}

namespace {

// The repeat-by-repeat steps with a fractional drop: moving k repeats along a shifts b by
// trunc(dropPixels * k), computed separately for the move into the tile from below and the
// move from above.
void PlaceDb(int64_t a, int64_t b, int64_t A, int64_t B, double dropPixels, int* outA, int* outB)
{
    if (A > 0) {
        if (a < 0) {
            const int64_t k = -a / A + 1;
            b += SatTrunc32(dropPixels * static_cast<double>(k));
            a += k * A;
        }
        if (a > 0) {
            const int64_t k = a / A;
            b -= SatTrunc32(dropPixels * static_cast<double>(k));
            a -= k * A;
        }
    }
    if (B > 0)
        b = FloorMod(b, B);
    *outA = Clamp32(a);
    *outB = Clamp32(b);
}

}  // namespace

void SetInRappDb(int x, int y, unsigned W, unsigned H, double drop, double resX, double resY, _EDropKind kind,
                 int* outX, int* outY)
{
    if (!outX || !outY)
        return;
    switch (kind) {
    // A repeat without drop is placed with drop 0.
    case DropKind_None: PlaceDb(x, y, W, H, 0.0, outX, outY); return;
    case DropKind_Side: PlaceDb(x, y, W, H, drop * resY, outX, outY); return;
    case DropKind_Head: PlaceDb(y, x, H, W, drop * resX, outY, outX); return;
    default:
        *outX = x;
        *outY = y;
        return;
    }
}
