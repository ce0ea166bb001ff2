// The presenter slot of property sheets with logic below the UI.
#include "platform/ui/PropertySheetPresenter.h"

#include <mutex>
#include <utility>

#include "platform/win32/DebugOutput.h"

namespace ui {
namespace {

std::mutex& PresenterLock()
{
    static std::mutex lock;
    return lock;
}

// Guarded by PresenterLock, like the lock itself created on first use.
PropertySheetPresenter& Presenter()
{
    static PropertySheetPresenter presenter;
    return presenter;
}

}  // namespace

// Lets logic written against DialogContext report a change without knowing whether it runs in a
// page or a dialog.
void SetModified(DialogContext& ctx, BOOL changed)
{
    // The pointer form of dynamic_cast yields null for a plain dialog's context, where the call
    // then does nothing.
    if (auto* page = dynamic_cast<PropertyPageContext*>(&ctx))
        page->SetModified(changed);
}

PropertySheetPresenter SetPropertySheetPresenter(PropertySheetPresenter presenter)
{
    std::lock_guard<std::mutex> guard(PresenterLock());
    return std::exchange(Presenter(), std::move(presenter));
}

INT_PTR DoModalSheet(const char* module, PropertySheetLogic& sheet, HWND owner)
{
    PropertySheetPresenter presenter;
    {
        // Only the copy is made under the lock; holding it while the modal sheet runs would block
        // any nested sheet or change of presenter.
        std::lock_guard<std::mutex> guard(PresenterLock());
        presenter = Presenter();
    }
    if (!presenter) {
        CString line;
        line.Format("Property sheet \"%s\" of %s not shown: no property-sheet presenter is installed",
                    static_cast<LPCTSTR>(sheet.Caption()), module ? module : "");
        OutputDebugString(line);
        return IDCANCEL;
    }
    // The sheet is passed by reference and has to live until this returns.
    return presenter(module ? module : "", sheet, owner);
}

}  // namespace ui
