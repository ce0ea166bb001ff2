// Grey and colour design files (.GRT, .C08, .C15, .C24, .X24): create, round trips of rows and
// parameters, the appended raster block and separation header, both header layouts, the
// overview, the translation tables, bad files and the scanning engine's sequence, through the
// exports and on files written by the fixture writer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numeric>

#include "Station/TrvFle32/Col7000File.h"
#include "Station/TrvFle32/KGVParameter.h"
#include "Station/TrvFle32/detail/NewFile.h"
#include "Station/TrvFle32/tests/FileTest.h"
#include "platform/win32/Path.h"
#include "platform/win32/crt.h"
#include "testing/designfiles/Col7000Fixture.h"

namespace {

using namespace trvfle_test;
using testing_support::Col7000Fixture;
using testing_support::GetF32;
using testing_support::GetU16;
using testing_support::GetU32;
using testing_support::ReadDesignFile;
using testing_support::WriteDesignFile;

// Creates, fills and reopens files of five pixel formats and compares the bytes on disk with what
// the exports report. Host turns a program path into the real one, so that a test can look at the
// file without the library. A typical write creates the file, opens it, sets parameters, writes
// rows, moves the parameters into the header with KGVToHeader, writes the header and drops the
// handle; a fresh handle then reads everything back. Other tests start from fixture bytes, often
// damaged on purpose. The last part keeps the stored fuzz seeds equal to the fixtures that produce
// them.
std::filesystem::path Host(const std::string& name) { return win32::ToHostPath(name.c_str()).path; }

// What a new file must have for its extension. The overview is 150 x 150 points, so 22500 bytes at
// one byte a point and 90000 at four; .C15 has two-byte pixels but a one-byte overview.
struct Kind {
    const char* extension;
    DWORD pixelBytes;
    DWORD overview;
    WORD colours;
};
const Kind kKinds[] = {{".GRT", 1, 22500, 256},
                       {".C08", 1, 22500, 200},
                       {".C15", 2, 22500, 32768},
                       {".C24", 4, 90000, 16384},
                       {".X24", 4, 90000, 16384}};

// Some header fields can be negative: the stored bits 0xFFFE have to read as -2, not 65534.
int16_t S16(const std::vector<uint8_t>& b, size_t at) { return static_cast<int16_t>(GetU16(b, at)); }

// Data start of a file with the layout flag: field 0 plus the three signed values.
uint32_t DataStartOf(const std::vector<uint8_t>& b)
{
    // A negative sum still works after the cast, because unsigned addition wraps: 30000 plus -100
    // gives 29900.
    return GetU32(b, 0) + static_cast<uint32_t>(S16(b, 100) + S16(b, 102) + S16(b, 104));
}

// Row r of a test pattern: byte i = (r * 7 + i * 3) mod 251.
std::vector<uint8_t> PatternRow(DWORD r, DWORD bytes)
{
    std::vector<uint8_t> row(bytes);
    // Neighbouring rows start 7 apart (row 1 is 7, 10, 13, ...), so a row stored in its
    // neighbour's place shows up. The pattern repeats after 251 rows.
    for (DWORD i = 0; i < bytes; ++i)
        row[i] = static_cast<uint8_t>((r * 7 + i * 3) % 251);
    return row;
}

// Gives null when the handle's object is of another class. The pointer is borrowed from the
// handle, so use it only before the handle is deleted.
CCol7000File* Object(HTRV h) { return dynamic_cast<CCol7000File*>(trvfle::FindFile(h)); }

class Col7000Test : public FileTest {};

TEST_F(Col7000Test, CreateWritesTheEmptyFileOfEachKind)
{
    for (const Kind& k : kKinds) {
        SCOPED_TRACE(k.extension);
        const std::string name = std::string("C:\\NEW") + k.extension;
        // The data start may lie up to 5000 bytes behind the overview; the fixed seed makes it
        // come out the same on each run.
        crt::srand(1);
        HTRV h = TRVFILE_GetHandle(name.c_str());
        const DWORD rows = 100, pixels = 200;
        ASSERT_EQ(TRVFILE_CreateTRV(h, rows, pixels, 0, 1), 1);
        const std::vector<uint8_t> b = ReadDesignFile(name);
        // The new file ends with the overview, before the data start that its header names.
        // Writing the first row is what extends it.
        ASSERT_EQ(b.size(), 2048u + k.overview);
        for (size_t i = 256; i < b.size(); ++i)
            ASSERT_EQ(b[i], 0) << i;
        EXPECT_EQ(GetU32(b, 4), rows);
        EXPECT_EQ(GetU32(b, 8), pixels);
        EXPECT_EQ(GetU32(b, 12), 0u);
        EXPECT_EQ(GetU32(b, 16), 5000u);
        EXPECT_EQ(GetU32(b, 20), 5000u);
        EXPECT_EQ(GetU16(b, 28), k.colours);
        EXPECT_EQ(GetU16(b, 30), 1);
        EXPECT_EQ(GetU16(b, 32), 0);
        EXPECT_EQ(GetU16(b, 34), 0);
        const uint32_t start = DataStartOf(b);
        EXPECT_GE(start, 2048 + k.overview);
        EXPECT_LE(start, 7048 + k.overview);
        // The first row lands there.
        ASSERT_EQ(TRVFILE_OpenTRVEx(h, 0, 1), 1);
        CBuffer row(pixels * k.pixelBytes);
        row.Fill(row.GetSize(), 0xA5);
        ASSERT_EQ(TRVFILE_WriteRow(h, 0, row, pixels * k.pixelBytes), 1);
        TRVFILE_DeleteHandle(h);
        const std::vector<uint8_t> after = ReadDesignFile(name);
        // The file now reaches exactly to the end of row 0, and the byte in front of the data
        // start is 0, so a gap left behind the overview reads as zero.
        ASSERT_EQ(after.size(), start + pixels * k.pixelBytes);
        EXPECT_EQ(after[start - 1], 0);
        EXPECT_EQ(after[start], 0xA5);
    }
}

TEST_F(Col7000Test, RefusedCreatesLeaveTheOldFile)
{
    const std::vector<uint8_t> old(3000, 0x5A);
    WriteDesignFile("C:\\OLD.GRT", old);
    HTRV h = TRVFILE_GetHandle("C:\\OLD.GRT");
    // A write that fails halfway leaves the old file byte for byte and no temporary.
    trvfle::detail::FailNewFileWritesAfterForTests(1000);
    ClearError();
    EXPECT_EQ(TRVFILE_CreateTRV(h, 10, 10, 0, 1), 0);
    // The failure setting belongs to no handle, so it has to be turned off before the next create.
    // The checks around it are EXPECTs, so a failed one cannot skip this line.
    trvfle::detail::FailNewFileWritesAfterForTests(0);
    EXPECT_EQ(LastError(), 1022u);
    EXPECT_EQ(ReadDesignFile("C:\\OLD.GRT"), old);
    for (const auto& entry : std::filesystem::directory_iterator(Host("C:\\")))
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
    // Sizes the reader would refuse are not created.
    struct Size {
        const char* name;
        DWORD rows, pixels;
    };
    // The first three break a single limit: no rows, no pixels, one pixel above 120000. The last
    // has an allowed width but too many bytes: 4474 x 120000 x 4 = 2147520000, just above 2^31 =
    // 2147483648.
    for (const Size& s : {Size{"C:\\S1.GRT", 0, 10}, Size{"C:\\S2.GRT", 10, 0}, Size{"C:\\S3.GRT", 10, 120001},
                          Size{"C:\\S4.C24", 4474, 120000}}) {
        HTRV bad = TRVFILE_GetHandle(s.name);
        ClearError();
        EXPECT_EQ(TRVFILE_CreateTRV(bad, s.rows, s.pixels, 0, 1), 0) << s.name;
        EXPECT_EQ(LastError(), 2109u) << s.name;
        EXPECT_FALSE(std::filesystem::exists(Host(s.name))) << s.name;
    }
    // A read-only file is refused with 87 and left as it was.
    std::filesystem::permissions(Host("C:\\OLD.GRT"), std::filesystem::perms::owner_read);
    ClearError();
    EXPECT_EQ(TRVFILE_CreateTRV(h, 10, 10, 0, 1), 0);
    EXPECT_EQ(LastError(), 87u);
    EXPECT_EQ(ReadDesignFile("C:\\OLD.GRT"), old);
    TRVFILE_DeleteHandle(h);
}

TEST_F(Col7000Test, RowsAndParametersRoundTrip)
{
    for (const Kind& k : kKinds) {
        SCOPED_TRACE(k.extension);
        const std::string name = std::string("C:\\RT") + k.extension;
        const DWORD rows = 12, pixels = 30, rowBytes = pixels * k.pixelBytes;
        HTRV h = TRVFILE_GetHandle(name.c_str());
        ASSERT_EQ(TRVFILE_CreateTRV(h, rows, pixels, 0, 1), 1);
        ASSERT_EQ(TRVFILE_OpenTRVEx(h, 0, 0), 1);
        TRVFILE_SetParameter(h, 5, 12.345, 1);
        TRVFILE_SetParameter(h, 6, 7.5, 1);
        TRVFILE_SetParameter(h, 13, WORD{77}, 1);
        TRVFILE_SetParameter(h, 17, 40.0, 1);
        TRVFILE_SetParameter(h, 18, 20.0, 1);  // drop = half the row
        CBuffer row(rowBytes);
        for (DWORD r = 0; r < rows; ++r) {
            // The first half of the rows goes straight to the file and the second half through the
            // cache. The call must run once only, since giving the same size again would turn the
            // cache off.
            if (r == rows / 2) {
                ASSERT_EQ(TRVFILE_EnableWriteCache(h, 1 << 20, 0), 1u << 20);
            }
            Load(row, PatternRow(r, rowBytes));
            ASSERT_EQ(TRVFILE_WriteRow(h, r, row, rowBytes), 1) << r;
        }
        if (std::string(k.extension) == ".C08")
            TRVFILE_SetPalettenEintrag(h, 7, Srgb{1, 2, 3});
        // Parameters reach the file in two steps: this call puts them into the header in memory,
        // and WriteHeader stores that header. The other order would store the old values.
        ASSERT_EQ(TRVFILE_KGVToHeader(h, 0), 1);
        ASSERT_EQ(TRVFILE_WriteHeader(h), 1);
        TRVFILE_DeleteHandle(h);

        HTRV r = TRVFILE_GetHandle(name.c_str());
        ASSERT_EQ(TRVFILE_OpenTRVEx(r, 1, 0), 1);
        DWORD value = 0;
        TRVFILE_GetParameter(r, 2, value);
        EXPECT_EQ(value, rows);
        TRVFILE_GetParameter(r, 3, value);
        EXPECT_EQ(value, pixels);
        TRVFILE_GetParameter(r, 4, value);
        // Parameter 4 was not set above. It follows from the ratio of parameters 18 and 17: 20 /
        // 40 x 30 pixels = 15.
        EXPECT_EQ(value, pixels / 2);
        double res = 0;
        TRVFILE_GetParameter(r, 5, res);
        EXPECT_NEAR(res, 12.345, 0.0005);
        TRVFILE_GetParameter(r, 6, res);
        EXPECT_NEAR(res, 7.5, 0.0005);
        WORD colours = 0;
        TRVFILE_GetParameter(r, 13, colours);
        EXPECT_EQ(colours, 77);
        EXPECT_EQ(TRVFILE_GetRealPatternLength(r), rows * rowBytes);
        if (std::string(k.extension) == ".C08") {
            const Srgb e = TRVFILE_GetPalettenEintrag(r, 7);
            EXPECT_EQ(e.red, 1);
            EXPECT_EQ(e.green, 2);
            EXPECT_EQ(e.blue, 3);
        }
        for (int cached : {0, 1}) {
            if (cached) {
                // The size is no multiple of the row: four rows fit and 5 bytes are left over. The
                // window therefore has to move while the 12 rows are read, and no row may start at
                // a wrong offset.
                ASSERT_EQ(TRVFILE_EnableReadCache(r, 4 * rowBytes + 5, 0), 4 * rowBytes + 5);
            }
            for (DWORD i = 0; i < rows; ++i) {
                DWORD length = 0;
                ASSERT_EQ(TRVFILE_ReadRowEx(r, i, row, length, 1), 1) << i;
                ASSERT_EQ(length, rowBytes);
                ASSERT_EQ(std::vector<uint8_t>(row.GetData(), row.GetData() + length), PatternRow(i, rowBytes))
                    << cached << " " << i;
            }
        }
        TRVFILE_DeleteHandle(r);
    }
}

TEST_F(Col7000Test, RowsLandAtTheirOwnPlaceAndWrongRowsAreRefused)
{
    const DWORD rows = 8, pixels = 16;
    HTRV h = TRVFILE_GetHandle("C:\\ORDER.C15");
    ASSERT_EQ(TRVFILE_CreateTRV(h, rows, pixels, 0, 1), 1);
    ASSERT_EQ(TRVFILE_OpenTRVEx(h, 0, 1), 1);
    const DWORD rowBytes = 2 * pixels;
    CBuffer row(4 * rowBytes);
    for (DWORD cache : {0u, 1u << 20}) {
        TRVFILE_EnableWriteCache(h, cache, 0);
        // The order mixes neighbours (5, 6 and 1, 2) with jumps forwards and backwards. A cache
        // that just appended what it is given would store rows at the wrong place after a jump.
        for (DWORD r : {5u, 6u, 1u, 2u, 7u, 0u, 3u, 4u}) {
            // Adding the cache size changes the contents between the passes: row 0 starts with 0
            // in the first and with 39 in the second, as (1048576 x 7) mod 251 = 39. Rows left
            // over from the first pass would thus be noticed.
            Load(row, PatternRow(r + cache, rowBytes));
            ASSERT_EQ(TRVFILE_WriteRow(h, r, row, rowBytes), 1) << r;
        }
        // Turns the cache off so that gathered rows are in the file before it is read directly.
        TRVFILE_EnableWriteCache(h, 0, 0);
        const std::vector<uint8_t> b = ReadDesignFile("C:\\ORDER.C15");
        const uint32_t start = Object(h)->DataStart();
        for (DWORD r = 0; r < rows; ++r)
            EXPECT_EQ(std::vector<uint8_t>(b.begin() + start + r * rowBytes, b.begin() + start + (r + 1) * rowBytes),
                      PatternRow(r + cache, rowBytes))
                << cache << " " << r;
    }
    const std::vector<uint8_t> before = ReadDesignFile("C:\\ORDER.C15");
    struct Bad {
        DWORD row, length;
    };
    // One byte too few, one too many, the first row behind the end, and a row number whose offset
    // wraps: 0xFFFFFFFF x 32 is -32 in 32 bits, which would land one row before the data start.
    for (const Bad& bad :
         {Bad{0, rowBytes - 1}, Bad{0, rowBytes + 1}, Bad{rows, rowBytes}, Bad{0xFFFFFFFF, rowBytes}}) {
        ClearError();
        EXPECT_EQ(TRVFILE_WriteRow(h, bad.row, row, bad.length), 0);
        EXPECT_EQ(LastError(), 1022u);
    }
    // A length of 0 is accepted and writes nothing, unlike the other wrong lengths. The comparison
    // below covers this call and the refused ones together.
    EXPECT_EQ(TRVFILE_WriteRow(h, 0, row, 0), 1);
    EXPECT_EQ(ReadDesignFile("C:\\ORDER.C15"), before);
    // A buffer smaller than the row is not read into, and the out length names the row.
    CBuffer small(rowBytes - 1);
    small.Fill(small.GetSize(), 0x11);
    DWORD length = 0;
    ClearError();
    EXPECT_EQ(TRVFILE_ReadRowEx(h, 0, small, length, 1), 0);
    EXPECT_EQ(LastError(), 1021u);
    EXPECT_EQ(length, rowBytes);
    EXPECT_EQ(small.GetByte(0), 0x11);
    ClearError();
    EXPECT_EQ(TRVFILE_ReadRowEx(h, rows, row, length, 1), 0);
    EXPECT_EQ(LastError(), 1021u);
    TRVFILE_DeleteHandle(h);
}

// Creates C:\SCAN\T.GRT 100 x 200 at 10/10 with set 0, lets `adjust` change the parameters,
// writes the rows and closes it with the set.
void WriteScan(PARAMETERSET set, const std::function<void(HTRV)>& adjust)
{
    std::filesystem::create_directories(Host("C:\\SCAN"));
    CREATEPARAMS params;
    std::strcpy(params.szFileName, "C:\\SCAN\\T.GRT");
    params.dwPixelX = 100;
    params.dwPixelY = 200;
    params.dResX = params.dResY = 10.0;
    params.ParameterSet = set;
    HTRV h = TRVFILE_CreateTRVStruct(&params);
    // A failed ASSERT leaves only this helper, not the test that called it, which then goes on
    // with whatever file is there.
    ASSERT_NE(h, nullptr);
    // Runs while the file is open and before the close, so the values it sets are in the parameter
    // block when the close, given the same set, writes the header and any appended blocks.
    adjust(h);
    CBuffer row(200);
    for (DWORD r = 0; r < 100; ++r) {
        Load(row, PatternRow(r, 200));
        ASSERT_EQ(TRVFILE_WriteRow(h, r, row, 200), 1);
    }
    ASSERT_EQ(TRVFILE_CloseTRVStruct(h, &params), 1);
}

TEST_F(Col7000Test, AppendedBlocksGoBehindTheRows)
{
    WriteScan(0, [](HTRV h) {
        TRVFILE_SetParameter(h, 71, WORD{3}, 1);
        TRVFILE_SetParameter(h, 73, 33.5, 1);
        TRVFILE_SetParameter(h, 74, 45.0, 1);
        TRVFILE_SetParameter(h, 20, 12.0, 1);
        TRVFILE_SetParameter(h, 21, 14.0, 1);
        // The curve rises from 10 to 255 x 3 / 4 + 10 = 201, so the remainder by 256 does not
        // change any point.
        for (WORD i = 0; i < 256; ++i)
            TRVFILE_SetRastergraph(h, i, static_cast<WORD>((i * 3 / 4 + 10) % 256), 1);
    });
    const std::vector<uint8_t> b = ReadDesignFile("C:\\SCAN\\T.GRT");
    const uint32_t start = DataStartOf(b);
    // The rows take 100 x 200 = 20000 bytes, and two blocks of 256 bytes follow. The two pointers
    // checked next are counted from the start of the file, not from the data start.
    ASSERT_EQ(b.size(), start + 20512u);
    EXPECT_EQ(GetU32(b, 108), start + 20000);
    EXPECT_EQ(GetU32(b, 112), start + 20256);
    EXPECT_EQ(GetU16(b, 34), 2);
    EXPECT_TRUE(GetU16(b, 30) & 4);
    const size_t rb = start + 20000;
    EXPECT_STREQ(reinterpret_cast<const char*>(&b[rb]), "RSTDATEN");
    // The kind is stored one lower than the parameter (3 becomes 2). The number field holds -2 for
    // such a kind, and reading the file back turns that into 127.
    EXPECT_EQ(S16(b, rb + 12), 2);
    EXPECT_EQ(S16(b, rb + 14), -2);
    EXPECT_EQ(GetF32(b, rb + 16), 33.5f);
    EXPECT_EQ(GetF32(b, rb + 20), 45.0f);
    EXPECT_EQ(GetF32(b, rb + 24), 12.0f);
    EXPECT_EQ(GetF32(b, rb + 28), 14.0f);
    for (DWORD r = 0; r < 100; ++r)
        ASSERT_EQ(std::vector<uint8_t>(b.begin() + start + r * 200, b.begin() + start + (r + 1) * 200),
                  PatternRow(r, 200))
            << r;
    HTRV h = TRVFILE_GetHandle("C:\\SCAN\\T.GRT");
    ASSERT_EQ(TRVFILE_OpenTRVEx(h, 1, 0), 1);
    WORD kind = 0, number = 0;
    double first = 0, second = 0;
    TRVFILE_GetParameter(h, 71, kind);
    TRVFILE_GetParameter(h, 72, number);
    TRVFILE_GetParameter(h, 73, first);
    TRVFILE_GetParameter(h, 74, second);
    EXPECT_EQ(kind, 3);
    EXPECT_EQ(number, 127);
    EXPECT_NEAR(first, 33.5, 1e-6);
    EXPECT_NEAR(second, 45.0, 1e-6);
    for (WORD i = 0; i < 256; ++i) {
        WORD point = 0;
        TRVFILE_GetRastergraph(h, i, point);
        // The block keeps the curve as 101 points, so the 256 values are rebuilt from fewer and
        // may be off by one.
        EXPECT_LE(std::abs(point - (i * 3 / 4 + 10) % 256), 1) << i;
    }
    TRVFILE_DeleteHandle(h);
}

TEST_F(Col7000Test, RasterBlockByKindAndSet)
{
    char folder[MAX_PATH] = {};
    HDWSETUP_GetDefaultPath(folder, sizeof folder);
    std::filesystem::create_directories(Host(folder));
    // RASTER.RST is the one raster file that exists in the setup folder. The name MISSING.RST has
    // no file behind it, so an empty name is stored and read back.
    std::ofstream(Host(std::string(folder) + "RASTER.RST")) << "x";
    struct Case {
        PARAMETERSET set;
        WORD kind, number;
        const char* name;
        bool block;
        int16_t kindField, numberField;
        const char* storedName;
    };
    // Kind 0 is stored unchanged together with its own number, 100. Kind 7 is stored as 6 with -2
    // in the number field. The last case closes with set 1, which writes no raster block at all.
    const Case cases[] = {
        {0, 0, 100, "", true, 0, 100, ""},
        {0, 7, 0, "RASTER.RST", true, 6, -2, "RASTER.RST"},
        {0, 7, 0, "MISSING.RST", true, 6, -2, ""},
        {1, 3, 0, "", false, 0, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteScan(c.set, [&](HTRV h) {
            TRVFILE_SetParameter(h, 71, c.kind, 1);
            TRVFILE_SetParameter(h, 72, c.number, 1);
            TRVFILE_SetParameter(h, 76, c.name, 1);
        });
        const std::vector<uint8_t> b = ReadDesignFile("C:\\SCAN\\T.GRT");
        if (!c.block) {
            EXPECT_EQ(GetU16(b, 34) & 2, 0);
            EXPECT_EQ(GetU32(b, 108), 0u);
            continue;
        }
        const size_t rb = GetU32(b, 108);
        // Means rb + 256 <= b.size(): the whole block has to lie inside the file before its fields
        // are read.
        ASSERT_LT(rb + 256, b.size() + 1);
        EXPECT_EQ(S16(b, rb + 12), c.kindField);
        EXPECT_EQ(S16(b, rb + 14), c.numberField);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[rb + 234])), c.storedName);
        HTRV h = TRVFILE_GetHandle("C:\\SCAN\\T.GRT");
        ASSERT_EQ(TRVFILE_OpenTRVEx(h, 1, 0), 1);
        // Starts at a value no case uses, so a call that leaves it untouched cannot pass for kind
        // 0.
        WORD kind = 99, number = 0;
        char name[1024] = {};
        TRVFILE_GetParameter(h, 71, kind);
        TRVFILE_GetParameter(h, 72, number);
        TRVFILE_GetParameter(h, 76, name);
        EXPECT_EQ(kind, c.kind);
        EXPECT_EQ(number, c.kind == 0 ? c.number : 127);
        EXPECT_STREQ(name, c.storedName);
        TRVFILE_DeleteHandle(h);
    }
}

