// CFile64: a file in the manner of the class library's CFile, with 64-bit positions, lengths and
// lock ranges, over the platform's CreateFile family. Share modes, drive-letter paths, both
// separators and case-insensitive names come from the platform, so CFile64 and CFile see each
// other's opens within and across processes.
//
// Open reports failure through its CFileException record; every other operation throws
// CFileException* built from the system's last error by the class library's rule (Write with
// the path, the others without). Write writes everything or throws.
//
// While the handle is the object's own (it opened it, and has not duplicated it, attached
// another or handed it out as a HANDLE) the object keeps the handle's file pointer itself and
// names the offset of each transfer, which saves the system a call per transfer. Reads are then
// also served from a read-ahead buffer while nobody else can change the file: the open denied
// writing to others (exclusive or deny-write) and the file is a disk file. Own writes, seeks
// outside the buffered window, SetLength and locks drop the buffer first, so the file and the
// position are always what plain calls would give. Writes are never buffered: a full disk
// surfaces at the call that wrote. While others cannot write, the object is the file's only
// writer, so it asks the file's length once and keeps it through its own writes and
// SetLength: GetLength and seeks from the end then need no system call.
//
// One object is not safe for concurrent use; distinct objects are independent.
#pragma once

#include <memory>

#include "Basic/APP/coreio/CoreIOApi.h"
#include "platform/mfc/Exception.h"
#include "platform/mfc/Object.h"
#include "platform/mfc/String.h"
#include "platform/win32/WinTypes.h"

class COREIO_API CFile64 : public CObject {
    DECLARE_DYNAMIC(CFile64)
public:
    // Closed, close-on-delete false, empty path.
    CFile64();
    // Attach of the handle.
    CFile64(HANDLE hFile, BOOL bCloseOnDelete);
    // Detach: closes the handle only when close-on-delete is set; never throws.
    ~CFile64() override;

    // Opens by the class library's flags: access from bits 0-1, sharing from bits 4-6 (0x00 and
    // 0x10 share nothing), inheritable unless 0x80, 0x1000 creates (truncating, or keeping the
    // file with 0x2000); 0x8000 is ignored. The path is kept also when the open fails. On
    // failure fills *pError (cause, OS error, path) and returns FALSE.
    BOOL Open(LPCSTR lpszFileName, UINT nOpenFlags, CFileException* pError = nullptr);

    BOOL IsOpen() const { return m_hFile != INVALID_HANDLE_VALUE; }
    BOOL IsClosed() const { return m_hFile == INVALID_HANDLE_VALUE; }

    // Takes the handle (an open one is let go as Detach does); empties the path.
    void Attach(HANDLE hFile, BOOL bCloseOnDelete);
    // Closes when open with close-on-delete set, else forgets the handle; afterwards closed,
    // close-on-delete false, empty path. A failed close is not reported.
    void Detach();
    // Closes the handle if open and resets; a failed close throws (after the reset).
    void Close();
    // Closes without any error check and resets.
    void Abort();

    // Reads up to nCount bytes; returns the count read, short only at the end of the file.
    DWORD Read(void* lpBuf, DWORD nCount);
    // Writes all nCount bytes; a short write throws diskFull with OS error -1 and the path.
    void Write(const void* lpBuf, DWORD nCount);

    // Moves the position (0 begin, 1 current, 2 end); returns the new position.
    ULONGLONG Seek(const LONGLONG& lOff, UINT nFrom);
    void SeekToBegin() { Seek(0, 0); }
    // Returns the length.
    ULONGLONG SeekToEnd() { return Seek(0, 2); }
    // Sets the end of the file there; the position stays at the new length.
    void SetLength(ULONGLONG dwNewLen);
    // The size of the file (the position is not touched).
    ULONGLONG GetLength() const;
    ULONGLONG GetPosition() const;
    // Flushes the file buffers when open.
    void Flush();
    // A new CFile64 on a duplicate of the handle, with the same path and close-on-delete flag.
    CFile64* Duplicate() const;
    // Windows byte-range locks; a conflicting range throws lockViolation.
    void LockRange(ULONGLONG dwPos, ULONGLONG dwCount);
    void UnlockRange(ULONGLONG dwPos, ULONGLONG dwCount);
    // FILE_TYPE_DISK, _CHAR, _PIPE or _UNKNOWN.
    DWORD GetFileType() const;

    // The part of the path behind its last '\', '/' or ':', at most 255 characters; both give
    // the same text.
    CString GetFileName() const;
    CString GetFileTitle() const;
    CString GetFilePath() const;
    void SetFileName(LPCSTR lpszNewName);

    // The handle. Once handed out it may be used behind the object's back, so reads are no
    // longer buffered from then on.
    operator HANDLE() const;

private:
    struct Tracking;

    // Moves the handle's file pointer to the logical position and empties the read-ahead buffer.
    void DropReadAhead() const;
    // Drops the buffer and stops keeping the pointer for the rest of the object's life.
    void StopTracking() const;
    DWORD ReadThroughBuffer(void* lpBuf, DWORD nCount);
    // One read at the kept pointer; FALSE with the last error set.
    BOOL ReadAtPointer(void* lpBuf, DWORD nCount, DWORD& read);
    void ResetState();

    HANDLE m_hFile;
    BOOL m_bCloseOnDelete;
    CString m_strFileName;
    // The kept file pointer and the read-ahead buffer; null while every call asks the handle.
    mutable std::unique_ptr<Tracking> m_pTracking;
};
