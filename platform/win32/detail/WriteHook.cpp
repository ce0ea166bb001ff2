/*
 * Keeps the hook in one atomic pointer that each check loads once, so the pointer tested is the
 * pointer called.
 */
#include "platform/win32/detail/WriteHook.h"

#include <atomic>

namespace win32::detail {
namespace {

std::atomic<WriteHook> g_hook{nullptr};

}  // namespace

void SetWriteHook(WriteHook hook)
{
    g_hook.store(hook, std::memory_order_release);
}

DWORD CheckWrite(WriteStep step)
{
    WriteHook hook = g_hook.load(std::memory_order_acquire);
    return hook ? hook(step) : 0;
}

}  // namespace win32::detail