TEST_F(Col7000Test, OlderLayoutKeepsOverviewRowsAndFlags)
{
    for (const char* extension : {".GRT", ".C24"}) {
        SCOPED_TRACE(extension);
        Col7000Fixture f;
        f.extension = extension;
        f.layout = false;
        f.rows = 5;
        f.pixels = 9;
        f.overview.resize(f.OverviewBytes());
        for (size_t i = 0; i < f.overview.size(); ++i)
            f.overview[i] = static_cast<uint8_t>(i * 13 + 1);
        for (DWORD r = 0; r < f.rows; ++r)
            f.rowData.push_back(PatternRow(r, f.RowBytes()));
        const std::string name = std::string("C:\\OLD") + extension;
        const std::vector<uint8_t> bytes = f.Bytes();
        WriteDesignFile(name, bytes);
        HTRV h = TRVFILE_GetHandle(name.c_str());
        ASSERT_EQ(TRVFILE_OpenTRVEx(h, 0, 0), 1);
        CCol7000File* file = Object(h);
        EXPECT_EQ(file->DataStart(), f.DataStart());
        // In the newer layout the data start offsets and block pointers sit from byte 100 on. An
        // older file has none, so this part of the header in memory must be zero, or stray bytes
        // would be taken for pointers.
        for (size_t i = 100; i < 256; ++i)
            ASSERT_EQ(file->Header()[i], 0) << i;
        EXPECT_EQ(std::vector<uint8_t>(TRVFILE_GetOverviewBuffer(h)->GetData(),
                                       TRVFILE_GetOverviewBuffer(h)->GetData() + f.OverviewBytes()),
                  f.overview);
        CBuffer row(f.RowBytes());
        DWORD length = 0;
        ASSERT_EQ(TRVFILE_ReadRowEx(h, 4, row, length, 1), 1);
        EXPECT_EQ(std::vector<uint8_t>(row.GetData(), row.GetData() + length), f.rowData[4]);
        ASSERT_EQ(TRVFILE_KGVToHeader(h, 0), 1);
        ASSERT_EQ(TRVFILE_WriteHeader(h), 1);
        TRVFILE_DeleteHandle(h);
        // Parameters went through the header and back to disk without a change, so the file must
        // stay the same byte for byte: the older layout is kept and not turned into the newer one.
        EXPECT_EQ(ReadDesignFile(name), bytes);
    }
}

