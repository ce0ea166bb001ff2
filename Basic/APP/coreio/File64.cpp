#include "Basic/APP/coreio/File64.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <string_view>

#include "platform/mfc/FileOpenFlags.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/File.h"
#include "platform/win32/Handle.h"
#include "platform/win32/LastError.h"
#include "platform/win32/WinError.h"

IMPLEMENT_DYNAMIC(CFile64, CObject)

namespace {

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

// What the object keeps of its own handle: the handle's file pointer and, when reads may be
// buffered, the window of bytes read ahead, [start, start + length), with the logical position
// at start + cursor. While the window is valid the handle's pointer stands at its end.
// While others cannot write, this handle is the file's only writer, so the file's length is
// asked once and then kept up to date by its own writes and SetLength.
struct CFile64::Tracking {
    ULONGLONG pointer = 0;
    bool readAhead = false;
    bool keepsLength = false;
    bool lengthKnown = false;
    ULONGLONG fileLength = 0;
    std::unique_ptr<BYTE[]> buffer;
    ULONGLONG start = 0;
    DWORD length = 0;
    DWORD cursor = 0;
    bool valid = false;

    ULONGLONG Logical() const { return valid ? start + cursor : pointer; }
};

namespace {

OVERLAPPED At(ULONGLONG offset)
{
    OVERLAPPED overlapped{};
    overlapped.Offset = static_cast<DWORD>(offset);
    overlapped.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return overlapped;
}

}  // namespace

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
    m_pTracking.reset();
}

BOOL CFile64::Open(LPCSTR lpszFileName, UINT nOpenFlags, CFileException* pError)
{
    // A second Open must not leak the handle of the first.
    if (m_hFile != INVALID_HANDLE_VALUE && m_bCloseOnDelete)
        CloseHandle(m_hFile);
    m_hFile = INVALID_HANDLE_VALUE;
    m_bCloseOnDelete = FALSE;
    m_pTracking.reset();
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

    LONG osError = 0;
    HANDLE handle = mfc::OpenFileHandle(lpszFileName, nOpenFlags, osError);
    if (handle == INVALID_HANDLE_VALUE)
        return fail(osError);
    m_hFile = handle;
    m_bCloseOnDelete = TRUE;

    // A fresh handle stands at 0 and nobody else moves its pointer. Bytes read ahead cannot go
    // stale while the open denies writing to others.
    if (::GetFileType(handle) != FILE_TYPE_DISK)
        return TRUE;
    auto tracking = std::unique_ptr<Tracking>(new (std::nothrow) Tracking);
    if (!tracking)
        return TRUE;
    // The open succeeded, so the flags map.
    const mfc::FileOpenArguments arguments = *mfc::FileOpenArgumentsOf(nOpenFlags);
    bool othersCannotWrite = (arguments.share & FILE_SHARE_WRITE) == 0;
    tracking->keepsLength = othersCannotWrite;
    if (othersCannotWrite && (arguments.access & GENERIC_READ)) {
        tracking->buffer.reset(new (std::nothrow) BYTE[kReadAheadSize]);
        tracking->readAhead = tracking->buffer != nullptr;
    }
    m_pTracking = std::move(tracking);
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
    if (!m_pTracking || !m_pTracking->valid)
        return;
    Tracking& t = *m_pTracking;
    ULONGLONG logical = t.start + t.cursor;
    if (t.cursor != t.length)
        SeekHandle(m_hFile, static_cast<LONGLONG>(logical), FILE_BEGIN);
    t.valid = false;
    t.pointer = logical;
}

void CFile64::StopTracking() const
{
    DropReadAhead();
    m_pTracking.reset();
}

BOOL CFile64::ReadAtPointer(void* lpBuf, DWORD nCount, DWORD& read)
{
    Tracking& t = *m_pTracking;
    OVERLAPPED at = At(t.pointer);
    read = 0;
    if (!ReadFile(m_hFile, lpBuf, nCount, &read, &at))
        return FALSE;  // the pointer has not moved
    t.pointer += read;
    return TRUE;
}

DWORD CFile64::ReadThroughBuffer(void* lpBuf, DWORD nCount)
{
    Tracking& t = *m_pTracking;
    auto* out = static_cast<BYTE*>(lpBuf);
    DWORD done = 0;
    if (t.valid) {
        done = std::min(nCount, t.length - t.cursor);
        std::memcpy(out, t.buffer.get() + t.cursor, done);
        t.cursor += done;
        if (done == nCount)
            return done;
        // The window is used up: the handle's pointer is the logical position again.
        t.valid = false;
    }
    DWORD rest = nCount - done;
    DWORD got = 0;
    if (rest < kReadAheadSize) {
        ULONGLONG start = t.pointer;
        if (ReadAtPointer(t.buffer.get(), kReadAheadSize, got)) {
            t.start = start;
            t.length = got;
            t.cursor = std::min(rest, got);
            t.valid = true;
            std::memcpy(out + done, t.buffer.get(), t.cursor);
            return done + t.cursor;
        }
        // Bytes beyond the request may be refused (a range another handle locked): read
        // exactly what was asked, which reports its own error if it has one.
    }
    if (!ReadAtPointer(out + done, rest, got))
        ThrowLastError();
    return done + got;
}

