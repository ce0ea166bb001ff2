// The module object, the interface-map walk and the registry entries of classes.
#include <dlfcn.h>

#include <filesystem>

#include "platform/com/AtlCom.h"
#include "platform/com/detail/RegistryText.h"
#include "platform/win32/Registry.h"
#include "platform/win32/WinError.h"

using com::detail::DeleteRegistryTree;
using com::detail::ReadRegistryText;
using com::detail::WriteRegistryText;

// Walks the interface map in order until an entry answers for iid. Chain entries recurse into a
// base class's map, with pThis adjusted by pChainThis. Each pass that finds nothing clears *object
// before the next entry, so a failed lookup leaves null behind.
HRESULT WINAPI CComObjectRootBase::InternalQueryInterface(void* pThis, const _ATL_INTMAP_ENTRY* entries, REFIID iid,
                                                          void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    // IID_IUnknown is answered before the walk, so every query for it yields the same pointer, as
    // COM identity requires. Entry 0 must therefore be one whose pGet is set.
    if (iid == IID_IUnknown) {
        // The first entry is the object's identity.
        IUnknown* unknown = entries[0].pGet(pThis);
        unknown->AddRef();
        *object = unknown;
        return S_OK;
    }
    for (const _ATL_INTMAP_ENTRY* entry = entries; entry->kind != _ATL_INTMAP_ENTRY::End; ++entry) {
        // An entry with a null piid is blind: it is tried for whatever interface is asked.
        bool blind = entry->piid == nullptr;
        if (!blind && *entry->piid != iid)
            continue;
        switch (entry->kind) {
        case _ATL_INTMAP_ENTRY::Simple: {
            IUnknown* unknown = entry->pGet(pThis);
            unknown->AddRef();
            *object = unknown;
            return S_OK;
        }
        case _ATL_INTMAP_ENTRY::Aggregate: {
            IUnknown* inner = entry->pGet(pThis);
            // An aggregate that has not been created yet is passed over, and later entries may
            // still answer.
            if (!inner)
                break;
            HRESULT hr = inner->QueryInterface(iid, object);
            // A failure from an entry that names iid is final, while a blind entry's failure only
            // moves the walk on. A success code other than S_OK, such as S_FALSE, also moves on.
            if (hr == S_OK || (!blind && FAILED(hr)))
                return hr;
            break;
        }
        case _ATL_INTMAP_ENTRY::Func: {
            HRESULT hr = entry->pFunc(pThis, iid, object, entry->dw);
            if (hr == S_OK || (!blind && FAILED(hr)))
                return hr;
            break;
        }
        case _ATL_INTMAP_ENTRY::Chain: {
            // A failed chain does not end the search. Even a NoInterface entry in the base's map
            // stops only that inner walk, and this map's later entries are still tried.
            HRESULT hr = InternalQueryInterface(entry->pChainThis(pThis), entry->pChain(), iid, object);
            if (hr == S_OK)
                return hr;
            break;
        }
        // Refuses the interface at once, so this entry hides it only from entries placed after it.
        case _ATL_INTMAP_ENTRY::NoInterface:
            return E_NOINTERFACE;
        case _ATL_INTMAP_ENTRY::End:
            break;
        }
        *object = nullptr;
    }
    return E_NOINTERFACE;
}

namespace com {

HINSTANCE ModuleInstanceOf(const void* address)
{
    Dl_info info{};
    // dladdr returns 0 when the address lies in no loaded binary. Otherwise the load base serves
    // as the instance handle.
    if (!dladdr(address, &info))
        return nullptr;
    return static_cast<HINSTANCE>(info.dli_fbase);
}

}  // namespace com

CComModule::~CComModule() = default;

// Keeps the pointers without copying, so the map and the GUID must outlive their use here. The map
// ends at the entry whose pclsid is null.
HRESULT CComModule::Init(_ATL_OBJMAP_ENTRY* objectMap, HINSTANCE instance, const GUID* libId)
{
    m_pObjMap = objectMap;
    m_hInst = m_hInstResource = m_hInstTypeLib = instance;
    m_plibid = libId;
    return S_OK;
}

