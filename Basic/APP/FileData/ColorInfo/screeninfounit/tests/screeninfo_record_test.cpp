// The screen's record: the bytes of both forms, loads of each, the move from the older form to
// the 64-bit one, bad counts and positions, and a screen saved into a design file and read back.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "Basic/APP/FileData/ColorInfo/screeninfounit/tests/ScreenInfoTestSupport.h"
#include "Basic/APP/coreio/BinFileArchiver.h"
#include "Basic/APP/coreio/HeaderBinFileArchiver.h"

namespace {

using namespace screeninfotest;

// It is not zero because the positions inside a record count from the start of the archive. With
// 40 bytes in front, a position written relative to the record would be 40 too small and the
// comparisons would show it.
constexpr uint64_t kQ = 40;  // where the screen's record starts in the archive

// Reads the low byte first, so it fits only archives written in Intel order. There is no bounds
// check: b must hold at least at + 2 bytes, which is why the size is asserted or the offsets are
// taken from a saved record. The bytes FE 00 give 254.
uint16_t U16(const Bytes& b, size_t at)
{
    return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
}

uint32_t U32(const Bytes& b, size_t at)
{
    // The upper half is widened to 32 bits before the shift. Without the cast it would be promoted
    // to a signed int, and a half of 0x8000 or more would be shifted into the sign bit.
    return U16(b, at) | (static_cast<uint32_t>(U16(b, at + 2)) << 16);
}

uint64_t U64(const Bytes& b, size_t at)
{
    // As above, the cast comes before the shift, since shifting a 32-bit value by 32 is undefined.
    return U32(b, at) | (static_cast<uint64_t>(U32(b, at + 4)) << 32);
}

// An Intel archive holding kQ filler bytes.
std::unique_ptr<MemoryArchive> ArchiveAtQ(bool intel = true)
{
    auto archive = std::make_unique<MemoryArchive>(intel);
    // The filler is not zero, so a read that lands before the record does not look like an empty
    // field or a position of 0.
    const Bytes filler(kQ, 0xEE);
    archive->SaveBuffer(reinterpret_cast<const char*>(filler.data()), kQ);
    return archive;
}

// Gives all three sets of the screen values that may be output.
void MakeOutputable(CScreenInfo& screen)
{
    // The values go in first and the outputable flag last. The flag is then read back, so a set
    // that answers S_OK without taking it fails here, with its device in the message, and not
    // later as a puzzling record size.
    for (int device : {0, 1, 2}) {
        CComPtr<IOutputParam> set = SetOf(screen, device);
        EXPECT_EQ(set->SetDefaultFromRawData(), S_OK);
        EXPECT_EQ(set->SetRepeatsInCircumference(1), S_OK);
        if (device != DevicePlotter) {  // the plot set works its circumference out itself
            EXPECT_EQ(set->SetCircumference(640), S_OK);
        }
        EXPECT_EQ(set->SetRepeatWidth(100), S_OK);
        EXPECT_EQ(set->SetRepeatHeight(200), S_OK);
        EXPECT_EQ(set->SetHRes(10), S_OK);
        EXPECT_EQ(set->SetVRes(10), S_OK);
        EXPECT_EQ(set->SetWidth(1600), S_OK);
        EXPECT_EQ(set->SetHeight(640), S_OK);
        EXPECT_EQ(set->SetOutputable(1), S_OK);
        USHORT outputable = 0;
        EXPECT_EQ(set->GetOutputable(&outputable), S_OK);
        EXPECT_NE(outputable, 0) << device;
    }
}

// A screen whose three sets may all be output.
std::unique_ptr<CScreenInfo> OutputableScreen(ScreenHost& host, unsigned short nr, unsigned short shades)
{
    // If Make gives no screen, the null is passed on, so a caller has to check the result before
    // using it.
    auto screen = host.Make(nr, shades, 0);
    if (screen)
        MakeOutputable(*screen);
    return screen;
}

// A failed save is added as a non-fatal failure, so the test runs on and its later size and byte
// checks fail too. The first message is the one that holds the cause.
void Save(CScreenInfo& screen, CBinFileArchiver& archive)
{
    if (int error = Thrown([&] { screen.SaveTagObj(&archive); }))
        ADD_FAILURE() << "the save fails with " << error;
}

// Gives back the error number thrown by the load, or 0 if nothing was thrown, so the tests can
// compare both good and bad loads with one value.
int Load(CScreenInfo& screen, CBinFileArchiver& archive, uint64_t position)
{
    return Thrown([&] { screen.LoadTagObjFrom(&archive, position); });
}

// A load of an older-form record: the screen expects that form's main ID, as its header sets it.
int LoadOlder(CScreenInfo& screen, CBinFileArchiver& archive, uint64_t position)
{
    // This is needed before each older load, because a successful one puts the screen back to the
    // 64-bit main ID, as OlderFormReload checks.
    screen.UpdateMainID(0);
    return Load(screen, archive, position);
}

// Builds the first six bytes of a record in Intel order: main ID, sub ID and version, two bytes
// each. BC 42 0A 00 64 00 is main ID 0x42BC, sub ID 10, version 100. The body length follows, in
// eight bytes in the 64-bit form and in four in the older one, so the bodies start 14 and 10 bytes
// after the record.
Bytes Header(uint8_t main0, uint8_t main1, uint8_t sub, uint8_t version)
{
    return Bytes{main0, main1, sub, 0, version, 0};
}

TEST(ScreenInfoRecord, TheLongFormGolden)
{
    ScreenHost host;
    auto screen = OutputableScreen(host, 3, 256);
    ASSERT_TRUE(screen);
    screen->SetName(COmbraBSTR("Cyan"));
    screen->SetOpenArea(0.375);
    screen->Protect(5, 0);
    // The count covers the screen's body and the complete set records after it, but not the
    // screen's own 14-byte header: 702 + (14 + 674) + (14 + 670) + (14 + 670) = 2758.
    EXPECT_EQ(screen->GetDeepSavedBytes(), 2758u);
    auto archive = ArchiveAtQ();
    Save(*screen, *archive);
    const Bytes all = ReadAll(*archive);
    ASSERT_EQ(all.size(), kQ + 14 + 2758);
    EXPECT_EQ(Slice(all, kQ, 6), Header(0xBC, 0x42, 0x0A, 0x64));
    // The length covers the screen's body alone, not the sets behind it. With one package entry
    // and 256 shades it is 178 + 4 for the entry, 2 * 256 for the flags and 8 for the open area,
    // which makes 702.
    EXPECT_EQ(U64(all, kQ + 6), 702u);
    const size_t body = kQ + 14;
    // Screen number 3, then 256 shades, each as a 16-bit value.
    EXPECT_EQ(Slice(all, body, 4), (Bytes{0x03, 0x00, 0x00, 0x01}));
    // The name is stored in two-byte units from offset 12. "Cyan" fills 12 to 19, so offset 20 is
    // the first unit after it.
    EXPECT_EQ(U16(all, body + 12), u'C');
    EXPECT_EQ(U16(all, body + 20), 0);  // the rest of the 20 units is zero
    // A 16-bit count of package entries, here 1, and one entry of four bytes. What follows moves
    // with the count: the flags start at 178 + 4 * 1 = 182.
    EXPECT_EQ(Slice(all, body + 176, 6), (Bytes{0x01, 0x00, 0x00, 0x00, 0x00, 0x00}));
    // By default shade 0 has flag 0 and the others have 1, in both arrays. Protect(5, 0) changes
    // the first array only, which tells the protect bytes at 182 from the mark bytes at 438.
    Bytes flags(256, 1);
    flags[0] = 0;
    Bytes protect = flags;
    protect[5] = 0;
    EXPECT_EQ(Slice(all, body + 182, 256), protect);
    EXPECT_EQ(Slice(all, body + 438, 256), flags);
    double open = 0;
    std::memcpy(&open, all.data() + body + 694, 8);
    EXPECT_EQ(open, 0.375);

    // Each set starts where the one before ends: 14 + 702 = 716, then 716 + 14 + 674 = 1404, then
    // 1404 + 14 + 670 = 2088.
    const uint64_t plot = kQ + 716, engrave = kQ + 1404, expose = kQ + 2088;
    EXPECT_EQ(Slice(all, plot, 6), Header(0x84, 0x43, 0x0A, 0x65));
    EXPECT_EQ(U64(all, plot + 6), 674u);
    EXPECT_EQ(Slice(all, engrave, 6), Header(0x84, 0x43, 0x14, 0x65));
    EXPECT_EQ(Slice(all, expose, 6), Header(0x84, 0x43, 0x1E, 0x65));
    // The screen's body holds three 8-byte archive positions, in the order plotter, engraver,
    // exposer.
    EXPECT_EQ(U64(all, body + 126), plot);
    EXPECT_EQ(U64(all, body + 134), engrave);
    EXPECT_EQ(U64(all, body + 142), expose);
    host.End(screen);
}

TEST(ScreenInfoRecord, OnlyOutputableSetsFollow)
{
    ScreenHost host;
    auto screen = OutputableScreen(host, 3, 256);
    ASSERT_TRUE(screen);
    // Two of the three sets are switched off, one on each side of the engraver, so both a leading
    // and a trailing gap are covered.
    ASSERT_EQ(SetOf(*screen, DevicePlotter)->SetOutputable(0), S_OK);
    ASSERT_EQ(SetOf(*screen, DeviceExposer)->SetOutputable(0), S_OK);
    auto archive = ArchiveAtQ();
    Save(*screen, *archive);
    const Bytes all = ReadAll(*archive);
    const size_t body = kQ + 14;
    EXPECT_EQ(U64(all, body + 126), 0u);
    // Each device keeps its slot in the body, and a set left out has position 0. The engraver's
    // record moves up to the place right behind the screen's body, where the plotter's would have
    // been.
    EXPECT_EQ(U64(all, body + 134), kQ + 716);
    EXPECT_EQ(U64(all, body + 142), 0u);
    EXPECT_EQ(Slice(all, kQ + 716, 6), Header(0x84, 0x43, 0x14, 0x65));
    // Nothing may follow the single set: its start, its header and its own stored length add up to
    // the end of the archive.
    EXPECT_EQ(all.size(), kQ + 716 + 14 + U64(all, kQ + 716 + 6));
    host.End(screen);
}

TEST(ScreenInfoRecord, OlderFormGoldens)
{
    // The older form stores steps instead of shades. Screen 0 and a two-shade screen get one step,
    // and 256 shades become 125. The flag is 0 for screen 0 and 1 for the others.
    struct Case {
        unsigned short nr;
        unsigned short shades;
        uint16_t flag;
        uint16_t steps;
    } cases[] = {{0, 256, 0, 1}, {3, 2, 1, 1}, {3, 256, 1, 125}};
    ScreenHost host;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nr * 10000 + c.shades);
        auto screen = host.Make(c.nr, c.shades, 0);
        ASSERT_TRUE(screen);
        // Both calls come before the save: the main ID selects the older form, and the version
        // ends up in its header, 102 being 0x66.
        screen->UpdateMainID(0);
        screen->SetVersion(102);
        auto archive = ArchiveAtQ();
        Save(*screen, *archive);
        const Bytes all = ReadAll(*archive);
        EXPECT_EQ(Slice(all, kQ, 6), Header(0xBC, 0x02, 0x0A, 0x66));
        // Each step costs four bytes, two in the halftone table and one in each flag array, on top
        // of 94 fixed bytes. One step gives 98 and 125 steps give 594.
        EXPECT_EQ(U32(all, kQ + 6), 94u + 4 * c.steps);
        const size_t body = kQ + 10;
        EXPECT_EQ(U16(all, body + 2), c.flag);
        EXPECT_EQ(U16(all, body + 4), c.steps);
        EXPECT_EQ(U16(all, body + 6), 254);
        ASSERT_EQ(screen->HalftoneTable().size(), c.steps);
        if (c.steps == 125) {
            // The table starts at offset 6 with 16-bit values that fall from 254 through 251 and
            // 249 to 2 at the last step.
            EXPECT_EQ(Slice(all, body + 6, 6), (Bytes{0xFE, 0x00, 0xFB, 0x00, 0xF9, 0x00}));
            EXPECT_EQ(U16(all, body + 6 + 2 * 124), 2);
            // Both flag arrays, 125 bytes each, are zero here, although the screen's own flags are
            // 1 for most shades. The flags of a 256-shade screen therefore do not survive this
            // form.
            EXPECT_EQ(Slice(all, body + 78 + 2 * 125, 250), Bytes(250, 0));
            EXPECT_EQ(screen->HalftoneTable()[124], 2);
        }
        EXPECT_EQ(all.size(), kQ + 10 + 94 + 4 * c.steps);  // no set is outputable yet
        host.End(screen);
    }
}

