// Property sheets whose logic lives in a library below the UI. A sheet is a ui::PropertySheetLogic
// with its pages, each a ui::PropertyPageLogic (a DialogLogic with the page's template id and tab
// caption); ui::DoModalSheet shows it through the sheet presenter the program installed (the Qt
// host: platform/ui/qt/PropertySheetHost.h). Without a presenter DoModalSheet answers IDCANCEL
// and writes one line to the debugger output.
//
// The host's part, which every presenter keeps:
// - a page's template is built, and its OnInitDialog run, at the page's first activation; the
//   first page is activated when the sheet opens;
// - every activation runs OnSetActive; leaving a page runs its OnKillActive (by default
//   UpdateData(TRUE)), and FALSE keeps the page;
// - OK (1) and Apply (12321) run OnApply of every built page, in page order (FALSE stops there),
//   then the sheet's OnCommand; OK ends the sheet with IDOK unless OnCommand handled it; Cancel
//   (2) ends it with IDCANCEL unless OnCommand handled it;
// - closing runs OnRelease of every page once, built or not.
//
// GUI thread only; the presenter slot itself may be set from any thread.
#pragma once

#include <functional>
#include <vector>

#include "platform/mfc/String.h"
#include "platform/ui/DialogPresenter.h"
#include "platform/win32/WinTypes.h"

#define ID_APPLY_NOW 12321

namespace ui {

// What a page's logic sees of its running page.
class PropertyPageContext : public DialogContext {
public:
    // Marks the page as changed (the sheet's Apply button follows it where the host shows it).
    virtual void SetModified(BOOL changed) = 0;

protected:
    ~PropertyPageContext() = default;
};

// SetModified of the context when it is a page's; nothing for a dialog's.
void SetModified(DialogContext& ctx, BOOL changed = TRUE);

class PropertyPageLogic : public DialogLogic {
public:
    PropertyPageLogic(int templateId, LPCTSTR caption) : m_nTemplateId(templateId), m_strCaption(caption) {}

    int TemplateId() const { return m_nTemplateId; }
    const CString& Caption() const { return m_strCaption; }

    // The page becomes the active one; FALSE refuses the activation.
    virtual BOOL OnSetActive(PropertyPageContext& /*ctx*/) { return TRUE; }
    // The page is left; FALSE keeps it active.
    virtual BOOL OnKillActive(PropertyPageContext& ctx) { return ctx.UpdateData(TRUE); }
    // OK or Apply of the sheet, for every built page; FALSE stops the command.
    virtual BOOL OnApply(PropertyPageContext& /*ctx*/) { return TRUE; }
    // The sheet closes (each page once; `ctx` is null for a page that was never built).
    virtual void OnRelease(PropertyPageContext* /*ctx*/) {}

private:
    int m_nTemplateId;
    CString m_strCaption;
};

// What a sheet's logic sees of its running sheet.
class PropertySheetContext {
public:
    // The sheet's window.
    virtual Window* Wnd() = 0;
    // Closes the sheet; DoModalSheet returns `result`.
    virtual void EndDialog(INT_PTR result) = 0;
    virtual int GetActiveIndex() = 0;
    // The context of a built page; null for a page not built yet or outside the sheet.
    virtual PropertyPageContext* Page(int index) = 0;

protected:
    ~PropertySheetContext() = default;
};

class PropertySheetLogic {
public:
    explicit PropertySheetLogic(LPCTSTR caption = "") : m_strCaption(caption) {}
    virtual ~PropertySheetLogic() = default;
    PropertySheetLogic(const PropertySheetLogic&) = delete;
    PropertySheetLogic& operator=(const PropertySheetLogic&) = delete;

    const CString& Caption() const { return m_strCaption; }
    void SetCaption(LPCTSTR caption) { m_strCaption = caption; }
    // Adds a page (not owned) after the others.
    void AddPage(PropertyPageLogic* page) { m_pages.push_back(page); }
    int GetPageCount() const { return static_cast<int>(m_pages.size()); }
    // The page at the index; null outside the sheet.
    PropertyPageLogic* GetPage(int index) const
    {
        return index >= 0 && index < GetPageCount() ? m_pages[static_cast<size_t>(index)] : nullptr;
    }

    // After the sheet's window and its first page exist.
    virtual BOOL OnInitDialog(PropertySheetContext& /*ctx*/) { return TRUE; }
    // A button of the sheet (OK, Cancel, Apply, or another command); TRUE when handled.
    virtual BOOL OnCommand(PropertySheetContext& /*ctx*/, int /*id*/) { return FALSE; }

private:
    CString m_strCaption;
    std::vector<PropertyPageLogic*> m_pages;
};

// Shows the sheet of module `module` (whose pages' templates the presenter builds) modally,
// owned by `owner`.
using PropertySheetPresenter = std::function<INT_PTR(const char* module, PropertySheetLogic& sheet, HWND owner)>;
// Installs the presenter (empty: none) and returns the previous one.
PropertySheetPresenter SetPropertySheetPresenter(PropertySheetPresenter presenter);
// Runs the installed presenter; IDCANCEL and one log line without one.
INT_PTR DoModalSheet(const char* module, PropertySheetLogic& sheet, HWND owner);

}  // namespace ui
