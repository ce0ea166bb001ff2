// One registration of the service locator: the cookie under which the Global Interface Table
// holds a service, and whether it is registered. The pair lives in one atomic word, so a fetch
// on one thread and a registration on another never see half of a change; no lock is held
// across a call into the table.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/com/Marshal.h"

namespace ombraglobals::detail {

// Hidden: only this library's tables use it, and its calls from there bind directly.
class __attribute__((visibility("hidden"))) ServiceSlot {
public:
    // Registers p under iid; the earlier registration is revoked only once the new one holds,
    // so a refused registration keeps the old service (and logs one line naming `service`).
    // A null p changes nothing. Throws COmbraException 11 when there is no table.
    void Set(IUnknown* p, REFIID iid, const char* service);
    // The registered service in the caller's apartment with a reference, or null.
    void Get(REFIID iid, void** out);
    // Ends the registration, if any.
    void Release();

    // The cookie of the current registration; false when none.
    bool Registered(DWORD& cookie) const;

private:
    static constexpr uint64_t kRegistered = uint64_t{1} << 32;

    std::atomic<uint64_t> state_{0};  // kRegistered | cookie, or 0
};

}  // namespace ombraglobals::detail
