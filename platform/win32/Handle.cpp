/*
 * Maps HANDLE values to ids in one process-wide table of shared references; lookup and close
 * narrow the handle through IdOf, and DuplicateHandle issues a second id for the same object.
 */
#include "platform/win32/Handle.h"

#include "platform/win32/HandleTable.h"
#include "platform/win32/LastError.h"
#include "platform/win32/WinError.h"

namespace win32 {
namespace detail {

HandleTable<KernelObject>& Table()
{
    static HandleTable<KernelObject> table;
    return table;
}

uint32_t IdOf(HANDLE handle)
{
    auto value = reinterpret_cast<uintptr_t>(handle);
    // Id 0 is never issued, so an oversized value is a miss; plain truncation would turn
    // 0x100100001 into 0x00100001, the first id the table issues.
    return value > 0xFFFFFFFFu ? 0 : static_cast<uint32_t>(value);
}

}  // namespace detail

using detail::Table;
using detail::IdOf;

HANDLE MakeHandle(std::shared_ptr<KernelObject> object)
{
    uint32_t id = Table().Add(std::move(object));
    return reinterpret_cast<HANDLE>(static_cast<uintptr_t>(id));
}

std::shared_ptr<KernelObject> FindHandle(HANDLE handle)
{
    return Table().Find(IdOf(handle));
}

}  // namespace win32

BOOL CloseHandle(HANDLE handle)
{
    // Remove hands back the table's reference, so a last reference destroys the object here, after
    // the table's mutex is released.
    if (!win32::detail::Table().Remove(win32::detail::IdOf(handle))) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

BOOL DuplicateHandle(HANDLE, HANDLE sourceHandle, HANDLE, LPHANDLE targetHandle, DWORD, BOOL, DWORD options)
{
    auto object = win32::FindHandle(sourceHandle);
    if (!object || !targetHandle) {
        SetLastError(object ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return FALSE;
    }
    *targetHandle = win32::MakeHandle(object);
    // The new id holds its own reference, so closing the source leaves the object alive.
    if (options & DUPLICATE_CLOSE_SOURCE)
        CloseHandle(sourceHandle);
    return TRUE;
}

HANDLE GetCurrentProcess()
{
    return reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1));
}
