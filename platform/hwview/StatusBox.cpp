// The status box calls, through the installed handler.
#include "platform/hwview/HwView32.h"

extern "C" {

void HDWGUI_ShowStatusBox(DWORD messageNumber)
{
    if (hwview::HwViewHandler* handler = hwview::InstalledHwViewHandler())
        handler->ShowStatusBox(messageNumber);
}

void HDWGUI_HideStatusBox()
{
    if (hwview::HwViewHandler* handler = hwview::InstalledHwViewHandler())
        handler->HideStatusBox();
}

}  // extern "C"
