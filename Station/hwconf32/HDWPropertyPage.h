// CHDWPropertyPage: the base of the setup sheet's eight pages (the logic of a page, without its
// window). It remembers the device for which the page last loaded its controls, and on every
// activation it shows the emulation state on the first page, unlocks the page's controls in a
// service mode above 3 and loads the controls again when the device changed since. A page finds
// the store it binds to as the first page of its sheet (the library's store object while the
// sheet is shown). User-interface thread only.
#pragma once

#include "Station/hwconf32/detail/Local.h"
#include "platform/mfc/String.h"
#include "platform/ui/PropertySheetPresenter.h"

class CInstallPropertySheet;
class CSetup;

class HWCONF32_LOCAL CHDWPropertyPage : public ui::PropertyPageLogic {
public:
    CHDWPropertyPage(int templateId, LPCTSTR caption);

    // Steps of every activation; always TRUE.
    BOOL OnSetActive(ui::PropertyPageContext& ctx) override;

    void SetSheet(CInstallPropertySheet* sheet) { m_pSheet = sheet; }
    CInstallPropertySheet* GetSheet() const { return m_pSheet; }
    // The store the page binds to: its sheet's first page, else the library's store object.
    CSetup& SetupStore() const;

    CString m_strDevice;  // the device for which the page last loaded its controls

protected:
    // The first page's window while the sheet runs; `own` when the sheet has none yet.
    ui::Window* FirstPageWindow(ui::Window* own) const;

private:
    CInstallPropertySheet* m_pSheet = nullptr;
};
