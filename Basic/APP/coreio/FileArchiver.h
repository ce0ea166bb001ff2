// CFileArchiver: the archiver over one file or memory block. It opens its storage by path (a
// CFile64, a CStdioFile or, by attaching, a memory file), keeps the byte order of multi-byte
// values and the offset of the first tagged record, seeks with the end-of-file rule, and on
// destruction removes a file marked for automatic removal. The static helpers probe, create and
// enumerate files by name.
//
// Paths: UTF-16 paths are turned into the platform's 8-bit text (UTF-8); 8-bit paths are UTF-8.
// A path that does not convert is refused, never altered. Drive letters, both separators and
// case-insensitive names are the platform's.
//
// A save never cuts the file it replaces: opened with the create flag (0x1000 without 0x2000) on
// a file service, an archive over a name that is free or holds a regular file writes into a
// temporary beside it (platform/win32/AtomicReplace.h), and Close renames the temporary into place
// once it is flushed. A save in which a write failed, or an archiver destroyed by an exception
// before its Close, removes the temporary and leaves the old file byte for byte. Share modes are
// those of opening the name itself. An archive opened without the create flag updates the file in
// place (a record rewritten at its offset).
//
// Every failure is a thrown COmbraException* (codes in utilities/ErrorCodes.h). An archiver
// belongs to one thread at a time; the static helpers are safe from any thread.
#pragma once

#include <string>

#include "platform/com/BStr.h"
#include "platform/com/Unknown.h"
#include "Basic/APP/coreio/Archiver.h"
#include "Basic/APP/coreio/CoreIOApi.h"
#include "Basic/APP/coreio/File64.h"
#include "platform/mfc/File.h"
#include "platform/mfc/String.h"
#include "platform/win32/WinTypes.h"

namespace win32 {
class AtomicReplace;
}

// The callback of FindAll: FoundFile receives the full path of each file found. The BSTR is
// valid only during the call and is freed by FindAll; the result is not used. Called directly,
// never asked for by interface id.
struct IFindFileCB : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE FoundFile(BSTR u_bstrPath) = 0;
};

class COREIO_API CFileArchiver : public CArchiver {
public:
    // The class library's open flags used with Open.
    static constexpr UINT kModeRead = 0x0000;
    static constexpr UINT kModeWrite = 0x0001;
    static constexpr UINT kModeReadWrite = 0x0002;
    static constexpr UINT kShareExclusive = 0x0010;
    static constexpr UINT kShareDenyWrite = 0x0020;
    static constexpr UINT kShareDenyRead = 0x0030;
    static constexpr UINT kShareDenyNone = 0x0040;
    static constexpr UINT kModeCreate = 0x1000;

    // Closed, Intel order, no storage.
    CFileArchiver();
    // Closes; then removes a file marked for automatic removal (a failure is logged as
    // "Warning: Automatic remove of file failed."), and frees the storage.
    ~CFileArchiver() override;

    // Opens the archive on the storage of `service` with the class library's open flags:
    //   - service 2 makes the memory file (or keeps the one attached) and stays "not open";
    //   - a missing folder on the way is made (CreatePath) and the open tried once more;
    //   - file not found raises 0x1045 with cause 2 and the path; any other failure 0x1040 with
    //     its cause and the path; folders that cannot be made or an unknown service 0x1040;
    //   - an open archive raises 0x1046;
    //   - a plain archive is then Intel; a header archive writes its header (with 0x1000) or
    //     takes its order from the first two bytes ("MM"/"mm" Motorola, else Intel; a file
    //     shorter than 2 bytes keeps the order), standing at 0.
    void Open(const OLECHAR* path, EFileService service, UINT openFlags);
    void Open(const char* path, EFileService service, UINT openFlags);
    // Closes an open archive (the storage object stays for a later Open). The path of a file
    // marked for automatic removal is kept for the destructor. A failed close raises 0x1043; so
    // does the close of a replacing save in which a write failed, and the file stays as it was.
    void Close();

    // Moves to offset from the start (origin 0), the position (1) or the end (2); any other
    // origin counts as 0. A target before 0 raises 0x1042 (cause 9); one beyond the end raises
    // 0x1044 with the position left at the end, unless `extend` allows it (a write there then
    // grows the file, the gap reading as zeros). A target equal to the length is allowed.
    void Seek(LONGLONG offset, UINT origin, bool extend = false);
    // Length and position in bytes; failures raise 0x1047 and 0x1042.
    ULONGLONG GetLength() const;
    ULONGLONG GetPosition() const;
    // Cuts or extends the file; 0x1047 with the cause on failure, 1 when memory ran out.
    void SetLength(ULONGLONG length);

