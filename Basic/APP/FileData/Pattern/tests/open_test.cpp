// Opening a saved file set: which file each record comes from, what missing and damaged records
// do, the fallbacks to read-only, the blend opacity, what the companions bring back after a
// process ended without closing, the finishing of an interrupted commit, and the quick look.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "Basic/APP/FileData/Pattern/tests/FilesTesting.h"
#include "Includes/CoordItf.h"
#include "Includes/CoordPolygonItf.h"
#include "Includes/DesignInfoItf.h"
#include "platform/com/Guid.h"
#include "platform/win32/File.h"
#include "testing/fwhost/AnnotationDoubles.h"

using namespace filestest;

namespace {

constexpr const char* kOpenMain = "C:\\o\\design.lyr";
constexpr const char* kOpenTmp = "C:\\o\\design.lyr.tmp";
constexpr const char* kOpenTag = "C:\\o\\design.lyr.tag";

// A saved and closed design of 800 × 600 pixels: model 0's pixel 3 of lines 0..9 is 40 + x.
void SaveAndClose(IPattern* pattern, UINT width = 800, UINT height = 600, _EHalftoneMode mode = HalftoneMode_256)
{
    // The name set here outlasts the save and the close. That is why callers can go on with
    // OpenFile, which takes no name, on the same pattern.
    ASSERT_EQ(pattern->SetName(Bstr(kOpenMain)), S_OK);
    ASSERT_EQ(NewDesign(pattern, width, height, 0x00336699, mode), S_OK) << FailureOf(pattern);
    if (mode != HalftoneMode_0) {
        for (int x = 0; x < 10; ++x)
            ASSERT_EQ(PaintPixel(pattern, 0, x, 3, 40u + static_cast<UINT>(x)), S_OK);
    }
    ASSERT_EQ(pattern->SaveFile(Bstr(kOpenMain)), S_OK) << FailureOf(pattern);
    // The close comes after the save, so the main file holds the whole design and no companion is
    // left beside it. Tests that plant their own companions start from this state.
    ASSERT_EQ(pattern->CloseFile(FALSE), S_OK);
}

// The main file with the records `hide` matches turned into records of an unknown ID (in
// place: records hold the positions of others, so none moves).
template <class Hide>
void HideRecords(Hide hide)
{
    std::vector<uint8_t> bytes = Bytes(kOpenMain).value_or(std::vector<uint8_t>());
    for (const Record& r : RecordsOf(bytes))
        if (hide(r)) {
            // Bit 0x4000 of the old ID is kept and the rest replaced: 0x40C8 becomes 0x4000 |
            // 0x3777 = 0x7777, while an ID without that bit would become 0x3777. The two bytes are
            // stored low byte first, at the very start of the record, and the file's length does
            // not change.
            const uint16_t unknown = static_cast<uint16_t>((r.mainId & 0x4000) | 0x3777);
            bytes[r.start] = static_cast<uint8_t>(unknown & 0xFF);
            bytes[r.start + 1] = static_cast<uint8_t>(unknown >> 8);
        }
    WriteFile(kOpenMain, bytes);
}

// True needs each call to succeed and the colours to match. A false result therefore stands for a
// different colour as well as for a failed call.
bool SameColor(IPattern* pattern, USHORT screen, UINT rgb)
{
    CComPtr<IColorInfo> colorInfo;
    char same = 0;
    return SUCCEEDED(pattern->GetColorInfo(&colorInfo)) && colorInfo &&
           SUCCEEDED(colorInfo->IsSameBaseColor(screen, rgb, &same)) && same;
}

// Gives the screen a newly made base colour object holding rgb. The steps are chained through hr:
// the first failure skips those after it and is what the caller gets, so S_OK means that the
// colour was really set.
HRESULT Recolor(IPattern* pattern, USHORT screen, UINT rgb)
{
    CComPtr<IColorInfo> colorInfo;
    CComPtr<IBaseColor> base;
    HRESULT hr = pattern->GetColorInfo(&colorInfo);
    if (SUCCEEDED(hr))
        hr = base.CoCreateInstance(CLSID_BaseColor, nullptr, CLSCTX_INPROC_SERVER);
    if (SUCCEEDED(hr))
        hr = base->SetRGBColor(rgb);
    if (SUCCEEDED(hr))
        hr = colorInfo->SetColor(screen, base);
    return hr;
}

TEST(DesignDocOpen, TheTagFileRecordsWinUntilTheFileSetIsClosed)
{
    FilesHost host;
    CComPtr<IPattern> pattern = MakePattern(CLSID_PatternInAnySTA);
    ASSERT_TRUE(pattern);
    SaveAndClose(pattern);
    ASSERT_EQ(pattern->OpenFile(PatternAccess_ReadWrite), S_OK) << FailureOf(pattern);
    ASSERT_EQ(Recolor(pattern, 1, 0x00112233), S_OK);
    ASSERT_EQ(PaintPixel(pattern, 0, 5, 3, 99), S_OK);
    ASSERT_EQ(pattern->SetModifiedFlag(TRUE), S_OK);
    // The quick save puts the edits into the companions and leaves the main file at the last full
    // save. The reader below proves this by still finding 45 in the main file's copy.
    ASSERT_EQ(pattern->QuickSave(), S_OK) << FailureOf(pattern);
    EXPECT_GT(Bytes(kOpenTag).value_or(std::vector<uint8_t>()).size(), 0u);
    // The process ends without closing: the three files stay as they are now.
    const auto main = Bytes(kOpenMain).value();
    const auto tmp = Bytes(kOpenTmp).value();
    const auto tag = Bytes(kOpenTag).value();
    // The copies are taken before the pattern ends and written back after it, so whatever ending
    // the pattern does to the files cannot disturb the simulated loss.
    EndPattern(pattern);
    WriteFile(kOpenMain, main);
    WriteFile(kOpenTmp, tmp);
    WriteFile(kOpenTag, tag);

    // Read-only: the companions are the scratch directory's, so the last saved state opens and
    // nothing is written.
    CComPtr<IPattern> reader = MakePattern(CLSID_PatternInAnySTA);
    ASSERT_TRUE(reader);
    ASSERT_EQ(reader->SetName(Bstr(kOpenMain)), S_OK);
    host.SetScratchDir("C:\\scratch\\");
    ASSERT_EQ(reader->OpenFile(PatternAccess_Read), S_OK) << FailureOf(reader);
    EXPECT_FALSE(ModifiedOf(reader));
    EXPECT_FALSE(SameColor(reader, 1, 0x00112233));
    // 40 + 5, the value from SaveAndClose; the painted 99 sits in companions that this access does
    // not read.
    EXPECT_EQ(PixelOf(reader, 0, 5, 3), 45u);
    EXPECT_EQ(Bytes(kOpenMain).value(), main);
    EXPECT_EQ(Bytes(kOpenTag).value(), tag);
    EndPattern(reader);

    // Write access: the same, and the main file is rewritten at once.
    pattern = MakePattern(CLSID_PatternInAnySTA);
    ASSERT_TRUE(pattern);
    ASSERT_EQ(pattern->SetName(Bstr(kOpenMain)), S_OK);
    // The scratch directory is still set from the read-only part, yet write access takes up the
    // companions beside the design: both the colour and the pixel below come from them.
    ASSERT_EQ(pattern->OpenFile(PatternAccess_ReadWrite), S_OK) << FailureOf(pattern);
    // A host that opens a file makes the colour simulation itself; colour edits need it.
    ASSERT_EQ(pattern->OverlayInitialize(TRUE), S_OK) << FailureOf(pattern);
    EXPECT_FALSE(ModifiedOf(pattern));
    EXPECT_TRUE(SameColor(pattern, 1, 0x00112233));
    EXPECT_EQ(PixelOf(pattern, 0, 5, 3), 99u);
    EXPECT_NE(Bytes(kOpenMain).value(), main);
    // The tag file must exist and be empty: its records have gone into the main file, which is
    // also why the design does not count as modified after the recovery.
    EXPECT_EQ(Bytes(kOpenTag).value().size(), 0u);

    // After a close nothing comes back.
    ASSERT_EQ(Recolor(pattern, 1, 0x00445566), S_OK);
    ASSERT_EQ(pattern->SetModifiedFlag(TRUE), S_OK);
    ASSERT_EQ(pattern->QuickSave(), S_OK) << FailureOf(pattern);
    // Closing with FALSE drops what was only quick-saved. The next open therefore finds
    // 0x00112233, which the recovery wrote into the main file, and not 0x00445566.
    ASSERT_EQ(pattern->CloseFile(FALSE), S_OK);
    EXPECT_FALSE(Exists(kOpenTmp));
    EXPECT_FALSE(Exists(kOpenTag));
    ASSERT_EQ(pattern->OpenFile(PatternAccess_ReadWrite), S_OK) << FailureOf(pattern);
    EXPECT_TRUE(SameColor(pattern, 1, 0x00112233));
    EXPECT_FALSE(ModifiedOf(pattern));
    EndPattern(pattern);
}

// A design saved and closed has nothing to bring into its main file: opening it for writing,
// again after a close, leaves the file as it is, down to its time stamp.
TEST(DesignDocOpen, ACleanDesignOpenedForWritingLeavesTheMainFileAlone)
{
    FilesHost host;
    CComPtr<IPattern> pattern = MakePattern(CLSID_PatternInAnySTA);
    ASSERT_TRUE(pattern);
    SaveAndClose(pattern);
    const auto saved = Bytes(kOpenMain).value();
    // Comparing bytes alone would miss a rewrite with identical content; the time stamp shows that
    // as well.
    const auto stamp = std::filesystem::last_write_time(HostPath(kOpenMain));
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_EQ(pattern->OpenFile(PatternAccess_ReadWrite), S_OK) << FailureOf(pattern);
        EXPECT_EQ(AccessOf(pattern), PatternAccess_ReadWrite);
        EXPECT_FALSE(ModifiedOf(pattern));
        EXPECT_EQ(PixelOf(pattern, 0, 5, 3), 45u);
        EXPECT_EQ(Bytes(kOpenMain).value(), saved);
        EXPECT_EQ(std::filesystem::last_write_time(HostPath(kOpenMain)), stamp);
        ASSERT_EQ(pattern->CloseFile(FALSE), S_OK);
    }
    EndPattern(pattern);
}

