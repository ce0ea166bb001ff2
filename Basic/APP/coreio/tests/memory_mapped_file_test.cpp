/*
 * Exercises a reference-counted memory-mapped file object on a 1 MiB file whose bytes follow a
 * known formula. The fixture writes and opens that file for each test and creates one unopened
 * object; a test then opens a mapping on it and checks the view through its pointer, the read and
 * write calls, or a second reader. Refusals are checked twice, by the returned value and by the
 * lines that reach the fake logger, so the logger has to be installed before the object is used.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Basic/APP/coreio/tests/CoreIOTestSupport.h"
#include "testing/fwhost/FakeLogger.h"
#include "Includes/OmbraGlobals.h"
#include "platform/com/HResult.h"
#include "Basic/APP/coreio/File64.h"
#include "Basic/APP/coreio/MemoryMappedFile.h"
#include "platform/win32/FileMapping.h"
#include "platform/win32/Handle.h"

namespace {

constexpr DWORD kMiB = 1024 * 1024;
// Win32 accepts a view offset only at a multiple of the allocation granularity, 64 KiB, so the
// view offsets here are written as multiples of this. The test file holds 16 such blocks.
constexpr DWORD kGranularity = 65536;

class CoreIOMemoryMappedFile : public ::testing::Test {
protected:
    // Being the first member, it is constructed before logger_ and destroyed after it, so the
    // logger's last reference goes while this scope still stands.
    coreio_test::ApartmentScope apartment_;
    void SetUp() override
    {
        logger_ = FakeLogger::Make();
        DllSetLogger(logger_);
        coreio_test::Bytes content(kMiB);
        // 65536 * 7 is a multiple of 256, so i * 7 alone would make every 64 KiB block look the
        // same. Adding the block number tells them apart: block 0 starts with 0 and block 1 with
        // 1, which exposes a view mapped at the wrong offset.
        for (size_t i = 0; i < content.size(); ++i)
            content[i] = static_cast<unsigned char>(i * 7 + i / 65536);
        coreio_test::WriteFileBytes("mapped.bin", content);
        ASSERT_TRUE(file_.Open("mapped.bin", 0x0002 | 0x0040));
        ASSERT_EQ(CreateMemMappedFile(&mapped_), S_OK);
    }
    void TearDown() override
    {
        // GoogleTest runs TearDown even after a failed assertion in SetUp, when no object may
        // exist yet. A test that drops the last reference itself also leaves null here.
        if (mapped_)
            mapped_->Release();
        file_.Close();
        DllReleaseLogger();
    }
    // Lines of the log with this text at the framework's level.
    int Logged(const std::string& text) const
    {
        // Both text and level must match exactly; a line with the same text at another level is
        // not counted.
        int count = 0;
        for (const auto& line : logger_->Lines())
            if (line.text == text && line.level == 0x1000)
                ++count;
        return count;
    }
    int LoggedStartingWith(const std::string& prefix) const
    {
        // For messages that end in a varying error number. rfind with position 0 can match only at
        // the start of the line, and the level is ignored.
        int count = 0;
        for (const auto& line : logger_->Lines())
            if (line.text.rfind(prefix, 0) == 0)
                ++count;
        return count;
    }

    CComPtr<FakeLogger> logger_;
    CFile64 file_;
    // Owns one reference, given back in TearDown.
    IMemMappedFile* mapped_ = nullptr;
};

TEST_F(CoreIOMemoryMappedFile, TheSameViewIsMappedOnceAndMapsAgainAfterUnmap)
{
    // The two zeros after the protection leave the mapping as large as the file; the view takes
    // 128 KiB of it, starting at block 1.
    ASSERT_TRUE(mapped_->Open(nullptr, file_, PAGE_READWRITE, 0, 0, 2 * kGranularity, FILE_MAP_WRITE, 0, kGranularity));
    BYTE* view = mapped_->GetBuffer();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view[0], static_cast<unsigned char>(kGranularity * 7 + 1));
    // Asking again for the same access, offset and size succeeds and keeps the pointer, so
    // addresses taken earlier stay valid.
    EXPECT_TRUE(mapped_->MapViewOfFile(FILE_MAP_WRITE, 0, kGranularity, 2 * kGranularity));
    EXPECT_EQ(mapped_->GetBuffer(), view);

    EXPECT_TRUE(mapped_->UnmapViewOfFile());
    EXPECT_EQ(mapped_->GetBuffer(), nullptr);
    EXPECT_TRUE(mapped_->UnmapViewOfFile());  // nothing mapped is no failure
    ASSERT_TRUE(mapped_->MapViewOfFile(FILE_MAP_WRITE, 0, kGranularity, 2 * kGranularity));
    ASSERT_NE(mapped_->GetBuffer(), nullptr);
    EXPECT_EQ(mapped_->GetBuffer()[1], static_cast<unsigned char>((kGranularity + 1) * 7 + 1));

    // Another view replaces the first; size 0 reaches to the end of the mapping.
    ASSERT_TRUE(mapped_->MapViewOfFile(FILE_MAP_READ, 0, 14 * kGranularity, 0));
    // The mapping has 16 blocks, so a view from block 14 gets the remaining 2, or 131072 bytes.
    // GetLength reports the view's size, not the file's.
    auto* object = static_cast<CMemoryMappedFile*>(mapped_);
    EXPECT_EQ(object->GetViewSize(), 2 * kGranularity);
    EXPECT_EQ(object->GetViewOffset(), 14u * kGranularity);
    EXPECT_EQ(object->GetLength(), 2 * kGranularity);
}

TEST_F(CoreIOMemoryMappedFile, DetachedHandleShowsTheSameBytesInAnotherObject)
{
    ASSERT_TRUE(mapped_->Open(nullptr, file_, PAGE_READWRITE, 0, 0, 4096, FILE_MAP_WRITE, 0, 0));
    mapped_->GetBuffer()[5] = 0xAB;
    // Detach unmaps the view but leaves the mapping open and passes the handle to the caller, who
    // must close it or attach it elsewhere.
    HANDLE mapping = mapped_->Detach();
    ASSERT_NE(mapping, INVALID_HANDLE_VALUE);
    EXPECT_EQ(mapped_->GetBuffer(), nullptr);

    IMemMappedFile* second = nullptr;
    ASSERT_EQ(CreateMemMappedFile(&second), S_OK);
    ASSERT_TRUE(second->Attach(mapping, 4096, FILE_MAP_READ, 0, 0));
    // The changed byte is seen without a flush because both views belong to the same mapping
    // object. Byte 6 still has its original value, 42.
    EXPECT_EQ(second->GetBuffer()[5], 0xAB);
    EXPECT_EQ(second->GetBuffer()[6], static_cast<unsigned char>(6 * 7));
    second->CloseFile();
    EXPECT_FALSE(CloseHandle(mapping));  // the second object owned and closed it
    second->Release();
}

TEST_F(CoreIOMemoryMappedFile, ReadAndWriteStayInsideTheView)
{
    ASSERT_TRUE(mapped_->Open(nullptr, file_, PAGE_READWRITE, 0, 0, 100, FILE_MAP_WRITE, 0, 0));
    auto* object = static_cast<CMemoryMappedFile*>(mapped_);
    object->Seek(96, CFile::begin);
    const char data[8] = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'};
    // 96 + 8 = 104 exceeds the 100-byte view. The write is refused as a whole, not shortened, and
    // the position stays at 96, so the 4-byte write below starts at the same place.
    mapped_->WriteFile(data, 8);  // would pass the end: nothing is written
    EXPECT_EQ(Logged("Error: Write past the end of the mapped view !"), 1);
    EXPECT_EQ(object->GetPosition(), 96u);
    EXPECT_EQ(mapped_->GetBuffer()[96], static_cast<unsigned char>(96 * 7));
    mapped_->WriteFile(data, 4);  // exactly to the end
    EXPECT_EQ(std::memcmp(mapped_->GetBuffer() + 96, "abcd", 4), 0);
    EXPECT_EQ(Logged("Error: Write past the end of the mapped view !"), 1);

    object->Seek(0, CFile::begin);
    char back[200];
    // Unlike a write, a read that asks for too much is shortened: 200 bytes requested, 100
    // delivered.
    EXPECT_EQ(mapped_->ReadFile(back, 200), 100u);  // the view is the whole content
    EXPECT_EQ(std::memcmp(back + 96, "abcd", 4), 0);
}

TEST_F(CoreIOMemoryMappedFile, FlushMakesTheChangeVisibleThroughTheFile)
{
    ASSERT_TRUE(mapped_->Open(nullptr, file_, PAGE_READWRITE, 0, 0, 2 * kGranularity, FILE_MAP_WRITE, 0, kGranularity));
    std::memcpy(mapped_->GetBuffer() + 10, "flushed", 7);
    // The offset counts from the start of the view. With the view at 65536, byte 10 is byte 65546
    // of the file, where the reader looks.
    mapped_->Flush(10, 7);
    CFile64 reader;
    ASSERT_TRUE(reader.Open("mapped.bin", 0x0040));
    reader.Seek(kGranularity + 10, 0);
    char back[7] = {};
    ASSERT_EQ(reader.Read(back, 7), 7u);
    EXPECT_EQ(std::memcmp(back, "flushed", 7), 0);
}

TEST_F(CoreIOMemoryMappedFile, FailuresReturnFalseAndLog)
{
    // A view beyond the mapping, and a bad mapping, are refused with a log line each.
    ASSERT_TRUE(mapped_->Open(nullptr, file_, PAGE_READWRITE, 0, 0, 4096, FILE_MAP_WRITE, 0, 0));
    // Blocks 15 and 16 are requested, but the last block is 15. The old view is given up even
    // though the new one fails, so callers must check GetBuffer again. The logged size is 131072 /
    // 1048576 = 0.125, printed as 0.12.
    EXPECT_FALSE(mapped_->MapViewOfFile(FILE_MAP_WRITE, 0, 15 * kGranularity, 2 * kGranularity));
    EXPECT_EQ(LoggedStartingWith("Error: Mapping view of file failed (0.12 MB), LastError: "), 1);
    EXPECT_EQ(mapped_->GetBuffer(), nullptr);

    IMemMappedFile* other = nullptr;
    ASSERT_EQ(CreateMemMappedFile(&other), S_OK);
    // No open handle has this value, hence error 6, the Win32 code for an invalid handle.
    EXPECT_FALSE(other->Open(nullptr, reinterpret_cast<HANDLE>(static_cast<intptr_t>(0x7777)), PAGE_READONLY, 0, 0, 0,
                             FILE_MAP_READ, 0, 0));
    EXPECT_EQ(Logged("Error: Opening MemoryMappedFile failed, LastError: 6 !"), 1);
    EXPECT_FALSE(other->ReOpen(nullptr, file_, PAGE_READONLY, 0, 0, 0, FILE_MAP_READ, 0, 0));
    other->Release();
}

TEST_F(CoreIOMemoryMappedFile, AReadOnlyViewNeverReachesBeyondItsFile)
{
    ASSERT_TRUE(mapped_->Open(nullptr, file_, PAGE_READONLY, 0, 0, 0, FILE_MAP_READ, 0, 0));
    EXPECT_EQ(static_cast<CMemoryMappedFile*>(mapped_)->GetViewSize(), kMiB);
    // The file shrinks under the mapping: a view of the part that is gone would fault.
    file_.SetLength(kMiB / 2);
    // Only blocks 0 to 7 remain after the cut, so block 10 is refused while block 2 can still be
    // mapped through the same mapping.
    EXPECT_FALSE(mapped_->MapViewOfFile(FILE_MAP_READ, 0, 10 * kGranularity, kGranularity));
    EXPECT_EQ(LoggedStartingWith("Error: Mapping view of file failed"), 1);
    EXPECT_TRUE(mapped_->MapViewOfFile(FILE_MAP_READ, 0, 2 * kGranularity, kGranularity));
}

TEST_F(CoreIOMemoryMappedFile, InterfaceAndReferenceCounting)
{
    IUnknown* unknown = nullptr;
    ASSERT_EQ(mapped_->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
    EXPECT_EQ(unknown, static_cast<IUnknown*>(mapped_));
    IMemMappedFile* again = nullptr;
    ASSERT_EQ(unknown->QueryInterface(IID_IMemMappedFile, reinterpret_cast<void**>(&again)), S_OK);
    EXPECT_EQ(again, mapped_);
    // Starts non-null so that the check below proves a failed query clears the pointer.
    void* none = &again;
    EXPECT_EQ(mapped_->QueryInterface(GUID_NULL, &none), E_NOINTERFACE);
    EXPECT_EQ(none, nullptr);
    // Creation gives one reference and each successful query adds one, making three; the two
    // releases bring it back to the fixture's own.
    EXPECT_EQ(again->Release(), 2u);
    EXPECT_EQ(unknown->Release(), 1u);
    EXPECT_EQ(CreateMemMappedFile(nullptr), E_POINTER);

    // A memory mapping of its own (no file) works the same way; the last Release closes it.
    ASSERT_TRUE(mapped_->Open(nullptr, INVALID_HANDLE_VALUE, PAGE_READWRITE, 0, kGranularity, 0, FILE_MAP_WRITE, 0, 0));
    // With no file to take a length from, the mapping's size must be given: 65536. View size 0
    // then covers all of it.
    EXPECT_EQ(static_cast<CMemoryMappedFile*>(mapped_)->GetViewSize(), kGranularity);
    EXPECT_EQ(mapped_->Release(), 0u);
    // The object is gone; without this, TearDown would release it a second time.
    mapped_ = nullptr;
}

}  // namespace
