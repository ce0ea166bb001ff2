// Threads and their ids, with Windows semantics.
//
// Every thread that calls into this layer has a thread id (never 0, not reused within a
// process run) and a message queue (Messages.h); a thread started with CreateThread has both
// before CreateThread returns, so a message posted to it at once is delivered at its first
// GetMessage. Other threads (main, std::thread) get theirs on their first call of
// GetCurrentThreadId or of any queue function. A thread handle is a kernel object (Handle.h):
// it is signalled once the thread has ended and its queue and windows are gone, so
// WaitForSingleObject on it joins the thread. Safe from any thread.
#pragma once

#include "platform/win32/Sync.h"
#include "platform/win32/WinTypes.h"

using LPTHREAD_START_ROUTINE = DWORD(WINAPI*)(LPVOID parameter);
using PTHREAD_START_ROUTINE = LPTHREAD_START_ROUTINE;
using PDWORD_PTR = DWORD_PTR*;

// Exit code of a thread that still runs.
#define STILL_ACTIVE 259u

#define CREATE_SUSPENDED 0x00000004u
#define STACK_SIZE_PARAM_IS_A_RESERVATION 0x00010000u

// Starts a thread running `start(parameter)`; its return value is the thread's exit code.
// `stackSize` 0 takes the default stack, a larger size is honoured (at least the default).
// Returns the thread's handle and writes its id to `threadId` when given; null on failure
// with ERROR_INVALID_PARAMETER (null routine), ERROR_NOT_SUPPORTED (CREATE_SUSPENDED is not
// built) or ERROR_NOT_ENOUGH_MEMORY (the system refused the thread).
HANDLE CreateThread(LPSECURITY_ATTRIBUTES attributes, SIZE_T stackSize, LPTHREAD_START_ROUTINE start,
                    LPVOID parameter, DWORD creationFlags, LPDWORD threadId);

DWORD GetCurrentThreadId();

// The id of the thread behind a thread handle; 0 with ERROR_INVALID_HANDLE.
DWORD GetThreadId(HANDLE thread);

// STILL_ACTIVE while the thread runs, then its exit code. FALSE with ERROR_INVALID_HANDLE.
BOOL GetExitCodeThread(HANDLE thread, LPDWORD exitCode);

DWORD GetCurrentProcessId();

// The processors this process may run on (bit n = processor n, the first 64) and those of the
// system. Only the current process (GetCurrentProcess()) is known; another handle fails with
// ERROR_INVALID_HANDLE.
BOOL GetProcessAffinityMask(HANDLE process, PDWORD_PTR processMask, PDWORD_PTR systemMask);

// Restricts the process to the processors of `mask` (a non-empty subset of the system mask,
// else ERROR_INVALID_PARAMETER): the calling thread is bound at once, threads it starts later
// inherit the binding, and GetProcessAffinityMask reports the mask from then on. Threads that
// already run elsewhere keep their own binding.
BOOL SetProcessAffinityMask(HANDLE process, DWORD_PTR mask);