// Hides a set of records and expects the open to succeed all the same, with the polygon standing
// in as the rectangle of the whole design and the image lines still readable.
TEST(DesignDocOpen, OptionalRecordsMayBeMissingAndThePolygonDefaultsToTheDesign)
{
    FilesHost host;
    CComPtr<IPattern> pattern = MakePattern(CLSID_PatternInAnySTA);
    ASSERT_TRUE(pattern);
    SaveAndClose(pattern);
    // Six of the IDs are hidden whatever their sub ID. Of 0x4258 only the record with sub ID 20
    // goes; its others stay readable.
    HideRecords([](const Record& r) {
        return r.mainId == 0x4578 || (r.mainId == 0x4258 && r.subId == 20) || r.mainId == 0x45DC ||
               r.mainId == 0x43E8 || r.mainId == 0x5B58 || r.mainId == 0x5388 || r.mainId == 0x5F40;
    });
    // A new pattern does the reading, so nothing the saving pattern still holds in memory can
    // stand in for a hidden record.
    CComPtr<IPattern> reader = MakePattern(CLSID_PatternInAnySTA);
    ASSERT_TRUE(reader);
    ASSERT_EQ(reader->SetName(Bstr(kOpenMain)), S_OK);
    host.SetScratchDir("C:\\scratch\\");
    ASSERT_EQ(reader->OpenFile(PatternAccess_Read), S_OK) << FailureOf(reader);
    CComPtr<IPolygonTag> tag;
    ASSERT_EQ(reader->GetPolygonTag(&tag), S_OK);
    _EPolyHdlMode mode = PolyHdlMode_Rect;
    ASSERT_EQ(tag->GetPolyHdlMode(&mode), S_OK);
    EXPECT_EQ(mode, PolyHdlMode_Rect);
    CComPtr<ICoordPolygon> polygon;
    ASSERT_EQ(tag->GetPolygon(&polygon), S_OK);
    ASSERT_TRUE(polygon);
    int points = 0;
    ASSERT_EQ(polygon->GetNrOfPoints(&points), S_OK);
    ASSERT_EQ(points, 4);
    // The corners are the first and last pixels, inclusive: 800 x 600 gives 799 and 599. Their
    // order is part of the check, running from the origin along y first.
    const int corners[4][2] = {{0, 0}, {0, 599}, {799, 599}, {799, 0}};
    for (int i = 0; i < 4; ++i) {
        CComPtr<ICoordPair> pair;
        // GetPoint fills a pair that the caller supplies, so one has to be made before each call.
        DllGetCoordPairSetRes(&pair, __FILE__, __LINE__, 10.0, 10.0);
        ASSERT_EQ(polygon->GetPoint(i, pair), S_OK);
        int x = -1;
        int y = -1;
        ASSERT_EQ(pair->GetFP(&x, &y), S_OK);
        EXPECT_EQ(x, corners[i][0]) << i;
        EXPECT_EQ(y, corners[i][1]) << i;
    }
    EXPECT_EQ(PixelOf(reader, 0, 4, 3), 44u);
    EndPattern(reader);
    EndPattern(pattern);
}

