// Layer files (.LYR) through the layer-file reader's fake: header reads and the fallback to
// the engraver's parameters, the record in both readings, screens, rows, the translation
// table, and the reader missing.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <optional>

#include "Station/TrvFle32/KGVParameter.h"
#include "Station/TrvFle32/LayerRecord.h"
#include "Station/TrvFle32/LyrFile.h"
#include "Station/TrvFle32/buffer/Buffer.h"
#include "Station/TrvFle32/tests/FileTest.h"
#include "testing/designfiles/PubFixture.h"
#include "testing/designfiles/Seeds.h"
#include "testing/trvfle32/FakeLayerFile.h"

namespace {

using namespace trvfle_test;
using testing_support::FakeLayerFile;
using testing_support::PutF64;
using testing_support::PutU16;
using testing_support::PutU32;
using Op = FakeLayerFile::Op;

// The cast gives null for a handle of another file type. The tests use the result unchecked, so
// they pass handles made from a .LYR name.
CLyrFile* Object(HTRV h) { return dynamic_cast<CLyrFile*>(trvfle::FindFile(h)); }

// A record of 100 rows of 200 pixels at 10 and 20 per mm, every field of both readings with a
// value inside its parameter's limits.
std::vector<uint8_t> Record()
{
    // Bytes that no line below sets stay 0, so the gaps between the fields are the same in each
    // record built here.
    std::vector<uint8_t> r(FakeLayerFile::kRecordBytes, 0);
    PutU32(r, 0, 100);
    PutU32(r, 4, 200);
    PutF64(r, 8, 2.5);
    PutF64(r, 16, 10);
    PutF64(r, 24, 20);
    // Byte 32 marks the record as usable. ExposerSetFallsBackToTheEngraver sets it to 0 to have
    // the record turned down.
    r[32] = 1;
    // The values differ from one another, so two swapped offsets would show. They are multiples of
    // 0.5, which a double holds exactly.
    const std::pair<size_t, double> doubles[] = {{40, 600.5},  {48, 300.5},  {56, 12.5},  {64, 13.5},  {72, 30.5},
                                                 {88, 700.5},  {96, 1207.5}, {104, 1500.5}, {112, 1400.5},
                                                 {120, 3.5},   {128, -12.5}, {136, 10.5},  {144, 6.5},  {152, 40.5},
                                                 {160, 100.5}, {168, 2.5},   {184, 27.5},  {192, 15.5}, {200, 45.5}};
    for (const auto& [offset, value] : doubles)
        PutF64(r, offset, value);
    PutU32(r, 80, 7);
    PutU32(r, 84, 9);
    // The two readings take different fields here: the engraver reads the 3 at 176 as KGV 24, the
    // plotter the 2 at 178 as KGV 42. Offsets 180 and 182 give KGV 71 and 72 in both.
    PutU16(r, 176, 3);
    PutU16(r, 178, 2);
    PutU16(r, 180, 2);
    PutU16(r, 182, 100);
    const char name[] = "Schablone \xC3\x84";
    // The array's size includes the NUL, so 13 bytes are copied: ten for "Schablone " with its
    // space, two for the last character and one for the end. The field has 22 bytes, up to the
    // graph at 230.
    std::memcpy(r.data() + 208, name, sizeof name);
    for (int i = 0; i < 256; ++i)
        PutU16(r, 230 + 2 * i, static_cast<uint16_t>(255 - i));
    const char remark[] = "Bemerkung";
    std::memcpy(r.data() + 998, remark, sizeof remark);
    return r;
}

// The fake is a member, so it exists before the test body opens a file and outlives the body.
// LyrWithoutReader has no such member and runs into the missing reader.
class LyrTest : public FileTest {
protected:
    // Opening through the Ex call also reads the header, so the parameters are filled on return. A
    // failed open is reported but the handle still comes back; the caller deletes it.
    HTRV Open(PARAMETERSET set = 0)
    {
        HTRV h = TRVFILE_GetHandle("C:\\L.LYR");
        EXPECT_EQ(TRVFILE_OpenTRVEx(h, 1, set), 1);
        return h;
    }

