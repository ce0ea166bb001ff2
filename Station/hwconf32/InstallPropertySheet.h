// CInstallPropertySheet: the logic of the setup sheet "Tarvo Quenlar Device settings" (string 1
// of the library). Its pages are added in the order of the sheet; the first is the store object
// while the sheet runs. Commands: OK saves the active page, runs the install routine and ends
// the sheet with OK; Apply (12321) saves the active page, writes every live profile entry of the
// library when the left Ctrl key is toggled on, and runs the install routine; Install (1010)
// sets the install flag and ends the sheet with OK. User-interface thread only.
#pragma once

#include "Station/hwconf32/HDWPropertyPage.h"
#include "Station/hwconf32/detail/Local.h"
#include "platform/ui/PropertySheetPresenter.h"

class HWCONF32_LOCAL CInstallPropertySheet : public ui::PropertySheetLogic {
public:
    CInstallPropertySheet();

    // Adds the page and makes this its sheet.
    void AddPage(CHDWPropertyPage* page);
    // The first page, when it is the store page; null otherwise.
    CSetup* FirstPage() const;
    // The running sheet; null before OnInitDialog and after it closed.
    ui::PropertySheetContext* Context() const { return m_pContext; }

    BOOL OnInitDialog(ui::PropertySheetContext& ctx) override;
    BOOL OnCommand(ui::PropertySheetContext& ctx, int id) override;
    // Called by the host code after the sheet closed.
    void Closed() { m_pContext = nullptr; }

    DWORD m_nInstall = 0;  // set by the Install command

private:
    // Saves the active page; FALSE when its exchange failed.
    BOOL SaveActivePage(ui::PropertySheetContext& ctx);

    ui::PropertySheetContext* m_pContext = nullptr;
};
