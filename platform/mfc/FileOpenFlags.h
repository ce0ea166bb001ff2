// The class library's file open flags (CFile::OpenFlags, nOpenFlags) as CreateFile arguments, and
// the open itself, for every file class that opens through the platform's CreateFile (CFile,
// CoreIO's CFile64).
//
// Access comes from bits 0-1 (modeRead, modeWrite, modeReadWrite); sharing from bits 4-6, where
// shareCompat and shareExclusive share nothing; modeCreate creates or truncates, with
// modeNoTruncate it opens or creates; otherwise the file must exist. modeNoInherit keeps the
// handle from child processes. The type and other bits do not take part.
#pragma once

#include <optional>

#include "platform/win32/WinTypes.h"

namespace mfc {

struct FileOpenArguments {
    DWORD access = 0;          // GENERIC_READ and/or GENERIC_WRITE
    DWORD share = 0;           // FILE_SHARE_READ and/or FILE_SHARE_WRITE
    DWORD creation = 0;        // OPEN_EXISTING, CREATE_ALWAYS or OPEN_ALWAYS
    BOOL inheritHandle = TRUE;  // FALSE under modeNoInherit
};

// The CreateFile arguments of nOpenFlags; nullopt for access bits 3 or sharing bits above
// shareDenyNone, which the caller refuses with ERROR_INVALID_PARAMETER.
std::optional<FileOpenArguments> FileOpenArgumentsOf(UINT nOpenFlags);

// Opens fileName as nOpenFlags say: the handle, or INVALID_HANDLE_VALUE with the OS error in
// osError (ERROR_INVALID_PARAMETER for flags FileOpenArgumentsOf refuses, ERROR_GEN_FAILURE when
// the platform gave no error).
HANDLE OpenFileHandle(LPCTSTR fileName, UINT nOpenFlags, LONG& osError);

}  // namespace mfc
