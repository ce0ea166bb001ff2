// Test helpers: reading what the profile functions stored, in the registry and in INI files,
// without going through the classes under test.
#pragma once

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "platform/win32/DataRoot.h"
#include "platform/win32/Registry.h"
#include "platform/win32/WinError.h"

namespace station_test {

// The REG_SZ value of HKCU\<subKey>, or nullopt when the key or value is missing.
inline std::optional<std::string> UserValue(const char* subKey, const char* name)
{
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, subKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return std::nullopt;
    char data[2048] = {};
    DWORD size = sizeof data - 1;
    DWORD type = 0;
    const LSTATUS status = RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(data), &size);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS)
        return std::nullopt;
    return std::string(data);
}

inline bool UserKeyExists(const char* subKey)
{
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, subKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

inline void SetUserValue(const char* subKey, const char* name, const char* value)
{
    HKEY key = nullptr;
    DWORD disposition = 0;
    RegCreateKeyEx(HKEY_CURRENT_USER, subKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, &disposition);
    RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                  static_cast<DWORD>(std::char_traits<char>::length(value) + 1));
    RegCloseKey(key);
}

// A file of the Windows directory of the data root.
inline std::filesystem::path WindowsFile(const char* name) { return win32::DataFolder("windows") / name; }

// A file on a drive of the data root: DriveFile('c', "TEMP/X.TSC").
inline std::filesystem::path DriveFile(char drive, const std::string& relative)
{
    return win32::DataRoot() / "drives" / std::string(1, drive) / relative;
}

inline std::string ReadWhole(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

inline void WriteWhole(const std::filesystem::path& path, const std::string& bytes)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace station_test
