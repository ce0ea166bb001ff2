// CMemFile: a CFile over a block of memory that grows in steps of m_nGrowBytes (0: a fixed
// block that cannot grow). Attach hands it a caller's block: with nGrowBytes 0 the block's
// content is the file; otherwise the file starts empty and the block may be grown, which calls
// Realloc on it (the default Realloc is the C runtime's realloc, so such a block must come from
// malloc). Detach takes the block out and gives it to the caller. Subclasses may replace the
// allocation (Alloc, Realloc, Free, Memcpy, GrowFile). Opening by name, Duplicate and locking
// are not offered. CSharedFile is the memory file of the clipboard-style global memory: here a
// memory file that keeps its allocation flags. One object is not safe for concurrent use.
#pragma once

#include "platform/mfc/File.h"
#include "platform/win32/GlobalMemory.h"

class CMemFile : public CFile {
    DECLARE_DYNAMIC(CMemFile)
public:
    explicit CMemFile(UINT nGrowBytes = 1024);
    CMemFile(BYTE* lpBuffer, UINT nBufferSize, UINT nGrowBytes = 0);
    ~CMemFile() override;

    void Attach(BYTE* lpBuffer, UINT nBufferSize, UINT nGrowBytes = 0);
    // The block (null when there is none); the object is empty afterwards and frees nothing.
    BYTE* Detach();

    DWORD GetPosition() const override;
    // A memory file cannot be opened by name: FALSE, genericException with ERROR_NOT_SUPPORTED.
    BOOL Open(LPCSTR lpszFileName, UINT nOpenFlags, CFileException* pError = nullptr) override;
    CFile* Duplicate() const override;
    // A position before 0 throws badSeek; one beyond the block grows it.
    LONG Seek(LONG lOff, UINT nFrom) override;
    void SetLength(DWORD dwNewLen) override;
    DWORD GetLength() const override;
    UINT Read(void* lpBuf, UINT nCount) override;
    void Write(const void* lpBuf, UINT nCount) override;
    void LockRange(DWORD dwPos, DWORD dwCount) override;
    void UnlockRange(DWORD dwPos, DWORD dwCount) override;
    void Abort() override;
    void Flush() override;
    // Frees an owned block and empties the file.
    void Close() override;
    UINT GetBufferPtr(UINT nCommand, UINT nCount = 0, void** ppBufStart = nullptr, void** ppBufMax = nullptr) override;

protected:
    virtual BYTE* Alloc(SIZE_T nBytes);
    virtual BYTE* Realloc(BYTE* lpMem, SIZE_T nBytes);
    virtual BYTE* Memcpy(BYTE* lpMemTarget, const BYTE* lpMemSource, SIZE_T nBytes);
    virtual void Free(BYTE* lpMem);
    // Makes the block hold at least dwNewLen bytes, rounded up to the growth step;
    // throws CMemoryException* when the block cannot grow. An override may leave the block as
    // it is: a write or SetLength beyond it then throws CMemoryException*.
    virtual void GrowFile(SIZE_T dwNewLen);

    UINT m_nGrowBytes;
    SIZE_T m_nPosition;
    SIZE_T m_nBufferSize;
    SIZE_T m_nFileSize;
    BYTE* m_lpBuffer;
    BOOL m_bAutoDelete;  // the block is freed by Close and the destructor
};

class CSharedFile : public CMemFile {
    DECLARE_DYNAMIC(CSharedFile)
public:
    explicit CSharedFile(UINT nAllocFlags = GMEM_DDESHARE | GMEM_MOVEABLE, UINT nGrowBytes = 4096);
    ~CSharedFile() override;

    UINT m_nAllocFlags;
};
