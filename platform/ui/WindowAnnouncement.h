// Top-level windows that other programs of the data root find by their titles. Every shown
// top-level window with a title is announced by one file under $TARVO_HOME/run/windows, named
// after its process and handle and holding the process id, the process's start stamp and the
// title (UTF-8); the Qt layer announces its windows as they are shown and retitled and withdraws
// them when they are hidden or destroyed. The search reads every announcement, this process's
// included, and skips and removes those that are damaged, over 4 KiB or of ended processes. A
// window of another process found so gets a handle of the one handle table (a stand-in window
// that knows the title); BringWindowToTop of it asks its process, over the peer broadcast, to
// raise and activate it on its GUI thread.
//
// Safe from any thread (the files are written whole through the one file-replace helper).
#pragma once

#include <functional>

#include "platform/mfc/String.h"
#include "platform/win32/WinTypes.h"

namespace ui {

// Announces the window with its title; an empty title withdraws it. FALSE when the file could
// not be written.
BOOL AnnounceWindow(HWND window, LPCTSTR title);
// Withdraws the window's announcement (nothing when there is none).
void WithdrawWindow(HWND window);

// The first announced window whose title is `title` (`contains` false) or holds it (`contains`
// true), case-sensitively; null when there is none.
HWND FindAnnouncedWindow(LPCTSTR title, bool contains);

// What raises a window of this process when another process asks for it (the Qt layer installs
// it; it runs on the broadcast's thread and hands the work to the GUI thread). Returns the
// previous one.
using RaiseWindowHandler = std::function<void(HWND window)>;
RaiseWindowHandler SetRaiseWindowHandler(RaiseWindowHandler handler);

}  // namespace ui

// Raises and activates the window: one of this process at once, one of another process through
// its own process. FALSE for a null or stale handle, or when its process did not answer.
BOOL BringWindowToTop(HWND window);
