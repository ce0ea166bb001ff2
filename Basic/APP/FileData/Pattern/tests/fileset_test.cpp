// The pattern's file set: its names (beside the main file, or in the scratch directory for a
// read-only pattern), its title, the flags and archivers it hands out, creating a new pattern and
// opening a saved one, with the real modules of its sub-objects in the test's own data root.
#include <gtest/gtest.h>

#include <string>

#include "Basic/APP/FileData/Pattern/tests/FilesTesting.h"

using namespace filestest;

namespace {

TEST(DesignDocFileSet, CompanionNamesFollowTheAccess)
{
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
    ASSERT_EQ(pattern->SetName(Bstr("C:\\x\\design.lyr")), S_OK) << ErrorOf(pattern);
    EXPECT_EQ(Text(pattern, &IPattern::GetTmpFileName), "C:\\s\\design.lyr.tmp");
    EXPECT_EQ(Text(pattern, &IPattern::GetTagFileName), "C:\\s\\design.lyr.tag");
    EXPECT_TRUE(Exists("C:\\s\\design.lyr.tmp"));
    ASSERT_EQ(pattern->SetName(Bstr("C:\\x\\design.lyr")), S_OK);
    EXPECT_EQ(Text(pattern, &IPattern::GetTmpFileName), "C:\\s\\design1.lyr.tmp");
    EXPECT_EQ(Text(pattern, &IPattern::GetTagFileName), "C:\\s\\design1.lyr.tag");

    // A file part shorter than four characters keeps the scratch directory whole.
    ASSERT_EQ(pattern->SetName(Bstr("C:\\x\\a")), S_OK);
    EXPECT_EQ(Text(pattern, &IPattern::GetTmpFileName), "C:\\s\\.lyr.tmp");
    EndPattern(pattern);
}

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
    ASSERT_EQ(pattern->SetName(nullptr), S_OK);
    ASSERT_EQ(pattern->SetName(nullptr), S_OK);
    std::vector<EventSink::Event> expected(3, {ObserverEvent_PatternChanged, unmodified});
    EXPECT_EQ(sink->events, expected);
    EndPattern(pattern);
}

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
    char open = 1;
    ASSERT_EQ(pattern->IsArchiverOpen(&open), S_OK);
    EXPECT_EQ(open, 0);
    EXPECT_EQ(pattern->SetShapeFlag(1), S_OK);
    EXPECT_EQ(pattern->SetWriteDirectlyIntoFile(1), S_OK);
    EndPattern(pattern);
}

}  // namespace
