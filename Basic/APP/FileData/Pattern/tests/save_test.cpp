// Saving and closing the pattern's file set: the new main file written beside the old one and
// put in place by the commit, the copied front when the image data did not change, the quick
// save into the companions and what an open takes back from them, save as, and closing.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <utility>

#include "Basic/APP/FileData/Pattern/tests/FilesTesting.h"
#include "platform/win32/File.h"
#include "platform/win32/Handle.h"

using namespace filestest;

namespace {

// A Windows-style name that HostPath turns into a path of the host. The checks below spell its
// neighbours out as literals (design.lyr.tmp, design.lyr.tag, the marker design.lyr.tag~ and the
// side file ~$design.lyr), so a change here has to be carried into them.
constexpr const char* kMain = "C:\\d\\design.lyr";

// A saved design of two screens' worth of lines: model 0 carries pixel 3 = 40 + x on lines 0..9.
void MakeSavedDesign(FilesHost&, IPattern* pattern, const char* name = kMain)
{
    // The ASSERT macros return from the function they stand in, which is why this helper returns
    // void.
    ASSERT_EQ(pattern->SetName(Bstr(name)), S_OK);
    ASSERT_EQ(NewDesign(pattern, 80, 60), S_OK) << FailureOf(pattern);
    for (int x = 0; x < 10; ++x)
        ASSERT_EQ(PaintPixel(pattern, 0, x, 3, 40u + static_cast<UINT>(x)), S_OK);
    // After this save the pattern is still open for reading and writing, unmodified, and its two
    // companions exist but are empty. The tests that paint straight afterwards start from that
    // state.
    ASSERT_EQ(pattern->SaveFile(Bstr(name)), S_OK) << FailureOf(pattern);
}

// The inode tells a file that was replaced from one that was left alone or rewritten in place,
// which comparing bytes cannot do. A file that cannot be read by stat gives 0.
ino_t InodeOf(const std::string& windowsName)
{
    struct stat st {};
    if (::stat(HostPath(windowsName).c_str(), &st) != 0)
        return 0;
    return st.st_ino;
}

TEST(DesignDocSave, ANewDesignSavesAndOpensAgain)
{
    FilesHost host;
    CComPtr<IPattern> pattern = MakePattern(CLSID_PatternInAnySTA);
    ASSERT_TRUE(pattern);
    MakeSavedDesign(host, pattern);
    EXPECT_EQ(AccessOf(pattern), PatternAccess_ReadWrite);
    EXPECT_FALSE(ModifiedOf(pattern));
    EXPECT_TRUE(Exists(kMain));
    // Neither the side file the new content was written to nor the commit marker may be left once
    // the save has returned.
    EXPECT_FALSE(Exists("C:\\d\\~$design.lyr"));
    EXPECT_FALSE(Exists("C:\\d\\design.lyr.tag~"));
    std::optional<std::vector<uint8_t>> bytes = Bytes(kMain);
    ASSERT_TRUE(bytes);
    ASSERT_GE(bytes->size(), 112u);
    EXPECT_EQ((*bytes)[0], 'I');
    std::vector<Record> records = RecordsOf(*bytes);
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.front().mainId, 0x4208);
    EXPECT_EQ(records.back().mainId, 0x5B58);
    // The last record has to end exactly at the end of the file, so bytes left behind it would
    // fail here.
    EXPECT_EQ(records.back().end, bytes->size());
    // The companions must exist and be empty. A missing file is replaced by a one-byte vector,
    // whose size 1 fails the comparison with 0, so absence is not mistaken for emptiness.
    EXPECT_EQ(Bytes("C:\\d\\design.lyr.tmp").value_or(std::vector<uint8_t>{1}).size(), 0u);
    EXPECT_EQ(Bytes("C:\\d\\design.lyr.tag").value_or(std::vector<uint8_t>{1}).size(), 0u);
    ASSERT_EQ(pattern->CloseFile(FALSE), S_OK);
    EXPECT_FALSE(Exists("C:\\d\\design.lyr.tmp"));
    EXPECT_FALSE(Exists("C:\\d\\design.lyr.tag"));