DWORD CFile64::Read(void* lpBuf, DWORD nCount)
{
    if (nCount == 0)
        return 0;
    DWORD read = 0;
    if (m_pTracking) {
        if (m_pTracking->readAhead)
            return ReadThroughBuffer(lpBuf, nCount);
        if (!ReadAtPointer(lpBuf, nCount, read))
            ThrowLastError();
        return read;
    }
    if (!ReadFile(m_hFile, lpBuf, nCount, &read, nullptr))
        ThrowLastError();
    return read;
}

void CFile64::Write(const void* lpBuf, DWORD nCount)
{
    if (nCount == 0)
        return;
    DWORD written = 0;
    if (m_pTracking) {
        // The write names its offset, so a read-ahead window is dropped without moving the pointer.
        Tracking& t = *m_pTracking;
        ULONGLONG at = t.Logical();
        OVERLAPPED overlapped = At(at);
        BOOL ok = WriteFile(m_hFile, lpBuf, nCount, &written, &overlapped);
        if (!ok) {
            DWORD error = GetLastError();
            // The pointer stands behind what was written, as after any write.
            LARGE_INTEGER behind;
            behind.QuadPart = static_cast<LONGLONG>(at + written);
            if (SetFilePointerEx(m_hFile, behind, nullptr, FILE_BEGIN)) {
                t.valid = false;
                t.pointer = at + written;
                t.lengthKnown = false;  // how far a failed write got is the file's to say
            } else {
                m_pTracking.reset();
            }
            SetLastError(error);
            ThrowLastError(m_strFileName);
        }
        t.valid = false;
        t.pointer = at + written;
        if (t.lengthKnown)
            t.fileLength = std::max(t.fileLength, t.pointer);
    } else if (!WriteFile(m_hFile, lpBuf, nCount, &written, nullptr)) {
        ThrowLastError(m_strFileName);
    }
    if (written != nCount)
        AfxThrowFileException(CFileException::diskFull, -1, m_strFileName);
}

ULONGLONG CFile64::Seek(const LONGLONG& lOff, UINT nFrom)
{
    if (m_pTracking && (nFrom == FILE_BEGIN || nFrom == FILE_CURRENT || (nFrom == FILE_END && m_pTracking->keepsLength))) {
        Tracking& t = *m_pTracking;
        ULONGLONG origin = nFrom == FILE_BEGIN ? 0 : nFrom == FILE_CURRENT ? t.Logical() : GetLength();
        LONGLONG target = 0;
        if (origin <= static_cast<ULONGLONG>(INT64_MAX) &&
            !__builtin_add_overflow(static_cast<LONGLONG>(origin), lOff, &target)) {
            if (target < 0) {
                SetLastError(ERROR_NEGATIVE_SEEK);  // the position stays where it was
                ThrowLastError();
            }
            ULONGLONG position = static_cast<ULONGLONG>(target);
            if (t.valid && position >= t.start && position <= t.start + t.length) {
                t.cursor = static_cast<DWORD>(position - t.start);
                return position;
            }
            SeekHandle(m_hFile, target, FILE_BEGIN);
            t.valid = false;
            t.pointer = position;
            return position;
        }
    }
    // From the end, an unknown origin or a sum that overflows: the platform decides, from the
    // logical position.
    DropReadAhead();
    ULONGLONG position = SeekHandle(m_hFile, lOff, nFrom);
    if (m_pTracking)
        m_pTracking->pointer = position;
    return position;
}

void CFile64::SetLength(ULONGLONG dwNewLen)
{
    SeekHandle(m_hFile, static_cast<LONGLONG>(dwNewLen), FILE_BEGIN);
    if (m_pTracking) {
        m_pTracking->valid = false;
        m_pTracking->pointer = dwNewLen;
        m_pTracking->lengthKnown = false;
    }
    if (!SetEndOfFile(m_hFile))
        ThrowLastError();
    if (m_pTracking && m_pTracking->keepsLength) {
        m_pTracking->fileLength = dwNewLen;
        m_pTracking->lengthKnown = true;
    }
}

ULONGLONG CFile64::GetLength() const
{
    if (m_pTracking && m_pTracking->lengthKnown)
        return m_pTracking->fileLength;
    LARGE_INTEGER size;
    size.QuadPart = 0;
    if (!GetFileSizeEx(m_hFile, &size))
        ThrowLastError();
    if (m_pTracking && m_pTracking->keepsLength) {
        m_pTracking->fileLength = static_cast<ULONGLONG>(size.QuadPart);
        m_pTracking->lengthKnown = true;
    }
    return static_cast<ULONGLONG>(size.QuadPart);
}

ULONGLONG CFile64::GetPosition() const
{
    if (m_pTracking)
        return m_pTracking->Logical();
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
    // The duplicate shares the file pointer, so neither object may keep it any more.
    StopTracking();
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
    std::string_view name = win32::CutUtf8(std::string_view(path + start, static_cast<size_t>(length - start)),
                                           kMaxFileNameLength);
    return CString(name.data(), static_cast<int>(name.size()));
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
    // Whoever holds the handle may move its file pointer or change the file: stop keeping the
    // pointer and reading ahead, with the pointer at the logical position. A failure to move it
    // there leaves the handle where it was, which the holder's own calls then report.
    try {
        StopTracking();
    } catch (CException* e) {
        e->Delete();
        m_pTracking.reset();
    }
    return m_hFile;
}
