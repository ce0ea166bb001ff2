// End to end through the shared library, as the machine class drives it in emulation: power-on,
// emulation file, preparation, a 16-row pattern with one jumped empty row, close. The file
// must decode to exactly the pattern.
#include <gtest/gtest.h>

#include <cstring>
#include <tuple>
#include <vector>

#include "Station/card7000/Card7000.h"
#include "Station/hwconf32/Hwconf32.h"
#include "testing/ports/EngravePattern.h"
#include "testing/ports/PortSimulator.h"
#include "testing/ports/TiffReader.h"
#include "Station/card7000/RXA7000.h"
#include "platform/ports/Trvasm32.h"

namespace {

using Move = std::tuple<int, int, int>;
std::vector<Move> g_moves;

int RecordMove(int steps, int direction, int flag)
{
    g_moves.emplace_back(steps, direction, flag);
    return 1;
}

constexpr int kRows = testing_support::kPatternRows;
constexpr int kPixels = testing_support::kPatternPixels;

TEST(Card7032EndToEnd, TheEmulationFileHoldsExactlyTheEngravedPattern)
{
    testing_support::PortSimulator sim;
    HDWSETUP_SetSetupValue(47, 0.0125);  // 8 steps a line at 10 pixels per mm
    ASSERT_EQ(1, CARD7000_CreateCardObjects());
    CARD7000_SetEmulation(1);
    ASSERT_EQ(1, RXA7000_InitPowerOn(0));
    RXA7000_OpenTIFFFiles(kRows, kPixels, 1, 10.0, 10.0);
    RXAEngraveParams params{};
    params.rowCoding = 0;
    params.outputRowLength = kPixels;
    params.repeatRowLength = kPixels;
    params.pulseParameter = 100e-6;
    params.speed = 2.0;
    params.rowParameter = kPixels;
    ASSERT_EQ(1, RXA7000_GravurVorbereiten(params));
    RXA7000_SetFirstRow();

    for (int r = 0; r < kRows; ++r) {
        auto row = testing_support::PatternRow(r);
        const int mode = r == testing_support::kPatternEmptyRow ? 3 : 0;
        ASSERT_EQ(1, RXA7000_DoOneRow(row.data(), kPixels / 16, mode, 8, 0, RecordMove)) << "row " << r;
    }
    EXPECT_EQ(0, RXA7000_CloseTIFFFiles(1));
    CARD7000_DeleteCardObjects();
    ASM_SetEmulation(0);

    const testing_support::TiffImage image = testing_support::ReadTiff("C:\\_Emulate_01.tif");
    ASSERT_TRUE(image.linesReadWhole);
    EXPECT_EQ(static_cast<uint32_t>(kRows), image.length);
    ASSERT_EQ(static_cast<size_t>(kRows), image.lines.size());
    for (int r = 0; r < kRows; ++r)
        EXPECT_EQ(testing_support::PatternTiffLine(r), image.lines[static_cast<size_t>(r)]) << "line " << r;
    EXPECT_EQ(std::vector<Move>(15, Move{8, 1, 0}), g_moves);
}

}  // namespace
