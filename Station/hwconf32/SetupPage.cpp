// CSetup as the setup sheet's first page: its start, the exchange of the store's own entries
// and its commands.
#include <algorithm>
#include <string>
#include <vector>

#include "Station/StationUIBase/INIData.h"
#include "Station/hwconf32/Hwconf32.h"
#include "Station/hwconf32/OperatorMode.h"
#include "Station/hwconf32/PageExchange.h"
#include "Station/hwconf32/Setup.h"
#include "Station/hwconf32/SheetTemplates.h"
#include "Station/hwconf32/detail/Library.h"
#include "Station/hwconf32/detail/SetupState.h"
#include "Station/hwconf32/detail/Sheet.h"
#include "Station/trverr32/Trverr32.h"
#include "platform/helpkit/HelpKit32.h"
#include "platform/hwview/HwView32.h"
#include "platform/ports/Rtime32.h"
#include "platform/ui/WaitCursor.h"
#include "platform/win32/Registry.h"
#include "platform/win32/WinError.h"

namespace {

enum : int {
    kDeviceList = 1003,
    kResetDelay = 1038,
    kLanguageList = 1040,
    kMillimetre = 1041,
    kInch = 1042,
    kDpi = 1043,
    kDpmm = 1044,
    kChangeMode = 1046,
    kPrintReport = 1095,
    kMachineName = 1096,
    kMinimalLength = 1097,
};

constexpr int kEntryPrintReport = 127;
constexpr int kEntryMinLength = 128;
constexpr int kEntryMachineName = 129;
constexpr const char* kVersionText = " - Version: ";

// The language names by language number.
constexpr const char* kLanguageNames[] = {"English", "German", "French", "Italian", "Spanish"};

// The section names of the default tree but the global one, sorted without case as the device
// list shows them.
std::vector<CString> DeviceSections()
{
    std::vector<CString> names;
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\TarvoTrv\\DefaultSettings", 0, KEY_READ, &key) != ERROR_SUCCESS)
        return names;
    for (DWORD index = 0;; ++index) {
        char name[256];
        DWORD length = sizeof name;
        if (RegEnumKeyEx(key, index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        if (CString(name).CompareNoCase(hwconf32::kGlobalSection) != 0)
            names.emplace_back(name);
    }
    RegCloseKey(key);
    std::stable_sort(names.begin(), names.end(),
                     [](const CString& a, const CString& b) { return a.CompareNoCase(b) < 0; });
    return names;
}

// One of the store's own entries by the control's window class: a button's check state as a
// number, a combo box's item of exactly the entry's text, any other control's text.
void ExchangeMember(CDataExchange* pDX, int id, CINIData& entry)
{
    ui::Window* control = pDX->PrepareCtrl(id);
    if (control == nullptr)
        return;
    const CString className = control->ClassName();
    if (className.CompareNoCase("Button") == 0) {
        if (pDX->m_bSaveAndValidate)
            entry.SetInt(control->GetCheck() == 1 ? 1 : 0);
        else
            control->SetCheck(entry.GetInt());
    } else if (className.CompareNoCase("ComboBox") == 0) {
        if (pDX->m_bSaveAndValidate) {
            // An empty list has no text to take: the entry stays as it is.
            if (control->GetCount() > 0)
                entry.SetString(control->Text());
        } else {
            const int item = hwconf32::FindExactItem(control, entry.GetString());
            if (item >= 0)
                control->SetCurSel(item);
        }
    } else if (pDX->m_bSaveAndValidate) {
        entry.SetString(control->Text());
    } else {
        control->SetText(entry.GetString());
    }
}

// The language list: the stored number (above 4 counts as 0) selects the item of its name.
void ExchangeLanguage(CDataExchange* pDX, CINIData& language)
{
    ui::Window* list = pDX->PrepareCtrl(kLanguageList);
    if (list == nullptr)
        return;
    if (pDX->m_bSaveAndValidate) {
        const int selected = std::max(list->GetCurSel(), 0);
        const CString name = list->GetLBText(selected);
        int number = 0;
        for (int i = 0; i < static_cast<int>(std::size(kLanguageNames)); ++i) {
            if (name == kLanguageNames[i])
                number = i;
        }
        language.SetInt(number);
        return;
    }
    int number = language.GetInt();
    if (number > 4 || number < 0)
        number = 0;
    const int item = hwconf32::FindExactItem(list, kLanguageNames[number]);
    list->SetCurSel(item >= 0 ? item : 0);
}

void SetText(ui::Window* page, int id, LPCTSTR text)
{
    if (ui::Window* control = page->Item(id))
        control->SetText(text);
}

void SetCheck(ui::Window* page, int id, int state)
{
    if (ui::Window* control = page->Item(id))
        control->SetCheck(state);
}

}  // namespace

void CSetup::TakeDevice(ui::Window* page)
{
    ui::Window* list = page->Item(kDeviceList);
    // With no device to choose from, the device stays as it is.
    if (list == nullptr || list->GetCount() == 0)
        return;
    const int selected = list->GetCurSel();
    m_Device.SetString(list->GetLBText(selected >= 0 ? selected : 0));
}

BOOL CSetup::OnInitDialog(ui::DialogContext& ctx)
{
    ui::Window* page = ctx.Wnd();
    hwconf32::Log(1, "CSetup::OnInitDialog() begin \n");
    ui::BeginWaitCursor();
    HDWSETUP_InitDefaultList();

    if (ui::Window* list = page->Item(kDeviceList)) {
        list->ResetContent();
        for (const CString& name : DeviceSections())
            list->AddString(name);
    }
    const bool millimetre = m_Measure.GetInt() == 1;
    SetCheck(page, millimetre ? kMillimetre : kInch, 1);
    const bool dpmm = m_Resolution.GetInt() == 1;
    SetCheck(page, dpmm ? kDpmm : kDpi, 1);

    ctx.UpdateData(FALSE);
    page->Center();
    ui::SetModified(ctx);
    TRVERROR_SetLanguage(0);

    TakeDevice(page);
    CString version;
    version.Format("%0.2f/%02d", 5.0, 0);
    page->SetText(page->Text() + kVersionText + version);
    HELPER_CenterWindow(ui::HandleOf(page));

    if (ui::Window* list = page->Item(kLanguageList)) {
        list->ResetContent();
        m_AvailLanguages.ReadProfile();
        const std::string names = m_AvailLanguages.GetString();
        size_t start = 0;
        while (start <= names.size()) {
            const size_t end = std::min(names.find(';', start), names.size());
            if (end > start)
                list->AddString(names.substr(start, end - start).c_str());
            start = end + 1;
        }
        // The list is filled after the load above: its selection is loaded now.
        ui::UpdateData([this](CDataExchange* pDX) { ExchangeLanguage(pDX, m_Language); }, page, FALSE);
    }

    SetCheck(page, kPrintReport, hwconf32::TruncateToInt(HDWSETUP_GetSetupValue(kEntryPrintReport)));
    char machineName[256] = {};
    HDWSETUP_GetSetupValueEx(kEntryMachineName, machineName, sizeof machineName);
    SetText(page, kMachineName, machineName);
    CString minimalLength;
    minimalLength.Format("%.3lf", HDWSETUP_GetSetupValue(kEntryMinLength));
    SetText(page, kMinimalLength, minimalLength);

    // The controls hold the device's values now: the first activation need not load them again
    // (it would put back the stored texts over the formatted ones above).
    m_strDevice = hwconf32::GetLastShownDevice();
    ui::EndWaitCursor();
    hwconf32::Log(1, "CSetup::OnInitDialog() end \n");
    return TRUE;
}

void CSetup::DoDataExchange(CDataExchange* pDX)
{
    ExchangeMember(pDX, kDeviceList, m_Device);
    ExchangeLanguage(pDX, m_Language);
    ExchangeMember(pDX, kMillimetre, m_Measure);
    ExchangeMember(pDX, kDpmm, m_Resolution);
    ExchangeMember(pDX, kPrintReport, m_PrintReport);
    ExchangeMember(pDX, kMachineName, m_MachineNameForPrintReport);
    ExchangeMember(pDX, kMinimalLength, m_MinLengthForPrintReportMm);
}

BOOL CSetup::OnCommand(ui::DialogContext& ctx, int id, int code)
{
    ui::Window* page = ctx.Wnd();
    if (id == kDeviceList && code == CBN_SELCHANGE) {
        TakeDevice(page);
        ctx.UpdateData(TRUE);
        hwconf32::SetLastShownDevice(CurrentDeviceName());
        BuildEntryTable();
        return TRUE;
    }
    if (code != BN_CLICKED)
        return FALSE;
    if (id == kResetDelay) {
        HDWGUI_ShowStatusBox(3011);
        CString delay;
        delay.Format("%u", static_cast<unsigned>(REALTIME_InitDelay(0)));
        m_Delay.SetString(delay);
        HDWGUI_HideStatusBox();
        return TRUE;
    }
    if (id == kChangeMode) {
        COperatorMode dialog(HDWSETUP_GetOperatorMode());
        ui::DoModal(hwconf32::kSheetModule, hwconf32::kTemplateOperatorMode, dialog, ui::HandleOf(page));
        hwconf32::TakeOperatorMode(dialog, *this);
        return TRUE;
    }
    return FALSE;
}
