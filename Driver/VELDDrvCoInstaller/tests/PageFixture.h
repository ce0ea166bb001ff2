// What the page tests share: the settings page's controls as a fake window tree (the ids and
// classes the Qt builder gives them), and the hardware key of a test bed's board.
#pragma once

#include <string>

#include "Driver/VELDDrvCoInstaller/SettingsPage.h"
#include "Driver/VELDDrvCoInstaller/TestPage.h"
#include "platform/win32/Registry.h"
#include "platform/win32/WinError.h"
#include "testing/FakeWindow.h"
#include "testing/kernel/KernelTestBed.h"

namespace velddrv_test {

inline void AddSettingsControls(testing_support::FakeWindow& page)
{
    using namespace velddrv;
    for (int id = IDC_BOARD_PZJ; id <= IDC_BOARD_LOGIO; ++id)
        page.Add(id, "Button");
    for (int id = IDC_UNIT_IPG; id <= IDC_UNIT_COM; ++id)
        page.Add(id, "Button");
    for (int id = IDC_OUTPUT_RXA; id <= IDC_OUTPUT_NONE; ++id)
        page.Add(id, "Button");
    for (int id = IDC_CHANNEL_OFF; id <= IDC_CHANNEL_YKF; ++id)
        page.Add(id, "Button");
    page.Add(IDC_CHANNEL_COM, "Edit");
    for (int i = 0; i < 8; ++i) {
        page.Add(IDC_INVERT_FIRST + i, "Button");
        page.Add(IDC_DISABLE_FIRST + i, "Button");
    }
    for (int id = IDC_ENABLE_TRIMMODE; id <= IDC_INVERT_FASTSLOW; ++id)
        page.Add(id, "Button");
    page.Add(IDC_SREC_FILE, "Edit");
    page.Add(IDC_SREC_LOAD, "Button", "&Load");
}

inline void AddLoginControls(testing_support::FakeWindow& page)
{
    using namespace velddrv;
    page.Add(IDC_TEST_TABS, "SysTabControl32");
    page.Add(IDC_LOGIN_GET, "Button", "&Get");
    page.Add(IDC_LOGIN_QUIT_ERRORS, "Button", "&Quit Errors");
    page.Add(IDC_LOGIN_CODE, "Edit");
    page.Add(IDC_LOGIN_LOGIN, "Button", "&Login");
    for (int id = IDC_INFO_UNIT_ID; id <= IDC_INFO_YKF_REVISION; ++id)
        page.Add(id, "Edit");
}

// The open hardware key of board `board` (all access); null when it cannot be opened.
inline HKEY OpenHardwareKey(size_t board)
{
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, testing_support::HardwareKeyPath(board).c_str(), 0, KEY_ALL_ACCESS, &key) !=
        ERROR_SUCCESS)
        return nullptr;
    return key;
}

struct StoredValue {
    DWORD type = 0;
    std::vector<BYTE> data;
};

inline StoredValue ReadValue(size_t board, const char* name)
{
    StoredValue value;
    HKEY key = OpenHardwareKey(board);
    if (!key)
        return value;
    DWORD size = 0;
    if (RegQueryValueEx(key, name, nullptr, &value.type, nullptr, &size) == ERROR_SUCCESS) {
        value.data.resize(size);
        RegQueryValueEx(key, name, nullptr, &value.type, value.data.data(), &size);
    }
    RegCloseKey(key);
    return value;
}

}  // namespace velddrv_test
