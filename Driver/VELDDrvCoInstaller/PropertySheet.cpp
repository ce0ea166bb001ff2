// Page handles and the modal sheet.
#include "Driver/VELDDrvCoInstaller/PropertySheet.h"

#include <memory>
#include <vector>

#include "platform/win32/HandleTable.h"
#include "platform/win32/LastError.h"
#include "platform/win32/WinError.h"

namespace velddrv {

namespace {

struct Page {
    PROPSHEETPAGE description;
};

// The table is created at its first use, so it does not depend on the order of static
// initialisation.
win32::HandleTable<Page>& Pages()
{
    static win32::HandleTable<Page> table;
    return table;
}

// Reverses the conversion at the end of CreatePropertySheetPage: a handle is a table id in pointer
// form, not an address, and must not be dereferenced.
uint32_t IdOf(HPROPSHEETPAGE page) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(page)); }

}  // namespace

HPROPSHEETPAGE CreatePropertySheetPage(const PROPSHEETPAGE* page)
{
    if (!page || page->dwSize != sizeof(PROPSHEETPAGE) || !page->pfnDlgProc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto made = std::make_shared<Page>(Page{*page});
    // The callback gets the stored copy, not the caller's structure. A refusal comes before the
    // page enters the table, so no handle or release call follows.
    if ((made->description.dwFlags & PSP_USECALLBACK) && made->description.pfnCallback &&
        made->description.pfnCallback(nullptr, PSPCB_CREATE, &made->description) == 0)
        return nullptr;
    const uint32_t id = Pages().Add(made);
    if (id == 0) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    return reinterpret_cast<HPROPSHEETPAGE>(static_cast<uintptr_t>(id));
}

BOOL DestroyPropertySheetPage(HPROPSHEETPAGE page)
{
    // Removing the entry first makes a second call fail with ERROR_INVALID_HANDLE, so the release
    // callback cannot run twice. `found` keeps the description alive during the callback.
    auto found = Pages().Remove(IdOf(page));
    if (!found) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if ((found->description.dwFlags & PSP_USECALLBACK) && found->description.pfnCallback)
        found->description.pfnCallback(nullptr, PSPCB_RELEASE, &found->description);
    return TRUE;
}

ui::PropertyPageLogic* PageLogic(HPROPSHEETPAGE page)
{
    auto found = Pages().Find(IdOf(page));
    return found ? found->description.pfnDlgProc : nullptr;
}

INT_PTR ShowPropertySheet(HWND parent, const char* caption, const HPROPSHEETPAGE* pages, DWORD count)
{
    ui::PropertySheetLogic sheet(caption ? caption : "");
    for (DWORD i = 0; i < count; ++i) {
        ui::PropertyPageLogic* logic = pages ? PageLogic(pages[i]) : nullptr;
        // One unknown handle ends the call before anything is shown. No page is destroyed on this
        // path, so the caller still owns them all.
        if (!logic) {
            SetLastError(ERROR_INVALID_HANDLE);
            return -1;
        }
        sheet.AddPage(logic);
    }
    const INT_PTR result = ui::DoModalSheet(kCoInstallerModule, sheet, parent);
    // The sheet owns the pages it was given: they end with it.
    for (DWORD i = 0; i < count; ++i)
        DestroyPropertySheetPage(pages[i]);
    return result;
}

}  // namespace velddrv
