/*
 * Translates the class library's open flags into CreateFile arguments and opens the file with
 * them. The open asks for the translation first, and a refusal there ends it before the platform
 * is called. Nothing is shared between calls: the arguments travel in a returned value, and
 * failure comes back as an invalid handle plus an error code.
 */
#include "platform/mfc/FileOpenFlags.h"

#include "platform/mfc/File.h"
#include "platform/win32/File.h"
#include "platform/win32/LastError.h"
#include "platform/win32/WinError.h"

namespace mfc {

std::optional<FileOpenArguments> FileOpenArgumentsOf(UINT nOpenFlags)
{
    FileOpenArguments arguments;
    switch (nOpenFlags & 3) {
    case CFile::modeRead: arguments.access = GENERIC_READ; break;
    case CFile::modeWrite: arguments.access = GENERIC_WRITE; break;
    case CFile::modeReadWrite: arguments.access = GENERIC_READ | GENERIC_WRITE; break;
    default: return std::nullopt;
    }
    // The flags name what others are denied, while Windows takes what they are allowed, so
    // shareDenyWrite becomes FILE_SHARE_READ.
    switch (nOpenFlags & 0x70) {
    case CFile::shareCompat:
    case CFile::shareExclusive: arguments.share = 0; break;
    case CFile::shareDenyWrite: arguments.share = FILE_SHARE_READ; break;
    case CFile::shareDenyRead: arguments.share = FILE_SHARE_WRITE; break;
    case CFile::shareDenyNone: arguments.share = FILE_SHARE_READ | FILE_SHARE_WRITE; break;
    default: return std::nullopt;
    }
    arguments.creation = OPEN_EXISTING;
    // modeNoTruncate matters only together with modeCreate; alone it leaves OPEN_EXISTING in
    // place.
    if (nOpenFlags & CFile::modeCreate)
        arguments.creation = (nOpenFlags & CFile::modeNoTruncate) ? OPEN_ALWAYS : CREATE_ALWAYS;
    arguments.inheritHandle = (nOpenFlags & CFile::modeNoInherit) ? FALSE : TRUE;
    return arguments;
}

HANDLE OpenFileHandle(LPCTSTR fileName, UINT nOpenFlags, LONG& osError)
{
    std::optional<FileOpenArguments> arguments = FileOpenArgumentsOf(nOpenFlags);
    if (!arguments) {
        osError = ERROR_INVALID_PARAMETER;
        return INVALID_HANDLE_VALUE;
    }
    SECURITY_ATTRIBUTES security = {sizeof(SECURITY_ATTRIBUTES), nullptr, arguments->inheritHandle};
    HANDLE handle = CreateFile(fileName, arguments->access, arguments->share, &security, arguments->creation,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        // Read at once, before another call can replace the thread's last error. On success
        // osError keeps its old value.
        const DWORD error = GetLastError();
        osError = error ? static_cast<LONG>(error) : ERROR_GEN_FAILURE;
    }
    return handle;
}

}  // namespace mfc
