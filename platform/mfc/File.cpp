/*
 * Does file I/O directly on a platform handle, without a buffer of its own. Failed system calls
 * mostly end in ThrowLastError, which turns the thread's last error and a file name into an
 * exception; Open and the GetStatus functions return FALSE instead. m_bCloseOnDelete tells the
 * destructor whether it owns the handle, while Close and Abort close whatever handle is held. The
 * static functions work from a path and need no open object.
 */
#include "platform/mfc/File.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/mfc/FileOpenFlags.h"
#include "platform/mfc/detail/FileNames.h"
#include "platform/win32/File.h"
#include "platform/win32/Handle.h"
#include "platform/win32/LastError.h"
#include "platform/win32/WinError.h"

IMPLEMENT_DYNAMIC(CFile, CObject)

const HANDLE CFile::hFileNull = INVALID_HANDLE_VALUE;

namespace {

// Reported by GetLength as the OS error when the size needs more than 32 bits; no system call
// fails in that case, so there is no last error to use.
constexpr LONG kErrorFileTooLarge = 223;

// Call this directly after the failed system call, since another call in between may replace the
// last error it reads.
[[noreturn]] void ThrowLastError(const CString& fileName)
{
    DWORD error = GetLastError();
    // A failure that left no error number still is a failure.
    CFileException::ThrowOsError(error ? static_cast<LONG>(error) : ERROR_GEN_FAILURE, fileName);
    // ThrowOsError is not declared noreturn and returns for 0, so this second throw keeps the
    // noreturn promise made here.
    AfxThrowFileException(CFileException::genericException, -1, fileName);
}

// Sets the status times and size from the standard file information.
void FillStatus(CFileStatus& rStatus, const WIN32_FILE_ATTRIBUTE_DATA& data)
{
    // An all-zero file time means the time is not known. It becomes CTime(0), the same value
    // SetStatus takes as "leave this time alone".
    auto timeOf = [](const FILETIME& ft) {
        return (ft.dwLowDateTime == 0 && ft.dwHighDateTime == 0) ? CTime(0) : CTime(ft);
    };
    rStatus.m_ctime = timeOf(data.ftCreationTime);
    rStatus.m_atime = timeOf(data.ftLastAccessTime);
    rStatus.m_mtime = timeOf(data.ftLastWriteTime);
    // The high half counts units of 4 GiB: high 1 and low 5 give 4294967301 bytes.
    rStatus.m_size = (static_cast<ULONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    // Only the low eight attribute bits fit the BYTE, and the normal bit (0x80) is dropped so that
    // a plain file reads as Attribute::normal, which is 0. For example 0x2021 becomes 0x21,
    // read-only plus archive.
    rStatus.m_attribute = static_cast<BYTE>(data.dwFileAttributes & 0xFF & ~FILE_ATTRIBUTE_NORMAL);
}

// Cuts a name longer than MAX_PATH - 1 bytes, so the terminator always fits the fixed array.
void CopyFullName(CFileStatus& rStatus, const CString& fullName)
{
    size_t length = std::min<size_t>(static_cast<size_t>(fullName.GetLength()), MAX_PATH - 1);
    std::memcpy(rStatus.m_szFullName, static_cast<LPCSTR>(fullName), length);
    rStatus.m_szFullName[length] = '\0';
}

}  // namespace

CFile::CFile() : m_hFile(hFileNull), m_bCloseOnDelete(FALSE) {}

CFile::CFile(HANDLE hFile) : m_hFile(hFile), m_bCloseOnDelete(FALSE) {}

// Opens into a local record and rethrows its contents as a new exception, because the record dies
// with this frame. The delegated constructor has already finished by then, so the throw runs the
// destructor, which finds hFileNull and closes nothing.
CFile::CFile(LPCSTR lpszFileName, UINT nOpenFlags) : CFile()
{
    CFileException e;
    if (!Open(lpszFileName, nOpenFlags, &e))
        AfxThrowFileException(e.m_cause, e.m_lOsError, e.m_strFileName);
}

CFile::~CFile()
{
    // Closing here must not throw: a failure to close is lost, as in Abort.
    if (m_hFile != hFileNull && m_bCloseOnDelete)
        CloseHandle(m_hFile);
    m_hFile = hFileNull;
}

// 0xFFFFFFFF is both the failure value and a possible position. Clearing the last error first lets
// the check tell them apart; without it a stale error would turn a good result into an exception.
// Seek, SetLength and GetLength rely on the same step.
DWORD CFile::GetPosition() const
{
    SetLastError(NO_ERROR);
    DWORD position = SetFilePointer(m_hFile, 0, nullptr, FILE_CURRENT);
    if (position == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR)
        ThrowLastError(m_strFileName);
    return position;
}

CString CFile::GetFileName() const
{
    return mfc::detail::FileNameOf(m_strFileName);
}

CString CFile::GetFileTitle() const
{
    return mfc::detail::TitleOf(GetFileName());
}

CString CFile::GetFilePath() const
{
    return m_strFileName;
}

// Changes only the stored name, not the file. Later exceptions carry the new name, and the member
// GetStatus looks up attributes under it.
void CFile::SetFilePath(LPCSTR lpszNewName)
{
    m_strFileName = lpszNewName;
}

BOOL CFile::Open(LPCSTR lpszFileName, UINT nOpenFlags, CFileException* pError)
{
    if (m_hFile != hFileNull && m_bCloseOnDelete)
        CloseHandle(m_hFile);  // a second Open must not leak the first handle
    // The object is reset before anything can fail, so a failed Open leaves it without a handle,
    // not with the former one.
    m_hFile = hFileNull;
    m_bCloseOnDelete = FALSE;

    // Fills the caller's record, if there is one, with the name as passed in, not the full path
    // kept in m_strFileName.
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
    m_strFileName = mfc::detail::FullPathOf(lpszFileName);

    LONG osError = 0;
    HANDLE handle = mfc::OpenFileHandle(lpszFileName, nOpenFlags, osError);
    if (handle == INVALID_HANDLE_VALUE)
        return fail(osError);
    m_hFile = handle;
    m_bCloseOnDelete = TRUE;
    return TRUE;
}

// Returns a new object that the caller must delete, or null when no file is open. Both handles
// refer to the same open file, so they share one file position: a Seek through one moves the
// other.
CFile* CFile::Duplicate() const
{
    if (m_hFile == hFileNull)
        return nullptr;
    HANDLE duplicate = nullptr;
    if (!DuplicateHandle(GetCurrentProcess(), m_hFile, GetCurrentProcess(), &duplicate, 0, FALSE,
                         DUPLICATE_SAME_ACCESS))
        ThrowLastError(m_strFileName);
    CFile* file = new (std::nothrow) CFile(duplicate);
    if (!file) {
        CloseHandle(duplicate);
        AfxThrowMemoryException();
    }
    // The copy inherits the ownership flag. When this object merely wraps a handle, the destructor
    // of the copy does not close the duplicate either, and the caller has to.
    file->m_bCloseOnDelete = m_bCloseOnDelete;
    try {
        file->m_strFileName = m_strFileName;
    } catch (...) {
        delete file;  // closes the duplicate only when close-on-delete is set
        if (!m_bCloseOnDelete)
            CloseHandle(duplicate);
        throw;
    }
    return file;
}

// nFrom goes to the system unchanged, as begin, current and end have the values of FILE_BEGIN,
// FILE_CURRENT and FILE_END. Positions from 2 GiB up come back negative; SeekToEnd casts them back
// to DWORD.
LONG CFile::Seek(LONG lOff, UINT nFrom)
{
    SetLastError(NO_ERROR);
    DWORD position = SetFilePointer(m_hFile, lOff, nullptr, nFrom);
    if (position == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR)
        ThrowLastError(m_strFileName);
    return static_cast<LONG>(position);
}

void CFile::SetLength(DWORD dwNewLen)
{
    // A 64-bit move, so that lengths from 2 GiB to 4 GiB are set, not refused as negative.
    LONG high = 0;
    SetLastError(NO_ERROR);
    // With the high half given, the low half is read as unsigned. A length of 3000000000 is
    // -1294967296 as a LONG, but with high 0 it still means 3000000000. The file position stays at
    // the new end afterwards.
    DWORD position = SetFilePointer(m_hFile, static_cast<LONG>(dwNewLen), &high, FILE_BEGIN);
    if ((position == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR) || !SetEndOfFile(m_hFile))
        ThrowLastError(m_strFileName);
}

DWORD CFile::GetLength() const
{
    DWORD high = 0;
    SetLastError(NO_ERROR);
    DWORD size = GetFileSize(m_hFile, &high);
    if (size == INVALID_FILE_SIZE && GetLastError() != NO_ERROR)
        ThrowLastError(m_strFileName);
    // A length that does not fit the 32-bit result is refused, never cut.
    if (high != 0)
        AfxThrowFileException(CFileException::genericException, kErrorFileTooLarge, m_strFileName);
    return size;
}

UINT CFile::Read(void* lpBuf, UINT nCount)
{
    // A count of 0 returns before the handle is used, so it succeeds even with no file open.
    if (nCount == 0)
        return 0;
    DWORD read = 0;
    if (!ReadFile(m_hFile, lpBuf, nCount, &read, nullptr))
        ThrowLastError(m_strFileName);
    return read;
}

void CFile::Write(const void* lpBuf, UINT nCount)
{
    if (nCount == 0)
        return;
    DWORD written = 0;
    if (!WriteFile(m_hFile, lpBuf, nCount, &written, nullptr))
        ThrowLastError(m_strFileName);
    if (written != nCount)
        AfxThrowFileException(CFileException::diskFull, -1, m_strFileName);
}

void CFile::LockRange(DWORD dwPos, DWORD dwCount)
{
    // The high halves are 0, so a range starts within the first 4 GiB. UnlockRange must be given
    // the same start and count as the lock it releases.
    if (!LockFile(m_hFile, dwPos, 0, dwCount, 0))
        ThrowLastError(m_strFileName);
}

void CFile::UnlockRange(DWORD dwPos, DWORD dwCount)
{
    if (!UnlockFile(m_hFile, dwPos, 0, dwCount, 0))
        ThrowLastError(m_strFileName);
}

// Closes a wrapped handle too, whatever m_bCloseOnDelete says. A second call finds hFileNull and
// closes nothing.
void CFile::Abort()
{
    if (m_hFile != hFileNull) {
        CloseHandle(m_hFile);
        m_hFile = hFileNull;
    }
    m_bCloseOnDelete = FALSE;
    m_strFileName.Empty();
}

void CFile::Flush()
{
    if (m_hFile == hFileNull)
        return;
    if (!FlushFileBuffers(m_hFile))
        ThrowLastError(m_strFileName);
}

void CFile::Close()
{
    BOOL failed = FALSE;
    DWORD error = 0;
    if (m_hFile != hFileNull) {
        failed = !CloseHandle(m_hFile);
        // Read at once, before the string copy below can disturb the last error.
        error = GetLastError();
    }
    // The name is copied for the exception, then the object is reset before the throw. Even a
    // failed Close leaves it closed, and the destructor will not close the handle again.
    CString fileName = m_strFileName;
    m_hFile = hFileNull;
    m_bCloseOnDelete = FALSE;
    m_strFileName.Empty();
    if (failed)
        CFileException::ThrowOsError(error ? static_cast<LONG>(error) : ERROR_GEN_FAILURE, fileName);
}

UINT CFile::GetBufferPtr(UINT, UINT, void** ppBufStart, void** ppBufMax)
{
    if (ppBufStart)
        *ppBufStart = nullptr;
    if (ppBufMax)
        *ppBufMax = nullptr;
    return 0;
}

// Takes times and size from the open handle and only the attributes from the path. Unlike
// GetLength, it reports sizes of 4 GiB and more.
BOOL CFile::GetStatus(CFileStatus& rStatus) const
{
    std::memset(&rStatus.m_szFullName, 0, sizeof(rStatus.m_szFullName));
    FILETIME creation{}, access{}, write{};
    if (m_hFile == hFileNull || !GetFileTime(m_hFile, &creation, &access, &write))
        return FALSE;
    WIN32_FILE_ATTRIBUTE_DATA data{};
    // A missing name or a failed lookup is not an error here; the attributes are then reported as
    // 0.
    if (m_strFileName.IsEmpty() || !GetFileAttributesEx(m_strFileName, GetFileExInfoStandard, &data))
        data.dwFileAttributes = 0;
    data.ftCreationTime = creation;
    data.ftLastAccessTime = access;
    data.ftLastWriteTime = write;
    DWORD high = 0;
    SetLastError(NO_ERROR);
    DWORD low = GetFileSize(m_hFile, &high);
    if (low == INVALID_FILE_SIZE && GetLastError() != NO_ERROR)
        return FALSE;
    data.nFileSizeLow = low;
    data.nFileSizeHigh = high;
    FillStatus(rStatus, data);
    CopyFullName(rStatus, m_strFileName);
    return TRUE;
}

void CFile::Rename(LPCSTR lpszOldName, LPCSTR lpszNewName)
{
    if (!MoveFile(lpszOldName, lpszNewName))
        ThrowLastError(CString(lpszOldName));
}

void CFile::Remove(LPCSTR lpszFileName)
{
    if (!DeleteFile(lpszFileName))
        ThrowLastError(CString(lpszFileName));
}

BOOL CFile::GetStatus(LPCSTR lpszFileName, CFileStatus& rStatus)
{
    // Cleared first, so that a FALSE return leaves an empty name; the other fields keep their old
    // contents.
    std::memset(&rStatus.m_szFullName, 0, sizeof(rStatus.m_szFullName));
    if (!lpszFileName || !*lpszFileName)
        return FALSE;
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesEx(lpszFileName, GetFileExInfoStandard, &data))
        return FALSE;
    FillStatus(rStatus, data);
    CopyFullName(rStatus, mfc::detail::FullPathOf(lpszFileName));
    return TRUE;
}

