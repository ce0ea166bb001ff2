/*
 * Builds, throws and describes the class library's exceptions, which travel as pointers. A Windows
 * error number is mapped through a table to a file exception cause, and the cause later selects
 * the message text. File exceptions are allocated for each throw because they carry their own
 * cause, error number and name, while the other kinds share one static object each. A handler ends
 * with Delete, which frees an object only if it was built as self-deleting. The message methods
 * write into the caller's buffer through one shared copy routine.
 */
#include "platform/mfc/Exception.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/win32/CodePage.h"
#include "platform/win32/Format.h"
#include "platform/win32/WinError.h"

IMPLEMENT_DYNAMIC(CException, CObject)
IMPLEMENT_DYNAMIC(CMemoryException, CException)
IMPLEMENT_DYNAMIC(CNotSupportedException, CException)
IMPLEMENT_DYNAMIC(CInvalidArgException, CException)
IMPLEMENT_DYNAMIC(CFileException, CException)

namespace {

// Copies a message into the caller's buffer, cut to fit.
BOOL CopyMessage(const char* text, LPSTR lpszError, UINT nMaxError)
{
    // Without room for even the terminator nothing is written and the caller gets FALSE.
    if (!lpszError || nMaxError == 0)
        return FALSE;
    // One byte is kept back for the terminator: a buffer of 5 takes at most 4 bytes of text. The
    // copy below starts at text itself, so the cut may only shorten the end.
    size_t length = win32::CutUtf8(text, nMaxError - 1).size();
    std::memcpy(lpszError, text, length);
    lpszError[length] = '\0';
    // A shortened message counts as success too.
    return TRUE;
}

// Windows error numbers that are not in WinError.h, by their documented values.
enum : LONG {
    kBadFormat = 11,
    kInvalidAccess = 12,
    kBadUnit = 20,
    kBadCommand = 22,
    kCrc = 23,
    kBadLength = 24,
    kNotDosDisk = 26,
    kSectorNotFound = 27,
    kWrongDisk = 34,
    kSharingBufferExceeded = 36,
    kDupName = 52,
    kBadNetPath = 53,
    kNetworkBusy = 54,
    kDevNotExist = 55,
    kAdapterHardwareError = 57,
    kBadNetResponse = 58,
    kUnexpectedNetError = 59,
    kBadRemoteAdapter = 60,
    kNoSpoolSpace = 62,
    kNetNameDeleted = 64,
    kNetworkAccessDenied = 65,
    kBadDevType = 66,
    kBadNetName = 67,
    kTooManyNames = 68,
    kSharingPaused = 70,
    kRequestNotAccepted = 71,
    kAlreadyAssigned = 85,
    kInvalidPassword = 86,
    kNetWriteFault = 88,
    kDiskChange = 107,
    kDriveLocked = 108,
    kBufferOverflow = 111,
    kNoMoreSearchHandles = 113,
    kInvalidTargetHandle = 114,
    kInvalidCategory = 117,
    kInvalidLevel = 124,
    kNoVolumeLabel = 125,
    kSeekOnDevice = 132,
    kDirNotRoot = 144,
    kLabelTooLong = 154,
    kLockFailed = 167,
    kInvalidOrdinal = 182,
    kInvalidExeSignature = 191,
    kBadExeFormat = 193,
    kMetaExpansionTooLong = 208,
    kIoIncomplete = 996,
    kSwapError = 999,
};

struct OsErrorCause {
    // The search key; OsErrorToException takes the first entry that matches.
    LONG osError;
    // Also the index into kCauseMessages, whose rows must therefore stay in the order of the cause
    // values, from none to endOfFile.
    int cause;
};

// The class library's rule from a Windows error number to a file exception cause.
constexpr OsErrorCause kOsErrorCauses[] = {
    {NO_ERROR, CFileException::none},
    {ERROR_FILE_NOT_FOUND, CFileException::fileNotFound},
    {ERROR_PATH_NOT_FOUND, CFileException::badPath},
    {ERROR_TOO_MANY_OPEN_FILES, CFileException::tooManyOpenFiles},
    {ERROR_ACCESS_DENIED, CFileException::accessDenied},
    {ERROR_INVALID_HANDLE, CFileException::fileNotFound},
    {kBadFormat, CFileException::invalidFile},
    {kInvalidAccess, CFileException::accessDenied},
    {ERROR_INVALID_DRIVE, CFileException::badPath},
    {ERROR_CURRENT_DIRECTORY, CFileException::removeCurrentDir},
    {ERROR_NOT_SAME_DEVICE, CFileException::badPath},
    {ERROR_NO_MORE_FILES, CFileException::fileNotFound},
    {ERROR_WRITE_PROTECT, CFileException::accessDenied},
    {kBadUnit, CFileException::hardIO},
    {ERROR_NOT_READY, CFileException::hardIO},
    {kBadCommand, CFileException::hardIO},
    {kCrc, CFileException::hardIO},
    {kBadLength, CFileException::badSeek},
    {ERROR_SEEK, CFileException::badSeek},
    {kNotDosDisk, CFileException::invalidFile},
    {kSectorNotFound, CFileException::badSeek},
    {ERROR_WRITE_FAULT, CFileException::accessDenied},
    {ERROR_READ_FAULT, CFileException::badSeek},
    {ERROR_SHARING_VIOLATION, CFileException::sharingViolation},
    {ERROR_LOCK_VIOLATION, CFileException::lockViolation},
    {kWrongDisk, CFileException::badPath},
    {kSharingBufferExceeded, CFileException::tooManyOpenFiles},
    {ERROR_HANDLE_EOF, CFileException::endOfFile},
    {ERROR_HANDLE_DISK_FULL, CFileException::diskFull},
    {kDupName, CFileException::badPath},
    {kBadNetPath, CFileException::badPath},
    {kNetworkBusy, CFileException::accessDenied},
    {kDevNotExist, CFileException::badPath},
    {kAdapterHardwareError, CFileException::hardIO},
    {kBadNetResponse, CFileException::accessDenied},
    {kUnexpectedNetError, CFileException::hardIO},
    {kBadRemoteAdapter, CFileException::invalidFile},
    {kNoSpoolSpace, CFileException::directoryFull},
    {kNetNameDeleted, CFileException::accessDenied},
    {kNetworkAccessDenied, CFileException::accessDenied},
    {kBadDevType, CFileException::invalidFile},
    {kBadNetName, CFileException::badPath},
    {kTooManyNames, CFileException::tooManyOpenFiles},
    {kSharingPaused, CFileException::badPath},
    {kRequestNotAccepted, CFileException::accessDenied},
    {ERROR_FILE_EXISTS, CFileException::accessDenied},
    {ERROR_CANNOT_MAKE, CFileException::accessDenied},
    {kAlreadyAssigned, CFileException::badPath},
    {kInvalidPassword, CFileException::accessDenied},
    {kNetWriteFault, CFileException::hardIO},
    {kDiskChange, CFileException::fileNotFound},
    {kDriveLocked, CFileException::lockViolation},
    {kBufferOverflow, CFileException::badPath},
    {ERROR_DISK_FULL, CFileException::diskFull},
    {kNoMoreSearchHandles, CFileException::tooManyOpenFiles},
    {kInvalidTargetHandle, CFileException::invalidFile},
    {kInvalidCategory, CFileException::hardIO},
    {ERROR_INVALID_NAME, CFileException::badPath},
    {kInvalidLevel, CFileException::badPath},
    {kNoVolumeLabel, CFileException::badPath},
    {ERROR_NEGATIVE_SEEK, CFileException::badSeek},
    {kSeekOnDevice, CFileException::badSeek},
    {kDirNotRoot, CFileException::badPath},
    {ERROR_DIR_NOT_EMPTY, CFileException::removeCurrentDir},
    {kLabelTooLong, CFileException::badPath},
    {ERROR_BAD_PATHNAME, CFileException::badPath},
    {kLockFailed, CFileException::lockViolation},
    {ERROR_BUSY, CFileException::accessDenied},
    {kInvalidOrdinal, CFileException::invalidFile},
    {ERROR_ALREADY_EXISTS, CFileException::accessDenied},
    {kInvalidExeSignature, CFileException::invalidFile},
    {kBadExeFormat, CFileException::invalidFile},
    {ERROR_FILENAME_EXCED_RANGE, CFileException::badPath},
    {kMetaExpansionTooLong, CFileException::badPath},
    {ERROR_DIRECTORY, CFileException::badPath},
    {ERROR_OPERATION_ABORTED, CFileException::hardIO},
    {kIoIncomplete, CFileException::hardIO},
    {ERROR_IO_PENDING, CFileException::hardIO},
    {kSwapError, CFileException::accessDenied},
};

// The message of each cause; %s is the file name.
constexpr const char* kCauseMessages[] = {
    "No error occurred while accessing %s.",
    "An unexpected error occurred while accessing %s.",
    "%s was not found.",
    "%s contains a path that is not valid.",
    "%s could not be opened: too many files are open.",
    "Access to %s was denied.",
    "A file handle that is not valid was used with %s.",
    "%s could not be removed: it is the current folder.",
    "%s could not be created: the folder is full.",
    "Seeking failed in %s.",
    "A hardware input/output error occurred while accessing %s.",
    "A sharing violation occurred while accessing %s.",
    "A locking violation occurred while accessing %s.",
    "The disk was full while writing %s.",
    "An attempt was made to access %s past its end.",
};

}  // namespace

