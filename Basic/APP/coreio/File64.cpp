#include "coreio/File64.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "win32/File.h"
#include "win32/Handle.h"
#include "win32/LastError.h"
#include "win32/WinError.h"

IMPLEMENT_DYNAMIC(CFile64, CObject)

namespace {

constexpr UINT kModeCreate = 0x1000;
constexpr UINT kModeNoTruncate = 0x2000;
constexpr UINT kModeNoInherit = 0x0080;
constexpr UINT kShareMask = 0x0070;
constexpr UINT kShareExclusive = 0x0010;
constexpr UINT kShareDenyWrite = 0x0020;
// Bytes read ahead in one call. Large enough that a stream of small values costs a system call
// per 64 KiB, small enough to stay in the cache.
constexpr DWORD kReadAheadSize = 64 * 1024;
// File names are cut to the length a Windows file name may have.
constexpr int kMaxFileNameLength = 255;

// Throws the CFileException of the last error (a failure without an error number still fails).
[[noreturn]] void ThrowLastError(LPCSTR fileName = nullptr)
{
    DWORD error = GetLastError();
    CFileException::ThrowOsError(error ? static_cast<LONG>(error) : ERROR_GEN_FAILURE, fileName);
    AfxThrowFileException(CFileException::genericException, -1, fileName);
}

ULONGLONG SeekHandle(HANDLE file, LONGLONG distance, DWORD method)
{
    LARGE_INTEGER move;
    move.QuadPart = distance;
    LARGE_INTEGER position;
    position.QuadPart = 0;
    if (!SetFilePointerEx(file, move, &position, method))
        ThrowLastError();
    return static_cast<ULONGLONG>(position.QuadPart);
}

}  // namespace

// The window of file bytes read ahead: [start, start + length), with the logical position at
// start + cursor. While valid, the handle's own file pointer stands at start + length.
struct CFile64::ReadAhead {
    std::unique_ptr<BYTE[]> buffer;
    ULONGLONG start = 0;
    DWORD length = 0;
    DWORD cursor = 0;
    bool valid = false;
};

CFile64::CFile64() : m_hFile(INVALID_HANDLE_VALUE), m_bCloseOnDelete(FALSE) {}

CFile64::CFile64(HANDLE hFile, BOOL bCloseOnDelete) : CFile64()
{
    Attach(hFile, bCloseOnDelete);
}

CFile64::~CFile64()
{
    Detach();
}

void CFile64::ResetState()
{
    m_hFile = INVALID_HANDLE_VALUE;
    m_bCloseOnDelete = FALSE;
    m_strFileName.Empty();
    m_pReadAhead.reset();
}

BOOL CFile64::Open(LPCSTR lpszFileName, UINT nOpenFlags, CFileException* pError)
{
    // A second Open must not leak the handle of the first.
    if (m_hFile != INVALID_HANDLE_VALUE && m_bCloseOnDelete)
        CloseHandle(m_hFile);
    m_hFile = INVALID_HANDLE_VALUE;
    m_bCloseOnDelete = FALSE;
    m_pReadAhead.reset();
    m_strFileName = lpszFileName;

    auto fail = [&](LONG osError) {
        if (pError) {
            pError->m_lOsError = osError;
            pError->m_cause = CFileException::OsErrorToException(osError);
            pError->m_strFileName = lpszFileName;
        }
        return FALSE;
    };
    if (!lpszFileName || !*lpszFileName)
        return fail(ERROR_INVALID_NAME);

    DWORD access;
    switch (nOpenFlags & 3) {
    case 0: access = GENERIC_READ; break;
    case 1: access = GENERIC_WRITE; break;
    case 2: access = GENERIC_READ | GENERIC_WRITE; break;
    default: return fail(ERROR_INVALID_PARAMETER);
    }
    DWORD share;
    switch (nOpenFlags & kShareMask) {
    case 0x00:
    case 0x10: share = 0; break;
    case 0x20: share = FILE_SHARE_READ; break;
    case 0x30: share = FILE_SHARE_WRITE; break;
    case 0x40: share = FILE_SHARE_READ | FILE_SHARE_WRITE; break;
    default: return fail(ERROR_INVALID_PARAMETER);
    }
    DWORD creation = OPEN_EXISTING;
    if (nOpenFlags & kModeCreate)
        creation = (nOpenFlags & kModeNoTruncate) ? OPEN_ALWAYS : CREATE_ALWAYS;
    SECURITY_ATTRIBUTES security = {sizeof(SECURITY_ATTRIBUTES), nullptr, (nOpenFlags & kModeNoInherit) ? FALSE : TRUE};

    HANDLE handle = CreateFile(lpszFileName, access, share, &security, creation, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        DWORD error = GetLastError();
        return fail(error ? static_cast<LONG>(error) : ERROR_GEN_FAILURE);
    }
    m_hFile = handle;
    m_bCloseOnDelete = TRUE;

    // Nobody else may write while the open denies it, so bytes read ahead cannot go stale.
    UINT shareBits = nOpenFlags & kShareMask;
    bool othersCannotWrite = shareBits == 0 || shareBits == kShareExclusive || shareBits == kShareDenyWrite;
    if (othersCannotWrite && (access & GENERIC_READ) && ::GetFileType(handle) == FILE_TYPE_DISK) {
        auto readAhead = std::unique_ptr<ReadAhead>(new (std::nothrow) ReadAhead);
        if (readAhead) {
            readAhead->buffer.reset(new (std::nothrow) BYTE[kReadAheadSize]);
            if (readAhead->buffer)
                m_pReadAhead = std::move(readAhead);
        }
    }
    return TRUE;
}

