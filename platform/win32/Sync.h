// Synchronisation objects: events, the wait functions, critical sections and interlocked
// operations, with their Windows semantics.
//
// Events are kernel objects behind a HANDLE (Handle.h): CloseHandle drops a handle, and an
// event lives while any handle or waiter holds it. Thread handles (Thread.h) are waitable too:
// they become signalled when the thread has ended. Waits with a time-out use real (monotonic)
// time, never the replaceable clock of Clock.h, so a test's virtual clock cannot end them.
// Everything here is safe to call from any thread.
#pragma once

#include "platform/win32/WinTypes.h"

// Security attributes are accepted and ignored everywhere (there is one user and no ACLs).
struct SECURITY_ATTRIBUTES;
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;

#define INFINITE 0xFFFFFFFFu

#define WAIT_OBJECT_0 0x00000000u
#define WAIT_ABANDONED 0x00000080u
#define WAIT_ABANDONED_0 0x00000080u
#define WAIT_IO_COMPLETION 0x000000C0u
#define WAIT_TIMEOUT 0x00000102u
#define WAIT_FAILED 0xFFFFFFFFu
#define STATUS_WAIT_0 WAIT_OBJECT_0

// The most handles one WaitForMultipleObjects call takes.
#define MAXIMUM_WAIT_OBJECTS 64

// Access rights of OpenEvent (only their presence is checked).
#define SYNCHRONIZE 0x00100000u
#define EVENT_MODIFY_STATE 0x0002u
#define EVENT_ALL_ACCESS 0x001F0003u

// ---- Events ----------------------------------------------------------------------------------

// Creates an event: manual reset stays signalled until ResetEvent, auto reset lets exactly one
// waiter through per SetEvent. A non-null name is shared within the process: a second create
// with the same name (case-sensitive, as Windows) returns a new handle to the existing event
// and sets ERROR_ALREADY_EXISTS (the reset mode and initial state of the call are then
// ignored). Returns null on failure.
HANDLE CreateEvent(LPSECURITY_ATTRIBUTES attributes, BOOL manualReset, BOOL initialState, LPCSTR name);
inline HANDLE CreateEventA(LPSECURITY_ATTRIBUTES attributes, BOOL manualReset, BOOL initialState, LPCSTR name)
{
    return CreateEvent(attributes, manualReset, initialState, name);
}
// A new handle to the named event of this process; null with ERROR_FILE_NOT_FOUND when none.
HANDLE OpenEvent(DWORD desiredAccess, BOOL inheritHandle, LPCSTR name);
inline HANDLE OpenEventA(DWORD desiredAccess, BOOL inheritHandle, LPCSTR name)
{
    return OpenEvent(desiredAccess, inheritHandle, name);
}

// FALSE with ERROR_INVALID_HANDLE when the handle is not an event.
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);

// ---- Waits -----------------------------------------------------------------------------------

// WAIT_OBJECT_0 when the object is signalled (an auto-reset event is reset by the wait),
// WAIT_TIMEOUT after `milliseconds` (INFINITE never times out, 0 only tests), WAIT_FAILED
// with ERROR_INVALID_HANDLE for a handle that is not waitable.
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);

// Wait-any (waitAll FALSE): WAIT_OBJECT_0 + the lowest index of the signalled objects.
// Wait-all: WAIT_OBJECT_0 once all are signalled at the same moment; they are acquired
// together (no auto-reset event is consumed before all can be). WAIT_FAILED with
// ERROR_INVALID_PARAMETER for a count of 0 or above MAXIMUM_WAIT_OBJECTS, a null array, or a
// handle given twice in a wait-all; ERROR_INVALID_HANDLE for a handle that is not waitable.
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds);

// ---- Critical sections -----------------------------------------------------------------------

// A recursive lock: the owning thread may enter again and must leave as often as it entered.
// The storage is the caller's (usually a member); InitializeCriticalSection builds the lock in
// it and DeleteCriticalSection destroys it; no other member may be touched.
struct CRITICAL_SECTION {
    alignas(16) unsigned char Storage[64];
    DWORD OwningThread;  // thread id of the owner, 0 when free (informative)
    LONG RecursionCount; // entries of the owner (informative)
};
using LPCRITICAL_SECTION = CRITICAL_SECTION*;
using PCRITICAL_SECTION = CRITICAL_SECTION*;

void InitializeCriticalSection(LPCRITICAL_SECTION section);
// The spin count has no meaning here; always TRUE.
BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION section, DWORD spinCount);
void EnterCriticalSection(LPCRITICAL_SECTION section);
// TRUE when the calling thread now owns the section (also when it already did).
BOOL TryEnterCriticalSection(LPCRITICAL_SECTION section);
void LeaveCriticalSection(LPCRITICAL_SECTION section);
void DeleteCriticalSection(LPCRITICAL_SECTION section);

// ---- Interlocked operations ------------------------------------------------------------------
// Sequentially consistent, on 32-bit LONG (never C++ long) and on pointers. Each returns what
// Windows returns: Increment/Decrement the new value, the others the previous value.

inline LONG InterlockedIncrement(LONG volatile* target)
{
    return __atomic_add_fetch(target, 1, __ATOMIC_SEQ_CST);
}
inline LONG InterlockedDecrement(LONG volatile* target)
{
    return __atomic_sub_fetch(target, 1, __ATOMIC_SEQ_CST);
}
inline LONG InterlockedExchange(LONG volatile* target, LONG value)
{
    return __atomic_exchange_n(target, value, __ATOMIC_SEQ_CST);
}
inline LONG InterlockedExchangeAdd(LONG volatile* target, LONG value)
{
    return __atomic_fetch_add(target, value, __ATOMIC_SEQ_CST);
}
// Stores `exchange` when *target equals `comparand`; returns the previous value either way.
inline LONG InterlockedCompareExchange(LONG volatile* target, LONG exchange, LONG comparand)
{
    __atomic_compare_exchange_n(target, &comparand, exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
    return comparand;
}
inline PVOID InterlockedExchangePointer(PVOID volatile* target, PVOID value)
{
    return __atomic_exchange_n(target, value, __ATOMIC_SEQ_CST);
}
inline PVOID InterlockedCompareExchangePointer(PVOID volatile* target, PVOID exchange, PVOID comparand)
{
    __atomic_compare_exchange_n(target, &comparand, exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
    return comparand;
}