    FakeLayerFile fake;
};

TEST_F(LyrTest, HeaderIsReadOncePerWrite)
{
    fake.screens[0].record = Record();
    HTRV h = Open();
    EXPECT_EQ(fake.openedName, "C:\\L.LYR");
    EXPECT_EQ(TRVFILE_GetFiletype(h), 11);
    EXPECT_EQ(TRVFILE_ReadHeader(h, 0), 1);
    // One read in total covers both Open and the explicit ReadHeader: the second call is answered
    // from the record already held.
    EXPECT_EQ(fake.Count(Op::kReadHeader), 1u);
    ASSERT_EQ(TRVFILE_OpenTRV(h, 0), 1);
    ASSERT_EQ(TRVFILE_WriteHeader(h), 1);
    EXPECT_EQ(fake.Count(Op::kWriteHeader), 1u);
    EXPECT_EQ(TRVFILE_ReadHeader(h, 0), 1);
    // Writing makes the held record stale, so the next ReadHeader goes to the layer file again and
    // the count rises from 1 to 2.
    EXPECT_EQ(fake.Count(Op::kReadHeader), 2u);
    TRVFILE_DeleteHandle(h);
    EXPECT_EQ(fake.Count(Op::kRelease), 1u);
}

TEST_F(LyrTest, ExposerSetFallsBackToTheEngraver)
{
    fake.screens.resize(2);
    std::vector<uint8_t> invalid = Record();
    invalid[32] = 0;
    // Kind 2 gets a record of its own, marked unusable, while kind 1 still finds the good one.
    // That forces the second read.
    fake.screens[0].recordByKind[2] = invalid;
    fake.screens[0].record = Record();
    fake.screens[1].record = Record();
    HTRV h = Open(3);
    std::vector<int> readKinds;
    for (const auto& c : fake.calls)
        if (c.op == Op::kReadHeader)
            readKinds.push_back(c.kind);
    EXPECT_EQ(readKinds, (std::vector<int>{2, 1}));
    EXPECT_EQ(Object(h)->EngraverFallback(), TRUE);
    ASSERT_EQ(TRVFILE_OpenTRV(h, 0), 1);
    // The argument is a mask, so 2 means screen 2. The header of the screen being left is written
    // before the change, which is why the write below names screen 1.
    TRVFILE_SetSchablonenindexEx(h, 2);
    std::optional<FakeLayerFile::Call> written;
    for (const auto& c : fake.calls)
        if (c.op == Op::kWriteHeader)
            written = c;
    ASSERT_TRUE(written.has_value());
    EXPECT_EQ(written->screen, 1);
    // The fallback also holds for writing: the header goes back as kind 1, where it was read, and
    // not as kind 2, which parameter set 3 asks for first.
    EXPECT_EQ(written->kind, 1);
    EXPECT_EQ(fake.currentScreen, 2);
    EXPECT_EQ(TRVFILE_GetSchablonenindexEx(h), 2u);
    TRVFILE_DeleteHandle(h);
}

TEST_F(LyrTest, ScreensAndTheirMask)
{
    fake.screens.resize(3);
    fake.screens[2].name = "Rot";
    HTRV h = Open();
    EXPECT_EQ(TRVFILE_GetSchablonenanzahl(h), 3);
    fake.currentScreen = 3;
    // Screen n is bit n - 1 of the mask, so screen 3 gives 4.
    EXPECT_EQ(TRVFILE_GetSchablonenindexEx(h), 4u);
    EXPECT_STREQ(TRVFILE_GetScreenName(h, 3), "Rot");
    // A 32-bit mask can name screens 1 to 32. Screens 0, 33 and -1 have no bit and must give 0
    // instead of a shift out of range.
    for (int screen : {0, 33, -1}) {
        fake.currentScreen = screen;
        EXPECT_EQ(TRVFILE_GetSchablonenindexEx(h), 0u) << screen;
    }
    fake.currentScreen = 1;
    // Mask 0 names no screen: nothing is selected, written or read.
    const size_t calls = fake.calls.size();
    // The log may already hold this line, so the count is taken before the call and compared with
    // one more afterwards.
    const char* const line = "SetSchablonenindexEx: no screen in mask 0, nothing selected";
    const size_t lines = testing_support::CountLines(line);
    TRVFILE_SetSchablonenindexEx(h, 0);
    EXPECT_EQ(fake.Count(Op::kSelectScreen), 0u);
    EXPECT_EQ(fake.calls.size(), calls);
    EXPECT_EQ(testing_support::CountLines(line), lines + 1);
    TRVFILE_DeleteHandle(h);
}

TEST_F(LyrTest, RowsThroughTheLayerFile)
{
    std::vector<uint8_t> record = Record();
    PutU16(record, 180, 1);  // raster graph: entry i = 255 - point i
    // Rising points give a table that inverts: point 10 is 10, so entry 10 becomes 245.
    for (int i = 0; i < 256; ++i)
        PutU16(record, 230 + 2 * i, static_cast<uint16_t>(i));
    fake.screens[0].record = record;
    std::vector<uint8_t> row(200);
    for (size_t i = 0; i < row.size(); ++i)
        row[i] = static_cast<uint8_t>(i);
    fake.screens[0].rows = {row, {}};
    HTRV h = Open();
    CBuffer buffer(256);
    buffer.Fill(256, 0x77);
    DWORD length = 0;
    // With 1 as its last argument ReadRowEx hands out the stored bytes. ReadRow below sends the
    // same row through the translation table, so byte i comes back as 255 - i.
    ASSERT_EQ(TRVFILE_ReadRowEx(h, 0, buffer, length, 1), 1);
    EXPECT_EQ(length, 200u);
    for (DWORD i = 0; i < 200; ++i)
        ASSERT_EQ(buffer.GetByte(i), i) << i;
    ASSERT_EQ(TRVFILE_ReadRow(h, 0, buffer, length), 1);
    for (DWORD i = 0; i < 200; ++i)
        ASSERT_EQ(buffer.GetByte(i), 255 - i) << i;
    // An empty row comes back as the record's pixels per row of zeros.
    buffer.Fill(256, 0x77);
    ASSERT_EQ(TRVFILE_ReadRowEx(h, 1, buffer, length, 1), 1);
    EXPECT_EQ(length, 200u);
    for (DWORD i = 0; i < 200; ++i)
        ASSERT_EQ(buffer.GetByte(i), 0) << i;
    // The zeros stop at the record's 200 pixels; the rest of the buffer keeps its fill.
    EXPECT_EQ(buffer.GetByte(200), 0x77);
    // The row length tells an empty row apart, where a read does not: GetRowlen gives 0, while
    // ReadRowEx reported 200 for the same row.
    EXPECT_EQ(TRVFILE_GetRowlen(h, 1), 0u);
    EXPECT_EQ(TRVFILE_GetRowlen(h, 0), 200u);

    // A buffer smaller than the record's rows is not handed to the layer file.
    const size_t reads = fake.Count(Op::kReadRow);
    CBuffer small(100);
    ClearError();
    EXPECT_EQ(TRVFILE_ReadRow(h, 0, small, length), 0);
    EXPECT_EQ(LastError(), 1021u);
    EXPECT_EQ(fake.Count(Op::kReadRow), reads);
    // A row of its own longer than the buffer is refused.
    fake.deliverOwnRows = true;
    fake.screens[0].rows[0].resize(300);
    ClearError();
    EXPECT_EQ(TRVFILE_ReadRowEx(h, 0, buffer, length, 1), 0);
    EXPECT_EQ(LastError(), 1021u);
    fake.screens[0].rows[0].resize(250);
    // A mark in the last byte shows that all 250 bytes arrive and that the row is not cut to the
    // record's 200.
    fake.screens[0].rows[0][249] = 0xE1;
    ASSERT_EQ(TRVFILE_ReadRowEx(h, 0, buffer, length, 1), 1);
    EXPECT_EQ(length, 250u);
    EXPECT_EQ(buffer.GetByte(249), 0xE1);
    // Failures of the layer file.
    fake.SetResult(Op::kReadRow, 0);
    ClearError();
    EXPECT_EQ(TRVFILE_ReadRow(h, 0, buffer, length), 0);
    EXPECT_EQ(LastError(), 1021u);
    fake.SetResult(Op::kRowLength, 0);
    ClearError();
    // A length of 0 is also the answer for an empty row, so the error code is what tells a failure
    // from it.
    EXPECT_EQ(TRVFILE_GetRowlen(h, 0), 0u);
    EXPECT_EQ(LastError(), 1021u);
    TRVFILE_DeleteHandle(h);
}

TEST_F(LyrTest, TranslationTableAndPalette)
{
    HTRV h = Open();
    CLyrFile* file = Object(h);
    for (int threshold : {300, 128, 0}) {
        // KGV 71 at 0 selects the threshold in KGV 72 instead of the graph. With 128, entries 0 to
        // 127 become 255 and entries 128 to 255 become 0; with 0 the whole table is 0.
        file->SetParameter(71, WORD{0}, 1, 0);
        file->SetParameter(72, static_cast<WORD>(threshold), 1, 0);
        // The parameter's own limit keeps KGV 72 at 255 at most; the table takes what is stored.
        WORD stored = 0;
        file->GetParameter(72, stored, 0);
        file->GenerateGraphTranslationTable();
        const BYTE* table = file->GraphTranslationTable();
        const int t = std::min<int>(stored, 255);
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ(table[i], i < t ? 255 : 0) << threshold << "," << i;
    }
    BYTE two[256];
    // A direct call does not pass the limit of KGV 72. With 300 each index lies below the
    // threshold, so even entry 255 is 255, and the writing must still end at 256 entries.
    file->Recalculate2LVGraph(300, two);
    EXPECT_EQ(two[255], 255);
    file->Recalculate2LVGraph(10, two);
    EXPECT_EQ(two[9], 255);
    EXPECT_EQ(two[10], 0);
    // The palette does not follow the table: the last threshold was 0, which made the table all 0,
    // yet entry 0 is still white and entry 255 black.
    for (WORD i : {WORD{0}, WORD{100}, WORD{255}}) {
        const Srgb e = TRVFILE_GetPalettenEintrag(h, i);
        EXPECT_EQ(e.red, 255 - i);
        EXPECT_EQ(e.green, 255 - i);
        EXPECT_EQ(e.blue, 255 - i);
    }
    TRVFILE_DeleteHandle(h);
}

TEST_F(LyrTest, RecordReadings)
{
    struct Reading {
        const char* device;
        std::vector<std::pair<KGVINDEX, double>> values;
    };
    // One record is read in two ways: the engraver fills KGV 16 to 31, the plotter KGV 34 to 50.
    // The plotter's KGV 36 is calculated: 200 pixels at 20 per mm are 10 mm, and 12.5 * 300.5 / 10
    // gives 375.625.
    const Reading readings[] = {
        {"KO7000",
         {{16, 600.5}, {17, 300.5}, {18, 12.5}, {20, 13.5}, {21, 30.5}, {30, 1}, {19, 7}, {31, 9}, {23, 1500.5},
          {22, 3.5}, {25, 6.5}, {26, 40.5}, {27, 100.5}, {28, 2.5}, {24, 3}, {79, 700.5}}},
        {"WRP70x1",
         {{34, 600.5}, {35, 300.5}, {36, 12.5 * 300.5 / (200.0 / 20)}, {37, 13.5}, {38, 30.5}, {49, 1}, {50, 9},
          {39, 1500.5}, {40, 1400.5}, {41, 3.5}, {43, -12.5}, {44, 10.5}, {46, 6.5}, {47, 40.5}, {45, 100.5},
          {42, 2}, {80, 1207.5}}},
    };
    for (const Reading& r : readings) {
        SCOPED_TRACE(r.device);
        SetDeviceName(r.device);
        // The device name is set first and the hardware setup dropped after it, both before Open,
        // because the reading depends on the machine group found then.
        HDWSETUP_CleanUpDLL();
        // A copy stays here because WriteHeader replaces the record inside the fake; the
        // comparison further down needs the original.
        const std::vector<uint8_t> record = Record();
        fake.screens[0].record = record;
        HTRV h = Open();
        const bool plotter = std::string(r.device) == "WRP70x1";
        EXPECT_EQ(Object(h)->GetMachineGroup() == 1, plotter);
        for (const auto& [index, value] : r.values)
            EXPECT_DOUBLE_EQ(Kgv(h, index), value) << "KGV " << index;
        // Some of these are derived: KGV 7 is 100 rows / 10 per mm = 10, KGV 8 is 200 pixels / 20
        // per mm = 10, and KGV 4 is 2.5 mm * 20 per mm = 50 pixels.
        const std::pair<KGVINDEX, double> both[] = {{2, 100}, {3, 200}, {4, 50}, {5, 10},  {6, 20},     {7, 10},
                                                    {8, 10},  {9, 2.5}, {10, 0}, {13, 0},  {71, 2},     {72, 100},
                                                    {73, 27.5}, {74, 15.5}, {11, 45.5}};
        for (const auto& [index, value] : both)
            EXPECT_DOUBLE_EQ(Kgv(h, index), value) << "KGV " << index;
        CFileIO* file = Object(h);
        // The length of 1500.5 mm at 10 rows per mm gives 15005 rows, the count both time formulas
        // work with.
        const double rows = std::trunc(1500.5 * 10);
        if (plotter) {
            EXPECT_DOUBLE_EQ(Kgv(h, 29), CFileIO::PlottingTime(6.5, 700.5, rows, 2));
            EXPECT_DOUBLE_EQ(Kgv(h, 48), Kgv(h, 29));
        } else {
            EXPECT_DOUBLE_EQ(Kgv(h, 29), file->EngravingTime(6.5, 700.5, rows, 3));
        }
        char text[1024] = {};
        TRVFILE_GetParameter(h, 76, text);
        EXPECT_STREQ(text, "Schablone \xC3\x84");
        TRVFILE_GetParameter(h, 92, text);
        EXPECT_STREQ(text, "Bemerkung");
        WORD point = 0;
        TRVFILE_GetRastergraph(h, 10, point);
        EXPECT_EQ(point, 245);
        // Back into the record through the same reading: written fields come back as read.
        ASSERT_EQ(TRVFILE_OpenTRV(h, 0), 1);
        // The order matters: the file must be open for writing, KGVToHeader then fills the record
        // from the parameters, and WriteHeader hands that record to the layer file.
        ASSERT_EQ(TRVFILE_KGVToHeader(h, 0), 1);
        ASSERT_EQ(TRVFILE_WriteHeader(h), 1);
        const std::vector<uint8_t>& back = fake.screens[0].record;
        const size_t same[] = {0, 4, 16, 24, 104, 144, 152, 160, 184, 192, 200, 180, 182};
        for (size_t offset : same)
            EXPECT_EQ(std::memcmp(back.data() + offset, record.data() + offset, offset >= 180 && offset < 184 ? 2 : 4),
                      0)
                << offset;
        EXPECT_STREQ(reinterpret_cast<const char*>(back.data() + 208), "Schablone \xC3\x84");
        EXPECT_STREQ(reinterpret_cast<const char*>(back.data() + 998), "Bemerkung");
        // Read as 16 bits, the mark is 1, so the byte after it is 0 as well.
        EXPECT_EQ(testing_support::GetU16(back, 32), 1u);
        TRVFILE_DeleteHandle(h);
    }
}

TEST_F(LyrTest, BoundsOfTheRecord)
{
    std::vector<uint8_t> record = Record();
    PutF64(record, 16, 0);  // no rows per mm
    // A NaN in the record must not reach the parameters. KGV 16 has to end up finite with its
    // error flag set, like KGV 7, whose 100 rows / 0 would be infinite.
    PutF64(record, 40, std::nan(""));
    // Texts without their NUL, the first ending inside a character.
    std::memset(record.data() + 208, 'a', 22);
    // The character fills bytes 20 and 21 of the field. With one byte kept for the NUL, 21 are
    // left, which would split it, so the text ends after the 20 letters before it.
    record[208 + 20] = '\xC3';
    record[208 + 21] = '\x84';
    std::memset(record.data() + 998, 'b', 1024);
    fake.screens[0].record = record;
    HTRV h = Open();
    CKGVParameter* block = Object(h)->Parameters();
    for (KGVINDEX index : {7, 16}) {
        EXPECT_TRUE(std::isfinite(block->Value(index))) << index;
        EXPECT_EQ(block->GetFehlerFlag(index), 1) << index;
    }
    EXPECT_EQ(block->Text(76), std::string(20, 'a'));
    EXPECT_EQ(block->Text(92), std::string(1023, 'b'));
    // A long text goes back cut at a character.
    Object(h)->SetParameter(76, "\xC3\x84\xC3\x84\xC3\x84\xC3\x84\xC3\x84\xC3\x84\xC3\x84\xC3\x84\xC3\x84\xC3\x84\xC3\x84", 1, 0);
    ASSERT_EQ(TRVFILE_KGVToHeader(h, 0), 1);
    // Eleven characters of two bytes need 22 bytes plus the NUL. The field has room for 21, so ten
    // whole characters remain.
    EXPECT_EQ(Object(h)->Record().Text(CLayerRecord::kText76At, CLayerRecord::kText76Bytes),
              "\xC3\x84\xC3\x84\xC3\x84\xC3\x84\xC3\x84\xC3\x84\xC3\x84\xC3\x84\xC3\x84\xC3\x84");
    TRVFILE_DeleteHandle(h);
}

TEST_F(LyrTest, PlotterDropWithoutResolutionIsFlagged)
{
    // KGV 36 belongs to the plotter's reading, so the device has to be set before the file is
    // opened.
    SetDeviceName("WRP70x1");
    HDWSETUP_CleanUpDLL();
    std::vector<uint8_t> record = Record();
    PutF64(record, 24, 0);  // no pixels per mm
    fake.screens[0].record = record;
    HTRV h = Open();
    CKGVParameter* block = Object(h)->Parameters();
    // Both values depend on pixels / pixels per mm. Dividing by an infinite width would give KGV
    // 36 a harmless-looking 0, so the error flag has to be checked as well as the value.
    for (KGVINDEX index : {8, 36}) {
        EXPECT_TRUE(std::isfinite(block->Value(index))) << index;
        EXPECT_EQ(block->GetFehlerFlag(index), 1) << index;
    }
    TRVFILE_DeleteHandle(h);
}

TEST(LyrWithoutReader, OpenFailsWithOneLine)
{
    testing_support::SendLogToFile();
    const char* const line = "CLyrFile: no layer file reader for C:\\NONE.LYR";
    const size_t before = testing_support::CountLines(line);
    HTRV h = TRVFILE_GetHandle("C:\\NONE.LYR");
    ASSERT_NE(h, nullptr);
    // The missing reader is logged when the handle is made, before any open, and the handle itself
    // is still valid.
    EXPECT_EQ(testing_support::CountLines(line), before + 1);
    TRVERROR_ClearError();
    EXPECT_EQ(TRVFILE_OpenTRV(h, 1), 0);
    EXPECT_EQ(TRVERROR_GetLastError(), 1020u);
    CBuffer row(100);
    DWORD length = 0;
    // Without a reader these calls must answer 0 and not reach for the layer file. CloseTRV fails
    // too, since nothing was opened.
    EXPECT_EQ(TRVFILE_ReadHeader(h, 0), 0);
    EXPECT_EQ(TRVFILE_ReadRow(h, 0, row, length), 0);
    EXPECT_EQ(TRVFILE_GetRowlen(h, 0), 0u);
    EXPECT_EQ(TRVFILE_GetSchablonenanzahl(h), 0);
    EXPECT_EQ(TRVFILE_HeaderToKGV(h, 0), 0);
    EXPECT_EQ(TRVFILE_CloseTRV(h), 0);
    TRVFILE_DeleteHandle(h);
    // A plain TEST has no fixture to tidy up after it, so the hardware setup is released here.
    HDWSETUP_CleanUpDLL();
}

// The fuzz target's seeds are the records of these tests, rebuilt from the writer.
TEST(LyrSeeds, ComeFromTheWriter)
{
    // This is the zero resolution of BoundsOfTheRecord, kept as a starting point for the fuzzer.
    std::vector<uint8_t> noResolution = Record();
    PutF64(noResolution, 16, 0);
    const std::pair<const char*, std::vector<uint8_t>> seeds[] = {
        {"record.bin", testing_support::LayerFuzzInput(Record(), 2, false, {200, 0, 200})},
        {"own_rows.bin", testing_support::LayerFuzzInput(Record(), 1, true, {250, 300, 0})},
        {"no_resolution.bin", testing_support::LayerFuzzInput(noResolution, 3, false, {100})}};
    const std::filesystem::path folder = std::filesystem::path(TRVFLE32_CORPUS) / "trvfle32_layer";
    // The seed files are compared byte for byte with the rebuilt ones, so a change to Record or to
    // the input's layout fails here until the seeds are renewed.
    for (const auto& [name, bytes] : seeds)
        EXPECT_EQ(testing_support::CommittedSeed(folder / name, bytes), bytes) << name;
}

}  // namespace
