// Kernel object handles. Every kernel object of the layer (event, thread, file, file mapping,
// find handle, ...) derives from KernelObject and is reached through a HANDLE that holds a
// HandleTable id, so a closed or made-up handle is refused with ERROR_INVALID_HANDLE instead of
// crashing. CloseHandle drops the handle's reference; an object lives while any handle or
// caller still holds it. Safe from any thread.
#pragma once

#include <memory>

#include "platform/win32/WinTypes.h"

namespace win32 {

class KernelObject {
public:
    virtual ~KernelObject() = default;
};

// Issues a new handle for the object; returns null when the table is full.
HANDLE MakeHandle(std::shared_ptr<KernelObject> object);

// The object behind a handle, or null (a miss sets nothing: each API chooses its own answer).
std::shared_ptr<KernelObject> FindHandle(HANDLE handle);

template <class T>
std::shared_ptr<T> FindHandleAs(HANDLE handle)
{
    return std::dynamic_pointer_cast<T>(FindHandle(handle));
}

}  // namespace win32

// Closes a handle; FALSE with ERROR_INVALID_HANDLE for one that is not open.
BOOL CloseHandle(HANDLE handle);

#define DUPLICATE_CLOSE_SOURCE 0x00000001
#define DUPLICATE_SAME_ACCESS 0x00000002

// Gives a second handle to the same object (within this process; the process handles are ignored).
BOOL DuplicateHandle(HANDLE sourceProcess, HANDLE sourceHandle, HANDLE targetProcess, LPHANDLE targetHandle,
                     DWORD desiredAccess, BOOL inheritHandle, DWORD options);

// The pseudo handle of the current process (a constant, never closed).
HANDLE GetCurrentProcess();
