// The colour info's record chain: its bytes in both layouts and byte orders, the order of the
// sub-records, a save behind other records, and crafted records that must be refused.
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "Basic/APP/FileData/ColorInfo/colorinfounit/tests/ColorInfoTestSupport.h"
#include "platform/utilities/IdTable.h"

namespace colorinfotest {
namespace {

// A base other than 0 tells archive positions from offsets within the record. The first colourway
// lies at offset 46, so its stored position has to be 66.
constexpr uint64_t kAt = 20;  // where the colour info is written, behind other bytes

// Saves the colour info at kAt (or `at`) of a fresh archive; the bytes from there on.
Bytes SaveAt(IColorInfo* which, MemoryArchive& archive, uint64_t at = kAt)
{
    // The filler is non-zero, so a field wrongly read from in front of the record does not pass
    // for an empty one.
    Bytes filler(at, 0xEE);
    archive.SaveBuffer(reinterpret_cast<const char*>(filler.data()), static_cast<UINT>(filler.size()));
    EXPECT_EQ(TagOf(which)->SaveTagObj_COM(&archive), S_OK) << ErrorOf(which);
    const Bytes all = ReadAll(archive);
    // Index 0 of the result is the first byte of the record header. Positions stored in the record
    // still count from the start of the archive, so one of them is an index here only after `at`
    // is subtracted.
    return Bytes(all.begin() + static_cast<long>(at), all.end());
}

using ColorInfoRecord = ColorInfoTest;

// Pins the bytes of a colour info that has just been made, which holds one colourway, no screens
// and no masks. The current layout is checked first, because the second half switches the same
// object to the older one and does not switch it back.
TEST_F(ColorInfoRecord, NewColourInfoWritesItsBytesInBothLayoutsAndLoadsBack)
{
    for (bool intel : {true, false}) {
        SCOPED_TRACE(intel ? "Intel" : "Motorola");
        MemoryArchive archive(intel);
        const Bytes saved = SaveAt(colorInfo, archive);
        // The sizes add up as 46 bytes for the colour info, 113 for its colourway, 44 for the
        // colour record and 270 for the base colour, 473 in all. The offsets 46, 159 and 203 used
        // below are the running sums.
        ASSERT_EQ(saved.size(), 473u);
        const Bytes expected = [&] {
            // The header takes 14 bytes: main ID, sub ID, version 0x65 and an 8-byte length of
            // 0x20. The 32-byte body has three 2-byte numbers, three 8-byte positions at offsets
            // 6, 14 and 22, and the count of picture entries at 30. The positions of the screen
            // and mask headers are 0 here because there are none.
            Bytes b = colorwaytest::Concat({Le(0x40C8, 2, intel), Le(0, 2, intel), Le(0x65, 2, intel),
                                            Le(0x20, 8, intel), Le(0, 2, intel), Le(1, 2, intel), Le(0, 2, intel),
                                            Le(0, 8, intel), Le(kAt + 46, 8, intel), Le(0, 8, intel),
                                            Le(0, 2, intel)});
            return b;
        }();
        EXPECT_EQ(Slice(saved, 0, 46), expected);
        // The colourway's first-colour position (body offset 82) and the colour record's
        // base-colour position.
        EXPECT_EQ(ReadU64(saved, 46 + 14 + 82, intel), kAt + 159);
        const Bytes colour = Slice(saved, 159, 203 - 159);
        // Looks for the position 223 at each offset of the 44-byte colour record, so the test does
        // not depend on where in that record the field lies. The bound i + 8 keeps the 8-byte read
        // inside the slice.
        bool found = false;
        for (size_t i = 0; i + 8 <= colour.size() && !found; ++i)
            found = ReadU64(colour, i, intel) == kAt + 203;
        EXPECT_TRUE(found) << "no base-colour position in the colour record";
        ULONGLONG deep = 0;
        ASSERT_EQ(TagOf(colorInfo)->GetDeepSavedBytes_COM(&deep), S_OK);
        // The deep size counts the body and the sub-records with their headers, but not the colour
        // info's own 14-byte header: 459 bytes.
        EXPECT_EQ(deep, 473u - 14u);

        CComPtr<IColorInfo> loaded = Make(pattern);
        others.push_back(loaded);
        ASSERT_EQ(TagOf(loaded)->LoadTagObjFrom_COM(&archive, kAt), S_OK) << ErrorOf(loaded);
        EXPECT_EQ(Colorways(loaded), 1);
        EXPECT_EQ(Screens(loaded), 0);
    }

    // Both passes share one pattern whose log is not cleared between them. The load in the first
    // pass brings the count of SetNrOfPackages(1) to 1 and the second to 2, which is why the last
    // check depends on the byte order.
    for (bool intel : {true, false}) {
        SCOPED_TRACE(intel ? "older, Intel" : "older, Motorola");
        // The main ID selects the layout, so it has to change before the save. The call on the
        // colour info alone is enough: the colourway behind it is expected in its older form too.
        ASSERT_EQ(TagOf(colorInfo)->UpdateMainID_COM(0), S_OK);
        MemoryArchive archive(intel);
        const Bytes saved = SaveAt(colorInfo, archive);
        ASSERT_EQ(saved.size(), 335u);
        // The length field has 4 bytes here, which makes the header 10 bytes long, and the body
        // has 0x22 = 34. The colourway therefore follows at offset 44, and its position is stored
        // in 4 bytes as 64.
        const Bytes expected = colorwaytest::Concat(
            {Le(0xC8, 2, intel), Le(0, 2, intel), Le(0x65, 2, intel), Le(0x22, 4, intel), Le(1, 2, intel),
             Le(0, 2, intel), Le(0x82, 2, intel), Le(0, 4, intel), Le(kAt + 44, 4, intel), Bytes(20, 0)});
        EXPECT_EQ(Slice(saved, 0, 44), expected);
        const Bytes colorway = colorwaytest::Concat(
            {Le(0x258, 2, intel), Le(10, 2, intel), Le(100, 2, intel), Le(0x72, 4, intel)});
        EXPECT_EQ(Slice(saved, 44, 10), colorway);

        CComPtr<IColorInfo> loaded = Make(pattern);
        others.push_back(loaded);
        // The reading object has to be set to the older layout as well before it loads; a new one
        // starts with the current layout.
        ASSERT_EQ(TagOf(loaded)->UpdateMainID_COM(0), S_OK);
        ASSERT_EQ(TagOf(loaded)->LoadTagObjFrom_COM(&archive, kAt), S_OK) << ErrorOf(loaded);
        EXPECT_EQ(Colorways(loaded), 1);
        // The older layout sets one package.
        EXPECT_EQ(std::count(pattern->log.begin(), pattern->log.end(), "SetNrOfPackages(1)"), intel ? 1 : 2);
    }
}

// Fixture for records with a full chain. After Fill a colour info has three colourways, two
// screens and one mask, and the counts expected in the tests below rest on that.
class ColorInfoChain : public ColorInfoTest {
protected:
    // The two named colourways come behind the one a new colour info already has, so "One" has
    // index 1 and "Two" index 2. A failed ASSERT leaves only this function and the calling test
    // runs on.
    void Fill(IColorInfo* which)
    {
        COmbraBSTR one(u"One"), two(u"Two");
        ASSERT_EQ(which->AddColorway(one), S_OK) << ErrorOf(which);
        ASSERT_EQ(which->AddColorway(two), S_OK) << ErrorOf(which);
        AddScreen(which, 0x112233);
        AddScreen(which, 0x445566);
        ASSERT_EQ(which->AddMask(FALSE, ModelType_Mask, 0, -1), S_OK) << ErrorOf(which);
    }
    // The record header's main ID at that position of the whole archive.
    static int16_t MainIdAt(const Bytes& all, uint64_t at) { return static_cast<int16_t>(ReadU16(all, at)); }
    // Asks the live object for its ID, so the tests can compare a record in the archive with the
    // object it was saved from without fixed numbers.
    static int16_t MainIdOf(IUnknown* sub)
    {
        short id = 0;
        TagOf(sub)->GetMainID_COM(&id);
        return id;
    }
};

// Follows the stored positions through the raw bytes, compares the main ID found at each with that
// of the live sub-object, and only then loads the archive into a second colour info.
TEST_F(ColorInfoChain, PositionsVisitEverySubRecordInOrderAndTheCountsLoadBack)
{
    Fill(colorInfo);
    MemoryArchive archive;
    const Bytes saved = SaveAt(colorInfo, archive);
    const Bytes all = ReadAll(archive);
    // 14 skips the record header; 6, 14 and 22 are the body offsets of the positions of the screen
    // header, the first colourway and the mask header.
    const uint64_t screens = ReadU64(saved, 14 + 6), first = ReadU64(saved, 14 + 14), masks = ReadU64(saved, 14 + 22);
    EXPECT_EQ(screens, kAt + 14 + 32);

    CComPtr<IScreenInfoHeader> screenHeader;
    CComPtr<IMaskInfoHeader> maskHeader;
    colorInfo->GetScreenInfoHeader(&screenHeader);
    colorInfo->GetMaskInfoHeader(&maskHeader);
    EXPECT_EQ(MainIdAt(all, screens), MainIdOf(screenHeader));
    std::vector<uint64_t> chain;
    // Each colourway holds the position of the next one at body offset 90, and 0 ends the chain.
    // The walk stops after four entries, so a chain that is too long or runs in a circle fails the
    // size check below instead of looping forever.
    for (uint64_t at = first; at != 0 && chain.size() < 4; at = ReadU64(all, at + 14 + 90))
        chain.push_back(at);
    ASSERT_EQ(chain.size(), 3u);
    for (size_t i = 0; i < chain.size(); ++i) {
        CComPtr<IColorwayHeader> colorway;
        colorInfo->GetColorwayHeader(static_cast<USHORT>(i), &colorway);
        EXPECT_EQ(MainIdAt(all, chain[i]), MainIdOf(colorway)) << "colourway " << i;
    }
    // The records lie in the archive in the order screen header, colourways by index, mask header.
    EXPECT_TRUE(screens < chain[0] && chain[0] < chain[1] && chain[1] < chain[2] && chain[2] < masks);
    EXPECT_EQ(MainIdAt(all, masks), MainIdOf(maskHeader));
    ULONGLONG deep = 0;
    ASSERT_EQ(TagOf(colorInfo)->GetDeepSavedBytes_COM(&deep), S_OK);
    EXPECT_EQ(deep, saved.size() - 14);

    CComPtr<IColorInfo> loaded = Make(pattern);
    others.push_back(loaded);
    ASSERT_EQ(TagOf(loaded)->LoadTagObjFrom_COM(&archive, kAt), S_OK) << ErrorOf(loaded);
    EXPECT_EQ(Colorways(loaded), 3);
    EXPECT_EQ(Screens(loaded), 2);
    EXPECT_EQ(Masks(loaded), 1);
    EXPECT_EQ(NameOf(loaded, 1), u"One");
    EXPECT_EQ(NameOf(loaded, 2), u"Two");
    ExpectNumbersFollowIndexes(loaded);
}

// Saves at position 500 while the pattern refers to a second archive that is still empty. A
// position taken from that one would fall below the range checked here.
TEST_F(ColorInfoChain, ASaveBehindOtherRecordsPointsIntoItsOwnArchive)
{
    Fill(colorInfo);
    // The pattern's main archive is another one: the positions must come from the tag archive.
    MemoryArchive mainFile;
    pattern->archiver = &mainFile;
    MemoryArchive tagFile;
    const Bytes saved = SaveAt(colorInfo, tagFile, 500);
    const uint64_t end = 500 + saved.size();
    for (size_t field : {6u, 14u, 22u}) {
        const uint64_t at = ReadU64(saved, 14 + field);
        // The fixed part of the colour info takes 46 bytes, so the nearest place for a sub-record
        // is 546. The upper bound is the end of the saved data.
        EXPECT_GE(at, 500u + 46u);
        EXPECT_LT(at, end);
    }
    CComPtr<IColorInfo> loaded = Make(pattern);
    others.push_back(loaded);
    ASSERT_EQ(TagOf(loaded)->LoadTagObjFrom_COM(&tagFile, 500), S_OK) << ErrorOf(loaded);
    EXPECT_EQ(Colorways(loaded), 3);
    EXPECT_EQ(Screens(loaded), 2);
    EXPECT_EQ(Masks(loaded), 1);
    EXPECT_EQ(NameOf(loaded, 2), u"Two");
}

// Damages one saved record in a different way for each case and checks that the load fails with
// the code that belongs to that kind of damage.
TEST_F(ColorInfoChain, CraftedRecordsAreRefusedWithTheirCodes)
{
    Fill(colorInfo);
    MemoryArchive archive;
    const Bytes saved = SaveAt(colorInfo, archive);
    Bytes all = ReadAll(archive);
    const uint64_t first = ReadU64(saved, 14 + 14);
    // The next-colourway field at body offset 90 is read twice to reach the third colourway. The
    // cases need these positions to cut the chain short or to bend it back to its start.
    const uint64_t second = ReadU64(all, first + 14 + 90);
    const uint64_t third = ReadU64(all, second + 14 + 90);
    // Index into the whole archive, not into `saved`: 20 + 14 = 34 is the first body byte of the
    // colour info.
    const size_t body = kAt + 14;

    struct Case {
        const char* what;
        std::function<void(Bytes&)> craft;
        int error;
    };
    // Body offset 2 holds the colourway count, 3 in the intact record, and offset 4 the index of
    // the current colourway. A count that disagrees with the chain and an index outside it give
    // 4283, data outside its bounds gives 0x1044, and a position that leads to a record of another
    // kind gives 0x1026.
    const std::vector<Case> cases = {
        {"count 2, chain of 3", [&](Bytes& b) { Patch(b, body + 2, 2, 2); }, 4283},
        {"count 3, chain of 2", [&](Bytes& b) { Patch(b, second + 14 + 90, 0, 8); }, 4283},
        {"count 3, cyclic chain", [&](Bytes& b) { Patch(b, third + 14 + 90, first, 8); }, 4283},
        {"count 0", [&](Bytes& b) { Patch(b, body + 2, 0, 2); }, 4283},
        {"current colourway 5", [&](Bytes& b) { Patch(b, body + 4, 5, 2); }, 4283},
        {"1000 picture entries in a 32-byte body",
         [&](Bytes& b) {
             // Sets the header's length field to the 32 bytes of the fixed part, so the body ends
             // right behind the entry count and has no room for the 1000 entries claimed.
             Patch(b, kAt + 6, 32, 8);
             Patch(b, body + 30, 1000, 2);
         },
         0x1044},
        {"screen header position past the end", [&](Bytes& b) { Patch(b, body + 6, 1u << 30, 8); }, 0x1044},
        {"colourway position at a foreign record", [&](Bytes& b) { Patch(b, body + 14, kAt, 8); }, 0x1026},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case starts from a fresh copy of the intact bytes, so the code it expects comes
        // from its own damage alone.
        Bytes crafted = all;
        c.craft(crafted);
        MemoryArchive input;
        WriteAll(input, crafted);
        CComPtr<IColorInfo> loaded = Make(pattern);
        others.push_back(loaded);
        // The return value is the same E_FAIL for each case; the specific code has to be read from
        // the object that failed.
        EXPECT_EQ(TagOf(loaded)->LoadTagObjFrom_COM(&input, kAt), E_FAIL);
        EXPECT_EQ(ErrorOf(loaded), c.error) << WhereOf(loaded);
    }
}

TEST_F(ColorInfoChain, PictureEntriesFollowTheVersionAndTheOwnArchiveRule)
{
    // The second member of an entry is its toggle state and the third its selected state. Each
    // state is Ignore in one entry and Off in the other, so the two loads below show what becomes
    // of both values.
    _UIModelProperties entries[2] = {{0, SelectStatus_Ignore, SelectStatus_Off}, {1, SelectStatus_Off, SelectStatus_Ignore}};
    ASSERT_EQ(colorInfo->SetPictureProperties(2, entries), S_OK);
    MemoryArchive archive;
    SaveAt(colorInfo, archive);

    auto load = [&](MemoryArchive& from) {
        CComPtr<IColorInfo> loaded = Make(pattern);
        others.push_back(loaded);
        EXPECT_EQ(TagOf(loaded)->LoadTagObjFrom_COM(&from, kAt), S_OK) << ErrorOf(loaded);
        USHORT n = 0;
        _UIModelProperties* got = nullptr;
        loaded->GetPictureProperties(&n, &got);
        // The array comes from the task allocator and belongs to the caller, so it is copied and
        // then freed. With no entries n is 0 and the vector stays empty.
        std::vector<_UIModelProperties> out(got, got + n);
        CoTaskMemFree(got);
        return out;
    };
    // From another archive the stored states stay.
    std::vector<_UIModelProperties> kept = load(archive);
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].eToggleStatus, SelectStatus_Ignore);
    EXPECT_EQ(kept[1].eSelectedStatus, SelectStatus_Ignore);
    // From the pattern's own archive every entry is selected and a toggle Ignore is On.
    pattern->archiver = &archive;
    // These are the same bytes as in the load before; only pattern->archiver differs. Entry 0
    // changes from Ignore and Off to On and On, and entry 1 keeps its toggle Off while its
    // selected state turns from Ignore to On.
    std::vector<_UIModelProperties> own = load(archive);
    ASSERT_EQ(own.size(), 2u);
    EXPECT_EQ(own[0].eToggleStatus, SelectStatus_On);
    EXPECT_EQ(own[0].eSelectedStatus, SelectStatus_On);
    EXPECT_EQ(own[1].eToggleStatus, SelectStatus_Off);
    EXPECT_EQ(own[1].eSelectedStatus, SelectStatus_On);
    pattern->archiver = nullptr;

