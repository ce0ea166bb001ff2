// The presenter slot of dialogs with logic below the UI.
#include "platform/ui/DialogPresenter.h"

#include <mutex>
#include <utility>

#include "platform/mfc/String.h"
#include "platform/win32/DebugOutput.h"

namespace ui {
namespace {

// A local static is built on first use, so the slot also works when called during another file's
// static initialisation.
std::mutex& PresenterLock()
{
    static std::mutex lock;
    return lock;
}

// Touch the returned slot only while holding PresenterLock.
DialogPresenter& Presenter()
{
    static DialogPresenter presenter;
    return presenter;
}

}  // namespace

BOOL UpdateData(DialogLogic& logic, Window* window, BOOL save)
{
    // The lambda converts to std::function, which selects the overload in DataExchange.cpp and not
    // this one; failures are caught there.
    return UpdateData([&logic](CDataExchange* pDX) { logic.DoDataExchange(pDX); }, window, save);
}

DialogPresenter SetDialogPresenter(DialogPresenter presenter)
{
    std::lock_guard<std::mutex> guard(PresenterLock());
    return std::exchange(Presenter(), std::move(presenter));
}

INT_PTR DoModal(const char* module, int templateId, DialogLogic& logic, HWND owner)
{
    DialogPresenter presenter;
    {
        // Copied under the lock and run after its release: a modal dialog may open another or
        // install a presenter, and std::mutex cannot be locked twice by one thread.
        std::lock_guard<std::mutex> guard(PresenterLock());
        presenter = Presenter();
    }
    if (!presenter) {
        CString line;
        line.Format("Dialog %d of %s not shown: no dialog presenter is installed", templateId, module ? module : "");
        OutputDebugString(line);
        return IDCANCEL;
    }
    return presenter(module ? module : "", templateId, logic, owner);
}

}  // namespace ui
