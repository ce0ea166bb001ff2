// What the settings store's tests share: the host's profile key, seeding and reading its values
// through the registry calls, a dump of the whole profile, and the store's groups by interface.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "testing/fwhost/FwFrameworkHost.h"
#include "platform/com/AtlBase.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/Registry.h"
#include "platform/win32/WinError.h"

namespace registryunittest {

constexpr const char* kProfileKey = "Software\\TarvoTest\\FwHost";

inline std::string SectionKey(const std::string& section)
{
    return std::string(kProfileKey) + "\\" + section;
}

inline void SeedDword(const std::string& section, const char* name, DWORD value)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, SectionKey(section).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                             &key, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueEx(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value)),
              ERROR_SUCCESS);
    RegCloseKey(key);
}

inline void SeedText(const std::string& section, const char* name, const std::string& text)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, SectionKey(section).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                             &key, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                            static_cast<DWORD>(text.size() + 1)),
              ERROR_SUCCESS);
    RegCloseKey(key);
}

// The value as "dword:N" or "sz:TEXT", "<none>" when missing.
inline std::string ReadValue(const std::string& section, const char* name)
{
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, SectionKey(section).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return "<none>";
    BYTE data[4096] = {};
    DWORD size = sizeof(data);
    DWORD type = 0;
    LONG status = RegQueryValueEx(key, name, nullptr, &type, data, &size);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS)
        return "<none>";
    if (type == REG_DWORD) {
        DWORD v = 0;
        std::memcpy(&v, data, sizeof(v));
        return "dword:" + std::to_string(static_cast<int32_t>(v));
    }
    return "sz:" + std::string(reinterpret_cast<const char*>(data));
}

inline int ReadVersion(const std::string& section)
{
    const std::string v = ReadValue(section, "Version");
    return v.rfind("dword:", 0) == 0 ? std::stoi(v.substr(6)) : -1;
}

// Every section of the profile with its values in creation order: one line per value,
// "[section] name = dword:N" or "[section] name = sz:TEXT".
inline std::string DumpProfile()
{
    std::string out;
    HKEY profile = nullptr;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, kProfileKey, 0, KEY_READ, &profile) != ERROR_SUCCESS)
        return out;
    for (DWORD k = 0;; ++k) {
        char section[256];
        DWORD length = sizeof(section);
        if (RegEnumKeyEx(profile, k, section, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        HKEY key = nullptr;
        RegOpenKeyEx(profile, section, 0, KEY_READ, &key);
        for (DWORD v = 0;; ++v) {
            char name[512];
            DWORD nameLength = sizeof(name);
            DWORD type = 0;
            BYTE data[4096] = {};
            DWORD size = sizeof(data);
            if (RegEnumValue(key, v, name, &nameLength, nullptr, &type, data, &size) != ERROR_SUCCESS)
                break;
            out += std::string("[") + section + "] " + name + " = ";
            if (type == REG_DWORD) {
                DWORD value = 0;
                std::memcpy(&value, data, sizeof(value));
                out += "dword:" + std::to_string(static_cast<int32_t>(value));
            } else {
                out += "sz:" + std::string(reinterpret_cast<const char*>(data));
            }
            out += "\n";
        }
        RegCloseKey(key);
    }
    RegCloseKey(profile);
    return out;
}

// A group of the host's store.
template <class Itf>
CComPtr<Itf> Group(FwFrameworkHost& host)
{
    CComPtr<Itf> group;
    EXPECT_EQ(host.settings->QueryInterface(com::IidOf<Itf>(), reinterpret_cast<void**>(&group)), S_OK);
    return group;
}

// The text of a BSTR as UTF-8, freeing it.
inline std::string Take(BSTR text)
{
    std::string out = text ? win32::Utf16ToUtf8(std::u16string_view(text, SysStringLen(text))) : std::string();
    SysFreeString(text);
    return out;
}

// The store's error number, or 0 when it holds none.
inline int ErrorOf(IUnknown* face)
{
    CComPtr<ITDError> errors;
    if (face->QueryInterface(IID_ITDError, reinterpret_cast<void**>(&errors)) != S_OK)
        return -1;
    int error = 0;
    return errors->GetError(&error) == S_OK ? error : 0;
}

}  // namespace registryunittest