void CComModule::Term()
{
    if (!m_pObjMap)
        return;
    // Registrations are revoked before the cached class objects lose the map's reference.
    RevokeClassObjects();
    for (_ATL_OBJMAP_ENTRY* entry = m_pObjMap; entry->pclsid; ++entry) {
        if (entry->pCF)
            entry->pCF->Release();
        entry->pCF = nullptr;
    }
    // With the map null, a second Term returns at once and GetClassObject answers
    // CLASS_E_CLASSNOTAVAILABLE.
    m_pObjMap = nullptr;
}

LONG CComModule::Lock()
{
    return __atomic_add_fetch(&m_nLockCnt, 1, __ATOMIC_SEQ_CST);
}

LONG CComModule::Unlock()
{
    // The count after the decrement is returned, so exactly one caller sees the change from 1 to
    // 0.
    return __atomic_sub_fetch(&m_nLockCnt, 1, __ATOMIC_SEQ_CST);
}

std::string CComModule::GetModulePath() const
{
    Dl_info info{};
    // Looks up the binary that contains this very object, so the module must be static data of
    // that binary. For one on the heap the lookup finds no file and the path is empty.
    if (!dladdr(static_cast<const void*>(this), &info) || !info.dli_fname)
        return std::string();
    std::error_code error;
    std::filesystem::path path = std::filesystem::absolute(info.dli_fname, error);
    // Normalizing is purely textual: "/opt/app/../lib/x.so" becomes "/opt/lib/x.so". If no
    // absolute path can be made, the loader's name is returned unchanged.
    return error ? std::string(info.dli_fname) : path.lexically_normal().string();
}

// Creates a class object on first request and caches it in the entry's pCF, where it stays until
// Term. The first entry with this clsid and a creator function decides the result.
HRESULT CComModule::GetClassObject(REFCLSID clsid, REFIID iid, LPVOID* object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (!m_pObjMap)
        return CLASS_E_CLASSNOTAVAILABLE;
    for (_ATL_OBJMAP_ENTRY* entry = m_pObjMap; entry->pclsid; ++entry) {
        if (*entry->pclsid != clsid || !entry->pfnGetClassObject)
            continue;
        IUnknown* classObject = nullptr;
        {
            // The lock covers both the check and the creation, so two threads asking at once share
            // one class object.
            std::lock_guard<std::mutex> lock(m_csObjMap);
            if (!entry->pCF) {
                HRESULT hr = entry->pfnGetClassObject(reinterpret_cast<void*>(entry->pfnCreateInstance), IID_IUnknown,
                                                      reinterpret_cast<void**>(&entry->pCF));
                if (FAILED(hr))
                    return hr;
            }
            classObject = entry->pCF;
            // This local reference keeps the object alive for the query, which runs after the lock
            // is dropped.
            classObject->AddRef();
        }
        HRESULT hr = classObject->QueryInterface(iid, object);
        classObject->Release();
        return hr;
    }
    return CLASS_E_CLASSNOTAVAILABLE;
}

// A null clsid selects every entry. The first failure ends the call, leaves earlier entries
// registered and skips the type library.
HRESULT CComModule::RegisterServer(BOOL registerTypeLib, const CLSID* clsid)
{
    for (_ATL_OBJMAP_ENTRY* entry = m_pObjMap; entry && entry->pclsid; ++entry) {
        if (clsid && *entry->pclsid != *clsid)
            continue;
        HRESULT hr = entry->pfnUpdateRegistry(TRUE);
        if (FAILED(hr))
            return hr;
    }
    return registerTypeLib ? RegisterTypeLib() : S_OK;
}

// Unlike registration, this goes on after a failure to remove as much as it can, then reports the
// first failure met.
HRESULT CComModule::UnregisterServer(BOOL unregisterTypeLib, const CLSID* clsid)
{
    HRESULT result = S_OK;
    for (_ATL_OBJMAP_ENTRY* entry = m_pObjMap; entry && entry->pclsid; ++entry) {
        if (clsid && *entry->pclsid != *clsid)
            continue;
        HRESULT hr = entry->pfnUpdateRegistry(FALSE);
        if (FAILED(hr) && SUCCEEDED(result))
            result = hr;
    }
    if (unregisterTypeLib) {
        HRESULT hr = UnRegisterTypeLib();
        if (FAILED(hr) && SUCCEEDED(result))
            result = hr;
    }
    return result;
}

