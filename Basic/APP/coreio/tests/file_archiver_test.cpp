/*
 * Tests the archive classes over files and memory: creation by kind, opening and its error codes,
 * byte order, the header hook, seeking, and the static helpers for paths, probes and searches.
 * Catch runs a call and returns a Raised value with error, cause and an optional text, where error
 * 0 means that nothing was thrown. The byte order is settled while a file is opened or attached,
 * so a test that wants another one calls SetIntel after Open. Two derived archives replace the
 * header hook with a counter to show when it runs. The last test takes one file through creating,
 * writing, refusing a second opener and reading back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Basic/APP/coreio/tests/CoreIOTestSupport.h"
#include "testing/fwhost/FakeLogger.h"
#include "Includes/OmbraGlobals.h"
#include "Basic/APP/coreio/CoreIO.h"
#include "platform/mfc/MemFile.h"
#include "platform/win32/File.h"

namespace {

using coreio_test::Bytes;
using coreio_test::Catch;
using coreio_test::MakeBytes;
using coreio_test::Raised;

// 0x1000 creates, 0x0010 is exclusive and 0x0002 is read and write: together 0x1012.
constexpr UINT kCreateExclusive = 0x1012;  // create, read and write, exclusive
constexpr UINT kReadWriteExclusive = 0x12;
constexpr UINT kReadDenyWrite = 0x20;

// The pointer deletes the archive directly, without Release, so an archive held this way must not
// also be released down to zero.
std::unique_ptr<CArchiver> MakeArchiver(EArchiverType type)
{
    return std::unique_ptr<CArchiver>(CArchiver::CreateArchiver(type));
}

TEST(CoreIOFileArchiver, CreateArchiverMakesTheFourKindsAndRefusesOthers)
{
    auto binary = MakeArchiver(ArchiverType_Binary);
    EXPECT_NE(dynamic_cast<CBinFileArchiver*>(binary.get()), nullptr);
    // A dynamic_cast succeeds for derived classes too, so this second check is what rules out the
    // header kind.
    EXPECT_EQ(dynamic_cast<CHeaderBinFileArchiver*>(binary.get()), nullptr);
    auto text = MakeArchiver(ArchiverType_Text);
    EXPECT_NE(dynamic_cast<CTextFileArchiver*>(text.get()), nullptr);
    auto registry = MakeArchiver(ArchiverType_Registry);
    EXPECT_NE(dynamic_cast<CRegistryArchiver*>(registry.get()), nullptr);
    auto header = MakeArchiver(ArchiverType_HeaderBinary);
    auto* headerArchiver = dynamic_cast<CHeaderBinFileArchiver*>(header.get());
    ASSERT_NE(headerArchiver, nullptr);
    EXPECT_EQ(headerArchiver->GetOffsetToFirstTag(), 112u);
    EXPECT_EQ(headerArchiver->GetQTFFileType(), QTFFileType_Default);
    EXPECT_TRUE(headerArchiver->GetIntel());
    EXPECT_FALSE(headerArchiver->IsOpen());
    // Each starts with no reference: the first AddRef counts 1.
    for (CArchiver* archiver : {binary.get(), text.get(), registry.get()})
        EXPECT_EQ(archiver->AddRef(), 1u);
    // The kinds are four, so 4 is the first value past them. Values outside must raise 0x107C and
    // not return a null pointer.
    for (int type : {4, -1, 100}) {
        Raised r = Catch([&] { MakeArchiver(static_cast<EArchiverType>(type)); });
        EXPECT_EQ(r.error, 0x107C) << type;
    }

    // Reference counting: IUnknown only, and the last Release deletes.
    CArchiver* counted = CArchiver::CreateArchiver(ArchiverType_Binary);
    IUnknown* unknown = nullptr;
    // QueryInterface adds the first reference, so the single Release below reaches 0 and deletes
    // the object. It is held by a plain pointer because a unique_ptr would delete it a second
    // time.
    ASSERT_EQ(counted->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
    EXPECT_EQ(unknown, static_cast<IUnknown*>(counted));
    // Starts as a non-null value, so the null found afterwards shows that the refused query
    // cleared it.
    void* other = &unknown;
    EXPECT_EQ(counted->QueryInterface(GUID_NULL, &other), E_NOINTERFACE);
    EXPECT_EQ(other, nullptr);
    EXPECT_EQ(unknown->Release(), 0u);
}

TEST(CoreIOFileArchiver, OpenFailuresCarryTheirCodes)
{
    CBinFileArchiver archive;
    // A missing file has its own code, 0x1045, apart from the general 0x1040. Cause 2 equals
    // CFileException::fileNotFound.
    Raised missing = Catch([&] { archive.Open(u"missing.bin", FileService_File64, 0); });
    EXPECT_EQ(missing.error, 0x1045);
    EXPECT_EQ(missing.cause, 2);
    EXPECT_EQ(missing.text, std::string("missing.bin"));
    EXPECT_FALSE(archive.IsOpen());

    // Below a regular file no folder can be made: 0x1040 without a text.
    coreio_test::WriteFileBytes("afile", MakeBytes({1}));
    // A regular file stands where a folder is needed. Open with the create flag runs into the same
    // obstacle and reports it before a file is opened, hence cause 0.
    EXPECT_FALSE(CFileArchiver::CreatePath(u"afile/sub/x.bin"));
    Raised blocked = Catch([&] { archive.Open("afile/sub/x.bin", FileService_File64, kCreateExclusive); });
    EXPECT_EQ(blocked.error, 0x1040);
    EXPECT_EQ(blocked.cause, 0);
    EXPECT_FALSE(blocked.text.has_value());

    // Another process's exclusive open, and the open's own sharing rules: cause 11 with the path.
    coreio_test::WriteFileBytes("busy.bin", MakeBytes({1, 2}));
    CBinFileArchiver holder;
    holder.Open(u"busy.bin", FileService_File64, kReadWriteExclusive);
    // Asks only for reading, yet the exclusive holder refuses it. Cause 11 equals
    // CFileException::sharingViolation.
    Raised busy = Catch([&] { archive.Open(u"busy.bin", FileService_File64, kReadDenyWrite); });
    EXPECT_EQ(busy.error, 0x1040);
    EXPECT_EQ(busy.cause, 11);
    EXPECT_EQ(busy.text, std::string("busy.bin"));

    // A file service number that is not known and the shared service are both refused with 0x1040,
    // even though the file exists.
    Raised unknown = Catch([&] { archive.Open(u"busy.bin", static_cast<EFileService>(9), 0); });
    EXPECT_EQ(unknown.error, 0x1040);
    Raised shared = Catch([&] { archive.Open(u"busy.bin", FileService_SharedFile, 0); });
    EXPECT_EQ(shared.error, 0x1040);
    EXPECT_EQ(shared.text, std::string("busy.bin"));

    // A path that does not convert is refused, never altered.
    const char16_t lone[] = {u'a', 0xD800, u'.', u'b', 0};
    // 0xD800 is half of a surrogate pair and has no character of its own, so the path cannot be
    // converted. Cause 3 equals CFileException::badPath.
    Raised bad = Catch([&] { archive.Open(lone, FileService_File64, kCreateExclusive); });
    EXPECT_EQ(bad.error, 0x1040);
    EXPECT_EQ(bad.cause, 3);
    // The byte 0xFF cannot occur in UTF-8, so the narrow path is refused as well.
    Raised badNarrow = Catch([&] { archive.Open("bad\xff.bin", FileService_File64, kCreateExclusive); });
    EXPECT_EQ(badNarrow.error, 0x1040);

    // Opening an open archive again is refused and leaves it as it was.
    holder.Seek(1, 0);
    // The holder stands at 1 beforehand, so the checks below can tell an untouched archive from a
    // reopened one. The create flag would have made other.bin had the refusal come any later.
    Raised again = Catch([&] { holder.Open(u"other.bin", FileService_File64, kCreateExclusive); });
    EXPECT_EQ(again.error, 0x1046);
    EXPECT_TRUE(holder.IsOpen());
    EXPECT_EQ(holder.GetPosition(), 1u);
    EXPECT_FALSE(CFileArchiver::FileExists(u"other.bin"));
}

TEST(CoreIOFileArchiver, CreatePathMakesEveryMissingFolder)
{
    // Slash and backslash both separate levels. The last part, file.dat, has a dot and counts as a
    // file name, so it is not created.
    EXPECT_TRUE(CFileArchiver::CreatePath(u"one/two\\three/file.dat"));
    EXPECT_EQ(GetFileAttributes("one\\two\\three"), static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
    EXPECT_EQ(GetFileAttributes("one/two/three/file.dat"), INVALID_FILE_ATTRIBUTES);
    // A last component without a dot is a folder too; levels that are there already are fine.
    EXPECT_TRUE(CFileArchiver::CreatePath("one/two/four"));
    EXPECT_EQ(GetFileAttributes("one/two/four"), static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
    // The drive rule: "C:" and its first folder form one level.
    EXPECT_TRUE(CFileArchiver::CreatePath(u"C:\\data\\sub\\f.ext"));
    EXPECT_EQ(GetFileAttributes("C:\\data\\sub"), static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
    // Only a file name follows the drive, so there is no folder to make. That counts as success,
    // as do an empty and a null path.
    EXPECT_TRUE(CFileArchiver::CreatePath(u"C:\\only.txt"));
    EXPECT_TRUE(CFileArchiver::CreatePath(u""));
    EXPECT_TRUE(CFileArchiver::CreatePath(static_cast<const OLECHAR*>(nullptr)));
    // A drive that does not exist ends the walk.
    EXPECT_FALSE(CFileArchiver::CreatePath(u"Q:\\nowhere\\f.ext"));

    CBinFileArchiver archive;
    // Open with the create flag makes the missing folders itself; no call to CreatePath is needed
    // first.
    archive.Open(u"t/new/dir/data.bin", FileService_File64, kCreateExclusive);
    EXPECT_TRUE(archive.IsOpen());
    EXPECT_EQ(std::string(archive.GetFileName()), "data.bin");
    EXPECT_EQ(std::string(archive.GetFilePath()), "t/new/dir/data.bin");
}

// A header archive that counts the header writes.
class CountingHeaderArchiver : public CHeaderBinFileArchiver {
public:
    // Rises by one for each call of the header hook.
    int headers = 0;

protected:
    // Does not call the base method, so no header bytes are written and the file keeps the length
    // the test gave it.
    void WriteHeader() override { ++headers; }
};

class CountingBinArchiver : public CBinFileArchiver {
public:
    int headers = 0;

protected:
    // The same counter for the plain archive, where the attach test expects it to stay 0.
    void WriteHeader() override { ++headers; }
};

TEST(CoreIOFileArchiver, ByteOrderComesFromTheFirstTwoBytes)
{
    struct Case {
        std::string start;
        bool intelBefore;
        bool intelAfter;
    };
    // Two letters M in either case mean Motorola, and other pairs here mean Intel. With fewer than
    // two bytes there is nothing to judge by, so the order set before Open stays, which is why "M"
    // is tried both ways.
    const Case cases[] = {
        {"MM-rest", true, false}, {"mM", true, false},   {"mm", true, false}, {"MI-rest", false, true},
        {"II-rest", false, true}, {std::string(2, '\0'), false, true}, {"M", false, false}, {"M", true, true},
        {"", false, false},
    };
    for (const Case& c : cases) {
        coreio_test::WriteFileBytes("order.bin", Bytes(c.start.begin(), c.start.end()));
        CountingHeaderArchiver archive;
        // Set to the opposite of the expected result wherever two bytes decide, so that a missing
        // detection is noticed.
        archive.SetIntel(c.intelBefore);
        archive.Open(u"order.bin", FileService_File64, kReadDenyWrite);
        EXPECT_EQ(archive.GetIntel(), c.intelAfter) << c.start;
        // The two bytes are only looked at: afterwards the archive stands at 0 again and loading
        // starts with them.
        EXPECT_EQ(archive.GetPosition(), 0u) << c.start;
        // Opening an existing file by path writes no header, even if the file is shorter than one.
        // Attaching behaves differently, as the next test shows.
        EXPECT_EQ(archive.headers, 0) << c.start;
    }

    coreio_test::WriteFileBytes("order.bin", MakeBytes({'M', 'M', 1, 2}));
    // A plain archive by path is Intel whatever the bytes say.
    CBinFileArchiver plain;
    // Open must override this setting, although the file begins with MM.
    plain.SetIntel(false);
    plain.Open(u"order.bin", FileService_File64, kReadDenyWrite);
    EXPECT_TRUE(plain.GetIntel());
    plain.Close();
    // Attached, even a plain archive takes its order from the bytes, and stands at 0.
    auto* file = new CFile();
    ASSERT_TRUE(file->Open("order.bin", kReadDenyWrite));
    // Moved off the start on purpose, so that position 0 below proves that attaching rewinds the
    // file.
    file->Seek(3, CFile::begin);
    CountingBinArchiver attached;
    attached.AttachToCFile(file, false);
    EXPECT_FALSE(attached.GetIntel());
    EXPECT_EQ(attached.GetPosition(), 0u);
    EXPECT_EQ(attached.headers, 0);
}

TEST(CoreIOFileArchiver, TheHeaderHookRunsWhenAFileIsCreated)
{
    CountingHeaderArchiver created;
    created.Open(u"hdr.bin", FileService_File64, kCreateExclusive);
    EXPECT_EQ(created.headers, 1);
    created.Close();
    CountingHeaderArchiver reopened;
    // The same file opened without the create flag keeps the header it has, so the hook does not
    // run.
    reopened.Open(u"hdr.bin", FileService_File64, kReadWriteExclusive);
    EXPECT_EQ(reopened.headers, 0);
    reopened.Close();

    // Attaching: with create, or a file shorter than the header.
    auto attach = [](CountingHeaderArchiver& archive, size_t length, bool create) {
        // The length is part of the name, so the three archives, all open at once and exclusively,
        // use different files.
        std::string name = "att" + std::to_string(length) + ".bin";
        coreio_test::WriteFileBytes(name.c_str(), Bytes(length, 'M'));
        auto* file = new CFile();
        ASSERT_TRUE(file->Open(name.c_str(), 0x12));
        archive.AttachToCFile(file, create);
    };
    CountingHeaderArchiver a, b, c;
    // With create set the header is written although 200 bytes would hold one.
    attach(a, 200, true);
    EXPECT_EQ(a.headers, 1);
    // The header takes 112 bytes, so 111 is one too short and the hook runs without create.
    attach(b, 111, false);
    EXPECT_EQ(b.headers, 1);
    // Exactly 112 bytes are enough. The file is left alone and its first two bytes, both M, select
    // Motorola order.
    attach(c, 112, false);
    EXPECT_EQ(c.headers, 0);
    EXPECT_FALSE(c.GetIntel());

    // A local object, so the refused attach must leave it with the caller.
    CMemFile notTaken;
    Raised open = Catch([&] { c.AttachToCFile(&notTaken, false); });
    EXPECT_EQ(open.error, 0x1046);
    // Closed first, so that the next call is refused for its null file and not for an archive that
    // is still open.
    c.Close();
    Raised none = Catch([&] { c.AttachToCFile(nullptr, false); });
    EXPECT_EQ(none.error, 7);
}

TEST(CoreIOFileArchiver, SeekStopsAtTheEndUnlessExtending)
{
    coreio_test::WriteFileBytes("ten.bin", Bytes(10, 0xEE));
    CBinFileArchiver archive;
    archive.Open(u"ten.bin", FileService_File64, kReadWriteExclusive);
    // The end itself is a valid target; only positions behind it are refused.
    archive.Seek(10, 0);
    EXPECT_EQ(archive.GetPosition(), 10u);
    archive.Seek(3, 0);
    Raised beyond = Catch([&] { archive.Seek(11, 0); });
    EXPECT_EQ(beyond.error, 0x1044);
    EXPECT_FALSE(beyond.text.has_value());
    // The failed seek does not stay at 3: it stops at the end, 10, and then raises 0x1044.
    EXPECT_EQ(archive.GetPosition(), 10u);

    struct Case {
        LONGLONG offset;
        UINT origin;
        ULONGLONG from;
        int error;
        ULONGLONG position;
    };
    // The two errors leave different positions. A target before the start, such as 5 - 7 = -2,
    // raises 0x1042 and stays at 5, while one past the end raises 0x1044 and stops at 10.
    // INT64_MAX from 5 must count as past the end, although the plain sum would overflow.
    const Case cases[] = {
        {-4, 2, 0, 0, 6},   {2, 1, 6, 0, 8},           {5, 7, 8, 0, 5},  // origin 7 counts as 0
        {-1, 0, 5, 0x1042, 5}, {-7, 1, 5, 0x1042, 5},  {INT64_MAX, 1, 5, 0x1044, 10},
        {1, 2, 2, 0x1044, 10},
    };
    for (const Case& c : cases) {
        archive.Seek(static_cast<LONGLONG>(c.from), 0);
        Raised r = Catch([&] { archive.Seek(c.offset, c.origin); });
        EXPECT_EQ(r.error, c.error) << c.offset << " from " << c.origin;
        if (c.error == 0x1042) {
            // 9 equals CFileException::badSeek.
            EXPECT_EQ(r.cause, 9);
        }
        EXPECT_EQ(archive.GetPosition(), c.position) << c.offset << " from " << c.origin;
    }

    // The third argument permits a position past the end. The byte written at 11 makes the file 12
    // long, and the skipped byte at 10 reads as zero.
    archive.Seek(11, 0, true);
    archive.SaveValue(static_cast<uint8_t>(0x55));
    archive.Close();
    Bytes expected(10, 0xEE);
    expected.push_back(0x00);
    expected.push_back(0x55);
    EXPECT_EQ(coreio_test::ReadFileBytes("ten.bin"), expected);
}

TEST(CoreIOFileArchiver, LengthAndPositionAreSixtyFourBit)
{
    CBinFileArchiver archive;
    archive.Open(u"long.bin", FileService_File64, kCreateExclusive);
    // 5 GiB + 3 does not fit in 32 bits, so a length cut short on the way would differ.
    const ULONGLONG length = (5ull << 30) + 3;
    archive.SetLength(length);
    EXPECT_EQ(archive.GetLength(), length);
    archive.Seek(static_cast<LONGLONG>((4ull << 30) + 1), 0);
    EXPECT_EQ(archive.GetPosition(), (4ull << 30) + 1);
    archive.Close();
    // The static forms take a path and need no open archive. Wide and narrow paths must agree.
    EXPECT_EQ(CFileArchiver::GetFileLength(u"long.bin"), length);
    EXPECT_EQ(CFileArchiver::GetFileLength("long.bin"), length);
    Raised missing = Catch([] { CFileArchiver::GetFileLength(u"nothing.bin"); });
    EXPECT_EQ(missing.error, 0x1047);
    EXPECT_EQ(missing.cause, 2);

    // Without any storage every operation fails cleanly.
    CBinFileArchiver empty;
    // Length calls raise 0x1047 and position calls 0x1042, the same codes these operations use for
    // other failures.
    EXPECT_EQ(Catch([&] { empty.GetLength(); }).error, 0x1047);
    EXPECT_EQ(Catch([&] { empty.SetLength(1); }).error, 0x1047);
    EXPECT_EQ(Catch([&] { empty.GetPosition(); }).error, 0x1042);
    EXPECT_EQ(Catch([&] { empty.Seek(0, 0); }).error, 0x1042);
    EXPECT_EQ(std::string(empty.GetFileName()), "");
    empty.Close();  // nothing open: nothing to do
}

TEST(CoreIOFileArchiver, ProbesSeeAnotherProcessHoldingTheFile)
{
    coreio_test::WriteFileBytes("held.bin", MakeBytes({1}));
    coreio_test::WriteFileBytes("free.bin", MakeBytes({1}));
    {
        // The file is static because it must stay open after the function has returned, for as
        // long as the child process runs.
        coreio_test::ChildProcess child([] {
            static CFile64 file;
            return file.Open("held.bin", kReadWriteExclusive) != FALSE;
        });
        // The probes mean something only once the child holds the file.
        ASSERT_TRUE(child.WaitReady());
        // An exclusive open elsewhere must not make the file look missing.
        EXPECT_TRUE(CFileArchiver::FileExists(u"held.bin"));
        EXPECT_TRUE(CFileArchiver::FileInUse(u"held.bin"));
        EXPECT_TRUE(CFileArchiver::FileExists("held.bin"));
        EXPECT_TRUE(CFileArchiver::FileInUse("held.bin"));
        EXPECT_TRUE(CFileArchiver::FileExists(u"free.bin"));
        EXPECT_FALSE(CFileArchiver::FileInUse(u"free.bin"));
    }
    // The end of the block has ended the child, and its hold on the file with it.
    EXPECT_FALSE(CFileArchiver::FileInUse(u"held.bin"));
    for (const char16_t* path : {u"gone.bin", u"no/folder/gone.bin", u""}) {
        // A file that is missing counts as not in use, so FileInUse alone does not tell whether a
        // file exists.
        EXPECT_FALSE(CFileArchiver::FileExists(path));
        EXPECT_FALSE(CFileArchiver::FileInUse(path));
    }
    // Case-insensitive names and both separators are the platform's.
    CFileArchiver::CreatePath(u"Dir/x");
    coreio_test::WriteFileBytes("Dir/x/Name.BIN", MakeBytes({1}));
    EXPECT_TRUE(CFileArchiver::FileExists(u"dir\\X\\name.bin"));
}

TEST(CoreIOFileArchiver, AutoRemoveDeletesTheFileAndLogsAFailure)
{
    coreio_test::ApartmentScope apartment;
    auto logger = FakeLogger::Make();
    DllSetLogger(logger);
    {
        CBinFileArchiver archive;
        archive.Open(u"temp/removed.bin", FileService_File64, kCreateExclusive);
        // Only marks the file. It is still there after Close and goes when the archive is
        // destroyed.
        archive.SetAutoRemovedFile();
        archive.SaveValue(static_cast<int32_t>(1));
        archive.Close();
        EXPECT_TRUE(CFileArchiver::FileExists(u"temp/removed.bin"));
    }
    EXPECT_FALSE(CFileArchiver::FileExists(u"temp/removed.bin"));
    {
        // Destroyed while open: closed first, then removed.
        CBinFileArchiver archive;
        archive.Open(u"temp/open.bin", FileService_File64, kCreateExclusive);
        archive.SetAutoRemovedFile();
    }
    EXPECT_FALSE(CFileArchiver::FileExists(u"temp/open.bin"));
    // Both removals so far succeeded, so the warning must not have been logged yet.
    EXPECT_EQ(logger->CountOf("Warning: Automatic remove of file failed."), 0);
    {
        CBinFileArchiver archive;
        archive.Open(u"temp/vanished.bin", FileService_File64, kCreateExclusive);
        archive.SetAutoRemovedFile();
        archive.Close();
        // Takes the file away early, so the archive's own removal fails. That failure is logged
        // and does not throw.
        CFile::Remove("temp/vanished.bin");
    }
    EXPECT_EQ(logger->CountOf("Warning: Automatic remove of file failed."), 1);
    ASSERT_FALSE(logger->Lines().empty());
    EXPECT_EQ(logger->Lines().back().level, 0x1000);
    // Detaches the fake logger, so that tests that run later do not log into it.
    DllReleaseLogger();
}

// Collects what FindAll reports.
class CollectingCallback : public IFindFileCB {
public:
    std::vector<std::string> paths;
    // The object lives on the stack of the test, so references are not counted and nothing deletes
    // it.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE FoundFile(BSTR path) override
    {
        paths.push_back(com::BstrToUtf8(path));
        // A failing result must not stop the search: three files are still reported below.
        return E_FAIL;  // not looked at
    }
};

TEST(CoreIOFileArchiver, FindAllReportsFilesNotFolders)
{
    // The name sub.d has a dot but is not the last part of the path, so it becomes a folder. The
    // search must leave it out.
    CFileArchiver::CreatePath(u"found/sub.d/x");
    coreio_test::WriteFileBytes("found/b.txt", MakeBytes({1}));
    coreio_test::WriteFileBytes("found/a.txt", MakeBytes({1}));
    coreio_test::WriteFileBytes("found/c.dat", MakeBytes({1}));
    coreio_test::WriteFileBytes("found/Grün.txt", MakeBytes({1}));
    CollectingCallback callback;
    CFileArchiver::FindAll("found\\*.txt", &callback);
    std::vector<std::string> names;
    for (const std::string& path : callback.paths) {
        EXPECT_NE(path.find("found"), std::string::npos) << path;  // the full path
        names.push_back(path.substr(path.find_last_of("\\/") + 1));
    }
    // The order in which a folder lists its files is not fixed, so sort before comparing. By byte
    // value the capital G comes before a.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Grün.txt", "a.txt", "b.txt"}));
    callback.paths.clear();
    CFileArchiver::FindAll("found/*", &callback);
    // The three .txt files and c.dat.
    EXPECT_EQ(callback.paths.size(), 4u);  // sub.d is a folder
    EXPECT_EQ(Catch([] { CFileArchiver::FindAll("found/*", nullptr); }).error, 7);
}

TEST(CoreIOFileArchiver, MemoryStorage)
{
    CBinFileArchiver archive;
    // The empty path is not used as a file name here: this service keeps its data in memory.
    archive.Open(u"", FileService_MemFile, 0);
    EXPECT_FALSE(archive.IsOpen());  // a memory file is used as it is
    archive.SaveValue(static_cast<int32_t>(0x01020304));
    EXPECT_EQ(archive.GetLength(), 4u);
    BYTE block[6] = {9, 9, 9, 9, 9, 9};
    // Replaces the memory written so far with the caller's block. The last argument is 0, so the
    // block cannot grow.
    archive.MemFileAttach(block, sizeof(block), 0);
    archive.Seek(2, 0);
    archive.SaveValue(static_cast<uint16_t>(0x0A0B));
    // In Intel order the low byte goes first: 0x0B to position 2, 0x0A to position 3.
    EXPECT_EQ(block[2], 0x0B);
    EXPECT_EQ(block[3], 0x0A);
    // The block cannot grow: a write past it fails and writes nothing.
    archive.Seek(5, 0);
    // Two bytes at position 5 would need a block of 7, but it has 6. Not even the one byte that
    // fits is written.
    EXPECT_EQ(Catch([&] { archive.SaveValue(static_cast<uint16_t>(1)); }).error, 0x1043);
    EXPECT_EQ(block[5], 9);
    // Returns the caller's own block, which stays with the caller because it lies on the stack.
    EXPECT_EQ(archive.MemFileDetach(), block);

    CBinFileArchiver onFile;
    onFile.Open(u"plain.bin", FileService_File64, kCreateExclusive);
    // A block cannot be attached to an archive that stands on a disk file, and there is none to
    // detach either.
    EXPECT_EQ(Catch([&] { onFile.MemFileAttach(block, 6, 0); }).error, 3);
    EXPECT_EQ(onFile.MemFileDetach(), nullptr);
}

// The end-to-end path of a design file: create below new folders, write in Motorola order,
// reopen and read back, with a second opener refused while it is open.
TEST(CoreIOFileArchiver, EndToEndInMotorolaOrder)
{
    const char16_t* path = u"t/new/dir/data.bin";
    {
        std::unique_ptr<CArchiver> made(CArchiver::CreateArchiver(ArchiverType_Binary));
        auto* archive = static_cast<CBinFileArchiver*>(made.get());
        archive->Open(path, FileService_File64, kCreateExclusive);
        // Has to follow Open, because opening a plain archive by path sets Intel order.
        archive->SetIntel(false);
        // -300 is 0xFED4 in 16 bits, which puts 0xFE, 0xD4 at the front of the file.
        archive->SaveValue(static_cast<int16_t>(-300));
        archive->SaveValue(static_cast<int32_t>(0x12345678));
        archive->SaveValue(2.5);
        // The umlaut takes two bytes in UTF-8, so the text has 5 bytes and a zero fills the field
        // of 6.
        archive->SaveString("Grün", 6);
        // The length counts 16-bit units: 8 units make 16 bytes, of which the text uses 6 units.
        archive->SaveString_U(u"Weiß €", 8);
        archive->Close();
    }
    Bytes bytes = coreio_test::ReadFileBytes("t/new/dir/data.bin");
    // The values follow each other without gaps or headers: 36 bytes in all.
    ASSERT_EQ(bytes.size(), 2u + 4 + 8 + 6 + 16);
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 6), MakeBytes({0xFE, 0xD4, 0x12, 0x34, 0x56, 0x78}));

    CBinFileArchiver archive;
    archive.Open(path, FileService_File64, kReadWriteExclusive);
    // The byte order is not stored in the file, so the reader has to set it again after Open.
    archive.SetIntel(false);
    CBinFileArchiver second;
    // The refusal must also leave the first archive usable, since it goes on to read below.
    Raised refused = Catch([&] { second.Open(path, FileService_File64, kReadWriteExclusive); });
    EXPECT_EQ(refused.error, 0x1040);
    EXPECT_EQ(refused.cause, 11);
    EXPECT_EQ(refused.text, std::string("t/new/dir/data.bin"));

    int16_t s = 0;
    int32_t i = 0;
    double d = 0;
    CString text;
    OLECHAR* wide = nullptr;
    // Values carry no type or length in the file, so they must be loaded in the order and with the
    // sizes in which they were saved.
    archive.LoadValue(s);
    archive.LoadValue(i);
    archive.LoadValue(d);
    archive.LoadStringA(text, 6);
    // The buffer comes from the loader and belongs to the caller, who frees it with ::operator
    // delete at the end.
    archive.LoadString_U(&wide, 8);
    EXPECT_EQ(s, -300);
    EXPECT_EQ(i, 0x12345678);
    EXPECT_EQ(d, 2.5);
    EXPECT_STREQ(text, "Grün");
    EXPECT_EQ(std::u16string(wide), u"Weiß €");
    ::operator delete(wide);
}

}  // namespace