    // A second pattern object does the reading, so the pixels checked below come from the file and
    // not from lines the first object still holds.
    CComPtr<IPattern> reader = MakePattern(CLSID_PatternInAnySTA);
    ASSERT_TRUE(reader);
    ASSERT_EQ(reader->SetName(Bstr(kMain)), S_OK);
    ASSERT_EQ(reader->OpenFile(PatternAccess_ReadWrite), S_OK) << FailureOf(reader);
    EXPECT_EQ(CreationOf(reader), CreationMode_Open);
    EXPECT_EQ(AccessOf(reader), PatternAccess_ReadWrite);
    EXPECT_FALSE(ModifiedOf(reader));
    for (int x = 0; x < 10; ++x)
        EXPECT_EQ(PixelOf(reader, 0, x, 3), 40u + static_cast<UINT>(x)) << x;
    EndPattern(reader);
    EndPattern(pattern);
}

TEST(DesignDocSave, UnchangedImageDataKeepsTheFrontAndReplacesTheFileWhole)
{
    FilesHost host;
    CComPtr<IPattern> pattern = MakePattern(CLSID_PatternInAnySTA);
    ASSERT_TRUE(pattern);
    MakeSavedDesign(host, pattern);
    ASSERT_EQ(pattern->CloseFile(FALSE), S_OK);
    const std::vector<uint8_t> before = Bytes(kMain).value_or(std::vector<uint8_t>());
    // Taken while the design is closed, so the comparison after the open also shows that opening
    // for writing does not replace the main file.
    const ino_t inode = InodeOf(kMain);
    ASSERT_EQ(pattern->OpenFile(PatternAccess_ReadWrite), S_OK) << FailureOf(pattern);
    EXPECT_FALSE(ModifiedOf(pattern));
    EXPECT_EQ(InodeOf(kMain), inode);
    // An unmodified save writes nothing.
    ASSERT_EQ(pattern->SaveFile(nullptr), S_OK) << FailureOf(pattern);
    EXPECT_EQ(InodeOf(kMain), inode);
    // A change beside the image data: the same bytes come back as a new file.
    ASSERT_EQ(pattern->SetModifiedFlag(TRUE), S_OK);
    ASSERT_EQ(pattern->SaveFile(nullptr), S_OK) << FailureOf(pattern);
    // The new file is written while the old one still exists, so the two cannot share an inode
    // number and a difference here proves the replacement.
    EXPECT_NE(InodeOf(kMain), inode);
    // The bytes in front of the raw data record are the old ones; the file ends with the
    // profile record.
    const std::vector<uint8_t> after = Bytes(kMain).value_or(std::vector<uint8_t>());
    // The front is what lies before the first record with main id 0x4258 and sub id 0. It stays 0
    // when no such record is found, and the check against 112 then stops the test instead of
    // comparing nothing.
    size_t front = 0;
    for (const Record& r : RecordsOf(before))
        if (r.mainId == 0x4258 && r.subId == 0) {
            front = r.start;
            break;
        }
    ASSERT_GT(front, 112u);
    // The comparison that follows reads as many bytes from the new file as the front is long, so
    // the new file must be at least that long first.
    ASSERT_GE(after.size(), front);
    EXPECT_TRUE(std::equal(before.begin(), before.begin() + static_cast<long>(front), after.begin()));
    std::vector<Record> records = RecordsOf(after);
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.back().mainId, 0x5B58);
    EXPECT_EQ(records.back().end, after.size());
    EXPECT_FALSE(Exists("C:\\d\\~$design.lyr"));
    for (int x = 0; x < 10; ++x)
        EXPECT_EQ(PixelOf(pattern, 0, x, 3), 40u + static_cast<UINT>(x)) << x;
    EndPattern(pattern);
}

