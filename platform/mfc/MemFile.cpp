/*
 * Implements a file whose contents live in one growable block of memory. The position, the file
 * length and the block size are kept apart: reads stop at the length, while writes, seeks and
 * longer lengths may enlarge the block through GrowFile. Growth can move the block, so a pointer
 * into it is good only until the next growth. A flag records whether Close frees the block or
 * leaves it to whoever attached it.
 */
#include "platform/mfc/MemFile.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/win32/WinError.h"

IMPLEMENT_DYNAMIC(CMemFile, CFile)
IMPLEMENT_DYNAMIC(CSharedFile, CMemFile)

namespace {
// Positions and lengths are reported as 32-bit values; the file stays below that.
constexpr SIZE_T kMaxMemFileSize = 0xFFFFFFFFu;
}  // namespace

CMemFile::CMemFile(UINT nGrowBytes)
    : m_nGrowBytes(nGrowBytes), m_nPosition(0), m_nBufferSize(0), m_nFileSize(0), m_lpBuffer(nullptr), m_bAutoDelete(TRUE)
{
}

// Delegates first because Attach begins with Close, which reads the buffer pointer and the
// ownership flag; both must already be set.
CMemFile::CMemFile(BYTE* lpBuffer, UINT nBufferSize, UINT nGrowBytes) : CMemFile(nGrowBytes)
{
    Attach(lpBuffer, nBufferSize, nGrowBytes);
}

CMemFile::~CMemFile()
{
    if (m_lpBuffer)
        CMemFile::Close();
}

void CMemFile::Attach(BYTE* lpBuffer, UINT nBufferSize, UINT nGrowBytes)
{
    // Lets go of the previous block. It has to come before the assignments below, as Close resets
    // every one of these fields but the growth step and turns automatic deletion back on.
    CMemFile::Close();
    m_nGrowBytes = nGrowBytes;
    m_nPosition = 0;
    m_nBufferSize = lpBuffer ? nBufferSize : 0;
    // Without growth the block's contents are the file, readable at once. With a growth step the
    // file starts with length 0 and the block is merely room to write in.
    m_nFileSize = nGrowBytes == 0 ? m_nBufferSize : 0;
    m_lpBuffer = lpBuffer;
    m_bAutoDelete = FALSE;
}

BYTE* CMemFile::Detach()
{
    // The block passes to the caller unfreed; with the pointer cleared, a later Close or the
    // destructor finds nothing to release.
    BYTE* buffer = m_lpBuffer;
    m_lpBuffer = nullptr;
    m_nFileSize = 0;
    m_nBufferSize = 0;
    m_nPosition = 0;
    return buffer;
}

BYTE* CMemFile::Alloc(SIZE_T nBytes)
{
    return static_cast<BYTE*>(std::malloc(nBytes));
}

BYTE* CMemFile::Realloc(BYTE* lpMem, SIZE_T nBytes)
{
    return static_cast<BYTE*>(std::realloc(lpMem, nBytes));
}

BYTE* CMemFile::Memcpy(BYTE* lpMemTarget, const BYTE* lpMemSource, SIZE_T nBytes)
{
    return static_cast<BYTE*>(std::memcpy(lpMemTarget, lpMemSource, nBytes));
}

void CMemFile::Free(BYTE* lpMem)
{
    std::free(lpMem);
}

void CMemFile::GrowFile(SIZE_T dwNewLen)
{
    if (dwNewLen <= m_nBufferSize)
        return;
    // A growth step of 0 marks a block of fixed size; this check also keeps the division below
    // from dividing by zero.
    if (m_nGrowBytes == 0 || dwNewLen > kMaxMemFileSize)
        AfxThrowMemoryException();
    // Rounds up to whole growth steps: from an empty block with a step of 1024, a need of 1500
    // gives (1500 + 1023) / 1024 = 2 steps, or 2048 bytes.
    SIZE_T steps = (dwNewLen - m_nBufferSize + m_nGrowBytes - 1) / m_nGrowBytes;
    SIZE_T newSize = m_nBufferSize + steps * m_nGrowBytes;
    BYTE* buffer = m_lpBuffer ? Realloc(m_lpBuffer, newSize) : Alloc(newSize);
    // The members change only after success, so a failed std::realloc leaves the old block, its
    // size and the contents in place.
    if (!buffer)
        AfxThrowMemoryException();
    m_lpBuffer = buffer;
    m_nBufferSize = newSize;
}

DWORD CMemFile::GetPosition() const
{
    return static_cast<DWORD>(m_nPosition);
}

BOOL CMemFile::Open(LPCSTR lpszFileName, UINT, CFileException* pError)
{
    // Opening by name is refused with or without pError, and the current contents and position
    // stay untouched.
    if (pError) {
        pError->m_cause = CFileException::genericException;
        pError->m_lOsError = ERROR_NOT_SUPPORTED;
        pError->m_strFileName = lpszFileName;
    }
    return FALSE;
}

CFile* CMemFile::Duplicate() const
{
    AfxThrowNotSupportedException();
}

LONG CMemFile::Seek(LONG lOff, UINT nFrom)
{
    // An unknown nFrom yields the base -1, which the check below rejects whatever the offset. The
    // 64-bit sum lets a negative offset be tested before it becomes an unsigned position.
    int64_t base = nFrom == begin ? 0 : nFrom == current ? static_cast<int64_t>(m_nPosition)
                 : nFrom == end   ? static_cast<int64_t>(m_nFileSize)
                                  : -1;
    int64_t position = base + lOff;
    if (base < 0 || position < 0)
        AfxThrowFileException(CFileException::badSeek, -1, m_strFileName);
    // Seeking past the block enlarges it but leaves the file length alone; only a later write or
    // SetLength extends the file.
    if (static_cast<SIZE_T>(position) > m_nBufferSize)
        GrowFile(static_cast<SIZE_T>(position));
    m_nPosition = static_cast<SIZE_T>(position);
    return static_cast<LONG>(position);
}

