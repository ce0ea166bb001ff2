/*
 * Keeps a copy of one add-page record per device information list, keyed by the handle, under a
 * single mutex. SetupDiSetClassInstallParams stores it through SetPropertyPageParams, the getter
 * copies it back whole, and destroying the list erases it.
 */
#include "platform/kernel/setupapi/PropertyPageParams.h"

#include <cstring>
#include <map>
#include <mutex>

#include "platform/win32/LastError.h"
#include "platform/win32/WinError.h"

namespace setupapi::detail {

namespace {

std::mutex gMutex;
std::map<HDEVINFO, SP_ADDPROPERTYPAGE_DATA> gParams;

}  // namespace

BOOL SetPropertyPageParams(HDEVINFO info, const SP_CLASSINSTALL_HEADER* params, DWORD size)
{
    if (size != sizeof(SP_ADDPROPERTYPAGE_DATA)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    SP_ADDPROPERTYPAGE_DATA data;
    std::memcpy(&data, params, sizeof data);
    // The test runs on the copy, so the count checked is the count stored. A count of 20 passes;
    // 21 would claim more handles than DynamicPages holds.
    if (data.NumDynamicPages > MAX_INSTALLWIZARD_DYNAPAGES) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard lock(gMutex);
    gParams[info] = data;
    return TRUE;
}

void ForgetPropertyPageParams(HDEVINFO info)
{
    std::lock_guard lock(gMutex);
    gParams.erase(info);
}

}  // namespace setupapi::detail

BOOL SetupDiGetClassInstallParams(HDEVINFO info, SP_DEVINFO_DATA*, SP_CLASSINSTALL_HEADER* params, DWORD size,
                                  DWORD* required)
{
    if (!setupapi::detail::IsDeviceInfoList(info)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!params || params->cbSize != sizeof(SP_CLASSINSTALL_HEADER) ||
        params->InstallFunction != DIF_ADDPROPERTYPAGE_ADVANCED) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Set before the room is checked, so a call with a short size still learns what to allocate;
    // params must hold a filled header even then.
    if (required)
        *required = sizeof(SP_ADDPROPERTYPAGE_DATA);
    if (size < sizeof(SP_ADDPROPERTYPAGE_DATA)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::lock_guard lock(setupapi::detail::gMutex);
    const auto it = setupapi::detail::gParams.find(info);
    if (it == setupapi::detail::gParams.end()) {
        SetLastError(ERROR_NO_MORE_ITEMS);
        return FALSE;
    }
    std::memcpy(params, &it->second, sizeof(SP_ADDPROPERTYPAGE_DATA));
    return TRUE;
}