    // A record of version 100 has no picture entries.
    Bytes all = ReadAll(archive);
    // The version is the 2-byte field at header offset 4, and the save wrote 101 there. The bytes
    // of the entries remain in the archive, so an empty result shows that the version alone
    // decides whether they are read.
    Patch(all, kAt + 4, 100, 2);
    MemoryArchive older;
    WriteAll(older, all);
    EXPECT_TRUE(load(older).empty());
}

// Saves and loads a filled design in the older layout: the colourways and screens come back, the
// mask does not.
TEST_F(ColorInfoChain, TheOlderLayoutLoadsNoMasks)
{
    Fill(colorInfo);
    ASSERT_EQ(TagOf(colorInfo)->UpdateMainID_COM(0), S_OK);
    MemoryArchive archive;
    SaveAt(colorInfo, archive);
    CComPtr<IColorInfo> loaded = Make(pattern);
    others.push_back(loaded);
    ASSERT_EQ(TagOf(loaded)->UpdateMainID_COM(0), S_OK);
    ASSERT_EQ(TagOf(loaded)->LoadTagObjFrom_COM(&archive, kAt), S_OK) << ErrorOf(loaded);
    EXPECT_EQ(Colorways(loaded), 3);
    EXPECT_EQ(Screens(loaded), 2);
    EXPECT_EQ(Masks(loaded), 0);
    EXPECT_NE(std::find(pattern->log.begin(), pattern->log.end(), "SetNrOfPackages(1)"), pattern->log.end());
}

}  // namespace
}  // namespace colorinfotest

