// The emulated scan electronics' image source: the chart rows in each scan mode, counted from
// the last start of a scan sequence, and the seam that installs another source.
#include "Station/card7000/tests/CardTest.h"

#include <cstring>
#include <vector>

#include "Station/card7000/Card7000.h"
#include "Station/card7000/EmulationScanChart.h"
#include "Station/card7000/PZE7000.h"
#include "Station/card7000/detail/ScanSource.h"

namespace card7000_test {
namespace {

using card7000::ScanChartColour;

// The chart row sample by sample, in the mode's layout.
std::vector<BYTE> ExpectedRow(WORD mode, DWORD row, DWORD samples)
{
    // The zero fill matters: mode 0 only sets bits with OR, and the default layout never writes
    // the fourth byte of a sample.
    std::vector<BYTE> bytes(card7000::ScanChartRowBytes(mode, samples), 0);
    for (DWORD s = 0; s < samples; ++s) {
        const card7000::ChartColour c = ScanChartColour(row, s);
        switch (mode) {
        case 0:
            // A dark sample sets its bit, and blue does not count. The red bar in row 1 gives (254
            // + 0) / 2 = 127 and is dark, while white at 245 stays clear.
            if ((c.red + c.green) / 2 < 128) {
                // The first sample takes the top bit of its word and the word is stored low byte
                // first, so sample 0 becomes 0x80 in byte 1 and sample 8 becomes 0x80 in byte 0.
                const WORD bit = static_cast<WORD>(1u << (15 - s % 16));
                bytes[2 * (s / 16)] |= static_cast<BYTE>(bit & 0xFF);
                bytes[2 * (s / 16) + 1] |= static_cast<BYTE>(bit >> 8);
            }
            break;
        case 1:
            bytes[2 * s] = c.red;
            bytes[2 * s + 1] = c.green;
            break;
        case 2: {
            // Five bits per colour with red lowest: 245 >> 3 is 30, so white in row 10 packs to
            // 0x7BDE and is stored as DE 7B.
            const WORD w = static_cast<WORD>((c.red >> 3) | ((c.green >> 3) << 5) | ((c.blue >> 3) << 10));
            bytes[2 * s] = static_cast<BYTE>(w & 0xFF);
            bytes[2 * s + 1] = static_cast<BYTE>(w >> 8);
            break;
        }
        default:
            bytes[4 * s] = c.red;
            bytes[4 * s + 1] = c.green;
            bytes[4 * s + 2] = c.blue;
            break;
        }
    }
    return bytes;
}

using ScanSource = CardTest;

TEST_F(ScanSource, TheChartHasItsBarsGridAndFadingRows)
{
    struct Case {
        DWORD row, sample;
        BYTE red, green, blue;
    };
    // Bars are 128 samples wide and repeat after eight: sample 1224 lies in bar 9, which is red
    // like bar 1. Lit colours are 255 less the low byte of the row, hence 254 in rows 1 and 257.
    const Case cases[] = {
        {1, 1, 0, 0, 0},          // bar 0
        {1, 129, 254, 0, 0},      // bar 1: red
        {1, 300, 0, 254, 0},      // bar 2: green
        {10, 7 * 128 + 5, 245, 245, 245},  // bar 7: white, fading with the row
        {1, 8 * 128 + 200, 254, 0, 0},  // the bars repeat
        {64, 129, 0, 0, 0},       // grid rows
        {3, 192, 0, 0, 0},        // grid columns
        {257, 129, 254, 0, 0},    // the fading repeats every 256 rows
    };
    for (const Case& c : cases) {
        const card7000::ChartColour colour = ScanChartColour(c.row, c.sample);
        EXPECT_EQ(c.red, colour.red) << c.row << ", " << c.sample;
        EXPECT_EQ(c.green, colour.green) << c.row << ", " << c.sample;
        EXPECT_EQ(c.blue, colour.blue) << c.row << ", " << c.sample;
    }
}

TEST_F(ScanSource, EmulatedRowsAreTheChartInTheScanModeFromTheSequenceStart)
{
    CARD7000_SetEmulation(1);
    for (WORD mode : {WORD{0}, WORD{1}, WORD{2}, WORD{3}}) {
        // 1 and 17 samples leave the last two-level word partly filled, and 1301 goes past sample
        // 1024, where the bars start again.
        for (DWORD samples : {DWORD{1}, DWORD{17}, DWORD{1000}, DWORD{1301}}) {
            SCOPED_TRACE(std::to_string(mode) + " / " + std::to_string(samples));
            PZE7000_SetScanmode(mode, 1, 0);
            // Restarts the row count, so each pair of mode and width is compared from row 0.
            PZE7000_StartScanSequence();
            // Four bytes per sample is the widest layout; the 64 spare bytes keep the check behind
            // the row inside the buffer.
            std::vector<BYTE> buffer(4 * samples + 64, 0xA5);
            for (DWORD row : {0u, 1u, 2u}) {
                std::fill(buffer.begin(), buffer.end(), 0xA5);
                ASSERT_EQ(1, PZE7000_ScanOneRow(buffer.data(), samples, 0, 0, 0));
                const std::vector<BYTE> expected = ExpectedRow(mode, row, samples);
                ASSERT_EQ(expected, std::vector<BYTE>(buffer.begin(), buffer.begin() + expected.size())) << row;
                // Nothing behind the row.
                EXPECT_EQ(0xA5, buffer[expected.size()]);
            }
        }
    }
    // Rows 64 and on: a grid row, then the next.
    PZE7000_SetScanmode(1, 1, 0);
    PZE7000_StartScanSequence();
    std::vector<BYTE> buffer(2 * 300);
    // The row number advances only by scanning, so the rows before 63 are read without being
    // compared.
    for (DWORD row = 0; row <= 65; ++row) {
        ASSERT_EQ(1, PZE7000_ScanOneRow(buffer.data(), 300, 0, 0, 0));
        if (row >= 63) {
            EXPECT_EQ(ExpectedRow(1, row, 300), buffer) << row;
        }
    }
}

TEST_F(ScanSource, AnotherSourceCanBeInstalledAndAnUnknownModeWritesNothing)
{
    CARD7000_SetEmulation(1);
    std::vector<std::pair<WORD, DWORD>> seen;
    // The source holds a reference to the local vector, so it has to be removed again before the
    // test ends.
    card7000::SetScanSourceForTests([&seen](void* buffer, WORD mode, DWORD row, DWORD samples) {
        seen.push_back({mode, row});
        std::memset(buffer, 0x11, samples);
    });
    PZE7000_SetScanmode(2, 1, 0);
    PZE7000_StartScanSequence();
    BYTE row[8] = {};
    PZE7000_ScanOneRow(row, 4, 0, 0, 0);
    PZE7000_ScanOneRow(row, 4, 0, 0, 0);
    EXPECT_EQ((std::vector<std::pair<WORD, DWORD>>{{2, 0}, {2, 1}}), seen);
    EXPECT_EQ(0x11, row[3]);
    card7000::SetScanSourceForTests(nullptr);

    std::memset(row, 0x5A, sizeof row);
    // Mode 7 has no layout, so all eight bytes must keep their fill.
    card7000::FillScanChartRow(row, 7, 1, 4);
    for (BYTE b : row)
        EXPECT_EQ(0x5A, b);
}

}  // namespace
}  // namespace card7000_test
