/*
 * Keeps one file object behind an archive, either the 64-bit file or a class-library file, and
 * sends opening, moving, measuring and closing to whichever exists. Open makes that object, opens
 * it with one retry after a bad path, and then settles the byte order by writing a header or
 * reading two bytes. A save that replaces a whole file goes to a temporary, which Close commits
 * only when no write was marked as lost. The Raw methods let the file layer's exceptions through,
 * so that each caller can translate them into its own error code.
 */
#include "Basic/APP/coreio/FileArchiver.h"

#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <string>

#include "Basic/APP/coreio/detail/Log.h"
#include "Basic/APP/coreio/detail/PathText.h"
#include "Basic/APP/coreio/detail/Raise.h"
#include "platform/mfc/MemFile.h"
#include "platform/mfc/FileOpenFlags.h"
#include "platform/mfc/StdioFile.h"
#include "platform/win32/AtomicReplace.h"
#include "platform/win32/File.h"
#include "platform/win32/Path.h"

namespace {

constexpr UINT kMemFileGrowBytes = 1024;
constexpr UINT kSharedFileGrowBytes = 4096;
constexpr UINT kSharedFileAllocFlags = GMEM_DDESHARE | GMEM_MOVEABLE;  // 0x2002
// Positions a class-library file can take: its seeks and lengths are 32-bit.
constexpr ULONGLONG kMaxClassLibraryPosition = 0xFFFFFFFFull;
// The largest LONG, and so the furthest a single class-library seek can move forward.
constexpr LONG kMaxSeekStep = 0x7FFFFFFF;

// Judges one byte at a time, so a mixed pair such as "Mm" also counts as a mark in ProbeByteOrder.
bool IsOrderMark(BYTE b)
{
    return b == 'M' || b == 'm';
}

// A save that replaces a whole file: the create flag without "keep the contents", on a file.
bool ReplacesWhole(EFileService service, UINT openFlags)
{
    // Flags 0x1001 on a file service replace the whole file; 0x3001 do not, because 0x2000 keeps
    // the contents. The memory services never replace, whatever the flags.
    return (service == FileService_File64 || service == FileService_StdioFile) &&
           (openFlags & CFile::modeCreate) && !(openFlags & CFile::modeNoTruncate);
}

// The Windows path of a file named `name` in the folder of `path` (spelled as `path` spells it).
std::string BesidePath(const std::string& path, const std::string& name)
{
    // Either separator ends the folder part: "C:\data/a.bin" with the name "t.tmp" gives
    // "C:\data/t.tmp".
    size_t separator = path.find_last_of("\\/");
    if (separator != std::string::npos)
        return path.substr(0, separator + 1) + name;
    // "C:a.bin" lies in the current folder of drive C, so the drive prefix must stay: the result
    // is "C:t.tmp". Without it the name would fall in the current folder of the current drive.
    if (path.size() >= 2 && path[1] == ':')
        return path.substr(0, 2) + name;
    return name;
}

// Sets the cause as well as the system code, because Open decides by the cause alone. A temporary
// that fails with a bad path thus gets the same folder creation and retry as an ordinary open.
void FillError(CFileException& error, DWORD osError)
{
    error.m_lOsError = static_cast<LONG>(osError);
    error.m_cause = CFileException::OsErrorToException(static_cast<LONG>(osError));
}

}  // namespace

// Offset 0 marks a plain archive: Open then neither writes a header nor looks for order bytes.
CFileArchiver::CFileArchiver() : CFileArchiver(0) {}

CFileArchiver::CFileArchiver(UINT offsetToFirstTag)
    : m_bOpen(false),
      m_bAutoRemove(false),
      m_pFile(nullptr),
      m_pFile64(nullptr),
      m_pPathToRemove(nullptr),
      m_bIntel(true),
      m_nOffsetToFirstTag(offsetToFirstTag),
      m_pReplace(nullptr),
      m_bSaveFailed(false),
      m_nUncaughtAtOpen(0)
{
}

