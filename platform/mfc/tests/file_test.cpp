/*
 * Drives CFile against real files: opening under share modes, reading, writing, seeking, resizing,
 * renaming, status changes, locks and handle ownership. WriteFileBytes and ReadFileBytes prepare
 * and inspect contents through CFile itself and close the file on return, so later opens do not
 * collide with them. Caught turns an expected CFileException into a plain value that can be
 * compared after the exception is gone. Blocks inside the tests limit how long a file stays open,
 * which matters wherever the next step needs it closed.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "platform/mfc/File.h"
#include "platform/win32/File.h"
#include "platform/win32/WinError.h"

namespace {

void WriteFileBytes(const char* name, const std::string& bytes)
{
    // modeCreate empties an existing file, so the given bytes become its whole content. The
    // destructor closes the file when the function returns.
    CFile file(name, CFile::modeCreate | CFile::modeWrite);
    file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
}

std::string ReadFileBytes(const char* name)
{
    CFile file(name, CFile::modeRead | CFile::shareDenyNone);
    // Sized from the file length up front, so a single Read must return everything; an empty file
    // gives an empty string.
    std::string bytes(file.GetLength(), '\0');
    EXPECT_EQ(file.Read(bytes.data(), static_cast<UINT>(bytes.size())), bytes.size());
    return bytes;
}

// Holds the fields of a caught exception by value. The cause starts at -1 so that a result without
// an exception is not mistaken for CFileException::none.
struct FileError {
    int m_cause = -1;
    LONG m_lOsError = 0;
    CString m_strFileName;
};

// Runs f, which must throw a CFileException; returns its cause, OS error and name.
template <class F>
FileError Caught(F f)
{
    FileError result;
    try {
        f();
        ADD_FAILURE() << "no exception";
    } catch (CFileException* e) {
        // The fields are copied out first, because the object may no longer exist after Delete.
        result.m_cause = e->m_cause;
        result.m_lOsError = e->m_lOsError;
        result.m_strFileName = e->m_strFileName;
        e->Delete();
    }
    return result;
}

TEST(CFile, MissingFileGivesCauseFileNotFoundAndTheName)
{
    // The folder must exist for the next open to fail on the file itself; with the folder missing
    // the cause would be badPath, as shown further down.
    ASSERT_TRUE(CreateDirectory("C:\\Data", nullptr));
    CFile file;
    CFileException e;
    // Open reports failure by returning FALSE and filling e, whereas the constructor that takes a
    // name throws.
    EXPECT_FALSE(file.Open("C:\\Data\\missing.txt", CFile::modeRead, &e));
    EXPECT_EQ(e.m_cause, CFileException::fileNotFound);
    EXPECT_EQ(e.m_lOsError, ERROR_FILE_NOT_FOUND);
    EXPECT_STREQ(e.m_strFileName, "C:\\Data\\missing.txt");
    EXPECT_EQ(file.m_hFile, CFile::hFileNull);

    // A missing folder is a bad path.
    EXPECT_FALSE(file.Open("C:\\NoSuchFolder\\x.txt", CFile::modeRead, &e));
    EXPECT_EQ(e.m_cause, CFileException::badPath);
    EXPECT_EQ(e.m_lOsError, ERROR_PATH_NOT_FOUND);

    FileError thrown = Caught([] { CFile missing("missing.txt", CFile::modeRead); });
    EXPECT_EQ(thrown.m_cause, CFileException::fileNotFound);
    // A failed open reports the name as it was passed, not expanded to a full path.
    EXPECT_STREQ(thrown.m_strFileName, "missing.txt");
}

TEST(CFile, ShareModesOfTheOpenFlagsHold)
{
    WriteFileBytes("shared.bin", "abc");
    struct Case {
        const char* what;
        UINT first;
        UINT second;
        int cause;  // of the second open; none when it succeeds
    };
    // Sharing has to agree in both directions: the first open must permit the access the second
    // wants, and the second must permit the access the first already holds. The last row fails on
    // the second rule, since the first file has write access and the newcomer denies writing.
    const Case cases[] = {
        {"two deny-write readers", CFile::modeRead | CFile::shareDenyWrite, CFile::modeRead | CFile::shareDenyWrite,
         CFileException::none},
        {"writer after a deny-write reader", CFile::modeRead | CFile::shareDenyWrite,
         CFile::modeWrite | CFile::shareDenyNone, CFileException::sharingViolation},
        {"reader after an exclusive reader", CFile::modeRead | CFile::shareExclusive,
         CFile::modeRead | CFile::shareDenyNone, CFileException::sharingViolation},
        {"compat shares nothing", CFile::modeRead, CFile::modeRead | CFile::shareDenyNone, CFileException::sharingViolation},
        {"reader after a deny-read writer", CFile::modeWrite | CFile::shareDenyRead,
         CFile::modeRead | CFile::shareDenyNone, CFileException::sharingViolation},
        {"writer after a deny-read writer", CFile::modeWrite | CFile::shareDenyRead,
         CFile::modeWrite | CFile::shareDenyNone, CFileException::none},
        {"deny-write reader after a writer", CFile::modeReadWrite | CFile::shareDenyNone,
         CFile::modeRead | CFile::shareDenyWrite, CFileException::sharingViolation},
    };
    for (const Case& c : cases) {
        // Both files are local to the loop body, so they are closed before the next row opens the
        // same name.
        CFile first;
        CFileException e;
        ASSERT_TRUE(first.Open("shared.bin", c.first, &e)) << c.what << " cause " << e.m_cause;
        CFile second;
        // Cleared so that the comparison below sees only what the second open leaves behind.
        e.m_cause = CFileException::none;
        BOOL opened = second.Open("shared.bin", c.second, &e);
        EXPECT_EQ(opened != FALSE, c.cause == CFileException::none) << c.what;
        EXPECT_EQ(e.m_cause, c.cause) << c.what;
    }
}

TEST(CFile, ReadsWritesSeeksAndSetsTheLength)
{
    CFile file("data.bin", CFile::modeCreate | CFile::modeReadWrite);
    file.Write("0123456789", 10);
    EXPECT_EQ(file.GetPosition(), 10u);
    EXPECT_EQ(file.GetLength(), 10u);
    // Four back from the end of ten bytes is offset 6, which leaves 6789 to read.
    EXPECT_EQ(file.Seek(-4, CFile::end), 6);
    // Zeroed so that the four bytes read below end as a C string.
    char buffer[16] = {};
    EXPECT_EQ(file.Read(buffer, sizeof(buffer)), 4u);  // short only at the end
    EXPECT_STREQ(buffer, "6789");
    EXPECT_EQ(file.Read(buffer, sizeof(buffer)), 0u);
    file.SeekToBegin();
    EXPECT_EQ(file.Seek(3, CFile::current), 3);
    // Cutting to 5 drops 56789. Growing back to 8 must then add three zeros and not bring back the
    // old 567.
    file.SetLength(5);
    EXPECT_EQ(file.GetLength(), 5u);
    file.SetLength(8);
    EXPECT_EQ(file.SeekToEnd(), 8u);
    file.SeekToBegin();
    // Filled with x so that zeros found afterwards can only have come from the file.
    std::memset(buffer, 'x', sizeof(buffer));
    EXPECT_EQ(file.Read(buffer, 8), 8u);
    EXPECT_EQ(std::string(buffer, 8), std::string("01234\0\0\0", 8));
    EXPECT_EQ(file.Read(buffer, 0), 0u);
    file.Flush();

    FileError bad = Caught([&] { file.Seek(-1, CFile::begin); });
    EXPECT_EQ(bad.m_cause, CFileException::badSeek);
    // Once a file is open, its errors carry the stored full path, unlike a failed open.
    EXPECT_STREQ(bad.m_strFileName, file.GetFilePath());
    file.Close();
    EXPECT_EQ(file.m_hFile, CFile::hFileNull);
    EXPECT_TRUE(file.GetFilePath().IsEmpty());
    // Reading after Close must throw; the cause is left unchecked.
    Caught([&] { file.Read(buffer, 1); });
    file.Close();  // closing a closed file does nothing
}

TEST(CFile, CreateFlagsTruncateOrKeep)
{
    WriteFileBytes("keep.txt", "old content");
    { CFile file("keep.txt", CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite); }
    // modeCreate with modeNoTruncate leaves an existing file as it is and creates a missing one,
    // as new.txt shows below.
    EXPECT_EQ(ReadFileBytes("keep.txt"), "old content");
    {
        // Without modeCreate the file is opened in place, so three bytes overwrite "old" and the
        // rest stays.
        CFile file("keep.txt", CFile::modeWrite);
        file.Write("OLD", 3);
    }
    EXPECT_EQ(ReadFileBytes("keep.txt"), "OLD content");
    { CFile file("keep.txt", CFile::modeCreate | CFile::modeWrite); }
    EXPECT_EQ(ReadFileBytes("keep.txt"), "");
    { CFile file("new.txt", CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite); }
    EXPECT_EQ(ReadFileBytes("new.txt"), "");

    ASSERT_TRUE(SetFileAttributes("keep.txt", FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(Caught([] { CFile file("keep.txt", CFile::modeWrite); }).m_cause, CFileException::accessDenied);
    EXPECT_NO_THROW(CFile("keep.txt", CFile::modeRead));
    // Made writable again so that the attribute does not block later changes to the file.
    SetFileAttributes("keep.txt", FILE_ATTRIBUTE_NORMAL);
}

TEST(CFile, NamesComeFromTheFullPath)
{
    ASSERT_TRUE(CreateDirectory("C:\\Data", nullptr));
    CFile file("c:/data/Report.Final.txt", CFile::modeCreate | CFile::modeWrite);
    EXPECT_STREQ(file.GetFileName(), "Report.Final.txt");
    // Only the last extension is dropped, so the earlier dot stays in the title.
    EXPECT_STREQ(file.GetFileTitle(), "Report.Final");
    CString path = file.GetFilePath();
    // The 17 characters are a backslash and the 16 of the name; the forward slashes passed in have
    // become backslashes.
    EXPECT_EQ(path.Right(17), "\\Report.Final.txt") << path;
    // Replaces only the stored name, so no file has to exist at the new path.
    file.SetFilePath("X:\\other.dat");
    EXPECT_STREQ(file.GetFileName(), "other.dat");
}

TEST(CFile, RemoveAndRenameThrowWithTheName)
{
    WriteFileBytes("a.txt", "a");
    WriteFileBytes("b.txt", "b");
    FileError missing = Caught([] { CFile::Remove("nothing.txt"); });
    EXPECT_EQ(missing.m_cause, CFileException::fileNotFound);
    EXPECT_STREQ(missing.m_strFileName, "nothing.txt");
    // The target exists, so the rename is refused instead of overwriting it, and a.txt is still
    // there for the next call.
    EXPECT_EQ(Caught([] { CFile::Rename("a.txt", "b.txt"); }).m_cause, CFileException::accessDenied);
    CFile::Rename("a.txt", "c.txt");
    EXPECT_EQ(ReadFileBytes("c.txt"), "a");
    {
        // shareDenyNone shares reading and writing but not deletion, so Remove conflicts with this
        // handle. The block closes it before the Remove that has to succeed.
        CFile open("c.txt", CFile::modeRead | CFile::shareDenyNone);
        EXPECT_EQ(Caught([] { CFile::Remove("c.txt"); }).m_cause, CFileException::sharingViolation);
    }
    CFile::Remove("c.txt");
    EXPECT_EQ(GetFileAttributes("c.txt"), INVALID_FILE_ATTRIBUTES);
}

TEST(CFile, StatusReadsAndSetsAttributesAndTimes)
{
    WriteFileBytes("status.txt", "12345");
    CFileStatus status{};
    ASSERT_TRUE(CFile::GetStatus("status.txt", status));
    EXPECT_EQ(status.m_size, 5u);
    EXPECT_EQ(status.m_attribute & CFile::readOnly, 0);
    EXPECT_NE(std::strstr(status.m_szFullName, "status.txt"), nullptr);
    EXPECT_FALSE(CFile::GetStatus("absent.txt", status));

    // Read again so that the copy below does not depend on what the failed call left in status.
    ASSERT_TRUE(CFile::GetStatus("status.txt", status));
    CFileStatus changed = status;
    changed.m_mtime = CTime(1000000000);
    changed.m_attribute = CFile::readOnly;
    CFile::SetStatus("status.txt", changed);
    ASSERT_TRUE(CFile::GetStatus("status.txt", status));
    EXPECT_EQ(status.m_mtime.GetTime(), 1000000000);
    EXPECT_EQ(status.m_attribute & CFile::readOnly, CFile::readOnly);

    // Setting the times of a read-only file works: it is made writable first.
    changed.m_mtime = CTime(1100000000);
    changed.m_attribute = CFile::normal;
    CFile::SetStatus("status.txt", changed);
    ASSERT_TRUE(CFile::GetStatus("status.txt", status));
    EXPECT_EQ(status.m_mtime.GetTime(), 1100000000);
    EXPECT_EQ(status.m_attribute & CFile::readOnly, 0);

    CFile open("status.txt", CFile::modeRead | CFile::shareDenyNone);
    ASSERT_TRUE(open.GetStatus(status));
    EXPECT_EQ(status.m_size, 5u);
    EXPECT_EQ(Caught([] { CFile::SetStatus("absent.txt", CFileStatus{}); }).m_cause, CFileException::fileNotFound);
}

TEST(CFile, LocksDuplicatesAndWrappedHandles)
{
    WriteFileBytes("lock.bin", "0123456789");
    CFile first("lock.bin", CFile::modeReadWrite | CFile::shareDenyNone);
    // The arguments are offset and count, so bytes 2 to 5 are locked. Byte 4 lies inside and
    // cannot be locked a second time, even through the same file object, until the range is
    // unlocked.
    first.LockRange(2, 4);
    EXPECT_EQ(Caught([&] { first.LockRange(4, 1); }).m_cause, CFileException::lockViolation);
    first.UnlockRange(2, 4);
    first.LockRange(4, 1);
    first.UnlockRange(4, 1);

    // Duplicate returns a new object that the caller must delete, so a unique_ptr takes it.
    std::unique_ptr<CFile> copy(first.Duplicate());
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy->GetFilePath(), first.GetFilePath());
    copy->SeekToBegin();
    char buffer[4] = {};
    EXPECT_EQ(copy->Read(buffer, 3), 3u);
    EXPECT_STREQ(buffer, "012");
    copy.reset();  // closes the duplicate only
    EXPECT_EQ(first.GetLength(), 10u);

    // A wrapped handle is not closed by the wrapper.
    {
        CFile wrapper(first.m_hFile);
        EXPECT_EQ(wrapper.GetLength(), 10u);
    }
    EXPECT_EQ(first.GetLength(), 10u);
}

}  // namespace
