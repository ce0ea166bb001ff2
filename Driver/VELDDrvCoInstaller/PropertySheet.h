// The property-sheet pages the co-installer hands to the Device Manager, without Qt: a page
// description (PROPSHEETPAGE) whose dialog procedure is the page's logic, its page handle
// (HPROPSHEETPAGE, an id of a win32 HandleTable), and the modal sheet of a set of pages shown
// through the property-sheet presenter (ui::DoModalSheet; the Qt host ui::PropertySheetHost).
// The pages' templates are the module kCoInstallerModule's, registered by VELDDrvCoInstallerQt.
// GUI thread for ShowPropertySheet; the handle table itself is safe from any thread.
#pragma once

#include "platform/kernel/setupapi/PropertyPageParams.h"
#include "platform/ui/PropertySheetPresenter.h"
#include "platform/win32/WinTypes.h"

namespace velddrv {

// The module whose templates the pages and dialogs of this library use.
inline constexpr char kCoInstallerModule[] = "VELDDrvCoInstaller";

inline constexpr DWORD PSP_DEFAULT = 0x0000;
inline constexpr DWORD PSP_USETITLE = 0x0008;
inline constexpr DWORD PSP_USECALLBACK = 0x0080;
inline constexpr UINT PSPCB_RELEASE = 1;
inline constexpr UINT PSPCB_CREATE = 2;

struct PROPSHEETPAGE;
// Called with PSPCB_CREATE when the page is made (0 refuses it) and PSPCB_RELEASE when it ends.
using LPFNPSPCALLBACK = UINT (*)(HWND window, UINT message, PROPSHEETPAGE* page);

struct PROPSHEETPAGE {
    DWORD dwSize = sizeof(PROPSHEETPAGE);
    DWORD dwFlags = PSP_DEFAULT;
    int pszTemplate = 0;                      // the dialog id
    const char* pszTitle = nullptr;           // the tab caption (PSP_USETITLE)
    ui::PropertyPageLogic* pfnDlgProc = nullptr;  // the page's logic, in place of a dialog procedure
    LPARAM lParam = 0;
    LPFNPSPCALLBACK pfnCallback = nullptr;    // PSP_USECALLBACK
};

// A page of the description (copied); null with ERROR_INVALID_PARAMETER when it has no logic or
// a wrong size, and null when its create callback refuses.
HPROPSHEETPAGE CreatePropertySheetPage(const PROPSHEETPAGE* page);
// Ends a page: its release callback runs once. FALSE for an unknown handle.
BOOL DestroyPropertySheetPage(HPROPSHEETPAGE page);
// The logic of a live page; null for an unknown handle.
ui::PropertyPageLogic* PageLogic(HPROPSHEETPAGE page);

// Shows the pages modally as one sheet (OK, Cancel, Apply) and ends them afterwards; the result
// of the sheet (IDOK, IDCANCEL), or -1 when a handle is unknown.
INT_PTR ShowPropertySheet(HWND parent, const char* caption, const HPROPSHEETPAGE* pages, DWORD count);

}  // namespace velddrv
