// The default copy: every section of HKCU\Software\TarvoTrv\DefaultSettings into the store's
// section of the same name under ...\Settings, in enumeration (creation) order.
#include <algorithm>
#include <string>
#include <vector>

#include "Station/hwconf32/Hwconf32.h"
#include "Station/hwconf32/detail/Library.h"
#include "platform/win32/Path.h"
#include "platform/win32/Registry.h"
#include "platform/win32/WinError.h"

namespace {

constexpr const char* kDefaultsKey = "Software\\TarvoTrv\\DefaultSettings\\";
constexpr const char* kSettingsKey = "Software\\TarvoTrv\\Settings\\";

// Closes a key when it goes.
class OpenKey {
public:
    OpenKey() = default;
    ~OpenKey()
    {
        if (key_ != nullptr)
            RegCloseKey(key_);
    }
    OpenKey(const OpenKey&) = delete;
    OpenKey& operator=(const OpenKey&) = delete;

    // Opens HKCU\<path>, creating what is missing.
    bool Create(const std::string& path)
    {
        return RegCreateKeyEx(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key_,
                              nullptr) == ERROR_SUCCESS;
    }
    HKEY Get() const { return key_; }

private:
    HKEY key_ = nullptr;
};

// Whether the section asks for overwrite mode: its "Overwrite" value reads (10 bytes at most)
// and starts with '1'. Overwrite mode is taken at once: the value becomes "0".
bool TakeOverwrite(HKEY section)
{
    char overwrite[10] = {};
    DWORD size = sizeof overwrite;
    if (RegQueryValueEx(section, "Overwrite", nullptr, nullptr, reinterpret_cast<BYTE*>(overwrite), &size) !=
            ERROR_SUCCESS ||
        size == 0 || overwrite[0] != '1')
        return false;
    RegSetValueEx(section, "Overwrite", 0, REG_SZ, reinterpret_cast<const BYTE*>("0"), 2);
    return true;
}

// One value of an enumeration, name and data of any length; false after the last one or when
// the key cannot be read.
bool EnumValue(HKEY key, DWORD index, std::string& name, DWORD& type, std::vector<BYTE>& data)
{
    std::vector<char> nameBuffer(256);
    if (data.size() < 256)
        data.resize(256);
    for (;;) {
        DWORD nameLength = static_cast<DWORD>(nameBuffer.size());
        DWORD dataSize = static_cast<DWORD>(data.size());
        const LSTATUS status =
            RegEnumValue(key, index, nameBuffer.data(), &nameLength, nullptr, &type, data.data(), &dataSize);
        if (status == ERROR_SUCCESS) {
            name.assign(nameBuffer.data(), nameLength);
            data.resize(dataSize);
            return true;
        }
        if (status != ERROR_MORE_DATA)
            return false;
        // The lengths the key needs, then once more.
        DWORD maxName = 0;
        DWORD maxData = 0;
        if (RegQueryInfoKey(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &maxName, &maxData,
                            nullptr, nullptr) != ERROR_SUCCESS)
            return false;
        if (maxName + 1 <= nameBuffer.size() && maxData <= data.size())
            return false;  // the key changed under the enumeration
        nameBuffer.resize(std::max<size_t>(nameBuffer.size(), maxName + 1));
        data.resize(std::max<size_t>(data.size(), maxData));
    }
}

void CopySection(const std::string& section)
{
    OpenKey source;
    if (!source.Create(kDefaultsKey + section))
        return;
    const bool overwrite = TakeOverwrite(source.Get());
    // The store's section is made even for a default section without values.
    OpenKey target;
    if (!target.Create(kSettingsKey + section))
        return;
    std::string name;
    DWORD type = 0;
    std::vector<BYTE> data;
    for (DWORD index = 0; EnumValue(source.Get(), index, name, type, data); ++index) {
        if (type != REG_SZ || win32::NamesEqualNoCase(name, "Overwrite"))
            continue;
        // A value that exists is kept outside overwrite mode, whatever its length or type.
        const bool exists = RegQueryValueEx(target.Get(), name.c_str(), nullptr, nullptr, nullptr, nullptr) ==
                            ERROR_SUCCESS;
        if (exists && !overwrite)
            continue;
        std::string text(reinterpret_cast<const char*>(data.data()), data.size());
        text.resize(text.find('\0') == std::string::npos ? text.size() : text.find('\0'));
        if (RegSetValueEx(target.Get(), name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                          static_cast<DWORD>(text.size() + 1)) != ERROR_SUCCESS)
            hwconf32::Log(8, "HWCONF32: the registry refused the default value Settings\\%s\\%s\n", section.c_str(),
                          name.c_str());
    }
}

}  // namespace

extern "C" {

void HDWSETUP_InitDefaultList()
{
    HWCONF32_ENTER();
    hwconf32::Log(1, "CSetup::InitDefaultList() \n");
    OpenKey defaults;
    if (!defaults.Create(kDefaultsKey))
        return;
    char name[256];
    for (DWORD index = 0;; ++index) {
        DWORD length = sizeof name;
        if (RegEnumKeyEx(defaults.Get(), index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        CopySection(std::string(name, length));
    }
}

}  // extern "C"
