// Pattern files (.MST with .HD2 and .HD1): opening the three files, the header's parameters,
// the row tables, rows, the overview and bad files, through the exports.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>

#include "Station/TrvFle32/KGVParameter.h"
#include "Station/TrvFle32/Mst6000File.h"
#include "Station/TrvFle32/buffer/Buffer.h"
#include "Station/TrvFle32/tests/FileTest.h"
#include "platform/win32/Path.h"
#include "testing/designfiles/MstFixture.h"
#include "testing/designfiles/Seeds.h"

namespace {

using namespace trvfle_test;
using testing_support::MstFixture;

// The fixture of the worked example: one run pair (3, 2), drop 400, 100 bytes per row, pitch
// 50 um, length value 1600, mode 2, height 0 (640 mm), open area 25.50.
MstFixture Example()
{
    MstFixture f;
    f.drop = 400;
    f.bytesPerRow = 100;
    f.rowPitch = 50;
    f.lengthValue = 1600;
    f.mode = 2;
    f.height = 0;
    f.openArea = 2550;
    f.runs = {{3, 2}};
    for (int r = 0; r < 3; ++r)
        f.rows.emplace_back(100, static_cast<uint8_t>(0x11 * (r + 1)));
    return f;
}

// The shared 16 x 32 pattern at 10 rows per millimetre and the given width in mm.
MstFixture Pattern(uint16_t width)
{
    MstFixture f;
    f.bytesPerRow = 4;
    f.rowPitch = 100;
    f.height = width;
    f.runs = {{16, 0}};
    f.rows = PatternPackedRows();
    return f;
}

CMst6000File* Object(HTRV h) { return dynamic_cast<CMst6000File*>(trvfle::FindFile(h)); }

class MstTest : public FileTest {};

TEST_F(MstTest, HeaderGivesTheParameterBlock)
{
    // Lower-case side files are found beside the upper-case pattern file.
    Example().Write("C:\\PATT\\M", ".hd2", ".hd1", ".MST");
    HTRV h = TRVFILE_GetHandle("C:\\PATT\\M.MST");
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(TRVFILE_GetFiletype(h), 5);
    ASSERT_EQ(TRVFILE_OpenTRVEx(h, 1, 0), 1);
    const std::pair<KGVINDEX, double> expected[] = {
        {2, 5},     {3, 800},   {4, 400},   {5, 20},   {6, 1.25}, {7, 0.25}, {8, 640},   {9, 320},
        {11, 25.5}, {16, 0.25}, {17, 640},  {18, 320}, {20, 20},  {21, 1.25}, {23, 80},  {24, 2},
        {26, 75},   {30, 1},    {31, 1},    {34, 0.25}, {35, 640}, {36, 320}, {39, 80},  {42, 1},
        {79, 640},  {40, 640},  {37, 20},   {38, 1.25}, {19, 1},   {49, 1},    {50, 1},   {10, 0}};
    for (const auto& [index, value] : expected)
        EXPECT_NEAR(Kgv(h, index), value, 1e-9) << "KGV " << index;
    char text[1024] = {};
    TRVFILE_GetParameter(h, 12, text);
    EXPECT_STREQ(text, "No Remark");
    // The engraving time of the defaults, the file's width, length value and mode.
    CMst6000File* file = Object(h);
    ASSERT_NE(file, nullptr);
    EXPECT_NEAR(Kgv(h, 29), file->EngravingTime(file->Parameters()->GetDefault(25), 640, 1600, 2), 1e-9);
    EXPECT_EQ(file->Parameters()->GetValid(29), 1);
    TRVFILE_DeleteHandle(h);

    // A drop that is no simple fraction goes through the resolution.
    MstFixture odd = Example();
    odd.drop = 333;
    odd.Write("C:\\PATT\\ODD");
    h = TRVFILE_GetHandle("C:\\PATT\\ODD.MST");
    ASSERT_EQ(TRVFILE_OpenTRVEx(h, 1, 0), 1);
    EXPECT_NEAR(Kgv(h, 9), 266.4, 1e-9);
    EXPECT_NEAR(Kgv(h, 18), 266.4, 1e-9);
    TRVFILE_DeleteHandle(h);
}

TEST_F(MstTest, RowTablesAndRows)
{
    const MstFixture f = Example();
    f.Write("C:\\PATT\\R");
    HTRV h = TRVFILE_GetHandle("C:\\PATT\\R.MST");
    ASSERT_EQ(TRVFILE_OpenTRVEx(h, 1, 0), 1);
    const DWORD lengths[] = {100, 100, 100, 0, 0}, positions[] = {0, 100, 200, 300, 300};
    CBuffer row(200);
    for (DWORD r = 0; r < 5; ++r) {
        EXPECT_EQ(TRVFILE_GetRowlen(h, r), lengths[r]) << r;
        EXPECT_EQ(TRVFILE_GetRowpos(h, r), positions[r]) << r;
        row.Fill(200, 0xEE);
        DWORD length = 77;
        ASSERT_EQ(TRVFILE_ReadRow(h, r, row, length), 1) << r;
        EXPECT_EQ(length, lengths[r]);
        for (DWORD i = 0; i < 200; ++i) {
            const BYTE want = i < length ? f.rows[r][i] : 0xEE;
            ASSERT_EQ(row.GetByte(i), want) << r << "," << i;
        }
    }
    // Rows beyond the table, and a buffer too small for the row: 0 and 1021, buffer untouched.
    DWORD length = 0;
    ClearError();
    EXPECT_EQ(TRVFILE_ReadRow(h, 5, row, length), 0);
    EXPECT_EQ(LastError(), 1021u);
    CBuffer small(99);
    small.Fill(99, 0xAB);
    ClearError();
    EXPECT_EQ(TRVFILE_ReadRow(h, 0, small, length), 0);
    EXPECT_EQ(LastError(), 1021u);
    EXPECT_EQ(length, 100u);
    for (DWORD i = 0; i < 99; ++i)
        ASSERT_EQ(small.GetByte(i), 0xAB);
    // Nothing is written or created.
    EXPECT_EQ(TRVFILE_CreateTRVEx("C:\\PATT\\NEW.MST", 10, 10, 1, 0), nullptr);
    EXPECT_FALSE(std::filesystem::exists(win32::ToHostPath("C:\\PATT\\NEW.MST").path));
    TRVFILE_DeleteHandle(h);
}

TEST_F(MstTest, RowCountIsKeptWhole)
{
    // 70000 rows overflow the header's 16-bit field; the run table's sum is kept.
    MstFixture f;
    f.bytesPerRow = 1;
    f.runs = {{40000, 30000}};
    f.rows.assign(40000, std::vector<uint8_t>{0x80});
    f.Write("C:\\PATT\\LONG");
    HTRV h = TRVFILE_GetHandle("C:\\PATT\\LONG.MST");
    ASSERT_EQ(TRVFILE_OpenTRVEx(h, 1, 0), 1);
    EXPECT_EQ(Kgv(h, 2), 70000);
    DWORD rows = 0, pixels = 0;
    EXPECT_NE(TRVFILE_GetOverviewBufferEx(h, &rows, &pixels), nullptr);
    EXPECT_EQ(rows, 70000u);
    EXPECT_EQ(pixels, 8u);
    EXPECT_EQ(TRVFILE_GetRowlen(h, 39999), 1u);
    EXPECT_EQ(TRVFILE_GetRowlen(h, 40000), 0u);
    EXPECT_EQ(TRVFILE_GetRowpos(h, 69999), 40000u);
    TRVFILE_DeleteHandle(h);
}

TEST_F(MstTest, OverviewSamplesThePattern)
{
    // The shared 16 x 32 pattern at 10 rows per millimetre: 1.6 mm across the rows against a
    // width of 3 mm (fewer overview rows) and of 1 mm (fewer overview columns).
    for (uint16_t width : {uint16_t{3}, uint16_t{1}}) {
        SCOPED_TRACE(width);
        Pattern(width).Write("C:\\PATT\\OV");
        HTRV h = TRVFILE_GetHandle("C:\\PATT\\OV.MST");
        ASSERT_EQ(TRVFILE_OpenTRVEx(h, 1, 0), 1);
        ASSERT_EQ(TRVFILE_GenerateOverview(h), 1);
        const double R = 16, P = 32;
        const double a = (R / 10.0) / (P / (P / width));
        const int n = a > 1 ? 150 : static_cast<int>(a * 150);
        const int m = a > 1 ? static_cast<int>(150 / a) : 150;
        const BYTE* view = TRVFILE_GetOverviewBuffer(h)->GetData();
        for (int i = 0; i < 150; ++i) {
            for (int l = 0; l < 150; ++l) {
                bool set = false;
                if (i < n && l < m) {
                    const int row = std::min(static_cast<int>(i * (R / n)), 15);
                    const int pixel = static_cast<int>((m - 1 - l) * (P / m));
                    set = testing_support::PatternSet(row, pixel);
                }
                ASSERT_EQ(view[i + 150 * l], set ? 0 : 239) << i << "," << l;
            }
        }
        TRVFILE_DeleteHandle(h);
    }
}

TEST_F(MstTest, BadFilesAreRefused)
{
    struct Case {
        const char* name;
        std::function<void(MstFixture&, std::vector<uint8_t>& header, std::vector<uint8_t>& runs)> spoil;
        DWORD error;
    };
    const Case cases[] = {
        {"header of 40 bytes", [](MstFixture&, std::vector<uint8_t>& hd2, std::vector<uint8_t>&) { hd2.resize(40); },
         1021},
        {"8001 bytes per row", [](MstFixture&, std::vector<uint8_t>& hd2,
                                  std::vector<uint8_t>&) { testing_support::PutU16(hd2, 8, 8001); },
         1028},
        {"0 bytes per row", [](MstFixture&, std::vector<uint8_t>& hd2,
                               std::vector<uint8_t>&) { testing_support::PutU16(hd2, 8, 0); },
         1028},
        {"400000 rows",
         [](MstFixture& f, std::vector<uint8_t>& hd2, std::vector<uint8_t>& runs) {
             f.runs = {{0, 65535}, {0, 65535}, {0, 65535}, {0, 65535}, {0, 65535}, {0, 65535}, {0, 6790}};
             hd2 = f.Header();
             runs = f.RunTable();
         },
         1028},
        {"run table cut short", [](MstFixture&, std::vector<uint8_t>&, std::vector<uint8_t>& runs) { runs.resize(2); },
         1021},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MstFixture f = Example();
        std::vector<uint8_t> hd2 = f.Header(), runs = f.RunTable();
        c.spoil(f, hd2, runs);
        testing_support::WriteDesignFile("C:\\BAD.HD2", hd2);
        testing_support::WriteDesignFile("C:\\BAD.HD1", runs);
        testing_support::WriteDesignFile("C:\\BAD.MST", f.Rows());
        HTRV h = TRVFILE_GetHandle("C:\\BAD.MST");
        ClearError();
        EXPECT_EQ(TRVFILE_OpenTRVEx(h, 1, 0), 0);
        EXPECT_EQ(LastError(), c.error);
        // Whatever was taken, no read goes outside the file or the buffer.
        CBuffer row(8000);
        DWORD length = 0;
        for (DWORD r = 0; r < 10; ++r)
            TRVFILE_ReadRow(h, r, row, length);
        TRVFILE_GenerateOverview(h);
        TRVFILE_DeleteHandle(h);
    }
}

TEST_F(MstTest, ShortRunTableAndShortRows)
{
    // A run table of one whole value: the stored rows are taken, the empty ones read as 0.
    // A width of 1 mm gives the overview rows enough to reach the last row.
    MstFixture f = Example();
    f.height = 1;
    std::vector<uint8_t> runs = f.RunTable();
    runs.resize(2);
    testing_support::WriteDesignFile("C:\\S.HD2", f.Header());
    testing_support::WriteDesignFile("C:\\S.HD1", runs);
    // The .MST holds two and a half of the three stored rows.
    std::vector<uint8_t> rows = f.Rows();
    rows.resize(250);
    testing_support::WriteDesignFile("C:\\S.MST", rows);
    HTRV h = TRVFILE_GetHandle("C:\\S.MST");
    ASSERT_EQ(TRVFILE_OpenTRV(h, 1), 1);
    ASSERT_EQ(TRVFILE_ReadHeader(h, 0), 1);
    ClearError();
    EXPECT_EQ(TRVFILE_ReadRowlenInfo(h), 0);
    EXPECT_EQ(LastError(), 1021u);
    EXPECT_EQ(Object(h)->TotalRows(), 3u);
    ASSERT_EQ(TRVFILE_HeaderToKGV(h, 0), 1);
    CBuffer row(200);
    row.Fill(200, 0x5C);
    DWORD length = 0;
    EXPECT_EQ(TRVFILE_ReadRow(h, 1, row, length), 1);
    ClearError();
    EXPECT_EQ(TRVFILE_ReadRow(h, 2, row, length), 0);
    EXPECT_EQ(LastError(), 1021u);
    EXPECT_EQ(row.GetByte(0), 0x22);  // still row 1
    ClearError();
    EXPECT_EQ(TRVFILE_GenerateOverview(h), 0);
    EXPECT_EQ(LastError(), 1021u);
    TRVFILE_DeleteHandle(h);
}

TEST_F(MstTest, MissingSideFile)
{
    const MstFixture f = Example();
    testing_support::WriteDesignFile("C:\\NOHD1.HD2", f.Header());
    testing_support::WriteDesignFile("C:\\NOHD1.MST", f.Rows());
    HTRV h = TRVFILE_GetHandle("C:\\NOHD1.MST");
    ClearError();
    EXPECT_EQ(TRVFILE_OpenTRV(h, 1), 0);
    EXPECT_EQ(LastError(), 1020u);
    // The files that opened stay open until CloseTRV.
    CMst6000File* file = Object(h);
    EXPECT_EQ(file->IsOpen(), TRUE);
    EXPECT_EQ(file->Hd2Open(), TRUE);
    EXPECT_EQ(file->Hd1Open(), FALSE);
    EXPECT_EQ(TRVFILE_CloseTRV(h), 1);
    EXPECT_EQ(file->IsOpen(), FALSE);
    EXPECT_EQ(file->Hd2Open(), FALSE);
    TRVFILE_DeleteHandle(h);
}

TEST_F(MstTest, ZeroRowPitchStoresNoInfinity)
{
    MstFixture f = Example();
    f.rowPitch = 0;
    f.Write("C:\\ZP");
    HTRV h = TRVFILE_GetHandle("C:\\ZP.MST");
    ASSERT_EQ(TRVFILE_OpenTRVEx(h, 1, 0), 1);
    CKGVParameter* block = Object(h)->Parameters();
    for (KGVINDEX index : {5, 7, 16, 20, 23, 34, 37, 39}) {
        EXPECT_TRUE(std::isfinite(block->Value(index))) << index;
        EXPECT_EQ(block->GetFehlerFlag(index), 1) << index;
        EXPECT_EQ(block->GetValid(index), 0) << index;
    }
    EXPECT_NEAR(Kgv(h, 6), 1.25, 1e-9);
    TRVFILE_DeleteHandle(h);
}

// The fuzz target's seeds are the fixtures of these tests, rebuilt from the writer.
TEST(MstSeeds, ComeFromTheWriter)
{
    MstFixture withEmptyRuns = Example();
    withEmptyRuns.runs = {{1, 2}, {2, 1}};
    const std::pair<const char*, MstFixture> seeds[] = {
        {"example.bin", Example()}, {"pattern.bin", Pattern(3)}, {"empty_runs.bin", withEmptyRuns}};
    const std::filesystem::path folder = std::filesystem::path(TRVFLE32_CORPUS) / "trvfle32_mst";
    for (const auto& [name, fixture] : seeds)
        EXPECT_EQ(testing_support::CommittedSeed(folder / name, fixture.FuzzInput()), fixture.FuzzInput()) << name;
}

}  // namespace
