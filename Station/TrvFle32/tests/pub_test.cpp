// Publication files (.PUB): create and layout, the FILETYPE by PUBTYPE, palettes, the
// parameter block in both readings, the translation table, rows and bad files, through the
// exports.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>

#include "Station/TrvFle32/GreyGraph.h"
#include "Station/TrvFle32/KGVParameter.h"
#include "Station/TrvFle32/PubFile.h"
#include "Station/TrvFle32/buffer/Buffer.h"
#include "Station/TrvFle32/detail/NewFile.h"
#include "Station/TrvFle32/tests/FileTest.h"
#include "platform/win32/Path.h"
#include "testing/designfiles/PubFixture.h"
#include "testing/designfiles/Seeds.h"

namespace {

using namespace trvfle_test;
using testing_support::GetF64;
using testing_support::GetU16;
using testing_support::GetU32;
using testing_support::PubFixture;
using testing_support::PutF64;
using testing_support::PutU16;
using testing_support::PutU32;
using testing_support::ReadDesignFile;
using testing_support::WriteDesignFile;

// Gives the tests the file object behind a handle, for members such as HeaderDWord and
// GetBitsPerPixel that they don't reach through the exports. The dynamic_cast yields null when the
// handle belongs to another kind of file.
CPubFile* Object(HTRV h) { return dynamic_cast<CPubFile*>(trvfle::FindFile(h)); }

// A file of the type with rows whose bytes count up from the row number.
PubFixture Rows(uint16_t type, uint32_t rows, uint32_t pixels)
{
    // Type and pixels are set before RowBytes() is asked, because the row length follows from
    // both: 10 pixels of type 3 take 2 bytes, 50 pixels of type 2 take 50.
    PubFixture f;
    f.type = type;
    f.rows = rows;
    f.pixels = pixels;
    for (uint32_t r = 0; r < rows; ++r) {
        // Row r starts at 7 * r and rises by one per byte, modulo 256, so neighbouring rows differ
        // and a row read from the wrong place shows up. Byte 3 of row 2 is 2 * 7 + 3 = 17.
        std::vector<uint8_t> row(f.RowBytes());
        for (size_t i = 0; i < row.size(); ++i)
            row[i] = static_cast<uint8_t>(r * 7 + i);
        f.rowData.push_back(row);
    }
    if (type == 2) {
        // Type 2 alone gets a stored palette. Its bytes fall from 255, so an entry can't be
        // mistaken for the grey ramp of type 1: entry 77 begins at byte 231 and is 24, 23, 22.
        f.palette.resize(PubFixture::kPaletteBytes);
        for (size_t i = 0; i < f.palette.size(); ++i)
            f.palette[i] = static_cast<uint8_t>(255 - i % 256);
    }
    return f;
}

// The worked block: engraving speed 6.4 at 112, circumference 640 at 56, width 1600 at 72,
// resolution 13.3333333 at 24 and mode 2 at 144; raster type 0 with threshold 128.
std::vector<uint8_t> WorkedBlock()
{
    // Fields not set below stay 0. Width times resolution gives the row count that the time test
    // relies on: 1600 * 13.3333333 = 21333.3, cut to 21333.
    std::vector<uint8_t> b(PubFixture::kBlockBytes, 0);
    PutF64(b, 112, 6.4);
    PutF64(b, 56, 640);
    PutF64(b, 72, 1600);
    PutF64(b, 24, 13.3333333);
    PutU16(b, 144, 2);
    PutU16(b, 146, 0);
    PutU16(b, 148, 128);
    return b;
}

// Adds nothing to the fixture, so a test runs as a KO7000 unless it sets another device name
// itself.
class PubTest : public FileTest {};

// Each field of the block with its own value: double at o is o + 0.25, words their offset + 1.
std::vector<uint8_t> NumberedBlock()
{
    std::vector<uint8_t> b(PubFixture::kBlockBytes, 0);
    // A quarter is exact in binary, so the values survive storing and reading without rounding.
    // Since the value names its offset, a field read from the wrong place tells where it came
    // from: 24.25 can come from offset 24 alone.
    for (size_t o : {0, 8, 16, 24, 32, 56, 64, 72, 80, 88, 96, 104, 112, 120, 128, 136, 152, 160})
        PutF64(b, o, o + 0.25);
    // These three fields are 32 bits wide, while those at 144, 146 and 148 below are 16 bits wide.
    // Writing either group with the other width would spill into a neighbour or leave half of a
    // field unset.
    for (size_t o : {40, 44, 48})
        PutU32(b, o, static_cast<uint32_t>(o + 1));
    for (size_t o : {144, 146, 148})
        PutU16(b, o, static_cast<uint16_t>(o + 1));
    // The text is in a single-byte code where E9 is an e with acute accent; the reading test
    // expects it back as the two UTF-8 bytes C3 A9. With its terminating zero it fills bytes 168
    // to 177, well short of the graph at 190.
    const char text[] = "Caf\xE9 Nr 7";
    std::memcpy(b.data() + 168, text, sizeof text);
    // The 256 points of two bytes run from 190 to 701, inside the 704 bytes of the block. Point
    // 200 is 1200, which the reading test looks for.
    for (int i = 0; i < 256; ++i)
        PutU16(b, 190 + 2 * i, static_cast<uint16_t>(1000 + i));
    return b;
}


TEST_F(PubTest, NewFileLayout)
{
    std::filesystem::create_directories(win32::ToHostPath("C:\\PUB").path);
    HTRV h = TRVFILE_CreateTRVEx("C:\\PUB\\T3.PUB", 5, 10, 1, 3);
    ASSERT_NE(h, nullptr);
    // A type 3 row packs 8 pixels into a byte, so 10 pixels round up to 2 bytes.
    EXPECT_EQ(TRVFILE_GetRowlen(h, 0), 2u);
    TRVFILE_DeleteHandle(h);

    h = TRVFILE_CreateTRVEx("C:\\PUB\\T2.PUB", 100, 50, 1, 2);
    ASSERT_NE(h, nullptr);
    std::vector<uint8_t> b = ReadDesignFile("C:\\PUB\\T2.PUB");
    // A new file is its 100-byte header and nothing else. Rows, palette and parameter block come
    // with the later writes, which is why the block position at 28 is still 0.
    ASSERT_EQ(b.size(), 100u);
    EXPECT_EQ(GetU32(b, 4), 100u);
    EXPECT_EQ(GetU32(b, 8), 50u);
    EXPECT_EQ(GetU32(b, 12), 0u);
    EXPECT_EQ(GetU32(b, 16), 0x1388u);
    EXPECT_EQ(GetU32(b, 20), 0x1388u);
    EXPECT_EQ(GetU32(b, 28), 0u);
    EXPECT_EQ(GetU16(b, 32), 2u);
    for (size_t i = 34; i < 100; ++i)
        ASSERT_EQ(b[i], 0) << i;
    EXPECT_EQ(TRVFILE_GetFiletype(h), 2);
    CBuffer row(50);
    for (DWORD r = 0; r < 100; ++r) {
        row.Fill(50, static_cast<BYTE>(r));
        ASSERT_EQ(TRVFILE_WriteRow(h, r, row, 50), 1) << r;
    }
    // The entry is set before the header is written, so that the palette on disk holds it when the
    // file is read back below.
    TRVFILE_SetPalettenEintrag(h, 3, Srgb{1, 2, 3});
    // KGVToHeader must come before WriteHeader: it settles the block's position in the header held
    // in memory, and WriteHeader then brings it to the file.
    ASSERT_EQ(TRVFILE_KGVToHeader(h, 1), 1);
    ASSERT_EQ(TRVFILE_WriteHeader(h), 1);
    TRVFILE_DeleteHandle(h);
    b = ReadDesignFile("C:\\PUB\\T2.PUB");
    // The parts lie end to end: 100 header bytes, 100 rows of 50, 768 palette bytes and the
    // 704-byte block make 6572. The block therefore starts at 100 + 5000 + 768 = 5868.
    ASSERT_EQ(b.size(), 6572u);
    EXPECT_EQ(GetU32(b, 28), 5868u);
    // Row 7 was filled with its own number, so its byte 3, at 453 in the file, is 7. The palette
    // starts at 5100, and entry 3 lies 3 * 3 = 9 bytes further on.
    EXPECT_EQ(b[100 + 50 * 7 + 3], 7);
    EXPECT_EQ((std::vector<uint8_t>(b.begin() + 5100 + 9, b.begin() + 5112)), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(GetU32(b, 16), 5000u);
}

TEST_F(PubTest, FileTypeAndPaletteByPubType)
{
    struct Case {
        uint16_t type;
        FILETYPE fileType;
        int bits;
    };
    // The file's own type and the FILETYPE agree for 1, 2 and 4 but are swapped for 0 and 3, so
    // one can't stand in for the other.
    const Case cases[] = {{0, 3, 16}, {1, 1, 8}, {2, 2, 8}, {3, 0, 1}, {4, 4, 32}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // Nine pixels are one more than a byte of 1-bit pixels holds, so the packed type has to
        // round its row length up.
        const PubFixture f = Rows(c.type, 3, 9);
        WriteDesignFile("C:\\K.PUB", f.Bytes());
        HTRV h = TRVFILE_GetHandle("C:\\K.PUB");
        // Before the open the kind of .PUB is not known yet and 15 is reported; the header's type
        // decides the value afterwards.
        EXPECT_EQ(TRVFILE_GetFiletype(h), 15);
        ASSERT_EQ(TRVFILE_OpenTRVEx(h, 1, 0), 1);
        EXPECT_EQ(TRVFILE_GetFiletype(h), c.fileType);
        EXPECT_EQ(Object(h)->GetBitsPerPixel(), c.bits);
        EXPECT_EQ(TRVFILE_GetPubFileType(h), c.type);
        EXPECT_EQ(TRVFILE_GetRowlen(h, 0), f.RowBytes());
        EXPECT_EQ(TRVFILE_GetRowpos(h, 2), 100 + 2 * f.RowBytes());
        // First, middle and last entry. Type 1 answers with a grey ramp although its file stores
        // no palette, type 2 with the stored bytes, and the other types with black.
        for (WORD i : {WORD{0}, WORD{77}, WORD{255}}) {
            const Srgb e = TRVFILE_GetPalettenEintrag(h, i);
            const Srgb want = c.type == 1   ? Srgb{BYTE(i), BYTE(i), BYTE(i)}
                              : c.type == 2 ? Srgb{f.palette[3 * i], f.palette[3 * i + 1], f.palette[3 * i + 2]}
                                            : Srgb{0, 0, 0};
            EXPECT_EQ(e.red, want.red) << i;
            EXPECT_EQ(e.green, want.green) << i;
            EXPECT_EQ(e.blue, want.blue) << i;
        }
        // Only an indexed file takes palette entries.
        TRVFILE_SetPalettenEintrag(h, 77, Srgb{9, 9, 9});
        EXPECT_EQ(TRVFILE_GetPalettenEintrag(h, 77).red, c.type == 2 ? 9 : (c.type == 1 ? 77 : 0));
        // Raw rows as stored.
        CBuffer row(64);
        DWORD length = 0;
        // The last argument 1 asks for the stored bytes. Without it a grey file with a block would
        // be read through its translation table.
        ASSERT_EQ(TRVFILE_ReadRowEx(h, 2, row, length, 1), 1);
        ASSERT_EQ(length, f.RowBytes());
        for (DWORD i = 0; i < length; ++i)
            ASSERT_EQ(row.GetByte(i), f.rowData[2][i]) << i;
        TRVFILE_DeleteHandle(h);
    }
    // Asked by file name, without a handle. The loop reused one name, so the file left behind is
    // that of the last case, type 4.
    EXPECT_EQ(TRVFILE_GetPubFileTypeEx("C:\\K.PUB"), 4);
}

TEST_F(PubTest, BlockPositionThatDoesNotFitIsDropped)
{
    // Four rows of 8 bytes end at 100 + 32 = 132. The header names 200 instead, which leaves a gap
    // between rows and block.
    PubFixture f = Rows(1, 4, 8);
    f.block = NumberedBlock();
    f.blockPosition = 200;  // the rows end at 132
    WriteDesignFile("C:\\WB.PUB", f.Bytes());
    HTRV h = TRVFILE_GetHandle("C:\\WB.PUB");
    // Opened with 0 rather than 1 because the test writes the header back later. The open
    // succeeds: a misplaced block costs its parameters, not the file.
    ASSERT_EQ(TRVFILE_OpenTRVEx(h, 0, 0), 1);
    EXPECT_EQ(Object(h)->HeaderDWord(28), 0u);
    // These are the numbers that offsets 0, 8, 16 and 24 of the numbered block would have given on
    // this device. Finding one of them would mean that the block was read after all.
    for (KGVINDEX index : {16, 17, 18, 20})
        EXPECT_NE(Kgv(h, index), (index == 16 ? 0 : index == 17 ? 8 : index == 18 ? 16 : 24) + 0.25) << index;
    ASSERT_EQ(TRVFILE_KGVToHeader(h, 1), 1);
    EXPECT_EQ(Object(h)->HeaderDWord(28), 132u);
    ASSERT_EQ(TRVFILE_WriteHeader(h), 1);
    TRVFILE_DeleteHandle(h);
    const std::vector<uint8_t> b = ReadDesignFile("C:\\WB.PUB");
    EXPECT_EQ(GetU32(b, 28), 132u);
    // The new block ends at 836 but the old one reached 904. Writing the header does not cut the
    // file, so the larger end remains its size.
    EXPECT_EQ(b.size(), std::max<size_t>(132 + 704, 200 + 704));
}

TEST_F(PubTest, FailedCreateLeavesTheOldFileWhole)
{
    const std::vector<uint8_t> old(333, 0x3C);
    WriteDesignFile("C:\\OLD.PUB", old);
    // Makes the writing of new files fail part way. The setting outlives the call, so it goes back
    // to 0 below; otherwise the creates that follow could fail for this reason and not for their
    // arguments.
    trvfle::detail::FailNewFileWritesAfterForTests(50);
    EXPECT_EQ(TRVFILE_CreateTRVEx("C:\\OLD.PUB", 10, 10, 1, 1), nullptr);
    trvfle::detail::FailNewFileWritesAfterForTests(0);
    EXPECT_EQ(ReadDesignFile("C:\\OLD.PUB"), old);
    // A type without rows and sizes beyond the limits are not created.
    for (auto [rows, pixels, type] : {std::tuple{10u, 10u, 7}, std::tuple{10u, 120001u, 1}, std::tuple{0u, 10u, 1}}) {
        // Clearing first ties the 2109 below to this create and not to the one before. Each tuple
        // spoils one argument: the type, the pixel count, the row count.
        ClearError();
        EXPECT_EQ(TRVFILE_CreateTRVEx("C:\\OLD.PUB", rows, pixels, 1, type), nullptr);
        EXPECT_EQ(LastError(), 2109u);
        EXPECT_EQ(ReadDesignFile("C:\\OLD.PUB"), old);
    }
}

TEST_F(PubTest, RowsGoToTheirOwnPlace)
{
    WriteDesignFile("C:\\RW.PUB", Rows(1, 4, 8).Bytes());
    HTRV h = TRVFILE_GetHandle("C:\\RW.PUB");
    ASSERT_EQ(TRVFILE_OpenTRVEx(h, 0, 0), 1);
    // Taken after the open, as the state that the refused writes must leave behind.
    const std::vector<uint8_t> before = ReadDesignFile("C:\\RW.PUB");
    CBuffer row(16);
    row.Fill(16, 0xAA);
    // A short row, a long one and a row beyond the file's rows are refused; nothing is written.
    for (auto [r, length] : {std::pair{1u, 7u}, std::pair{1u, 9u}, std::pair{4u, 8u}}) {
        ClearError();
        EXPECT_EQ(TRVFILE_WriteRow(h, r, row, length), 0) << r << "," << length;
        EXPECT_EQ(LastError(), 1022u);
    }
    EXPECT_EQ(ReadDesignFile("C:\\RW.PUB"), before);
    // Length 0 is accepted and changes nothing, unlike the lengths 7 and 9, which are refused for
    // not being the 8 bytes of a row.
    EXPECT_EQ(TRVFILE_WriteRow(h, 1, row, 0), 1);
    EXPECT_EQ(ReadDesignFile("C:\\RW.PUB"), before);
    ASSERT_EQ(TRVFILE_WriteRow(h, 2, row, 8), 1);
    std::vector<uint8_t> after = before;
    // Row 2 begins at 100 + 2 * 8 = 116 and ends before 124. The handle is still open at the
    // comparison, so the row must have reached the file by the time WriteRow returns.
    std::fill(after.begin() + 116, after.begin() + 124, 0xAA);
    EXPECT_EQ(ReadDesignFile("C:\\RW.PUB"), after);

    // Reads: beyond the rows, or into a buffer too small, give 0 and 1021 with the buffer as it was.
    CBuffer small(7);
    small.Fill(7, 0x11);
    DWORD length = 0;
    ClearError();
    EXPECT_EQ(TRVFILE_ReadRowEx(h, 0, small, length, 1), 0);
    EXPECT_EQ(LastError(), 1021u);
    // The needed length is reported even though the read fails, so a caller can learn how large
    // the buffer has to be.
    EXPECT_EQ(length, 8u);
    for (DWORD i = 0; i < 7; ++i)
        ASSERT_EQ(small.GetByte(i), 0x11);
    ClearError();
    EXPECT_EQ(TRVFILE_ReadRowEx(h, 4, row, length, 1), 0);
    EXPECT_EQ(LastError(), 1021u);
    TRVFILE_DeleteHandle(h);
}

TEST_F(PubTest, RowsOfTypeZeroReadThroughTheTranslationTable)
{
    PubFixture f = Rows(1, 2, 200);
    f.block = WorkedBlock();  // raster type 0, threshold 128
    // The row holds 20 to 219 without wrapping round, so it crosses the threshold once: index 107
    // holds 127 and reads as 255, index 108 holds 128 and reads as 0.
    for (size_t i = 0; i < 200; ++i)
        f.rowData[1][i] = static_cast<uint8_t>(i + 20);
    WriteDesignFile("C:\\TT.PUB", f.Bytes());
    HTRV h = TRVFILE_GetHandle("C:\\TT.PUB");
    ASSERT_EQ(TRVFILE_OpenTRVEx(h, 1, 0), 1);
    const BYTE* table = Object(h)->GraphTranslationTable();
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(table[i], i < 128 ? 255 : 0) << i;
    CBuffer row(200);
    DWORD length = 0;
    ASSERT_EQ(TRVFILE_ReadRow(h, 1, row, length), 1);
    for (DWORD i = 0; i < 200; ++i)
        ASSERT_EQ(row.GetByte(i), i + 20 < 128 ? 255 : 0) << i;
    TRVFILE_DeleteHandle(h);
}

TEST_F(PubTest, TranslationTableRules)
{
    // No file is opened here; the table depends on the object's parameters alone, 71 for the
    // raster type, 72 for the threshold and the raster graph.
    CPubFile file("C:\\X.PUB");
    CKGVParameter* block = file.Parameters();
    struct Case {
        WORD rasterType, threshold;
    };
    for (const Case c : {Case{0, 0}, Case{0, 128}, Case{0, 256}, Case{0, 300}, Case{1, 0}}) {
        SCOPED_TRACE(c.threshold);
        file.SetParameter(71, c.rasterType, 1, 0);
        file.SetParameter(72, c.threshold, 1, 0);
        // Point 9 is put above 255 on purpose. The table must hold 0 there, not the 111 that 255 -
        // 400 would leave in a byte.
        for (int i = 0; i < 256; ++i)
            block->SetRastergraph(i, static_cast<WORD>(i == 9 ? 400 : 3 * i / 4), 1);
        file.GenerateGraphTranslationTable();
        const BYTE* table = file.GraphTranslationTable();
        for (int i = 0; i < 256; ++i) {
            int want;
            // Type 0 compares with the threshold, so 0 gives a table of zeros, and 256 and 300
            // give one of 255s. Type 1 inverts the graph, for example 255 - 75 = 180 at index 100,
            // but index 255 stays 255 although its point of 191 would give 64.
            if (c.rasterType == 0)
                want = i < c.threshold ? 255 : 0;
            else
                want = i == 255 ? 255 : (i == 9 ? 0 : 255 - 3 * i / 4);
            ASSERT_EQ(table[i], want) << i;
        }
    }
    BYTE two[256];
    trvfle::FillTwoLevelTable(300, two);
    EXPECT_EQ(two[255], 255);
    trvfle::FillTwoLevelTable(3, two);
    EXPECT_EQ(two[2], 255);
    EXPECT_EQ(two[3], 0);
}

TEST_F(PubTest, BlockReadingsByMachineKind)
{
    struct Reading {
        const char* device;
        std::vector<std::pair<size_t, KGVINDEX>> doubles, words;
    };
    // Pairs of block offset and parameter index. The same offset feeds different parameters on the
    // two devices: offset 0 goes to 16 on the first and to 34 on the second. The three fields 146,
    // 148 and 152 keep their index on both, as does 160.
    const Reading readings[] = {
        {"KO7000",
         {{0, 16}, {8, 17}, {16, 18}, {24, 20}, {32, 21}, {56, 79}, {72, 23}, {88, 22}, {112, 25}, {120, 26},
          {128, 27}, {136, 28}, {152, 73}, {160, 74}},
         {{40, 30}, {44, 19}, {48, 31}, {144, 24}, {146, 71}, {148, 72}}},
        {"WRP70x1",
         {{0, 34}, {8, 35}, {16, 36}, {24, 37}, {32, 38}, {64, 80}, {72, 39}, {80, 40}, {88, 41}, {96, 43},
          {104, 44}, {112, 46}, {120, 47}, {128, 45}, {152, 73}, {160, 74}},
         {{40, 49}, {48, 50}, {144, 42}, {146, 71}, {148, 72}}},
    };
    for (const Reading& r : readings) {
        SCOPED_TRACE(r.device);
        SetDeviceName(r.device);
        // The setup store may still hold the previous device. Cleaning it up makes the next use
        // read the new name from the registry, so it has to stand between setting the name and
        // opening the file.
        HDWSETUP_CleanUpDLL();
        PubFixture f = Rows(1, 2, 8);
        f.block = NumberedBlock();
        WriteDesignFile("C:\\BL.PUB", f.Bytes());
        HTRV h = TRVFILE_GetHandle("C:\\BL.PUB");
        ASSERT_EQ(TRVFILE_OpenTRVEx(h, 0, 0), 1);
        for (const auto& [offset, index] : r.doubles)
            EXPECT_DOUBLE_EQ(Kgv(h, index), offset + 0.25) << "KGV " << index;
        for (const auto& [offset, index] : r.words)
            EXPECT_DOUBLE_EQ(Kgv(h, index), offset + 1.0) << "KGV " << index;
        char text[1024] = {};
        TRVFILE_GetParameter(h, 76, text);
        EXPECT_STREQ(text, "Caf\xC3\xA9 Nr 7");
        WORD point = 0;
        TRVFILE_GetRastergraph(h, 200, point);
        EXPECT_EQ(point, 1200);
        // The block goes back unchanged through the same reading.
        ASSERT_EQ(TRVFILE_KGVToHeader(h, 1), 1);
        // Neither reading covers the whole block: the first has no entry for offset 64, the second
        // none for 56. The file can match byte for byte below only if such fields keep their
        // stored bytes.
        ASSERT_EQ(TRVFILE_WriteHeader(h), 1);
        TRVFILE_DeleteHandle(h);
        EXPECT_EQ(ReadDesignFile("C:\\BL.PUB"), f.Bytes());
    }
}

TEST_F(PubTest, TimeFromTheBlock)
{
    PubFixture f = Rows(1, 2, 8);
    f.block = WorkedBlock();
    WriteDesignFile("C:\\TM.PUB", f.Bytes());
    HTRV h = TRVFILE_GetHandle("C:\\TM.PUB");
    ASSERT_EQ(TRVFILE_OpenTRVEx(h, 1, 0), 1);
    EXPECT_DOUBLE_EQ(Kgv(h, 29), 36);  // 21333 rows
    TRVFILE_DeleteHandle(h);

    // The same file is opened again under the other device. There parameters 29 and 48 both hold
    // the plotting time, formed from the same speed, circumference, row count and mode.
    SetDeviceName("WRP70x1");
    HDWSETUP_CleanUpDLL();
    h = TRVFILE_GetHandle("C:\\TM.PUB");
    ASSERT_EQ(TRVFILE_OpenTRVEx(h, 1, 0), 1);
    const double plotting = CFileIO::PlottingTime(6.4, 640, 21333, 2);
    EXPECT_DOUBLE_EQ(Kgv(h, 29), plotting);
    EXPECT_DOUBLE_EQ(Kgv(h, 48), plotting);
    TRVFILE_DeleteHandle(h);
}

TEST_F(PubTest, ValuesThatCannotBeFormedAreFlagged)
{
    PubFixture f = Rows(1, 2, 8);
    f.resolutionX = 0;
    f.resolutionY = 0;
    f.block = WorkedBlock();
    // On a KO7000 offset 0 goes to parameter 16 and offset 8 to 17. With the zero resolutions
    // above, the loop below thus covers values spoilt in the block as well as in the header.
    PutF64(f.block, 0, std::nan(""));
    PutF64(f.block, 8, INFINITY);
    WriteDesignFile("C:\\NAN.PUB", f.Bytes());
    HTRV h = TRVFILE_GetHandle("C:\\NAN.PUB");
    ASSERT_EQ(TRVFILE_OpenTRVEx(h, 1, 0), 1);
    CKGVParameter* block = Object(h)->Parameters();
    // The open succeeds in spite of these values. A finite number is stored in place of NaN or
    // infinity, and the error flag marks it as not usable.
    for (KGVINDEX index : {7, 8, 9, 16, 17}) {
        EXPECT_TRUE(std::isfinite(block->Value(index))) << index;
        EXPECT_EQ(block->GetFehlerFlag(index), 1) << index;
    }
    TRVFILE_DeleteHandle(h);
}

TEST_F(PubTest, BadFiles)
{
    struct Case {
        const char* name;
        std::function<std::vector<uint8_t>()> bytes;
        DWORD error;
    };
    // Files that end too early give 1021, header values outside the limits 1028. In the row case
    // 0x10000000 rows of 8 pixels at 4 bytes come to 8 GiB.
    const Case cases[] = {
        {"99 bytes", [] { auto b = Rows(1, 2, 8).Bytes(); b.resize(99); return b; }, 1021},
        {"120001 pixels", [] { auto b = Rows(1, 1, 8).Bytes(); PutU32(b, 8, 120001); return b; }, 1028},
        {"0 pixels", [] { auto b = Rows(1, 1, 8).Bytes(); PutU32(b, 8, 0); return b; }, 1028},
        {"0 rows", [] { auto b = Rows(1, 1, 8).Bytes(); PutU32(b, 4, 0); return b; }, 1028},
        {"rows beyond 2 GiB", [] { auto b = Rows(4, 1, 8).Bytes(); PutU32(b, 4, 0x10000000); return b; }, 1028},
        {"short palette", [] { auto b = Rows(2, 2, 8).Bytes(); b.resize(b.size() - 1); return b; }, 1021},
        {"short block",
         [] {
             PubFixture f = Rows(1, 2, 8);
             f.block = WorkedBlock();
             auto b = f.Bytes();
             b.resize(b.size() - 1);
             return b;
         },
         1021},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteDesignFile("C:\\BAD.PUB", c.bytes());
        HTRV h = TRVFILE_GetHandle("C:\\BAD.PUB");
        ClearError();
        EXPECT_EQ(TRVFILE_OpenTRVEx(h, 1, 0), 0);
        EXPECT_EQ(LastError(), c.error);
        CBuffer row(1024);
        DWORD length = 0;
        // The results are not checked, since the point is that reading through a handle whose open
        // was refused does no harm. Rows 2 and 3 also lie beyond the rows of these fixtures.
        for (DWORD r = 0; r < 4; ++r)
            TRVFILE_ReadRow(h, r, row, length);
        TRVFILE_DeleteHandle(h);
        // This export reports failure by throwing a DWORD, and with 1021 even for the files whose
        // open gave 1028. ADD_FAILURE catches a missing throw and lets the remaining cases run.
        try {
            TRVFILE_GetPubFileTypeEx("C:\\BAD.PUB");
            ADD_FAILURE() << "no exception";
        } catch (DWORD e) {
            EXPECT_EQ(e, 1021u);
        }
    }
    // A type above 4 reads, but its rows have no length.
    auto b = Rows(1, 2, 8).Bytes();
    // The type is the 16-bit field at 32. An unknown type does not stop the open, but the FILETYPE
    // stays at the 15 it has before a file is opened.
    PutU16(b, 32, 7);
    WriteDesignFile("C:\\T7.PUB", b);
    HTRV h = TRVFILE_GetHandle("C:\\T7.PUB");
    ASSERT_EQ(TRVFILE_OpenTRVEx(h, 0, 0), 1);
    EXPECT_EQ(TRVFILE_GetFiletype(h), 15);
    EXPECT_EQ(TRVFILE_GetPubFileType(h), 7);
    CBuffer row(64);
    // Starts at 5 so that the 0 expected after the refused read is known to come from the call.
    DWORD length = 5;
    ClearError();
    EXPECT_EQ(TRVFILE_ReadRow(h, 0, row, length), 0);
    EXPECT_EQ(LastError(), 1028u);
    EXPECT_EQ(length, 0u);
    ClearError();
    EXPECT_EQ(TRVFILE_WriteRow(h, 0, row, 8), 0);
    EXPECT_EQ(LastError(), 1028u);
    TRVFILE_DeleteHandle(h);
    EXPECT_EQ(ReadDesignFile("C:\\T7.PUB"), b);
    EXPECT_EQ(TRVFILE_GetPubFileTypeEx("C:\\T7.PUB"), 7);
}

// The fuzz target's seeds are the fixtures of these tests, rebuilt from the writer.
TEST(PubSeeds, ComeFromTheWriter)
{
    // The inputs repeat the situations of the tests above, including the block at 200 behind rows
    // that end at 132. A change to Rows, WorkedBlock or NumberedBlock changes these bytes too, and
    // the stored seeds then have to be renewed with it.
    PubFixture indexed = Rows(2, 3, 9);
    indexed.block = NumberedBlock();
    PubFixture grey = Rows(1, 2, 8);
    grey.block = WorkedBlock();
    PubFixture misplaced = Rows(1, 4, 8);
    misplaced.block = NumberedBlock();
    misplaced.blockPosition = 200;
    const std::pair<const char*, PubFixture> seeds[] = {{"indexed_block.pub", indexed},
                                                        {"grey_worked_block.pub", grey},
                                                        {"misplaced_block.pub", misplaced},
                                                        {"one_bit.pub", Rows(3, 5, 10)},
                                                        {"sixteen_bit.pub", Rows(0, 3, 9)},
                                                        {"thirty_two_bit.pub", Rows(4, 3, 9)}};
    const std::filesystem::path folder = std::filesystem::path(TRVFLE32_CORPUS) / "trvfle32_pub";
    for (const auto& [name, fixture] : seeds)
        EXPECT_EQ(testing_support::CommittedSeed(folder / name, fixture.Bytes()), fixture.Bytes()) << name;
}

}  // namespace
