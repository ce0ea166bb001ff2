// ui::Window: the face of one window or control for code that has no Qt (dialog logic kept in a
// library below the UI, data exchange). The Qt layer adapts widgets to it (platform/ui/qt/
// QtWindow.h); tests drive a tree of fake controls (testing/FakeWindow.h).
//
// Class names are Win32's: "Button" (push buttons, check and radio boxes, group boxes), "Edit",
// "ComboBox", "Static", "ListBox", "SysListView32" (report lists), "#32770" (dialogs and pages).
// Check states: 0 unchecked, 1 checked, 2 indeterminate on a tristate box (checked on a two-state
// box); any other value sets checked.
//
// Handles come from one table: HandleOf gives a window its handle on first use (never 0, above
// the 32-bit range of the message windows of platform/win32, so the two never collide) and
// WindowOf finds it again; a withdrawn (stale) handle gives null. The table is safe from any
// thread; the windows themselves belong to the GUI thread.
#pragma once

#include <functional>

#include "platform/mfc/String.h"
#include "platform/win32/WinTypes.h"

// List and combo results.
#ifndef LB_ERR
#define LB_ERR (-1)
#define CB_ERR (-1)
#endif

namespace ui {

class Window {
public:
    // Withdraws the window's handle.
    virtual ~Window();

    // The window's handle (registers it on first use).
    HWND Handle();
    virtual int Id() const = 0;
    // The parent window; null for a top-level one.
    virtual Window* Parent() = 0;
    // The descendant control with the id (as GetDlgItem); null when there is none.
    virtual Window* Item(int id) = 0;
    virtual CString ClassName() const = 0;

    virtual CString Text() const = 0;
    virtual void SetText(LPCTSTR text) = 0;
    virtual int GetCheck() const = 0;
    virtual void SetCheck(int state) = 0;

    // List boxes and combo boxes. Indexes are 0-based; LB_ERR/CB_ERR (-1) for none.
    virtual void ResetContent() = 0;
    virtual int AddString(LPCTSTR text) = 0;
    virtual int InsertString(int index, LPCTSTR text) = 0;
    // The first item from start+1 on (wrapping) whose text equals `text` ignoring case; -1 none.
    virtual int FindStringExact(int start, LPCTSTR text) const = 0;
    virtual int GetCount() const = 0;
    virtual int GetCurSel() const = 0;
    // Selects the item; -1 clears the selection. Returns the index, or -1 when out of range.
    virtual int SetCurSel(int index) = 0;
    virtual CString GetLBText(int index) const = 0;

    // Report lists.
    virtual int InsertColumn(int column, LPCTSTR heading, int width) = 0;
    virtual BOOL SetColumnWidth(int column, int width) = 0;
    virtual int InsertItem(int item, LPCTSTR text) = 0;
    virtual int GetItemCount() const = 0;
    virtual CString GetItemText(int item, int column) const = 0;
    virtual BOOL SetItemText(int item, int column, LPCTSTR text) = 0;
    virtual int ClientWidth() const = 0;

    virtual void Enable(BOOL enable) = 0;
    virtual BOOL IsEnabled() const = 0;
    virtual void Show(BOOL show) = 0;
    virtual BOOL IsVisible() const = 0;
    // Enables or disables every descendant control.
    virtual void EnableAllChildren(BOOL enable) = 0;
    // Centres the window on its parent, or on the screen when it has none.
    virtual void Center() = 0;
    virtual void BringToTop() = 0;
    virtual void SetFocus() = 0;

protected:
    Window() = default;
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;
    // Withdraws the handle early (an adapter whose widget went away); the next Handle() call
    // registers a new one.
    void WithdrawHandle();

private:
    HWND handle_ = nullptr;
};

// The handle of a window (registered on first use); null for a null window.
HWND HandleOf(Window* window);
// The window of a handle; null for a null, stale or unknown handle.
Window* WindowOf(HWND handle);

// Who answers GetActiveWindow: the Qt layer installs one; headless there is none.
using ActiveWindowProvider = std::function<HWND()>;
// Installs the provider (empty: none) and returns the previous one.
ActiveWindowProvider SetActiveWindowProvider(ActiveWindowProvider provider);

}  // namespace ui
