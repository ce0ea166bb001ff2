// The pieces of the repeat tile that a plane rectangle covers, and those it leaves free.
//
// Both functions work in (a, b) axes: a is the axis along which crossing a repeat boundary
// shifts the other axis b by the drop (x for side drop, y for head drop). The rectangle's
// extent along a is cut into at most two segments at the tile boundary; each segment covers an
// interval of b that starts at the placed position, shifted by the drop for the second
// segment, and wraps at most once. The complement is what each segment leaves free along b,
// plus the strips along a that no segment reaches. Every piece lies inside the tile and no two
// overlap; at most 4 covering and 5 free pieces result.
#include "Basic/APP/MathKit/MathKitRepeat.h"
#include "Basic/APP/MathKit/detail/RepeatArith.h"

using namespace mathkit::detail;

namespace {

struct Piece {
    int64_t a = 0, aw = 0, b = 0, bw = 0;
};

struct Pieces {
    Piece items[5]{};
    int count = 0;
    void Add(int64_t a, int64_t aw, int64_t b, int64_t bw)
    {
        if (aw > 0 && bw > 0 && count < 5)
            items[count++] = {a, aw, b, bw};
    }
};

struct Segment {
    int64_t a = 0, aw = 0, b = 0;
};

struct Cover {
    bool exact = true;  // false: the covered set has no exact cover of 5 pieces; take the tile
    Segment segs[2];
    int segCount = 0;
    Pieces freeStrips;  // parts of the a axis no segment reaches (full extent along b)
    int64_t len = 0;    // extent of every segment along b, at most B
};

// pa, pb: the rectangle's placed origin; la, lb its extent; A, B the tile; d the drop (< B).
Cover Segments(int64_t pa, int64_t pb, int64_t la, int64_t lb, int64_t A, int64_t B, int64_t d)
{
    Cover c;
    c.len = lb < B ? lb : B;
    if (la <= A) {
        if (pa + la <= A) {
            c.segs[c.segCount++] = {pa, la, pb};
            c.freeStrips.Add(0, pa, 0, B);
            c.freeStrips.Add(pa + la, A - pa - la, 0, B);
        } else {
            const int64_t rest = pa + la - A;
            c.segs[c.segCount++] = {pa, A - pa, pb};
            // The next repeat along a shows the tile shifted by the drop.
            c.segs[c.segCount++] = {0, rest, FloorMod(pb - d, B)};
            c.freeStrips.Add(rest, pa - rest, 0, B);
        }
    } else if (c.len == B || d == 0) {
        // Every repeat along a covers the same interval of b (or all of it).
        c.segs[c.segCount++] = {0, A, pb};
    } else {
        // Repeats staggered by the drop cover up to one interval each: more than 5 pieces.
        c.exact = false;
    }
    return c;
}

// The interval [b, b + len) of [0, B), wrapped once.
void AddCovered(Pieces& out, const Segment& s, int64_t len, int64_t B)
{
    if (s.b + len <= B) {
        out.Add(s.a, s.aw, s.b, len);
    } else {
        out.Add(s.a, s.aw, s.b, B - s.b);
        out.Add(s.a, s.aw, 0, s.b + len - B);
    }
}

void AddFree(Pieces& out, const Segment& s, int64_t len, int64_t B)
{
    if (s.b + len <= B) {
        out.Add(s.a, s.aw, 0, s.b);
        out.Add(s.a, s.aw, s.b + len, B - s.b - len);
    } else {
        const int64_t end = s.b + len - B;
        out.Add(s.a, s.aw, end, s.b - end);
    }
}

struct Geometry {
    bool ok = false;
    bool head = false;
    int64_t pa = 0, pb = 0, la = 0, lb = 0, A = 0, B = 0, d = 0;
};

Geometry Prepare(int x, int y, unsigned w, unsigned h, unsigned W, unsigned H, _EDropKind kind, int drop)
{
    Geometry g;
    // A repeat without drop is one with drop 0; unknown kinds and empty tiles have no pieces.
    if ((kind != DropKind_None && kind != DropKind_Side && kind != DropKind_Head) || W == 0 || H == 0)
        return g;
    g.ok = true;
    g.head = kind == DropKind_Head;
    int px = 0, py = 0;
    g.A = g.head ? H : W;
    g.B = g.head ? W : H;
    // A drop of the tile's size or more places as its remainder does.
    g.d = kind == DropKind_None ? 0 : FloorMod(drop, g.B);
    SetInRapp(x, y, W, H, static_cast<unsigned>(g.d), g.head ? DropKind_Head : DropKind_Side, &px, &py);
    g.pa = g.head ? py : px;
    g.pb = g.head ? px : py;
    g.la = g.head ? h : w;
    g.lb = g.head ? w : h;
    return g;
}

void Write(const Geometry& g, const Pieces& p, int* count, int* xs, int* ws, int* ys, int* hs)
{
    for (int i = 0; i < p.count && i < 5; ++i) {
        const Piece& q = p.items[i];
        xs[i] = static_cast<int>(g.head ? q.b : q.a);
        ws[i] = static_cast<int>(g.head ? q.bw : q.aw);
        ys[i] = static_cast<int>(g.head ? q.a : q.b);
        hs[i] = static_cast<int>(g.head ? q.aw : q.bw);
    }
    *count = p.count;
}

}  // namespace

void CalcPosAndSizeInRepBuffer(int x, int y, unsigned w, unsigned h, unsigned W, unsigned H, _EDropKind kind,
                               int drop, int* count, int* xs, int* ws, int* ys, int* hs, bool wholeTile)
{
    if (!count || !xs || !ws || !ys || !hs)
        return;
    const Geometry g = Prepare(x, y, w, h, W, H, kind, drop);
    Pieces p;
    if (!g.ok || w == 0 || h == 0) {
        *count = 0;
        return;
    }
    const Cover c = Segments(g.pa, g.pb, g.la, g.lb, g.A, g.B, g.d);
    if ((wholeTile && (w >= W || h >= H)) || !c.exact) {
        p.Add(0, g.A, 0, g.B);
    } else {
        for (int i = 0; i < c.segCount; ++i)
            AddCovered(p, c.segs[i], c.len, g.B);
    }
    Write(g, p, count, xs, ws, ys, hs);
}

void CalcPosAndSizeInRepBufferInv(int x, int y, unsigned w, unsigned h, unsigned W, unsigned H, _EDropKind kind,
                                  int drop, int* count, int* xs, int* ws, int* ys, int* hs)
{
    if (!count || !xs || !ws || !ys || !hs)
        return;
    const Geometry g = Prepare(x, y, w, h, W, H, kind, drop);
    if (!g.ok) {
        *count = 0;
        return;
    }
    Pieces p;
    if (w == 0 || h == 0) {
        p.Add(0, g.A, 0, g.B);
        Write(g, p, count, xs, ws, ys, hs);
        return;
    }
    const Cover c = Segments(g.pa, g.pb, g.la, g.lb, g.A, g.B, g.d);
    if (!c.exact) {
        // The cover was taken as the whole tile: nothing is free. Piece 0 holds the tile.
        p.Add(0, g.A, 0, g.B);
        Write(g, p, count, xs, ws, ys, hs);
        *count = 0;
        return;
    }
    p = c.freeStrips;
    for (int i = 0; i < c.segCount; ++i)
        AddFree(p, c.segs[i], c.len, g.B);
    Write(g, p, count, xs, ws, ys, hs);
}