// What the save-step hook saw: each step with the save-bitmap flag then.
std::vector<std::pair<int, LONG>> g_steps;
// While this is null, RecordStep notes -1 as the flag, a value apart from the 0 and 1 the tests
// look for.
LONG* g_bitmapFlag = nullptr;
std::function<void(int)> g_atStep;

// The hook is handed over as the address of a plain function that gets just the step number, so
// what it gathers and the extra check a test wants to run pass through the globals above.
void RecordStep(int step)
{
    g_steps.emplace_back(step, g_bitmapFlag ? *g_bitmapFlag : -1);
    if (g_atStep)
        g_atStep(step);
}

// Paints one pixel of a reopened design and follows the save through its six steps, then reads the
// result back with another object. The hook is needed because the marker exists only in the middle
// of the commit and is gone once SaveFile returns.
TEST(DesignDocSave, ChangedImageDataGivesANewMainFileThroughTheCommitSteps)
{
    FilesHost host;
    CComPtr<IPattern> pattern = MakePattern(CLSID_PatternInAnySTA);
    ASSERT_TRUE(pattern);
    MakeSavedDesign(host, pattern);
    ASSERT_EQ(pattern->CloseFile(FALSE), S_OK);
    ASSERT_EQ(pattern->OpenFile(PatternAccess_ReadWrite), S_OK) << FailureOf(pattern);
    ASSERT_EQ(PaintPixel(pattern, 0, 4, 3, 200), S_OK);
    ASSERT_TRUE(ModifiedOf(pattern));
    ASSERT_EQ(pattern->GetPointerOfBitmapFlag(&g_bitmapFlag), S_OK);
    ASSERT_TRUE(g_bitmapFlag);
    ASSERT_TRUE(SetSaveStepHook(&RecordStep));
    bool markerSeen = false;
    // At step 2 the marker stands in for the tag file: design.lyr.tag~ is there and design.lyr.tag
    // is not. Both halves are tested together, so a copy of the tag file beside the original would
    // not pass.
    g_atStep = [&](int step) {
        if (step == 2)
            markerSeen = Exists("C:\\d\\design.lyr.tag~") && !Exists("C:\\d\\design.lyr.tag");
    };
    ASSERT_EQ(pattern->SaveFile(nullptr), S_OK) << FailureOf(pattern);
    // The hook comes off and the callback is dropped before the checks, because the callback
    // refers to the local markerSeen.
    SetSaveStepHook(nullptr);
    g_atStep = nullptr;
    // The flag is 1 while the file is written and 0 after the save.
    ASSERT_GE(g_steps.size(), 6u);
    // The first entry pairs step 1 with the flag's value at that moment; the 0 after the save is
    // read through the pointer itself further down.
    EXPECT_EQ(g_steps[0], std::make_pair(1, LONG{1}));
    std::vector<int> steps;
    for (const auto& s : g_steps)
        steps.push_back(s.first);
    EXPECT_EQ(steps, (std::vector<int>{1, 2, 3, 4, 5, 6}));
    EXPECT_TRUE(markerSeen);
    EXPECT_EQ(*g_bitmapFlag, 0);
    EXPECT_FALSE(Exists("C:\\d\\design.lyr.tag~"));
    EXPECT_FALSE(Exists("C:\\d\\~$design.lyr"));
    EXPECT_EQ(Bytes("C:\\d\\design.lyr.tmp").value().size(), 0u);
    EXPECT_EQ(Bytes("C:\\d\\design.lyr.tag").value().size(), 0u);
    std::vector<uint8_t> bytes = Bytes(kMain).value();
    std::vector<Record> records = RecordsOf(bytes);
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.back().mainId, 0x5B58);
    EXPECT_EQ(records.back().end, bytes.size());
    ASSERT_EQ(pattern->CloseFile(FALSE), S_OK);

    CComPtr<IPattern> reader = MakePattern(CLSID_PatternInAnySTA);
    ASSERT_TRUE(reader);
    ASSERT_EQ(reader->SetName(Bstr(kMain)), S_OK);
    host.SetScratchDir("C:\\scratch\\");
    ASSERT_EQ(reader->OpenFile(PatternAccess_Read), S_OK) << FailureOf(reader);
    EXPECT_EQ(PixelOf(reader, 0, 4, 3), 200u);
    EXPECT_EQ(PixelOf(reader, 0, 5, 3), 45u);
    EndPattern(reader);
    EndPattern(pattern);
}

