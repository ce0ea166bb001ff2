// Joining: the joined rows of a temporary file against the reference join and the golden rows,
// and a joined scan end to end on the emulated WRP8001.
#include <algorithm>

#include "Station/cs8io/ScanFileType.h"
#include "Station/cs8io/tests/cs8io_fixture.h"
#include "Station/cs8io/tests/reference/ScanReference.h"
#include "platform/win32/File.h"

namespace cs8io_test {
namespace {

namespace ref = cs8io_reference;

class JoiningTest : public Cs8ioTest {
protected:
    static void WriteGrey(const char* name, const std::vector<ref::Bytes>& rows)
    {
        HTRV h = TRVFILE_GetHandle(name);
        ASSERT_EQ(1, TRVFILE_CreateTRV(h, static_cast<DWORD>(rows.size()), static_cast<DWORD>(rows[0].size()), 0, 1));
        TRVFILE_DeleteHandle(h);
        h = CScan::OpenExisting(name);
        ASSERT_NE(nullptr, h);
        CBuffer buffer(256);
        for (DWORD r = 0; r < rows.size(); ++r) {
            std::memcpy(buffer.GetData(), rows[r].data(), rows[r].size());
            ASSERT_EQ(1, TRVFILE_WriteRow(h, r, buffer, static_cast<DWORD>(rows[r].size())));
        }
        CScan::CloseFile(h);
    }
};

TEST_F(JoiningTest, TenRowsOfFourteenPixelsJoinIntoEightOfTen)
{
    std::vector<ref::Bytes> scanned(10, ref::Bytes(14));
    for (DWORD r = 0; r < 10; ++r)
        for (DWORD p = 0; p < 14; ++p)
            scanned[r][p] = static_cast<BYTE>((r * 53 + p * 29 + 7) % 251);
    WriteGrey("c:\\overscan.grt", scanned);
    HTRV out = CreateOutput("C:\\JOINED.GRT", [] {
        ScanSize s;
        s.length = 0.8;
        s.width = 1.0;
        s.resX = 10.0;
        s.resY = 10.0;
        return s;
    }());
    ASSERT_EQ(1, TRVCS8IO_InitCs8ioSoftware(&record));
    messages.clear();
    CScan& scan = *cs8io::State().scan;
    ScanData data;
    data.wMode = 1;
    // 2 overlap rows and a side shift of 3 pixels at 10 p/mm.
    data.dbResX = data.dbResY = data.dbScannedResY = 10.0;
    data.dbOverlap = 0.2;
    data.dbSideShift = 0.3;
    data.dwRows = 10;
    data.dwRowLength = 14;
    data.dwJoinedRows = 8;
    data.dwJoinedRowLength = 10;
    data.hOutput = out;
    scan.m_pScanData = &data;
    std::strcpy(scan.m_szTempFile, cs8io::kOverscanGrt);
    scan.m_pA = scan.CreateBuffer(64, 1);
    scan.m_pB = scan.CreateBuffer(64, 1);
    scan.m_pC = scan.CreateBuffer(64, 1);
    ASSERT_EQ(1, scan.Joining());
    cs8io::DeleteScanFileType(scan);
    scan.m_pScanData = nullptr;

    const std::vector<ref::Bytes> expected = ref::Join(scanned, 8, 2, 10, 3);
    HTRV h = CloseAndReopen(out, "C:\\JOINED.GRT");
    ASSERT_NE(nullptr, h);
    for (DWORD r = 0; r < 8; ++r)
        ASSERT_EQ(expected[r], ReadRow(h, r, 10)) << "row " << r;
    TRVFILE_DeleteHandle(h);
    // Step 2, row 0: temporary row 2 shifted by 3, its last three joined pixels combined with
    // the row's first three, inside the joined row.
    const ref::Bytes& a = scanned[2];
    for (DWORD p = 0; p < 7; ++p)
        EXPECT_EQ(a[p + 3], expected[0][p]) << p;
    for (DWORD k = 0; k < 3; ++k)
        EXPECT_EQ(std::min(a[10 + k], a[k]), expected[0][7 + k]) << k;
    // Step 3: output rows 6 and 7 are the smaller of rows 8 and 0, 9 and 1 (each side-joined;
    // rows 0 and 1 lie in the overlap).
    for (DWORD p = 0; p < 10; ++p) {
        const BYTE low = p + 10 < 14 ? std::min(scanned[0][p], scanned[0][p + 10]) : scanned[0][p];
        const BYTE high = p < 7 ? scanned[8][p + 3] : std::min(scanned[8][p + 3], scanned[8][p - 7]);
        EXPECT_EQ(std::min(low, high), expected[6][p]) << p;
    }
    EXPECT_EQ((std::vector<double>{8.0}), ValuesOf(19));
    ASSERT_FALSE(ValuesOf(24).empty());
    EXPECT_EQ(8.0, ValuesOf(24).back());
}

TEST_F(JoiningTest, AJoinedGreyScanOnTheWRP8001EqualsTheReferenceJoin)
{
    ChangeDevice("WRP8001");
    ScanSize size;
    size.length = 4.0;  // 20 joined rows of 800 pixels
    size.width = 40.0;
    size.joining = 1;
    size.scannedLength = 5.0;  // 25 scanned rows of 1000 pixels
    size.scannedWidth = 50.0;
    size.overlap = 1.0;  // 5 overlap rows
    size.sideShift = 2.0;  // 40 pixels
    HTRV out = CreateOutput("C:\\JOIN.GRT", size);
    focus.lAlignment = 1;
    ASSERT_EQ(1, TRVCS8IO_InitCs8io(&record));
    ASSERT_EQ(11, TRVDEVIC_GetMaschinenType());
    ASSERT_EQ(1, TRVCS8IO_ScanTheFile(&params, out, kContext, &focus)) << TRVERROR_GetLastError();
    ASSERT_EQ(1, TRVCS8IO_ClearCs8io());
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributes("c:\\overscan.grt"));
    std::vector<ref::Bytes> scanned;
    for (DWORD k = 0; k < 25; ++k)
        scanned.push_back(ref::GreyRow(k, 1000, false, 7, 127));
    const std::vector<ref::Bytes> expected = ref::Join(scanned, 20, 5, 800, 40);
    HTRV h = CloseAndReopen(out, "C:\\JOIN.GRT");
    ASSERT_NE(nullptr, h);
    for (DWORD r = 0; r < 20; ++r)
        ASSERT_EQ(expected[r], ReadRow(h, r, 800)) << "row " << r;
    TRVFILE_DeleteHandle(h);
    EXPECT_EQ((std::vector<double>{20.0}), ValuesOf(19));
    EXPECT_EQ((std::vector<double>{0.0}), ValuesOf(20));
}

}  // namespace
}  // namespace cs8io_test
