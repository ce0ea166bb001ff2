// Message boxes without a window system. Library code shows its boxes through MessageBox and
// AfxMessageBox; what a box does is decided by the handler installed with SetMessageBoxHandler:
// the Qt station programs install one that shows a real dialog, tests install a scripted one.
// Without a handler a box is written to stderr and answers its default button (the MB_DEFBUTTONn
// of its style among the buttons of its MB_ type; IDOK for an OK box), so everything runs
// headless. This header never includes Qt.
//
// The handler is process-wide; it is called on the thread that shows the box. Installing and
// showing are safe from any thread.
#pragma once

#include <functional>

#include "platform/win32/WinTypes.h"

// Buttons (the low four bits of the style).
#ifndef MB_OK
#define MB_OK 0x00000000u
#define MB_OKCANCEL 0x00000001u
#define MB_ABORTRETRYIGNORE 0x00000002u
#define MB_YESNOCANCEL 0x00000003u
#define MB_YESNO 0x00000004u
#define MB_RETRYCANCEL 0x00000005u
#define MB_CANCELTRYCONTINUE 0x00000006u
// Icons.
#define MB_ICONHAND 0x00000010u
#define MB_ICONERROR MB_ICONHAND
#define MB_ICONSTOP MB_ICONHAND
#define MB_ICONQUESTION 0x00000020u
#define MB_ICONEXCLAMATION 0x00000030u
#define MB_ICONWARNING MB_ICONEXCLAMATION
#define MB_ICONASTERISK 0x00000040u
#define MB_ICONINFORMATION MB_ICONASTERISK
// Default button.
#define MB_DEFBUTTON1 0x00000000u
#define MB_DEFBUTTON2 0x00000100u
#define MB_DEFBUTTON3 0x00000200u
#define MB_DEFBUTTON4 0x00000300u
// Modality and placement.
#define MB_APPLMODAL 0x00000000u
#define MB_SYSTEMMODAL 0x00001000u
#define MB_TASKMODAL 0x00002000u
#define MB_SETFOREGROUND 0x00010000u
#define MB_TOPMOST 0x00040000u
// Masks.
#define MB_TYPEMASK 0x0000000Fu
#define MB_ICONMASK 0x000000F0u
#define MB_DEFMASK 0x00000F00u
#define MB_MODEMASK 0x00003000u
#endif

// Box results.
#ifndef IDOK
#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7
#define IDTRYAGAIN 10
#define IDCONTINUE 11
#endif

namespace ui {

// Shows one box: owner window (may be null), text, caption, style; returns the button pressed.
using MessageBoxHandler = std::function<int(HWND owner, const char* text, const char* caption, UINT style)>;

// Installs the process's box handler (an empty one restores the headless default) and returns
// the one it replaces.
MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler);

// The answer of the headless default: the default button of the style's button set.
int DefaultMessageBoxResult(UINT style);

}  // namespace ui

// Shows a box through the installed handler. A null text or caption counts as empty.
int MessageBox(HWND owner, const char* text, const char* caption, UINT style);

// The class library's standard box: caption = the title of the current module's application
// (its m_pszAppName), no owner.
int AfxMessageBox(const char* text, UINT style = MB_OK);

// The active window of the calling thread: none (0) while no window system is attached.
HWND GetActiveWindow();
