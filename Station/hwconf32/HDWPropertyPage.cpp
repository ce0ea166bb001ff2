// The page base of the setup sheet and the sheet's logic.
#include "Station/hwconf32/HDWPropertyPage.h"

#include "Station/StationUIBase/INIData.h"
#include "Station/hwconf32/Hwconf32.h"
#include "Station/hwconf32/InstallPropertySheet.h"
#include "Station/hwconf32/Setup.h"
#include "Station/hwconf32/detail/Library.h"
#include "Station/hwconf32/SheetTemplates.h"
#include "Station/hwconf32/detail/SetupState.h"
#include "Station/hwconf32/detail/Sheet.h"
#include "platform/helpkit/HelpKit32.h"
#include "platform/win32/KeyState.h"

namespace {

// Runs the tabbed setup dialog: pages find their settings store and each other's windows through
// the sheet, and the sheet turns button commands into saving and installing. AddPage gives a page
// the back pointer that SetupStore and FirstPageWindow follow. OK and Apply first pull the active
// page's controls into the store and run the install routine only if that succeeds.
constexpr int kEmulationLabel = 1072;

}  // namespace

CHDWPropertyPage::CHDWPropertyPage(int templateId, LPCTSTR caption) : ui::PropertyPageLogic(templateId, caption) {}

CSetup& CHDWPropertyPage::SetupStore() const
{
    // FirstPage is null when page 0 is not a CSetup, so a page outside such a sheet still gets a
    // usable store from the library.
    if (m_pSheet != nullptr && m_pSheet->FirstPage() != nullptr)
        return *m_pSheet->FirstPage();
    return hwconf32::Store();
}

ui::Window* CHDWPropertyPage::FirstPageWindow(ui::Window* own) const
{
    if (m_pSheet != nullptr && m_pSheet->Context() != nullptr) {
        if (ui::PropertyPageContext* first = m_pSheet->Context()->Page(0))
            return first->Wnd();
    }
    return own;
}

BOOL CHDWPropertyPage::OnSetActive(ui::PropertyPageContext& ctx)
{
    ui::Window* page = ctx.Wnd();
    if (ui::Window* first = FirstPageWindow(page)) {
        if (ui::Window* label = first->Item(kEmulationLabel)) {
            CString text = hwconf32::LibraryString(hwconf32::kStringEmulationIs);
            text += HDWSETUP_IsEmulation() == 1 ? " ON" : " OFF";
            label->SetText(text);
        }
    }
    // Controls are only enabled here, never disabled, so modes up to 3 leave the page as it was.
    if (hwconf32::ValidOperatorMode(SetupStore().m_OPMode.GetInt()) > 3)
        HELPER_EnableAllChildWindows(ui::HandleOf(page), TRUE);
    const CString lastShown = hwconf32::GetLastShownDevice();
    // The name is remembered before the reload; coming back to the page with the same device skips
    // UpdateData and keeps what the controls show.
    if (lastShown != m_strDevice) {
        m_strDevice = lastShown;
        ctx.UpdateData(FALSE);
    }
    return TRUE;
}

CInstallPropertySheet::CInstallPropertySheet()
    : ui::PropertySheetLogic(hwconf32::LibraryString(hwconf32::kStringSheetCaption))
{
}

void CInstallPropertySheet::AddPage(CHDWPropertyPage* page)
{
    // Without this pointer the page would bind to the library's store object and could not reach
    // the first page's window.
    page->SetSheet(this);
    ui::PropertySheetLogic::AddPage(page);
}

CSetup* CInstallPropertySheet::FirstPage() const { return dynamic_cast<CSetup*>(GetPage(0)); }

BOOL CInstallPropertySheet::OnInitDialog(ui::PropertySheetContext& ctx)
{
    m_pContext = &ctx;
    // A property sheet normally keeps Apply grey until a page reports a change; here it can be
    // pressed from the start.
    if (ui::Window* apply = ctx.Wnd()->Item(ID_APPLY_NOW))
        apply->Enable(TRUE);
    return TRUE;
}

BOOL CInstallPropertySheet::SaveActivePage(ui::PropertySheetContext& ctx)
{
    ui::PropertyPageContext* page = ctx.Page(ctx.GetActiveIndex());
    // A missing page context counts as saved, so only a failed exchange stops OK or Apply.
    return page == nullptr || page->UpdateData(TRUE);
}

BOOL CInstallPropertySheet::OnCommand(ui::PropertySheetContext& ctx, int id)
{
    m_pContext = &ctx;
    switch (id) {
    case IDOK:
        if (SaveActivePage(ctx)) {
            hwconf32::RunInstall(*this);
            ctx.EndDialog(IDOK);
        }
        return TRUE;
    case ID_APPLY_NOW:
        if (SaveActivePage(ctx)) {
            // The left Ctrl key toggled on writes every live profile entry of the library.
            if ((GetKeyState(VK_LCONTROL) & 0x0001) != 0)
                CINIManager::WriteAll();
            hwconf32::RunInstall(*this);
        }
        return TRUE;
    case hwconf32::kInstallCommand:
        // Unlike OK, this branch calls neither SaveActivePage nor RunInstall; the flag is what
        // tells the two endings apart, as both end with IDOK.
        m_nInstall = 1;
        ctx.EndDialog(IDOK);
        return TRUE;
    default:
        return FALSE;
    }
}
