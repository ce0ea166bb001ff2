// The per-process cache of class registrations that CoGetClassObject consults before the
// registry: per CLSID, the server module and threading model read from its InprocServer32 key.
// Every entry was read under one registry stamp (win32::TakeRegistryStamp); a write to the
// registry by any process of the data root, or a switch of the data root, changes the stamp and
// drops the whole cache at the next look-up, so a registration that changes is read again.
// Look-ups that fail are not kept. Safe from any thread.
#pragma once

#include <string>

#include "platform/com/Guid.h"
#include "platform/com/HResult.h"
#include "platform/win32/WinTypes.h"

namespace com::detail {

enum class ThreadingModel { Apartment, Both, Free };

struct ClassKey {
    std::string server;
    ThreadingModel model = ThreadingModel::Apartment;
};

using ReadClassKeyFn = HRESULT (*)(REFCLSID clsid, ClassKey& key);

// The class's registration: from the cache while the registry is unchanged, else read with
// `read` (and kept when the registry did not change during the read). `read`'s failure code
// otherwise.
HRESULT LookUpClassKey(REFCLSID clsid, ClassKey& key, ReadClassKeyFn read);

}  // namespace com::detail
