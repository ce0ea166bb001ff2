// The host's plug-in registrar as this system stands it in: the class PlugInRegistrar, which keeps
// each registered (class, kind) pair as the key
//     HKEY_LOCAL_MACHINE\SOFTWARE\Tarvo\PlugIns\<kind>\{clsid}
// of the data root's registry. Registering a pair twice keeps one key; unregistering a pair that
// is not there is no error. The host reads the keys of a kind to offer its plug-ins.
//
// Apartment-threaded; no lock (the registry serialises its own writes).
#pragma once

#include <string>

#include "Includes/PlugInRegistrarItf.h"
#include "platform/com/AtlCom.h"

class ATL_NO_VTABLE CPlugInRegistrar : public CComObjectRootEx<CComSingleThreadModel>,
                                       public CComCoClass<CPlugInRegistrar, &CLSID_PlugInRegistrar>,
                                       public IPlugInRegistrar {
public:
    DECLARE_REGISTRY(CPlugInRegistrar, "PlugInRegistrar.PlugInRegistrar.1", "PlugInRegistrar.PlugInRegistrar",
                     "PlugInRegistrar Class", THREADFLAGS_APARTMENT)
    DECLARE_NOT_AGGREGATABLE(CPlugInRegistrar)
    BEGIN_COM_MAP(CPlugInRegistrar)
    COM_INTERFACE_ENTRY(IPlugInRegistrar)
    END_COM_MAP()

    // The key of one pair.
    static std::string KeyOf(const CLSID& clsid, LONG kind);

    HRESULT STDMETHODCALLTYPE Reserved03() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved04() override { return E_NOTIMPL; }
    // E_POINTER for a null class; a registry failure as its HRESULT.
    HRESULT STDMETHODCALLTYPE RegisterPlugIn(const CLSID* u_pClsid, LONG u_loKind) override;
    HRESULT STDMETHODCALLTYPE UnregisterPlugIn(const CLSID* u_pClsid, LONG u_loKind) override;

    virtual ~CPlugInRegistrar() = default;
};
