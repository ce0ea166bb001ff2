// Scans end to end on the emulated scanners, through the real facade, into output files that the
// test creates and closes through the file library as the scanning station does; each compared
// with the reference conversions of the emulated chart.
#include <algorithm>

#include "Station/card7000/EmulationScanChart.h"
#include "Station/cs8io/tests/cs8io_fixture.h"
#include "Station/cs8io/tests/reference/ScanReference.h"
#include "platform/win32/File.h"

namespace cs8io_test {
namespace {

namespace ref = cs8io_reference;

class ScanTest : public Cs8ioTest {};

// No light source is chosen here, so the expected rows are those of the laser. Level index 7 gives
// the mask 0xFF, which keeps all eight bits and leaves the threshold of 127 without effect.
TEST_F(ScanTest, AGreyScanOnTheWDS7000WritesTheConvertedChartRows)
{
    ScanSize size;  // 20 rows of 1000 pixels
    HTRV out = CreateOutput("C:\\SCAN.GRT", size);
    ASSERT_EQ(1, TRVCS8IO_InitCs8io(&record));
    ASSERT_EQ(1, TRVCS8IO_ScanTheFile(&params, out, kContext, &focus)) << TRVERROR_GetLastError();
    // The engine is cleared before the file is closed and reopened, so the rows compared below
    // come from the file and not from a scan still in progress.
    ASSERT_EQ(1, TRVCS8IO_ClearCs8io());
    const bool xenon = false;
    HTRV h = CloseAndReopen(out, "C:\\SCAN.GRT");
    ASSERT_NE(nullptr, h);
    for (DWORD k = 0; k < 20; ++k)
        ASSERT_EQ(ref::GreyRow(k, 1000, xenon, 7, 127), ReadRow(h, k, 1000)) << "row " << k;
    EXPECT_NE(nullptr, TRVFILE_GetOverviewBuffer(h));
    TRVFILE_DeleteHandle(h);
    // Palette first, then the display, the rows, and every row shown.
    EXPECT_EQ(1u, ValuesOf(7).size());
    EXPECT_EQ((std::vector<double>{0.0}), ValuesOf(11));
    EXPECT_EQ((std::vector<double>{20.0}), ValuesOf(15));
    EXPECT_EQ(20u, ValuesOf(8).size());
    // Type 16 arrives once more than there are rows, 21 against 20.
    EXPECT_EQ(21u, ValuesOf(16).size());
    for (const Message& m : messages)
        EXPECT_EQ(kContext, m.context);
}

}  // namespace
}  // namespace cs8io_test

