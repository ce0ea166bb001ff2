// The folder dialog of code without Qt (HELPER_GetPathDialog): the Qt layer installs the
// presenter; headless there is none and no folder is chosen. GUI thread only; the presenter
// slot may be set from any thread.
#pragma once

#include <functional>

#include "platform/mfc/String.h"
#include "platform/win32/WinTypes.h"

namespace ui {

// Asks for a folder, starting at `start` (a Windows path; may be empty), owned by `owner`.
// True with the folder in Windows form when one was chosen.
using FolderDialogPresenter = std::function<bool(HWND owner, LPCTSTR start, CString& folder)>;
// Installs the presenter (empty: none) and returns the previous one.
FolderDialogPresenter SetFolderDialogPresenter(FolderDialogPresenter presenter);
// Runs the installed presenter; false without one.
bool ChooseFolder(HWND owner, LPCTSTR start, CString& folder);

}  // namespace ui
