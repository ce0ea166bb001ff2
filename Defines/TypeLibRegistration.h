// The registration of a framework module's type library beside its classes. A module that
// carries a type library ends its server source with
//
//     CComModule _Module;
//     BEGIN_OBJECT_MAP(ObjectMap) ... END_OBJECT_MAP()
//     OMBRA_COM_SERVER(_Module, ObjectMap, TypeLib_ScreenInfoUnit)
//
// so that DllRegisterServer writes every class of the map (each with its TypeLib value naming the
// module's LIBID) and then, under HKEY_CLASSES_ROOT\TypeLib\{libid}\1.0, the library's
// description, 409\win32 with the module's path, FLAGS and HELPDIR; DllUnregisterServer removes
// exactly that again. A module without a type library uses TARVO_COM_SERVER with no LIBID.
// Header-only; the functions are called from registration, one module at a time.
#pragma once

#include <charconv>
#include <filesystem>
#include <string>

#include "Defines/TypeLibModules.h"
#include "platform/com/AtlCom.h"
#include "platform/com/HResult.h"
#include "platform/win32/Registry.h"
#include "platform/win32/WinError.h"

namespace ombra {

namespace detail {

// "TypeLib\{libid}" and "TypeLib\{libid}\1.0".
inline std::string TypeLibKey(const OmbraTypeLib& lib)
{
    return "TypeLib\\" + com::GuidToString(*lib.libid);
}

inline std::string TypeLibVersionKey(const OmbraTypeLib& lib)
{
    return TypeLibKey(lib) + "\\" + std::to_string(kOmbraTypeLibMajorVersion) + "." +
           std::to_string(kOmbraTypeLibMinorVersion);
}

// The locale as the registry names it: hexadecimal without leading zeros ("409").
inline std::string LocaleKeyName()
{
    char text[16];
    auto result = std::to_chars(text, text + sizeof(text), kOmbraTypeLibLocale, 16);
    return std::string(text, result.ptr);
}

// Writes the default value of HKEY_CLASSES_ROOT\<path> (created when missing) as a text.
inline LSTATUS WriteDefaultText(const std::string& path, const std::string& text)
{
    HKEY key = nullptr;
    LSTATUS status = RegCreateKeyEx(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                                    nullptr);
    if (status != ERROR_SUCCESS)
        return status;
    status = RegSetValueEx(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                           static_cast<DWORD>(text.size() + 1));
    RegCloseKey(key);
    return status;
}

}  // namespace detail

// Writes the type library's keys for the module at `modulePath`: the version key with the
// description (the library's name when it has none), <locale>\win32 with the path, FLAGS 0 and
// HELPDIR the module's folder. SELFREG_E_TYPELIB when the path is empty or a write fails.
inline HRESULT RegisterTypeLib(const OmbraTypeLib& lib, const std::string& modulePath)
{
    if (modulePath.empty() || !lib.libid)
        return SELFREG_E_TYPELIB;
    const std::string versionKey = detail::TypeLibVersionKey(lib);
    const std::string description = lib.description && *lib.description ? lib.description : lib.name;
    const std::string folder = std::filesystem::path(modulePath).parent_path().string();
    LSTATUS status = detail::WriteDefaultText(versionKey, description);
    if (status == ERROR_SUCCESS)
        status = detail::WriteDefaultText(versionKey + "\\" + detail::LocaleKeyName() + "\\win32", modulePath);
    if (status == ERROR_SUCCESS)
        status = detail::WriteDefaultText(versionKey + "\\FLAGS", "0");
    if (status == ERROR_SUCCESS)
        status = detail::WriteDefaultText(versionKey + "\\HELPDIR", folder);
    return status == ERROR_SUCCESS ? S_OK : SELFREG_E_TYPELIB;
}

// Removes the version key with everything below it, and the library's key when no other
// version is left. A library that is not registered is no error.
inline HRESULT UnregisterTypeLib(const OmbraTypeLib& lib)
{
    if (!lib.libid)
        return SELFREG_E_TYPELIB;
    LSTATUS status = RegDeleteTree(HKEY_CLASSES_ROOT, detail::TypeLibVersionKey(lib).c_str());
    if (status == ERROR_FILE_NOT_FOUND)
        status = ERROR_SUCCESS;
    if (status != ERROR_SUCCESS)
        return SELFREG_E_TYPELIB;
    const std::string libraryKey = detail::TypeLibKey(lib);
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_CLASSES_ROOT, libraryKey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return S_OK;
    DWORD subKeys = 0;
    DWORD values = 0;
    status = RegQueryInfoKey(key, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, &values, nullptr, nullptr,
                             nullptr, nullptr);
    RegCloseKey(key);
    if (status == ERROR_SUCCESS && subKeys == 0 && values == 0)
        status = RegDeleteKey(HKEY_CLASSES_ROOT, libraryKey.c_str());
    return status == ERROR_SUCCESS ? S_OK : SELFREG_E_TYPELIB;
}

// Registers every class of the module's map (with the module's LIBID as their TypeLib value,
// which the module holds from Init) and then the module's type library.
inline HRESULT RegisterServerWithTypeLib(CComModule& module, const OmbraTypeLib& lib)
{
    HRESULT hr = module.RegisterServer(FALSE);
    if (FAILED(hr))
        return hr;
    return RegisterTypeLib(lib, module.GetModulePath());
}

// Removes the classes' and the type library's keys.
inline HRESULT UnregisterServerWithTypeLib(CComModule& module, const OmbraTypeLib& lib)
{
    HRESULT hr = module.UnregisterServer(FALSE);
    HRESULT libraryResult = UnregisterTypeLib(lib);
    return FAILED(hr) ? hr : libraryResult;
}

}  // namespace ombra

// The start and end of a framework module that carries a type library, and its four entry
// points. Place it after the module object and the object map, in the same source file;
// `typeLib` is the module's TypeLib_<module> row.
#define OMBRA_COM_SERVER(module, objectMap, typeLib)                                                         \
    namespace {                                                                                              \
    struct OmbraComServerStart {                                                                             \
        OmbraComServerStart()                                                                                \
        {                                                                                                    \
            (module).Init(objectMap, ::com::ModuleInstanceOf(&(module)), (typeLib).libid);                  \
            (module).SetTypeLibDescription((typeLib).description, kOmbraTypeLibMajorVersion,                 \
                                           kOmbraTypeLibMinorVersion);                                       \
        }                                                                                                    \
        ~OmbraComServerStart() { (module).Term(); }                                                          \
    } ombraComServerStart;                                                                                   \
    }                                                                                                        \
    STDAPI DllGetClassObject(REFCLSID clsid, REFIID iid, LPVOID* object)                                     \
    {                                                                                                        \
        return (module).GetClassObject(clsid, iid, object);                                                  \
    }                                                                                                        \
    STDAPI DllCanUnloadNow() { return (module).GetLockCount() == 0 ? S_OK : S_FALSE; }                        \
    STDAPI DllRegisterServer() { return ::ombra::RegisterServerWithTypeLib((module), (typeLib)); }            \
    STDAPI DllUnregisterServer() { return ::ombra::UnregisterServerWithTypeLib((module), (typeLib)); }
