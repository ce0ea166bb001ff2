// Checks the covering and complement pieces of one plane rectangle against a brute-force model:
// every pixel of the rectangle is placed with SetInRapp, and the tile pixels reached must be
// exactly those the covering pieces hold, each once; the complement pieces must hold the rest.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "Basic/APP/MathKit/MathKitRepeat.h"

namespace mktest {

struct PieceCase {
    int x, y;
    unsigned w, h, W, H;
    _EDropKind kind;
    int drop;
    bool wholeTile;
};

inline std::ostream& operator<<(std::ostream& out, const PieceCase& c)
{
    return out << "rect (" << c.x << ", " << c.y << ", " << c.w << ", " << c.h << ") tile " << c.W << " x " << c.H
               << " kind " << c.kind << " drop " << c.drop << (c.wholeTile ? " wholeTile" : "");
}

// Adds the pieces to the per-pixel counts; false (with a failure) when one leaves the tile.
inline bool AddPieces(const PieceCase& c, int count, const int* xs, const int* ws, const int* ys, const int* hs,
                      std::vector<int>& hits)
{
    if (count < 0 || count > 5) {
        ADD_FAILURE() << c << ": count " << count;
        return false;
    }
    for (int i = 0; i < count; ++i) {
        if (xs[i] < 0 || ys[i] < 0 || ws[i] < 0 || hs[i] < 0 || int64_t{xs[i]} + ws[i] > c.W ||
            int64_t{ys[i]} + hs[i] > c.H) {
            ADD_FAILURE() << c << ": piece " << i << " (" << xs[i] << ", " << ys[i] << ", " << ws[i] << ", " << hs[i]
                          << ") leaves the tile";
            return false;
        }
        for (int r = ys[i]; r < ys[i] + hs[i]; ++r)
            for (int col = xs[i]; col < xs[i] + ws[i]; ++col)
                ++hits[static_cast<size_t>(r) * c.W + static_cast<size_t>(col)];
    }
    return true;
}

// Checks one case; returns false at the first failure so sweeps stop early.
inline bool CheckPieces(const PieceCase& c)
{
    const size_t tile = size_t{c.W} * c.H;
    std::vector<int> reached(tile, 0);
    for (unsigned j = 0; j < c.h; ++j) {
        for (unsigned i = 0; i < c.w; ++i) {
            int tx = 0, ty = 0;
            SetInRapp(c.x + static_cast<int>(i), c.y + static_cast<int>(j), c.W, c.H, static_cast<unsigned>(c.drop),
                      c.kind, &tx, &ty);
            reached[static_cast<size_t>(ty) * c.W + static_cast<size_t>(tx)] = 1;
        }
    }
    int xs[5], ws[5], ys[5], hs[5], count = -1;
    CalcPosAndSizeInRepBuffer(c.x, c.y, c.w, c.h, c.W, c.H, c.kind, c.drop, &count, xs, ws, ys, hs, c.wholeTile);
    if (c.wholeTile && c.w > 0 && c.h > 0 && (c.w >= c.W || c.h >= c.H)) {
        const bool whole = count == 1 && xs[0] == 0 && ys[0] == 0 && ws[0] == static_cast<int>(c.W) &&
                           hs[0] == static_cast<int>(c.H);
        if (!whole)
            ADD_FAILURE() << c << ": not the whole tile";
        return whole;
    }
    std::vector<int> covered(tile, 0);
    if (!AddPieces(c, count, xs, ws, ys, hs, covered))
        return false;
    for (size_t p = 0; p < tile; ++p) {
        if (covered[p] != reached[p]) {
            ADD_FAILURE() << c << ": tile pixel (" << p % c.W << ", " << p / c.W << ") covered " << covered[p]
                          << " times, reached " << reached[p];
            return false;
        }
    }
    if (c.w >= c.W || c.h >= c.H)
        return true;
    int fxs[5], fws[5], fys[5], fhs[5], freeCount = -1;
    CalcPosAndSizeInRepBufferInv(c.x, c.y, c.w, c.h, c.W, c.H, c.kind, c.drop, &freeCount, fxs, fws, fys, fhs);
    if (!AddPieces(c, freeCount, fxs, fws, fys, fhs, covered))
        return false;
    for (size_t p = 0; p < tile; ++p) {
        if (covered[p] != 1) {
            ADD_FAILURE() << c << ": with the free pieces, tile pixel (" << p % c.W << ", " << p / c.W << ") is held "
                          << covered[p] << " times";
            return false;
        }
    }
    return true;
}

}  // namespace mktest
