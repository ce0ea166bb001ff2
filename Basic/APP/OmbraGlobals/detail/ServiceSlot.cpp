#include "Basic/APP/OmbraGlobals/detail/ServiceSlot.h"

#include "Basic/APP/OmbraGlobals/detail/Git.h"
#include "Includes/OmbraException.h"
#include "Includes/OmbraGlobals.h"
#include "platform/com/AtlBase.h"
#include "platform/win32/Format.h"

namespace ombraglobals::detail {

void ServiceSlot::Set(IUnknown* p, REFIID iid, const char* service)
{
    CComPtr<IGlobalInterfaceTable> table;
    GetGIT(&table);
    if (!p)
        return;
    DWORD cookie = 0;
    HRESULT hr = table->RegisterInterfaceInGlobal(p, iid, &cookie);
    if (FAILED(hr)) {
        // The old registration is revoked only after the new one succeeded, so a refused
        // registration leaves the service that was there instead of none at all.
        std::string text = win32::Format(
            "Error: The Global Interface Table refused to register the service %s (0x%08X); the earlier "
            "registration stays !",
            service, static_cast<unsigned>(hr));
        DllLogMsg(4096, __FILE__, __LINE__, text.c_str());
        return;
    }
    uint64_t old = state_.exchange(kRegistered | cookie, std::memory_order_acq_rel);
    if (old & kRegistered)
        table->RevokeInterfaceFromGlobal(static_cast<DWORD>(old));
}

void ServiceSlot::Get(REFIID iid, void** out)
{
    if (!out)
        return;
    *out = nullptr;
    // The table lives as long as the process and its count means nothing, so the fetch, the
    // hot one of the three, takes no reference of it (it still fails as GetGIT does).
    IGlobalInterfaceTable* table = TheGit();
    uint64_t state = state_.load(std::memory_order_acquire);
    if (!(state & kRegistered))
        return;
    if (FAILED(table->GetInterfaceFromGlobal(static_cast<DWORD>(state), iid, out)))
        *out = nullptr;
}

void ServiceSlot::Release()
{
    CComPtr<IGlobalInterfaceTable> table;
    GetGIT(&table);
    uint64_t old = state_.exchange(0, std::memory_order_acq_rel);
    if (old & kRegistered)
        table->RevokeInterfaceFromGlobal(static_cast<DWORD>(old));
}

bool ServiceSlot::Registered(DWORD& cookie) const
{
    uint64_t state = state_.load(std::memory_order_acquire);
    cookie = static_cast<DWORD>(state);
    return (state & kRegistered) != 0;
}

}  // namespace ombraglobals::detail
