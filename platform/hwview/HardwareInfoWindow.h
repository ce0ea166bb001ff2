// HardwareInfoWindow: the hardware-information window as one library keeps it: opened (code
// 1002) at the first message, then messages shown by the kept handle; closing hides it and then
// closes it (1005), only while it is open. Each library has one object of its own; use it from
// the caller's UI thread.
#pragma once

#include "platform/hwview/HwView32.h"
#include "platform/win32/WinTypes.h"

namespace hwview {

class HardwareInfoWindow {
public:
    constexpr HardwareInfoWindow() = default;

    // Shows the message (with an optional text), opening the window first when it is not open.
    void Show(DWORD messageId, const char* text = nullptr)
    {
        if (!open_) {
            handle_ = HDWGUI_ShowHDWInfo(kOpenWindow, 0, nullptr);
            open_ = true;
        }
        HDWGUI_ShowHDWInfo(handle_, messageId, text);
    }

    // Hides the open window; it stays open.
    void Hide()
    {
        if (open_)
            HDWGUI_HideHDWInfo(handle_);
    }

    void Close()
    {
        if (!open_)
            return;
        HDWGUI_HideHDWInfo(handle_);
        HDWGUI_ShowHDWInfo(kCloseWindow, 0, nullptr);
        open_ = false;
        handle_ = 0;
    }

private:
    DWORD handle_ = 0;
    bool open_ = false;
};

}  // namespace hwview