TEST(ScreenInfoRecord, OlderFormSetsFollowWithVersion101)
{
    ScreenHost host;
    auto screen = OutputableScreen(host, 3, 256);
    ASSERT_TRUE(screen);
    screen->UpdateMainID(0);
    screen->SetVersion(102);
    auto archive = ArchiveAtQ();
    Save(*screen, *archive);
    const Bytes all = ReadAll(*archive);
    const size_t body = kQ + 10;
    // The positions lie behind the table, so their offset depends on the step count: 62 + 2 * 125
    // = 312 for this screen. They are 4 bytes wide, not 8.
    const size_t positions = body + 62 + 2 * 125;
    const uint32_t plot = U32(all, positions), engrave = U32(all, positions + 4), expose = U32(all, positions + 8);
    EXPECT_EQ(plot, kQ + 10 + 594);
    EXPECT_EQ(Slice(all, plot, 6), Header(0x84, 0x03, 0x0A, 0x65));
    // The body lengths are 4 bytes smaller than in the 64-bit form, 670 against 674 for the
    // plotter and 666 against 670 for the others. The sets keep version 101 while the screen has
    // 102.
    EXPECT_EQ(U32(all, plot + 6), 670u);
    EXPECT_EQ(engrave, plot + 10 + 670);
    EXPECT_EQ(Slice(all, engrave, 6), Header(0x84, 0x03, 0x14, 0x65));
    EXPECT_EQ(U32(all, engrave + 6), 666u);
    EXPECT_EQ(expose, engrave + 10 + 666);
    EXPECT_EQ(U32(all, expose + 6), 666u);
    host.End(screen);
}

