// Finding and creating classes: in-process class registrations, the registry's class keys,
// loading server modules and choosing the apartment an object is made in.
#include "platform/com/Activation.h"

#include <dlfcn.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/com/Marshal.h"
#include "platform/com/TaskMem.h"
#include "platform/com/detail/ClassCache.h"
#include "platform/com/detail/RegistryText.h"
#include "platform/com/detail/Runtime.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/HandleTable.h"
#include "platform/win32/Registry.h"
#include "platform/win32/WinError.h"

namespace com::detail {

namespace {

// Serves class look-ups in a fixed order: the built-in interface table factory, class objects
// registered in-process, then a server module named by the registry. CoGetClassObject does this
// work and CoCreateInstance builds on it; both need the calling thread to be in an apartment.
// Loaded modules and registrations sit in two process-wide tables, each with its own mutex, while
// the load error text is kept per thread. That text is written only on failure, so a later success
// leaves the older text in place.
thread_local std::string t_loadError;

// ---- Server modules ------------------------------------------------------------------------------

struct LoadedModule {
    // Compared as plain text, so two spellings of one path make two entries.
    std::string path;
    void* handle = nullptr;
    LPFNGETCLASSOBJECT getClassObject = nullptr;
    LPFNCANUNLOADNOW canUnloadNow = nullptr;
    // Load address of the module, handed to LibraryHasLiveProxies before unloading. Stays null
    // when dladdr cannot resolve the entry point.
    const void* base = nullptr;
    // Guarded by the table's mutex. An entry is erased only at zero, which keeps the raw pointer
    // in each ModuleUse valid.
    int busy = 0;  // class look-ups using the module right now
};

// The mutex is recursive because dlopen and dlclose run a module's static constructors and
// destructors while it is held, and these may call back into this table on the same thread.
struct ModuleTable {
    std::recursive_mutex mutex;
    // Entries are held by pointer so that their addresses stay put when the vector grows;
    // ModuleUse keeps such addresses.
    std::vector<std::unique_ptr<LoadedModule>> modules;
};

// The table is allocated once and never destroyed, so code running late in process exit can still
// lock it.
ModuleTable& Modules()
{
    static auto* table = new ModuleTable;
    return *table;
}

// Keeps a module from being unloaded while a class look-up uses it.
class ModuleUse {
public:
    ModuleUse() = default;
    // Adopts a count the caller has already added to busy; it does not add one itself. Wrapping a
    // module without counting it first would drive busy below zero on destruction.
    explicit ModuleUse(LoadedModule* module) : module_(module) {}
    ModuleUse(ModuleUse&& other) noexcept : module_(other.module_) { other.module_ = nullptr; }
    // Swapping passes the module held before to the other object, whose destructor then gives back
    // its count.
    ModuleUse& operator=(ModuleUse&& other) noexcept
    {
        std::swap(module_, other.module_);
        return *this;
    }
    ~ModuleUse()
    {
        if (module_) {
            std::lock_guard<std::recursive_mutex> lock(Modules().mutex);
            --module_->busy;
        }
    }
    LoadedModule* operator->() const { return module_; }

private:
    LoadedModule* module_ = nullptr;
};

// Finds or loads the module and hands it out through use with busy already raised. The count goes
// up under the same lock that found the entry, so no unload can slip in between.
HRESULT LoadServerModule(const std::string& path, ModuleUse& use)
{
    ModuleTable& table = Modules();
    std::lock_guard<std::recursive_mutex> lock(table.mutex);
    for (auto& module : table.modules)
        if (module->path == path) {
            ++module->busy;
            use = ModuleUse(module.get());
            return S_OK;
        }
    // RTLD_NOW resolves the module's symbols here, so a missing function fails the load instead of
    // a later call. RTLD_LOCAL keeps its exports out of the symbol look-up of modules loaded
    // later, which matters as every server exports the same names.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        // dlerror may return null, and a std::string must not be built from null, so the path
        // stands in.
        const char* error = dlerror();
        t_loadError = error ? error : path;
        return CO_E_DLLNOTFOUND;
    }
    auto module = std::make_unique<LoadedModule>();
    module->path = path;
    module->handle = handle;
    module->getClassObject = reinterpret_cast<LPFNGETCLASSOBJECT>(dlsym(handle, "DllGetClassObject"));
    module->canUnloadNow = reinterpret_cast<LPFNCANUNLOADNOW>(dlsym(handle, "DllCanUnloadNow"));
    // Both entry points are required: without DllCanUnloadNow, CoFreeUnusedLibrariesEx would call
    // through a null pointer.
    if (!module->getClassObject || !module->canUnloadNow) {
        t_loadError = path + ": DllGetClassObject or DllCanUnloadNow is not exported";
        dlclose(handle);
        return CO_E_ERRORINDLL;
    }
    Dl_info info{};
    if (dladdr(reinterpret_cast<const void*>(module->getClassObject), &info))
        module->base = info.dli_fbase;
    module->busy = 1;
    use = ModuleUse(module.get());
    table.modules.push_back(std::move(module));
    return S_OK;
}

// ---- Class registrations in the registry ---------------------------------------------------------

bool EqualsNoCase(const std::string& a, const char* b)
{
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i) {
        char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
        char y = b[i] >= 'A' && b[i] <= 'Z' ? static_cast<char>(b[i] - 'A' + 'a') : b[i];
        if (x != y)
            return false;
    }
    return i == a.size() && b[i] == '\0';
}

