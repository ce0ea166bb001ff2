#include "platform/com/detail/RegistryText.h"

#include <vector>

#include "platform/win32/Registry.h"
#include "platform/win32/WinError.h"

namespace com::detail {

std::optional<std::string> ReadRegistryText(HKEY root, const std::string& path, const char* valueName)
{
    HKEY key = nullptr;
    if (RegOpenKeyEx(root, path.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return std::nullopt;
    DWORD type = 0;
    DWORD size = 0;
    std::optional<std::string> text;
    if (RegQueryValueEx(key, valueName, nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
        (type == REG_SZ || type == REG_EXPAND_SZ)) {
        std::vector<BYTE> bytes(size + 1);
        DWORD read = size;
        if (RegQueryValueEx(key, valueName, nullptr, &type, bytes.data(), &read) == ERROR_SUCCESS) {
            std::string value(reinterpret_cast<const char*>(bytes.data()), read);
            while (!value.empty() && value.back() == '\0')
                value.pop_back();
            text = std::move(value);
        }
    }
    RegCloseKey(key);
    return text;
}

LONG WriteRegistryText(HKEY root, const std::string& path, const char* valueName, const std::string& text)
{
    HKEY key = nullptr;
    LONG status = RegCreateKeyEx(root, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &key,
                                 nullptr);
    if (status != ERROR_SUCCESS)
        return status;
    status = RegSetValueEx(key, valueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                           static_cast<DWORD>(text.size() + 1));
    RegCloseKey(key);
    return status;
}

LONG DeleteRegistryTree(HKEY root, const std::string& path)
{
    LONG status = RegDeleteTree(root, path.c_str());
    return status == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : status;
}

bool RegistryKeyIsEmpty(HKEY root, const std::string& path)
{
    HKEY key = nullptr;
    if (RegOpenKeyEx(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    DWORD subKeys = 0;
    LONG status = RegQueryInfoKey(key, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, nullptr, nullptr,
                                  nullptr, nullptr, nullptr);
    RegCloseKey(key);
    return status == ERROR_SUCCESS && subKeys == 0;
}

}  // namespace com::detail
