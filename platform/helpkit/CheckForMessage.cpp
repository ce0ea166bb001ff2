// HELPER_CheckForMessage: one pass over the calling thread's pending messages, and the hook
// through which tests act inside that pass.
#include <mutex>
#include <utility>

#include "platform/helpkit/HelpKit32.h"
#include "platform/win32/Messages.h"

namespace {

std::mutex& HookLock()
{
    static std::mutex lock;
    return lock;
}

helpkit::CheckForMessageHook& Hook()
{
    static helpkit::CheckForMessageHook hook;
    return hook;
}

}  // namespace

extern "C" HELPKIT32_API void HELPER_CheckForMessage()
{
    MSG msg{};
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            // The quit belongs to the thread's own loop: leave it for that loop.
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    helpkit::CheckForMessageHook hook;
    {
        std::lock_guard<std::mutex> guard(HookLock());
        hook = Hook();
    }
    if (hook)
        hook();
}

namespace helpkit {

void SetCheckForMessageHookForTests(CheckForMessageHook hook)
{
    std::lock_guard<std::mutex> guard(HookLock());
    Hook() = std::move(hook);
}

}  // namespace helpkit