// A missing key, a missing server value and an empty one all count as not registered. The key is
// filled only on success.
HRESULT ReadClassKey(REFCLSID clsid, ClassKey& key)
{
    std::string path = "CLSID\\" + GuidToString(clsid) + "\\InprocServer32";
    // One open for both values: a class look-up runs for every object a caller creates.
    HKEY classKey = nullptr;
    if (RegOpenKeyEx(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_QUERY_VALUE, &classKey) != ERROR_SUCCESS)
        return REGDB_E_CLASSNOTREG;
    std::optional<std::string> server = ReadKeyText(classKey, nullptr);
    std::optional<std::string> model;
    if (server && !server->empty())
        model = ReadKeyText(classKey, "ThreadingModel");
    // Closed before the checks below, so the early return cannot leak the handle.
    RegCloseKey(classKey);
    if (!server || server->empty())
        return REGDB_E_CLASSNOTREG;
    key.server = *server;
    // No value (or one this layer does not know) keeps objects in the creating thread's
    // single-threaded apartment, like "Apartment".
    if (model && EqualsNoCase(*model, "Both"))
        key.model = ThreadingModel::Both;
    else if (model && EqualsNoCase(*model, "Free"))
        key.model = ThreadingModel::Free;
    else
        key.model = ThreadingModel::Apartment;
    return S_OK;
}

// A ProgID as a registry key name: UTF-8, not empty, and naming one key (no separator), so that
// a text from outside cannot reach another part of the registry.
bool ProgIdKey(LPCOLESTR progId, std::string& key)
{
    if (!progId || !*progId)
        return false;
    std::optional<std::string> text = win32::Utf16ToUtf8Strict(progId);
    // The limit of 255 counts UTF-8 bytes, not characters: 128 letters of two bytes each make 256
    // and are refused.
    if (!text || text->size() > 255 || text->find('\\') != std::string::npos)
        return false;
    key = *text;
    return true;
}

// ---- Class objects registered in-process ---------------------------------------------------------

struct RegisteredClass {
    CLSID clsid;
    ObjRef ref;
    DWORD context;
    DWORD flags;
    // Set once a single-use registration has been handed out. The entry stays in the table until
    // it is revoked, but look-ups pass over it.
    bool used = false;
};

// The mutex covers both containers; a cookie has to be added to and removed from them together.
struct RegisteredClasses {
    std::mutex mutex;
    win32::HandleTable<RegisteredClass> table;
    std::vector<std::pair<DWORD, CLSID>> order;  // cookies in registration order
};

RegisteredClasses& Registered()
{
    static auto* registered = new RegisteredClasses;
    return *registered;
}

// The first registration of the class for the context, or null.
std::shared_ptr<RegisteredClass> FindRegisteredClass(REFCLSID clsid, DWORD context)
{
    RegisteredClasses& registered = Registered();
    std::lock_guard<std::mutex> lock(registered.mutex);
    for (auto& [cookie, registeredClsid] : registered.order) {
        if (registeredClsid != clsid)
            continue;
        std::shared_ptr<RegisteredClass> entry = registered.table.Find(cookie);
        if (!entry || !(entry->context & context) || entry->used)
            continue;
        // REGCLS_SINGLEUSE is 0 and so has no bit to test; it shows as neither of the other two
        // being set. Marking the entry under the lock lets only one of several racing callers have
        // it.
        if ((entry->flags & (REGCLS_MULTIPLEUSE | REGCLS_MULTI_SEPARATE)) == 0)
            entry->used = true;
        return entry;
    }
    return nullptr;
}