TEST_F(Col7000Test, EmbeddedSeparationHeaderAndBlockPointers)
{
    Col7000Fixture f;
    f.rows = 3;
    f.pixels = 4;
    testing_support::SepFixture sep;
    sep.pixelX = 3;
    sep.pixelY = 70000;
    sep.engravedWidth = 123.0f;
    sep.engravedHeight = 40.0f;
    struct Case {
        uint16_t valid;
        bool engraver;
    };
    // The value 1 alone marks the engraver data as valid. A 2 must not pass as merely non-zero, so
    // the width of 123 reaches parameter 16 in the second case and not in the first.
    for (const Case& c : {Case{2, false}, Case{1, true}}) {
        sep.engraverValid = c.valid;
        f.separation = sep;
        WriteDesignFile("C:\\SEP.GRT", f.Bytes());
        HTRV h = TRVFILE_GetHandle("C:\\SEP.GRT");
        ASSERT_EQ(TRVFILE_OpenTRVEx(h, 1, 0), 1) << c.valid;
        double width = 0;
        TRVFILE_GetParameter(h, 16, width);
        EXPECT_EQ(width == 123.0, c.engraver) << c.valid << " " << width;
        TRVFILE_DeleteHandle(h);
    }
    // A pointer at the end of the file drops the block; one whose block is cut short fails.
    f.separation.reset();
    f.raster = testing_support::RasterBlockFixture{};
    std::vector<uint8_t> bytes = f.Bytes();
    // The file length is the first offset behind the last byte, so nothing can be read there. The
    // header read still succeeds, logs the pointer and clears the block's bit in the header in
    // memory.
    testing_support::PutU32(bytes, 108, static_cast<uint32_t>(bytes.size()));
    WriteDesignFile("C:\\PTR.GRT", bytes);
    HTRV h = TRVFILE_GetHandle("C:\\PTR.GRT");
    // The file is opened without its header, so that the result of ReadHeader can be checked on
    // its own.
    ASSERT_EQ(TRVFILE_OpenTRV(h, 1), 1);
    EXPECT_EQ(TRVFILE_ReadHeader(h, 0), 1);
    EXPECT_EQ(Object(h)->Header()[34] & 2, 0);
    EXPECT_EQ(testing_support::CountLines("Fehler CCol7000File::ReadHeader() dwRstDatenPointer >= dwFileLength"), 1u);
    TRVFILE_DeleteHandle(h);
    // Here the pointer lies inside the file but 100 of the block's 256 bytes are left, so the read
    // comes up short and the whole header is refused.
    testing_support::PutU32(bytes, 108, static_cast<uint32_t>(bytes.size() - 100));
    WriteDesignFile("C:\\PTR.GRT", bytes);
    h = TRVFILE_GetHandle("C:\\PTR.GRT");
    ASSERT_EQ(TRVFILE_OpenTRV(h, 1), 1);
    ClearError();
    EXPECT_EQ(TRVFILE_ReadHeader(h, 0), 0);
    EXPECT_EQ(LastError(), 1021u);
    TRVFILE_DeleteHandle(h);
}

