// Files and folders with Windows semantics: CreateFile and the calls on its handles, and the
// calls on files and folders by name. Paths convert as Path.h says. Failures return the documented
// failure value and set the last error to a Windows error number.
//
// Share modes hold within the process and across all processes of one data root: a second open
// that an earlier open's share mode forbids, or whose own share mode forbids an earlier open's
// access, fails with ERROR_SHARING_VIOLATION; DeleteFile and MoveFile of a file that is open
// without FILE_SHARE_DELETE fail the same way. The record of each open is a set of locks in a
// file under $TARVO_HOME/run that the system drops when its process ends, so a killed process
// never blocks a file. LockFile ranges are exclusive and hold the same way; ReadFile and WriteFile
// inside a range that another handle locked fail with ERROR_LOCK_VIOLATION.
//
// Read-only is the absence of write bits: CreateFile refuses write access to such a file, and
// DeleteFile refuses to delete it, whoever runs the process (root included), as Windows does.
// Attributes other than read-only and directory are accepted and not kept.
//
// Handles are kernel objects (Handle.h); CloseHandle closes a file handle, FindClose a search.
// A handle may be used from any thread; calls on one handle that move its file pointer should not
// race each other, as on Windows.
#pragma once

#include "platform/win32/WinTypes.h"

struct SECURITY_ATTRIBUTES {
    DWORD nLength;
    LPVOID lpSecurityDescriptor;
    BOOL bInheritHandle;
};
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;

// A position for ReadFile/WriteFile; the layer does no asynchronous I/O, so only the offset counts.
struct OVERLAPPED {
    ULONG_PTR Internal;
    ULONG_PTR InternalHigh;
    DWORD Offset;
    DWORD OffsetHigh;
    HANDLE hEvent;
};
using LPOVERLAPPED = OVERLAPPED*;

struct WIN32_FIND_DATAA {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD dwReserved0;
    DWORD dwReserved1;
    CHAR cFileName[MAX_PATH];
    CHAR cAlternateFileName[14];
};
using WIN32_FIND_DATA = WIN32_FIND_DATAA;
using LPWIN32_FIND_DATAA = WIN32_FIND_DATAA*;
using LPWIN32_FIND_DATA = WIN32_FIND_DATAA*;

struct WIN32_FILE_ATTRIBUTE_DATA {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
};
using LPWIN32_FILE_ATTRIBUTE_DATA = WIN32_FILE_ATTRIBUTE_DATA*;

enum GET_FILEEX_INFO_LEVELS { GetFileExInfoStandard = 0, GetFileExMaxInfoLevel = 1 };

// Access rights.
#define GENERIC_READ 0x80000000u
#define GENERIC_WRITE 0x40000000u
#define GENERIC_EXECUTE 0x20000000u
#define GENERIC_ALL 0x10000000u
#define DELETE 0x00010000u
#define SYNCHRONIZE 0x00100000u
#define FILE_READ_DATA 0x0001u
#define FILE_WRITE_DATA 0x0002u
#define FILE_APPEND_DATA 0x0004u
#define FILE_EXECUTE 0x0020u
#define FILE_READ_ATTRIBUTES 0x0080u
#define FILE_WRITE_ATTRIBUTES 0x0100u

// Share modes.
#define FILE_SHARE_READ 0x00000001u
#define FILE_SHARE_WRITE 0x00000002u
#define FILE_SHARE_DELETE 0x00000004u

// Creation dispositions.
#define CREATE_NEW 1u
#define CREATE_ALWAYS 2u
#define OPEN_EXISTING 3u
#define OPEN_ALWAYS 4u
#define TRUNCATE_EXISTING 5u

// Attributes and flags.
#define FILE_ATTRIBUTE_READONLY 0x00000001u
#define FILE_ATTRIBUTE_HIDDEN 0x00000002u
#define FILE_ATTRIBUTE_SYSTEM 0x00000004u
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010u
#define FILE_ATTRIBUTE_ARCHIVE 0x00000020u
#define FILE_ATTRIBUTE_DEVICE 0x00000040u
#define FILE_ATTRIBUTE_NORMAL 0x00000080u
#define FILE_ATTRIBUTE_TEMPORARY 0x00000100u
#define INVALID_FILE_ATTRIBUTES 0xFFFFFFFFu
#define FILE_FLAG_WRITE_THROUGH 0x80000000u
#define FILE_FLAG_OVERLAPPED 0x40000000u
#define FILE_FLAG_NO_BUFFERING 0x20000000u
#define FILE_FLAG_RANDOM_ACCESS 0x10000000u
#define FILE_FLAG_SEQUENTIAL_SCAN 0x08000000u
#define FILE_FLAG_DELETE_ON_CLOSE 0x04000000u
#define FILE_FLAG_BACKUP_SEMANTICS 0x02000000u

