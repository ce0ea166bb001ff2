// Saving and closing the pattern's file set: the new main file written beside the old one and
// put in place by the commit, the copied front when the image data did not change, the quick
// save into the companions and what an open takes back from them, save as, and closing.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "Basic/APP/FileData/Pattern/tests/FilesTesting.h"

using namespace filestest;

namespace {

constexpr const char* kMain = "C:\\d\\design.lyr";

// A saved design of two screens' worth of lines: model 0 carries pixel 3 = 40 + x on lines 0..9.
void MakeSavedDesign(FilesHost&, IPattern* pattern, const char* name = kMain)
{
    ASSERT_EQ(pattern->SetName(Bstr(name)), S_OK);
    ASSERT_EQ(NewDesign(pattern, 80, 60), S_OK) << FailureOf(pattern);
    for (int x = 0; x < 10; ++x)
        ASSERT_EQ(PaintPixel(pattern, 0, x, 3, 40u + static_cast<UINT>(x)), S_OK);
    ASSERT_EQ(pattern->SaveFile(Bstr(name)), S_OK) << FailureOf(pattern);
}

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
    EXPECT_EQ(records.back().end, bytes->size());
    EXPECT_EQ(Bytes("C:\\d\\design.lyr.tmp").value_or(std::vector<uint8_t>{1}).size(), 0u);
    EXPECT_EQ(Bytes("C:\\d\\design.lyr.tag").value_or(std::vector<uint8_t>{1}).size(), 0u);
    ASSERT_EQ(pattern->CloseFile(FALSE), S_OK);
    EXPECT_FALSE(Exists("C:\\d\\design.lyr.tmp"));
    EXPECT_FALSE(Exists("C:\\d\\design.lyr.tag"));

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
    EXPECT_NE(InodeOf(kMain), inode);
    // The bytes in front of the raw data record are the old ones; the file ends with the
    // profile record.
    const std::vector<uint8_t> after = Bytes(kMain).value_or(std::vector<uint8_t>());
    size_t front = 0;
    for (const Record& r : RecordsOf(before))
        if (r.mainId == 0x4258 && r.subId == 0) {
            front = r.start;
            break;
        }
    ASSERT_GT(front, 112u);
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

}  // namespace
