/*
 * Keeps one process-wide pointer to the current key source, which queries load once and answer 0
 * for when it is null.
 */
#include "platform/win32/Keys.h"

#include <atomic>

namespace {

std::atomic<win32::KeySource*> g_keys{nullptr};

}  // namespace

win32::KeySource* win32::InstallKeySource(KeySource* source)
{
    // Release publishes the new source's contents to threads that load it with acquire.
    return g_keys.exchange(source, std::memory_order_acq_rel);
}

win32::KeySource* win32::InstalledKeySource() { return g_keys.load(std::memory_order_acquire); }

SHORT GetAsyncKeyState(int virtualKey)
{
    if (virtualKey < 1 || virtualKey > 254)
        return 0;
    win32::KeySource* source = g_keys.load(std::memory_order_acquire);
    return source ? source->AsyncKeyState(virtualKey) : 0;
}