// File pointer moves.
#define FILE_BEGIN 0u
#define FILE_CURRENT 1u
#define FILE_END 2u
#define INVALID_SET_FILE_POINTER 0xFFFFFFFFu
#define INVALID_FILE_SIZE 0xFFFFFFFFu

// File types.
#define FILE_TYPE_UNKNOWN 0x0000u
#define FILE_TYPE_DISK 0x0001u
#define FILE_TYPE_CHAR 0x0002u
#define FILE_TYPE_PIPE 0x0003u

// MoveFileEx flags.
#define MOVEFILE_REPLACE_EXISTING 0x00000001u
#define MOVEFILE_COPY_ALLOWED 0x00000002u
#define MOVEFILE_DELAY_UNTIL_REBOOT 0x00000004u
#define MOVEFILE_WRITE_THROUGH 0x00000008u

// Opens or creates a file (or, with FILE_FLAG_BACKUP_SEMANTICS, a folder). Returns
// INVALID_HANDLE_VALUE on failure: ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND, ERROR_FILE_EXISTS
// (CREATE_NEW), ERROR_ACCESS_DENIED (read-only file opened for writing, a folder without backup
// semantics), ERROR_SHARING_VIOLATION, ERROR_INVALID_PARAMETER (bad disposition). On success the
// last error is ERROR_ALREADY_EXISTS when CREATE_ALWAYS or OPEN_ALWAYS found the file, else 0.
// The security attributes and the template are ignored.
HANDLE CreateFile(LPCSTR fileName, DWORD desiredAccess, DWORD shareMode, LPSECURITY_ATTRIBUTES security,
                  DWORD creationDisposition, DWORD flagsAndAttributes, HANDLE templateFile);

// Reads up to `toRead` bytes at the file pointer (or at the overlapped offset) and advances it;
// fewer bytes only at the end of the file (0 there is success). A device or pipe has no file
// pointer: a read returns what has arrived. FALSE with ERROR_ACCESS_DENIED on
// a handle without read access, ERROR_LOCK_VIOLATION in a range another handle locked.
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD toRead, LPDWORD read, LPOVERLAPPED overlapped);
// Writes all bytes at the file pointer (or at the overlapped offset); the gap of a write past the
// end reads as zeros. FALSE with ERROR_ACCESS_DENIED, ERROR_LOCK_VIOLATION, ERROR_DISK_FULL.
BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD toWrite, LPDWORD written, LPOVERLAPPED overlapped);

// Moves the file pointer. With distanceHigh the distance is 64-bit (high part in and out); without
// it the distance is a signed 32-bit value and a result above 32 bits fails with
// ERROR_INVALID_PARAMETER. Returns the low part of the new position; INVALID_SET_FILE_POINTER with
// a last error other than 0 on failure (ERROR_NEGATIVE_SEEK leaves the pointer where it was); the
// last error is 0 on success.
DWORD SetFilePointer(HANDLE file, LONG distance, PLONG distanceHigh, DWORD moveMethod);
BOOL SetFilePointerEx(HANDLE file, LARGE_INTEGER distance, LARGE_INTEGER* newPosition, DWORD moveMethod);

// The size of the file; with sizeHigh the high part is stored there. INVALID_FILE_SIZE with a last
// error other than 0 on failure; the last error is 0 on success.
DWORD GetFileSize(HANDLE file, LPDWORD sizeHigh);
BOOL GetFileSizeEx(HANDLE file, LARGE_INTEGER* size);
// Cuts or extends the file at its file pointer (an extension is sparse and reads as zeros).
BOOL SetEndOfFile(HANDLE file);
BOOL FlushFileBuffers(HANDLE file);

// Locks a byte range for this handle alone (exclusive, 64-bit offset and length). FALSE with
// ERROR_LOCK_VIOLATION when it overlaps a range locked by any handle, this one included.
BOOL LockFile(HANDLE file, DWORD offsetLow, DWORD offsetHigh, DWORD bytesLow, DWORD bytesHigh);
// Unlocks a range exactly as it was locked; FALSE with ERROR_NOT_LOCKED otherwise.
BOOL UnlockFile(HANDLE file, DWORD offsetLow, DWORD offsetHigh, DWORD bytesLow, DWORD bytesHigh);

