// CFile: the class library's binary file over a platform file HANDLE (m_hFile), opened through
// the platform's CreateFile, so Windows share modes hold within and across processes. Positions
// and lengths are 32-bit, as in the class library (CoreIO's CFile64 covers larger files).
// Open reports failure through its CFileException record; every other operation throws
// CFileException* built from the system's last error (cause by OsErrorToException, the OS error
// and the file name). The destructor closes a file it opened without throwing.
// CFileStatus and the static GetStatus/SetStatus read and set a file's times, size and attributes.
// One object is not safe for concurrent use; distinct objects are independent.
#pragma once

#include "platform/mfc/Exception.h"
#include "platform/mfc/Object.h"
#include "platform/mfc/String.h"
#include "platform/mfc/Time.h"
#include "platform/win32/WinTypes.h"

struct CFileStatus {
    CTime m_ctime;        // creation time
    CTime m_mtime;        // last write time
    CTime m_atime;        // last access time
    ULONGLONG m_size;     // length in bytes
    BYTE m_attribute;     // CFile::Attribute bits
    BYTE m_padding;
    char m_szFullName[MAX_PATH];  // full path
};

class CFile : public CObject {
    DECLARE_DYNAMIC(CFile)
public:
    enum OpenFlags : UINT {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        shareCompat = 0x0000,
        shareExclusive = 0x0010,
        shareDenyWrite = 0x0020,
        shareDenyRead = 0x0030,
        shareDenyNone = 0x0040,
        modeNoInherit = 0x0080,
        modeCreate = 0x1000,
        modeNoTruncate = 0x2000,
        typeText = 0x4000,
        typeBinary = 0x8000,
    };
    enum Attribute : BYTE {
        normal = 0x00,
        readOnly = 0x01,
        hidden = 0x02,
        system = 0x04,
        volume = 0x08,
        directory = 0x10,
        archive = 0x20,
    };
    enum SeekPosition : UINT { begin = 0x0, current = 0x1, end = 0x2 };
    enum BufferCommand : UINT { bufferRead, bufferWrite, bufferCommit, bufferCheck };
    enum BufferFlags : UINT { bufferDirect = 0x01, bufferBlocking = 0x02 };

    static const HANDLE hFileNull;  // INVALID_HANDLE_VALUE

    CFile();
    // Wraps an open handle; the object does not close it (m_bCloseOnDelete stays FALSE).
    explicit CFile(HANDLE hFile);
    // Opens the file or throws CFileException*.
    CFile(LPCSTR lpszFileName, UINT nOpenFlags);
    ~CFile() override;

    HANDLE m_hFile;
    operator HANDLE() const { return m_hFile; }

    // The virtual operations in the class library's order.
    virtual DWORD GetPosition() const;
    virtual CString GetFileName() const;   // the part behind the last '\', '/' or ':'
    virtual CString GetFileTitle() const;  // the file name without its extension
    virtual CString GetFilePath() const;   // the path as opened (made full)
    virtual void SetFilePath(LPCSTR lpszNewName);
    // Opens by the class library's flags: access from bits 0-1, sharing from bits 4-6
    // (compat and exclusive share nothing), modeCreate creates or truncates (with modeNoTruncate
    // opens or creates). On failure fills *pError (cause, OS error, name) and returns FALSE.
    virtual BOOL Open(LPCSTR lpszFileName, UINT nOpenFlags, CFileException* pError = nullptr);
    virtual CFile* Duplicate() const;
    // Moves the position (origin begin, current or end); returns the new position.
    virtual LONG Seek(LONG lOff, UINT nFrom);
    virtual void SetLength(DWORD dwNewLen);
    virtual DWORD GetLength() const;
    // Reads up to nCount bytes; returns the count read, short only at the end of the file.
    virtual UINT Read(void* lpBuf, UINT nCount);
    // Writes all nCount bytes; a short write throws diskFull with OS error -1.
    virtual void Write(const void* lpBuf, UINT nCount);
    virtual void LockRange(DWORD dwPos, DWORD dwCount);
    virtual void UnlockRange(DWORD dwPos, DWORD dwCount);
    // Closes without reporting errors.
    virtual void Abort();
    virtual void Flush();
    virtual void Close();
    // Direct buffer access: a disk file has none (0 for bufferCheck).
    virtual UINT GetBufferPtr(UINT nCommand, UINT nCount = 0, void** ppBufStart = nullptr, void** ppBufMax = nullptr);

    void SeekToBegin() { Seek(0, begin); }
    DWORD SeekToEnd() { return static_cast<DWORD>(Seek(0, end)); }

    BOOL GetStatus(CFileStatus& rStatus) const;

    // Static helpers; failures throw CFileException* with the name concerned.
    static void Rename(LPCSTR lpszOldName, LPCSTR lpszNewName);
    static void Remove(LPCSTR lpszFileName);
    // FALSE when the file cannot be found.
    static BOOL GetStatus(LPCSTR lpszFileName, CFileStatus& rStatus);
    // Sets times (those not 0) and attributes; a read-only file is made writable first.
    static void SetStatus(LPCSTR lpszFileName, const CFileStatus& status);

protected:
    BOOL m_bCloseOnDelete;
    CString m_strFileName;
};