// Goes through three causes of failure: no name, a missing required record, and content that is no
// design. The operation number tells which call failed, 4098 for OpenFile and 4097 for CreateFile,
// while the error number tells why.
TEST(DesignDocOpen, RequiredRecordsAndNamesFailTheOpenWithItsOperation)
{
    FilesHost host;
    CComPtr<IPattern> pattern = MakePattern(CLSID_PatternInAnySTA);
    ASSERT_TRUE(pattern);
    // No name has been set yet. Both calls report the same error, 4550, and differ in the
    // operation alone.
    EXPECT_EQ(pattern->OpenFile(PatternAccess_ReadWrite), E_FAIL);
    EXPECT_EQ(ErrorOf(pattern), 4550);
    EXPECT_EQ(OperationOf(pattern), 4098);
    EXPECT_EQ(pattern->CreateFile(), E_FAIL);
    EXPECT_EQ(ErrorOf(pattern), 4550);
    EXPECT_EQ(OperationOf(pattern), 4097);

    SaveAndClose(pattern);
    HideRecords([](const Record& r) { return r.mainId == 0x40C8; });
    const auto main = Bytes(kOpenMain).value();
    // Creating over an existing file that lacks the record fails like opening it, and must not
    // replace that file.
    for (bool create : {false, true}) {
        EXPECT_EQ(create ? pattern->CreateFile() : pattern->OpenFile(PatternAccess_ReadWrite), E_FAIL);
        EXPECT_NE(ErrorOf(pattern), 0);
        EXPECT_EQ(OperationOf(pattern), create ? 4097 : 4098);
        // A failed call leaves the pattern with nothing open, which lets the next round use the
        // same object.
        EXPECT_EQ(CreationOf(pattern), CreationMode_None);
        // Starts at 1, so a call that succeeded without writing its result would fail the check
        // below.
        char open = 1;
        ASSERT_EQ(pattern->IsArchiverOpen(&open), S_OK);
        EXPECT_EQ(open, 0);
        EXPECT_EQ(Bytes(kOpenMain).value(), main);
    }

    // Too short for a file header, or no tagged file at all: refused, the file unchanged.
    for (const auto& bytes : {std::vector<uint8_t>(50, 'I'), std::vector<uint8_t>(400, 0x5A)}) {
        WriteFile(kOpenMain, bytes);
        EXPECT_EQ(pattern->OpenFile(PatternAccess_ReadWrite), E_FAIL);
        EXPECT_EQ(OperationOf(pattern), 4098);
        EXPECT_EQ(Bytes(kOpenMain).value(), bytes);
    }
    EndPattern(pattern);
}

