// The hardware-status window calls: the one window's open state and handle, and the handler.
#include "platform/hwview/HwView32.h"

#include <mutex>

namespace {

// Handles count up from here, so that they never equal the codes 1002 and 1005; each opening
// gives a new one, so a handle kept from an earlier window is recognised as stale.
constexpr DWORD kFirstHandle = 0x00480001;

std::mutex g_lock;
hwview::HwViewHandler* g_handler = nullptr;
DWORD g_openHandle = 0;
DWORD g_nextHandle = kFirstHandle;

}  // namespace

namespace hwview {

HwViewHandler* InstallHwViewHandler(HwViewHandler* handler)
{
    std::lock_guard<std::mutex> guard(g_lock);
    HwViewHandler* previous = g_handler;
    g_handler = handler;
    return previous;
}

HwViewHandler* InstalledHwViewHandler()
{
    std::lock_guard<std::mutex> guard(g_lock);
    return g_handler;
}

}  // namespace hwview

extern "C" {

DWORD HDWGUI_ShowHDWInfo(DWORD handleOrCode, DWORD messageId, const char* text)
{
    hwview::HwViewHandler* handler = nullptr;
    DWORD handle = 0;
    enum { kNone, kOpened, kShow, kClosed } action = kNone;
    {
        std::lock_guard<std::mutex> guard(g_lock);
        handler = g_handler;
        if (handleOrCode == hwview::kOpenWindow) {
            if (g_openHandle == 0) {
                g_openHandle = g_nextHandle++;
                if (g_nextHandle == 0)
                    g_nextHandle = kFirstHandle;
                action = kOpened;
            }
            handle = g_openHandle;
        } else if (handleOrCode == hwview::kCloseWindow) {
            if (g_openHandle != 0) {
                handle = g_openHandle;
                g_openHandle = 0;
                action = kClosed;
            }
        } else if (handleOrCode != 0 && handleOrCode == g_openHandle) {
            handle = g_openHandle;
            action = kShow;
        }
    }
    // The handler runs outside the lock: it may call back into these functions.
    if (handler != nullptr) {
        switch (action) {
        case kOpened:
            handler->Open(handle);
            break;
        case kShow:
            handler->Show(handle, messageId, text);
            break;
        case kClosed:
            handler->Close(handle);
            break;
        case kNone:
            break;
        }
    }
    return action == kClosed ? 0 : handle;
}

void HDWGUI_HideHDWInfo(DWORD handle)
{
    hwview::HwViewHandler* handler = nullptr;
    {
        std::lock_guard<std::mutex> guard(g_lock);
        if (handle == 0 || handle != g_openHandle)
            return;
        handler = g_handler;
    }
    if (handler != nullptr)
        handler->Hide(handle);
}

}  // extern "C"