// ---- The Global Interface Table's class object ---------------------------------------------------

class GitClassFactory final : public IClassFactory {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        if (iid == IID_IUnknown || iid == IID_IClassFactory) {
            *object = static_cast<IClassFactory*>(this);
            return S_OK;
        }
        return E_NOINTERFACE;
    }
    // The factory is a static object, so references are not counted. The fixed results never
    // report zero, and QueryInterface needs no AddRef.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        if (outer)
            return CLASS_E_NOAGGREGATION;
        // Each call answers with the one shared table instead of a new object.
        return GlobalInterfaceTable()->QueryInterface(iid, object);
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }
};

// Detects a proxy by asking for an interface that marks proxies. The reference gained by the query
// is given back at once.
bool IsProxy(IUnknown* object)
{
    void* manager = nullptr;
    if (SUCCEEDED(object->QueryInterface(IID_ITarvoProxyManager, &manager)) && manager) {
        static_cast<IUnknown*>(manager)->Release();
        return true;
    }
    return false;
}

// DllGetClassObject run in another apartment, its answer marshalled back.
struct RemoteClassObject {
    LoadedModule* module;
    const CLSID* clsid;
    const IID* iid;
    ObjRef ref;

    static HRESULT Run(void* work)
    {
        auto* self = static_cast<RemoteClassObject*>(work);
        void* classObject = nullptr;
        HRESULT hr = self->module->getClassObject(*self->clsid, *self->iid, &classObject);
        if (FAILED(hr))
            return hr;
        // A module may report success yet give no object; without this check the Release below
        // would go through null.
        if (!classObject)
            return E_NOINTERFACE;
        hr = MarshalOut(static_cast<IUnknown*>(classObject), *self->iid, self->ref);
        // Gives up the local reference on failure as well as success; the caller works only from
        // ref.
        static_cast<IUnknown*>(classObject)->Release();
        return hr;
    }
};

}  // namespace

}  // namespace com::detail

using namespace com::detail;

HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, LPVOID serverInfo, REFIID iid, LPVOID* object)
{
    if (!object)
        return E_INVALIDARG;
    *object = nullptr;
    if (serverInfo)
        return E_INVALIDARG;
    // Checked before the built-in class too, so even the interface table needs an initialized
    // apartment.
    Apartment* current = CurrentApartment();
    if (!current)
        return CO_E_NOTINITIALIZED;
    if (clsid == CLSID_StdGlobalInterfaceTable) {
        static GitClassFactory factory;
        return factory.QueryInterface(iid, object);
    }
    if (context & (CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER)) {
        std::shared_ptr<RegisteredClass> registered = FindRegisteredClass(clsid, context);
        if (registered)
            return Unmarshal(registered->ref, iid, object);
    }
    // Only in-process servers are loaded from the registry. A request for CLSCTX_LOCAL_SERVER
    // alone can be met by a registered class object and otherwise ends here.
    if (!(context & CLSCTX_INPROC_SERVER))
        return REGDB_E_CLASSNOTREG;

    ClassKey key;
    HRESULT hr = LookUpClassKey(clsid, key, &ReadClassKey);
    if (FAILED(hr))
        return hr;
    // Lives until this function returns, so the module stays loaded during the call into its code,
    // including one made in another apartment. The table's lock is not held during that call.
    ModuleUse module;
    hr = LoadServerModule(key.server, module);
    if (FAILED(hr))
        return hr;

    // The apartment the class's objects are made in.
    ApartmentPtr target;
    bool single = current->kind() == Apartment::Kind::Single;
    // A null target means the current apartment will do. An "Apartment" class asked for from the
    // multi-threaded apartment goes to the host apartment, and a "Free" class asked for from a
    // single-threaded one goes to the multi-threaded apartment.
    switch (key.model) {
    case ThreadingModel::Both:
        break;
    case ThreadingModel::Apartment:
        if (!single)
            target = HostApartment();
        break;
    case ThreadingModel::Free:
        if (single)
            target = MultiThreadedApartment();
        break;
    }
    if (!target)
        return module->getClassObject(clsid, iid, object);
    if (target.get() == current)
        return module->getClassObject(clsid, iid, object);
    RemoteClassObject work{module.operator->(), &clsid, &iid, {}};
    hr = target->Call(current, &RemoteClassObject::Run, &work);
    if (FAILED(hr))
        return hr;
    // The class object belongs to the other apartment, so its raw pointer must not be used here;
    // unmarshalling gives one valid for this caller.
    return Unmarshal(work.ref, iid, object);
}