// A tag file that cannot be read makes the open for writing fail; it is not passed over in favour
// of the main file. The read-only open at the end shows that the main file alone is sound.
TEST(DesignDocOpen, ADamagedTagFileFailsTheOpenAndChangesNothing)
{
    FilesHost host;
    CComPtr<IPattern> pattern = MakePattern(CLSID_PatternInAnySTA);
    ASSERT_TRUE(pattern);
    SaveAndClose(pattern);
    const auto main = Bytes(kOpenMain).value();
    const std::vector<uint8_t> damaged = {0xC8, 0x40, 0, 0, 1, 0, 0xFF, 0xFF, 0xFF, 0x7F, 1, 2, 3};
    WriteFile(kOpenTag, damaged);
    // An empty temporary file completes the set. It must still be there and still be empty after
    // the refusal, just as the tag file must keep its damaged bytes.
    WriteFile(kOpenTmp, {});
    EXPECT_EQ(pattern->OpenFile(PatternAccess_ReadWrite), E_FAIL);
    EXPECT_EQ(OperationOf(pattern), 4098);
    EXPECT_EQ(Bytes(kOpenMain).value(), main);
    EXPECT_EQ(Bytes(kOpenTag).value(), damaged);
    EXPECT_EQ(Bytes(kOpenTmp).value().size(), 0u);
    // Read-only, the last saved state opens (the companions are the scratch directory's).
    host.SetScratchDir("C:\\scratch\\");
    ASSERT_EQ(pattern->OpenFile(PatternAccess_Read), S_OK) << FailureOf(pattern);
    EXPECT_EQ(PixelOf(pattern, 0, 7, 3), 47u);
    EXPECT_EQ(Bytes(kOpenTag).value(), damaged);
    EndPattern(pattern);
}

