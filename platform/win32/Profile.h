// INI profile files with the Windows profile calls.
//
// A file name without a folder ("TraceScope", "X.INI") lives in the Windows directory
// ($TARVO_HOME/windows); any other name is a path (Path.h). GetProfile* and WriteProfileString
// use "win.ini" there. Section and key names compare case-insensitively and keep the spelling
// first written. Files are UTF-8 without a BOM; a line that is not valid UTF-8 reads as
// Windows-1252; lines of the file that a write does not touch are kept byte for byte.
//
// Every read reads the file anew, so a value written by another process is seen at once. A
// write reads, changes and replaces the whole file (written beside it, flushed, renamed into
// place) under a lock that all processes of one data root share, so a failed or concurrent write
// never leaves a half-written or mixed file. Values and names that would break the line
// structure (a line break; '=' or a leading '[' or ';' in a key; ']' in a section name) are
// refused with ERROR_INVALID_PARAMETER. Safe from any thread.
#pragma once

#include "platform/win32/WinTypes.h"

// Copies the value of `keyName` in `appName` into the buffer (at most size - 1 bytes and a NUL),
// with leading and trailing blanks removed and one pair of enclosing quotes (' or ") dropped.
// A missing file, section or key gives `defaultValue` (null = "") without its trailing blanks.
// A null keyName gives the section's key names, a null appName the file's section names, each
// NUL-terminated with one more NUL at the end (cut to fit: then size - 2 is returned).
// Returns the count of bytes copied without the final NUL; size - 1 when the value was cut.
// The last error is 0, ERROR_FILE_NOT_FOUND (file or entry missing) or ERROR_MORE_DATA (cut).
DWORD GetPrivateProfileString(LPCSTR appName, LPCSTR keyName, LPCSTR defaultValue, LPSTR returnedString,
                              DWORD size, LPCSTR fileName);
// The value as a decimal integer (leading blanks and a sign allowed, reading stops at the first
// non-digit; no digits give 0); a missing or empty value gives `defaultValue`.
UINT GetPrivateProfileInt(LPCSTR appName, LPCSTR keyName, INT defaultValue, LPCSTR fileName);
// Sets `keyName` = `string` in `appName`, creating the file and the section when missing. A null
// string deletes the key, a null keyName the whole section. FALSE with the last error on failure
// (ERROR_INVALID_PARAMETER for a null appName or a refused text, ERROR_ACCESS_DENIED for a
// read-only file, ERROR_SHARING_VIOLATION when the file is open without write sharing,
// ERROR_PATH_NOT_FOUND, ERROR_DISK_FULL).
BOOL WritePrivateProfileString(LPCSTR appName, LPCSTR keyName, LPCSTR string, LPCSTR fileName);

// The same on "win.ini" in the Windows directory.
DWORD GetProfileString(LPCSTR appName, LPCSTR keyName, LPCSTR defaultValue, LPSTR returnedString, DWORD size);
UINT GetProfileInt(LPCSTR appName, LPCSTR keyName, INT defaultValue);
BOOL WriteProfileString(LPCSTR appName, LPCSTR keyName, LPCSTR string);

inline DWORD GetPrivateProfileStringA(LPCSTR appName, LPCSTR keyName, LPCSTR defaultValue, LPSTR returnedString,
                                      DWORD size, LPCSTR fileName)
{
    return GetPrivateProfileString(appName, keyName, defaultValue, returnedString, size, fileName);
}
inline UINT GetPrivateProfileIntA(LPCSTR appName, LPCSTR keyName, INT defaultValue, LPCSTR fileName)
{
    return GetPrivateProfileInt(appName, keyName, defaultValue, fileName);
}
inline BOOL WritePrivateProfileStringA(LPCSTR appName, LPCSTR keyName, LPCSTR string, LPCSTR fileName)
{
    return WritePrivateProfileString(appName, keyName, string, fileName);
}
inline DWORD GetProfileStringA(LPCSTR appName, LPCSTR keyName, LPCSTR defaultValue, LPSTR returnedString, DWORD size)
{
    return GetProfileString(appName, keyName, defaultValue, returnedString, size);
}
inline UINT GetProfileIntA(LPCSTR appName, LPCSTR keyName, INT defaultValue)
{
    return GetProfileInt(appName, keyName, defaultValue);
}
inline BOOL WriteProfileStringA(LPCSTR appName, LPCSTR keyName, LPCSTR string)
{
    return WriteProfileString(appName, keyName, string);
}