TEST_F(Col7000Test, OverviewOfGreyFiles)
{
    struct Case {
        DWORD rows, pixels, sampled, width;
    };
    // The longer side gets the 150 points and the other keeps the proportion: 300 x 100 gives 150
    // x 50, and 100 x 200 gives 75 x 150.
    for (const Case& c : {Case{300, 100, 150, 50}, Case{100, 200, 75, 150}}) {
        Col7000Fixture f;
        f.rows = c.rows;
        f.pixels = c.pixels;
        for (DWORD r = 0; r < c.rows; ++r)
            f.rowData.emplace_back(c.pixels, static_cast<uint8_t>(r % 256));
        WriteDesignFile("C:\\OV.GRT", f.Bytes());
        HTRV h = TRVFILE_GetHandle("C:\\OV.GRT");
        ASSERT_EQ(TRVFILE_OpenTRVEx(h, 1, 0), 1);
        ASSERT_EQ(TRVFILE_GenerateOverview(h), 1);
        const BYTE* o = TRVFILE_GetOverviewBuffer(h)->GetData();
        for (DWORD i = 0; i < 150; ++i) {
            for (DWORD k = 0; k < 150; ++k) {
                const DWORD r = i * c.rows / c.sampled;
                // Grey values are scaled from 256 to 240 steps, and points outside the design are
                // 239. For i = 149 of 300 rows: r = 149 x 300 / 150 = 298, 298 mod 256 = 42, 42 x
                // 240 / 256 = 39.
                const int expected = i < c.sampled && k < c.width ? static_cast<int>((r % 256) * 240 / 256) : 239;
                // The design's row index runs fastest in the picture: going one pixel further
                // along a row moves 150 points on.
                ASSERT_EQ(o[i + 150 * k], expected) << i << "," << k;
            }
        }
        if (c.rows == 300) {
            EXPECT_EQ(o[149], 39);
        }
        TRVFILE_DeleteHandle(h);
    }
    // A resolution field of 0 gives the design no size: nothing is sampled, the picture stays 239.
    Col7000Fixture f;
    f.resX = 0;
    WriteDesignFile("C:\\OV.GRT", f.Bytes());
    HTRV h = TRVFILE_GetHandle("C:\\OV.GRT");
    ASSERT_EQ(TRVFILE_OpenTRVEx(h, 1, 0), 1);
    ClearError();
    EXPECT_EQ(TRVFILE_GenerateOverview(h), 0);
    EXPECT_EQ(LastError(), 1028u);
    const BYTE* o = TRVFILE_GetOverviewBuffer(h)->GetData();
    EXPECT_EQ(std::count(o, o + 22500, 239), 22500);
    TRVFILE_DeleteHandle(h);
}

