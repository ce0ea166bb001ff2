// Registered window messages: one number per name for every process of a data root.
//
// The numbers live in the registry, key HKEY_LOCAL_MACHINE\Software\Tarvo\WindowMessages, one
// REG_DWORD value per name (value names compare case-insensitively, as message names do). A
// new name takes the lowest free number. Looking up and adding happen under the data root's
// lock "windowmessages", so two processes registering new names at once never get one number
// for two names or two numbers for one name.
#include <cstring>
#include <vector>

#include "platform/win32/DataRootLock.h"
#include "platform/win32/LastError.h"
#include "platform/win32/Messages.h"
#include "platform/win32/Registry.h"
#include "platform/win32/WinError.h"

namespace {

constexpr const char* kKey = "Software\\Tarvo\\WindowMessages";
constexpr size_t kMaxName = 255;
constexpr DWORD kCount = MAX_REGISTERED_MESSAGE - MIN_REGISTERED_MESSAGE + 1;

bool IsMessageNumber(DWORD type, DWORD size, DWORD value)
{
    return type == REG_DWORD && size == sizeof(DWORD) && value >= MIN_REGISTERED_MESSAGE &&
           value <= MAX_REGISTERED_MESSAGE;
}

class OpenKey {
public:
    ~OpenKey()
    {
        if (key)
            RegCloseKey(key);
    }
    HKEY key = nullptr;
};

// The lowest number no valid entry of the key holds, or 0 when all are taken (or on a
// registry error, set as the last error).
UINT LowestFreeNumber(HKEY key)
{
    DWORD maxNameLength = 0;
    LONG status = RegQueryInfoKey(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &maxNameLength,
                                  nullptr, nullptr, nullptr);
    if (status != ERROR_SUCCESS) {
        SetLastError(static_cast<DWORD>(status));
        return 0;
    }
    std::vector<bool> used(kCount, false);
    std::vector<char> name(maxNameLength + 1);
    for (DWORD index = 0;; ++index) {
        DWORD nameLength = static_cast<DWORD>(name.size());
        DWORD type = 0, value = 0, size = sizeof(value);
        status = RegEnumValue(key, index, name.data(), &nameLength, nullptr, &type, reinterpret_cast<BYTE*>(&value),
                              &size);
        if (status == ERROR_NO_MORE_ITEMS)
            break;
        if (status == ERROR_MORE_DATA)
            continue; // not a number: holds none
        if (status != ERROR_SUCCESS) {
            SetLastError(static_cast<DWORD>(status));
            return 0;
        }
        if (IsMessageNumber(type, size, value))
            used[value - MIN_REGISTERED_MESSAGE] = true;
    }
    for (DWORD i = 0; i < kCount; ++i)
        if (!used[i])
            return MIN_REGISTERED_MESSAGE + i;
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
}

}  // namespace

UINT RegisterWindowMessage(LPCSTR name)
{
    if (!name || !*name || std::strlen(name) > kMaxName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    win32::DataRootLock lock("windowmessages");
    if (!lock.IsHeld()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return 0;
    }
    OpenKey open;
    LONG status =
        RegCreateKeyEx(HKEY_LOCAL_MACHINE, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &open.key, nullptr);
    if (status != ERROR_SUCCESS) {
        SetLastError(static_cast<DWORD>(status));
        return 0;
    }
    DWORD type = 0, value = 0, size = sizeof(value);
    status = RegQueryValueEx(open.key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    if (status == ERROR_SUCCESS || status == ERROR_MORE_DATA) {
        // A damaged entry is refused rather than renumbered: other processes may hold its number.
        if (status != ERROR_SUCCESS || !IsMessageNumber(type, size, value)) {
            SetLastError(ERROR_INVALID_DATA);
            return 0;
        }
        return value;
    }
    if (status != ERROR_FILE_NOT_FOUND) {
        SetLastError(static_cast<DWORD>(status));
        return 0;
    }
    UINT number = LowestFreeNumber(open.key);
    if (number == 0)
        return 0;
    status = RegSetValueEx(open.key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof(number));
    if (status != ERROR_SUCCESS) {
        SetLastError(static_cast<DWORD>(status));
        return 0;
    }
    return number;
}
