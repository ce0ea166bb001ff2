/*
 * Builds the eight settings groups for a host application and hands out their interfaces through
 * the store's COM map. Create checks the caller's block, keeps the application, makes all the
 * groups and then starts them one by one. Starting a group loads it when its section carries a
 * version, and otherwise saves the values it was constructed with. The groups share one archiver,
 * which is switched to a group's section before the version is read.
 */
#include "Basic/APP/registryunit/OmbraRegistry.h"

#include <new>
#include <optional>

#include "Basic/APP/registryunit/DeviceSettings.h"
#include "Basic/APP/registryunit/EditSettings.h"
#include "Basic/APP/registryunit/GeneralSettings.h"
#include "Basic/APP/registryunit/MemorySettings.h"
#include "Basic/APP/registryunit/OutputParamReg.h"
#include "Basic/APP/registryunit/PlugInSettings.h"
#include "platform/mfc/WinApp.h"

namespace {

// "Version" when a section has none (or not as a number).
constexpr int kNoVersion = 2147483647;

}  // namespace

COmbraRegistry::COmbraRegistry() = default;

COmbraRegistry::~COmbraRegistry()
{
    // Groups that Create never reached are still null, and deleting null does nothing, so this
    // also serves a Create that failed half way.
    delete m_pPlot;
    delete m_pExpose;
    delete m_pEngrave;
    delete m_pGeneral;
    delete m_pMemory;
    delete m_pPlugIn;
    delete m_pDevice;
    delete m_pEdit;
}

bool COmbraRegistry::ProfileInRegistry() const
{
    return m_pApp && m_pApp->m_pszRegistryKey && *m_pApp->m_pszRegistryKey;
}

// The COM map passes its entry's number as group, so the numbers here and in the map must agree,
// or a caller gets another group's interface.
HRESULT WINAPI COmbraRegistry::QueryGroup(void* self, REFIID, void** object, DWORD_PTR group)
{
    auto* store = static_cast<COmbraRegistry*>(self);
    IUnknown* face = nullptr;
    switch (group) {
    case 0: face = store->m_pGeneral ? static_cast<IGeneralSettings*>(store->m_pGeneral) : nullptr; break;
    case 1: face = store->m_pPlot ? static_cast<IPlotOutputParamReg*>(store->m_pPlot) : nullptr; break;
    case 2: face = store->m_pEngrave ? static_cast<IEngraveOutputParamReg*>(store->m_pEngrave) : nullptr; break;
    case 3: face = store->m_pExpose ? static_cast<IExposeOutputParamReg*>(store->m_pExpose) : nullptr; break;
    case 4: face = store->m_pMemory ? static_cast<IMemorySettings*>(store->m_pMemory) : nullptr; break;
    case 5: face = store->m_pPlugIn ? static_cast<IPlugInSettings*>(store->m_pPlugIn) : nullptr; break;
    case 6: face = store->m_pDevice ? static_cast<IDeviceSettings*>(store->m_pDevice) : nullptr; break;
    case 7: face = store->m_pEdit ? static_cast<IEditSettings*>(store->m_pEdit) : nullptr; break;
    default: break;
    }
    // Before Create, or after one that stopped early, the pointer is null and the query fails.
    if (!face) {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    face->AddRef();
    *object = face;
    return S_OK;
}

HRESULT COmbraRegistry::Create(BYTE* u_pbyCreateInfo, unsigned int uiBytes)
{
    // The second test catches an earlier Create whose block held a null application. The two
    // checks below leave both pointers null, so Create can be repeated after them.
    if (m_pApp || m_pGeneral)
        return E_UNEXPECTED;
    if (!u_pbyCreateInfo) {
        SetError(OMBRA_E_NULLPOINTER, __LINE__, StripSourcePath(__FILE__));
        return E_FAIL;
    }
    if (uiBytes != sizeof(OmbraRegistryCreateInfo)) {
        SetError(OMBRA_E_INVALIDVALUE, __LINE__, StripSourcePath(__FILE__));
        return E_FAIL;
    }
    try {
        const auto* info = reinterpret_cast<const OmbraRegistryCreateInfo*>(u_pbyCreateInfo);
        m_pApp = info->pApp;
        m_archiver.SetApplication(m_pApp);
        // Each pointer is kept as soon as its group exists, so the destructor finds those made
        // before a constructor that throws.
        m_pGeneral = new CGeneralSettings(this);
        m_pPlot = new CPlotOutputParamReg(this);
        m_pEngrave = new CEngraveOutputParamReg(this);
        m_pExpose = new CExposeOutputParamReg(this);
        m_pMemory = new CMemorySettings(this);
        m_pPlugIn = new CPlugInSettings(this);
        m_pDevice = new CDeviceSettings(this);
        m_pEdit = new CEditSettings(this);
        InitAllGroups();
        return S_OK;
    } catch (COmbraException* e) {
        OmbraExc2Error(&m_pError, e);
        e->Delete();
        return E_FAIL;
    } catch (CMemoryException* e) {
        // CMemoryException derives from CException, so its handler must stand before the general
        // one, which ends in a checked failure instead.
        e->Delete();
        return E_OUTOFMEMORY;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (CException* e) {
        e->Delete();
    } catch (...) {
    }
    SetError(OMBRA_E_CHECKEDFAILURE, __LINE__, StripSourcePath(__FILE__));
    return E_FAIL;
}

void COmbraRegistry::InitAllGroups()
{
    InitGroup(*m_pPlot);
    InitGroup(*m_pEngrave);
    InitGroup(*m_pExpose);
    InitGroup(*m_pGeneral);
    InitGroup(*m_pMemory);
    InitGroup(*m_pPlugIn);
    InitGroup(*m_pDevice);
    InitGroup(*m_pEdit);
}

void COmbraRegistry::InitGroup(CSettingsGroup& group)
{
    // One open key of the section serves the group's whole start.
    std::optional<CProfileSectionScope> section;
    if (m_pApp)
        section.emplace(*m_pApp, group.Section());
    m_archiver.SetSection(group.Section());
    int version = kNoVersion;
    // A section without a version keeps the preset 2147483647 and is saved; a stored 210 is
    // loaded.
    m_archiver.LoadValueInt("Version", version);
    if (version == kNoVersion)
        group.SaveGroup();
    else
        group.LoadGroup();
    group.MarkStarted();
}