TEST(ScreenInfoRecord, AnUnconvertibleOlderNameIsWrittenEmptyWithOneWarning)
{
    ScreenHost host;
    auto screen = host.Make(3, 256, 0);
    ASSERT_TRUE(screen);
    // U+0100 is the character that cannot be converted. The older form has one byte per character,
    // and one bad character empties the whole name: even the convertible "A" is not written.
    screen->SetName(COmbraBSTR(u"A\u0100"));
    screen->UpdateMainID(0);
    auto archive = ArchiveAtQ();
    Save(*screen, *archive);
    const Bytes all = ReadAll(*archive);
    EXPECT_EQ(Slice(all, kQ + 10 + 14 + 250, 10), Bytes(10, 0));
    ASSERT_EQ(host.design.host.textManager->warnings.size(), 1u);
    EXPECT_EQ(host.design.host.textManager->warnings[0].number, 3);

    // Without a text manager the warning goes to the log.
    DllReleaseTextHub();
    // The log is emptied first, so the single line counted below comes from this second save,
    // which is simply appended to the same archive.
    host.design.host.logger->Clear();
    Save(*screen, *archive);
    ASSERT_EQ(host.design.host.logger->Lines().size(), 1u);
    EXPECT_EQ(host.design.host.logger->Lines()[0].text.rfind("Warning: ", 0), 0u);
    host.End(screen);
}