    bool IsOpen() const { return m_bOpen; }
    // Byte order of every later value: true Intel (least significant byte first), false Motorola.
    void SetIntel(bool intel) { m_bIntel = intel; }
    bool GetIntel() const { return m_bIntel; }
    // Marks the file for removal when the archiver is destroyed.
    void SetAutoRemovedFile() { m_bAutoRemove = true; }
    // Where the first tagged record starts: 0, or 112 in a header archive.
    UINT GetOffsetToFirstTag() const { return m_nOffsetToFirstTag; }

    // Name (behind the last separator), title and path of the storage; empty without one.
    CString GetFileName() const;
    CString GetFileTitle() const;
    CString GetFilePath() const;

    // Makes a file the caller opened the storage; the archiver owns it from then on. An open
    // archive raises 0x1046, a null file 7. Unless `create` is set or the file is shorter than
    // the first-tag offset, the order comes from the first two bytes (fewer than two: Intel)
    // and the position is set to 0; otherwise the header is written.
    void AttachToCFile(CFile* pFile, bool create);
    // Attaches a caller's block to the memory-file storage (CMemFile::Attach); storage that is
    // not a memory file raises 3.
    void MemFileAttach(BYTE* buffer, UINT size, UINT growBytes);
    // Takes the block out of the memory-file storage; null when the storage is not a memory file.
    BYTE* MemFileDetach();

    // False only when opening the file fails with file not found (2) or bad path (3).
    static bool FileExists(const OLECHAR* path);
    static bool FileExists(const char* path);
    // True only when opening the file fails with a sharing violation (11).
    static bool FileInUse(const OLECHAR* path);
    static bool FileInUse(const char* path);
    // Makes every missing folder of the path; a last component with a dot is taken for a file
    // name. False when a level can be neither made nor found as a folder. 0x104D, 1 or 3 when
    // the file layer fails.
    static bool CreatePath(const OLECHAR* path);
    static bool CreatePath(const char* path);
    // The length of a named file; 0x1047 with the cause when it cannot be opened.
    static ULONGLONG GetFileLength(const OLECHAR* path);
    static ULONGLONG GetFileLength(const char* path);
    // Reports the full path of every file (not folder) matching the wildcard pattern. A null
    // callback raises 7.
    static void FindAll(const char* pattern, IFindFileCB* callback);

protected:
    // An archiver whose first tagged record starts at that offset (the header archive's 112).
    explicit CFileArchiver(UINT offsetToFirstTag);

    // Writes the file header of a header archive at the current position; nothing here.
    virtual void WriteHeader();

    // The file object of every transfer: the 64-bit file when there is one, else the storage.
    bool HasFileObject() const { return m_pFile64 != nullptr || m_pFile != nullptr; }
    // One Read or Write on the file object; the file layer's own exceptions pass through.
    UINT ReadFromFile(void* buffer, UINT count) { return m_pFile64 ? m_pFile64->Read(buffer, count) : m_pFile->Read(buffer, count); }
    void WriteToFile(const void* buffer, UINT count)
    {
        try {
            if (m_pFile64)
                m_pFile64->Write(buffer, count);
            else
                m_pFile->Write(buffer, count);
        } catch (...) {
            MarkSaveFailed();
            throw;
        }
    }
    // Records that a write of this save was lost, so that Close does not replace the file with it.
    void MarkSaveFailed() { m_bSaveFailed = true; }
    // The class library storage when it serves the transfers (there is no 64-bit file), else null.
    CFile* GetMfcStorage() const { return m_pFile64 ? nullptr : m_pFile; }
    // Length and position of the file object, untranslated.
    ULONGLONG RawLength() const;
    ULONGLONG RawPosition() const;
    // Moves the file object to an absolute position, untranslated.
    void RawSeek(ULONGLONG position);

private:
    // Step 1 of Open: the storage object of the service, created when missing.
    void MakeStorage(EFileService service);
    // Reads the two order bytes at the start and sets the order; the position ends at 0.
    void ProbeByteOrder();
    // Opens the storage of a save that replaces the file `path` whole: on a temporary beside it,
    // the storage keeping the name of `path`. False with the error filled when it cannot be made.
    bool OpenReplacing(const std::string& path, UINT openFlags, CFileException& error);
    // Closes the storage without a check and removes the temporary of a replacing save.
    void AbandonReplace();

    bool m_bOpen;
    bool m_bAutoRemove;
    CFile* m_pFile;
    CFile64* m_pFile64;
    CString* m_pPathToRemove;
    bool m_bIntel;
    UINT m_nOffsetToFirstTag;
    // The replace of a save opened with the create flag; null for every other open.
    win32::AtomicReplace* m_pReplace;
    bool m_bSaveFailed;
    // Exceptions in flight when the archive was opened: a destructor that finds more runs
    // because of one, before the save was done.
    int m_nUncaughtAtOpen;
};
