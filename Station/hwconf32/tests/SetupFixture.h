// Test fixture of the setup store's inner tests: the store objects live in this test program,
// whose application object is the library's own (registry key "TarvoTrv", taken when the
// library starts at its first export call). Each test starts with the library started, as
// after a program's first call, without a store object, with the write-back switch on and the
// module folder unchanged, and reads and writes the registry of its own data root directly to
// see what the store did.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "Station/hwconf32/Hwconf32.h"
#include "Station/StationUIBase/tests/ProfileFiles.h"
#include "Station/hwconf32/Setup.h"
#include "Station/hwconf32/detail/SetupState.h"
#include "platform/helpkit/HelpKit32.h"

namespace hwconf32_test {

inline std::string SettingsKey(const std::string& section) { return "Software\\TarvoTrv\\Settings\\" + section; }

// The REG_SZ text of Settings\<section>\<name>, or "<missing>".
inline std::string Stored(const std::string& section, const char* name)
{
    return station_test::UserValue(SettingsKey(section).c_str(), name).value_or("<missing>");
}

inline void Store(const std::string& section, const char* name, const char* text)
{
    station_test::SetUserValue(SettingsKey(section).c_str(), name, text);
}

// The type of a registry value, 0 when it is missing.
inline DWORD StoredType(const std::string& key, const char* name)
{
    HKEY open = nullptr;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &open) != ERROR_SUCCESS)
        return 0;
    DWORD type = 0;
    const LSTATUS status = RegQueryValueEx(open, name, nullptr, &type, nullptr, nullptr);
    RegCloseKey(open);
    return status == ERROR_SUCCESS ? type : 0;
}

class SetupTest : public testing::Test {
protected:
    // The tests reach the library's inner parts directly, which a program reaches only through
    // an export that has started the library.
    SetupTest() { HDWSETUP_InitDLL(); }
    ~SetupTest() override
    {
        hwconf32::DeleteStore();
        hwconf32::SetWriteBackSwitch(TRUE);
        helpkit::SetModuleFolderForTests(nullptr);
    }
};

}  // namespace hwconf32_test
