// CreateProcess, minimal: starts a program detached and never waits for it.
// - The program is the application name or, without one, the first word of the command line
//   (quotes group words). A bare name (no folder) is looked up in the installation folder
//   ($TARVO_INSTALL) only, never in the current directory or along PATH; a path is a Windows
//   path (drive folders of the data root) or a host path.
// - The command line's other words are the arguments.
// - CREATE_NEW_PROCESS_GROUP gives the program a process group of its own.
// - Without bInheritHandles only the standard descriptors (0, 1, 2) reach the program.
// - The program is reaped when it ends, so no zombie process remains.
// - PROCESS_INFORMATION carries the process id and handles that CloseHandle takes (the thread
//   id is the process id).
// - A failure returns FALSE with the error (ERROR_FILE_NOT_FOUND for a missing program).
// The start-up record's window fields are accepted and not used. Safe from any thread.
#pragma once

#include "platform/win32/WinTypes.h"

#define CREATE_NEW_PROCESS_GROUP 0x00000200u
#define STARTF_USESHOWWINDOW 0x00000001u
#ifndef SW_SHOW
#define SW_HIDE 0
#define SW_SHOW 5
#endif

struct STARTUPINFO {
    DWORD cb;
    LPSTR lpReserved;
    LPSTR lpDesktop;
    LPSTR lpTitle;
    DWORD dwX, dwY, dwXSize, dwYSize, dwXCountChars, dwYCountChars, dwFillAttribute;
    DWORD dwFlags;
    WORD wShowWindow;
    WORD cbReserved2;
    BYTE* lpReserved2;
    HANDLE hStdInput, hStdOutput, hStdError;
};
using LPSTARTUPINFO = STARTUPINFO*;

struct PROCESS_INFORMATION {
    HANDLE hProcess;
    HANDLE hThread;
    DWORD dwProcessId;
    DWORD dwThreadId;
};
using LPPROCESS_INFORMATION = PROCESS_INFORMATION*;

struct SECURITY_ATTRIBUTES;

BOOL CreateProcess(LPCSTR applicationName, LPSTR commandLine, SECURITY_ATTRIBUTES* processAttributes,
                   SECURITY_ATTRIBUTES* threadAttributes, BOOL inheritHandles, DWORD creationFlags,
                   void* environment, LPCSTR currentDirectory, LPSTARTUPINFO startupInfo,
                   LPPROCESS_INFORMATION processInformation);
