// The process's Global Interface Table as the locator holds it: created by class id on first
// use, one reference kept by the library until ReleaseGIT.
#include <mutex>

#include "Basic/APP/OmbraGlobals/detail/Git.h"
#include "Includes/OmbraException.h"
#include "Includes/OmbraGlobals.h"
#include "platform/com/Activation.h"

namespace ombraglobals::detail {

std::atomic<IGlobalInterfaceTable*> g_git{nullptr};

namespace {
std::mutex g_gitMutex;         // serialises the creation and ReleaseGIT
bool g_gitReleased = false;    // guarded by g_gitMutex
}  // namespace

IGlobalInterfaceTable* CreateGit()
{
    std::lock_guard<std::mutex> lock(g_gitMutex);
    if (IGlobalInterfaceTable* table = g_git.load(std::memory_order_acquire))
        return table;
    // After ReleaseGIT the table is gone for good: calls then fail as a failed creation would,
    // instead of reaching through a pointer whose reference was dropped.
    HRESULT hr = E_FAIL;
    IGlobalInterfaceTable* table = nullptr;
    if (!g_gitReleased)
        hr = CoCreateInstance(CLSID_StdGlobalInterfaceTable, nullptr, CLSCTX_INPROC_SERVER, IID_IGlobalInterfaceTable,
                              reinterpret_cast<void**>(&table));
    if (SUCCEEDED(hr) && !table)
        hr = E_FAIL;
    ThrowIfFailedChecked(hr, nullptr);
    g_git.store(table, std::memory_order_release);
    return table;
}

}  // namespace ombraglobals::detail

using ombraglobals::detail::g_git;
using ombraglobals::detail::g_gitMutex;
using ombraglobals::detail::g_gitReleased;
using ombraglobals::detail::TheGit;

void GetGIT(IGlobalInterfaceTable** out)
{
    IGlobalInterfaceTable* table = TheGit();
    if (!out)
        ThrowIfFailedChecked(E_POINTER, nullptr);
    table->AddRef();
    *out = table;
}

IGlobalInterfaceTable* GetGITNoAddRef()
{
    return TheGit();
}

void ReleaseGIT()
{
    IGlobalInterfaceTable* table = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_gitMutex);
        // The stored pointer is cleared with the reference, so nothing reaches a released table.
        table = g_git.exchange(nullptr, std::memory_order_acq_rel);
        g_gitReleased = true;
    }
    if (table)
        table->Release();
}
