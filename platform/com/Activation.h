// Classes and their creation: class objects, CoCreateInstance by CLSID and ProgID over the
// registrations in the registry (win32/Registry.h), server modules and their loading, and class
// objects a host registers in-process.
//
// A class is found first among the class objects registered with CoRegisterClassObject, then
// through HKEY_CLASSES_ROOT\CLSID\{clsid}\InprocServer32: its default value names the server
// module (a shared library exporting DllGetClassObject, DllCanUnloadNow, DllRegisterServer and
// DllUnregisterServer), its ThreadingModel value says where objects live:
//   "Apartment" (or none)  in the creating single-threaded apartment; created from the
//                          multi-threaded apartment, in a host single-threaded apartment the
//                          layer runs, and handed back through a proxy;
//   "Both"                 where they are created, and agile afterwards;
//   "Free"                 in the multi-threaded apartment.
// A module is loaded once and stays until CoFreeUnusedLibraries finds DllCanUnloadNow true and
// no proxy of its interfaces alive. All functions are safe from any thread; those that create
// need the calling thread in an apartment (CO_E_NOTINITIALIZED otherwise).
#pragma once

#include <string>

#include "platform/com/Unknown.h"
#include "platform/win32/WinTypes.h"

// Class contexts.
#define CLSCTX_INPROC_SERVER 0x1u
#define CLSCTX_INPROC_HANDLER 0x2u
#define CLSCTX_LOCAL_SERVER 0x4u
#define CLSCTX_REMOTE_SERVER 0x10u
#define CLSCTX_INPROC (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER)
#define CLSCTX_SERVER (CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER)
#define CLSCTX_ALL (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER)

// CoRegisterClassObject flags.
#define REGCLS_SINGLEUSE 0u
#define REGCLS_MULTIPLEUSE 1u
#define REGCLS_MULTI_SEPARATE 2u
#define REGCLS_SUSPENDED 4u

struct IClassFactory : public IUnknown {
    // Creates an object (aggregated by `outer` when the class allows it) and answers `iid`.
    virtual HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid,
                                                     /* [out, iid_is(iid)] */ void** object) = 0;
    // Locks (TRUE) or unlocks the server module in memory.
    virtual HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) = 0;
};
DEFINE_INTERFACE_IID(IClassFactory, "00000001-0000-0000-C000-000000000046")
using LPCLASSFACTORY = IClassFactory*;

using LPFNGETCLASSOBJECT = HRESULT(STDAPICALLTYPE*)(REFCLSID clsid, REFIID iid, LPVOID* object);
using LPFNCANUNLOADNOW = HRESULT(STDAPICALLTYPE*)();
using LPFNREGISTERSERVER = HRESULT(STDAPICALLTYPE*)();

// The class object of a class, valid in the caller's apartment. REGDB_E_CLASSNOTREG for a class
// neither registered in-process nor in the registry (or not for `context`), CO_E_DLLNOTFOUND
// for a module that cannot be loaded, CO_E_ERRORINDLL for one without the entry points, the
// module's own answer otherwise. `serverInfo` must be null.
HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, LPVOID serverInfo, REFIID iid, LPVOID* object);
// Creates an object of the class through its class object. CLASS_E_NOAGGREGATION when `outer`
// is given for a class whose objects would live in another apartment.
HRESULT CoCreateInstance(REFCLSID clsid, LPUNKNOWN outer, DWORD context, REFIID iid, LPVOID* object);

// The CLSID a ProgID (versioned or version-independent) names in the registry;
// REGDB_E_CLASSNOTREG when the ProgID is not registered, CO_E_CLASSSTRING when its CLSID value
// is not a GUID.
HRESULT CLSIDFromProgID(LPCOLESTR progId, LPCLSID clsid);
// The versioned ProgID of a class, from CoTaskMemAlloc; REGDB_E_CLASSNOTREG when there is none.
HRESULT ProgIDFromCLSID(REFCLSID clsid, LPOLESTR* progId);
// A "{...}" text, or else a ProgID, as a CLSID. CO_E_CLASSSTRING for a malformed text,
// REGDB_E_CLASSNOTREG for an unknown ProgID; a null text gives CLSID_NULL.
HRESULT CLSIDFromString(LPCOLESTR text, LPCLSID clsid);

// Registers a class object of the caller's apartment for in-process creation; CoGetClassObject
// finds it before the registry. REGCLS_SINGLEUSE serves one CoGetClassObject. The cookie is
// for CoRevokeClassObject.
HRESULT CoRegisterClassObject(REFCLSID clsid, LPUNKNOWN classObject, DWORD context, DWORD flags, LPDWORD cookie);
// CO_E_OBJNOTREG for a cookie that is not registered.
HRESULT CoRevokeClassObject(DWORD cookie);

// Unloads every loaded server module whose DllCanUnloadNow answers S_OK and of whose interfaces
// no proxy is alive.
void CoFreeUnusedLibraries();
void CoFreeUnusedLibrariesEx(DWORD unloadDelay, DWORD reserved);

namespace com {

// Loads a server module and calls its DllRegisterServer (or DllUnregisterServer). This is what
// the regsvr tool and test fixtures use. CO_E_DLLNOTFOUND, CO_E_ERRORINDLL, the module's answer.
HRESULT RegisterServerModule(const char* path);
HRESULT UnregisterServerModule(const char* path);

// True while the module of that path is loaded by the class look-up.
bool IsServerModuleLoaded(const char* path);

// Why the calling thread's last CO_E_DLLNOTFOUND or CO_E_ERRORINDLL came (the loader's text).
std::string ModuleLoadErrorText();

}  // namespace com