CFileArchiver::~CFileArchiver()
{
    // Destroyed by an exception's unwinding, a replacing save never got to its end: the old file
    // stays as it was.
    if (m_pReplace && std::uncaught_exceptions() > m_nUncaughtAtOpen)
        AbandonReplace();
    // Nothing may leave a destructor as an exception, so a failed close or commit is dropped here.
    // A caller that needs to know whether the save succeeded has to call Close itself.
    try {
        Close();
    } catch (COmbraException* e) {
        e->Delete();
    } catch (...) {
    }
    // Close records the path only if it finds the archive open. An archive that was never opened,
    // or whose save was just abandoned above, therefore adds no name to remove.
    if (m_bAutoRemove && m_pPathToRemove && !m_pPathToRemove->IsEmpty()) {
        try {
            CFile::Remove(*m_pPathToRemove);
        } catch (CException* e) {
            e->Delete();
            COREIO_LOG("Warning: Automatic remove of file failed.");
        }
    }
    delete m_pPathToRemove;
    delete m_pFile;
    delete m_pFile64;
}

// Called by AttachToCFile even for a plain archive, which is why the base version must exist and
// write nothing.
void CFileArchiver::WriteHeader() {}

// Leaves at most one of m_pFile and m_pFile64 set. The other methods rely on this: they test
// m_pFile64 first and otherwise use m_pFile.
void CFileArchiver::MakeStorage(EFileService service)
{
    try {
        if (service == FileService_File64) {
            // One file object serves the archive: a storage left from another service goes.
            delete m_pFile;
            m_pFile = nullptr;
            if (!m_pFile64)
                m_pFile64 = new CFile64();
            return;
        }
        // The class is compared exactly, not with IsKindOf: CSharedFile derives from CMemFile and
        // would otherwise pass for a plain memory file.
        const CRuntimeClass* wanted = service == FileService_StdioFile ? RUNTIME_CLASS(CStdioFile)
                                    : service == FileService_MemFile  ? RUNTIME_CLASS(CMemFile)
                                                                      : RUNTIME_CLASS(CSharedFile);
        delete m_pFile64;
        m_pFile64 = nullptr;
        // A matching object is kept, so a block attached to a memory file survives another Open.
        if (m_pFile && m_pFile->GetRuntimeClass() == wanted)
            return;
        delete m_pFile;
        // Cleared before the allocation: if new throws, the destructor must not find the deleted
        // object again.
        m_pFile = nullptr;
        switch (service) {
        case FileService_StdioFile: m_pFile = new CStdioFile(); break;
        case FileService_MemFile: m_pFile = new CMemFile(kMemFileGrowBytes); break;
        // Only the shared file can arrive here, since Open has already refused services outside
        // the known range.
        default: m_pFile = new CSharedFile(kSharedFileAllocFlags, kSharedFileGrowBytes); break;
        }
    } catch (...) {
        COREIO_TRANSLATE(COREIO_E_OUTOFMEMORY, COREIO_E_OUTOFMEMORY, COREIO_E_OUTOFMEMORY);
    }
}

void CFileArchiver::Open(const char* path, EFileService service, UINT openFlags)
{
    std::u16string wide;
    try {
        if (!coreio::detail::PathToUtf16(path, wide))
            COREIO_RAISE(COREIO_E_OPEN, CFileException::badPath, path);
    } catch (...) {
        COREIO_TRANSLATE(COREIO_E_OUTOFMEMORY, COREIO_E_OUTOFMEMORY, COREIO_E_OUTOFMEMORY);
    }
    // Stands outside the try, so failures of the open itself keep their own codes and do not pass
    // through the translation above.
    Open(wide.c_str(), service, openFlags);
}

