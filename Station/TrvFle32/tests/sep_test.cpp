// Separation files: create, round trips of both row codes, overview, header conversions and
// bad files, through the exports.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <numeric>

#include "Station/TrvFle32/Sep7000File.h"
#include "Station/TrvFle32/detail/NewFile.h"
#include "Station/TrvFle32/tests/FileTest.h"
#include "platform/win32/Path.h"

namespace {

using namespace trvfle_test;
using testing_support::GetF32;
using testing_support::GetU16;
using testing_support::GetU32;
using testing_support::ReadDesignFile;
using testing_support::WriteDesignFile;

// The exports take Windows paths, while std::filesystem needs the host's own path for the same
// file, so the tests convert each name here before they touch a file directly.
std::filesystem::path Host(const char* name) { return win32::ToHostPath(name).path; }

class SepTest : public FileTest {};

TEST_F(SepTest, NewFileLayout)
{
    std::filesystem::create_directories(Host("C:\\PATT"));
    // The same name is used in all three rounds, so the second and third create replace an
    // existing file.
    for (WORD screens : {WORD{1}, WORD{0}, WORD{2}}) {
        CREATEPARAMS params;
        std::strcpy(params.szFileName, "C:\\PATT\\T.SEP");
        params.dwPixelX = 1000;
        params.dwPixelY = 1500;
        params.wScreenCount = screens;
        HTRV h = TRVFILE_CreateTRVStruct(&params);
        ASSERT_NE(h, nullptr);
        const std::vector<uint8_t> b = ReadDesignFile("C:\\PATT\\T.SEP");
        // The size adds up from the header, a two-byte length for each of the 1000 rows and the
        // 150 x 150 overview: 256 + 2 * 1000 + 22500 = 24756.
        ASSERT_EQ(b.size(), 24756u);
        EXPECT_EQ(GetU32(b, 0), 24756u);
        EXPECT_EQ(std::vector<uint8_t>(b.begin() + 4, b.begin() + 8), (std::vector<uint8_t>{0, 0, 0x80, 0x40}));
        EXPECT_STREQ(reinterpret_cast<const char*>(&b[8]), "No Customer");
        EXPECT_STREQ(reinterpret_cast<const char*>(&b[28]), "No Date");
        EXPECT_EQ(GetU32(b, 48), 1000u);
        EXPECT_EQ(GetU32(b, 52), 1500u);
        // The parameters above set no resolution, yet both header floats must hold 10.
        EXPECT_EQ(GetF32(b, 60), 10.0f);
        EXPECT_EQ(GetF32(b, 64), 10.0f);
        // Only a screen count of exactly 1 gives flags 3. Counts 0 and 2 both give 2.
        EXPECT_EQ(GetU16(b, 72), screens == 1 ? 3 : 2);
        EXPECT_STREQ(reinterpret_cast<const char*>(&b[168]), "No Remark");
        // This is the offset of the first byte after the row table: 256 + 2 * 1000.
        EXPECT_EQ(GetU32(b, 196), 2256u);
        for (size_t i = 216; i < b.size(); ++i)
            ASSERT_EQ(b[i], 0) << i;
        EXPECT_EQ(TRVFILE_GetFiletype(h), 0);
        TRVFILE_DeleteHandle(h);
    }
}

TEST_F(SepTest, FailedCreateLeavesTheOldFileWhole)
{
    // A uniform fill of odd size makes any overwritten byte or changed length show in the later
    // comparisons.
    const std::vector<uint8_t> old(777, 0x5A);
    WriteDesignFile("C:\\OLD.SEP", old);
    // A 100 x 100 file would take 256 + 200 + 22500 bytes, so a limit of 300 stops the create in
    // the middle of writing, after the header.
    trvfle::detail::FailNewFileWritesAfterForTests(300);
    const DWORD width = 100, height = 100;
    HTRV h = TRVFILE_CreateTRVEx("C:\\OLD.SEP", width, height, 1, 1);
    // The limit belongs to no handle, so it is lifted before anything is checked and cannot reach
    // the create further down.
    trvfle::detail::FailNewFileWritesAfterForTests(0);
    EXPECT_EQ(h, nullptr);
    EXPECT_EQ(ReadDesignFile("C:\\OLD.SEP"), old);
    // The failed create must also leave no temporary file beside the old one.
    for (const auto& entry : std::filesystem::directory_iterator(Host("C:\\")))
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
    // A read-only file is refused with 87 and left as it was.
    std::filesystem::permissions(Host("C:\\OLD.SEP"), std::filesystem::perms::owner_read |
                                                          std::filesystem::perms::group_read |
                                                          std::filesystem::perms::others_read);
    // Clearing first ties the 87 below to this refusal and not to the create that failed before.
    ClearError();
    EXPECT_EQ(TRVFILE_CreateTRVEx("C:\\OLD.SEP", width, height, 1, 1), nullptr);
    EXPECT_EQ(LastError(), 87u);
    EXPECT_EQ(ReadDesignFile("C:\\OLD.SEP"), old);
}

TEST_F(SepTest, RoundTripOfBothRowCodes)
{
    struct Case {
        WORD screens;
        std::vector<std::vector<uint8_t>> rows;
    };
    // The screen count selects the row code, so each count is paired with rows already coded that
    // way: 1 with run lengths, 0 with packed bits.
    const Case cases[] = {{1, PatternRunLengthRows()}, {0, PatternPackedRows()}};
    for (const Case& c : cases) {
        ASSERT_TRUE(WriteSeparation("C:\\RT.SEP", c.rows, 32, c.screens));
        HTRV h = TRVFILE_GetHandle("C:\\RT.SEP");
        ASSERT_EQ(TRVFILE_OpenTRVEx(h, 1, 0), 1);
        CBuffer row(64000);
        size_t sum = 0;
        for (DWORD i = 0; i < c.rows.size(); ++i) {
            // The preset 99 shows whether the call sets the length, which matters for an empty row
            // too.
            DWORD length = 99;
            ASSERT_EQ(TRVFILE_ReadRow(h, i, row, length), 1) << i;
            ASSERT_EQ(length, c.rows[i].size()) << i;
            EXPECT_EQ(std::vector<uint8_t>(row.GetData(), row.GetData() + length), c.rows[i]) << i;
            sum += length;
            // The decode gives the pattern back.
            if (length != 0) {
                BYTE pixels[64] = {};
                // The decoder has to match the row code in which the file was written.
                if (c.screens == 1)
                    ASM_BitByteCodierungLL(row.GetData(), pixels, static_cast<int>(length), 1);
                else
                    ASM_BitByteCodierungPX(row.GetData(), pixels, static_cast<int>(length), 1);
                for (int p = 0; p < 32; ++p)
                    ASSERT_EQ(pixels[p] != 0, testing_support::PatternSet(static_cast<int>(i), p)) << i << "," << p;
            }
        }
        // The pattern length counts the stored bytes of the rows, not their pixels, so it differs
        // between the two codes.
        EXPECT_EQ(TRVFILE_GetRealPatternLength(h), sum);
        // The fixed part for 16 rows is 256 + 2 * 16 + 22500 = 22788, and the row bytes follow it.
        EXPECT_EQ(std::filesystem::file_size(Host("C:\\RT.SEP")), 22788 + sum);
        TRVFILE_DeleteHandle(h);
    }
}

TEST_F(SepTest, TwoFilesWrittenAlternatelyKeepTheirRows)
{
    const auto rows = PatternRunLengthRows();
    CREATEPARAMS a, b;
    std::strcpy(a.szFileName, "C:\\A.SEP");
    std::strcpy(b.szFileName, "C:\\B.SEP");
    for (CREATEPARAMS* p : {&a, &b}) {
        p->dwPixelX = 16;
        p->dwPixelY = 32;
        p->dResX = p->dResY = 10;
        p->wScreenCount = 1;
    }
    HTRV ha = TRVFILE_CreateTRVStruct(&a);
    HTRV hb = TRVFILE_CreateTRVStruct(&b);
    CBuffer row(100);
    // B gets the rows in reverse, so a row written to the wrong handle or at the other file's
    // position would not match when B is read back. The one buffer is loaded again before each
    // write.
    for (DWORD i = 0; i < 16; ++i) {
        Load(row, rows[i]);
        ASSERT_EQ(TRVFILE_WriteRow(ha, i, row, static_cast<DWORD>(rows[i].size())), 1);
        Load(row, rows[15 - i]);
        ASSERT_EQ(TRVFILE_WriteRow(hb, i, row, static_cast<DWORD>(rows[15 - i].size())), 1);
    }
    // Both files are closed before B is opened again through a new handle, so the rows compared
    // below come from the finished file.
    ASSERT_EQ(TRVFILE_CloseTRVStruct(ha, &a), 1);
    ASSERT_EQ(TRVFILE_CloseTRVStruct(hb, &b), 1);
    HTRV rb = TRVFILE_GetHandle("C:\\B.SEP");
    ASSERT_EQ(TRVFILE_OpenTRVEx(rb, 1, 0), 1);
    for (DWORD i = 0; i < 16; ++i) {
        DWORD length = 0;
        ASSERT_EQ(TRVFILE_ReadRow(rb, i, row, length), 1);
        EXPECT_EQ(std::vector<uint8_t>(row.GetData(), row.GetData() + length), rows[15 - i]) << i;
    }
}

TEST_F(SepTest, OverviewSamplesThePattern)
{
    ASSERT_TRUE(WriteSeparation("C:\\OV.SEP", PatternRunLengthRows(), 32, 1));
    HTRV h = TRVFILE_GetHandle("C:\\OV.SEP");
    ASSERT_EQ(TRVFILE_OpenTRVEx(h, 1, 0), 1);
    ASSERT_EQ(TRVFILE_GenerateOverview(h), 1);
    const BYTE* view = TRVFILE_GetOverviewBuffer(h)->GetData();
    for (int g = 0; g < 150; ++g) {
        for (int c = 0; c < 150; ++c) {
            // The pattern has 16 rows of 32 pixels, so its longer side fills the 150 lines and its
            // rows only 150 * 16 / 32 = 75 columns. Column 74 samples row 15, as 74 * 16 / 75 is
            // 15.78.
            const int row = static_cast<int>(c * (16.0 / 75));
            const int pixel = static_cast<int>((149 - g) * (32.0 / 150));
            const bool set = c < 75 && testing_support::PatternSet(row, pixel);
            // A set pixel gives 0. Clear pixels and the unused columns from 75 on give the
            // background value 239.
            ASSERT_EQ(view[c + 150 * g], set ? 0 : 239) << c << "," << g;
        }
    }
}

TEST_F(SepTest, OverviewOfAWideDesign)
{
    // 2 mm by 1 mm: 20 rows of 10 pixels at 10 per millimetre, every pixel set.
    std::vector<std::vector<uint8_t>> rows(20, std::vector<uint8_t>{0x8A});
    ASSERT_TRUE(WriteSeparation("C:\\W.SEP", rows, 10, 1));
    HTRV h = TRVFILE_GetHandle("C:\\W.SEP");
    ASSERT_EQ(TRVFILE_OpenTRVEx(h, 1, 0), 1);
    ASSERT_EQ(TRVFILE_GenerateOverview(h), 1);
    const BYTE* view = TRVFILE_GetOverviewBuffer(h)->GetData();
    EXPECT_EQ(view[149 + 150 * 74], 0);
    EXPECT_EQ(view[149 + 150 * 75], 239);
}

TEST_F(SepTest, HeaderSetsAndDrops)
{
    struct Case {
        uint32_t drop;
        double expected;
    };
    // The drop is expected as a share of a pattern length of 100: 500 gives 50 and 400 gives 40. A
    // stored 333 must come back as a full third, 33.333..., and not as 33.3.
    const Case cases[] = {{500, 0.5 * 100}, {333, 100.0 / 3}, {400, 40}};
    for (const Case& c : cases) {
        testing_support::SepFixture f;
        f.pixelX = 4;
        f.pixelY = 1000;
        f.drop = c.drop;
        // Each row is packed, 1000 pixels in 125 bytes.
        f.rows.assign(4, std::vector<uint8_t>(125, 0));
        WriteDesignFile("C:\\D.SEP", f.Bytes());
        HTRV h = TRVFILE_GetHandle("C:\\D.SEP");
        ASSERT_EQ(TRVFILE_OpenTRVEx(h, 1, 0), 1);
        double drop = 0;
        TRVFILE_GetParameter(h, 9, drop);
        // The tight tolerance is what tells 100 / 3 from 33.3.
        EXPECT_NEAR(drop, c.expected, 1e-9) << c.drop;
        TRVFILE_DeleteHandle(h);
    }
}

TEST_F(SepTest, ParametersToHeader)
{
    testing_support::SepFixture f;
    f.pixelX = 4;
    f.pixelY = 1000;
    f.rows.assign(4, std::vector<uint8_t>(125, 0));
    WriteDesignFile("C:\\K.SEP", f.Bytes());
    HTRV h = TRVFILE_GetHandle("C:\\K.SEP");
    ASSERT_EQ(TRVFILE_OpenTRVEx(h, 0, 1), 1);
    const WORD valid = 1;
    TRVFILE_SetParameter(h, 18, 250.0, valid);
    // The header drop follows from the ratio of the two parameters, scaled to the 1000 pixels of a
    // row: 250 / 500 * 1000 = 500.
    TRVFILE_SetParameter(h, 17, 500.0, valid);
    ASSERT_EQ(TRVFILE_KGVToHeader(h, 0), 1);
    DWORD drop = 0;
    TRVFILE_GetParameter(h, 4, drop);
    EXPECT_EQ(drop, 500u);
    // The object's header is read as well, so the value is checked where it is kept and not only
    // through the export.
    auto* sep = static_cast<CSep7000File*>(trvfle::FindFile(h));
    EXPECT_EQ(sep->Header().dwDrop, 500u);
    // One parameter without its valid flag makes the whole conversion fail and logs a single line.
    TRVFILE_ClearValid(h, 7);
    EXPECT_EQ(TRVFILE_KGVToHeader(h, 0), 0);
    EXPECT_EQ(testing_support::CountLines("KGV Parameterblock unvollstaendig"), 1u);
    // With setup value 80 at 0 the header is not written.
    TRVFILE_SetValid(h, 7);
    HDWSETUP_SetSetupValue(80, 0);
    const auto before = ReadDesignFile("C:\\K.SEP");
    // The call still returns 1, so its result alone does not tell whether anything was written.
    EXPECT_EQ(TRVFILE_WriteHeader(h), 1);
    EXPECT_EQ(ReadDesignFile("C:\\K.SEP"), before);
}

TEST_F(SepTest, RemarksTravelAsWindows1252)
{
    testing_support::SepFixture f;
    f.pixelX = 2;
    f.pixelY = 8;
    f.remark = "Gr\xFC\xDF \x81";  // u-umlaut, sharp s and one of the five undefined bytes
    f.engraverValid = 1;
    f.engravedHeight = 10;
    f.rows.assign(2, std::vector<uint8_t>{0});
    WriteDesignFile("C:\\T.SEP", f.Bytes());
    HTRV h = TRVFILE_GetHandle("C:\\T.SEP");
    ASSERT_EQ(TRVFILE_OpenTRVEx(h, 0, 0), 1);
    char text[1024];
    TRVFILE_GetParameter(h, 12, text);
    EXPECT_STREQ(text, "Gr\u00FC\u00DF \u0081");
    ASSERT_EQ(TRVFILE_KGVToHeader(h, 0), 1);
    ASSERT_EQ(TRVFILE_WriteHeaderEx(h), 1);
    // The remark sits at offset 168 and must come back byte for byte, the undefined 0x81 included,
    // after a trip through the parameter text.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&ReadDesignFile("C:\\T.SEP")[168])), f.remark);
    const WORD valid = 1;
    // This character has no code in Windows-1252, so the conversion back to the header fails.
    TRVFILE_SetParameter(h, 12, "\u4E2D", valid);
    EXPECT_EQ(TRVFILE_KGVToHeader(h, 0), 0);
}

TEST_F(SepTest, BadFilesAreRefusedWithTheirOwnError)
{
    using Patch = std::function<void(std::vector<uint8_t>&)>;
    struct Case {
        const char* what;
        Patch patch;
        DWORD openError;  // error of OpenTRVEx, 0 when it opens
    };
    const Case cases[] = {
        {"100 bytes", [](auto& b) { b.resize(100); }, 1021},
        {"lData -1", [](auto& b) { testing_support::PutU32(b, 0, 0xFFFFFFFFu); }, 1028},
        {"dwPixelY 70000", [](auto& b) { testing_support::PutU32(b, 52, 70000); }, 1028},
        {"row table cut short",
         [](auto& b) {
             // The table of 16 rows needs 32 bytes after the header, but the file ends after 10 of
             // them.
             testing_support::PutU16(b, 72, 1);
             b.resize(256 + 10);
         },
         1021},
        {"overview cut short", [](auto& b) { b.resize(256 + 32 + 1000); }, 1021},
    };
    for (const Case& c : cases) {
        // Every case starts from the same fixture, so its patch is the only thing that makes the
        // file bad.
        testing_support::SepFixture f;
        f.flags = 3;
        f.rows = PatternRunLengthRows();
        std::vector<uint8_t> bytes = f.Bytes();
        c.patch(bytes);
        WriteDesignFile("C:\\BAD.SEP", bytes);
        HTRV h = TRVFILE_GetHandle("C:\\BAD.SEP");
        ClearError();
        EXPECT_EQ(TRVFILE_OpenTRVEx(h, 1, 0), 0) << c.what;
        EXPECT_EQ(LastError(), c.openError) << c.what;
        CBuffer row(100);
        DWORD length = 0;
        // The handle is still used after the refused open. The results are ignored, because these
        // calls only have to return without harm.
        for (DWORD i = 0; i < 16; ++i)
            TRVFILE_ReadRow(h, i, row, length);
        TRVFILE_GenerateOverview(h);
        TRVFILE_DeleteHandle(h);
    }
}

TEST_F(SepTest, BadRowsReadAsErrors)
{
    testing_support::SepFixture f;
    f.flags = 3;
    f.rows = PatternRunLengthRows();
    // Row 3 gets a valid length of 20, which only becomes a problem below when the buffer is
    // smaller.
    f.rows[3] = std::vector<uint8_t>(20, 0x85);
    std::vector<uint8_t> bytes = f.Bytes();
    testing_support::PutU16(bytes, 256 + 2 * 14, 40000);  // above the largest run-length row
    testing_support::PutU16(bytes, 256 + 2 * 15, 30000);  // beyond the end of the file
    WriteDesignFile("C:\\ROWS.SEP", bytes);
    HTRV h = TRVFILE_GetHandle("C:\\ROWS.SEP");
    // Bad row lengths do not stop the file from opening. They come out when the row is read.
    ASSERT_EQ(TRVFILE_OpenTRVEx(h, 1, 0), 1);
    CBuffer big(64000);
    DWORD length = 0;
    ClearError();
    EXPECT_EQ(TRVFILE_ReadRow(h, 14, big, length), 0);
    EXPECT_EQ(LastError(), 1021u);
    // The length from the table is reported even though the read is refused.
    EXPECT_EQ(length, 40000u);
    ClearError();
    EXPECT_EQ(TRVFILE_ReadRow(h, 15, big, length), 0);
    EXPECT_EQ(LastError(), 1021u);
    // The file has rows 0 to 15, so 16 is the first index past the end.
    EXPECT_EQ(TRVFILE_ReadRow(h, 16, big, length), 0);
    // A 20-byte row into a 10-byte buffer: refused, the buffer unchanged, the length told.
    CBuffer small(10);
    small.Fill(10, 0x11);
    ClearError();
    EXPECT_EQ(TRVFILE_ReadRow(h, 3, small, length), 0);
    EXPECT_EQ(LastError(), 1021u);
    EXPECT_EQ(length, 20u);
    for (DWORD i = 0; i < 10; ++i)
        EXPECT_EQ(small.GetByte(i), 0x11);
    // A file with rows that cannot be read gets no overview.
    EXPECT_EQ(TRVFILE_GenerateOverview(h), 0);
}

TEST_F(SepTest, RowsAreWrittenOnlyInOrderAndWithinTheLargestRow)
{
    // The file has 4 rows of 32 pixels, and a screen count of 0 means packed rows, so a row holds
    // at most 4 bytes.
    HTRV h = CreateSeparation("C:\\O.SEP", 4, 32, 0);
    ASSERT_NE(h, nullptr);
    CBuffer row(100);
    const auto before = ReadDesignFile("C:\\O.SEP");
    ClearError();
    EXPECT_EQ(TRVFILE_WriteRow(h, 1, row, 4), 0);  // not the next row
    EXPECT_EQ(LastError(), 1022u);
    EXPECT_EQ(TRVFILE_WriteRow(h, 0, row, 5), 0);  // above (32 + 7) / 8 bytes
    EXPECT_EQ(TRVFILE_WriteRow(h, 4, row, 4), 0);  // beyond dwPixelX
    EXPECT_EQ(ReadDesignFile("C:\\O.SEP"), before);
    // Row 0 is still accepted here, so the three refusals did not move the position of the next
    // row.
    EXPECT_EQ(TRVFILE_WriteRow(h, 0, row, 4), 1);
    EXPECT_EQ(TRVFILE_WriteRow(h, 0, row, 4), 0);  // written already
}

}  // namespace