HRESULT CComModule::RegisterClassObjects(DWORD context, DWORD flags)
{
    for (_ATL_OBJMAP_ENTRY* entry = m_pObjMap; entry && entry->pclsid; ++entry) {
        // A nonzero dwRegister marks an entry already registered, so a repeated call skips it and
        // keeps its cookie.
        if (!entry->pfnGetClassObject || entry->dwRegister)
            continue;
        IUnknown* classObject = nullptr;
        HRESULT hr = GetClassObject(*entry->pclsid, IID_IUnknown, reinterpret_cast<void**>(&classObject));
        if (FAILED(hr))
            return hr;
        hr = CoRegisterClassObject(*entry->pclsid, classObject, context, flags, &entry->dwRegister);
        // Drops only the reference from GetClassObject; the map's pCF still holds the object.
        classObject->Release();
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
}

HRESULT CComModule::RevokeClassObjects()
{
    for (_ATL_OBJMAP_ENTRY* entry = m_pObjMap; entry && entry->pclsid; ++entry) {
        if (entry->dwRegister)
            CoRevokeClassObject(entry->dwRegister);
        // Clearing the cookie makes a second revoke harmless and lets RegisterClassObjects
        // register the class again.
        entry->dwRegister = 0;
    }
    return S_OK;
}

namespace {

// Turns a Win32 status into an HRESULT: ERROR_ACCESS_DENIED, 5, becomes 0x80070005.
HRESULT FromRegistry(LONG status)
{
    return status == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(static_cast<DWORD>(status));
}

// Removes a ProgID key only when it names this class, so that unregistering one class never
// removes another's ProgID.
LONG DeleteProgIdOf(const std::string& progId, const std::string& clsid)
{
    std::optional<std::string> named = ReadRegistryText(HKEY_CLASSES_ROOT, progId + "\\CLSID", nullptr);
    // A ProgID without a readable CLSID value counts as nothing to remove, not as a failure.
    if (!named)
        return ERROR_SUCCESS;
    std::optional<GUID> guid = com::ParseGuid(*named);
    // The stored text is parsed and formatted again, so both sides of the comparison have
    // GuidToString's form.
    if (!guid || com::GuidToString(*guid) != clsid)
        return ERROR_SUCCESS;
    return DeleteRegistryTree(HKEY_CLASSES_ROOT, progId);
}

// A backslash separates key levels, so "Lib\Doc" would reach a key Doc below Lib instead of naming
// one ProgID.
bool ValidProgId(LPCSTR progId)
{
    return progId && *progId && std::string_view(progId).find('\\') == std::string_view::npos;
}

}  // namespace

HRESULT CComModule::UpdateRegistryClass(REFCLSID clsid, LPCSTR progId, LPCSTR versionIndependentProgId,
                                        LPCSTR description, DWORD flags, BOOL doRegister)
{
    const std::string clsidText = com::GuidToString(clsid);
    const std::string classKey = "CLSID\\" + clsidText;
    bool hasProgId = ValidProgId(progId);
    bool hasIndependent = ValidProgId(versionIndependentProgId);
    // Null means the class has no such ProgID and is allowed. An empty or malformed one is refused
    // before the registry is touched.
    if ((progId && !hasProgId) || (versionIndependentProgId && !hasIndependent))
        return E_INVALIDARG;
    if (!doRegister) {
        // The class key goes first, and each ProgID is tried only if the step before succeeded.
        LONG status = DeleteRegistryTree(HKEY_CLASSES_ROOT, classKey);
        if (status == ERROR_SUCCESS && hasProgId)
            status = DeleteProgIdOf(progId, clsidText);
        if (status == ERROR_SUCCESS && hasIndependent)
            status = DeleteProgIdOf(versionIndependentProgId, clsidText);
        return FromRegistry(status);
    }

    std::string path = GetModulePath();
    // The path is checked before the first write, so this failure leaves the registry unchanged.
    if (path.empty())
        return SELFREG_E_CLASS;
    std::string text = description ? description : "";
    struct Value {
        std::string key;
        const char* name;
        std::string text;
    };
    // The values are gathered first and written in this order by one loop. A failed write stops it
    // and leaves the earlier values in place.
    std::vector<Value> values;
    values.push_back({classKey, nullptr, text});
    if (hasProgId)
        values.push_back({classKey + "\\ProgID", nullptr, progId});
    if (hasIndependent)
        values.push_back({classKey + "\\VersionIndependentProgID", nullptr, versionIndependentProgId});
    values.push_back({classKey + "\\InprocServer32", nullptr, path});
    // BOTH is tested first and wins when both flags are set. With neither, no ThreadingModel value
    // is written.
    if (flags & THREADFLAGS_BOTH)
        values.push_back({classKey + "\\InprocServer32", "ThreadingModel", "Both"});
    else if (flags & THREADFLAGS_APARTMENT)
        values.push_back({classKey + "\\InprocServer32", "ThreadingModel", "Apartment"});
    if (m_plibid)
        values.push_back({classKey + "\\TypeLib", nullptr, com::GuidToString(*m_plibid)});
    if (hasProgId) {
        values.push_back({progId, nullptr, text});
        values.push_back({std::string(progId) + "\\CLSID", nullptr, clsidText});
    }
    if (hasIndependent) {
        values.push_back({versionIndependentProgId, nullptr, text});
        values.push_back({std::string(versionIndependentProgId) + "\\CLSID", nullptr, clsidText});
        // CurVer leads from the version-independent name to the versioned one, for example from
        // "Lib.Doc" to "Lib.Doc.1", so it needs both.
        if (hasProgId)
            values.push_back({std::string(versionIndependentProgId) + "\\CurVer", nullptr, progId});
    }
    for (const Value& value : values) {
        LONG status = WriteRegistryText(HKEY_CLASSES_ROOT, value.key, value.name, value.text);
        if (status != ERROR_SUCCESS)
            return FromRegistry(status);
    }
    return S_OK;
}

// Call this before RegisterTypeLib, and with the same version before UnRegisterTypeLib, since both
// build their key from these fields.
void CComModule::SetTypeLibDescription(LPCSTR description, WORD majorVersion, WORD minorVersion)
{
    m_typeLibDescription = description ? description : "";
    m_typeLibMajor = majorVersion;
    m_typeLibMinor = minorVersion;
}

HRESULT CComModule::RegisterTypeLib()
{
    // A module without a library id has nothing to register, which counts as success.
    if (!m_plibid)
        return S_OK;
    std::string path = GetModulePath();
    if (path.empty())
        return SELFREG_E_TYPELIB;
    // Version 1, 0 gives "TypeLib\{guid}\1.0".
    std::string versionKey = "TypeLib\\" + com::GuidToString(*m_plibid) + "\\" + std::to_string(m_typeLibMajor) +
                             "." + std::to_string(m_typeLibMinor);
    std::string folder = std::filesystem::path(path).parent_path().string();
    LONG status = WriteRegistryText(HKEY_CLASSES_ROOT, versionKey, nullptr, m_typeLibDescription);
    // Each write runs only if the one before succeeded. Any failure is reported as
    // SELFREG_E_TYPELIB, without the registry's own status.
    if (status == ERROR_SUCCESS)
        status = WriteRegistryText(HKEY_CLASSES_ROOT, versionKey + "\\0\\win32", nullptr, path);
    if (status == ERROR_SUCCESS)
        status = WriteRegistryText(HKEY_CLASSES_ROOT, versionKey + "\\FLAGS", nullptr, "0");
    if (status == ERROR_SUCCESS)
        status = WriteRegistryText(HKEY_CLASSES_ROOT, versionKey + "\\HELPDIR", nullptr, folder);
    return status == ERROR_SUCCESS ? S_OK : SELFREG_E_TYPELIB;
}

HRESULT CComModule::UnRegisterTypeLib()
{
    if (!m_plibid)
        return S_OK;
    std::string libraryKey = "TypeLib\\" + com::GuidToString(*m_plibid);
    std::string versionKey =
        libraryKey + "\\" + std::to_string(m_typeLibMajor) + "." + std::to_string(m_typeLibMinor);
    // Only the version set in this module is deleted; other versions keep their keys and, with
    // them, the library's key.
    LONG status = DeleteRegistryTree(HKEY_CLASSES_ROOT, versionKey);
    // The library's key goes with its last version.
    if (status == ERROR_SUCCESS && com::detail::RegistryKeyIsEmpty(HKEY_CLASSES_ROOT, libraryKey))
        status = DeleteRegistryTree(HKEY_CLASSES_ROOT, libraryKey);
    return status == ERROR_SUCCESS ? S_OK : SELFREG_E_TYPELIB;
}