TEST_F(Col7000Test, OverviewOfColourFiles)
{
    struct Case {
        const char* extension;
        std::vector<uint8_t> pixel;
        std::vector<uint8_t> expected;  // the overview bytes of the first pixel
    };
    // The .C15 pixel is 0x7FFF, low byte first. The four-byte kinds pass their bytes through
    // unchanged. The .C08 pixel is an index: colour 5 starts at palette byte 5 x 3 = 15, and its
    // three bytes are followed by a 0.
    const Case cases[] = {
        {".C15", {0xFF, 0x7F}, {231}},
        {".C24", {10, 20, 30, 40}, {10, 20, 30, 40}},
        {".X24", {255, 255, 255, 7}, {255, 255, 255, 7}},
        {".C08", {5}, {50, 60, 70, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extension);
        Col7000Fixture f;
        f.extension = c.extension;
        f.rows = 10;
        f.pixels = 20;  // 75 sampled rows
        f.palette.assign(768, 0);
        f.palette[15] = 50;
        f.palette[16] = 60;
        f.palette[17] = 70;
        for (DWORD r = 0; r < f.rows; ++r) {
            std::vector<uint8_t> row;
            for (DWORD p = 0; p < f.pixels; ++p)
                row.insert(row.end(), c.pixel.begin(), c.pixel.end());
            f.rowData.push_back(row);
        }
        const std::string name = std::string("C:\\OV") + c.extension;
        WriteDesignFile(name, f.Bytes());
        HTRV h = TRVFILE_GetHandle(name.c_str());
        ASSERT_EQ(TRVFILE_OpenTRVEx(h, 1, 0), 1);
        ASSERT_EQ(TRVFILE_GenerateOverview(h), 1);
        CBuffer* o = TRVFILE_GetOverviewBuffer(h);
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(std::vector<uint8_t>(o->GetData(), o->GetData() + c.expected.size()), c.expected);
        if (std::string(c.extension) == ".C24") {
            // With 75 sampled rows, point 149 lies behind the design. Byte 599 is the last of its
            // four.
            EXPECT_EQ(o->GetByte(4 * 149 + 3), 239);  // 239 in all four bytes behind the design
        }
        TRVFILE_DeleteHandle(h);
    }
}

TEST_F(Col7000Test, TranslationTablesOfTheRasterParameters)
{
    Col7000Fixture f;
    f.rows = 1;
    f.pixels = 256;
    f.rowData.emplace_back(256);
    // Each pixel holds its own index, so a translated row shows the translation table itself.
    std::iota(f.rowData[0].begin(), f.rowData[0].end(), 0);
    WriteDesignFile("C:\\TT.GRT", f.Bytes());
    HTRV h = TRVFILE_GetHandle("C:\\TT.GRT");
    ASSERT_EQ(TRVFILE_OpenTRVEx(h, 1, 0), 1);
    CFileIO* file = trvfle::FindFile(h);
    CBuffer row(256);
    DWORD length = 0;
    TRVFILE_SetParameter(h, 71, WORD{0}, 1);
    TRVFILE_SetParameter(h, 72, WORD{128}, 1);
    // Setting a parameter does not stand in for this call: the table is built here from the kind
    // and number set above. Number 128 then acts as a threshold, with 255 below it and 0 from it
    // on.
    file->SetGraphValues();
    ASSERT_EQ(TRVFILE_ReadRowEx(h, 0, row, length, 0), 1);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(row.GetByte(i), i < 128 ? 255 : 0) << i;
    // With 1 as the last argument the row comes as stored; with 0 it goes through the table.
    ASSERT_EQ(TRVFILE_ReadRowEx(h, 0, row, length, 1), 1);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(row.GetByte(i), i) << i;
    TRVFILE_SetParameter(h, 71, WORD{1}, 1);
    for (WORD i = 0; i < 256; ++i)
        TRVFILE_SetRastergraph(h, i, static_cast<WORD>((i * 5) % 256), 1);
    file->GenerateGraphTranslationTable();
    // An entry is 255 minus the curve point: for i = 60 the point is 300 mod 256 = 44, so the
    // pixel becomes 211. The last entry is set apart, since the formula would give 255 - 251 = 4
    // but the table holds 255.
    ASSERT_EQ(TRVFILE_ReadRowEx(h, 0, row, length, 0), 1);
    for (int i = 0; i < 255; ++i)
        ASSERT_EQ(row.GetByte(i), 255 - (i * 5) % 256) << i;
    EXPECT_EQ(row.GetByte(255), 255);
    // A threshold of 300 lies above every index, so the whole table becomes 255. The buffer starts
    // out as 7 to expose entries that were not written.
    for (WORD t : {WORD{100}, WORD{300}}) {
        unsigned char out[256];
        std::memset(out, 7, sizeof out);
        TRVFILE_Recalculate2LVGraph(h, t, out);
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ(out[i], i < t ? 255 : 0) << t << " " << i;
    }
    TRVFILE_DeleteHandle(h);
}

TEST_F(Col7000Test, BadFilesAreRefused)
{
    Col7000Fixture good;
    good.rows = 4;
    good.pixels = 8;
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        DWORD error;
    };
    std::vector<Case> cases;
    const std::vector<uint8_t> whole = good.Bytes();
    // Shorter than the 256-byte header, so this counts as a failed read (1021). The other cases
    // can be read but hold impossible values, which gives 1028.
    cases.push_back({"100 bytes", std::vector<uint8_t>(whole.begin(), whole.begin() + 100), 1021});
    {
        Col7000Fixture f = good;
        f.pixels = 120001;
        f.rows = 1;
        cases.push_back({"120001 pixels", f.Bytes(), 1028});
    }
    {
        std::vector<uint8_t> b = good.Bytes();
        testing_support::PutU32(b, 0, GetU32(b, 0) - 1000);  // the data start inside the palette
        cases.push_back({"data start in the palette", b, 1028});
    }
    {
        std::vector<uint8_t> b = good.Bytes();
        testing_support::PutU32(b, 4, 0);
        cases.push_back({"no rows", b, 1028});
    }
    {
        std::vector<uint8_t> b = good.Bytes();
        // With 8 bytes a row the size needs more than 32 bits: 0x7FFFFFFF x 8 = 0x3FFFFFFF8. A
        // 32-bit product would drop the top digit.
        testing_support::PutU32(b, 4, 0x7FFFFFFF);
        cases.push_back({"rows beyond 2^31", b, 1028});
    }
    for (const Case& c : cases) {
        WriteDesignFile("C:\\BAD.GRT", c.bytes);
        HTRV h = TRVFILE_GetHandle("C:\\BAD.GRT");
        ClearError();
        EXPECT_EQ(TRVFILE_OpenTRVEx(h, 1, 0), 0) << c.what;
        EXPECT_EQ(LastError(), c.error) << c.what;
        CBuffer row(64 * 1024);
        DWORD length = 0;
        // A refused open must not leave a half-open file behind, so reading a row fails too. The
        // buffer is large enough that its size cannot be the reason.
        EXPECT_EQ(TRVFILE_ReadRowEx(h, 0, row, length, 1), 0) << c.what;
        TRVFILE_DeleteHandle(h);
    }
    // Rows past the end of the file fail one by one; the rows before them read.
    std::vector<uint8_t> b = good.Bytes();
    // Takes away 8 + 1 = 9 bytes: row 3 is gone and row 2 lacks its last byte, which leaves rows 0
    // and 1 complete.
    b.resize(b.size() - good.RowBytes() - 1);
    WriteDesignFile("C:\\CUT.GRT", b);
    HTRV h = TRVFILE_GetHandle("C:\\CUT.GRT");
    ASSERT_EQ(TRVFILE_OpenTRVEx(h, 1, 0), 1);
    // The window is larger than the whole pattern, so filling it runs into the end of the file.
    // That must not spoil the two complete rows.
    TRVFILE_EnableReadCache(h, 1 << 16, 0);
    CBuffer row(64);
    for (DWORD r = 0; r < good.rows; ++r) {
        DWORD length = 0;
        ClearError();
        EXPECT_EQ(TRVFILE_ReadRowEx(h, r, row, length, 1), r < 2 ? 1 : 0) << r;
        EXPECT_EQ(TRVERROR_IsError() != 0, r >= 2) << r;
        if (r >= 2) {
            EXPECT_EQ(LastError(), 1021u) << r;
        }
    }
    TRVFILE_DeleteHandle(h);
}