// The older-form record of an outputable 256-shade screen 3 at kQ, its bytes editable.
Bytes OlderRecord(ScreenHost& host)
{
    auto screen = OutputableScreen(host, 3, 256);
    screen->SetName(COmbraBSTR("Older"));
    screen->Protect(3, 1);
    // The main ID and the version are set last, after the screen has its values, and only the save
    // depends on them. Protect(3, 1) leaves no trace in the record, because the flags of a
    // 256-shade screen are written as zeros.
    screen->UpdateMainID(0);
    screen->SetVersion(102);
    auto archive = ArchiveAtQ();
    Save(*screen, *archive);
    host.End(screen);
    return ReadAll(*archive);
}

std::unique_ptr<MemoryArchive> ArchiveOf(const Bytes& bytes)
{
    auto archive = std::make_unique<MemoryArchive>(true);
    archive->SaveBuffer(reinterpret_cast<const char*>(bytes.data()), static_cast<UINT>(bytes.size()));
    return archive;
}

TEST(ScreenInfoRecord, OlderFormReload)
{
    ScreenHost host;
    const Bytes record = OlderRecord(host);
    auto screen = host.MakeForLoad(9);
    auto archive = ArchiveOf(record);
    ASSERT_EQ(LoadOlder(*screen, *archive, kQ), 0);
    EXPECT_EQ(screen->GetScreenNr(), 3);
    // A load puts shade 0 in front of the stored steps, so 125 steps give 126 shades. The table
    // moves up by one: entry 0 is 0, and the stored 254 and 251 land at 1 and 2.
    EXPECT_EQ(screen->GetNrOfShades(), 126);
    ASSERT_EQ(screen->HalftoneTable().size(), 126u);
    EXPECT_EQ(screen->HalftoneTable()[0], 0);
    EXPECT_EQ(screen->HalftoneTable()[1], 254);
    EXPECT_EQ(screen->HalftoneTable()[2], 251);
    EXPECT_EQ(ProtectOf(*screen), std::vector<char>(126, 0));
    EXPECT_EQ(MarkOf(*screen), std::vector<char>(126, 0));
    EXPECT_EQ(screen->IsProtected(125), 0);
    EXPECT_EQ(NameOf(*screen), "Older");
    EXPECT_FALSE(screen->GetPPApproved());
    // The screen comes back as a 64-bit one with version 100, not the 102 it was stored with, so
    // its next save uses the new form.
    EXPECT_EQ(screen->GetMainID(), CScreenInfo::kMainID);
    EXPECT_EQ(screen->GetVersion(), 100);
    EXPECT_EQ(screen->Packages().size(), 1u);  // kept from before the load
    host.End(screen);
}