TEST(DesignDocOpen, AReadOnlyMainFileOpensReadOnlyWithScratchCompanions)
{
    FilesHost host;
    CComPtr<IPattern> pattern = MakePattern(CLSID_PatternInAnySTA);
    ASSERT_TRUE(pattern);
    SaveAndClose(pattern);
    host.SetScratchDir("C:\\scratch\\");
    // The attribute is set after the save and close, which need to write the file.
    ASSERT_TRUE(::SetFileAttributes(kOpenMain, FILE_ATTRIBUTE_READONLY));
    ASSERT_EQ(pattern->OpenFile(PatternAccess_ReadWrite), S_OK) << FailureOf(pattern);
    // The open reports S_OK although it granted less than was asked, so a caller learns of the
    // fallback only by asking for the access.
    EXPECT_EQ(AccessOf(pattern), PatternAccess_Read);
    EXPECT_EQ(Text(pattern, &IPattern::GetTmpFileName), "C:\\scratch\\design.lyr.tmp");
    EXPECT_FALSE(Exists(kOpenTmp));
    // Saving under its own name is refused with warning 7 and S_FALSE, and writes nothing.
    ASSERT_EQ(pattern->SetModifiedFlag(TRUE), S_OK);
    const auto main = Bytes(kOpenMain).value();
    // Cleared so that the single warning counted below is the one from this save.
    host.host.textManager->warnings.clear();
    EXPECT_EQ(pattern->SaveFile(nullptr), S_FALSE);
    ASSERT_EQ(host.host.textManager->warnings.size(), 1u);
    EXPECT_EQ(host.host.textManager->warnings[0].number, 7);
    EXPECT_EQ(Bytes(kOpenMain).value(), main);
    // Without a text manager the warning goes to the log.
    DllReleaseTextHub();
    host.host.logger->Clear();
    EXPECT_EQ(pattern->SaveFile(nullptr), S_FALSE);
    ASSERT_EQ(host.host.logger->Lines().size(), 1u);
    EXPECT_EQ(host.host.logger->Lines()[0].text, "Warning: This file is read-only. You must save to different filename !");
    // Put back before the close, so that the rest of the test runs with the host's text manager
    // again.
    DllSetTextHub(host.host.textManager);
    ASSERT_EQ(pattern->CloseFile(FALSE), S_OK);
    EXPECT_FALSE(Exists("C:\\scratch\\design.lyr.tmp"));
    EndPattern(pattern);
}

// Runs one pattern through both cases under the same file name: HalftoneMode_0 gives one screen
// and opacity 0, HalftoneMode_256 gives more than one and opacity 10.
TEST(DesignDocOpen, BlendOpacityFollowsTheNumberOfScreens)
{
    FilesHost host;
    CComPtr<IPattern> pattern = MakePattern(CLSID_PatternInAnySTA);
    ASSERT_TRUE(pattern);
    for (_EHalftoneMode mode : {HalftoneMode_0, HalftoneMode_256}) {
        SaveAndClose(pattern, 80, 60, mode);
        ASSERT_EQ(pattern->OpenFile(PatternAccess_ReadWrite), S_OK) << FailureOf(pattern);
        CComPtr<IColorInfo> colorInfo;
        ASSERT_EQ(pattern->GetColorInfo(&colorInfo), S_OK);
        USHORT screens = 0;
        ASSERT_EQ(colorInfo->GetNumberOfScreens(0, &screens), S_OK);
        // 99 is neither expected value, so an output left unwritten shows up.
        USHORT opacity = 99;
        ASSERT_EQ(pattern->GetBlendOpacity(&opacity), S_OK);
        EXPECT_EQ(opacity, screens > 1 ? 10 : 0) << screens;
        // Makes sure that the two modes really cover both sides of the opacity rule.
        EXPECT_EQ(screens > 1, mode != HalftoneMode_0);
        ASSERT_EQ(pattern->CloseFile(FALSE), S_OK);
    }
    EndPattern(pattern);
}