void CFileArchiver::Open(const OLECHAR* path, EFileService service, UINT openFlags)
{
    // Opening again would leak the open file and lose its state.
    if (m_bOpen)
        COREIO_RAISE(COREIO_E_ALREADYOPEN);
    // Checked before MakeStorage, whose default case would turn an unknown service into a shared
    // file.
    if (service < FileService_File64 || service > FileService_SharedFile)
        COREIO_RAISE(COREIO_E_OPEN);
    MakeStorage(service);
    // Returns with m_bOpen still false and without looking at the path. Close therefore does
    // nothing for a memory file, and Open may be called again.
    if (service == FileService_MemFile)
        return;

    std::string path8;
    std::string message;
    try {
        // Built before the conversion, so that a path refused by PathToUtf8 can still be named in
        // the error.
        message = coreio::detail::PathForMessage(path);
        if (!coreio::detail::PathToUtf8(path, path8))
            COREIO_RAISE(COREIO_E_OPEN, CFileException::badPath, message.c_str());
    } catch (...) {
        COREIO_TRANSLATE(COREIO_E_OUTOFMEMORY, COREIO_E_OUTOFMEMORY, COREIO_E_OUTOFMEMORY);
    }

    // The text archiver writes and reads its lines exactly as its formats give them, so the
    // stdio storage translates no line ends.
    const UINT fileFlags = service == FileService_StdioFile
                               ? (openFlags & ~static_cast<UINT>(CFile::typeText)) | CFile::typeBinary
                               : openFlags;
    const bool replacing = ReplacesWhole(service, openFlags);
    auto openOnce = [&](CFileException& error) {
        if (replacing)
            return OpenReplacing(path8, fileFlags, error);
        return m_pFile64 ? m_pFile64->Open(path8.c_str(), fileFlags, &error) != FALSE
                         : m_pFile->Open(path8.c_str(), fileFlags, &error) != FALSE;
    };
    m_bSaveFailed = false;
    // The destructor compares against this count, not against zero. An archive opened while one
    // exception is already in flight stores 1, and its save is abandoned only if the count has
    // risen to 2 or more.
    m_nUncaughtAtOpen = std::uncaught_exceptions();
    CFileException error;
    bool opened = openOnce(error);
    // Only a bad path leads to folder creation. For "C:\out\new\a.bin" with "C:\out" present,
    // CreatePath makes "C:\out\new" and the open is tried a second and last time.
    if (!opened && error.m_cause == CFileException::badPath) {
        if (!CreatePath(path))
            COREIO_RAISE(COREIO_E_OPEN);
        // Cleared so that a failure of the second attempt is not reported with the cause of the
        // first.
        error.m_cause = CFileException::none;
        opened = openOnce(error);
    }
    if (!opened) {
        if (error.m_cause == CFileException::fileNotFound)
            COREIO_RAISE(COREIO_E_FILENOTFOUND, error.m_cause, message.c_str());
        COREIO_RAISE(COREIO_E_OPEN, error.m_cause, message.c_str());
    }
    // Set before the header is written or read. If that step throws, the file is still open and
    // the archive says so: it needs a Close before the next Open.
    m_bOpen = true;

    if (m_nOffsetToFirstTag == 0) {
        m_bIntel = true;
        return;
    }
    if (openFlags & kModeCreate) {
        WriteHeader();
        return;
    }
    ULONGLONG length = 0;
    try {
        length = RawLength();
    } catch (...) {
        COREIO_TRANSLATE(COREIO_E_LENGTH, COREIO_E_LENGTH, COREIO_E_LENGTH);
    }
    if (length >= 2)
        ProbeByteOrder();
}

