// Tagged design files (.D08, .G08, .D16, .G16): reading in both byte orders and every record
// version, the translation tables of the screens and overlays, screen selection, the design
// mask, writing the records back and appending the parameter records a screen lacked, bad
// files, and the station's sequence, through the exports and on files of the fixture writer.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <functional>
#include <filesystem>
#include <fstream>

#include "Station/TrvFle32/File8000.h"
#include "Station/TrvFle32/KGVParameter.h"
#include "Station/TrvFle32/buffer/Buffer.h"
#include "Station/TrvFle32/tests/FileTest.h"
#include "testing/designfiles/TaggedFixture.h"

namespace {

using namespace trvfle_test;
using testing_support::ReadDesignFile;
using testing_support::TaggedFixture;
using testing_support::TaggedParameterFixture;
using testing_support::TaggedPositions;
using testing_support::TaggedScreenFixture;
using testing_support::WriteDesignFile;

// The result is null when the handle's file is of another class, since the cast is checked at run
// time.
CFile8000* Object(HTRV h) { return dynamic_cast<CFile8000*>(trvfle::FindFile(h)); }

// Builds a parameter record with sub-id 20 from pairs of body offset and value. The speed at
// offset 80 is the one value that differs between the two screens, so parameter 25 tells which
// screen's record is in use.
TaggedParameterFixture Engraver(double speed)
{
    TaggedParameterFixture p;
    p.subId = 20;
    p.doubles = {{0, 12.0}, {8, 0.2}, {16, 0.1}, {28, 40.0}, {36, 40.0}, {80, speed}, {650, 7.5}};
    p.ints = {{24, 3}};
    // An identity graph, entry i holding i, lets the gradation tests work out their expected
    // values by hand.
    for (int i = 0; i < 255; ++i)
        p.graph[static_cast<size_t>(i)] = static_cast<int16_t>(i);
    return p;
}

// 6 rows of 8 pixels; screen 1 takes indexes 10 to 12, screen 2 indexes 20 and 21.
TaggedFixture TwoScreens(const std::string& extension = ".D08", bool big = false)
{
    TaggedFixture f;
    f.extension = extension;
    f.bigEndian = big;
    f.designs[0].width = 6;
    f.designs[0].height = 8;
    // Screen 0 has no index range of its own and stands for the whole design.
    TaggedScreenFixture whole;
    whole.number = 0;
    TaggedScreenFixture one;
    one.number = 1;
    // The values belong to consecutive indexes starting at first, so index 10 maps to 10, 11 to 20
    // and 12 to 30.
    one.first = 10;
    one.values = {10, 20, 30};
    one.engraver = Engraver(5.0);
    TaggedScreenFixture two;
    two.number = 2;
    two.first = 20;
    two.values = {40, 50};
    two.engraver = Engraver(6.0);
    f.screens = {whole, one, two};
    for (int r = 0; r < 6; ++r) {
        std::vector<uint16_t> row;
        // The indexes run from 9 in row 0, column 0 up to 21 in row 5, column 7, so they touch
        // both screens as well as indexes that belong to neither. Wide files also get 0x3000 in
        // the upper four bits, which the reader has to drop: 0x300B must act as index 11.
        for (int c = 0; c < 8; ++c)
            row.push_back(static_cast<uint16_t>(f.Wide() ? 0x3000 + 9 + (r + c) % 14 : 9 + (r + c) % 14));
        f.rows.push_back(row);
    }
    return f;
}

// The name depends only on the extension, so two fixtures with the same extension share one file
// and the later one overwrites the earlier.
std::string Name(const TaggedFixture& f) { return "C:\\T" + f.extension; }

HTRV Open(const TaggedFixture& f, PARAMETERSET set = 0, int readOnly = 0)
{
    WriteDesignFile(Name(f), f.Bytes());
    HTRV h = TRVFILE_GetHandle(Name(f).c_str());
    // A failed open is reported but does not stop the test, because gtest's ASSERT macros cannot
    // be used in a function that returns a value.
    EXPECT_EQ(TRVFILE_OpenTRVEx(h, readOnly, set), 1);
    return h;
}

// Reads one row translated by the table that type selects, 1 being the mask table. A refused read
// gives an empty vector, and ok, when passed, receives the result of the export.
std::vector<uint8_t> Row(HTRV h, DWORD row, ROWTYPE type, int* ok = nullptr)
{
    CBuffer buffer(4096);
    // The filler makes bytes that the read reports in its length but did not write stand out in
    // comparisons.
    buffer.Fill(4096, 0xEE);
    DWORD length = 0;
    const int read = TRVFILE_ReadRowEx(h, row, buffer, length, type);
    if (ok != nullptr)
        *ok = read;
    return read ? std::vector<uint8_t>(buffer.GetData(), buffer.GetData() + length) : std::vector<uint8_t>{};
}

class TaggedTest : public FileTest {};

TEST_F(TaggedTest, LittleAndBigEndianTwinsReadAlike)
{
    for (const char* extension : {".D08", ".G08", ".D16", ".G16"}) {
        SCOPED_TRACE(extension);
        TaggedFixture little = TwoScreens(extension, false), big = TwoScreens(extension, true);
        for (TaggedFixture* f : {&little, &big}) {
            // The second character is the letter after the dot. The G files get row sub-id 10,
            // with compressed rows, and the D files sub-id 0.
            f->rowSubId = std::string(extension)[1] == 'G' ? 10 : 0;
        }
        HTRV a = Open(little);
        const std::vector<std::vector<uint8_t>> rowsA = {Row(a, 0, 1), Row(a, 5, 1), Row(a, 3, 0)};
        const double kgvA[] = {Kgv(a, 2), Kgv(a, 3), Kgv(a, 7), Kgv(a, 8), Kgv(a, 13), Kgv(a, 17), Kgv(a, 25)};
        // The big-endian twin is written under the same name, so the first handle is given up
        // before that.
        TRVFILE_DeleteHandle(a);
        HTRV b = Open(big);
        EXPECT_EQ(Object(b)->IsBigEndian(), true);
        const std::vector<std::vector<uint8_t>> rowsB = {Row(b, 0, 1), Row(b, 5, 1), Row(b, 3, 0)};
        const double kgvB[] = {Kgv(b, 2), Kgv(b, 3), Kgv(b, 7), Kgv(b, 8), Kgv(b, 13), Kgv(b, 17), Kgv(b, 25)};
        EXPECT_EQ(rowsA, rowsB);
        // The doubles are compared exactly, because a change of byte order must not alter a single
        // bit of the value.
        for (size_t i = 0; i < std::size(kgvA); ++i)
            EXPECT_EQ(kgvA[i], kgvB[i]) << i;
        // Parameters 2 and 3 are the design's 6 rows and 8 pixels.
        EXPECT_EQ(kgvB[0], 6);
        EXPECT_EQ(kgvB[1], 8);
        // This speed is screen 1's, so screen 1 is the current one after opening.
        EXPECT_EQ(kgvB[6], 5.0);
        // Screen 1 maps index 9 + (r + c) mod 14 through entries 10..12 = 10, 20, 30; the rest 255.
        std::vector<uint8_t> expected;
        for (int c = 0; c < 8; ++c) {
            // Row 5 holds indexes 14 to 21, none of them in screen 1's range, so each byte
            // expected here is 255.
            const int index = 9 + (5 + c) % 14;
            expected.push_back(index >= 10 && index <= 12 ? static_cast<uint8_t>(10 * (index - 9)) : 255);
        }
        EXPECT_EQ(rowsB[1], expected);
        TRVFILE_DeleteHandle(b);
    }
}

TEST_F(TaggedTest, OlderRecordVersionsRead)
{
    TaggedFixture f = TwoScreens();
    f.colourVersion = 101;
    f.screenVersion = 100;
    f.designs[0].version = 100;
    // Drop and height are chosen so that their ratio is a plain number: 50 / 200 = 0.25.
    f.designs[0].drop = 50;
    f.designs[0].height = 200;
    f.screens[1].engraver->version = 100;
    TaggedPositions positions;
    const std::vector<uint8_t> bytes = f.Build(&positions);
    // A screen of three values has an 80-byte body, a version-100 design 110 bytes.
    EXPECT_EQ(testing_support::GetU32(bytes, positions.screenInfos[1] + 6), 80u);
    // A record starts with a ten-byte head: tag, sub-id and version of two bytes each, then the
    // body length at offset 6.
    EXPECT_EQ(testing_support::GetU32(bytes, positions.designs[0] + 6), 110u);
    HTRV h = Open(f);
    CFile8000* file = Object(h);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(Kgv(h, 8), 200);
    // The version-100 design holds no fields from 110 on: no image marker.
    EXPECT_EQ(file->FirstDesign()->ImageMarker(), 0);
    EXPECT_EQ(file->FirstDesign()->Body().size(), 110u);
    // The version-100 engraver record's third double follows the design: 0.2 x 50 / 200.
    EXPECT_NEAR(Kgv(h, 18), 0.25 * Kgv(h, 17), 1e-12);
    // The count includes screen 0, the whole design, next to screens 1 and 2.
    EXPECT_EQ(file->ScreenInfoCount(), 3u);
    EXPECT_EQ(TRVFILE_GetSchablonenanzahl(h), 3);
}

TEST_F(TaggedTest, RasterTypeAndKgv72Conversions)
{
    const int stored[] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    // Stored types 2 and 9 both read as 1, so the way back cannot restore a 9. The table further
    // down turns 1 into 2.
    const int kgv[] = {2, 1, 4, 3, 0, 5, 6, 7, 1};
    for (size_t i = 0; i < std::size(stored); ++i) {
        TaggedFixture f = TwoScreens();
        f.screens[1].engraver->rasterType = stored[i];
        HTRV h = Open(f);
        EXPECT_EQ(Kgv(h, 71), kgv[i]) << stored[i];
        EXPECT_EQ(Kgv(h, 72), 127);
        TRVFILE_DeleteHandle(h);
    }
    // The position in this table is the parameter value: 0 is written as 5, 1 as 2, 2 as 1 and so
    // on. It inverts the table above for stored types 1 to 8.
    const int back[] = {5, 2, 1, 4, 3, 6, 7, 8};
    for (int value = 0; value < 8; ++value) {
        TaggedFixture f = TwoScreens();
        HTRV h = Open(f);
        TRVFILE_SetParameter(h, 71, value, WORD{1});
        TRVFILE_SetParameter(h, 72, 127, WORD{1});
        // Setting a parameter changes only the parameter copy. The record fields checked below are
        // filled by this conversion.
        ASSERT_EQ(TRVFILE_KGVToHeader(h, 0), 1);
        const CTagBaseHeader& record = *Object(h)->CurrentScreenInfo()->m_pEngraver;
        // Both fields lie in a block that starts at body offset 114 of the engraver record.
        EXPECT_EQ(record.GetS32(114 + 16), back[value]) << value;
        EXPECT_EQ(record.GetS16(114 + 24), 325);
        TRVFILE_DeleteHandle(h);
    }
}

TEST_F(TaggedTest, Kgv12IsCutTo27Characters)
{
    TaggedFixture f = TwoScreens();
    // The text has 26 letters and three digits, 29 characters in all, so the cut removes the last
    // two.
    f.moreDesign = std::make_pair(int16_t{101}, std::string("ABCDEFGHIJKLMNOPQRSTUVWXYZ012"));
    HTRV h = Open(f);
    char text[200] = {};
    TRVFILE_GetParameter(h, 12, text);
    EXPECT_STREQ(text, "ABCDEFGHIJKLMNOPQRSTUVWXYZ0");
}

TEST_F(TaggedTest, WrongRowTypeKeepsTheLastTable)
{
    HTRV h = Open(TwoScreens());
    // This read makes the mask table the last one used, which the wrong type below falls back on.
    const std::vector<uint8_t> mask = Row(h, 2, 1);
    // The log may already hold lines from opening the file, so only lines added after this point
    // are searched.
    const size_t before = testing_support::LogLines().size();
    EXPECT_EQ(Row(h, 2, 2), mask);
    const std::vector<std::string> lines = testing_support::LogLines();
    bool logged = false;
    for (size_t i = before; i < lines.size(); ++i)
        logged = logged || lines[i].find("Wrong RowType!") != std::string::npos;
    EXPECT_TRUE(logged);
    // A valid type switches the table again. Row 2 starts with indexes 11 and 12, which the mask
    // table turns into 20 and 30 and the gradation table into 127 and 0.
    EXPECT_NE(Row(h, 2, 0), mask);
}

TEST_F(TaggedTest, MaskAndGradationTablesOfTheScreen)
{
    HTRV h = Open(TwoScreens());
    CFile8000* file = Object(h);
    // This is a reference to the file's live table, so the checks after each change of screen see
    // the new contents without asking for it again.
    const std::vector<WORD>& mask = file->MaskTable();
    EXPECT_EQ(mask[9], 255);
    EXPECT_EQ(mask[10], 10);
    EXPECT_EQ(mask[11], 20);
    EXPECT_EQ(mask[12], 30);
    EXPECT_EQ(mask[13], 255);
    // The gradation depends on the position of a value within its screen: the first of the three
    // gives 255, the middle one 127 and the last one 0. Indexes outside the screen stay at 255.
    const std::vector<WORD>& gradation = file->GradationTable();
    EXPECT_EQ(gradation[10], 255);
    EXPECT_EQ(gradation[11], 127);
    EXPECT_EQ(gradation[12], 0);
    EXPECT_EQ(gradation[13], 255);
    // Pixel (row 0, column 2) holds index 11.
    EXPECT_EQ(Row(h, 0, 1)[2], 20);

    // Masks 0, 1 and 3: the whole design, screen 1, screens 1 and 2 accumulated.
    TRVFILE_SetSchablonenindexEx(h, 3);
    EXPECT_EQ(mask[11], 20);
    EXPECT_EQ(mask[20], 40);
    EXPECT_EQ(mask[21], 50);
    // With several screens selected, the highest of them becomes the current one.
    EXPECT_EQ(file->CurrentScreenInfo()->ScreenNumber(), 2);
    // The argument is a bit mask, so 2 means screen 2 alone. Entry 11 goes back to 255, which
    // shows that the table is built afresh and not added to.
    TRVFILE_SetSchablonenindexEx(h, 2);
    EXPECT_EQ(mask[11], 255);
    EXPECT_EQ(mask[20], 40);
    TRVFILE_SetSchablonenindexEx(h, 0);
    EXPECT_EQ(file->CurrentScreenInfo()->ScreenNumber(), 0);

    unsigned char twoLevel[256];
    // The two-level graph is worked out from the current screen, so screen 1 has to be selected
    // again first.
    TRVFILE_SetSchablonenindexEx(h, 1);
    file->Recalculate2LVGraph(15, twoLevel);
    // With the limit at 15, the graph is 255 at its start, where the screen's value 10 lies below
    // the limit, and 0 at its end, where 30 lies above it.
    EXPECT_EQ(twoLevel[0], 255);  // 10
    EXPECT_EQ(twoLevel[255], 0);  // 30
}

TEST_F(TaggedTest, OverlaysMixIntoTheTables)
{
    TaggedFixture f = TwoScreens();
    // Index 11 is screen 1's (value 20); index 30 is screen 2's with value 0, an empty entry.
    f.screens[2].first = 30;
    // An entry of 0 counts as empty, which decides below between averaging and plain replacement.
    f.screens[2].values = {0, 50};
    testing_support::TaggedOverlayFixture o;
    o.screens = {1, 2};
    o.indexes = {11, 30};
    // With j the screen's place, k the index's place and a the number of screens, entry 3 = 1 + 1
    // * 2 is the value 90 for screen 2 at index 30.
    o.mixing = {100, 7, 60, 90};  // j + k a: screen 1 at 11, screen 2 at 11, screen 1 at 30, screen 2 at 30
    o.raw = {0, 0, 2, 1};
    f.overlays = {o};
    HTRV h = Open(f);
    CFile8000* file = Object(h);
    EXPECT_EQ(file->OverlayCount(), 1u);
    // An index that already has a mask value gets the average of that value and the mixing value:
    // (20 + 100) / 2 = 60.
    EXPECT_EQ(file->MaskTable()[11], (20 + 100) / 2);
    // Index 30 lies outside screen 1, so the average starts from the default 255: (255 + 60) / 2 =
    // 157 in integer division.
    EXPECT_EQ(file->MaskTable()[30], (255 + 60) / 2);
    // A second conversion of the screen mixes nothing in again.
    ASSERT_EQ(TRVFILE_HeaderToKGV(h, 0), 1);
    // Mixing into the finished table again would give (60 + 100) / 2 = 80, so the unchanged 60
    // shows that each conversion starts from the screen's own values.
    EXPECT_EQ(file->MaskTable()[11], (20 + 100) / 2);
    EXPECT_EQ(file->MaskTable()[30], (255 + 60) / 2);
    TRVFILE_SetSchablonenindexEx(h, 2);
    EXPECT_EQ(file->MaskTable()[30], 90);  // entry 0 takes the mixing value
    // Index 11 is outside screen 2, so 255 is averaged with the mixing value 7, which gives 131.
    EXPECT_EQ(file->MaskTable()[11], (255 + 7) / 2);
    // The gradation entry of an overlay index is the graph at the raw value: identity graph,
    // two values resampled to 0 and 255, raw 1 -> 255 - 255.
    EXPECT_EQ(file->GradationTable()[30], 0);
}

TEST_F(TaggedTest, CompressedSixteenBitRowsUseTheTwelveBits)
{
    TaggedFixture f = TwoScreens(".G16");
    f.rowSubId = 30;
    HTRV h = Open(f);
    EXPECT_TRUE(Object(h)->RowsCompressed());
    TaggedFixture plain = TwoScreens(".D16");
    // The plain .D16 file holds the same pixels uncompressed and serves as the reference for each
    // row.
    HTRV p = Open(plain);
    for (DWORD r = 0; r < 6; ++r)
        EXPECT_EQ(Row(h, r, 1), Row(p, r, 1)) << r;
    // Through a read cache as directly.
    const std::vector<uint8_t> direct = Row(h, 4, 0);
    // The row is read once before the cache is turned on, so the two ways can be compared.
    EXPECT_NE(TRVFILE_EnableReadCache(h, 1 << 16, 0), 0u);
    EXPECT_EQ(Row(h, 4, 0), direct);
    // The pattern length must be the sum of the row lengths as the file object reports them.
    EXPECT_EQ(TRVFILE_GetRealPatternLength(h), [&] {
        DWORD total = 0;
        for (DWORD r = 0; r < 6; ++r)
            total += Object(h)->GetRowlen(r);
        return total;
    }());
}

TEST_F(TaggedTest, MaskRowAppliesTheDesignMask)
{
    TaggedFixture f = TwoScreens();
    testing_support::TaggedDesignFixture mask = f.designs[0];
    mask.image = true;
    mask.imageSubId = 10;
    // The first number is ANDed with each mask pixel, and the list names the results that let the
    // design's pixel through.
    mask.maskColor = std::make_pair(int32_t{3}, std::vector<int16_t>{1});
    // All mask rows are alike, so the result below does not depend on which row is asked for.
    for (int r = 0; r < 6; ++r)
        mask.imageRows.push_back({0, 1, 2, 3, 4, 5, 0, 1});
    f.designs.push_back(mask);
    HTRV h = Open(f);
    EXPECT_EQ(Object(h)->DesignCount(), 2u);
    char row[8] = {10, 11, 12, 13, 14, 15, 16, 17};
    // The third argument is the number of bytes to mask and the last one the row. The mask pixels
    // 0, 1, 2, 3, 4, 5 become 0, 1, 2, 3, 0, 1 after the AND, so bytes 1 and 5 keep their values
    // 11 and 15.
    EXPECT_EQ(TRVFILE_MaskRow(h, row, 6, 2), 1);
    // w = pixel AND 3: 0 -> 255, 1 keeps, others 0; only the first 6 bytes.
    const char expected[8] = {static_cast<char>(255), 11, 0, 0, static_cast<char>(255), 15, 16, 17};
    EXPECT_EQ(std::string(row, 8), std::string(expected, 8));
}

TEST_F(TaggedTest, MissingEngraverRecordIsCreatedAndAppended)
{
    TaggedFixture f = TwoScreens();
    f.screens[1].engraver.reset();
    TaggedPositions positions;
    // The file is built by hand here, because its bytes and record positions are needed again for
    // the comparison after writing.
    const std::vector<uint8_t> before = f.Build(&positions);
    WriteDesignFile("C:\\T.D08", before);
    HTRV h = TRVFILE_GetHandle("C:\\T.D08");
    ASSERT_EQ(TRVFILE_OpenTRVEx(h, 0, 0), 1);
    ASSERT_NE(Object(h)->CurrentScreenInfo()->m_pEngraver, nullptr);
    // The object supplies a record for the screen at once and marks it as not coming from the
    // file. Nothing is appended before the header is written.
    EXPECT_TRUE(Object(h)->CurrentScreenInfo()->m_pEngraver->CreatedHere());
    ASSERT_EQ(TRVFILE_WriteHeader(h), 1);
    TRVFILE_DeleteHandle(h);
    const std::vector<uint8_t> after = ReadDesignFile("C:\\T.D08");
    // The file grows by one record, a ten-byte head and a body of 668 bytes.
    ASSERT_EQ(after.size(), before.size() + 10 + 668);
    // The new record starts where the old file ended, with tag 900 followed by sub-id 20.
    EXPECT_EQ(testing_support::GetU16(after, before.size()), 900);
    EXPECT_EQ(testing_support::GetU16(after, before.size() + 2), 20);
    EXPECT_EQ(testing_support::GetU32(after, before.size() + 6), 668u);
    EXPECT_EQ(after[after.size() - 1], 0);
    EXPECT_EQ(after[after.size() - 2], 0);
    // The engraver link lies in the screen's body at 66 plus two bytes for each of its three
    // values. The added 10 skips the record head.
    const size_t link = positions.screenInfos[1] + 10 + 66 + 2 * 3;
    // A link holds the file position of the record's head, here the size the file had before.
    EXPECT_EQ(testing_support::GetU32(after, link), before.size());
    // Output kind of machine group 2 (the test's laser engraver) is 1, as the fixture has it.
    std::vector<uint8_t> expected = before;
    // The link is the one field of the old part that may change, so it is patched into the
    // expected bytes before they are compared.
    testing_support::PutU32(expected, link, static_cast<uint32_t>(before.size()));
    // Every byte outside the patched fields and the appended record is as it was, except the
    // fields the parameter copy owns (the design's doubles are rewritten with their values).
    EXPECT_EQ(std::vector<uint8_t>(after.begin(), after.begin() + static_cast<long>(before.size())), expected);
    HTRV again = TRVFILE_GetHandle("C:\\T.D08");
    ASSERT_EQ(TRVFILE_OpenTRVEx(again, 1, 0), 1);
    // After reopening, the record is found through the link and counts as read from the file, at
    // the position where it was appended.
    EXPECT_FALSE(Object(again)->CurrentScreenInfo()->m_pEngraver->CreatedHere());
    EXPECT_EQ(Object(again)->CurrentScreenInfo()->m_pEngraver->Position(), before.size());
}

TEST_F(TaggedTest, ExposingMachinesLinkTheExposerRecord)
{
    // The device name is set before the file is opened, so that the machine group is known when
    // the missing record is created.
    SetDeviceName("WRP70x1");
    TaggedFixture f = TwoScreens();
    f.screens[1].engraver.reset();
    TaggedPositions positions;
    const std::vector<uint8_t> before = f.Build(&positions);
    WriteDesignFile("C:\\T.D08", before);
    HTRV h = TRVFILE_GetHandle("C:\\T.D08");
    ASSERT_EQ(TRVFILE_OpenTRVEx(h, 0, 0), 1);
    // The group is fetched while the handle still exists, as the object cannot be asked after the
    // delete.
    const int group = Object(h)->GetMachineGroup();
    ASSERT_EQ(TRVFILE_WriteHeader(h), 1);
    TRVFILE_DeleteHandle(h);
    const std::vector<uint8_t> after = ReadDesignFile("C:\\T.D08");
    // Groups 3 and 4 expose. For them the link at 70 and sub-id 30 apply, for the others the link
    // at 66 and sub-id 20.
    const bool exposing = group == 3 || group == 4;
    // With three values the link is at 10 + 70 + 6 = 86 from the start of the screen record for
    // exposers and at 82 otherwise.
    const size_t link = positions.screenInfos[1] + 10 + (exposing ? 70 : 66) + 2 * 3;
    EXPECT_EQ(testing_support::GetU32(after, link), before.size());
    EXPECT_EQ(testing_support::GetU16(after, before.size() + 2), exposing ? 30 : 20);
}

TEST_F(TaggedTest, RecordOperationsBeforeReadingDoNothing)
{
    WriteDesignFile("C:\\T.D08", TwoScreens().Bytes());
    const std::vector<uint8_t> before = ReadDesignFile("C:\\T.D08");
    HTRV h = TRVFILE_GetHandle("C:\\T.D08");
    // OpenTRV opens the file without reading its records, unlike the OpenTRVEx used elsewhere, so
    // the handle is valid but there is nothing to convert.
    ASSERT_EQ(TRVFILE_OpenTRV(h, 0), 1);
    ClearError();
    EXPECT_EQ(TRVFILE_HeaderToKGV(h, 0), 0);
    EXPECT_EQ(LastError(), 1028u);
    ClearError();
    EXPECT_EQ(TRVFILE_KGVToHeader(h, 0), 0);
    EXPECT_EQ(LastError(), 1028u);
    ClearError();
    // The preset 1 makes sure that the 0 checked below comes from the read.
    int ok = 1;
    Row(h, 0, 1, &ok);
    EXPECT_EQ(ok, 0);
    EXPECT_EQ(LastError(), 1021u);
    // With no records read, writing the header counts as success and leaves the file alone, as the
    // last comparison shows.
    EXPECT_EQ(TRVFILE_WriteHeader(h), 1);
    TRVFILE_DeleteHandle(h);
    EXPECT_EQ(ReadDesignFile("C:\\T.D08"), before);
}

TEST_F(TaggedTest, RowsOutsideTheRowsOrTheBufferAreRefused)
{
    HTRV h = Open(TwoScreens());
    int ok = 1;
    ClearError();
    // The design has rows 0 to 5, so 6 is the first one outside.
    Row(h, 6, 1, &ok);
    EXPECT_EQ(ok, 0);
    EXPECT_EQ(LastError(), 1021u);
    CBuffer small(4);
    small.Fill(4, 0x5A);
    DWORD length = 0;
    EXPECT_EQ(TRVFILE_ReadRowEx(h, 0, small, length, 1), 0);
    // The refused read still reports the 8 bytes it needs, so a caller can tell how large the
    // buffer must be.
    EXPECT_EQ(length, 8u);
    EXPECT_EQ(small.GetByte(0), 0x5A);
}

// Bad files: each opened through the exports, refused with its error or read in part.
TEST_F(TaggedTest, BadFiles)
{
    struct Case {
        const char* what;
        // A case may change the fixture before the bytes are built, or patch the bytes afterwards.
        // It gets the fixture by reference and returns the bytes of the file.
        std::function<std::vector<uint8_t>(TaggedFixture&)> make;
        int opens;
        DWORD error;
    };
    const Case cases[] = {
        {"shorter than the file header", [](TaggedFixture&) { return std::vector<uint8_t>(100, 'I'); }, 0, 1028},
        {"no design", [](TaggedFixture& f) {
             TaggedPositions p;
             auto b = f.Build(&p);
             // Patches go through the fixture's own Put functions, because every case runs in both
             // byte orders.
             f.PutS16(b, p.designs[0], 601);
             return b;
         }, 0, 1028},
        {"no colour record", [](TaggedFixture& f) {
             TaggedPositions p;
             auto b = f.Build(&p);
             f.PutS16(b, p.colour + 2, 11);
             return b;
         }, 0, 1028},
        {"p = 120001 from the doubles", [](TaggedFixture& f) {
             f.designs[0].height = 120001;
             return f.Bytes();
         }, 0, 1028},
        {"a screen link naming another tag", [](TaggedFixture& f) {
             TaggedPositions p;
             auto b = f.Build(&p);
             // The screen record lists four-byte links to its screens, so body offset 4 is the
             // second one, which now points to the colour record.
             f.PutS32(b, p.screen + 10 + 4, static_cast<int32_t>(p.colour));
             return b;
         }, 0, 1028},
        {"a design too short for its version", [](TaggedFixture& f) {
             TaggedPositions p;
             auto b = f.Build(&p);
             f.PutS16(b, p.designs[0] + 4, 103);  // a version-102 layout of 174 bytes needed
             f.designs[0].version = 101;
             return b;
         }, 1, 0},
        {"a tag length past the end", [](TaggedFixture& f) {
             TaggedPositions p;
             auto b = f.Build(&p);
             f.PutS32(b, p.designs[0] + 6, 0x7FFFFFF0);
             return b;
         }, 0, 1028},
        {"a next-design link to itself", [](TaggedFixture& f) {
             TaggedPositions p;
             auto b = f.Build(&p);
             // Body offset 146 holds the link to the next design. Pointing it at its own record
             // makes a chain without an end, which must not keep the reader from finishing.
             f.PutS32(b, p.designs[0] + 10 + 146, static_cast<int32_t>(p.designs[0]));
             return b;
         }, 1, 0},
        {"an overlay chain looping to itself", [](TaggedFixture& f) {
             testing_support::TaggedOverlayFixture o;
             o.screens = {1};
             o.indexes = {10};
             o.mixing = {100};
             o.raw = {0};
             f.overlays = {o};
             TaggedPositions p;
             auto b = f.Build(&p);
             f.PutS32(b, p.overlays[0] + 10 + 8 + 2 + 2 + 4 - 4, static_cast<int32_t>(p.overlays[0]));
             return b;
         }, 1, 0},
        {"a mask range beyond 256 in a .D08", [](TaggedFixture& f) {
             f.screens[1].first = 250;
             // The 20 values would cover indexes 250 to 269, while 8-bit pixels reach only 255.
             f.screens[1].values = std::vector<int16_t>(20, 3);
             return f.Bytes();
         }, 1, 0},
        {"overview n = 151", [](TaggedFixture& f) {
             f.overview = std::make_pair(int32_t{151}, std::vector<uint8_t>(4 * 151 * 151, 9));
             return f.Bytes();
         }, 1, 0},
        {"a compressed length beyond the body", [](TaggedFixture& f) {
             f.rowSubId = 10;
             TaggedPositions p;
             auto b = f.Build(&p);
             // The row table's body has a four-byte entry for each of the 6 rows and then the
             // lengths, so this is the length of row 2, at body offset 24 + 8.
             f.PutS32(b, p.rowTable + 10 + 4 * 6 + 4 * 2, 100000);
             return b;
         }, 1, 0},
        {"a screen count that does not fit", [](TaggedFixture& f) {
             TaggedPositions p;
             auto b = f.Build(&p);
             // The count claims 1000 values in a body that has room for three.
             f.PutS16(b, p.screenInfos[1] + 10 + 4, 1000);
             return b;
         }, 0, 1028},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (bool big : {false, true}) {
            // The fixture is built anew for each byte order, because the case may have changed it
            // in the pass before.
            TaggedFixture f = TwoScreens(".D08", big);
            WriteDesignFile("C:\\BAD.D08", c.make(f));
            HTRV h = TRVFILE_GetHandle("C:\\BAD.D08");
            ClearError();
            const int opened = TRVFILE_OpenTRVEx(h, 0, 0);
            EXPECT_EQ(opened, c.opens);
            // The error is compared only for a refused file. A file that opens in part has no
            // error to match.
            if (!c.opens) {
                EXPECT_EQ(LastError(), c.error);
            }
            // The loop goes past the 6 rows and alternates between both tables. From here on the
            // results are ignored, since refused and partly read files alike only have to survive
            // these calls.
            for (DWORD r = 0; r < 8; ++r)
                Row(h, r, static_cast<ROWTYPE>(r % 2));
            DWORD rows = 0, pixels = 0;
            TRVFILE_GetOverviewBufferEx(h, &rows, &pixels);
            TRVFILE_KGVToHeader(h, 0);
            TRVFILE_WriteHeader(h);
            TRVFILE_DeleteHandle(h);
        }
    }
}

TEST_F(TaggedTest, BadFileDetails)
{
    {
        TaggedFixture f = TwoScreens();
        f.overview = std::make_pair(int32_t{151}, std::vector<uint8_t>(4 * 151 * 151, 9));
        HTRV h = Open(f);
        // A side of 151 is refused for the overview alone, and the rest of the file stays usable.
        EXPECT_EQ(TRVFILE_GetOverviewBuffer(h), nullptr);
        TRVFILE_DeleteHandle(h);
    }
    {
        TaggedFixture f = TwoScreens();
        TaggedPositions p;
        auto b = f.Build(&p);
        f.PutS32(b, p.designs[0] + 10 + 146, static_cast<int32_t>(p.designs[0]));
        WriteDesignFile("C:\\T.D08", b);
        HTRV h = TRVFILE_GetHandle("C:\\T.D08");
        ASSERT_EQ(TRVFILE_OpenTRVEx(h, 0, 0), 1);
        // The design that links to itself is counted once.
        EXPECT_EQ(Object(h)->DesignCount(), 1u);
        TRVFILE_DeleteHandle(h);
    }
    {
        TaggedFixture f = TwoScreens();
        f.rowSubId = 10;
        TaggedPositions p;
        auto b = f.Build(&p);
        f.PutS32(b, p.rowTable + 10 + 4 * 6 + 4 * 2, 100000);
        WriteDesignFile("C:\\T.D08", b);
        HTRV h = TRVFILE_GetHandle("C:\\T.D08");
        ASSERT_EQ(TRVFILE_OpenTRVEx(h, 0, 0), 1);
        int ok = 1;
        ClearError();
        // Only the row with the bad length is refused. Row 1 of the same table still reads below.
        Row(h, 2, 1, &ok);
        EXPECT_EQ(ok, 0);
        EXPECT_EQ(LastError(), 1021u);
        EXPECT_FALSE(Row(h, 1, 1).empty());
        TRVFILE_DeleteHandle(h);
    }
}

TEST_F(TaggedTest, AMaskImageClaimingMoreThanTheFileIsNotRead)
{
    TaggedFixture f = TwoScreens();
    testing_support::TaggedDesignFixture mask = f.designs[0];
    mask.image = true;
    mask.imageSubId = 10;
    mask.maskColor = std::make_pair(int32_t{3}, std::vector<int16_t>{1});
    for (int r = 0; r < 6; ++r)
        mask.imageRows.push_back({0, 1, 2, 3, 4, 5, 0, 1});
    f.designs.push_back(mask);
    TaggedPositions p;
    std::vector<uint8_t> b = f.Build(&p);
    // Body offset 118 of a design holds the position of its mask image, which is fetched from the
    // built file so that the image can be patched.
    const uint32_t image = testing_support::GetU32(b, p.designs[1] + 10 + 118);
    // The image's body and its row 2 claim about 2 GiB: nothing of that size is taken or read.
    f.PutS32(b, image + 6, 0x7FFFFF00);
    // The image keeps its row lengths in the same way as the row table, after six four-byte
    // entries, so this is the length of row 2.
    f.PutS32(b, image + 10 + 4 * 6 + 4 * 2, 0x70000000);
    WriteDesignFile("C:\\T.D08", b);
    HTRV h = TRVFILE_GetHandle("C:\\T.D08");
    // The false sizes do not stop the file from opening. They matter when a mask row is asked for.
    ASSERT_EQ(TRVFILE_OpenTRVEx(h, 0, 0), 1);
    char row[8] = {};
    ClearError();
    EXPECT_EQ(TRVFILE_MaskRow(h, row, 8, 2), 0);
    EXPECT_EQ(LastError(), 1021u);
    // Row 1 of the same image has a proper length and still works, even though the image's body
    // length is false.
    EXPECT_EQ(TRVFILE_MaskRow(h, row, 8, 1), 1);
}

TEST_F(TaggedTest, OverviewComesTopDown)
{
    TaggedFixture f = TwoScreens();
    // Four parts of 3 x 3 bytes with ascending values, so any byte moved by the reader would show.
    std::vector<uint8_t> picture(4 * 3 * 3);
    for (size_t i = 0; i < picture.size(); ++i)
        picture[i] = static_cast<uint8_t>(i);
    f.overview = std::make_pair(int32_t{3}, picture);
    HTRV h = Open(f);
    DWORD rows = 0, pixels = 0;
    CBuffer* overview = TRVFILE_GetOverviewBufferEx(h, &rows, &pixels);
    ASSERT_NE(overview, nullptr);
    // The call returns the design's 6 rows and 8 pixels here, not the overview's side length of 3.
    EXPECT_EQ(rows, 6u);
    EXPECT_EQ(pixels, 8u);
    EXPECT_EQ(std::vector<uint8_t>(overview->GetData(), overview->GetData() + picture.size()), picture);
}

TEST_F(TaggedTest, ChangedSpeedOfScreenTwoIsKept)
{
    WriteDesignFile("C:\\E.D08", TwoScreens().Bytes());
    HTRV h = TRVFILE_GetHandle("C:\\E.D08");
    ASSERT_EQ(TRVFILE_OpenTRVEx(h, 0, 0), 1);
    // The index is a bit mask, and 2 selects screen 2 alone.
    TRVFILE_SetSchablonenindexEx(h, 2);
    std::vector<std::vector<uint8_t>> rows;
    for (DWORD r = 0; r < 6; ++r)
        rows.push_back(Row(h, r, 1));
    // Screen 2 maps indexes 20 and 21 to 40 and 50 and every other pixel to 255.
    for (DWORD r = 0; r < 6; ++r)
        for (DWORD c = 0; c < 8; ++c) {
            const int index = 9 + static_cast<int>((r + c) % 14);
            EXPECT_EQ(rows[r][c], index == 20 ? 40 : index == 21 ? 50 : 255);
        }
    // The new speed goes into the parameter set of the screen that is current, so screen 2 must be
    // selected before this.
    TRVFILE_SetParameter(h, 25, 8.0, WORD{1});
    EXPECT_EQ(Kgv(h, 25), 8.0);
    // There is no explicit header write in this test. Closing has to bring the changed parameter
    // into the file.
    ASSERT_EQ(TRVFILE_CloseTRVStruct(h, nullptr), 1);

    h = TRVFILE_GetHandle("C:\\E.D08");
    ASSERT_EQ(TRVFILE_OpenTRVEx(h, 0, 0), 1);
    // Screen 1 is current after opening and must still have its own speed, so the change went only
    // to screen 2's record.
    EXPECT_EQ(Kgv(h, 25), 5.0);
    TRVFILE_SetSchablonenindexEx(h, 2);
    EXPECT_EQ(Kgv(h, 25), 8.0);
    // Writing the parameters must not have touched the rows or screen 2's mask values.
    for (DWORD r = 0; r < 6; ++r)
        EXPECT_EQ(Row(h, r, 1), rows[r]);
}

// The fuzz seeds are fixtures: each committed seed is rebuilt here.
std::vector<std::pair<std::string, std::vector<uint8_t>>> TaggedSeeds()
{
    std::vector<std::pair<std::string, std::vector<uint8_t>>> seeds;
    // A seed is one byte for the kind of file, followed by the bytes of the file itself.
    const auto add = [&](const std::string& name, uint8_t kind, const TaggedFixture& f) {
        std::vector<uint8_t> bytes{kind};
        const std::vector<uint8_t> file = f.Bytes();
        bytes.insert(bytes.end(), file.begin(), file.end());
        seeds.emplace_back(name, bytes);
    };
    // The kind byte is the position in this list, so changing the order would change every seed
    // built in the loop below.
    const char* extensions[] = {".D08", ".G08", ".D16", ".G16"};
    for (uint8_t kind = 0; kind < 4; ++kind) {
        // The odd kinds, .G08 and .G16, are big-endian with compressed rows. The even ones are
        // little-endian and plain.
        TaggedFixture f = TwoScreens(extensions[kind], kind % 2 == 1);
        f.rowSubId = kind % 2 == 1 ? 10 : 0;
        f.moreDesign = std::make_pair(int16_t{101}, std::string("Seed text"));
        // Adding 1 skips the dot, so kind 0 ends up as d08_screens.bin after the change to lower
        // case.
        std::string name = extensions[kind] + 1;
        for (char& c : name)
            c = static_cast<char>(std::tolower(c));
        add(name + "_screens.bin", kind, f);
    }
    // This seed brings together what the four others lack: an overview, an overlay, a plotter
    // record and a second design with a mask image, all in big-endian order.
    TaggedFixture full = TwoScreens(".D08", true);
    std::vector<uint8_t> picture(4 * 4 * 4, 77);
    full.overview = std::make_pair(int32_t{4}, picture);
    testing_support::TaggedOverlayFixture o;
    o.screens = {1, 2};
    // Index 11 belongs to screen 1 and index 20 to screen 2, so the overlay touches a used entry
    // of each.
    o.indexes = {11, 20};
    o.mixing = {100, 7, 60, 90};
    o.raw = {0, 0, 2, 1};
    full.overlays = {o};
    full.screens[2].plotter = TaggedParameterFixture{};
    full.screens[2].plotter->subId = 10;
    testing_support::TaggedDesignFixture mask = full.designs[0];
    mask.image = true;
    mask.imageSubId = 10;
    mask.maskColor = std::make_pair(int32_t{3}, std::vector<int16_t>{1, 2});
    for (int r = 0; r < 6; ++r)
        mask.imageRows.push_back({0, 1, 2, 3, 4, 5, 0, 1});
    full.designs.push_back(mask);
    add("d08_overlay_mask_mm.bin", 0, full);
    return seeds;
}

TEST(TaggedSeeds, CommittedSeedsAreTheFixtures)
{
    const std::filesystem::path folder = TRVFLE32_TAGGED_CORPUS;
    // The variable only has to be set, its value does not matter. In that mode the seeds are
    // written and nothing is compared.
    const bool rewrite = std::getenv("TARVO_REWRITE_SEEDS") != nullptr;
    for (const auto& [name, bytes] : TaggedSeeds()) {
        const std::filesystem::path path = folder / name;
        if (rewrite) {
            // The folder may not exist yet, and opening an output stream does not create it.
            std::filesystem::create_directories(folder);
            std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                        static_cast<std::streamsize>(bytes.size()));
            continue;
        }
        std::ifstream in(path, std::ios::binary);
        ASSERT_TRUE(in) << path << " is missing: run the test with TARVO_REWRITE_SEEDS=1";
        // The extra parentheses around the first iterator keep the line from being parsed as a
        // function declaration.
        const std::vector<uint8_t> stored((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Comparing to a bool keeps gtest from printing two whole files when they differ.
        EXPECT_EQ(stored == bytes, true) << path << " differs from its fixture";
    }
}

}  // namespace
