// ClassesText: a text value under HKEY_CLASSES_ROOT of the test's data root, as the registration
// tests of the component servers read their keys. Header-only.
#pragma once

#include <optional>
#include <string>

#include "platform/win32/Registry.h"
#include "platform/win32/WinError.h"

namespace testing_support {

// The value `value` (null: the key's default value) of the key `path`, or nothing when the key or
// value is missing.
inline std::optional<std::string> ClassesText(const std::string& path, const char* value = nullptr)
{
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return std::nullopt;
    char data[512] = {};
    DWORD size = sizeof(data);
    DWORD type = 0;
    const LONG result = RegQueryValueEx(key, value, nullptr, &type, reinterpret_cast<BYTE*>(data), &size);
    RegCloseKey(key);
    if (result != ERROR_SUCCESS)
        return std::nullopt;
    return std::string(data);
}

}  // namespace testing_support