// Returns true with m_pReplace set for a replacing save, or with m_pReplace untouched when the
// name is opened in place. Close tells the two apart by that pointer.
bool CFileArchiver::OpenReplacing(const std::string& path, UINT openFlags, CFileException& error)
{
    auto openInPlace = [&] {
        return m_pFile64 ? m_pFile64->Open(path.c_str(), openFlags, &error) != FALSE
                         : m_pFile->Open(path.c_str(), openFlags, &error) != FALSE;
    };
    win32::HostPath host = win32::ToHostPath(path);
    std::optional<mfc::FileOpenArguments> arguments = mfc::FileOpenArgumentsOf(openFlags);
    // A name that does not convert and flags that do not map fail in the open as they always
    // did; folders and devices are opened in place.
    if (!host || !arguments || !win32::AtomicReplace::Replaces(host.path))
        return openInPlace();

    std::unique_ptr<win32::AtomicReplace> replace;
    try {
        replace = std::make_unique<win32::AtomicReplace>(host.path, arguments->access, arguments->share,
                                                         FILE_ATTRIBUTE_NORMAL);
    } catch (...) {
        COREIO_TRANSLATE(COREIO_E_OUTOFMEMORY, COREIO_E_OUTOFMEMORY, COREIO_E_OUTOFMEMORY);
    }
    // Error gives 0 when the temporary was made. Otherwise the system code goes back through
    // `error`, and the local owner drops the replace.
    if (DWORD failed = replace->Error()) {
        FillError(error, failed);
        return false;
    }
    // The storage opens the (empty) temporary with the flags asked, so it behaves as it would
    // on the name itself.
    const std::string temporary = BesidePath(path, replace->Temporary().filename().string());
    if (m_pFile64) {
        if (!m_pFile64->Open(temporary.c_str(), openFlags, &error))
            return false;
        // From here the storage answers with the target's name, so messages and automatic removal
        // refer to the file being saved and not to the temporary.
        m_pFile64->SetFileName(path.c_str());
    } else {
        if (!m_pFile->Open(temporary.c_str(), openFlags, &error))
            return false;
        std::string full;
        DWORD ignored = 0;
        // Falls back to the path as given when no full path can be formed.
        m_pFile->SetFilePath(win32::FullWindowsPath(path, full, ignored) ? full.c_str() : path.c_str());
    }
    // Ownership moves to the archiver only once the storage is open. On each earlier return the
    // unique_ptr still destroys the replace.
    m_pReplace = replace.release();
    return true;
}

void CFileArchiver::AbandonReplace()
{
    // Clearing m_bOpen makes the destructor's following Close return at once. Abort is used
    // because a failure to close no longer matters for a file that will be thrown away.
    if (m_bOpen) {
        m_bOpen = false;
        if (m_pFile64)
            m_pFile64->Abort();
        else if (m_pFile)
            m_pFile->Abort();
    }
    // Deleted after the storage has let go of the temporary; since nothing was committed, the
    // temporary goes with it.
    delete m_pReplace;
    m_pReplace = nullptr;
}

void CFileArchiver::ProbeByteOrder()
{
    BYTE mark[2] = {0, 0};
    UINT got = 0;
    try {
        // The first two bytes, wherever an attached file stood.
        RawSeek(0);
        got = ReadFromFile(mark, 2);
    } catch (...) {
        COREIO_TRANSLATE(COREIO_E_READ, COREIO_E_READ, COREIO_E_READ);
    }
    // A try of its own, so that failing to return to the start is reported as a seek error and not
    // as a read error.
    try {
        RawSeek(0);
    } catch (...) {
        COREIO_TRANSLATE(COREIO_E_SEEK, COREIO_E_SEEK, COREIO_E_SEEK);
    }
    // Both bytes must have been read and both must be marks; a single one leaves Intel order. The
    // result replaces any order chosen earlier with SetIntel.
    m_bIntel = !(got == 2 && IsOrderMark(mark[0]) && IsOrderMark(mark[1]));
}

void CFileArchiver::Close()
{
    if (!m_bOpen)
        return;
    if (!HasFileObject()) {
        m_bOpen = false;
        return;
    }
    // Done while the archive still counts as open: if storing the path runs out of memory, nothing
    // has been closed yet.
    try {
        if (m_bAutoRemove) {
            CString path = GetFilePath();
            // Only one path is kept. After several opens and closes the destructor removes the
            // file closed last.
            if (m_pPathToRemove)
                *m_pPathToRemove = path;
            else
                m_pPathToRemove = new CString(path);
        }
    } catch (...) {
        COREIO_TRANSLATE(COREIO_E_OUTOFMEMORY, COREIO_E_OUTOFMEMORY, COREIO_E_OUTOFMEMORY);
    }
    // Cleared before the close is tried, so a close that throws is not repeated by the destructor
    // and a new Open is possible.
    m_bOpen = false;
    // The replace ends with this call whatever happens; unless it commits, the temporary goes.
    std::unique_ptr<win32::AtomicReplace> replace(m_pReplace);
    m_pReplace = nullptr;
    try {
        if (m_pFile64)
            m_pFile64->Close();
        else
            m_pFile->Close();
    } catch (...) {
        // A close that fails may have lost written data: report it as a failed write.
        COREIO_TRANSLATE(COREIO_E_WRITE, COREIO_E_WRITE, COREIO_E_WRITE);
    }
    // No replace means the file was written in place or only read, and closing it was all there
    // was to do.
    if (!replace)
        return;
    // A save that lost a write would replace the file with a cut one.
    if (m_bSaveFailed)
        COREIO_RAISE(COREIO_E_WRITE, CFileException::genericException, static_cast<LPCSTR>(GetFilePath()));
    // Comes after the storage's Close, which flushes buffered data: renaming earlier could put an
    // incomplete file in place. Commit returns 0 on success, else a system error that is turned
    // into a cause.
    if (DWORD failed = replace->Commit())
        COREIO_RAISE(COREIO_E_WRITE, CFileException::OsErrorToException(static_cast<LONG>(failed)),
                     static_cast<LPCSTR>(GetFilePath()));
}

