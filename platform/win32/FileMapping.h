// File mappings (sections) and their views, over mmap.
//
// A mapping is made over a file handle of File.h (the view shows the file; a mapping larger than
// a writable file grows it) or, with INVALID_HANDLE_VALUE, over memory of its own (zeroed at
// creation). A named memory mapping is shared by every process of one data root: its memory is a
// file under $TARVO_HOME/run/sections, and it lives while any process holds a handle or a view of
// it, as on Windows; once the last one is gone the next CreateFileMapping of the name makes it
// anew. Names are case-sensitive; the "Global\" and "Local\" prefixes name the same space. A named
// mapping over a file is known by its name within its process only.
//
// A view keeps its mapping alive after CloseHandle until UnmapViewOfFile. Offsets of views are
// multiples of 65536 (the allocation granularity). Safe from any thread.
#pragma once

#include "platform/win32/File.h"
#include "platform/win32/WinTypes.h"

// Page protections of CreateFileMapping.
#define PAGE_NOACCESS 0x01u
#define PAGE_READONLY 0x02u
#define PAGE_READWRITE 0x04u
#define PAGE_WRITECOPY 0x08u
#define PAGE_EXECUTE 0x10u
#define PAGE_EXECUTE_READ 0x20u
#define PAGE_EXECUTE_READWRITE 0x40u
#define PAGE_EXECUTE_WRITECOPY 0x80u
// Section attributes, or-ed into the protection (accepted and without effect here).
#define SEC_IMAGE 0x01000000u
#define SEC_RESERVE 0x04000000u
#define SEC_COMMIT 0x08000000u
#define SEC_NOCACHE 0x10000000u

// View access of MapViewOfFile and OpenFileMapping.
#define FILE_MAP_COPY 0x0001u
#define FILE_MAP_WRITE 0x0002u
#define FILE_MAP_READ 0x0004u
#define FILE_MAP_EXECUTE 0x0020u
#define FILE_MAP_ALL_ACCESS 0x000F001Fu

// Creates a mapping, or opens the existing one of that name (then the last error is
// ERROR_ALREADY_EXISTS and the sizes are ignored; else it is 0). A size of 0 takes the size of the
// file. Returns null on failure: ERROR_INVALID_HANDLE (bad file handle), ERROR_INVALID_PARAMETER
// (bad protection, size 0 without a file), ERROR_FILE_INVALID (an empty file with size 0),
// ERROR_ACCESS_DENIED (a writable mapping over a file handle without write access),
// ERROR_DISK_FULL.
HANDLE CreateFileMapping(HANDLE file, LPSECURITY_ATTRIBUTES attributes, DWORD protect, DWORD maximumSizeHigh,
                         DWORD maximumSizeLow, LPCSTR name);
// Opens a named mapping; null with ERROR_FILE_NOT_FOUND when no process holds one of that name.
HANDLE OpenFileMapping(DWORD desiredAccess, BOOL inheritHandle, LPCSTR name);

// Maps `bytesToMap` bytes of the mapping from the offset (0 = to the end of the mapping).
// Returns the view's address, null on failure: ERROR_INVALID_HANDLE, ERROR_MAPPED_ALIGNMENT
// (offset not a multiple of 65536), ERROR_ACCESS_DENIED (write access to a read-only mapping, or
// a view beyond the end of the mapping), ERROR_NOT_ENOUGH_MEMORY.
LPVOID MapViewOfFile(HANDLE fileMappingObject, DWORD desiredAccess, DWORD fileOffsetHigh, DWORD fileOffsetLow,
                     SIZE_T bytesToMap);
// Unmaps the view at its base address; FALSE with ERROR_INVALID_ADDRESS for any other address.
BOOL UnmapViewOfFile(LPCVOID baseAddress);
// Writes the changed pages of a view range to its file (0 bytes = to the end of the view); the
// address may lie anywhere in a view. FALSE with ERROR_INVALID_ADDRESS outside every view.
BOOL FlushViewOfFile(LPCVOID baseAddress, SIZE_T bytesToFlush);

inline HANDLE CreateFileMappingA(HANDLE file, LPSECURITY_ATTRIBUTES attributes, DWORD protect, DWORD maximumSizeHigh,
                                 DWORD maximumSizeLow, LPCSTR name)
{
    return CreateFileMapping(file, attributes, protect, maximumSizeHigh, maximumSizeLow, name);
}
inline HANDLE OpenFileMappingA(DWORD desiredAccess, BOOL inheritHandle, LPCSTR name)
{
    return OpenFileMapping(desiredAccess, inheritHandle, name);
}