void CFile64::Attach(HANDLE hFile, BOOL bCloseOnDelete)
{
    Detach();
    m_hFile = hFile;
    m_bCloseOnDelete = hFile != INVALID_HANDLE_VALUE ? bCloseOnDelete : FALSE;
}

void CFile64::Detach()
{
    if (m_hFile != INVALID_HANDLE_VALUE && m_bCloseOnDelete)
        CloseHandle(m_hFile);
    ResetState();
}

void CFile64::Close()
{
    BOOL failed = FALSE;
    DWORD error = 0;
    if (m_hFile != INVALID_HANDLE_VALUE) {
        failed = !CloseHandle(m_hFile);
        error = GetLastError();
    }
    ResetState();
    if (failed)
        CFileException::ThrowOsError(error ? static_cast<LONG>(error) : ERROR_GEN_FAILURE);
}

void CFile64::Abort()
{
    if (m_hFile != INVALID_HANDLE_VALUE)
        CloseHandle(m_hFile);
    ResetState();
}

void CFile64::DropReadAhead() const
{
    if (!m_pReadAhead || !m_pReadAhead->valid)
        return;
    ReadAhead& ra = *m_pReadAhead;
    ra.valid = false;
    if (ra.cursor != ra.length)
        SeekHandle(m_hFile, static_cast<LONGLONG>(ra.start + ra.cursor), FILE_BEGIN);
}

void CFile64::StopReadAhead() const
{
    DropReadAhead();
    m_pReadAhead.reset();
}

DWORD CFile64::ReadDirect(void* lpBuf, DWORD nCount)
{
    DWORD read = 0;
    if (!ReadFile(m_hFile, lpBuf, nCount, &read, nullptr))
        ThrowLastError();
    return read;
}

DWORD CFile64::ReadThroughBuffer(void* lpBuf, DWORD nCount)
{
    ReadAhead& ra = *m_pReadAhead;
    auto* out = static_cast<BYTE*>(lpBuf);
    DWORD done = 0;
    if (ra.valid) {
        done = std::min(nCount, ra.length - ra.cursor);
        std::memcpy(out, ra.buffer.get() + ra.cursor, done);
        ra.cursor += done;
        if (done == nCount)
            return done;
        // The window is used up: the handle's pointer is at the logical position again.
        ra.valid = false;
    }
    DWORD rest = nCount - done;
    if (rest >= kReadAheadSize)
        return done + ReadDirect(out + done, rest);
    ULONGLONG start = SeekHandle(m_hFile, 0, FILE_CURRENT);
    DWORD got = 0;
    if (!ReadFile(m_hFile, ra.buffer.get(), kReadAheadSize, &got, nullptr)) {
        // Bytes beyond the request may be refused (a range another handle locked); read exactly
        // what was asked, which reports its own error if it has one.
        return done + ReadDirect(out + done, rest);
    }
    ra.start = start;
    ra.length = got;
    ra.cursor = std::min(rest, got);
    ra.valid = true;
    std::memcpy(out + done, ra.buffer.get(), ra.cursor);
    return done + ra.cursor;
}

DWORD CFile64::Read(void* lpBuf, DWORD nCount)
{
    if (nCount == 0)
        return 0;
    if (m_pReadAhead && m_hFile != INVALID_HANDLE_VALUE)
        return ReadThroughBuffer(lpBuf, nCount);
    return ReadDirect(lpBuf, nCount);
}

void CFile64::Write(const void* lpBuf, DWORD nCount)
{
    if (nCount == 0)
        return;
    DropReadAhead();
    DWORD written = 0;
    if (!WriteFile(m_hFile, lpBuf, nCount, &written, nullptr))
        ThrowLastError(m_strFileName);
    if (written != nCount)
        AfxThrowFileException(CFileException::diskFull, -1, m_strFileName);
}