// FALSE marks an object that Delete must leave alone, as the static ones thrown below need.
CException::CException(BOOL bAutoDelete) : m_bAutoDelete(bAutoDelete) {}

// Handlers call this instead of the delete operator, since they cannot tell a heap object from a
// static one. The pointer must not be used afterwards.
void CException::Delete()
{
    if (m_bAutoDelete)
        delete this;
}

// The base class has no text of its own. It still empties the buffer and clears the help context,
// so a caller that ignores the FALSE result reads an empty string and not old contents.
BOOL CException::GetErrorMessage(LPSTR lpszError, UINT nMaxError, UINT* pnHelpContext) const
{
    if (pnHelpContext)
        *pnHelpContext = 0;
    if (lpszError && nMaxError > 0)
        lpszError[0] = '\0';
    return FALSE;
}

BOOL CMemoryException::GetErrorMessage(LPSTR lpszError, UINT nMaxError, UINT* pnHelpContext) const
{
    // Cleared before the copy, so the help context is set even when the buffer is refused and the
    // result is FALSE.
    if (pnHelpContext)
        *pnHelpContext = 0;
    return CopyMessage("Out of memory.", lpszError, nMaxError);
}

BOOL CNotSupportedException::GetErrorMessage(LPSTR lpszError, UINT nMaxError, UINT* pnHelpContext) const
{
    // Independent of the copy's result, as in the memory exception.
    if (pnHelpContext)
        *pnHelpContext = 0;
    return CopyMessage("The operation is not supported.", lpszError, nMaxError);
}

