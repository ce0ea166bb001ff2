/*
 * Reads, writes and deletes registry texts, turning the C-style calls into optional strings and
 * status codes. Each function that takes a path opens its own key and closes it before returning,
 * while ReadKeyText leaves the caller's key open. Stored texts carry a terminating zero, which
 * writing adds and reading strips.
 */
#include "platform/com/detail/RegistryText.h"

#include <vector>

#include "platform/win32/Registry.h"
#include "platform/win32/WinError.h"

namespace com::detail {

std::optional<std::string> ReadKeyText(HKEY key, const char* valueName)
{
    BYTE first[256];
    std::vector<BYTE> larger;
    BYTE* data = first;
    DWORD room = sizeof first;
    // A longer text is read again with the size the query reported; that size may change in
    // between (another process may write the value), so a few attempts are made.
    for (int attempt = 0; attempt < 4; ++attempt) {
        DWORD type = 0;
        // The query overwrites this with the value's size, so each attempt starts again from the
        // buffer's real capacity.
        DWORD read = room;
        LONG status = RegQueryValueEx(key, valueName, nullptr, &type, data, &read);
        // Tested before the status, so a long value that is not text is refused without growing
        // the buffer.
        if (type != REG_SZ && type != REG_EXPAND_SZ)
            return std::nullopt;
        if (status == ERROR_MORE_DATA) {
            // A 300-byte text fails against the 256-byte buffer, which reports 300; the second
            // attempt then offers 300 of the 301 bytes allocated here.
            larger.assign(static_cast<size_t>(read) + 1, 0);
            data = larger.data();
            room = read;
            continue;
        }
        if (status != ERROR_SUCCESS)
            return std::nullopt;
        std::string value(reinterpret_cast<const char*>(data), read);
        // The size read includes any stored terminator: "abc" kept as 4 bytes returns 3
        // characters, and a lone zero gives an empty string, not nullopt.
        while (!value.empty() && value.back() == '\0')
            value.pop_back();
        return value;
    }
    return std::nullopt;
}

std::optional<std::string> ReadRegistryText(HKEY root, const std::string& path, const char* valueName)
{
    HKEY key = nullptr;
    if (RegOpenKeyEx(root, path.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return std::nullopt;
    std::optional<std::string> text = ReadKeyText(key, valueName);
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
    // Only subkeys are counted, so a key that still holds values passes as empty; a key that
    // cannot be opened or queried does not.
    DWORD subKeys = 0;
    LONG status = RegQueryInfoKey(key, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, nullptr, nullptr,
                                  nullptr, nullptr, nullptr);
    RegCloseKey(key);
    return status == ERROR_SUCCESS && subKeys == 0;
}

}  // namespace com::detail