TEST_F(Col7000Test, ScanWrittenAndReadByAViewer)
{
    HTRV h = TRVFILE_GetHandle("C:\\SCAN\\S.C15");
    std::filesystem::create_directories(Host("C:\\SCAN"));
    ASSERT_EQ(TRVFILE_CreateTRV(h, 300, 200, 0, 1), 1);
    TRVFILE_DeleteHandle(h);
    h = TRVFILE_GetHandle("C:\\SCAN\\S.C15");
    // Opens, reads the header and fills the parameters in separate steps. The parameters have to
    // be loaded before the new values are set, or HeaderToKGV would replace those.
    ASSERT_EQ(TRVFILE_OpenTRV(h, 0), 1);
    ASSERT_EQ(TRVFILE_ReadHeader(h, 1), 1);
    ASSERT_EQ(TRVFILE_HeaderToKGV(h, 1), 1);
    TRVFILE_SetParameter(h, 4, DWORD{0}, 1);
    TRVFILE_SetParameter(h, 5, 10.0, 1);
    TRVFILE_SetParameter(h, 6, 10.0, 1);
    // Parameters 7 and 8 agree with the size and the resolutions: 300 rows / 10 = 30 and 200
    // pixels / 10 = 20.
    TRVFILE_SetParameter(h, 7, 30.0, 1);
    TRVFILE_SetParameter(h, 8, 20.0, 1);
    TRVFILE_SetParameter(h, 57, 10.0, 1);
    TRVFILE_SetParameter(h, 58, 10.0, 1);
    ASSERT_EQ(TRVFILE_EnableWriteCache(h, 1 << 20, 0), 1u << 20);
    CBuffer row(400);
    for (DWORD r = 0; r < 300; ++r) {
        Load(row, PatternRow(r, 400));
        ASSERT_EQ(TRVFILE_WriteRow(h, r, row, 400), 1);
    }
    ASSERT_EQ(TRVFILE_GenerateOverview(h), 1);
    // Copied out now, because the buffer belongs to the file object and the handle is deleted
    // before the comparison.
    const std::vector<uint8_t> overview(TRVFILE_GetOverviewBuffer(h)->GetData(),
                                        TRVFILE_GetOverviewBuffer(h)->GetData() + 22500);
    ASSERT_EQ(TRVFILE_KGVToHeader(h, 1), 1);
    ASSERT_EQ(TRVFILE_WriteHeader(h), 1);
    ASSERT_EQ(TRVFILE_WriteRowlenInfo(h), 1);
    TRVFILE_DeleteHandle(h);

    HTRV v = TRVFILE_GetHandle("C:\\SCAN\\S.C15");
    ASSERT_EQ(TRVFILE_OpenTRVEx(v, 1, 1), 1);
    DWORD rows = 0, pixels = 0;
    CBuffer* o = TRVFILE_GetOverviewBufferEx(v, &rows, &pixels);
    EXPECT_EQ(rows, 300u);
    EXPECT_EQ(pixels, 200u);
    ASSERT_NE(o, nullptr);
    // The viewer does not generate an overview, so equal bytes show that the picture was stored in
    // the file along with the header.
    EXPECT_EQ(std::vector<uint8_t>(o->GetData(), o->GetData() + 22500), overview);
    EXPECT_NE(overview[0], 239);  // the overview shows the design
    // There is room for 163 rows of 400 bytes, so the window has to be filled again before row 299
    // is reached.
    ASSERT_EQ(TRVFILE_EnableReadCache(v, 64 * 1024, 0), 64u * 1024);
    for (DWORD r = 0; r < 300; ++r) {
        DWORD length = 0;
        ASSERT_EQ(TRVFILE_ReadRowEx(v, r, row, length, 1), 1) << r;
        ASSERT_EQ(std::vector<uint8_t>(row.GetData(), row.GetData() + length), PatternRow(r, 400)) << r;
    }
    TRVFILE_DeleteHandle(v);
}

