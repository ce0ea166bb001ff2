// The presenter slot of the folder dialog.
#include "platform/ui/FolderDialog.h"

#include <mutex>
#include <utility>

namespace ui {
namespace {

std::mutex& PresenterLock()
{
    static std::mutex lock;
    return lock;
}

// Starts out empty, which ChooseFolder reports as no folder chosen. Access it only under
// PresenterLock.
FolderDialogPresenter& Presenter()
{
    static FolderDialogPresenter presenter;
    return presenter;
}

}  // namespace

FolderDialogPresenter SetFolderDialogPresenter(FolderDialogPresenter presenter)
{
    std::lock_guard<std::mutex> guard(PresenterLock());
    return std::exchange(Presenter(), std::move(presenter));
}

bool ChooseFolder(HWND owner, LPCTSTR start, CString& folder)
{
    FolderDialogPresenter presenter;
    {
        // The lock covers the copy alone; the dialog runs without it, so other threads can change
        // the slot while it is open.
        std::lock_guard<std::mutex> guard(PresenterLock());
        presenter = Presenter();
    }
    // A null start becomes an empty path before the presenter sees it.
    return presenter && presenter(owner, start != nullptr ? start : "", folder);
}

}  // namespace ui
