/*
 * Records plug-ins as registry keys. Both methods build the path with KeyOf, so a pair is removed
 * under the same name it was registered with; the key's existence is the whole record and no value
 * is written.
 */
#include "platform/pluginregistrar/PlugInRegistrar.h"

#include "platform/com/Guid.h"
#include "platform/win32/Registry.h"
#include "platform/win32/WinError.h"

namespace {

constexpr const char* kRoot = "SOFTWARE\\Tarvo\\PlugIns";

}  // namespace

std::string CPlugInRegistrar::KeyOf(const CLSID& clsid, LONG kind)
{
    return std::string(kRoot) + "\\" + std::to_string(kind) + "\\" + com::GuidToString(clsid);
}

HRESULT CPlugInRegistrar::RegisterPlugIn(const CLSID* u_pClsid, LONG u_loKind)
{
    if (!u_pClsid)
        return E_POINTER;
    HKEY key = nullptr;
    // Creates missing parent keys and opens a key that already exists, so a repeated registration
    // succeeds too.
    const LSTATUS status = RegCreateKeyEx(HKEY_LOCAL_MACHINE, KeyOf(*u_pClsid, u_loKind).c_str(), 0, nullptr, 0,
                                          KEY_ALL_ACCESS, nullptr, &key, nullptr);
    if (status != ERROR_SUCCESS)
        return HRESULT_FROM_WIN32(status);
    RegCloseKey(key);
    return S_OK;
}

HRESULT CPlugInRegistrar::UnregisterPlugIn(const CLSID* u_pClsid, LONG u_loKind)
{
    if (!u_pClsid)
        return E_POINTER;
    const LSTATUS status = RegDeleteTree(HKEY_LOCAL_MACHINE, KeyOf(*u_pClsid, u_loKind).c_str());
    // An absent key is already the wanted end state, so it counts as success.
    if (status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND)
        return S_OK;
    return HRESULT_FROM_WIN32(status);
}