void CFile::SetStatus(LPCSTR lpszFileName, const CFileStatus& status)
{
    CString name(lpszFileName);
    DWORD current = GetFileAttributes(lpszFileName);
    if (current == INVALID_FILE_ATTRIBUTES)
        ThrowLastError(name);
    // Brings the current attributes into the form FillStatus stores, so that an unchanged status
    // compares equal and no attribute call is made.
    current &= 0xFF & ~FILE_ATTRIBUTE_NORMAL;
    DWORD wanted = status.m_attribute;
    // A read-only file must become writable before its times can be set.
    if (wanted != current && (current & readOnly)) {
        if (!SetFileAttributes(lpszFileName, wanted))
            ThrowLastError(name);
    }
    // A last write time of 0 skips this whole block, so an access time is applied only together
    // with a write time.
    if (status.m_mtime.GetTime() != 0) {
        HANDLE handle = CreateFile(lpszFileName, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE)
            ThrowLastError(name);
        FILETIME lastWrite{}, lastAccess{};
        status.m_mtime.GetAsFileTime(lastWrite);
        const FILETIME* access = nullptr;
        if (status.m_atime.GetTime() != 0 && status.m_atime.GetAsFileTime(lastAccess))
            access = &lastAccess;
        // The creation time cannot be set on this platform; it is left as it is.
        BOOL ok = SetFileTime(handle, nullptr, access, &lastWrite);
        // Saved because CloseHandle may change the last error, and put back for ThrowLastError to
        // read.
        DWORD error = GetLastError();
        CloseHandle(handle);
        if (!ok) {
            SetLastError(error);
            ThrowLastError(name);
        }
    }
    // For a file that was writable, attributes come last: going from 0x20 to 0x21 any earlier
    // would make it read-only and block the open for writing above. The two attribute steps
    // exclude each other.
    if (wanted != current && !(current & readOnly)) {
        if (!SetFileAttributes(lpszFileName, wanted))
            ThrowLastError(name);
    }
}