namespace cs8io_test {
namespace {

// Holds the scans that need more than the plain grey case: separations, colour modes, the median
// cut and a stop. The colour tests call StartWithXenon after creating their output, while the
// separation and the stop start the engine with the light source it comes up with.
class ColourScanTest : public Cs8ioTest {
protected:
    // The engine started on the emulated WDS7000 with the xenon lamp as light source.
    void StartWithXenon()
    {
        ASSERT_EQ(1, TRVCS8IO_InitCs8io(&record));
        ASSERT_EQ(1, TRVCS8IO_SetLightSource(1, 0, &focus));
        ASSERT_EQ(1, TRVCS8IO_GetLightSource());
    }
};

TEST_F(ColourScanTest, SeparationRowsAreCodedWithTheirSetPixels)
{
    // Coding 0 stores a bitmap and coding 1 run lengths; the same picture goes through both. Each
    // row holds five ramps from 0 to 254, whose values below 127 are dark: 5 x 127 = 635 set
    // pixels of 1500.
    for (WORD coding : {WORD{0}, WORD{1}}) {
        SCOPED_TRACE(coding);
        ScanSize size;
        size.mode = 0;
        size.width = 75.0;  // 1500 pixels: the chart behind the ramps
        size.coding = coding;
        HTRV out = CreateOutput("C:\\SCAN.SEP", size);
        ASSERT_EQ(1, TRVCS8IO_InitCs8io(&record));
        ASSERT_EQ(1, TRVCS8IO_ScanTheFile(&params, out, kContext, &focus)) << TRVERROR_GetLastError();
        ASSERT_EQ(1, TRVCS8IO_ClearCs8io());
        HTRV h = CloseAndReopen(out, "C:\\SCAN.SEP");
        ASSERT_NE(nullptr, h);
        std::uint64_t set = 0;
        for (DWORD k = 0; k < 20; ++k) {
            std::uint32_t rowSet = 0;
            const auto expected = ref::SeparationRow(k, 1500, coding == 1, 127, rowSet);
            set += rowSet;
            // The 2000 bytes asked for exceed both codings, 188 bytes as a bitmap and 16 as run
            // lengths, so the size that comes back is the stored length of the row.
            const auto got = ReadRow(h, k, 2000);
            ASSERT_EQ(expected.size(), got.size()) << "row " << k;
            ASSERT_TRUE(expected == got) << "row " << k << " first difference at " << (std::mismatch(expected.begin(), expected.end(), got.begin()).first - expected.begin());
        }
        // The start value cannot be a real percentage, so a parameter that was not delivered fails
        // the check. Expected are 20 x 635 of 30000 pixels, about 42.33.
        double area = -1.0;
        TRVFILE_GetParameter(h, 11, area);
        // KGV 11 is kept in single precision.
        EXPECT_NEAR(set * 100.0 / (20.0 * 1500.0), area, 1e-4);
        TRVFILE_DeleteHandle(h);
        EXPECT_EQ(20u, ValuesOf(6).size());
        // The message counts are per scan, so the second coding must start from an empty list.
        messages.clear();
    }
}

TEST_F(ColourScanTest, ColourRowsAreTheirConversionsOfTheChart)
{
    // One colour mode with its row length and bytes per pixel, a function that yields the expected
    // bytes of a row, and the message type that must arrive once with the value 0.
    struct Case {
        const char* name;
        WORD mode;
        DWORD pixels;
        DWORD pixelBytes;
        std::function<std::vector<BYTE>(DWORD row)> expected;
        WORD display;
    };
    // Views the reference's words as bytes in the machine's own byte order, the form in which
    // ReadRow returns the file's rows.
    const auto bytesOf = [](const auto& values) {
        const auto* data = reinterpret_cast<const BYTE*>(values.data());
        return std::vector<BYTE>(data, data + values.size() * sizeof values[0]);
    };
    const Case cases[] = {
        // The emulation's test pattern over the chart's 32-bit pixels.
        {"24-bit", 8, 600, 4, [&](DWORD k) { return bytesOf(ref::Colour24Row(k, 600)); }, 12},
        // The chart's 15-bit words through 32 bits and back, the pattern in between.
        {"15-bit", 7, 1000, 2, [&](DWORD k) { return bytesOf(ref::Colour15Row(k, 1000)); }, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScanSize size;
        size.mode = c.mode;
        size.resY = 10.0;
        // At 10 pixels per mm, 600 pixels take 60 mm and 1000 pixels take 100 mm.
        size.width = c.pixels / 10.0;
        const std::string name = std::string("C:\\SCAN") + (c.mode == 8 ? ".C24" : ".C15");
        HTRV out = CreateOutput(name.c_str(), size);
        StartWithXenon();
        ASSERT_EQ(1, TRVCS8IO_ScanTheFile(&params, out, kContext, &focus)) << TRVERROR_GetLastError();
        ASSERT_EQ(1, TRVCS8IO_ClearCs8io());
        HTRV h = CloseAndReopen(out, name.c_str());
        ASSERT_NE(nullptr, h);
        for (DWORD k = 0; k < 20; ++k)
            ASSERT_EQ(c.expected(k), ReadRow(h, k, c.pixels * c.pixelBytes)) << "row " << k;
        TRVFILE_DeleteHandle(h);
        EXPECT_EQ((std::vector<double>{0.0}), ValuesOf(c.display));
        EXPECT_EQ(20u, ValuesOf(9).size());
        messages.clear();
    }
}

TEST_F(ColourScanTest, AMedianCutScanMapsEveryPixelThroughItsPalette)
{
    ScanSize size;
    size.mode = 5;
    size.resY = 10.0;
    size.width = 60.0;  // 600 pixels, 20 rows; the overscan 4 rows at 1 row per mm
    HTRV out = CreateOutput("C:\\SCAN.C08", size);
    // The wanted number of colours travels in the scan parameters and must be set before the scan;
    // the reference cut below gets the same 16.
    params.wColourCount = 16;
    StartWithXenon();
    ASSERT_EQ(1, TRVCS8IO_ScanTheFile(&params, out, kContext, &focus)) << TRVERROR_GetLastError();
    ASSERT_EQ(1, TRVCS8IO_ClearCs8io());
    // The overscan file is gone.
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributes("c:\\overscan.c15"));
    // The reference: the histogram of the overscan's 15-bit rows (emulated chart rows 0 to 3
    // under the 15-bit conversion), its cut and map.
    std::vector<std::uint32_t> histogram(32768, 0);
    // The mask keeps the index inside the 32768 cells. Four rows of 600 pixels make 2400 counts.
    for (DWORD k = 0; k < 4; ++k)
        for (std::uint16_t v : ref::Colour15Row(k, 600))
            ++histogram[v & 0x7FFF];
    ref::Bytes palette, map;
    unsigned colours = 0;
    ASSERT_TRUE(ref::MedianCut(histogram, 16, palette, colours, map));
    HTRV h = CloseAndReopen(out, "C:\\SCAN.C08");
    ASSERT_NE(nullptr, h);
    WORD count = 0;
    TRVFILE_GetParameter(h, 13, count);
    EXPECT_EQ(colours, count);
    // All 256 entries are compared, including those beyond the colours found, which the reference
    // leaves at 0.
    for (WORD i = 0; i < 256; ++i) {
        const Srgb entry = TRVFILE_GetPalettenEintrag(h, i);
        ASSERT_EQ(palette[3 * i], entry.red) << i;
        ASSERT_EQ(palette[3 * i + 1], entry.green) << i;
        ASSERT_EQ(palette[3 * i + 2], entry.blue) << i;
    }
    for (DWORD k = 0; k < 20; ++k) {
        const auto pixels = ref::Colour24Row(k, 600);
        const auto bytes = ReadRow(h, k, 600);
        ASSERT_EQ(600u, bytes.size());
        // The palette comes from the overscan but the pixels from the scan proper, so a pixel may
        // have a colour the histogram never held. The map covers all 32768 colours, so it still
        // has an entry for it.
        for (DWORD j = 0; j < 600; ++j) {
            const std::uint32_t p = pixels[j];
            // Keeps the upper five bits of each of the three colour bytes, the lowest byte first:
            // a low byte of 200 becomes 25.
            const unsigned v = ((p & 0xFF) >> 3) | (((p >> 8) & 0xFF) >> 3) << 5 | (((p >> 16) & 0xFF) >> 3) << 10;
            ASSERT_EQ(map[v], bytes[j]) << "row " << k << " pixel " << j;
        }
    }
    TRVFILE_DeleteHandle(h);
}

TEST_F(ColourScanTest, AStopInTheRowLoopKeepsTheRowsSoFarWithoutOverview)
{
    ScanSize size;
    HTRV out = CreateOutput("C:\\STOP.GRT", size);
    ASSERT_EQ(1, TRVCS8IO_InitCs8io(&record));
    int rows = 0;
    // Counts the row messages and asks for the stop from inside the fifth, while the row loop is
    // still running.
    onMessage = [&rows](const Message& m) {
        if (m.type == 8 && ++rows == 5)
            TRVCS8IO_UserAction('S');
    };
    EXPECT_EQ(0, TRVCS8IO_ScanTheFile(&params, out, kContext, &focus));
    EXPECT_EQ(2002u, TRVERROR_GetLastError());
    // Still 5 after the return: no row was reported once the stop had been asked for.
    EXPECT_EQ(5, rows);
    EXPECT_EQ(1u, CountLines("TRVCS8IO_UserAction 'STOP' ; terminated by User "));
    EXPECT_EQ(3, cs8io::State().scanState);
    TRVCS8IO_ClearCs8io();
    HTRV h = CloseAndReopen(out, "C:\\STOP.GRT");
    ASSERT_NE(nullptr, h);
    // The rows finished before the stop must be complete in the file, since a stopped scan does
    // not discard them.
    for (DWORD k = 0; k < 5; ++k)
        ASSERT_EQ(ref::GreyRow(k, 1000, false, 7, 127), ReadRow(h, k, 1000)) << "row " << k;
    TRVFILE_DeleteHandle(h);
}

}  // namespace
}  // namespace cs8io_test
