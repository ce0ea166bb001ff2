// The device name of the setup store, written as the setup dialog writes it, for the tests and
// benchmarks of the machine layers. The store reads it at its next use: write it before the
// store is first used, or after HDWSETUP_CleanUpDLL.
#pragma once

#include <cstring>

#include "platform/win32/Registry.h"

namespace testing_support {

inline void SetDeviceName(const char* name)
{
    HKEY key = nullptr;
    DWORD disposition = 0;
    RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\TarvoTrv\\Settings\\1GlobalSettings", 0, nullptr, 0,
                   KEY_ALL_ACCESS, nullptr, &key, &disposition);
    RegSetValueEx(key, "Device", 0, REG_SZ, reinterpret_cast<const BYTE*>(name),
                  static_cast<DWORD>(std::strlen(name) + 1));
    RegCloseKey(key);
}

}  // namespace testing_support
