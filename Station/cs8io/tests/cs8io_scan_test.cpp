// Scans end to end on the emulated scanners, through the real facade, into output files that the
// test creates and closes through the file library as the scanning station does; each compared
// with the reference conversions of the emulated chart.
#include "Station/card7000/EmulationScanChart.h"
#include "Station/cs8io/tests/cs8io_fixture.h"
#include "Station/cs8io/tests/reference/ScanReference.h"
#include "platform/win32/File.h"

namespace cs8io_test {
namespace {

namespace ref = cs8io_reference;

class ScanTest : public Cs8ioTest {};

TEST_F(ScanTest, AGreyScanOnTheWDS7000WritesTheConvertedChartRows)
{
    ScanSize size;  // 20 rows of 1000 pixels
    HTRV out = CreateOutput("C:\\SCAN.GRT", size);
    ASSERT_EQ(1, TRVCS8IO_InitCs8io(&record));
    ASSERT_EQ(1, TRVCS8IO_ScanTheFile(&params, out, kContext, &focus)) << TRVERROR_GetLastError();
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
    EXPECT_EQ(21u, ValuesOf(16).size());
    for (const Message& m : messages)
        EXPECT_EQ(kContext, m.context);
}

}  // namespace
}  // namespace cs8io_test
