// SHFileOperation, as far as the station code uses it: FO_COPY with FOF_NOCONFIRMATION and
// FOF_NOCONFIRMMKDIR. The sources are a list of Windows paths or patterns ("P\DeviceType\D\*.*"),
// each ended by a NUL and the list by a second one; the target is one folder, created (with its
// parents) when missing. Matching files and folders are copied into it, folders recursively, and
// existing files are replaced. The first failure stops the copy with a non-zero result; the file
// being copied then is not left half-written (CopyFile's rule). Every other operation or flag is
// refused with a non-zero result and nothing done. No progress window is shown; the owner and the
// title are not used. Safe from any thread.
#pragma once

#include "platform/win32/WinTypes.h"

#define FO_MOVE 0x0001u
#define FO_COPY 0x0002u
#define FO_DELETE 0x0003u
#define FO_RENAME 0x0004u

#define FOF_SILENT 0x0004u
#define FOF_NOCONFIRMATION 0x0010u
#define FOF_NOCONFIRMMKDIR 0x0200u

struct SHFILEOPSTRUCT {
    HWND hwnd;
    UINT wFunc;
    LPCSTR pFrom;  // double-NUL list
    LPCSTR pTo;    // double-NUL list (one folder)
    WORD fFlags;
    BOOL fAnyOperationsAborted;
    void* hNameMappings;
    LPCSTR lpszProgressTitle;
};
using LPSHFILEOPSTRUCT = SHFILEOPSTRUCT*;

// 0 on success; a non-zero error number otherwise (ERROR_INVALID_PARAMETER for what is refused,
// the failing call's error for a failed copy).
int SHFileOperation(LPSHFILEOPSTRUCT operation);