// Needs a file object: with neither pointer set this would go through a null m_pFile. The public
// methods check HasFileObject first.
ULONGLONG CFileArchiver::RawLength() const
{
    if (m_pFile64)
        return m_pFile64->GetLength();
    return m_pFile->GetLength();
}

ULONGLONG CFileArchiver::RawPosition() const
{
    if (m_pFile64)
        return m_pFile64->GetPosition();
    return m_pFile->GetPosition();
}

void CFileArchiver::RawSeek(ULONGLONG position)
{
    if (m_pFile64) {
        m_pFile64->Seek(static_cast<LONGLONG>(position), CFile::begin);
        return;
    }
    // The class library's files seek by signed 32-bit steps and hold 32-bit positions.
    if (position > kMaxClassLibraryPosition)
        AfxThrowFileException(CFileException::badSeek);
    if (position <= static_cast<ULONGLONG>(kMaxSeekStep)) {
        m_pFile->Seek(static_cast<LONG>(position), CFile::begin);
        return;
    }
    // For position 0xC0000000 the first step goes to 0x7FFFFFFF and the second adds 0x40000001;
    // cast to one LONG, the position would have been negative.
    m_pFile->Seek(kMaxSeekStep, CFile::begin);
    m_pFile->Seek(static_cast<LONG>(position - kMaxSeekStep), CFile::current);
}

void CFileArchiver::Seek(LONGLONG offset, UINT origin, bool extend)
{
    if (!HasFileObject())
        COREIO_RAISE(COREIO_E_SEEK);
    try {
        // The length is read on each call because it is both the base for origin 2 and the limit
        // for the end-of-file rule.
        ULONGLONG length = RawLength();
        ULONGLONG base = origin == CFile::current ? RawPosition() : origin == CFile::end ? length : 0;
        LONGLONG target = 0;
        // A target that does not fit lies beyond every end.
        bool overflow = base > static_cast<ULONGLONG>(INT64_MAX) ||
                        __builtin_add_overflow(static_cast<LONGLONG>(base), offset, &target);
        // With a length of 100, offset -120 from the end gives -20 and raises before anything has
        // moved.
        if (!overflow && target < 0)
            COREIO_RAISE(COREIO_E_SEEK, CFileException::badSeek);
        bool beyondEnd = overflow || static_cast<ULONGLONG>(target) > length;
        // With a length of 100, a target of 150 leaves the position at 100 and then raises; with
        // `extend` the position becomes 150.
        if (beyondEnd && !extend) {
            RawSeek(length);
            COREIO_RAISE(COREIO_E_ENDOFFILE);
        }
        // Reached only with `extend`: the caller allows a target beyond the end, but this one has
        // no 64-bit value to seek to.
        if (overflow)
            COREIO_RAISE(COREIO_E_SEEK, CFileException::badSeek);
        RawSeek(static_cast<ULONGLONG>(target));
    } catch (...) {
        COREIO_TRANSLATE(COREIO_E_SEEK, COREIO_E_SEEK, COREIO_E_SEEK);
    }
}

ULONGLONG CFileArchiver::GetLength() const
{
    if (!HasFileObject())
        COREIO_RAISE(COREIO_E_LENGTH);
    try {
        return RawLength();
    } catch (...) {
        COREIO_TRANSLATE(COREIO_E_LENGTH, COREIO_E_LENGTH, COREIO_E_LENGTH);
    }
}

