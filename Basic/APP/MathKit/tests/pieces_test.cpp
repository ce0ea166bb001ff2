// Covering and complement pieces on seeded random cases: tiles up to 17 x 17, origins over
// three tiles each way, drops up to twice the tile (reduced modulo it), both drop kinds and
// the plain repeat.
#include <gtest/gtest.h>

#include <random>

#include "Basic/APP/MathKit/tests/PieceCheck.h"

using namespace mktest;

namespace {

TEST(RepeatPieces, RandomRectanglesAgainstBruteForce)
{
    std::mt19937 rng(1116);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const _EDropKind kinds[] = {DropKind_Side, DropKind_Head, DropKind_None};
    for (int n = 0; n < 30000; ++n) {
        PieceCase c{};
        c.W = static_cast<unsigned>(pick(1, 17));
        c.H = static_cast<unsigned>(pick(1, 17));
        c.w = static_cast<unsigned>(pick(0, static_cast<int>(c.W)));
        c.h = static_cast<unsigned>(pick(0, static_cast<int>(c.H)));
        c.x = pick(-3 * static_cast<int>(c.W), 3 * static_cast<int>(c.W));
        c.y = pick(-3 * static_cast<int>(c.H), 3 * static_cast<int>(c.H));
        c.kind = kinds[n % 3];
        c.drop = pick(0, 2 * static_cast<int>(c.kind == DropKind_Head ? c.W : c.H));
        c.wholeTile = n % 5 == 0;
        ASSERT_TRUE(CheckPieces(c));
    }
}

TEST(RepeatPieces, InsideTheTileGivesOnePieceAndUpToFourFree)
{
    int xs[5], ws[5], ys[5], hs[5], count = -1;
    CalcPosAndSizeInRepBuffer(110, 60, 20, 10, 100, 50, DropKind_Side, 10, &count, xs, ws, ys, hs, false);
    ASSERT_EQ(count, 1);
    // One column right: rows shift up by the drop, 60 - 10 = 50 -> 0.
    EXPECT_EQ(xs[0], 10);
    EXPECT_EQ(ys[0], 0);
    EXPECT_EQ(ws[0], 20);
    EXPECT_EQ(hs[0], 10);
    CalcPosAndSizeInRepBufferInv(10, 20, 20, 10, 100, 50, DropKind_Side, 10, &count, xs, ws, ys, hs);
    EXPECT_EQ(count, 4);
}

TEST(RepeatPieces, UnknownKindsEmptyTilesAndStaggeredWideRectangles)
{
    int xs[5], ws[5], ys[5], hs[5], count = -1;
    CalcPosAndSizeInRepBuffer(0, 0, 5, 5, 10, 10, static_cast<_EDropKind>(9), 0, &count, xs, ws, ys, hs, false);
    EXPECT_EQ(count, 0);
    count = -1;
    CalcPosAndSizeInRepBufferInv(0, 0, 5, 5, 0, 10, DropKind_Side, 0, &count, xs, ws, ys, hs);
    EXPECT_EQ(count, 0);
    // Wider than the tile with a drop that staggers the repeats: the whole tile, nothing free.
    CalcPosAndSizeInRepBuffer(3, 3, 25, 2, 10, 10, DropKind_Side, 3, &count, xs, ws, ys, hs, false);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(ws[0], 10);
    EXPECT_EQ(hs[0], 10);
    CalcPosAndSizeInRepBufferInv(3, 3, 25, 2, 10, 10, DropKind_Side, 3, &count, xs, ws, ys, hs);
    EXPECT_EQ(count, 0);
    // Wider than the tile without drop: the rows it spans, exactly.
    CalcPosAndSizeInRepBuffer(3, 8, 25, 4, 10, 10, DropKind_Side, 0, &count, xs, ws, ys, hs, false);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(ys[0] + hs[0] + hs[1], 12);
}

}  // namespace
