// The pattern's file set: its names (beside the main file, or in the scratch directory for a
// read-only pattern), its title, the flags and archivers it hands out, creating a new pattern and
// opening a saved one, with the real modules of its sub-objects in the test's own data root.
#include <gtest/gtest.h>

#include <string>

#include "Basic/APP/FileData/Pattern/tests/FilesTesting.h"

using namespace filestest;

namespace {

// Without read access the companions are the full main name plus .tmp or .tag. With read access
// only the file part is carried over to the scratch directory. The names are worked out in
// SetName, so the test names the pattern again after changing the access.
TEST(DesignDocFileSet, CompanionNamesFollowTheAccess)
{
    // Declared first and therefore destroyed last, so the smart pointers below let go of their
    // objects while the host still stands. The other tests keep the same order.
    FilesHost host;
    CComPtr<IPattern> pattern = MakePattern(CLSID_PatternInAnySTA);
    ASSERT_TRUE(pattern);
    ASSERT_EQ(pattern->SetName(Bstr("C:\\x\\design.lyr")), S_OK);
    EXPECT_EQ(Text(pattern, &IPattern::GetTmpFileName), "C:\\x\\design.lyr.tmp");
    EXPECT_EQ(Text(pattern, &IPattern::GetTagFileName), "C:\\x\\design.lyr.tag");
    EXPECT_EQ(Text(pattern, &IPattern::GetName), "C:\\x\\design.lyr");

    // Read-only: the companions go to the scratch directory, each name taken exclusively, so a
    // second read-only pattern of the same name gets the next one.
    host.SetScratchDir("C:\\s\\");
    ASSERT_EQ(pattern->SetPatternAccess(PatternAccess_Read), S_OK);
    ASSERT_EQ(pattern->SetName(Bstr("C:\\x\\design.lyr")), S_OK) << FailureOf(pattern);
    EXPECT_EQ(Text(pattern, &IPattern::GetTmpFileName), "C:\\s\\design.lyr.tmp");
    EXPECT_EQ(Text(pattern, &IPattern::GetTagFileName), "C:\\s\\design.lyr.tag");
    // The name is reserved by a real file on disk, not just remembered by the pattern.
    EXPECT_TRUE(Exists("C:\\s\\design.lyr.tmp"));
    // Naming it again gives the reserved file back first; a name taken by someone else is
    // passed over.
    ASSERT_EQ(pattern->SetName(Bstr("C:\\x\\design.lyr")), S_OK);
    EXPECT_EQ(Text(pattern, &IPattern::GetTmpFileName), "C:\\s\\design.lyr.tmp");
    // With a byte written into it, the file counts as someone else's. The next SetName has to
    // leave design alone and go on to design1, and the tag name takes the same number although
    // only the .tmp was occupied.
    WriteFile("C:\\s\\design.lyr.tmp", {1});
    ASSERT_EQ(pattern->SetName(Bstr("C:\\x\\design.lyr")), S_OK);
    EXPECT_EQ(Text(pattern, &IPattern::GetTmpFileName), "C:\\s\\design1.lyr.tmp");
    EXPECT_EQ(Text(pattern, &IPattern::GetTagFileName), "C:\\s\\design1.lyr.tag");

    // A file part shorter than four characters keeps the scratch directory whole.
    ASSERT_EQ(pattern->SetName(Bstr("C:\\x\\a")), S_OK);
    // The stem is what remains before a four-character extension: design.lyr leaves design, while
    // the single letter a leaves nothing. The expected name is therefore .lyr.tmp directly behind
    // C:\s\.
    EXPECT_EQ(Text(pattern, &IPattern::GetTmpFileName), "C:\\s\\.lyr.tmp");
    EndPattern(pattern);
}

// Five calls give three events. The first name, the change to two.lyr and the change to no name
// each count; the name that differs only in case and the second null do not.
TEST(DesignDocFileSet, ANameChangeIsAnnouncedUnlessOnlyItsCaseChanged)
{
    FilesHost host;
    CComPtr<IPattern> pattern = MakePattern(CLSID_PatternInAnySTA);
    ASSERT_TRUE(pattern);
    CComPtr<EventSink> sink = EventSink::Make();
    sink->Watch(pattern);
    const std::vector<uint8_t> unmodified = {0};
    ASSERT_EQ(pattern->SetName(Bstr("C:\\d\\One.lyr")), S_OK);
    ASSERT_EQ(pattern->SetName(Bstr("c:\\D\\one.LYR")), S_OK);
    ASSERT_EQ(pattern->SetName(Bstr("C:/d/two.lyr")), S_OK);
    // Null is a valid argument and takes the name away. Repeating it changes nothing, so it must
    // stay silent.
    ASSERT_EQ(pattern->SetName(nullptr), S_OK);
    ASSERT_EQ(pattern->SetName(nullptr), S_OK);
    std::vector<EventSink::Event> expected(3, {ObserverEvent_PatternChanged, unmodified});
    EXPECT_EQ(sink->events, expected);
    EndPattern(pattern);
}

// The title starts after the last separator, whichever of the two slashes it is, and loses .lyr in
// any case. Other extensions stay, as in a.bmp, and so does a bare lyr, which has no dot. The last
// row makes sure that characters outside ASCII survive.
TEST(DesignDocFileSet, TitleDropsFoldersAndTheDesignExtension)
{
    FilesHost host;
    CComPtr<IPattern> pattern = MakePattern(CLSID_PatternInAnySTA);
    ASSERT_TRUE(pattern);
    const struct {
        const char* name;
        const char* title;
    } cases[] = {
        {"C:\\d\\Design.LYR", "Design"}, {"a.bmp", "a.bmp"},     {"x/y.Lyr", "y"},
        {"C:\\d/e\\f.lyr", "f"},         {"lyr", "lyr"},         {"C:\\\xc3\xa4\xc3\xb6.lyr", "\xc3\xa4\xc3\xb6"},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(pattern->SetName(Bstr(c.name)), S_OK);
        EXPECT_EQ(Text(pattern, &IPattern::GetTitle), c.title) << c.name;
    }
    EndPattern(pattern);
}

TEST(DesignDocFileSet, FlagsNamesAndArchiversAreKeptAndHandedOut)
{
    FilesHost host;
    CComPtr<IPattern> pattern = MakePattern(CLSID_PatternInAnySTA);
    ASSERT_TRUE(pattern);
    // Preset to a value other than the expected default, so that a call that writes nothing is
    // noticed. The flags further down are preset for the same reason.
    _EPatternAccess access = PatternAccess_Read;
    ASSERT_EQ(pattern->GetPatternAccess(&access), S_OK);
    EXPECT_EQ(access, PatternAccess_Create);
    ASSERT_EQ(pattern->SetPatternAccess(PatternAccess_ReadWrite), S_OK);
    ASSERT_EQ(pattern->GetPatternAccess(&access), S_OK);
    EXPECT_EQ(access, PatternAccess_ReadWrite);

    ASSERT_EQ(pattern->SetOverwriteFlag(1, Bstr("C:\\t\\dst.lyr")), S_OK);
    char overwrite = 0;
    COmbraBSTR destination;
    ASSERT_EQ(pattern->GetOverwriteFlag(&overwrite, &destination), S_OK);
    EXPECT_EQ(overwrite, 1);
    EXPECT_EQ(Utf8(destination), "C:\\t\\dst.lyr");
    EXPECT_EQ(pattern->GetOverwriteFlag(nullptr, &destination), E_FAIL);

    COmbraBSTR import;
    ASSERT_EQ(pattern->GetImportName(&import), S_OK);
    // A missing import name is a success with a null string, not an error.
    EXPECT_FALSE(import);
    ASSERT_EQ(pattern->SetImportName(Bstr("scan.tif")), S_OK);
    EXPECT_EQ(Text(pattern, &IPattern::GetImportName), "scan.tif");

    void* main = nullptr;
    void* tmp = nullptr;
    void* tag = nullptr;
    ASSERT_EQ(pattern->GetArchiver(&main), S_OK);
    ASSERT_EQ(pattern->GetTmpArchiver(&tmp), S_OK);
    ASSERT_EQ(pattern->GetTagArchiver(&tag), S_OK);
    EXPECT_TRUE(main && tmp && tag && main != tmp && tmp != tag);
    // The archiver objects can be fetched from a new pattern, but none is open before a file is
    // created or opened.
    char open = 1;
    ASSERT_EQ(pattern->IsArchiverOpen(&open), S_OK);
    EXPECT_EQ(open, 0);
    EXPECT_EQ(pattern->SetShapeFlag(1), S_OK);
    EXPECT_EQ(pattern->SetWriteDirectlyIntoFile(1), S_OK);
    EndPattern(pattern);
}

// The name has to be set before the new design is made, because the companions are created under
// it. The main file itself is not written at this stage.
TEST(DesignDocFileSet, NewFileMakesThePictureOrTheScreenAndTheCompanions)
{
    FilesHost host;
    CComPtr<IPattern> pattern = MakePattern(CLSID_PatternInAnySTA);
    ASSERT_TRUE(pattern);
    ASSERT_EQ(pattern->SetName(Bstr("C:\\n\\new.lyr")), S_OK);
    CComPtr<EventSink> sink = EventSink::Make();
    sink->Watch(pattern);
    ASSERT_EQ(NewDesign(pattern, 800, 600, 0x00AABBCC, HalftoneMode_0), S_OK) << FailureOf(pattern);
    EXPECT_EQ(AccessOf(pattern), PatternAccess_Create);
    EXPECT_EQ(CreationOf(pattern), CreationMode_New);
    EXPECT_TRUE(Exists("C:\\n\\new.lyr.tmp"));
    EXPECT_TRUE(Exists("C:\\n\\new.lyr.tag"));
    EXPECT_FALSE(Exists("C:\\n\\new.lyr"));
    char open = 0;
    ASSERT_EQ(pattern->IsArchiverOpen(&open), S_OK);
    EXPECT_EQ(open, 1);

    // The validity goes off, comes back, then the unmodified state is told, in that order.
    const std::vector<EventSink::Event> wanted = {{ObserverEvent_PatternValidityChanged, {0}},
                                                  {ObserverEvent_PatternValidityChanged, {1}},
                                                  {ObserverEvent_PatternChanged, {0}}};
    // Looks for the wanted events as a subsequence: next moves on only when the event it waits for
    // arrives, so others may lie in between. It reaches 3 only if validity off, validity on and
    // the unmodified state came in this order.
    size_t next = 0;
    for (const auto& event : sink->events)
        if (next < wanted.size() && event == wanted[next])
            ++next;
    EXPECT_EQ(next, wanted.size());

    // The picture is filled with the colour, red and blue exchanged; the background keeps it.
    CComPtr<IImageModelContainer> container;
    ASSERT_EQ(pattern->GetImageModelContainer(0, &container), S_OK);
    // Preset to 0xFFFF, so the assertion below stops the test if no position is delivered.
    USHORT picture = 0xFFFF;
    ASSERT_EQ(container->GetPicturePosition(&picture), S_OK);
    ASSERT_NE(picture, 0xFFFF);
    CComPtr<IImageModel> model = ModelOf(pattern, picture);
    ASSERT_TRUE(model);
    UINT fill = 0;
    ASSERT_EQ(model->GetColorFromPosition(10, 20, &fill), S_OK);
    // 0x00AABBCC with its outer bytes exchanged is 0x00CCBBAA. The mask leaves the top byte out of
    // the comparison.
    EXPECT_EQ(fill & 0xFFFFFF, 0x00CCBBAAu);
    CComPtr<IColorInfo> colorInfo;
    ASSERT_EQ(pattern->GetColorInfo(&colorInfo), S_OK);
    char same = 0;
    ASSERT_EQ(colorInfo->IsSameBaseColor(0, 0x00AABBCC, &same), S_OK);
    EXPECT_EQ(same, 1);
    // The pointer is passed by address again below, which would overwrite a reference still held
    // and lose it. The other two are dropped so that nothing of the first design is held when the
    // same pattern gets its second.
    colorInfo.Release();
    container.Release();
    model.Release();

    // Any other mode: a white background and a screen of the colour in the compress mode asked.
    ASSERT_EQ(NewDesign(pattern, 800, 600, 0x00AABBCC, HalftoneMode_256, CompressMode_Compressed), S_OK)
        << FailureOf(pattern);
    ASSERT_EQ(pattern->GetColorInfo(&colorInfo), S_OK);
    ASSERT_EQ(colorInfo->IsSameBaseColor(0, 0xFFFFFF, &same), S_OK);
    EXPECT_EQ(same, 1);
    // Index 0 is the background, now white, and index 1 is the screen, which keeps the colour
    // unexchanged.
    ASSERT_EQ(colorInfo->IsSameBaseColor(1, 0x00AABBCC, &same), S_OK);
    EXPECT_EQ(same, 1);
    std::vector<_ModelProperties> models = ModelsOf(pattern);
    // back() on an empty vector is undefined, so the test must stop here if there are no models.
    ASSERT_FALSE(models.empty());
    EXPECT_EQ(models.back().usPixmapType, PixmapType_L08Compressed);
    colorInfo.Release();
    EndPattern(pattern);
}

// An import name set before the new design is made keeps validity off afterwards, unlike in the
// test above, where it comes back by itself. Only SetValidImported turns it on, and the creation
// mode is then Import instead of New.
TEST(DesignDocFileSet, AnImportedPatternStaysInvalidUntilItIsDeclaredValid)
{
    FilesHost host;
    CComPtr<IPattern> pattern = MakePattern(CLSID_PatternInAnySTA);
    ASSERT_TRUE(pattern);
    ASSERT_EQ(pattern->SetName(Bstr("C:\\n\\imported.lyr")), S_OK);
    ASSERT_EQ(pattern->SetImportName(Bstr("C:\\scan.tif")), S_OK);
    ASSERT_EQ(NewDesign(pattern), S_OK) << FailureOf(pattern);
    char valid = 1;
    ASSERT_EQ(pattern->IsValid(&valid), S_OK);
    EXPECT_EQ(valid, 0);
    ASSERT_EQ(pattern->SetValidImported(), S_OK);
    ASSERT_EQ(pattern->IsValid(&valid), S_OK);
    EXPECT_EQ(valid, 1);
    EXPECT_EQ(CreationOf(pattern), CreationMode_Import);
    EndPattern(pattern);
}

}  // namespace
