// The "Test" page of a board's properties (dialog 114), a service tool over the board's own
// device interface, opened when the page is made and closed when it is released. At first its
// tab control holds the single tab "Login" (dialog 123): the hardware information ("&Get"),
// "&Quit Errors" and the service code ("Enter code:", "&Login"). The service code (ServiceCode.h)
// replaces it with the service tabs and selects the last; any other code changes nothing. The
// typed code is cleared from its edit after every try and kept nowhere. The service tabs'
// controls live in the page's window; their commands go to the tab that owns the id
// (ServiceTabs.h). GUI thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Driver/VELDDrvCoInstaller/ServiceTab.h"
#include "platform/ui/PropertySheetPresenter.h"
#include "platform/win32/WinTypes.h"

namespace velddrv {

inline constexpr int kTestTemplate = 114;
inline constexpr char kTestTitle[] = "Test";  // string 108
inline constexpr int kLoginTemplate = 123;

// The service tabs, in order, with their dialogs.
struct ServiceTabInfo {
    const char* caption;
    int templateId;
};
inline constexpr ServiceTabInfo kServiceTabs[] = {
    {"General", 116}, {"Basic", 117},  {"IO", 118},  {"OutputStatus", 120}, {"GVL", 115},
    {"OKS", 121},     {"TQD", 119},    {"Simmer", 122}, {"RXA", 124},       {"Axis", 125},
    {"Drum", 131},    {"Channel control", 126}, {"YKF", 128},
};

enum TestControl : int {
    IDC_TEST_TABS = 1100,      // the tab control; its text is the caption of the selected tab
    IDC_LOGIN_GET = 1110,      // "&Get"
    IDC_LOGIN_QUIT_ERRORS,     // "&Quit Errors"
    IDC_LOGIN_CODE,            // "Enter code:"
    IDC_LOGIN_LOGIN,           // "&Login"
    IDC_INFO_UNIT_ID = 1120,   // the hardware information: RXA/TQD id, firmware revision,
    IDC_INFO_FIRMWARE,         // device mask, serial number, device type, IFY id, YKF revision
    IDC_INFO_DEVICE_MASK,
    IDC_INFO_SERIAL,
    IDC_INFO_DEVICE_TYPE,
    IDC_INFO_IFY_ID,
    IDC_INFO_YKF_REVISION,
};

class TestPage : public ui::PropertyPageLogic {
public:
    // Takes the open device (INVALID_HANDLE_VALUE when it could not be opened).
    explicit TestPage(HANDLE device);
    ~TestPage() override;

    HANDLE Device() const { return device_; }
    // The captions of the tabs the page shows now, and the selected one.
    std::vector<std::string> Tabs() const;
    int SelectedTab() const { return selected_; }
    bool ServiceTabsOpen() const { return serviceTabs_; }
    // The logic of the service tab at `index` of kServiceTabs; null before the login.
    ServiceTab* Tab(size_t index) const { return index < tabs_.size() ? tabs_[index].get() : nullptr; }

    BOOL OnInitDialog(ui::DialogContext& ctx) override;
    BOOL OnCommand(ui::DialogContext& ctx, int id, int code) override;
    void OnRelease(ui::PropertyPageContext* ctx) override;

private:
    void Login(ui::DialogContext& ctx);
    void ShowHardwareInfo(ui::DialogContext& ctx);

    HANDLE device_;
    std::vector<std::unique_ptr<ServiceTab>> tabs_;
    bool serviceTabs_ = false;
    int selected_ = 0;
};

}  // namespace velddrv