TEST(DesignDocSave, ARefusedRenameLeavesTheFilesAndTheLinesAsTheyWere)
{
    FilesHost host;
    CComPtr<IPattern> pattern = MakePattern(CLSID_PatternInAnySTA);
    ASSERT_TRUE(pattern);
    MakeSavedDesign(host, pattern);
    ASSERT_EQ(PaintPixel(pattern, 0, 6, 3, 201), S_OK);
    // The quick save puts the painted line into the companions, which gives them content that a
    // failed save could damage; the three files are then kept for a comparison byte by byte.
    ASSERT_EQ(pattern->QuickSave(), S_OK) << FailureOf(pattern);
    const auto main = Bytes(kMain).value();
    const auto tmp = Bytes("C:\\d\\design.lyr.tmp").value();
    const auto tag = Bytes("C:\\d\\design.lyr.tag").value();
    // Another holder of the main file keeps it from being replaced.
    HANDLE holder = ::CreateFile(kMain, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    // The holder shares reading and writing but not deletion, and Windows refuses to replace an
    // open file without that share. The save therefore fails at the rename, after its new content
    // has been written.
    EXPECT_EQ(pattern->SaveFile(nullptr), E_FAIL);
    EXPECT_EQ(OperationOf(pattern), 4100);
    ::CloseHandle(holder);
    EXPECT_EQ(Bytes(kMain).value(), main);
    EXPECT_EQ(Bytes("C:\\d\\design.lyr.tmp").value(), tmp);
    EXPECT_EQ(Bytes("C:\\d\\design.lyr.tag").value(), tag);
    EXPECT_FALSE(Exists("C:\\d\\design.lyr.tag~"));
    EXPECT_FALSE(Exists("C:\\d\\~$design.lyr"));
    // The flag has to survive the failure: an unmodified save writes nothing, so the later retry
    // would otherwise return S_OK without storing the change.
    EXPECT_TRUE(ModifiedOf(pattern));
    EXPECT_EQ(PixelOf(pattern, 0, 6, 3), 201u);
    EXPECT_EQ(PixelOf(pattern, 0, 7, 3), 47u);
    // Once the holder is gone the save goes through.
    ASSERT_EQ(pattern->SaveFile(nullptr), S_OK) << FailureOf(pattern);
    EXPECT_FALSE(ModifiedOf(pattern));
    EXPECT_EQ(PixelOf(pattern, 0, 6, 3), 201u);
    EndPattern(pattern);
}

TEST(DesignDocSave, CloseWithoutSavingDropsTheChangesAndTheCompanions)
{
    FilesHost host;
    CComPtr<IPattern> pattern = MakePattern(CLSID_PatternInAnySTA);
    ASSERT_TRUE(pattern);
    MakeSavedDesign(host, pattern);
    const auto main = Bytes(kMain).value();
    ASSERT_EQ(PaintPixel(pattern, 0, 1, 3, 202), S_OK);
    ASSERT_EQ(pattern->CloseFile(FALSE), S_OK);
    EXPECT_EQ(Bytes(kMain).value(), main);
    EXPECT_FALSE(Exists("C:\\d\\design.lyr.tmp"));
    EXPECT_FALSE(Exists("C:\\d\\design.lyr.tag"));
    EXPECT_EQ(CreationOf(pattern), CreationMode_None);
    // Closing with a save keeps them.
    ASSERT_EQ(pattern->OpenFile(PatternAccess_ReadWrite), S_OK) << FailureOf(pattern);
    EXPECT_EQ(PixelOf(pattern, 0, 1, 3), 41u);
    ASSERT_EQ(PaintPixel(pattern, 0, 1, 3, 203), S_OK);
    ASSERT_EQ(pattern->SetShapeFlag(TRUE), S_OK);
    ASSERT_EQ(pattern->CloseFile(TRUE), S_OK) << FailureOf(pattern);
    CComPtr<IMemorySettings> memory;
    // The last copy part is read from the settings in the host's store, not from the pattern, so
    // it can be asked for after the close. It must hold the name of the main file.
    ASSERT_EQ(host.host.store->settings->QueryInterface(IID_IMemorySettings, reinterpret_cast<void**>(&memory)), S_OK);
    COmbraBSTR last;
    ASSERT_EQ(memory->GetLastCopyPart(&last), S_OK);
    EXPECT_EQ(Utf8(last), kMain);
    ASSERT_EQ(pattern->OpenFile(PatternAccess_ReadWrite), S_OK) << FailureOf(pattern);
    EXPECT_EQ(PixelOf(pattern, 0, 1, 3), 203u);
    EndPattern(pattern);
}

TEST(DesignDocSave, ANewPatternInAReadOnlyPlaceGoesToScratchAndIsNotSavedThere)
{
    FilesHost host;
    host.SetScratchDir("C:\\scratch\\");
    // The temporary file's place refuses writing.
    WriteFile("C:\\ro\\design.lyr.tmp", {});
    // The file exists and is read-only, so the pattern cannot create its temporary file beside the
    // main name and falls back to the scratch folder.
    ASSERT_TRUE(::SetFileAttributes("C:\\ro\\design.lyr.tmp", FILE_ATTRIBUTE_READONLY));
    CComPtr<IPattern> pattern = MakePattern(CLSID_PatternInAnySTA);
    ASSERT_TRUE(pattern);
    ASSERT_EQ(pattern->SetName(Bstr("C:\\ro\\design.lyr")), S_OK);
    ASSERT_EQ(NewDesign(pattern), S_OK) << FailureOf(pattern);
    EXPECT_EQ(AccessOf(pattern), PatternAccess_Create);
    EXPECT_EQ(Text(pattern, &IPattern::GetTmpFileName), "C:\\scratch\\design.lyr.tmp");
    EXPECT_TRUE(Exists("C:\\scratch\\design.lyr.tag"));
    // Warnings given while the design was created are dropped, so the single one counted below
    // belongs to the save.
    host.host.textManager->warnings.clear();
    // S_FALSE is a success code, so a caller that tests with FAILED does not notice the refusal;
    // the warning and the absent file are what show it.
    EXPECT_EQ(pattern->SaveFile(Bstr("C:\\ro\\design.lyr")), S_FALSE);
    ASSERT_EQ(host.host.textManager->warnings.size(), 1u);
    EXPECT_EQ(host.host.textManager->warnings[0].number, 7);
    EXPECT_FALSE(Exists("C:\\ro\\design.lyr"));
    // Saved under another name it becomes an ordinary design there.
    ASSERT_EQ(pattern->SaveFileAs(Bstr("C:\\rw\\design.lyr")), S_OK) << FailureOf(pattern);
    EXPECT_EQ(AccessOf(pattern), PatternAccess_ReadWrite);
    EXPECT_TRUE(Exists("C:\\rw\\design.lyr"));
    EXPECT_TRUE(Exists("C:\\rw\\design.lyr.tmp"));
    EXPECT_FALSE(Exists("C:\\scratch\\design.lyr.tag"));
    EndPattern(pattern);
}

TEST(DesignDocSave, SaveAsTakesTheNewNameAndLeavesTheOldOneAsLastSaved)
{
    FilesHost host;
    CComPtr<IPattern> pattern = MakePattern(CLSID_PatternInAnySTA);
    ASSERT_TRUE(pattern);
    MakeSavedDesign(host, pattern);
    ASSERT_EQ(pattern->CloseFile(FALSE), S_OK);
    const auto old = Bytes(kMain).value();
    const char* target = "C:\\e\\copy.lyr";
    host.SetScratchDir("C:\\scratch\\");
    // Save as must work from a design opened for reading as well as from one opened for writing,
    // and both passes must end with read-write access to the new file.
    for (_EPatternAccess access : {PatternAccess_Read, PatternAccess_ReadWrite}) {
        // The target's own companions and main file are replaced; the main file stays whole
        // until the rename.
        WriteFile(target, {1, 2, 3});
        WriteFile("C:\\e\\copy.lyr.tmp", {4});
        WriteFile("C:\\e\\copy.lyr.tag", {5});
        // The pass before left the pattern under the target's name, so the old name is set again
        // before the open.
        ASSERT_EQ(pattern->SetName(Bstr(kMain)), S_OK);
        ASSERT_EQ(pattern->OpenFile(access), S_OK) << FailureOf(pattern);
        ASSERT_EQ(PaintPixel(pattern, 0, 8, 3, 204), S_OK);
        bool wholeUntilRename = true;
        ASSERT_TRUE(SetSaveStepHook(&RecordStep));
        g_atStep = [&](int step) {
            // The target holds three bytes beforehand, so a larger size at step 1 or 2 would mean
            // the new content had reached it before the rename.
            if (step < 3)
                wholeUntilRename = wholeUntilRename && Bytes(target).value_or(std::vector<uint8_t>()).size() <= 3;
        };
        ASSERT_EQ(pattern->SaveFileAs(Bstr(target)), S_OK) << FailureOf(pattern);
        SetSaveStepHook(nullptr);
        g_atStep = nullptr;
        EXPECT_TRUE(wholeUntilRename);
        EXPECT_EQ(AccessOf(pattern), PatternAccess_ReadWrite);
        EXPECT_EQ(Text(pattern, &IPattern::GetName), target);
        EXPECT_EQ(Text(pattern, &IPattern::GetTmpFileName), "C:\\e\\copy.lyr.tmp");
        EXPECT_EQ(Bytes("C:\\e\\copy.lyr.tmp").value().size(), 0u);
        EXPECT_EQ(Bytes("C:\\e\\copy.lyr.tag").value().size(), 0u);
        // The pixel was painted after these bytes were taken and before the save as, so the old
        // file must not contain the 204.
        EXPECT_EQ(Bytes(kMain).value(), old);
        EXPECT_FALSE(Exists("C:\\d\\design.lyr.tmp"));
        EXPECT_FALSE(Exists("C:\\d\\design.lyr.tag"));
        EXPECT_EQ(PixelOf(pattern, 0, 8, 3), 204u);
        ASSERT_EQ(pattern->CloseFile(FALSE), S_OK);
        ASSERT_EQ(pattern->OpenFile(PatternAccess_ReadWrite), S_OK) << FailureOf(pattern);
        EXPECT_EQ(PixelOf(pattern, 0, 8, 3), 204u);
        EXPECT_EQ(PixelOf(pattern, 0, 9, 3), 49u);
        ASSERT_EQ(pattern->CloseFile(FALSE), S_OK);
    }
    EndPattern(pattern);
}

TEST(DesignDocSave, QuickSaveReplacesTheTagFileOrKeepsTheOldOne)
{
    FilesHost host;
    CComPtr<IPattern> pattern = MakePattern(CLSID_PatternInAnySTA);
    ASSERT_TRUE(pattern);
    // A new pattern writes its lines into the temporary file and nothing into the tag file.
    ASSERT_EQ(pattern->SetName(Bstr(kMain)), S_OK);
    ASSERT_EQ(NewDesign(pattern, 80, 60), S_OK) << FailureOf(pattern);
    ASSERT_EQ(PaintPixel(pattern, 0, 2, 3, 9), S_OK);
    ASSERT_EQ(pattern->QuickSave(), S_OK) << FailureOf(pattern);
    EXPECT_EQ(Bytes("C:\\d\\design.lyr.tag").value().size(), 0u);
    EXPECT_GT(Bytes("C:\\d\\design.lyr.tmp").value().size(), 0u);
    ASSERT_EQ(pattern->SaveFile(Bstr(kMain)), S_OK) << FailureOf(pattern);

    // A tag file that cannot be replaced fails the quick save and stays as it was.
    ASSERT_EQ(PaintPixel(pattern, 0, 3, 3, 10), S_OK);
    ASSERT_EQ(pattern->QuickSave(), S_OK) << FailureOf(pattern);
    EXPECT_GT(Bytes("C:\\d\\design.lyr.tag").value().size(), 0u);
    ASSERT_EQ(PaintPixel(pattern, 0, 4, 3, 11), S_OK);
    // Together with the size check after the failure, the inode shows that the refused quick save
    // neither swapped the tag file nor emptied it.
    const ino_t tag = InodeOf("C:\\d\\design.lyr.tag");
    ASSERT_TRUE(::SetFileAttributes("C:\\d\\design.lyr.tag", FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(pattern->QuickSave(), E_FAIL);
    EXPECT_EQ(OperationOf(pattern), 4100);
    EXPECT_EQ(InodeOf("C:\\d\\design.lyr.tag"), tag);
    EXPECT_GT(Bytes("C:\\d\\design.lyr.tag").value().size(), 0u);
    ASSERT_TRUE(::SetFileAttributes("C:\\d\\design.lyr.tag", FILE_ATTRIBUTE_NORMAL));
    ASSERT_EQ(pattern->QuickSave(), S_OK) << FailureOf(pattern);

    // Ten more screens make the colour info record longer; every line comes back.
    CComPtr<IColorInfo> colorInfo;
    ASSERT_EQ(pattern->GetColorInfo(&colorInfo), S_OK);
    // The colours run from 0x101010 for n = 0 to 0xA0A0A0 for n = 9, so no byte overflows into the
    // next. The new screens become models 1 to 10 beside the existing model 0.
    for (USHORT n = 0; n < 10; ++n) {
        CComPtr<IBaseColor> base;
        ASSERT_EQ(base.CoCreateInstance(CLSID_BaseColor, nullptr, CLSCTX_INPROC_SERVER), S_OK);
        ASSERT_EQ(base->SetRGBColor(0x00101010u * (n + 1)), S_OK);
        ASSERT_EQ(colorInfo->AddScreen(HalftoneMode_256, base, 0, 0, TRUE, 0, -1, TRUE, FALSE),
                  S_OK)
            << FailureOf(colorInfo);
    }
    colorInfo.Release();
    for (USHORT m = 1; m <= 10; ++m)
        ASSERT_EQ(PaintPixel(pattern, m, 5, 1, 100u + m), S_OK) << m;
    ASSERT_EQ(pattern->QuickSave(), S_OK) << FailureOf(pattern);
    // The three files are read before the pattern ends and written back after it, so the next open
    // finds them as the quick save left them, like a session that never closed.
    const auto mainBytes = Bytes(kMain).value();
    const auto tmpBytes = Bytes("C:\\d\\design.lyr.tmp").value();
    const auto tagBytes = Bytes("C:\\d\\design.lyr.tag").value();
    EndPattern(pattern);
    WriteFile(kMain, mainBytes);
    WriteFile("C:\\d\\design.lyr.tmp", tmpBytes);
    WriteFile("C:\\d\\design.lyr.tag", tagBytes);
    pattern = MakePattern(CLSID_PatternInAnySTA);
    ASSERT_TRUE(pattern);
    ASSERT_EQ(pattern->SetName(Bstr(kMain)), S_OK);
    ASSERT_EQ(pattern->OpenFile(PatternAccess_ReadWrite), S_OK) << FailureOf(pattern);
    EXPECT_EQ(PixelOf(pattern, 0, 2, 3), 9u);
    EXPECT_EQ(PixelOf(pattern, 0, 3, 3), 10u);
    EXPECT_EQ(PixelOf(pattern, 0, 4, 3), 11u);
    for (USHORT m = 1; m <= 10; ++m)
        EXPECT_EQ(PixelOf(pattern, m, 5, 1), 100u + m) << m;
    EndPattern(pattern);
}

}  // namespace
