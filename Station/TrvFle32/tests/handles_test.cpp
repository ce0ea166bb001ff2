// The handle layer: file kinds by extension, unknown handles, handle numbers that never come
// back, the read-only rule of the write exports.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <set>

#include "Station/TrvFle32/tests/FileTest.h"
#include "platform/win32/Path.h"

namespace {

using namespace trvfle_test;

// Covers the layer between the exports and the file objects. A handle is looked up on each call,
// so a deleted or invented one gives fixed zero results instead of reaching an object. The tests
// make and delete handles by name, compare the answers and count what stays open. The write tests
// change the rights of real files on the host and then check that the write calls leave no trace.
class HandlesTest : public FileTest {};

TEST_F(HandlesTest, FileKindsByExtension)
{
    const struct {
        const char* name;
        // -1 covers names without a known extension, and also A.TIF, whose type depends on the
        // picture's content. Upper and lower case make no difference.
        FILETYPE type;
    } cases[] = {{"A.pub", 15}, {"A.SEP", 0}, {"x.c15", 3}, {"A.TIF", -1}, {"AB", -1}, {"B.G16", 10}};
    for (const auto& c : cases) {
        HTRV h = TRVFILE_GetHandle(c.name);
        ASSERT_NE(h, nullptr) << c.name;
        EXPECT_EQ(TRVFILE_GetFiletype(h), c.type) << c.name;
        EXPECT_EQ(TRVFILE_IsValid(h), c.type >= 0 ? 1 : 0) << c.name;
        TRVFILE_DeleteHandle(h);
    }
    HTRV a = TRVFILE_GetHandle("C:\\P\\A.SEP");
    HTRV b = TRVFILE_GetHandle("c:\\p\\a.sep");
    HTRV other = TRVFILE_GetHandle("c:\\p\\b.sep");
    EXPECT_EQ(TRVFILE_CompareHandle(a, b), 1);
    EXPECT_EQ(TRVFILE_CompareHandle(a, other), 0);
    EXPECT_EQ(TRVFILE_GetSchablonenanzahl(a), 2);
    // 100 x 100 pixels of one bit are 1250 bytes on top of a fixed 1000000. The indexes 99 and -5
    // are out of range and add nothing.
    EXPECT_EQ(TRVFILE_GetRequiredFileSize(a, 0, 100, 100), 1001250.0);
    EXPECT_EQ(TRVFILE_GetRequiredFileSize(a, 99, 100, 100), 1000000.0);
    EXPECT_EQ(TRVFILE_GetRequiredFileSize(a, -5, 100, 100), 1000000.0);
}

// The answers of an unknown handle.
void ExpectUnknown(HTRV h)
{
    EXPECT_EQ(TRVFILE_GetFiletype(h), -1);
    EXPECT_EQ(TRVFILE_OpenTRV(h, 0), 0);
    // An empty text, not a null pointer.
    EXPECT_STREQ(TRVFILE_GetScreenName(h, 0), "");
    // The three parts joined with "or" are 0 only if each of them is.
    const Srgb entry = TRVFILE_GetPalettenEintrag(h, 3);
    EXPECT_EQ(entry.red | entry.green | entry.blue, 0);
    EXPECT_EQ(TRVFILE_GetDefaultParameter(h, 2), 0.0);
    EXPECT_EQ(TRVFILE_GetRequiredFileSize(h, 0, 100, 100), 0.0);
    EXPECT_EQ(TRVFILE_GetOverviewBuffer(h), nullptr);
    // Starts filled, so the empty text below proves that the call cleared it.
    char text[1024] = "x";
    EXPECT_EQ(TRVFILE_GetParameter(h, 12, text), 0);
    EXPECT_STREQ(text, "");
    // Deleting an unknown handle still counts as success.
    EXPECT_EQ(TRVFILE_DeleteHandle(h), 1);
}

TEST_F(HandlesTest, UnknownHandlesGiveTheZeroResults)
{
    ExpectUnknown(nullptr);
    // An invented value that points to nothing: the handle must be searched for, not followed as a
    // pointer.
    ExpectUnknown(reinterpret_cast<HTRV>(uintptr_t{0x12345}));
    HTRV h = TRVFILE_GetHandle("C:\\GONE.SEP");
    TRVFILE_DeleteHandle(h);
    ExpectUnknown(h);
}

TEST_F(HandlesTest, DeletedHandlesNeverComeBack)
{
    HTRV kept = TRVFILE_GetHandle("C:\\KEPT.TIF");
    ASSERT_NE(kept, nullptr);
    std::set<HTRV> seen{kept};
    // More than the 65536 values of 16 bits, so a counter of that width would wrap and hand out an
    // old number again.
    for (int i = 0; i < 70000; ++i) {
        HTRV h = TRVFILE_GetHandle("C:\\X.TIF");
        ASSERT_NE(h, nullptr);
        ASSERT_TRUE(seen.insert(h).second) << "handle came twice at " << i;
        ASSERT_EQ(TRVFILE_DeleteHandle(h), 1);
        ASSERT_EQ(TRVFILE_GetFiletype(h), -1);
    }
    // Checked once more at the end, in case a later handle brought an earlier one back to life.
    for (HTRV h : seen) {
        if (h != kept) {
            ASSERT_EQ(TRVFILE_GetFiletype(h), -1);
        }
    }
    EXPECT_EQ(TRVFILE_CompareHandle(kept, kept), 1);
    EXPECT_EQ(trvfle::OpenHandleCount(), 1u);
}

// Content and time of the last change, to compare a file before and after the write calls.
struct FileState {
    std::vector<uint8_t> bytes;
    struct timespec modified;
};

FileState StateOf(const char* name)
{
    struct stat info {};
    stat(win32::ToHostPath(name).path.c_str(), &info);
    return {testing_support::ReadDesignFile(name), info.st_mtim};
}

// On a read-only file the write exports give 1 and do nothing, so their result doesn't prove that
// anything was saved.
void ExpectWritesAreSilent(HTRV h, const char* name)
{
    const FileState before = StateOf(name);
    CBuffer row(100);
    EXPECT_EQ(TRVFILE_WriteHeader(h), 1);
    EXPECT_EQ(TRVFILE_WriteHeaderEx(h), 1);
    EXPECT_EQ(TRVFILE_WriteRowlenInfo(h), 1);
    EXPECT_EQ(TRVFILE_WriteRow(h, 0, row, 4), 1);
    const FileState after = StateOf(name);
    EXPECT_EQ(after.bytes, before.bytes);
    // Writing the same bytes again would pass the comparison above; the time down to the
    // nanosecond gives it away.
    EXPECT_EQ(after.modified.tv_sec, before.modified.tv_sec);
    EXPECT_EQ(after.modified.tv_nsec, before.modified.tv_nsec);
}

TEST_F(HandlesTest, ReadOnlyFilesAndFoldersOpenReadOnly)
{
    namespace fs = std::filesystem;
    testing_support::SepFixture f;
    f.rows = PatternPackedRows();
    testing_support::WriteDesignFile("C:\\RO\\F.SEP", f.Bytes());
    const fs::path file = win32::ToHostPath("C:\\RO\\F.SEP").path;
    const fs::perms readOnly = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
    fs::permissions(file, readOnly);
    HTRV h = TRVFILE_GetHandle("C:\\RO\\F.SEP");
    // Writing is asked for with 0, but the open succeeds and falls back to read-only.
    ASSERT_EQ(TRVFILE_OpenTRV(h, 0), 1);
    EXPECT_EQ(trvfle::FindFile(h)->IsReadOnly(), 1);
    ASSERT_EQ(TRVFILE_ReadHeaderEx(h, 0), 1);
    ExpectWritesAreSilent(h, "C:\\RO\\F.SEP");
    TRVFILE_DeleteHandle(h);

    // A writable file in a folder without write bits.
    fs::permissions(file, fs::perms::owner_all);
    // Read and execute rights keep the file reachable, so only writing in the folder is ruled out.
    fs::permissions(file.parent_path(), fs::perms::owner_read | fs::perms::owner_exec);
    h = TRVFILE_GetHandle("c:\\ro\\f.sep");
    ASSERT_EQ(TRVFILE_OpenTRV(h, 0), 1);
    EXPECT_EQ(trvfle::FindFile(h)->IsReadOnly(), 1);
    ASSERT_EQ(TRVFILE_ReadHeaderEx(h, 0), 1);
    ExpectWritesAreSilent(h, "C:\\RO\\F.SEP");
    TRVFILE_DeleteHandle(h);
    // Given back because files in a folder can't be removed without its write right.
    fs::permissions(file.parent_path(), fs::perms::owner_all);
}

TEST_F(HandlesTest, TypeQueriesByNameThrowTheirCodes)
{
    // The inner catch checks the code and throws on, because EXPECT_THROW itself sees only the
    // type. Without that second throw it would report that nothing was thrown.
    EXPECT_THROW(
        {
            try {
                TRVFILE_GetFiletypeEx("C:\\MISSING.SEP", 0);
            } catch (DWORD code) {
                EXPECT_EQ(code, 1020u);
                throw;
            }
        },
        DWORD);
    // Ten bytes are too few for a header, so the file is found but reading fails with a code of
    // its own.
    testing_support::WriteDesignFile("C:\\SHORT.SEP", std::vector<uint8_t>(10, 0));
    EXPECT_THROW(
        {
            try {
                TRVFILE_GetFiletypeEx("C:\\SHORT.SEP", 0);
            } catch (DWORD code) {
                EXPECT_EQ(code, 1021u);
                throw;
            }
        },
        DWORD);
    testing_support::SepFixture f;
    f.rows = PatternPackedRows();
    testing_support::WriteDesignFile("C:\\GOOD.SEP", f.Bytes());
    EXPECT_EQ(TRVFILE_GetFiletypeEx("C:\\GOOD.SEP", 0), 0);
    // Neither the failed queries nor the good one leave a handle open.
    EXPECT_EQ(trvfle::OpenHandleCount(), 0u);
}

TEST_F(HandlesTest, AMissingPictureAndTheImagingKitsErrorsReportThroughTheKit)
{
    HTRV h = TRVFILE_GetHandle("C:\\A.TIF");
    ClearError();
    EXPECT_EQ(TRVFILE_ReadHeader(h, 0), 0);
    EXPECT_EQ(LastError(), 4793u);
    EXPECT_EQ(TRVFILE_GetLeadToolsErrorInformation(1), 1);
    ClearError();
    // Not the sign decides: 7 is positive like the success code 1, yet it is recorded as an error.
    EXPECT_EQ(TRVFILE_GetLeadToolsErrorInformation(7), 1);
    EXPECT_EQ(LastError(), 4793u);
}

}  // namespace