// FILE_TYPE_DISK for files and folders, FILE_TYPE_UNKNOWN with ERROR_INVALID_HANDLE otherwise.
DWORD GetFileType(HANDLE file);
// Times as FILETIME (100 ns units since 1601, UTC); any pointer may be null. The creation time is
// the birth time where the file system keeps one, else the last write time, and cannot be set.
BOOL GetFileTime(HANDLE file, FILETIME* creation, FILETIME* lastAccess, FILETIME* lastWrite);
BOOL SetFileTime(HANDLE file, const FILETIME* creation, const FILETIME* lastAccess, const FILETIME* lastWrite);

// Deletes a file. FALSE with ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND, ERROR_ACCESS_DENIED
// (a folder or a read-only file), ERROR_SHARING_VIOLATION (open without FILE_SHARE_DELETE).
BOOL DeleteFile(LPCSTR fileName);
// Renames or moves a file or folder; fails with ERROR_ALREADY_EXISTS when the target exists.
// Moving to another file system copies a file. A change of case alone renames.
BOOL MoveFile(LPCSTR existingName, LPCSTR newName);
// As MoveFile; MOVEFILE_REPLACE_EXISTING replaces a target file (not a folder, not a read-only
// file), MOVEFILE_COPY_ALLOWED permits the copy across file systems, MOVEFILE_WRITE_THROUGH flushes.
// MOVEFILE_DELAY_UNTIL_REBOOT is refused with ERROR_INVALID_PARAMETER.
BOOL MoveFileEx(LPCSTR existingName, LPCSTR newName, DWORD flags);
// Copies a file with its read-only state and last write time. With failIfExists an existing
// target fails with ERROR_FILE_EXISTS. Share modes of both files are honoured.
BOOL CopyFile(LPCSTR existingName, LPCSTR newName, BOOL failIfExists);
// Creates one folder; ERROR_ALREADY_EXISTS when the name exists, ERROR_PATH_NOT_FOUND when its
// parent does not.
BOOL CreateDirectory(LPCSTR pathName, LPSECURITY_ATTRIBUTES security);
// Removes an empty folder; ERROR_DIR_NOT_EMPTY, ERROR_DIRECTORY (not a folder), ERROR_FILE_NOT_FOUND.
BOOL RemoveDirectory(LPCSTR pathName);

// FILE_ATTRIBUTE_DIRECTORY for a folder; FILE_ATTRIBUTE_READONLY for a file without write bits,
// else FILE_ATTRIBUTE_NORMAL. INVALID_FILE_ATTRIBUTES with ERROR_FILE_NOT_FOUND or
// ERROR_PATH_NOT_FOUND.
DWORD GetFileAttributes(LPCSTR fileName);
// FILE_ATTRIBUTE_READONLY removes every write bit of a file, its absence gives the owner's back;
// other attributes are accepted and not kept.
BOOL SetFileAttributes(LPCSTR fileName, DWORD attributes);
BOOL GetFileAttributesEx(LPCSTR fileName, GET_FILEEX_INFO_LEVELS level, LPVOID information);

// Starts a search of one folder for names matching the last component of `fileName` ('*' and '?',
// case-insensitive; "." and ".." are reported as on Windows). Results come in name order.
// INVALID_HANDLE_VALUE with ERROR_FILE_NOT_FOUND (no match) or ERROR_PATH_NOT_FOUND.
HANDLE FindFirstFile(LPCSTR fileName, LPWIN32_FIND_DATAA findData);
// The next match; FALSE with ERROR_NO_MORE_FILES after the last.
BOOL FindNextFile(HANDLE find, LPWIN32_FIND_DATAA findData);
BOOL FindClose(HANDLE find);