ULONGLONG CFileArchiver::GetPosition() const
{
    if (!HasFileObject())
        COREIO_RAISE(COREIO_E_SEEK);
    try {
        return RawPosition();
    } catch (...) {
        COREIO_TRANSLATE(COREIO_E_SEEK, COREIO_E_SEEK, COREIO_E_SEEK);
    }
}

void CFileArchiver::SetLength(ULONGLONG length)
{
    if (!HasFileObject())
        COREIO_RAISE(COREIO_E_LENGTH);
    try {
        if (m_pFile64) {
            m_pFile64->SetLength(length);
            return;
        }
        // Refused here because the cast below would cut the value: 0x100000010 would become 0x10
        // and shorten the file.
        if (length > kMaxClassLibraryPosition)
            AfxThrowFileException(CFileException::genericException);
        m_pFile->SetLength(static_cast<DWORD>(length));
    } catch (...) {
        // Running out of memory has its own code here, since a memory file grows by allocating.
        COREIO_TRANSLATE(COREIO_E_LENGTH, COREIO_E_OUTOFMEMORY, COREIO_E_LENGTH);
    }
}

CString CFileArchiver::GetFileName() const
{
    if (m_pFile64)
        return m_pFile64->GetFileName();
    return m_pFile ? m_pFile->GetFileName() : CString();
}

CString CFileArchiver::GetFileTitle() const
{
    if (m_pFile64)
        return m_pFile64->GetFileTitle();
    return m_pFile ? m_pFile->GetFileTitle() : CString();
}

CString CFileArchiver::GetFilePath() const
{
    if (m_pFile64)
        return m_pFile64->GetFilePath();
    return m_pFile ? m_pFile->GetFilePath() : CString();
}

void CFileArchiver::AttachToCFile(CFile* pFile, bool create)
{
    // This check and the next come before anything is taken over, so after either error the caller
    // still owns pFile.
    if (m_bOpen)
        COREIO_RAISE(COREIO_E_ALREADYOPEN);
    if (!pFile)
        COREIO_RAISE(COREIO_E_NOFILE);
    // Attaching the object that is already the storage must not delete it.
    if (m_pFile != pFile)
        delete m_pFile;
    m_pFile = pFile;
    // The attached file is the archive's only file object from now on.
    delete m_pFile64;
    m_pFile64 = nullptr;
    m_bOpen = true;

    ULONGLONG length = 0;
    try {
        length = RawLength();
    } catch (...) {
        COREIO_TRANSLATE(COREIO_E_LENGTH, COREIO_E_LENGTH, COREIO_E_LENGTH);
    }
    // With offset 112, a file of 50 bytes gets a header even without `create`. With offset 0 each
    // length passes, so an empty file is probed too: it yields no bytes and the order becomes
    // Intel.
    if (!create && length >= m_nOffsetToFirstTag)
        ProbeByteOrder();
    else
        WriteHeader();
}

void CFileArchiver::MemFileAttach(BYTE* buffer, UINT size, UINT growBytes)
{
    // IsKindOf also accepts classes derived from CMemFile. The storage must exist already,
    // normally from an Open with the memory service.
    auto* memFile = (!m_pFile64 && m_pFile && m_pFile->IsKindOf(RUNTIME_CLASS(CMemFile))) ? static_cast<CMemFile*>(m_pFile)
                                                                                          : nullptr;
    if (!memFile)
        COREIO_RAISE(COREIO_E_EXCEPTION);
    try {
        memFile->Attach(buffer, size, growBytes);
    } catch (...) {
        COREIO_TRANSLATE(COREIO_E_EXCEPTION, COREIO_E_OUTOFMEMORY, COREIO_E_EXCEPTION);
    }
}

BYTE* CFileArchiver::MemFileDetach()
{
    // A wrong or missing storage gives null here, where MemFileAttach raises. After a detach the
    // file object itself stays with the archiver.
    if (m_pFile64 || !m_pFile || !m_pFile->IsKindOf(RUNTIME_CLASS(CMemFile)))
        return nullptr;
    return static_cast<CMemFile*>(m_pFile)->Detach();
}