TEST(ScreenInfoRecord, OlderFormStoredValuesAreMended)
{
    ScreenHost host;
    // The settings name the exposer, and each screen below is set to the plotter before its load.
    // The case with device 7 can so tell a fallback to the settings from a device simply left as
    // it was.
    ASSERT_EQ(host.design.host.store->settings->SetOutputDevice(DeviceExposer), S_OK);
    const Bytes record = OlderRecord(host);
    // Offsets for the edits, with s as the step count: the device is at 6 + 2s, the protect bytes
    // start at 78 + 2s and the mark bytes at 78 + 3s.
    const size_t body = kQ + 10, s = 125;
    struct Case {
        const char* what;
        std::function<void(Bytes&)> edit;
        std::function<void(CScreenInfo&)> check;
    } cases[] = {
        {"version 100",
         [&](Bytes& b) { b[kQ + 4] = 100; },
         [](CScreenInfo& screen) {
             EXPECT_TRUE(screen.IsSelectedForPrinting());
             EXPECT_FALSE(screen.GetWasRastered());
             EXPECT_EQ(ProtectOf(screen), std::vector<char>(126, 0));
         }},
        {"mark byte 2",
         [&](Bytes& b) {
             // A mark byte is brought to 0 or 1, so 2 reads as 1, but a protect byte is kept as it
             // is and 9 stays 9. Unlike the table values, the flags keep their index.
             b[body + 78 + 3 * s + 4] = 2;
             b[body + 78 + 2 * s + 4] = 9;
         },
         [](CScreenInfo& screen) {
             EXPECT_EQ(screen.IsMarked(4), 1);
             EXPECT_EQ(screen.IsProtected(4), 9);
         }},
        {"device 7", [&](Bytes& b) { b[body + 6 + 2 * s] = 7; },
         [](CScreenInfo& screen) { EXPECT_EQ(screen.GetDevice(), DeviceExposer); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes edited = record;
        c.edit(edited);
        auto screen = host.MakeForLoad(1);
        screen->SetDevice(DevicePlotter);
        auto archive = ArchiveOf(edited);
        ASSERT_EQ(LoadOlder(*screen, *archive, kQ), 0);
        c.check(*screen);
        host.End(screen);
    }
}

TEST(ScreenInfoRecord, AnEmptyLongNameBecomesTheNumber)
{
    ScreenHost host;
    auto screen = host.Make(0, 256, 0);
    ASSERT_TRUE(screen);
    auto archive = ArchiveAtQ();
    Save(*screen, *archive);
    host.End(screen);
    auto loaded = host.MakeForLoad(4);
    ASSERT_EQ(Load(*loaded, *archive, kQ), 0);
    // The name comes from the number in the record, 0, and not from the 4 the screen had before
    // the load.
    EXPECT_EQ(NameOf(*loaded), "0");
    host.End(loaded);
}

TEST(ScreenInfoRecord, AnOlderTwoShadeScreenMovesToTheLongForm)
{
    ScreenHost host;
    auto screen = OutputableScreen(host, 3, 2);
    ASSERT_TRUE(screen);
    screen->UpdateMainID(0);
    screen->SetVersion(102);
    auto archive = ArchiveAtQ();
    Save(*screen, *archive);
    // Taken now because the screen is gone before the comparison.
    const std::vector<uint16_t> engraveGraph = GraphOf(SetOf(*screen, DeviceEngraver));
    host.End(screen);

    auto loaded = host.MakeForLoad(1);
    ASSERT_EQ(LoadOlder(*loaded, *archive, kQ), 0);
    // One stored step plus shade 0 makes two shades, and the set graphs also have two entries. As
    // the counts agree, the move to the 64-bit form works here, unlike for the 256-shade screen in
    // the next test.
    ASSERT_EQ(loaded->GetNrOfShades(), 2);
    for (int device : {0, 1, 2}) {
        std::vector<uint16_t> graph = GraphOf(SetOf(*loaded, device));
        ASSERT_EQ(graph.size(), 2u) << device;
        EXPECT_EQ(graph[0], 0);
    }
    EXPECT_EQ(GraphOf(SetOf(*loaded, DeviceEngraver))[1], engraveGraph[1]);

    auto again = ArchiveAtQ();
    Save(*loaded, *again);
    host.End(loaded);
    auto reloaded = host.MakeForLoad(1);
    EXPECT_EQ(Load(*reloaded, *again, kQ), 0);
    EXPECT_EQ(reloaded->GetNrOfShades(), 2);
    host.End(reloaded);
}

TEST(ScreenInfoRecord, ALongSaveRefusesSetsWhoseGraphIsNotTheScreens)
{
    ScreenHost host;
    const Bytes record = OlderRecord(host);
    auto screen = host.MakeForLoad(1);
    auto archive = ArchiveOf(record);
    ASSERT_EQ(LoadOlder(*screen, *archive, kQ), 0);
    ASSERT_EQ(screen->GetNrOfShades(), 126);
    auto target = ArchiveAtQ();
    // The load turned 256 shades into 126, but the graphs in the sets do not have 126 entries. The
    // save has to notice this before its first byte: the length still being kQ shows that no
    // half-written record is left.
    EXPECT_EQ(Thrown([&] { screen->SaveTagObj(target.get()); }), OUTPUTPARAM_E_SHADES);
    EXPECT_EQ(target->GetLength(), kQ);
    host.End(screen);
}

TEST(ScreenInfoRecord, CountsAndPositionsFromTheFileAreChecked)
{
    ScreenHost host;
    // k = 65535 entries and 4096 shades claimed in a body of 300 bytes.
    Bytes body(300, 0);
    // The number 3 differs from the screen's 7, so the checks after the load show whether anything
    // was taken over. With these counts the body would need 178 + 4 * 65535 + 2 * 4096 + 8 =
    // 270518 bytes.
    body[0] = 3;
    body[2] = 0x00;
    body[3] = 0x10;
    body[176] = 0xFF;
    body[177] = 0xFF;
    tagfile_test::BlobRecord blob(CScreenInfo::kMainID, 10, 100, body);
    auto archive = std::make_unique<MemoryArchive>(true);
    blob.SaveTagObj(archive.get());
    auto screen = host.MakeForLoad(7);
    EXPECT_EQ(Load(*screen, *archive, 0), COREIO_E_ENDOFFILE);
    // The counts are checked against the body before the screen is changed, so a refused record
    // leaves number, shades, flags and packages as they were.
    EXPECT_EQ(screen->GetScreenNr(), 7);
    EXPECT_EQ(screen->GetNrOfShades(), 256);
    EXPECT_EQ(ProtectOf(*screen).size(), 256u);
    EXPECT_EQ(screen->Packages().size(), 1u);
    host.End(screen);

    // The same for the older form's step count.
    Bytes older(100, 0);
    // 65535 steps would need 94 + 4 * 65535 = 262234 bytes, and the body has 100.
    older[4] = 0xFF;
    older[5] = 0xFF;
    tagfile_test::BlobRecord olderBlob(0x02BC, 10, 102, older);
    auto olderArchive = std::make_unique<MemoryArchive>(true);
    olderBlob.SaveTagObj(olderArchive.get());
    auto olderScreen = host.MakeForLoad(7);
    EXPECT_EQ(LoadOlder(*olderScreen, *olderArchive, 0), COREIO_E_ENDOFFILE);
    EXPECT_EQ(olderScreen->GetNrOfShades(), 256);
    EXPECT_FALSE(olderScreen->HasHalftoneTable());
    host.End(olderScreen);

    // A set position beyond the archive.
    auto saved = OutputableScreen(host, 3, 256);
    auto full = ArchiveAtQ();
    Save(*saved, *full);
    host.End(saved);
    Bytes bytes = ReadAll(*full);
    // Sets byte 5 of the engraver's position, which turns 1444 (0x5A4) into 0x7F00000005A4. It is
    // far beyond the archive and does not fit in 32 bits, so a reader that cut it to 32 bits would
    // find the real set and wrongly succeed.
    bytes[kQ + 14 + 134 + 5] = 0x7F;
    auto broken = ArchiveOf(bytes);
    auto loaded = host.MakeForLoad(1);
    EXPECT_EQ(Load(*loaded, *broken, kQ), COREIO_E_ENDOFFILE);
    // Unlike a bad count, a bad position is met only after the screen's body has been read, so the
    // load fails with the screen partly changed.
    EXPECT_EQ(loaded->GetScreenNr(), 3);  // what was read before stays
    host.End(loaded);
}

// Values of a set that a record carries.
std::vector<double> ValuesOf(IOutputParam* set)
{
    std::vector<double> out;
    // The getters are called through member pointers, and their results are not checked. A getter
    // that fails without writing leaves -1 in the list. The graph goes in last, since its length
    // varies.
    for (auto get : {&IOutputParam::GetRasterAngle, &IOutputParam::GetRasterSize, &IOutputParam::GetRasterLevel,
                     &IOutputParam::GetOpenArea, &IOutputParam::GetHRes, &IOutputParam::GetVRes,
                     &IOutputParam::GetSpeed, &IOutputParam::GetFocus, &IOutputParam::GetPower,
                     &IOutputParam::GetWidth, &IOutputParam::GetCircumference}) {
        double v = -1;
        (set->*get)(&v);
        out.push_back(v);
    }
    USHORT outputable = 0;
    set->GetOutputable(&outputable);
    out.push_back(outputable);
    for (uint16_t value : GraphOf(set))
        out.push_back(value);
    return out;
}

TEST(ScreenInfoRecord, ASavedDesignReadsBackWhole)
{
    ScreenHost host;
    FakeCalibrator::Production p;
    p.device = DeviceEngraver;
    p.graph = FakeCalibrator::Ramp(255, 2);
    // The calibrator has to know "PP 1" before the screen asks for it by name below.
    host.calibrator->productions["PP 1"] = p;
    auto screen = host.Make(3, 256, 2);
    ASSERT_TRUE(screen);
    MakeOutputable(*screen);
    screen->SetPPDataFromCalibrator(COmbraBSTR("PP 1"));
    screen->SetName(COmbraBSTR("Magenta"));
    screen->AddScreenToPackage(0, 2);
    screen->AddScreenToPackage(1, 4);
    screen->Protect(7, 1);
    screen->Mark(9, 0);
    screen->SelectForPrinting(false);
    screen->SetShowMark(true);
    CComPtr<FakeBaseColor> color = FakeBaseColor::Make(1, 2, 3);
    screen->SetBaseColor(color);
    screen->SetOutputSpeed(17.5);
    screen->SetOutputPower(420);
    screen->SetOpenArea(0.3);
    uint64_t position = 0;
    {
        CHeaderBinFileArchiver archive;
        // Written in Motorola order, unlike the in-memory archives of the other tests. The reader
        // below is not told the order.
        archive.SetIntel(false);
        archive.Open("screens.lyr", FileService_File64, 0x1012);
        // The position is asked for after Open, because the archive may already have its own
        // header in front of the record.
        position = archive.GetPosition();
        Save(*screen, archive);
    }
    auto loaded = host.MakeForLoad(0);
    {
        // The writer's block has ended, so its archive is destroyed before the file is opened
        // again for reading.
        CHeaderBinFileArchiver archive;
        archive.Open("screens.lyr", FileService_File64, 0x20);
        ASSERT_EQ(Load(*loaded, archive, position), 0);
    }
    EXPECT_EQ(loaded->GetScreenNr(), 3);
    EXPECT_EQ(loaded->GetNrOfShades(), 256);
    EXPECT_EQ(NameOf(*loaded), "Magenta");
    EXPECT_EQ(ProductionOf(*loaded), "PP 1");
    EXPECT_EQ(loaded->GetDevice(), screen->GetDevice());
    EXPECT_EQ(loaded->GetScreenType(), screen->GetScreenType());
    EXPECT_EQ(loaded->GetMesh(), screen->GetMesh());
    EXPECT_EQ(loaded->GetPPApproved(), screen->GetPPApproved());
    EXPECT_EQ(loaded->IsSelectedForPrinting(), false);
    EXPECT_EQ(loaded->Packages(), screen->Packages());
    EXPECT_EQ(ProtectOf(*loaded), ProtectOf(*screen));
    EXPECT_EQ(MarkOf(*loaded), MarkOf(*screen));
    for (int device : {0, 1, 2})
        EXPECT_EQ(ValuesOf(SetOf(*loaded, device)), ValuesOf(SetOf(*screen, device))) << device;
    EXPECT_EQ(loaded->GetPPStatus(), ePPCorrect);
    // Show mark and base colour were set on the saved screen but are not part of the record. The
    // variable starts as true so that a getter that writes nothing fails the check.
    bool show = true;
    loaded->GetShowMark(&show);
    EXPECT_FALSE(show);
    CComPtr<IBaseColor> loadedColor;
    loaded->GetBaseColor(&loadedColor);
    EXPECT_FALSE(loadedColor);
    EXPECT_EQ(WrongPPOf(*loaded), "");
    host.End(loaded);
    host.End(screen);
}

TEST(ScreenInfoRecord, TheSeedsLoad)
{
    // Every seed of the fuzz target (a flag byte: bit 0 Motorola order, bit 1 the older form;
    // then the archive) is one screen record that loads.
    ScreenHost host;
    int seeds = 0;
    for (const auto& entry : std::filesystem::directory_iterator(TARVO_SCREEN_SEEDS)) {
        std::ifstream in(entry.path(), std::ios::binary);
        Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_GT(bytes.size(), 1u);
        // The flag byte is not part of the archive: the order is taken from it and the data starts
        // one byte later, which puts the record at position 0.
        auto archive = std::make_unique<MemoryArchive>((bytes[0] & 1) == 0);
        archive->SaveBuffer(reinterpret_cast<const char*>(bytes.data() + 1), static_cast<UINT>(bytes.size() - 1));
        auto screen = host.MakeForLoad(0);
        const int error = (bytes[0] & 2) ? LoadOlder(*screen, *archive, 0) : Load(*screen, *archive, 0);
        EXPECT_EQ(error, 0) << entry.path();
        host.End(screen);
        ++seeds;
    }
    // Without this check an empty seed folder would let the test pass with nothing loaded.
    EXPECT_GT(seeds, 0);
}

}  // namespace