ULONGLONG CFile64::Seek(const LONGLONG& lOff, UINT nFrom)
{
    if (m_pReadAhead && m_pReadAhead->valid) {
        ReadAhead& ra = *m_pReadAhead;
        LONGLONG base = nFrom == FILE_BEGIN ? 0 : nFrom == FILE_CURRENT ? static_cast<LONGLONG>(ra.start + ra.cursor) : -1;
        LONGLONG target = 0;
        if (base >= 0 && !__builtin_add_overflow(base, lOff, &target) && target >= static_cast<LONGLONG>(ra.start) &&
            static_cast<ULONGLONG>(target) <= ra.start + ra.length) {
            ra.cursor = static_cast<DWORD>(static_cast<ULONGLONG>(target) - ra.start);
            return static_cast<ULONGLONG>(target);
        }
        DropReadAhead();
    }
    return SeekHandle(m_hFile, lOff, nFrom);
}

void CFile64::SetLength(ULONGLONG dwNewLen)
{
    DropReadAhead();
    SeekHandle(m_hFile, static_cast<LONGLONG>(dwNewLen), FILE_BEGIN);
    if (!SetEndOfFile(m_hFile))
        ThrowLastError();
}

ULONGLONG CFile64::GetLength() const
{
    LARGE_INTEGER size;
    size.QuadPart = 0;
    if (!GetFileSizeEx(m_hFile, &size))
        ThrowLastError();
    return static_cast<ULONGLONG>(size.QuadPart);
}

ULONGLONG CFile64::GetPosition() const
{
    if (m_pReadAhead && m_pReadAhead->valid)
        return m_pReadAhead->start + m_pReadAhead->cursor;
    return SeekHandle(m_hFile, 0, FILE_CURRENT);
}

void CFile64::Flush()
{
    if (m_hFile == INVALID_HANDLE_VALUE)
        return;
    if (!FlushFileBuffers(m_hFile))
        ThrowLastError();
}

CFile64* CFile64::Duplicate() const
{
    // The duplicate shares the file pointer, so neither object may read ahead any more.
    StopReadAhead();
    HANDLE duplicate = nullptr;
    if (!DuplicateHandle(GetCurrentProcess(), m_hFile, GetCurrentProcess(), &duplicate, 0, FALSE, DUPLICATE_SAME_ACCESS))
        ThrowLastError();
    CFile64* file = new (std::nothrow) CFile64();
    if (!file) {
        CloseHandle(duplicate);
        AfxThrowMemoryException();
    }
    file->m_hFile = duplicate;
    file->m_bCloseOnDelete = m_bCloseOnDelete;
    try {
        file->m_strFileName = m_strFileName;
    } catch (...) {
        file->m_bCloseOnDelete = TRUE;  // the duplicate is ours to close either way
        delete file;
        throw;
    }
    return file;
}

void CFile64::LockRange(ULONGLONG dwPos, ULONGLONG dwCount)
{
    DropReadAhead();
    if (!LockFile(m_hFile, static_cast<DWORD>(dwPos), static_cast<DWORD>(dwPos >> 32), static_cast<DWORD>(dwCount),
                  static_cast<DWORD>(dwCount >> 32)))
        ThrowLastError();
}

void CFile64::UnlockRange(ULONGLONG dwPos, ULONGLONG dwCount)
{
    DropReadAhead();
    if (!UnlockFile(m_hFile, static_cast<DWORD>(dwPos), static_cast<DWORD>(dwPos >> 32), static_cast<DWORD>(dwCount),
                    static_cast<DWORD>(dwCount >> 32)))
        ThrowLastError();
}

DWORD CFile64::GetFileType() const
{
    return ::GetFileType(m_hFile);
}

CString CFile64::GetFileName() const
{
    LPCSTR path = m_strFileName;
    int length = m_strFileName.GetLength();
    int start = length;
    while (start > 0 && path[start - 1] != '\\' && path[start - 1] != '/' && path[start - 1] != ':')
        --start;
    int count = std::min(length - start, kMaxFileNameLength);
    // Never cut inside a UTF-8 sequence.
    while (count > 0 && count < length - start && (static_cast<unsigned char>(path[start + count]) & 0xC0) == 0x80)
        --count;
    return CString(path + start, count);
}

CString CFile64::GetFileTitle() const
{
    return GetFileName();
}

CString CFile64::GetFilePath() const
{
    return m_strFileName;
}

void CFile64::SetFileName(LPCSTR lpszNewName)
{
    m_strFileName = lpszNewName;
}

CFile64::operator HANDLE() const
{
    // Whoever holds the handle may move its file pointer or change the file: stop reading ahead,
    // with the pointer at the logical position. A failure to move it back leaves the handle where
    // it was, which the holder's own calls then report.
    try {
        StopReadAhead();
    } catch (CException* e) {
        e->Delete();
        m_pReadAhead.reset();
    }
    return m_hFile;
}
