// The pattern's file-name and record helpers.
#include <gtest/gtest.h>

#include <string>

#include "Basic/APP/FileData/Pattern/detail/PatternHelpers.h"
#include "Basic/APP/coreio/BinFileArchiver.h"
#include "Basic/APP/coreio/FileArchiver.h"
#include "Basic/APP/coreio/tests/tagfile_records.h"
#include "platform/com/BStr.h"
#include "platform/mfc/Exception.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/File.h"
#include "testing/fwhost/PatternTesting.h"

namespace {

// Returns a newly allocated string. The tests hand it to the helper under test and free only what
// comes back.
BSTR Text(const std::string& utf8)
{
    return com::BstrFromUtf8(utf8.c_str());
}

// Takes over its argument and frees it after copying, so a BSTR must not be used again after this
// call.
std::string Utf8(BSTR text)
{
    std::string out = win32::Utf16ToUtf8(com::BstrView(text));
    SysFreeString(text);
    return out;
}

// CREATE_ALWAYS empties a file that already exists. The directory must exist, and a failed
// assertion leaves only this function, not the calling test.
void Touch(const std::string& path)
{
    HANDLE file = CreateFile(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << path;
    CloseHandle(file);
}

bool Exists(const std::string& path)
{
    return GetFileAttributes(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The prefix goes in after the last slash of either kind, or at the start if there is none. A path
// without a file part yields the bare prefix.
TEST(DesignDocHelpers, HiddenWorkNamePutsTildeDollarBeforeTheFileName)
{
    // CreateDirectory fails if the directory exists, and the next test makes the same one, so each
    // test has to start without the other's files.
    ASSERT_TRUE(CreateDirectory("C:\\x", nullptr));
    Touch("C:\\x\\~$rose.lyr");
    const struct {
        const char* path;
        const char* hidden;
    } cases[] = {
        {"C:\\x\\rose.lyr", "C:\\x\\~$rose.lyr"},
        {"rose.lyr", "~$rose.lyr"},
        {"C:/x/rose.lyr", "C:/x/~$rose.lyr"},
        {"C:\\x\\", "C:\\x\\~$"},
        {"", "~$"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(Utf8(designdoc::MakeHiddenWorkName(Text(c.path))), c.hidden);
    }
    // The leftover of that name is gone.
    EXPECT_FALSE(Exists("C:\\x\\~$rose.lyr"));
}

TEST(DesignDocHelpers, APathThatDoesNotConvertIsRefused)
{
    ASSERT_TRUE(CreateDirectory("C:\\x", nullptr));
    // The replacement character is what a lossy conversion would have made of the surrogate.
    Touch("C:\\x\\~$\xEF\xBF\xBD.lyr");
    // 0xD800 is half of a surrogate pair and has no UTF-8 form by itself. Replaced by U+FFFD, it
    // would lead to the file touched above, which the helper would then delete as a leftover.
    const char16_t lone[] = u"C:\\x\\\xD800.lyr";
    for (int helper = 0; helper < 2; ++helper) {
        SCOPED_TRACE(helper);
        BSTR path = SysAllocString(reinterpret_cast<const OLECHAR*>(lone));
        // Stays false if the helper returns normally, so a silent conversion fails the test.
        bool refused = false;
        try {
            BSTR result = helper == 0 ? designdoc::MakeHiddenWorkName(path) : designdoc::FindFreePatternName(path);
            SysFreeString(result);
        } catch (CFileException* e) {
            refused = e->m_cause == CFileException::badPath;
            e->Delete();
        }
        EXPECT_TRUE(refused);
    }
    EXPECT_TRUE(Exists("C:\\x\\~$\xEF\xBF\xBD.lyr"));
}

// The helper takes and returns a path without extension and tries it with .lyr.tmp added. With
// design and design1 taken, the answer is design2.
TEST(DesignDocHelpers, FreePatternNameCountsOnFromTheTakenOnes)
{
    ASSERT_TRUE(CreateDirectory("C:\\s", nullptr));
    EXPECT_EQ(Utf8(designdoc::FindFreePatternName(Text("C:\\s\\design"))), "C:\\s\\design");
    Touch("C:\\s\\design.lyr.tmp");
    Touch("C:\\s\\design1.lyr.tmp");
    EXPECT_EQ(Utf8(designdoc::FindFreePatternName(Text("C:\\s\\design"))), "C:\\s\\design2");
    // Only the temporary file counts.
    Touch("C:\\s\\other.lyr");
    EXPECT_EQ(Utf8(designdoc::FindFreePatternName(Text("C:\\s\\other"))), "C:\\s\\other");
}

// The look-up passes over the foreign record and stops behind the header of the profile record,
// ready for its body to be read. Without such a record it throws.
TEST(DesignDocHelpers, EmbeddedProfileLookUpStopsAtTheRecordsBody)
{
    patterntest::PatternHost host;
    CComPtr<ITagObject> other;
    CComPtr<ILyrEmbeddedProfile> profile;
    ASSERT_EQ(other.CoCreateInstance(CLSID_AutoCutTag, nullptr, CLSCTX_INPROC_SERVER), S_OK);
    ASSERT_EQ(profile.CoCreateInstance(CLSID_LyrEmbeddedProfile, nullptr, CLSCTX_INPROC_SERVER), S_OK);
    CComPtr<ITagObject> profileTag;
    ASSERT_EQ(profile->QueryInterface(IID_ITagObject, reinterpret_cast<void**>(&profileTag)), S_OK);

    tagfile_test::MemoryArchive archive;
    ASSERT_EQ(other->SaveTagObj_COM(&archive), S_OK);
    const ULONGLONG profileStart = archive.GetPosition();
    ASSERT_EQ(profileTag->SaveTagObj_COM(&archive), S_OK);
    unsigned int headerLength = 0;
    ASSERT_EQ(profileTag->GetTagLength_COM(&headerLength), S_OK);

    // Saving left the position at the end, and the look-up starts from the current position.
    archive.Seek(0, 0, false);
    designdoc::LookForEmbeddedProfile(profile, &archive);
    EXPECT_EQ(archive.GetPosition(), profileStart + headerLength);

    tagfile_test::MemoryArchive without;
    ASSERT_EQ(other->SaveTagObj_COM(&without), S_OK);
    without.Seek(0, 0, false);
    int error = 0;
    try {
        designdoc::LookForEmbeddedProfile(profile, &without);
    } catch (COmbraException* e) {
        error = e->GetError();
        e->Delete();
    }
    EXPECT_EQ(error, 0x1023);
}

}  // namespace
