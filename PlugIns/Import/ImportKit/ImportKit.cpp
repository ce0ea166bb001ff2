// The ImportKit module: the classes ImportFilter and PatternProxy, their registration with the
// type library, the registration of ImportFilter with the host's plug-in registrar (kind 3), and
// the module's string tables.
#include "Defines/TypeLibModules.h"
#include "Defines/TypeLibRegistration.h"
#include "Includes/PlugInRegistrarItf.h"
#include "PlugIns/Import/ImportKit/ImportFilter.h"
#include "PlugIns/Import/ImportKit/ModuleTexts.h"
#include "PlugIns/Import/ImportKit/PatternProxy.h"
#include "PlugIns/Import/ImportKit/detail/PictureLimits.h"
#include "platform/com/Activation.h"
#include "platform/com/AtlCom.h"
#include "platform/mfc/StringTable.h"

CComModule _Module;

BEGIN_OBJECT_MAP(ObjectMap)
OBJECT_ENTRY(CLSID_ImportFilter, CImportFilter)
OBJECT_ENTRY(CLSID_PatternProxy, CPatternProxy)
END_OBJECT_MAP()

namespace {

struct ImportKitStart {
    ImportKitStart()
    {
        _Module.Init(ObjectMap, ::com::ModuleInstanceOf(&_Module), TypeLib_ImportKit.libid);
        _Module.SetTypeLibDescription(TypeLib_ImportKit.description, kOmbraTypeLibMajorVersion,
                                      kOmbraTypeLibMinorVersion);
        importkit::RegisterModuleTexts(_Module.GetResourceInstance());
    }
    ~ImportKitStart()
    {
        AfxUnregisterStringTables(_Module.GetResourceInstance());
        _Module.Term();
    }
} importKitStart;

// The registrar step of both registration exports: the registrar is created in-process, called
// once and released at once.
HRESULT CallRegistrar(bool doRegister)
{
    CComPtr<IPlugInRegistrar> registrar;
    HRESULT hr = CoCreateInstance(CLSID_PlugInRegistrar, nullptr, CLSCTX_INPROC_SERVER, IID_IPlugInRegistrar,
                                  reinterpret_cast<void**>(&registrar));
    if (FAILED(hr))
        return hr;
    if (!registrar)
        return E_POINTER;
    return doRegister ? registrar->RegisterPlugIn(&CLSID_ImportFilter, kPlugInKindImportFilter)
                      : registrar->UnregisterPlugIn(&CLSID_ImportFilter, kPlugInKindImportFilter);
}

}  // namespace

STDAPI DllGetClassObject(REFCLSID clsid, REFIID iid, LPVOID* object)
{
    return _Module.GetClassObject(clsid, iid, object);
}

STDAPI DllCanUnloadNow()
{
    return _Module.GetLockCount() == 0 ? S_OK : S_FALSE;
}

STDAPI DllRegisterServer()
{
    const HRESULT hr = ::ombra::RegisterServerWithTypeLib(_Module, TypeLib_ImportKit);
    if (FAILED(hr))
        return hr;
    return CallRegistrar(true);
}

STDAPI DllUnregisterServer()
{
    const HRESULT hr = ::ombra::UnregisterServerWithTypeLib(_Module, TypeLib_ImportKit);
    // The registrar forgets the plug-in even when the module's own keys could not be removed.
    const HRESULT registrar = CallRegistrar(false);
    return FAILED(hr) ? hr : registrar;
}

// The seam of the picture limit for the fuzz target and the tests, which load this module by its
// path: a lower decoded-size limit (0 restores the default of 4 GiB).
extern "C" __attribute__((visibility("default"))) void ImportKitSetPictureByteLimit(uint64_t bytes)
{
    importkit::detail::SetPictureByteLimit(bytes);
}
