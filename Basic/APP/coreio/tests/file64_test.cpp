/*
 * Runs CFile64 against real files: opening and sharing, positions above 32 bits, buffered reading,
 * range locks and handle ownership. Failures arrive in two ways: Open returns FALSE and fills a
 * CFileException record, while later calls throw a CFileException pointer, which ThrownCause
 * catches and reduces to its cause. The random test keeps a byte vector and a position beside the
 * file and holds CFile64 to both. Where a handle is duplicated or handed out, the object's own
 * position and the system's file pointer have to agree. Several tests must close one handle before
 * the next open, because the sharing mode of the first would refuse it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "Basic/APP/coreio/tests/CoreIOTestSupport.h"
#include "Basic/APP/coreio/File64.h"
#include "platform/mfc/File.h"
#include "platform/win32/File.h"
#include "platform/win32/Handle.h"

namespace {

using coreio_test::Bytes;

// The access mode sits in the low two bits and kRead is 0, so reading cannot be tested as a bit.
// Mask with 3 and compare, as the length test does.
constexpr UINT kRead = 0x0000, kWrite = 0x0001, kReadWrite = 0x0002;
constexpr UINT kShareExclusive = 0x0010, kShareDenyWrite = 0x0020, kShareDenyNone = 0x0040;
constexpr UINT kCreate = 0x1000, kNoTruncate = 0x2000;
constexpr ULONGLONG kGiB = 1ull << 30;

// The cause of a CFileException thrown by `body`, or -1 when nothing was thrown.
int ThrownCause(const std::function<void()>& body, std::string* fileName = nullptr)
{
    // The exception is thrown by pointer and must be freed with Delete, so cause and name are
    // copied out first.
    try {
        body();
    } catch (CFileException* e) {
        int cause = e->m_cause;
        if (fileName)
            *fileName = static_cast<LPCSTR>(e->m_strFileName);
        e->Delete();
        return cause;
    }
    // The causes of CFileException start at 0, so -1 cannot be mistaken for one of them.
    return -1;
}

TEST(CoreIOFile64, SparseFileLengthsAndPositionsAboveFourGiB)
{
    CFile64 file;
    ASSERT_TRUE(file.Open("big.bin", kCreate | kReadWrite));
    // A length cut to 32 bits would show here: 5 GiB + 3 is 5368709123, and its low half alone is
    // 1073741827.
    const ULONGLONG length = 5 * kGiB + 3;
    file.SetLength(length);
    EXPECT_EQ(file.GetLength(), length);
    EXPECT_EQ(file.GetPosition(), length);  // the position stays at the new length
    EXPECT_EQ(file.Seek(static_cast<LONGLONG>(4 * kGiB + 1), 0), 4 * kGiB + 1);
    EXPECT_EQ(file.GetPosition(), 4 * kGiB + 1);
    const char mark = 'x';
    file.Write(&mark, 1);
    // The write left the position at 4 GiB + 2, so one step back lands on the mark.
    EXPECT_EQ(file.Seek(-1, 1), 4 * kGiB + 1);
    char back = 0;
    EXPECT_EQ(file.Read(&back, 1), 1u);
    EXPECT_EQ(back, 'x');
    // The mark was written inside the file, so the end has not moved.
    EXPECT_EQ(file.SeekToEnd(), length);
    file.Close();
    EXPECT_TRUE(file.IsClosed());
}

TEST(CoreIOFile64, CreateTruncatesUnlessNoTruncate)
{
    coreio_test::WriteFileBytes("keep.bin", coreio_test::MakeBytes({1, 2, 3}));
    {
        // The object lives in its own block, so the file is closed again before the second open.
        CFile64 file;
        ASSERT_TRUE(file.Open("keep.bin", kCreate | kNoTruncate | kReadWrite));
        EXPECT_EQ(file.GetLength(), 3u);
    }
    {
        CFile64 file;
        ASSERT_TRUE(file.Open("keep.bin", kCreate | kReadWrite));
        EXPECT_EQ(file.GetLength(), 0u);
    }
}

TEST(CoreIOFile64, ShareModesHoldAgainstCFile64AndCFile)
{
    coreio_test::WriteFileBytes("shared.bin", coreio_test::MakeBytes({1, 2, 3}));
    CFile64 first, second;
    // Two readers that both deny writing do not conflict with each other.
    ASSERT_TRUE(first.Open("shared.bin", kRead | kShareDenyWrite));
    ASSERT_TRUE(second.Open("shared.bin", kRead | kShareDenyWrite));

    CFile64 writer;
    CFileException error;
    // The writer itself denies nothing. It is refused because the two open readers do not allow
    // writing. System error 32 is the sharing violation, reported beside the cause.
    EXPECT_FALSE(writer.Open("shared.bin", kWrite | kShareDenyNone, &error));
    EXPECT_EQ(error.m_cause, CFileException::sharingViolation);
    EXPECT_EQ(error.m_lOsError, 32);
    EXPECT_STREQ(error.m_strFileName, "shared.bin");
    EXPECT_STREQ(writer.GetFilePath(), "shared.bin");  // the path is kept also on failure

    // The class library's file sees the same opens.
    CFile classFile;
    CFileException classError;
    EXPECT_FALSE(classFile.Open("shared.bin", kReadWrite | kShareDenyNone, &classError));
    EXPECT_EQ(classError.m_cause, CFileException::sharingViolation);

    // Both readers have to go: either one left open would still refuse the writer.
    first.Close();
    second.Close();
    EXPECT_TRUE(writer.Open("shared.bin", kWrite | kShareDenyNone));
    // ... and an exclusive CFile64 keeps CFile out.
    writer.Close();
    // The writer was closed just before this, since an exclusive open fails while any other handle
    // is open.
    ASSERT_TRUE(first.Open("shared.bin", kRead | kShareExclusive));
    EXPECT_FALSE(classFile.Open("shared.bin", kRead | kShareDenyNone, &classError));
    EXPECT_EQ(classError.m_cause, CFileException::sharingViolation);
}

TEST(CoreIOFile64, OpenFailuresFillTheRecordAndOtherFailuresThrow)
{
    CFile64 file;
    CFileException error;
    // A missing file in an existing folder and a missing folder are told apart: the first gives
    // fileNotFound with system error 2, the second badPath.
    EXPECT_FALSE(file.Open("missing.bin", kRead, &error));
    EXPECT_EQ(error.m_cause, CFileException::fileNotFound);
    EXPECT_EQ(error.m_lOsError, 2);
    EXPECT_FALSE(file.Open("no/such/folder/x.bin", kRead, &error));
    EXPECT_EQ(error.m_cause, CFileException::badPath);

    coreio_test::WriteFileBytes("ro.bin", coreio_test::MakeBytes({1}));
    // Opened for reading only, so the write below has to fail with accessDenied.
    ASSERT_TRUE(file.Open("ro.bin", kRead | kShareDenyNone));
    std::string name;
    const char byte = 0;
    // A write carries the path, a read or seek does not.
    EXPECT_EQ(ThrownCause([&] { file.Write(&byte, 1); }, &name), CFileException::accessDenied);
    EXPECT_EQ(name, "ro.bin");
    // ThrownCause overwrites the name even when the exception has none, so the empty string
    // checked next is not left over from the write.
    EXPECT_EQ(ThrownCause([&] { file.Seek(-5, 0); }, &name), CFileException::badSeek);
    EXPECT_EQ(name, "");
    file.Close();
    char buffer[1];
    // Reading through a closed object must throw. Which cause it gives is left open.
    EXPECT_NE(ThrownCause([&] { file.Read(buffer, 1); }), -1);
}

TEST(CoreIOFile64, FileNameAndTitleAreTheLastComponent)
{
    struct Case {
        const char* path;
        std::string name;
    };
    // Backslash, slash and colon all end a folder or drive part. A path that ends in a separator
    // has an empty name.
    const Case cases[] = {
        {"C:\\d\\f.ext", "f.ext"},
        {"dir/sub/name", "name"},
        {"C:name.txt", "name.txt"},
        {"plain", "plain"},
        {"dir\\", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        CFile64 file;
        file.SetFileName(c.path);
        EXPECT_EQ(std::string(file.GetFileName()), c.name) << c.path;
        EXPECT_EQ(std::string(file.GetFileTitle()), c.name) << c.path;
        EXPECT_STREQ(file.GetFilePath(), c.path);
    }
    CFile64 file;
    std::string longName(300, 'n');
    file.SetFileName(("C:\\d\\" + longName).c_str());
    // The name is cut to its first 255 characters: 300 go in after the folder, 255 come back.
    EXPECT_EQ(std::string(file.GetFileName()), longName.substr(0, 255));
}

// Reads, seeks, writes and length changes in a random order, checked against a plain copy of
// the file: the read-ahead buffer never shows stale bytes or a wrong position.
TEST(CoreIOFile64, ReadAheadAgreesWithAPlainModelOfTheFile)
{
    // The fixed seed makes each run take the same steps, so the step number in a failure message
    // can be reached again.
    std::mt19937 random(1234);
    Bytes model(300 * 1024);
    for (auto& b : model)
        b = static_cast<unsigned char>(random());
    // Each sharing mode starts from the same bytes, but the random sequence runs on, so the steps
    // differ from round to round.
    for (UINT share : {kShareExclusive, kShareDenyWrite, kShareDenyNone}) {
        coreio_test::WriteFileBytes("model.bin", model);
        Bytes expected = model;
        CFile64 file;
        ASSERT_TRUE(file.Open("model.bin", kReadWrite | share));
        ULONGLONG position = 0;
        for (int step = 0; step < 4000; ++step) {
            // Of 100 values, 55 read, 25 seek, 13 write, 3 change the length and 4 only compare
            // position and length.
            int action = static_cast<int>(random() % 100);
            if (action < 55) {
                // Small counts can be served from bytes read earlier, while 70000 asks for a large
                // block in one call.
                static const DWORD sizes[] = {1, 2, 4, 8, 13, 4096, 70000};
                DWORD count = sizes[random() % 7];
                Bytes got(count);
                DWORD read = file.Read(got.data(), count);
                // A seek may have left the position behind the end. The test before the
                // subtraction keeps the unsigned difference from wrapping and gives 0 bytes
                // instead.
                ULONGLONG available = position < expected.size() ? expected.size() - position : 0;
                ASSERT_EQ(read, std::min<ULONGLONG>(count, available)) << "step " << step;
                ASSERT_EQ(0, std::memcmp(got.data(), expected.data() + position, read)) << "step " << step;
                position += read;
            } else if (action < 80) {
                UINT origin = static_cast<UINT>(random() % 3);
                // The offset is the target minus the base of the origin. With position 50, origin
                // 1 and target 20, Seek gets -30 and must return 20.
                LONGLONG base = origin == 0 ? 0 : origin == 1 ? static_cast<LONGLONG>(position) : static_cast<LONGLONG>(expected.size());
                // Targets reach up to 99 bytes past the end, which Seek accepts without
                // lengthening the file.
                LONGLONG target = static_cast<LONGLONG>(random() % (expected.size() + 100));
                ASSERT_EQ(file.Seek(target - base, origin), static_cast<ULONGLONG>(target));
                position = static_cast<ULONGLONG>(target);
            } else if (action < 93) {
                Bytes data(1 + random() % 20);
                for (auto& b : data)
                    b = static_cast<unsigned char>(random());
                file.Write(data.data(), static_cast<DWORD>(data.size()));
                // A write behind the end leaves a gap that reads as zeros. Resizing the model with
                // 0 first gives it the same gap.
                if (expected.size() < position + data.size())
                    expected.resize(position + data.size(), 0);
                std::memcpy(expected.data() + position, data.data(), data.size());
                position += data.size();
            } else if (action < 96) {
                ULONGLONG length = random() % (expected.size() + 100);
                file.SetLength(length);
                expected.resize(length, 0);
                // SetLength moves the position to the new length, whether the file grew or shrank,
                // and the model has to follow.
                position = length;
            } else {
                ASSERT_EQ(file.GetPosition(), position);
                ASSERT_EQ(file.GetLength(), expected.size());
            }
        }
        // Closed before the comparison, so that the bytes are read back through a separate open,
        // which an exclusive handle would refuse.
        file.Close();
        EXPECT_EQ(coreio_test::ReadFileBytes("model.bin"), expected);
    }
}

// The length is kept only while no other handle can write; either way GetLength and seeks from
// the end follow the file through this handle's writes and SetLength, and a shared open sees
// what another handle wrote.
TEST(CoreIOFile64, LengthFollowsOwnWritesAndOtherWritersWhenShared)
{
    const struct {
        UINT flags;
        bool otherMayWrite;
    } cases[] = {
        {kWrite | kShareExclusive, false},
        {kReadWrite | kShareDenyWrite, false},
        {kRead | kShareDenyWrite, false},
        {kReadWrite | kShareDenyNone, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        coreio_test::WriteFileBytes("length.bin", Bytes(10, 1));
        CFile64 file;
        ASSERT_TRUE(file.Open("length.bin", c.flags));
        EXPECT_EQ(file.GetLength(), 10u);
        // Four back from the end of 10 bytes is 6, where the write below begins.
        EXPECT_EQ(file.Seek(-4, 2), 6u);
        if ((c.flags & 3) != kRead) {
            const char data[8] = {};
            file.Write(data, 8);  // from 6 to 14
            EXPECT_EQ(file.GetLength(), 14u);
            EXPECT_EQ(file.Seek(100, 0), 100u);  // a seek beyond the end does not lengthen
            EXPECT_EQ(file.GetLength(), 14u);
            // One byte written at position 100 makes the length 101. The seek alone had left it at
            // 14.
            file.Write(data, 1);
            EXPECT_EQ(file.SeekToEnd(), 101u);
            file.SetLength(3);
            EXPECT_EQ(file.GetLength(), 3u);
            // Counted from the new end: 3 - 1 = 2. A kept length that missed SetLength would give
            // 100.
            EXPECT_EQ(file.Seek(-1, 2), 2u);
        } else {
            // Without write access SetLength must throw and leave the length at 10.
            EXPECT_NE(ThrownCause([&] { file.SetLength(3); }), -1);
            EXPECT_EQ(file.GetLength(), 10u);
        }
        CFile64 other;
        // This open asks for writing, so it succeeds only where the first handle shares
        // everything.
        bool opened = other.Open("length.bin", kReadWrite | kShareDenyNone);
        EXPECT_EQ(opened, c.otherMayWrite);
        if (opened) {
            other.SeekToEnd();
            const char more[5] = {};
            other.Write(more, 5);
            // The first handle left 3 bytes and the other appended 5, so the first must now see 8
            // without having written anything itself.
            EXPECT_EQ(file.GetLength(), 8u);
            EXPECT_EQ(file.SeekToEnd(), 8u);
        }
    }
}

TEST(CoreIOFile64, DuplicateAndHandOutShareThePositionExactly)
{
    Bytes content(100);
    // Each byte holds its own offset, so a value read back tells where the read took place.
    for (size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<unsigned char>(i);
    coreio_test::WriteFileBytes("dup.bin", content);
    CFile64 file;
    ASSERT_TRUE(file.Open("dup.bin", kRead | kShareExclusive));
    unsigned char buffer[10];
    ASSERT_EQ(file.Read(buffer, 10), 10u);
    // Duplicate returns an object that the caller has to delete.
    std::unique_ptr<CFile64> twin(file.Duplicate());
    EXPECT_STREQ(twin->GetFilePath(), "dup.bin");
    // The two share one file pointer, standing behind the 10 bytes read.
    ASSERT_EQ(twin->Read(buffer, 5), 5u);
    EXPECT_EQ(buffer[0], 10);
    // Reading 5 bytes through the twin moved this object too, from 10 to 15. Bytes buffered before
    // the duplication must not hide that.
    EXPECT_EQ(file.GetPosition(), 15u);
    ASSERT_EQ(file.Read(buffer, 1), 1u);
    EXPECT_EQ(buffer[0], 15);

    // A handed-out handle reads at the object's logical position.
    twin.reset();
    file.Close();
    // The first open was exclusive, so this one can succeed only after both the twin and the
    // original have let go of their handles.
    CFile64 other;
    ASSERT_TRUE(other.Open("dup.bin", kRead | kShareDenyWrite));
    ASSERT_EQ(other.Read(buffer, 3), 3u);
    // If reading ahead has moved the system's file pointer past 3, the conversion to HANDLE must
    // set it back, since ReadFile knows nothing of the object's buffer.
    HANDLE handle = other;
    DWORD read = 0;
    ASSERT_TRUE(ReadFile(handle, buffer, 1, &read, nullptr));
    EXPECT_EQ(buffer[0], 3);
}

TEST(CoreIOFile64, LockedRangesConflictWithCauseTwelve)
{
    coreio_test::WriteFileBytes("lock.bin", Bytes(64, 0));
    CFile64 first, second;
    ASSERT_TRUE(first.Open("lock.bin", kReadWrite | kShareDenyNone));
    ASSERT_TRUE(second.Open("lock.bin", kReadWrite | kShareDenyNone));
    // The range lies far behind the 64 bytes of the file, which locking allows, and needs more
    // than 32 bits of offset.
    const ULONGLONG far = 6 * kGiB;
    first.LockRange(far, 10);
    // Bytes 5 to 14 after the start overlap the locked bytes 0 to 9.
    EXPECT_EQ(ThrownCause([&] { second.LockRange(far + 5, 10); }), CFileException::lockViolation);
    second.LockRange(far + 10, 10);  // a neighbouring range is free
    first.UnlockRange(far, 10);
    second.LockRange(far, 10);
    // The second handle holds this range now, and a lock can be released only through the handle
    // that took it.
    EXPECT_NE(ThrownCause([&] { first.UnlockRange(far, 10); }), -1);  // no longer its range
}

TEST(CoreIOFile64, AttachDetachAndCloseOnDelete)
{
    coreio_test::WriteFileBytes("attach.bin", coreio_test::MakeBytes({7}));
    HANDLE handle = CreateFile("attach.bin", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    {
        // FALSE leaves the handle with the caller, so the end of this block must not close it.
        CFile64 borrowed(handle, FALSE);
        EXPECT_TRUE(borrowed.IsOpen());
        EXPECT_EQ(borrowed.GetFileType(), static_cast<DWORD>(FILE_TYPE_DISK));
    }
    // Not closed by the object that did not own it.
    EXPECT_EQ(GetFileType(handle), static_cast<DWORD>(FILE_TYPE_DISK));
    {
        // TRUE hands the handle over, and the destructor closes it.
        CFile64 owner(handle, TRUE);
    }
    // The handle is already closed, so closing it again has to fail.
    EXPECT_FALSE(CloseHandle(handle));
}

}  // namespace