TEST_F(Col7000Test, HeaderWritesThatAreRefusedOrSkipped)
{
    Col7000Fixture f;
    f.rows = 3;
    f.pixels = 4;
    const std::vector<uint8_t> bytes = f.Bytes();
    WriteDesignFile("C:\\KEEP.GRT", bytes);
    HTRV h = TRVFILE_GetHandle("C:\\KEEP.GRT");
    ASSERT_EQ(TRVFILE_OpenTRVEx(h, 0, 0), 1);
    CCol7000File* file = Object(h);
    const std::vector<uint8_t> header(file->Header(), file->Header() + 256);
    // An incomplete block changes nothing.
    file->Parameters()->ClearValid(7);
    EXPECT_EQ(TRVFILE_KGVToHeader(h, 0), 0);
    EXPECT_EQ(testing_support::CountLines("KGV Parameterblock unvollstaendig"), 1u);
    EXPECT_EQ(std::vector<uint8_t>(file->Header(), file->Header() + 256), header);
    file->Parameters()->SetValid(7);
    // A raster name Windows-1252 cannot hold is refused when it would be stored.
    char folder[MAX_PATH] = {};
    HDWSETUP_GetDefaultPath(folder, sizeof folder);
    std::filesystem::create_directories(Host(folder));
    const char* name = "\xE2\x82\xAC\xE4\xB8\x80.RST";  // the euro sign fits, the CJK character does not
    // The file has to exist: a name without a file is stored as empty and would not reach the
    // conversion that fails.
    std::ofstream(Host(std::string(folder) + name)) << "x";
    TRVFILE_SetParameter(h, 71, WORD{7}, 1);
    TRVFILE_SetParameter(h, 76, name, 1);
    EXPECT_EQ(TRVFILE_KGVToHeader(h, 0), 0);
    EXPECT_EQ(std::vector<uint8_t>(file->Header(), file->Header() + 256), header);
    // With setup value 80 at 0 a grey header is not written at all.
    TRVFILE_SetParameter(h, 71, WORD{1}, 1);
    ASSERT_EQ(TRVFILE_KGVToHeader(h, 0), 1);
    // The header in memory now differs from the file, so unchanged bytes on disk prove that the
    // write was skipped, even though it reports success. The value stays in the setup store until
    // TearDown cleans it up.
    HDWSETUP_SetSetupValue(80, 0);
    EXPECT_EQ(TRVFILE_WriteHeader(h), 1);
    TRVFILE_DeleteHandle(h);
    EXPECT_EQ(ReadDesignFile("C:\\KEEP.GRT"), bytes);
}

