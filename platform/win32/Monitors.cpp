/*
 * Answers each query afresh and keeps only the installed provider between calls; one mutex guards
 * it, and the profile lookup doesn't use it.
 */
#include "platform/win32/Monitors.h"

#include <mutex>

#include "platform/win32/Display.h"
#include "platform/win32/File.h"

namespace {

std::mutex g_lock;
MonitorProvider g_provider;

}  // namespace

void SetMonitorProvider(MonitorProvider provider)
{
    std::lock_guard<std::mutex> hold(g_lock);
    g_provider = std::move(provider);
}

std::vector<RECT> EnumDisplayMonitorRects()
{
    MonitorProvider provider;
    {
        // Copying under the lock lets the provider run after its release, so a provider that calls
        // SetMonitorProvider doesn't deadlock.
        std::lock_guard<std::mutex> hold(g_lock);
        provider = g_provider;
    }
    if (provider)
        return provider();
    return {RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}};
}

std::string GetDisplayColorProfile()
{
    char folder[MAX_PATH] = {};
    const UINT length = GetSystemDirectory(folder, sizeof(folder));
    // A too small buffer yields the size needed, not a path; with MAX_PATH at 260, 259 characters
    // still fit.
    if (length == 0 || length >= sizeof(folder))
        return {};
    std::string path(folder, length);
    path += "\\color\\Monitor.icm";
    const DWORD attributes = GetFileAttributes(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return {};
    return path;
}