HRESULT CoCreateInstance(REFCLSID clsid, LPUNKNOWN outer, DWORD context, REFIID iid, LPVOID* object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    IClassFactory* factory = nullptr;
    HRESULT hr = CoGetClassObject(clsid, context, nullptr, IID_IClassFactory, reinterpret_cast<void**>(&factory));
    if (FAILED(hr))
        return hr;
    // An aggregate lives in one apartment: an outer object cannot reach into another.
    if (outer && IsProxy(factory)) {
        factory->Release();
        return CLASS_E_NOAGGREGATION;
    }
    hr = factory->CreateInstance(outer, iid, object);
    // The factory is released whether or not creation succeeded; the new object holds its own
    // reference.
    factory->Release();
    return hr;
}

HRESULT CLSIDFromProgID(LPCOLESTR progId, LPCLSID clsid)
{
    if (!clsid)
        return E_INVALIDARG;
    *clsid = CLSID_NULL;
    std::string key;
    if (!ProgIdKey(progId, key))
        return REGDB_E_CLASSNOTREG;
    std::optional<std::string> text = ReadRegistryText(HKEY_CLASSES_ROOT, key + "\\CLSID", nullptr);
    if (!text) {
        // A version-independent ProgID without a CLSID of its own names its current version.
        std::optional<std::string> current = ReadRegistryText(HKEY_CLASSES_ROOT, key + "\\CurVer", nullptr);
        // The value becomes part of a key path, so a separator is refused here as in ProgIdKey.
        // Only one step is followed: "App.Doc" may lead to "App.Doc.2", whose own CurVer is not
        // read.
        if (current && !current->empty() && current->find('\\') == std::string::npos)
            text = ReadRegistryText(HKEY_CLASSES_ROOT, *current + "\\CLSID", nullptr);
    }
    if (!text)
        return REGDB_E_CLASSNOTREG;
    std::optional<GUID> guid = com::ParseGuid(*text);
    // The braced form has 32 digits, 4 hyphens and 2 braces, 38 characters in all. The length test
    // refuses any other form the parser might accept.
    if (!guid || text->size() != 38)
        return CO_E_CLASSSTRING;
    *clsid = *guid;
    return S_OK;
}

HRESULT ProgIDFromCLSID(REFCLSID clsid, LPOLESTR* progId)
{
    if (!progId)
        return E_INVALIDARG;
    *progId = nullptr;
    std::optional<std::string> text =
        ReadRegistryText(HKEY_CLASSES_ROOT, "CLSID\\" + com::GuidToString(clsid) + "\\ProgID", nullptr);
    if (!text || text->empty())
        return REGDB_E_CLASSNOTREG;
    std::u16string wide = win32::Utf8ToUtf16(*text);
    // Allocates room for the terminator as well: 10 UTF-16 units need 11 elements, 22 bytes. The
    // caller owns the block and frees it with CoTaskMemFree.
    auto* copy = static_cast<LPOLESTR>(CoTaskMemAlloc((wide.size() + 1) * sizeof(OLECHAR)));
    if (!copy)
        return E_OUTOFMEMORY;
    std::copy(wide.begin(), wide.end(), copy);
    copy[wide.size()] = 0;
    *progId = copy;
    return S_OK;
}

HRESULT CLSIDFromString(LPCOLESTR text, LPCLSID clsid)
{
    if (!clsid)
        return E_INVALIDARG;
    *clsid = CLSID_NULL;
    if (!text)
        return S_OK;
    std::u16string_view view(text);
    // A leading brace settles the reading: a malformed GUID text is an error and is not tried as a
    // ProgID.
    if (!view.empty() && view.front() == u'{') {
        std::optional<GUID> guid = view.size() == 38 ? com::ParseGuid(view) : std::nullopt;
        if (!guid)
            return CO_E_CLASSSTRING;
        *clsid = *guid;
        return S_OK;
    }
    HRESULT hr = CLSIDFromProgID(text, clsid);
    return hr == CO_E_CLASSSTRING ? hr : (FAILED(hr) ? REGDB_E_CLASSNOTREG : hr);
}