// The full Windows form of a path (Path.h FullWindowsPath) into the buffer. Returns its length
// without the NUL, or the size needed with the NUL when the buffer is too small, 0 on failure.
// filePart, when given, points at the last component in the buffer (null when the path ends in a
// separator).
DWORD GetFullPathName(LPCSTR fileName, DWORD bufferLength, LPSTR buffer, LPSTR* filePart);
// The current folder in its Windows form ("C:\dir" in a drive folder, else the host path).
// Buffer rule as GetFullPathName.
DWORD GetCurrentDirectory(DWORD bufferLength, LPSTR buffer);
BOOL SetCurrentDirectory(LPCSTR pathName);
// $TARVO_HOME/windows and $TARVO_HOME/system (created on first use). Return the length without
// the NUL, or the size needed with the NUL when the buffer is too small.
UINT GetWindowsDirectory(LPSTR buffer, UINT size);
UINT GetSystemDirectory(LPSTR buffer, UINT size);
// The temporary folder "C:\TEMP\" (created on first use), with its trailing backslash.
DWORD GetTempPath(DWORD bufferLength, LPSTR buffer);
// Makes "<path>\<first three characters of prefix><hex number>.TMP" into tempFileName (at least
// MAX_PATH bytes). With unique 0 a free number is chosen and the file created empty; otherwise
// the name of that number is made and nothing is created. Returns the number, 0 on failure.
UINT GetTempFileName(LPCSTR pathName, LPCSTR prefixString, UINT unique, LPSTR tempFileName);
// The path of the running program for a null module; other modules fail with ERROR_MOD_NOT_FOUND.
// Returns the length copied without the NUL; a short buffer gets the path cut to size - 1
// characters, the size is returned and the last error is ERROR_INSUFFICIENT_BUFFER.
DWORD GetModuleFileName(HMODULE module, LPSTR fileName, DWORD size);

// The ANSI names of the calls that take text.
inline HANDLE CreateFileA(LPCSTR fileName, DWORD desiredAccess, DWORD shareMode, LPSECURITY_ATTRIBUTES security,
                          DWORD creationDisposition, DWORD flagsAndAttributes, HANDLE templateFile)
{
    return CreateFile(fileName, desiredAccess, shareMode, security, creationDisposition, flagsAndAttributes,
                      templateFile);
}
inline BOOL DeleteFileA(LPCSTR fileName) { return DeleteFile(fileName); }
inline BOOL MoveFileA(LPCSTR existingName, LPCSTR newName) { return MoveFile(existingName, newName); }
inline BOOL MoveFileExA(LPCSTR existingName, LPCSTR newName, DWORD flags)
{
    return MoveFileEx(existingName, newName, flags);
}
inline BOOL CopyFileA(LPCSTR existingName, LPCSTR newName, BOOL failIfExists)
{
    return CopyFile(existingName, newName, failIfExists);
}
inline BOOL CreateDirectoryA(LPCSTR pathName, LPSECURITY_ATTRIBUTES security)
{
    return CreateDirectory(pathName, security);
}
inline BOOL RemoveDirectoryA(LPCSTR pathName) { return RemoveDirectory(pathName); }
inline DWORD GetFileAttributesA(LPCSTR fileName) { return GetFileAttributes(fileName); }
inline BOOL SetFileAttributesA(LPCSTR fileName, DWORD attributes) { return SetFileAttributes(fileName, attributes); }
inline BOOL GetFileAttributesExA(LPCSTR fileName, GET_FILEEX_INFO_LEVELS level, LPVOID information)
{
    return GetFileAttributesEx(fileName, level, information);
}
inline HANDLE FindFirstFileA(LPCSTR fileName, LPWIN32_FIND_DATAA findData) { return FindFirstFile(fileName, findData); }
inline BOOL FindNextFileA(HANDLE find, LPWIN32_FIND_DATAA findData) { return FindNextFile(find, findData); }
inline DWORD GetFullPathNameA(LPCSTR fileName, DWORD bufferLength, LPSTR buffer, LPSTR* filePart)
{
    return GetFullPathName(fileName, bufferLength, buffer, filePart);
}
inline DWORD GetCurrentDirectoryA(DWORD bufferLength, LPSTR buffer) { return GetCurrentDirectory(bufferLength, buffer); }
inline BOOL SetCurrentDirectoryA(LPCSTR pathName) { return SetCurrentDirectory(pathName); }
inline UINT GetWindowsDirectoryA(LPSTR buffer, UINT size) { return GetWindowsDirectory(buffer, size); }
inline UINT GetSystemDirectoryA(LPSTR buffer, UINT size) { return GetSystemDirectory(buffer, size); }
inline DWORD GetTempPathA(DWORD bufferLength, LPSTR buffer) { return GetTempPath(bufferLength, buffer); }
inline UINT GetTempFileNameA(LPCSTR pathName, LPCSTR prefixString, UINT unique, LPSTR tempFileName)
{
    return GetTempFileName(pathName, prefixString, unique, tempFileName);
}
inline DWORD GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size)
{
    return GetModuleFileName(module, fileName, size);
}
