/*
 * Records a class's categories as registry keys whose mere existence is the mark, so registering
 * creates a key, unregistering deletes it and the test tries to open it.
 */
#include "platform/com/Categories.h"

#include <string>

#include "platform/com/HResult.h"
#include "platform/win32/Registry.h"
#include "platform/win32/WinError.h"

namespace com {

namespace {

std::string CategoryKey(REFCLSID clsid, REFGUID catid)
{
    return "CLSID\\" + GuidToString(clsid) + "\\Implemented Categories\\" + GuidToString(catid);
}

}  // namespace

HRESULT RegisterClassCategory(REFCLSID clsid, REFGUID catid)
{
    HKEY key = nullptr;
    // RegCreateKey opens a key that already exists, so registering twice succeeds.
    const LSTATUS status = RegCreateKey(HKEY_CLASSES_ROOT, CategoryKey(clsid, catid).c_str(), &key);
    if (status != ERROR_SUCCESS)
        return HRESULT_FROM_WIN32(status);
    RegCloseKey(key);
    return S_OK;
}

HRESULT UnregisterClassCategory(REFCLSID clsid, REFGUID catid)
{
    // Deletes only the category's own key; the "Implemented Categories" key above it stays.
    const LSTATUS status = RegDeleteKey(HKEY_CLASSES_ROOT, CategoryKey(clsid, catid).c_str());
    if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND)
        return HRESULT_FROM_WIN32(status);
    return S_OK;
}

bool ClassImplementsCategory(REFCLSID clsid, REFGUID catid)
{
    HKEY key = nullptr;
    // Any failure to open, including denied access, reads as not implemented.
    if (RegOpenKeyEx(HKEY_CLASSES_ROOT, CategoryKey(clsid, catid).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

}  // namespace com
