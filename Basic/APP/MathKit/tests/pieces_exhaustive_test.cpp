// Covering and complement pieces for every tile up to 8 x 8, every drop below the tile size,
// every rectangle that fits the tile and every origin over two tiles each way.
#include <gtest/gtest.h>

#include "Basic/APP/MathKit/tests/PieceCheck.h"

using namespace mktest;

namespace {

void Sweep(_EDropKind kind)
{
    for (unsigned W = 1; W <= 8; ++W) {
        for (unsigned H = 1; H <= 8; ++H) {
            const int drops = static_cast<int>(kind == DropKind_Head ? W : H);
            for (int drop = 0; drop < drops; ++drop) {
                for (unsigned w = 1; w <= W; ++w) {
                    for (unsigned h = 1; h <= H; ++h) {
                        for (int y = -2 * static_cast<int>(H); y < 2 * static_cast<int>(H); ++y) {
                            for (int x = -2 * static_cast<int>(W); x < 2 * static_cast<int>(W); ++x) {
                                const PieceCase c{x, y, w, h, W, H, kind, drop, (x + y) % 2 == 0};
                                ASSERT_TRUE(CheckPieces(c));
                            }
                        }
                    }
                }
            }
        }
    }
}

TEST(RepeatPiecesExhaustive, SideDrop)
{
    Sweep(DropKind_Side);
}

TEST(RepeatPiecesExhaustive, HeadDrop)
{
    Sweep(DropKind_Head);
}

}  // namespace
