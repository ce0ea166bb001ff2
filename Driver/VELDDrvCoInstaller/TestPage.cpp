// The "Test" page: its device, the login and the hardware information.
#include "Driver/VELDDrvCoInstaller/TestPage.h"

#include <cstring>

#include "Driver/VELDDrvCoInstaller/ServiceCode.h"
#include "Driver/VELDDrvCoInstaller/ServiceTabs.h"
#include "Driver/VELDDrvCoInstaller/VELDDrvApi.h"

namespace velddrv {

namespace {

// Drives the test page over one device handle, which the page owns from its construction until its
// release. Before the login the commands are the page's own: the code check, the error reset and
// the hardware information. A matching code builds the service tabs once, and from then on
// OnCommand offers every command to them before its own switch. The names in this table are
// indexed by the device type number that the hardware information reports, so their order matters.
const char* const kDeviceTypes[] = {"Undefined", "Tandrel", "ecoKOR", "miraKOR", "Belvan", "rotaKOR"};

void SetItemText(ui::DialogContext& ctx, int id, const CString& text)
{
    if (ui::Window* item = ctx.Wnd() ? ctx.Wnd()->Item(id) : nullptr)
        item->SetText(text);
}

CString FixedText(const char* field, size_t size)
{
    // The field may fill its array without a closing zero, so the length is bounded by the array
    // size.
    return CString(std::string(field, strnlen(field, size)).c_str());
}

}  // namespace

TestPage::TestPage(HANDLE device) : ui::PropertyPageLogic(kTestTemplate, kTestTitle), device_(device) {}

TestPage::~TestPage()
{
    // Closes the handle only when OnRelease has not already done so.
    if (device_ != INVALID_HANDLE_VALUE)
        VELDDRV_Close(device_);
}

std::vector<std::string> TestPage::Tabs() const
{
    if (!serviceTabs_)
        return {"Login"};
    std::vector<std::string> tabs;
    for (const ServiceTabInfo& tab : kServiceTabs)
        tabs.push_back(tab.caption);
    return tabs;
}

BOOL TestPage::OnInitDialog(ui::DialogContext& ctx)
{
    // The selection is 0 before the login, which is the only valid index while Tabs() holds just
    // "Login".
    SetItemText(ctx, IDC_TEST_TABS, Tabs()[static_cast<size_t>(selected_)].c_str());
    return TRUE;
}

BOOL TestPage::OnCommand(ui::DialogContext& ctx, int id, int code)
{
    // The list is empty before the login. A tab that owns the id has the last word: its answer is
    // returned even when it is FALSE.
    for (auto& tab : tabs_)
        if (tab->Owns(id))
            return tab->OnCommand(ctx, id, code);
    if (code != BN_CLICKED)
        return FALSE;
    switch (id) {
    case IDC_LOGIN_LOGIN: Login(ctx); return TRUE;
    case IDC_LOGIN_QUIT_ERRORS: VELDDRV_SetError(device_, FALSE); return TRUE;
    case IDC_LOGIN_GET: ShowHardwareInfo(ctx); return TRUE;
    default: return FALSE;
    }
}

void TestPage::Login(ui::DialogContext& ctx)
{
    ui::Window* edit = ctx.Wnd() ? ctx.Wnd()->Item(IDC_LOGIN_CODE) : nullptr;
    if (!edit)
        return;
    CString typed = edit->Text();
    // The code goes no further than the check, and leaves the edit.
    const bool match = MatchServiceCode(typed);
    typed.Empty();
    edit->SetText("");
    // A second correct code changes nothing, so the tabs and what was typed into them are not
    // rebuilt.
    if (!match || serviceTabs_)
        return;
    serviceTabs_ = true;
    // The last index: with the 13 entries of kServiceTabs this is 12, "YKF".
    selected_ = static_cast<int>(std::size(kServiceTabs)) - 1;
    // The window replaces its tabs when the selection names a service tab.
    SetItemText(ctx, IDC_TEST_TABS, kServiceTabs[selected_].caption);
    // Built after the selection has changed, because each tab's OnInitDialog fills controls that
    // must already be in the window.
    tabs_ = MakeServiceTabs(device_);
    for (auto& tab : tabs_)
        tab->OnInitDialog(ctx);
}

void TestPage::ShowHardwareInfo(ui::DialogContext& ctx)
{
    _HardwareInfo info;
    // On failure the fields keep what they showed before.
    if (!VELDDRV_GetHardwareInfo(device_, &info))
        return;
    CString text;
    text.Format("0x%08X", info.unitId);
    SetItemText(ctx, IDC_INFO_UNIT_ID, text);
    SetItemText(ctx, IDC_INFO_FIRMWARE, FixedText(info.firmwareRevision, sizeof info.firmwareRevision));
    text.Format("0x%08X", info.deviceMask);
    SetItemText(ctx, IDC_INFO_DEVICE_MASK, text);
    text.Format("%u", info.serialNumber);
    SetItemText(ctx, IDC_INFO_SERIAL, text);
    // Types 0 to 5 have a name; a larger number shows "?" instead of reading past the table.
    SetItemText(ctx, IDC_INFO_DEVICE_TYPE,
                info.deviceType < std::size(kDeviceTypes) ? CString(kDeviceTypes[info.deviceType]) : CString("?"));
    text.Format("0x%08X", info.ifyUnitId);
    SetItemText(ctx, IDC_INFO_IFY_ID, text);
    SetItemText(ctx, IDC_INFO_YKF_REVISION, FixedText(info.ykfRevision, sizeof info.ykfRevision));
}

void TestPage::OnRelease(ui::PropertyPageContext*)
{
    if (device_ != INVALID_HANDLE_VALUE) {
        VELDDRV_Close(device_);
        // Marks the handle as gone, so that neither the destructor nor a second release closes it
        // again.
        device_ = INVALID_HANDLE_VALUE;
    }
}

}  // namespace velddrv