BOOL CInvalidArgException::GetErrorMessage(LPSTR lpszError, UINT nMaxError, UINT* pnHelpContext) const
{
    if (pnHelpContext)
        *pnHelpContext = 0;
    return CopyMessage("An argument was not valid.", lpszError, nMaxError);
}

// The cause is stored unchecked; GetErrorMessage deals with values outside the known range.
CFileException::CFileException(int cause, LONG lOsError, LPCSTR lpszArchiveName)
    : m_cause(cause), m_lOsError(lOsError), m_strFileName(lpszArchiveName)
{
}

// Scans the table from the start, so kCrc (23) yields hardIO. A number that is not listed yields
// genericException, so there is a cause for any input.
int CFileException::OsErrorToException(LONG lOsError)
{
    for (const OsErrorCause& entry : kOsErrorCauses)
        if (entry.osError == lOsError)
            return entry.cause;
    return genericException;
}

// Returns normally for 0, so a caller can pass an error number without testing it first; any other
// value ends in a throw. The original number is kept in the exception beside the mapped cause.
void CFileException::ThrowOsError(LONG lOsError, LPCSTR lpszFileName)
{
    if (lOsError != 0)
        AfxThrowFileException(OsErrorToException(lOsError), lOsError, lpszFileName);
}

BOOL CFileException::GetErrorMessage(LPSTR lpszError, UINT nMaxError, UINT* pnHelpContext) const
{
    // Reports the stored cause as it is, even one that the next step replaces for the message.
    if (pnHelpContext)
        *pnHelpContext = static_cast<UINT>(m_cause);
    // Guards the array index below: a cause outside none to endOfFile takes the generic message. A
    // cause added after endOfFile needs its own message row and a wider bound here.
    int cause = (m_cause >= none && m_cause <= endOfFile) ? m_cause : genericException;
    const char* name = m_strFileName.IsEmpty() ? "an unnamed file" : static_cast<LPCSTR>(m_strFileName);
    std::string text = win32::Format(kCauseMessages[cause], name);
    // Some messages begin with the name, so the substitute for an empty one can open the sentence:
    // fileNotFound then reads "An unnamed file was not found." Only the letters a to z are
    // changed.
    if (!text.empty() && text[0] >= 'a' && text[0] <= 'z')
        text[0] = static_cast<char>(text[0] - 'a' + 'A');
    return CopyMessage(text.c_str(), lpszError, nMaxError);
}

// The argument-free exceptions are thrown as one object each that is never freed, so that
// reporting a failed allocation needs no allocation.
void AfxThrowMemoryException()
{
    // Built on the first throw in static storage. FALSE is essential: with TRUE a handler's Delete
    // would apply the delete operator to an object that is not on the heap.
    static CMemoryException s_exception(FALSE);
    throw &s_exception;
}

void AfxThrowNotSupportedException()
{
    // Each throw hands out this same object, so a handler must not keep anything of its own in it.
    static CNotSupportedException s_exception(FALSE);
    throw &s_exception;
}

void AfxThrowInvalidArgException()
{
    // Shared and exempt from Delete like the two above; the array classes throw it for a bad index
    // or count.
    static CInvalidArgException s_exception(FALSE);
    throw &s_exception;
}

void AfxThrowFileException(int cause, LONG lOsError, LPCSTR lpszFileName)
{
    // The non-throwing form returns null on failure, which lets the next step report it as a
    // CMemoryException* and not as std::bad_alloc. Handlers of this library catch by pointer.
    CFileException* exception = new (std::nothrow) CFileException(cause, lOsError);
    if (!exception)
        AfxThrowMemoryException();
    try {
        // The name is assigned only after construction because copying the string may itself fail.
        // By then the object exists and can be released.
        exception->m_strFileName = lpszFileName;
    } catch (...) {
        // No handler has seen the object yet, so it is deleted directly, and the failure of the
        // assignment goes on in its place.
        delete exception;
        throw;
    }
    // From here the object belongs to whoever catches the pointer.
    throw exception;
}
