// COmbraRegistry, the class OmbraRegistry: the settings store. It holds the eight groups, each
// answering its own interface on a face that shares the store's count and identity, the one
// registry archiver through which they read and write, and the host's application, whose
// profile holds the settings. Create (once) makes and loads the groups; until then the group
// interfaces are not answered. Apartment-threaded, no lock.
#pragma once

#include "Basic/APP/coreio/RegistryArchiver.h"
#include "Includes/OmbraItf.h"
#include "Includes/SettingsItf.h"
#include "Includes/TDErrorImpl.h"
#include "platform/com/AtlCom.h"

class CSettingsGroup;
class CPlotOutputParamReg;
class CEngraveOutputParamReg;
class CExposeOutputParamReg;
class CGeneralSettings;
class CMemorySettings;
class CPlugInSettings;
class CDeviceSettings;
class CEditSettings;
class CWinApp;

class ATL_NO_VTABLE COmbraRegistry : public CComObjectRootEx<CComSingleThreadModel>,
                                     public CComCoClass<COmbraRegistry, &CLSID_OmbraRegistry>,
                                     public ITDErrorImpl,
                                     public IOmbraCreate {
public:
    DECLARE_REGISTRY(COmbraRegistry, "RegistryUnit.OmbraRegistry.1", "RegistryUnit.OmbraRegistry",
                     "OmbraRegistry Class", THREADFLAGS_APARTMENT)
    BEGIN_COM_MAP(COmbraRegistry)
    COM_INTERFACE_ENTRY(IOmbraCreate)
    COM_INTERFACE_ENTRY(ITDError)
    COM_INTERFACE_ENTRY_FUNC(IID_IGeneralSettings, 0, &COmbraRegistry::QueryGroup)
    COM_INTERFACE_ENTRY_FUNC(IID_IPlotOutputParamReg, 1, &COmbraRegistry::QueryGroup)
    COM_INTERFACE_ENTRY_FUNC(IID_IEngraveOutputParamReg, 2, &COmbraRegistry::QueryGroup)
    COM_INTERFACE_ENTRY_FUNC(IID_IExposeOutputParamReg, 3, &COmbraRegistry::QueryGroup)
    COM_INTERFACE_ENTRY_FUNC(IID_IMemorySettings, 4, &COmbraRegistry::QueryGroup)
    COM_INTERFACE_ENTRY_FUNC(IID_IPlugInSettings, 5, &COmbraRegistry::QueryGroup)
    COM_INTERFACE_ENTRY_FUNC(IID_IDeviceSettings, 6, &COmbraRegistry::QueryGroup)
    COM_INTERFACE_ENTRY_FUNC(IID_IEditSettings, 7, &COmbraRegistry::QueryGroup)
    END_COM_MAP()

    COmbraRegistry();
    // Deletes the groups in pointer order while the archiver still works.
    ~COmbraRegistry() override;

    // Takes the application from an OmbraRegistryCreateInfo, makes the groups and loads them.
    // A wrong byte count is record 6, a null block record 7; a second call E_UNEXPECTED.
    HRESULT STDMETHODCALLTYPE Create(BYTE* u_pbyCreateInfo, unsigned int uiBytes) override;

    // What the groups reach through their owner.
    CRegistryArchiver& Archiver() { return m_archiver; }
    ITDErrorImpl* Errors() { return this; }
    IUnknown* Identity() { return static_cast<IOmbraCreate*>(this); }
    CWinApp* App() const { return m_pApp; }
    // Whether the profile is kept in the registry (not in an INI file).
    bool ProfileInRegistry() const;

private:
    static HRESULT WINAPI QueryGroup(void* self, REFIID iid, void** object, DWORD_PTR group);
    void InitAllGroups();
    void InitGroup(CSettingsGroup& group);

    CPlotOutputParamReg* m_pPlot = nullptr;
    CExposeOutputParamReg* m_pExpose = nullptr;
    CEngraveOutputParamReg* m_pEngrave = nullptr;
    CGeneralSettings* m_pGeneral = nullptr;
    CMemorySettings* m_pMemory = nullptr;
    CPlugInSettings* m_pPlugIn = nullptr;
    CDeviceSettings* m_pDevice = nullptr;
    CEditSettings* m_pEdit = nullptr;
    CRegistryArchiver m_archiver;
    CWinApp* m_pApp = nullptr;
};