HRESULT CoRegisterClassObject(REFCLSID clsid, LPUNKNOWN classObject, DWORD context, DWORD flags, LPDWORD cookie)
{
    if (!cookie)
        return E_INVALIDARG;
    *cookie = 0;
    if (!classObject)
        return E_INVALIDARG;
    if (!CurrentApartment())
        return CO_E_NOTINITIALIZED;
    auto entry = std::make_shared<RegisteredClass>();
    entry->clsid = clsid;
    entry->context = context;
    entry->flags = flags;
    // Marshalled as IUnknown because the interface a later caller wants is not yet known;
    // CoGetClassObject asks for it when unmarshalling. This is done before the lock is taken.
    HRESULT hr = MarshalOut(classObject, IID_IUnknown, entry->ref);
    if (FAILED(hr))
        return hr;
    RegisteredClasses& registered = Registered();
    std::lock_guard<std::mutex> lock(registered.mutex);
    DWORD id = registered.table.Add(entry);
    // Zero means the table could not take the entry, so it is never a valid cookie. On this return
    // the lock is released before entry is destroyed, as locals go in reverse order.
    if (id == 0)
        return E_OUTOFMEMORY;
    registered.order.emplace_back(id, clsid);
    *cookie = id;
    return S_OK;
}

HRESULT CoRevokeClassObject(DWORD cookie)
{
    // Declared outside the block so that it still holds the entry after the lock is gone.
    std::shared_ptr<RegisteredClass> entry;
    {
        RegisteredClasses& registered = Registered();
        std::lock_guard<std::mutex> lock(registered.mutex);
        entry = registered.table.Remove(cookie);
        if (!entry)
            return CO_E_OBJNOTREG;
        std::erase_if(registered.order, [cookie](const auto& item) { return item.first == cookie; });
    }
    // The class object's reference goes outside the lock: its release may call back into the layer.
    entry.reset();
    return S_OK;
}

// Both parameters are ignored: a module that qualifies is unloaded at once, without delay.
void CoFreeUnusedLibrariesEx(DWORD, DWORD)
{
    ModuleTable& table = Modules();
    std::lock_guard<std::recursive_mutex> lock(table.mutex);
    for (auto it = table.modules.begin(); it != table.modules.end();) {
        LoadedModule& module = **it;
        // The order matters: a module in use is not even asked. One that agrees to unload still
        // stays while proxies of its interfaces live, since they would be left pointing at
        // unmapped code.
        if (module.busy == 0 && module.canUnloadNow() == S_OK && !LibraryHasLiveProxies(module.base)) {
            dlclose(module.handle);
            it = table.modules.erase(it);
        } else {
            ++it;
        }
    }
}

void CoFreeUnusedLibraries()
{
    CoFreeUnusedLibrariesEx(0, 0);
}

namespace com {

namespace {

// Opens the module through its own handle and does not enter it in the module table. The loader
// counts opens, so closing this handle does not unload a module the class look-up also holds.
HRESULT CallServerEntry(const char* path, const char* entry)
{
    if (!path)
        return E_INVALIDARG;
    void* handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* error = dlerror();
        t_loadError = error ? error : path;
        return CO_E_DLLNOTFOUND;
    }
    auto function = reinterpret_cast<LPFNREGISTERSERVER>(dlsym(handle, entry));
    if (!function) {
        t_loadError = std::string(path) + ": " + entry + " is not exported";
        dlclose(handle);
        return CO_E_ERRORINDLL;
    }
    // The module's answer must be in hand before dlclose, as the function's code may be unmapped
    // afterwards.
    HRESULT hr = function();
    dlclose(handle);
    return hr;
}

}  // namespace

HRESULT RegisterServerModule(const char* path)
{
    return CallServerEntry(path, "DllRegisterServer");
}

HRESULT UnregisterServerModule(const char* path)
{
    return CallServerEntry(path, "DllUnregisterServer");
}

// Sees only modules loaded by a class look-up, under exactly the path text in the registry; one
// opened just to register itself does not count.
bool IsServerModuleLoaded(const char* path)
{
    ModuleTable& table = Modules();
    std::lock_guard<std::recursive_mutex> lock(table.mutex);
    for (auto& module : table.modules)
        if (module->path == path)
            return true;
    return false;
}

std::string ModuleLoadErrorText()
{
    return t_loadError;
}

}  // namespace com
