/*
 * Checks how memory files grow, fill gaps with zeros, and use blocks supplied by the caller. Two
 * subclasses replace the allocation hooks, one to record the requests and one to refuse growth, so
 * the tests can observe and steer how the file gets memory. Ownership depends on the block: a
 * fixed one stays with the caller, while a growable one may be resized by the file and is the
 * caller's to free after Detach.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/mfc/MemFile.h"

namespace {

// Records every allocation call so the growth policy can be seen.
class CCountingMemFile : public CMemFile {
public:
    explicit CCountingMemFile(UINT growBytes) : CMemFile(growBytes) {}
    // Requests to Alloc and Realloc share one list, so it shows the whole growth in call order.
    std::vector<SIZE_T> sizes;
    int frees = 0;
    SIZE_T BufferSize() const { return m_nBufferSize; }

protected:
    BYTE* Alloc(SIZE_T nBytes) override
    {
        sizes.push_back(nBytes);
        return CMemFile::Alloc(nBytes);
    }
    BYTE* Realloc(BYTE* lpMem, SIZE_T nBytes) override
    {
        sizes.push_back(nBytes);
        return CMemFile::Realloc(lpMem, nBytes);
    }
    void Free(BYTE* lpMem) override
    {
        ++frees;
        CMemFile::Free(lpMem);
    }
};

TEST(CMemFile, GrowsInStepsOfTheGrowBytes)
{
    CCountingMemFile file(1024);
    std::string data(1500, 'a');
    file.Write(data.data(), 1000);
    file.Write(data.data(), 500);
    // The first 1000 bytes round up to one step of 1024. The next 500 make 1500, which needs a
    // second step, 2048.
    EXPECT_EQ(file.sizes, (std::vector<SIZE_T>{1024, 2048}));
    EXPECT_EQ(file.GetLength(), 1500u);
    EXPECT_EQ(file.GetPosition(), 1500u);
    file.SeekToBegin();
    std::string back(2000, '\0');
    EXPECT_EQ(file.Read(back.data(), 2000), 1500u);
    file.Close();
    EXPECT_EQ(file.frees, 1);
    EXPECT_EQ(file.GetLength(), 0u);
}

TEST(CMemFile, SeekingAndLengthsFillWithZeros)
{
    CMemFile file(16);
    file.Write("abc", 3);
    file.Seek(8, CFile::begin);
    // Writing one byte at offset 8 makes the length 9; bytes 3 to 7 were never written and must
    // read as zero.
    file.Write("z", 1);
    EXPECT_EQ(file.GetLength(), 9u);
    char buffer[9];
    file.SeekToBegin();
    ASSERT_EQ(file.Read(buffer, 9), 9u);
    EXPECT_EQ(std::string(buffer, 9), std::string("abc\0\0\0\0\0z", 9));
    // The position stood at 9, past the new end, so it has to be pulled back to 2.
    file.SetLength(2);
    EXPECT_EQ(file.GetPosition(), 2u);
    // The regained bytes must be zeros, not the c that used to stand at offset 2.
    file.SetLength(4);
    file.SeekToBegin();
    ASSERT_EQ(file.Read(buffer, 9), 4u);
    EXPECT_EQ(std::string(buffer, 4), std::string("ab\0\0", 4));
    try {
        file.Seek(-1, CFile::begin);
        FAIL() << "no exception";
    } catch (CFileException* e) {
        EXPECT_EQ(e->m_cause, CFileException::badSeek);
        e->Delete();
    }
}

TEST(CMemFile, AttachedFixedBlockIsTheFileAndCannotGrow)
{
    BYTE block[4] = {'w', 'x', 'y', 'z'};
    // No grow step is given, so the four bytes count as content at once and the size is fixed.
    CMemFile file(block, sizeof(block));
    EXPECT_EQ(file.GetLength(), 4u);
    char buffer[4];
    EXPECT_EQ(file.Read(buffer, 4), 4u);
    EXPECT_EQ(std::memcmp(buffer, "wxyz", 4), 0);
    file.SeekToBegin();
    file.Write("W", 1);
    EXPECT_EQ(block[0], 'W');
    try {
        file.Seek(0, CFile::end);
        file.Write("!", 1);
        FAIL() << "no exception";
    } catch (CMemoryException* e) {
        e->Delete();
    }
    EXPECT_EQ(file.Detach(), block);
    EXPECT_EQ(file.GetLength(), 0u);
}

TEST(CMemFile, AttachedGrowableBlockStartsEmptyAndDetachHandsItOver)
{
    // Has to come from malloc, because the block is later resized with realloc and released with
    // free.
    BYTE* block = static_cast<BYTE*>(std::malloc(8));
    std::memset(block, 'q', 8);
    CMemFile file;
    // With a nonzero grow step the block is only spare room, so its q bytes are not content and
    // the length starts at 0.
    file.Attach(block, 8, 8);
    EXPECT_EQ(file.GetLength(), 0u);
    std::string data(20, 'r');
    file.Write(data.data(), 20);  // grows the caller's block with realloc
    EXPECT_EQ(file.GetLength(), 20u);
    // Growing may have moved the block, so only the address from Detach may be used from here on,
    // not the original pointer.
    BYTE* taken = file.Detach();
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(taken[19], 'r');
    std::free(taken);  // the caller owns it now; the file frees nothing
    file.Close();
}

// A memory file over a fixed block whose allocation hooks do nothing, like a mapped view.
class CFixedViewFile : public CMemFile {
public:
    CFixedViewFile(BYTE* view, UINT size) { Attach(view, size, 0); }

protected:
    BYTE* Alloc(SIZE_T) override { return nullptr; }
    BYTE* Realloc(BYTE*, SIZE_T) override { return nullptr; }
    void Free(BYTE*) override {}
    // Returns without enlarging anything, so whoever asked for growth has to compare the buffer
    // size again before writing.
    void GrowFile(SIZE_T) override {}
};

TEST(CMemFile, ASubclassThatDoesNotGrowIsNeverWrittenPastItsBlock)
{
    BYTE view[4] = {};
    CFixedViewFile file(view, sizeof(view));
    file.Seek(2, CFile::begin);
    // From offset 2 in a four-byte view, three bytes would need five and SetLength asks for eight.
    // Both must throw and leave memory past the view untouched.
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            if (attempt == 0)
                file.Write("abc", 3);
            else
                file.SetLength(8);
            ADD_FAILURE() << "no exception";
        } catch (CMemoryException* e) {
            e->Delete();
        }
    }
    // Two bytes fit exactly at offsets 2 and 3, which also shows that the failed attempts did not
    // move the position.
    file.Write("ab", 2);
    EXPECT_EQ(view[3], 'b');
    EXPECT_EQ(file.Detach(), view);
}

TEST(CMemFile, NotOpenedByNameAndNotLocked)
{
    CMemFile file;
    CFileException e;
    EXPECT_FALSE(file.Open("name.bin", CFile::modeRead, &e));
    EXPECT_EQ(e.m_cause, CFileException::genericException);
    EXPECT_STREQ(e.m_strFileName, "name.bin");
    try {
        file.LockRange(0, 1);
        FAIL() << "no exception";
    } catch (CNotSupportedException* ex) {
        ex->Delete();
    }
    EXPECT_EQ(file.GetBufferPtr(CFile::bufferCheck), static_cast<UINT>(CFile::bufferDirect));
    EXPECT_EQ(file.m_hFile, CFile::hFileNull);
}

TEST(CSharedFile, KeepsItsFlagsAndGrowsLikeAMemoryFile)
{
    CSharedFile file(0x2002, 4096);
    EXPECT_EQ(file.m_nAllocFlags, 0x2002u);
    std::string data(5000, 's');
    // 5000 bytes exceed a single grow step of 4096, so the buffer has to take more than one step.
    file.Write(data.data(), 5000);
    EXPECT_EQ(file.GetLength(), 5000u);
    EXPECT_TRUE(file.IsKindOf(RUNTIME_CLASS(CMemFile)));
}

}  // namespace