// The picture, saved hidden, is shown again by the open; that is no change of the design, so the
// main file stays as it is.
TEST(DesignDocOpen, TheBlendKeeperObjectKeepsTheOpacityOfManyScreensAtZero)
{
    FilesHost host;
    CComPtr<IPattern> pattern = MakePattern(CLSID_PatternInAnySTA);
    ASSERT_TRUE(pattern);
    ASSERT_EQ(pattern->SetName(Bstr(kOpenMain)), S_OK);
    ASSERT_EQ(NewDesign(pattern, 80, 60, 0x00336699, HalftoneMode_0), S_OK) << FailureOf(pattern);
    // True only when the picture is found and switched on; a failed call reads as not shown.
    auto pictureShown = [&] {
        CComPtr<IColorInfo> colorInfo;
        _ESelectStatus status = SelectStatus_Ignore;
        char found = 0;
        return SUCCEEDED(pattern->GetColorInfo(&colorInfo)) &&
               SUCCEEDED(colorInfo->GetToggleStatusForPicture(0, &status, &found)) && found &&
               status == SelectStatus_On;
    };
    {
        CComPtr<IColorInfo> colorInfo;
        char found = 0;
        ASSERT_EQ(pattern->GetColorInfo(&colorInfo), S_OK);
        CComPtr<IBaseColor> colour;
        ASSERT_EQ(colour.CoCreateInstance(CLSID_BaseColor, nullptr, CLSCTX_INPROC_SERVER), S_OK);
        // With this second screen the design would open with an opacity of 10, as in the test
        // before, were it not for the object inserted below.
        ASSERT_EQ(colorInfo->AddScreen(HalftoneMode_256, colour, 0, 0, TRUE, 0, -1, TRUE, FALSE), S_OK);
        ASSERT_EQ(colorInfo->SetToggleStatusForPicture(0, SelectStatus_Off, FALSE, &found), S_OK);
        ASSERT_TRUE(found);
    }
    ASSERT_FALSE(pictureShown());
    ASSERT_EQ(pattern->SaveFile(Bstr(kOpenMain)), S_OK) << FailureOf(pattern);
    ASSERT_EQ(pattern->CloseFile(FALSE), S_OK);
    // The file holds no object list, so the list in memory keeps what it holds.
    HideRecords([](const Record& r) { return r.mainId == 0x5F40; });
    // Taken after the records were hidden, since hiding them rewrites the file and would otherwise
    // count as a change made by the open.
    const auto saved = Bytes(kOpenMain).value();
    const auto stamp = std::filesystem::last_write_time(HostPath(kOpenMain));
    CComPtr<ILyrEmbeddedObjList> list;
    ASSERT_EQ(pattern->GetEmbeddedObjList(&list), S_OK);
    CComPtr<FakeEmbeddedObjectNoTag> keeper = FakeEmbeddedObjectNoTag::Make("keeper");
    keeper->clsid = com::GuidFromText("008784B8-9532-4D20-969B-372F7DA88F6A");
    // The object goes into the list while the file is closed, because the opacity is settled
    // during OpenFile. Its class ID is set before that too.
    ASSERT_EQ(list->InsertObject(keeper, 0), S_OK);
    ASSERT_EQ(pattern->OpenFile(PatternAccess_ReadWrite), S_OK) << FailureOf(pattern);
    USHORT opacity = 99;
    ASSERT_EQ(pattern->GetBlendOpacity(&opacity), S_OK);
    EXPECT_EQ(opacity, 0);
    EXPECT_TRUE(pictureShown());
    EXPECT_FALSE(ModifiedOf(pattern));
    EXPECT_EQ(Bytes(kOpenMain).value(), saved);
    EXPECT_EQ(std::filesystem::last_write_time(HostPath(kOpenMain)), stamp);
    ASSERT_EQ(list->RemoveObject(0), S_OK);
    ASSERT_EQ(pattern->CloseFile(FALSE), S_OK);
    // The test gives up its own references to the object and the list before the pattern is ended.
    keeper.Release();
    list.Release();
    EndPattern(pattern);
}