void CMemFile::SetLength(DWORD dwNewLen)
{
    if (dwNewLen > m_nBufferSize)
        GrowFile(dwNewLen);
    // A subclass whose GrowFile does not grow (a fixed view) must not be written past its block.
    if (dwNewLen > m_nBufferSize)
        AfxThrowMemoryException();
    // Bytes that come into the file read as zeros, never as left-over memory.
    if (dwNewLen > m_nFileSize)
        std::memset(m_lpBuffer + m_nFileSize, 0, dwNewLen - m_nFileSize);
    // Shortening pulls the position back to the new end, while the block keeps its size: cutting
    // 100 bytes to 40 moves position 70 to 40.
    if (dwNewLen < m_nPosition)
        m_nPosition = dwNewLen;
    m_nFileSize = dwNewLen;
}

DWORD CMemFile::GetLength() const
{
    return static_cast<DWORD>(m_nFileSize);
}

UINT CMemFile::Read(void* lpBuf, UINT nCount)
{
    // A seek may have put the position beyond the end; returning here keeps the unsigned
    // subtraction below from wrapping.
    if (nCount == 0 || m_nPosition >= m_nFileSize)
        return 0;
    // With length 100 and position 90, a request for 20 bytes copies 10 and leaves the position at
    // 100.
    SIZE_T count = std::min<SIZE_T>(nCount, m_nFileSize - m_nPosition);
    Memcpy(static_cast<BYTE*>(lpBuf), m_lpBuffer + m_nPosition, count);
    m_nPosition += count;
    return static_cast<UINT>(count);
}

void CMemFile::Write(const void* lpBuf, UINT nCount)
{
    if (nCount == 0)
        return;
    SIZE_T newPosition = m_nPosition + nCount;
    if (newPosition > m_nBufferSize)
        GrowFile(newPosition);
    if (newPosition > m_nBufferSize)
        AfxThrowMemoryException();  // the block did not grow: never write past it
    // Length 10, a seek to 20 and a write of 5 bytes zero bytes 10 to 19 and make the length 25.
    if (m_nPosition > m_nFileSize)
        std::memset(m_lpBuffer + m_nFileSize, 0, m_nPosition - m_nFileSize);  // a gap behind a seek reads as zeros
    Memcpy(m_lpBuffer + m_nPosition, static_cast<const BYTE*>(lpBuf), nCount);
    m_nPosition = newPosition;
    if (m_nPosition > m_nFileSize)
        m_nFileSize = m_nPosition;
}

void CMemFile::LockRange(DWORD, DWORD)
{
    AfxThrowNotSupportedException();
}

void CMemFile::UnlockRange(DWORD, DWORD)
{
    AfxThrowNotSupportedException();
}

void CMemFile::Abort()
{
    Close();
}

void CMemFile::Flush() {}

void CMemFile::Close()
{
    // Only a block the file owns is freed; an attached one stays with its supplier.
    if (m_lpBuffer && m_bAutoDelete)
        Free(m_lpBuffer);
    m_lpBuffer = nullptr;
    m_nBufferSize = 0;
    m_nFileSize = 0;
    m_nPosition = 0;
    // Ownership returns to the default, so a block that GrowFile allocates later will be freed.
    m_bAutoDelete = TRUE;
}

// Gives direct access to the block instead of copying. A read request advances the position at
// once; a write request leaves it alone until bufferCommit reports how many bytes were stored.
UINT CMemFile::GetBufferPtr(UINT nCommand, UINT nCount, void** ppBufStart, void** ppBufMax)
{
    switch (nCommand) {
    case bufferCheck:
        return bufferDirect;
    case bufferCommit:
        // A direct write of nCount bytes at the position is done.
        m_nPosition = std::min<SIZE_T>(m_nPosition + nCount, m_nBufferSize);
        if (m_nPosition > m_nFileSize)
            m_nFileSize = m_nPosition;
        return 0;
    case bufferRead:
    case bufferWrite: {
        // Growth comes before the pointers are computed, as it may move the block.
        if (nCommand == bufferWrite && m_nPosition + nCount > m_nBufferSize)
            GrowFile(m_nPosition + nCount);
        SIZE_T limit = nCommand == bufferRead ? m_nFileSize : m_nBufferSize;
        // Reads are limited by the file length, writes by the block size. With length 100 and
        // position 90, a read request for 20 returns 10.
        SIZE_T count = m_nPosition < limit ? std::min<SIZE_T>(nCount, limit - m_nPosition) : 0;
        if (ppBufStart)
            *ppBufStart = m_lpBuffer ? m_lpBuffer + m_nPosition : nullptr;
        if (ppBufMax)
            *ppBufMax = m_lpBuffer ? m_lpBuffer + m_nPosition + count : nullptr;
        if (nCommand == bufferRead)
            m_nPosition += count;
        return static_cast<UINT>(count);
    }
    default:
        return 0;
    }
}

// Starts without a block, like its base; memory is first allocated when a write, seek or new
// length needs it.
CSharedFile::CSharedFile(UINT nAllocFlags, UINT nGrowBytes) : CMemFile(nGrowBytes), m_nAllocFlags(nAllocFlags) {}

CSharedFile::~CSharedFile() = default;