// The seeds of the grey-file fuzz target: the kind byte (0 .GRT ... 4 .X24) and a fixture file.
std::vector<std::pair<std::string, std::vector<uint8_t>>> GreySeeds()
{
    std::vector<std::pair<std::string, std::vector<uint8_t>>> seeds;
    auto add = [&](const std::string& name, uint8_t kind, const Col7000Fixture& f) {
        // A seed is not a plain design file: one byte for the kind comes first and the file's
        // bytes follow it.
        std::vector<uint8_t> bytes{kind};
        const std::vector<uint8_t> file = f.Bytes();
        bytes.insert(bytes.end(), file.begin(), file.end());
        seeds.emplace_back(name, bytes);
    };
    // The position in this list is the kind byte, so the order must stay in step with the fuzz
    // target.
    const char* extensions[] = {".GRT", ".C08", ".C15", ".C24", ".X24"};
    for (uint8_t kind = 0; kind < 5; ++kind) {
        Col7000Fixture f;
        f.extension = extensions[kind];
        f.rows = 6;
        f.pixels = 5;
        for (DWORD r = 0; r < f.rows; ++r)
            f.rowData.push_back(PatternRow(r, f.RowBytes()));
        if (kind == 1) {
            f.palette.resize(768);
            // The palette has 256 colours x 3 bytes. The cast wraps at 256, so the values run from
            // 0 to 255 three times.
            for (size_t i = 0; i < f.palette.size(); ++i)
                f.palette[i] = static_cast<uint8_t>(i);
        }
        std::string name = f.extension.substr(1);
        // The cast to unsigned char is needed because tolower is undefined for negative values
        // other than EOF.
        for (char& c : name)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        add(name + "_rows.bin", kind, f);
        if (kind == 0) {
            // Works on a copy, so that the older-layout seed further down starts from the plain
            // file without these blocks.
            Col7000Fixture blocks = f;
            testing_support::RasterBlockFixture raster;
            // A straight line over 101 points from 0 to 255; the middle point is 50 x 255 / 100 =
            // 127.
            for (int i = 0; i <= 100; ++i)
                raster.graph[i] = static_cast<int16_t>(i * 255 / 100);
            raster.name = "RASTER.RST";
            blocks.raster = raster;
            testing_support::SepFixture sep;
            sep.pixelX = f.rows;
            sep.pixelY = f.pixels;
            sep.engraverValid = 1;
            sep.plotterValid = 1;
            sep.engravedWidth = 100.0f;
            sep.engravedHeight = 50.0f;
            sep.plottedHeight = 50.0f;
            blocks.separation = sep;
            add("grt_blocks.bin", kind, blocks);
            Col7000Fixture old = f;
            old.layout = false;
            add("grt_old_layout.bin", kind, old);
        }
    }
    return seeds;
}

TEST(Col7000Seeds, CommittedSeedsAreTheFixtures)
{
    const std::filesystem::path folder = TRVFLE32_GRT_CORPUS;
    // The variable counts as set with any value, even an empty one.
    const bool rewrite = std::getenv("TARVO_REWRITE_SEEDS") != nullptr;
    for (const auto& [name, bytes] : GreySeeds()) {
        const std::filesystem::path path = folder / name;
        if (rewrite) {
            std::filesystem::create_directories(folder);
            std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                        static_cast<std::streamsize>(bytes.size()));
            // A rewriting run compares nothing and so cannot find a difference. Run again without
            // the variable to check the stored files.
            continue;
        }
        std::ifstream in(path, std::ios::binary);
        ASSERT_TRUE(in) << path << " is missing: run the test with TARVO_REWRITE_SEEDS=1";
        const std::vector<uint8_t> stored((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Compares to a bool first, so that a failure prints the path and not the contents of two
        // byte vectors.
        EXPECT_EQ(stored == bytes, true) << path << " differs from its fixture";
    }
}

}  // namespace