namespace colorinfotest {
namespace {

// The golden files of the fuzz corpus are saves of these designs: byte 0 the fuzz flags, then
// the archive. With TARVO_WRITE_GOLDEN set the files are written instead of compared.
class ColorInfoGolden : public ColorInfoChain {};

// Compares the saves of six designs byte for byte with the stored files, so a change in the
// written format shows up here. Each save is then loaded again from memory.
TEST_F(ColorInfoGolden, CorpusFilesAreTheSavesOfTheirDesigns)
{
    struct Golden {
        const char* name;
        bool intel, older, filled, pictures;
    };
    const std::vector<Golden> goldens = {
        {"new_intel", true, false, false, false},      {"new_motorola", false, false, false, false},
        {"new_older", true, true, false, false},       {"chain_intel", true, false, true, true},
        {"chain_motorola", false, false, true, true},  {"chain_older_motorola", false, true, true, false},
    };
    const bool write = std::getenv("TARVO_WRITE_GOLDEN") != nullptr;
    for (const Golden& g : goldens) {
        SCOPED_TRACE(g.name);
        CComPtr<IColorInfo> design = Make(pattern);
        others.push_back(design);
        Serve(design);
        if (g.filled)
            Fill(design);
        if (g.pictures) {
            _UIModelProperties entries[2] = {{0, SelectStatus_On, SelectStatus_Off}, {1, SelectStatus_Ignore, SelectStatus_On}};
            design->SetPictureProperties(2, entries);
        }
        // The switch comes after the design is filled, so that it finds the colourways, screens
        // and masks already in place.
        if (g.older)
            TagOf(design)->UpdateMainID_COM(0);
        MemoryArchive archive(g.intel);
        ASSERT_EQ(TagOf(design)->SaveTagObj_COM(&archive), S_OK) << WhereOf(design);
        // Bit 0 stands for Motorola byte order and bit 1 for the older layout: "new_intel" starts
        // with 0, "new_older" with 2 and "chain_older_motorola" with 3.
        Bytes file{static_cast<uint8_t>((g.intel ? 0 : 1) | (g.older ? 2 : 0))};
        const Bytes saved = ReadAll(archive);
        file.insert(file.end(), saved.begin(), saved.end());
        const std::string path = std::string(TARVO_COLORINFO_CORPUS) + "/" + g.name;
        if (write) {
            std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()),
                                                         static_cast<std::streamsize>(file.size()));
            // In write mode neither the comparison nor the load back takes place.
            continue;
        }
        std::ifstream in(path, std::ios::binary);
        // The extra parentheses around the first iterator keep this from being parsed as a
        // function declaration. A file that cannot be opened gives no bytes, so the comparison
        // fails.
        const Bytes stored((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(stored, file);
        // And it loads back.
        CComPtr<IColorInfo> loaded = Make(pattern);
        others.push_back(loaded);
        if (g.older)
            TagOf(loaded)->UpdateMainID_COM(0);
        // Position 0 is right here: the flag byte is only in `file`, not in the archive.
        EXPECT_EQ(TagOf(loaded)->LoadTagObjFrom_COM(&archive, 0), S_OK) << WhereOf(loaded);
        EXPECT_EQ(Colorways(loaded), g.filled ? 3 : 1);
    }
    Serve(colorInfo);
}

}  // namespace
}  // namespace colorinfotest

namespace colorinfotest {
namespace {

class ColorInfoReload : public ColorInfoChain {};

// Loads the same archive repeatedly into one object and compares the number of live object IDs
// before and after.
TEST_F(ColorInfoReload, ALoadEndsTheSubObjectsItReplaces)
{
    Fill(colorInfo);
    MemoryArchive archive;
    ASSERT_EQ(TagOf(colorInfo)->SaveTagObj_COM(&archive), S_OK);
    CComPtr<IColorInfo> loaded = Make(pattern);
    others.push_back(loaded);
    ASSERT_EQ(TagOf(loaded)->LoadTagObjFrom_COM(&archive, 0), S_OK) << WhereOf(loaded);
    // The number is taken after the first load, since that load creates the sub-objects. Each
    // later load has to end as many objects as it makes, so three more must leave the number
    // unchanged.
    const size_t ids = OmbraIdCount();
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(TagOf(loaded)->LoadTagObjFrom_COM(&archive, 0), S_OK) << WhereOf(loaded);
    EXPECT_EQ(OmbraIdCount(), ids) << "objects of an earlier load are still alive";
}

}  // namespace
}  // namespace colorinfotest
