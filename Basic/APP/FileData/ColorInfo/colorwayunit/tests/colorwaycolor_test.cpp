// The colour record of a colourway: its defaults, its picture list operations, its record in
// both layouts, and the load rules (the own archive, version-100 lists from the screen info).
#include <gtest/gtest.h>

#include "Basic/APP/FileData/ColorInfo/colorwayunit/ColorwayColor.h"
#include "Basic/APP/FileData/ColorInfo/colorwayunit/tests/ColorwayTestSupport.h"
#include "Basic/APP/coreio/BinFileArchiver.h"
#include "testing/fwhost/FakePattern.h"
#include "platform/com/TaskMem.h"

// It has to stand in the global namespace, where _UIModelProperties is: the comparison inside
// std::vector finds it through its argument types, and would miss it in the unnamed namespace
// below.
static bool operator==(const _UIModelProperties& a, const _UIModelProperties& b)
{
    return a.usPackageNr == b.usPackageNr && a.eToggleStatus == b.eToggleStatus &&
           a.eSelectedStatus == b.eSelectedStatus;
}

namespace {

using namespace colorwaytest;

using Pictures = std::vector<_UIModelProperties>;
// The entry a new record starts with. It is also the whole list expected where a load takes no
// list from the file or the screen info.
const _UIModelProperties kPackage0 = {0, SelectStatus_On, SelectStatus_On};

// CColorwayColor is called directly here, so its failures arrive as exceptions and not as
// HRESULTs. The name is qualified because colorwaytest also has an ErrorOf, which reads the error
// record of an object. The result is 0 when nothing is thrown.
template <class Body>
int ErrorThrown(Body&& body)
{
    return tagfile_test::ErrorOf(body);
}

// A current-layout colour record (version `version`) at 0 with the given list, followed by a
// default base colour record.
Bytes StoredColour(int16_t version, const Pictures& pictures, bool intel = true)
{
    // 50 is the sub ID, found as 0x32 in the saved header. The sequence and next position set
    // below are recognisable values that the load tests look for.
    CColorwayColor colour(50, version);
    colour.SetSequenceNr(3);
    colour.SetNextColorPosition(0x1234);
    colour.SetScreenProperties(static_cast<uint16_t>(pictures.size()), pictures.data());
    MemoryArchive archive(intel);
    colour.SaveTagObj(&archive);
    Bytes bytes = ReadAll(archive);
    // Offset 4, after the main ID and the sub ID, is the low byte of the version in Intel order.
    bytes[4] = static_cast<uint8_t>(version);
    return bytes;
}

// Loads the bytes at 0 into a record of screen `screen` that holds `pattern` (may be null); the
// archive used is `archive` when given.
struct LoadResult {
    int error;
    Pictures pictures;
    uint16_t sequence;
    uint64_t next;
};
// The record starts at version 101 in the current layout, so version-100 behaviour can only come
// from the bytes. A pattern that is not null must be a FakePattern, because it is cast to one.
LoadResult Load(const Bytes& bytes, int16_t screen, IPattern* pattern, bool ownArchive, bool intel = true)
{
    MemoryArchive archive(intel);
    tagfile_test::Append(archive, bytes);
    CComPtr<FakePattern> fake;
    CColorwayColor colour(50, 101, screen);
    colour.SetPattern(pattern);
    if (pattern) {
        // The pattern names either this very archive as its own or none, and that is what decides
        // how the load treats the selections. It must be set before the load.
        static_cast<FakePattern*>(pattern)->archiver = ownArchive ? static_cast<void*>(&archive) : nullptr;
    }
    const int error = ErrorThrown([&] { colour.LoadTagObjFrom(&archive, 0); });
    return {error, colour.Pictures(), colour.GetSequenceNr(), colour.GetNextColorPosition()};
}

TEST(ColorwayColor, NewRecordIsTheBlotchWithPackageZero)
{
    ColorwayScope scope;
    CColorwayColor colour(50, 101);
    EXPECT_EQ(colour.GetSequenceNr(), 0);
    EXPECT_EQ(colour.GetScreenNr(), -1);
    EXPECT_EQ(colour.GetNextColorPosition(), 0u);
    EXPECT_EQ(colour.Pictures(), Pictures{kPackage0});
    // The body is 20 bytes plus 10 for each picture, so one entry gives 30. The older layout has a
    // fixed 28 bytes and no list.
    EXPECT_EQ(colour.GetSavedBytes(), 30u);
    colour.UpdateMainID(0);
    EXPECT_EQ(colour.GetSavedBytes(), 28u);

    // With a screen number the sequence number starts as that screen; without one the record is
    // the blotch, with screen -1 and sequence 0.
    CColorwayColor screen(50, 101, 4);
    EXPECT_EQ(screen.GetSequenceNr(), 4);
    EXPECT_EQ(screen.GetScreenNr(), 4);
}

TEST(ColorwayColor, PictureListOperations)
{
    ColorwayScope scope;
    CColorwayColor colour(50, 101);
    colour.AddScreenToPackage(2);
    // Adding a package twice throws, while removing one that is not in the list does nothing.
    EXPECT_EQ(ErrorThrown([&] { colour.AddScreenToPackage(2); }), 4334);
    colour.RemoveScreenFromPackage(7);
    EXPECT_EQ(colour.Pictures(), (Pictures{kPackage0, {2, SelectStatus_On, SelectStatus_On}}));

    _ESelectStatus status = SelectStatus_On;
    EXPECT_TRUE(colour.SetToggleStatus(2, SelectStatus_Ignore));
    EXPECT_FALSE(colour.SetToggleStatus(5, SelectStatus_Ignore));
    // For an unknown package the getter returns false but still writes Off; the variable started
    // as On, so the write is visible.
    EXPECT_FALSE(colour.GetToggleStatus(5, &status));
    EXPECT_EQ(status, SelectStatus_Off);
    EXPECT_TRUE(colour.SetSelectedStatus(0, SelectStatus_Off));
    EXPECT_TRUE(colour.GetSelectedStatus(0, &status));
    EXPECT_EQ(status, SelectStatus_Off);

    colour.ReplacePackageNr(2, 9);
    // Replacing a package that is not in the list changes nothing and adds nothing.
    colour.ReplacePackageNr(4, 1);
    uint16_t count = 0;
    _UIModelProperties* list = nullptr;
    colour.GetScreenProperties(&count, &list);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(Pictures(list, list + count),
              (Pictures{{0, SelectStatus_On, SelectStatus_Off}, {9, SelectStatus_Ignore, SelectStatus_On}}));
    // The list is a copy allocated for the caller, who frees it with CoTaskMemFree.
    CoTaskMemFree(list);

    colour.RemoveScreenFromPackage(0);
    colour.RemoveScreenFromPackage(9);
    // This marker is no real address and must not be freed. Callers have to go by the count, as
    // the pointer keeps its old value when the list is empty.
    list = reinterpret_cast<_UIModelProperties*>(0x1);
    colour.GetScreenProperties(&count, &list);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(list, reinterpret_cast<_UIModelProperties*>(0x1)) << "not written for an empty list";
}

TEST(ColorwayColor, RecordLayoutsAndTheBaseColourAfterThem)
{
    ColorwayScope scope;
    const Bytes current = StoredColour(101, {kPackage0, {2, SelectStatus_Off, SelectStatus_Ignore}});
    // Header 14, body 20 + 2 * 10 = 40, then the base colour with its own 14-byte header and
    // 256-byte body. It therefore starts at 54, the position checked below.
    ASSERT_EQ(current.size(), 14u + 40u + 14u + 256u);
    EXPECT_EQ(Slice(current, 0, 14), Concat({{0x64, 0x40, 0x32, 0x00, 0x65, 0x00}, Le(40, 8)}));
    EXPECT_EQ(Slice(current, 14, 2), Le(3, 2));
    EXPECT_EQ(Slice(current, 16, 8), Le(54, 8)) << "base colour position";
    EXPECT_EQ(Slice(current, 24, 8), Le(0x1234, 8));
    EXPECT_EQ(Slice(current, 32, 2), Le(2, 2));
    // The second picture: package in 2 bytes, then the toggle and the selected status in 4 bytes
    // each.
    EXPECT_EQ(Slice(current, 44, 10), Concat({Le(2, 2), Le(0, 4), Le(2, 4)}));
    EXPECT_EQ(Slice(current, 54, 2), (Bytes{0x64, 0x40})) << "the base colour follows";

    CColorwayColor colour(50, 101);
    colour.SetNextColorPosition(500);
    colour.UpdateMainID(0);
    MemoryArchive archive;
    colour.SaveTagObj(&archive);
    const Bytes older = ReadAll(archive);
    ASSERT_EQ(older.size(), 10u + 28u + 10u + 119u);
    EXPECT_EQ(Slice(older, 0, 10), Concat({{0x64, 0x00, 0x32, 0x00, 0x65, 0x00}, Le(28, 4)}));
    EXPECT_EQ(Slice(older, 10 + 14, 4), Le(38, 4)) << "base colour position";
    // This layout also holds the colour's XYZ in the record itself, here the white in hundredths,
    // ahead of the next position.
    EXPECT_EQ(Slice(older, 10 + 18, 6), (Bytes{0x09, 0x25, 0x10, 0x27, 0xEA, 0x29}));
    EXPECT_EQ(Slice(older, 10 + 24, 4), Le(500, 4));
    EXPECT_EQ(Slice(older, 38, 6), (Bytes{0x64, 0x00, 0x0A, 0x00, 0x64, 0x00})) << "a version-100 base colour";

    CColorwayColor back(50, 101);
    back.UpdateMainID(0);
    archive.Seek(0, 0, false);
    back.LoadTagObjFrom(&archive, 0);
    EXPECT_EQ(back.GetNextColorPosition(), 500u);
    EXPECT_EQ(back.Pictures(), Pictures{kPackage0}) << "the older layout stores no list";
}

TEST(ColorwayColor, OwnArchiveTurnsSelectionsOnAndOthersKeepThem)
{
    ColorwayScope scope;
    CComPtr<FakePattern> pattern = FakePattern::Make(3);
    const Pictures stored = {{0, SelectStatus_Ignore, SelectStatus_Off},
                             {2, SelectStatus_Off, SelectStatus_Ignore},
                             {2, SelectStatus_On, SelectStatus_Off}};
    const Bytes bytes = StoredColour(101, stored);

    LoadResult own = Load(bytes, 1, pattern, true);
    ASSERT_EQ(own.error, 0);
    // From the pattern's own archive each selected status becomes On. A toggle of Ignore becomes
    // On too, while a toggle of Off stays Off.
    EXPECT_EQ(own.pictures, (Pictures{{0, SelectStatus_On, SelectStatus_On},
                                      {2, SelectStatus_Off, SelectStatus_On},
                                      {2, SelectStatus_On, SelectStatus_On}}));
    // The record was made for screen 1 and so began with sequence 1; the stored 3 replaces it.
    EXPECT_EQ(own.sequence, 3);
    EXPECT_EQ(own.next, 0x1234u);

    LoadResult other = Load(bytes, 1, pattern, false);
    ASSERT_EQ(other.error, 0);
    EXPECT_EQ(other.pictures, stored) << "duplicates are kept as stored";

    LoadResult released = Load(bytes, 1, nullptr, false);
    ASSERT_EQ(released.error, 0) << "a record without its pattern loads as from another archive";
    EXPECT_EQ(released.pictures, stored);
}

TEST(ColorwayColor, Version100ListsComeFromTheScreenInfo)
{
    ColorwayScope scope;
    CComPtr<FakePattern> pattern = FakePattern::Make(3);
    pattern->screenInfo->involved[0] = {1, 2};
    pattern->screenInfo->involved[2] = {0, 2};
    // Package 7 is stored but must not appear in any result, which shows that the list of a
    // version-100 record is ignored.
    const Bytes bytes = StoredColour(100, {{7, SelectStatus_Off, SelectStatus_Off}});
    // Screen 0 and the blotch get package 0 alone, although the fake holds {1, 2} under 0. Only
    // screen 2 takes its packages, 0 and 2, from the screen info, each switched on and selected.
    EXPECT_EQ(Load(bytes, 0, pattern, false).pictures, Pictures{kPackage0});
    EXPECT_EQ(Load(bytes, -1, pattern, false).pictures, Pictures{kPackage0});
    EXPECT_EQ(Load(bytes, 2, pattern, false).pictures,
              (Pictures{kPackage0, {2, SelectStatus_On, SelectStatus_On}}));
}

TEST(ColorwayColor, BadRecordsAreRefused)
{
    ColorwayScope scope;
    Bytes tooMany = StoredColour(101, {kPackage0});
    // 255 pictures would need 20 + 255 * 10 = 2570 bytes.
    tooMany[14 + 18] = 0xFF;  // n = 255 in a 30-byte body
    Bytes shortBody = StoredColour(101, {kPackage0});
    // 18 bytes end just before the picture count, so even the fixed part of 20 bytes is
    // incomplete.
    shortBody[6] = 18;
    Bytes foreignColour = StoredColour(101, {kPackage0});
    // The position was 44, which is 14 + 30; clearing its low byte makes it 0, where a record
    // exists but has the wrong sub ID. Hence the error differs from that of a bad length.
    foreignColour[14 + 2] = 0;  // the base colour position points at this record (sub ID 50)
    for (const auto& [name, bytes, error] :
         {std::tuple{"list beyond the length", tooMany, 0x1044}, std::tuple{"short body", shortBody, 0x1044},
          std::tuple{"base colour position at a foreign record", foreignColour, 0x1026}}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Load(bytes, 1, nullptr, false).error, error);
    }
}

}  // namespace