// FastOpenFile loads the design's data but does not keep the file open: afterwards the creation
// mode is none and the name is empty, while the raw data can still be asked for its width.
TEST(DesignDocOpen, AQuickLookTouchesNoCompanion)
{
    FilesHost host;
    CComPtr<IPattern> pattern = MakePattern(CLSID_PatternInAnySTA);
    ASSERT_TRUE(pattern);
    SaveAndClose(pattern);
    CComPtr<IPattern> look = MakePattern(CLSID_PatternInAnySTA);
    ASSERT_TRUE(look);
    ASSERT_EQ(look->SetName(Bstr(kOpenMain)), S_OK);
    ASSERT_EQ(look->FastOpenFile(), S_OK) << FailureOf(look);
    EXPECT_FALSE(Exists(kOpenTmp));
    EXPECT_FALSE(Exists(kOpenTag));
    EXPECT_EQ(CreationOf(look), CreationMode_None);
    // The look clears the name it was given, which is what makes the second call below a call
    // without a name.
    EXPECT_EQ(Text(look, &IPattern::GetName), "");
    CComPtr<IRawData> raw;
    ASSERT_EQ(look->GetRawData(&raw), S_OK);
    unsigned int width = 0;
    ASSERT_EQ(raw->GetWidthPixel(&width), S_OK);
    EXPECT_EQ(width, 800u);
    // Without a name it does nothing.
    EXPECT_EQ(look->FastOpenFile(), S_OK);
    raw.Release();
    EndPattern(look);
    EndPattern(pattern);
}

TEST(DesignDocOpen, AnInterruptedCommitIsFinishedOrDroppedByTheNextOpen)
{
    FilesHost host;
    CComPtr<IPattern> pattern = MakePattern(CLSID_PatternInAnySTA);
    ASSERT_TRUE(pattern);
    SaveAndClose(pattern);
    // The old and the new main file are both made by real saves, so the side file planted below is
    // a genuine complete design.
    const auto before = Bytes(kOpenMain).value();
    ASSERT_EQ(pattern->OpenFile(PatternAccess_ReadWrite), S_OK) << FailureOf(pattern);
    ASSERT_EQ(PaintPixel(pattern, 0, 2, 3, 77), S_OK);
    ASSERT_EQ(pattern->SaveFile(nullptr), S_OK) << FailureOf(pattern);
    ASSERT_EQ(pattern->CloseFile(FALSE), S_OK);
    const auto after = Bytes(kOpenMain).value();
    const std::string side = "C:\\o\\~$design.lyr";
    const std::string marker = "C:\\o\\design.lyr.tag~";

    // A save killed after the tag file was moved aside and before the rename: the old main
    // file, the complete side file, the marker and a temporary file with lines in it.
    const struct {
        // The new design, whole or short of its last 20 bytes. The shortened one is dropped and
        // the old main file stays in force, giving 42.
        std::vector<uint8_t> sideBytes;
        bool tagPresent;
        // Only the open for writing settles the commit. Read access shows the old main file and
        // leaves the marker for a later open.
        _EPatternAccess access;
        UINT pixel;  // what line 2 reads afterwards
        bool markerStays;
    } cases[] = {
        {after, false, PatternAccess_ReadWrite, 77, false},
        {std::vector<uint8_t>(after.begin(), after.end() - 20), false, PatternAccess_ReadWrite, 42, false},
        {after, true, PatternAccess_ReadWrite, 42, false},
        {after, false, PatternAccess_Read, 42, true},
    };
    // Needed for the read-only case, whose companions belong in the scratch directory.
    host.SetScratchDir("C:\\scratch\\");
    for (const auto& c : cases) {
        // The whole set is laid out anew for each case, since the round before may have replaced
        // the main file or removed its companions.
        WriteFile(kOpenMain, before);
        WriteFile(side, c.sideBytes);
        WriteFile(marker, {});
        WriteFile(kOpenTmp, std::vector<uint8_t>(64, 5));
        // Removes any tag file left over, so that tagPresent alone decides whether there is one.
        // Removing a file that does not exist is no error here.
        std::filesystem::remove(HostPath(kOpenTag));
        if (c.tagPresent)
            WriteFile(kOpenTag, {});
        ASSERT_EQ(pattern->OpenFile(c.access), S_OK) << FailureOf(pattern);
        EXPECT_EQ(PixelOf(pattern, 0, 2, 3), c.pixel);
        EXPECT_EQ(Exists(marker), c.markerStays);
        ASSERT_EQ(pattern->CloseFile(FALSE), S_OK);
        // Cases differ in what they leave behind; the read-only one keeps its marker. Both files
        // go, so that nothing outlasts its case.
        std::filesystem::remove(HostPath(side));
        std::filesystem::remove(HostPath(marker));
    }
    EndPattern(pattern);
}

}  // namespace
