// Component categories: a class is registered as implementing a category by the key
// HKEY_CLASSES_ROOT\CLSID\{clsid}\Implemented Categories\{catid}. Lists whose records name the
// class to create check the category first, so that a file can only make classes that were
// registered for that use. Safe from any thread (the registry is).
#pragma once

#include "platform/com/Guid.h"
#include "platform/win32/WinTypes.h"

namespace com {

// Writes the category key of the class; S_OK, or the registry's failure as an HRESULT.
HRESULT RegisterClassCategory(REFCLSID clsid, REFGUID catid);
// Removes the category key of the class (S_OK also when it was missing).
HRESULT UnregisterClassCategory(REFCLSID clsid, REFGUID catid);
// True when the class is registered as implementing the category.
bool ClassImplementsCategory(REFCLSID clsid, REFGUID catid);

}  // namespace com
