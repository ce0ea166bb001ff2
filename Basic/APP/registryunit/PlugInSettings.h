// CPlugInSettings: the group "PlugIn Settings" (version 100) of the settings store: the host's
// plug-in IDs, its number of plug-in tool bars and the time-out of outgoing COM calls. The
// section is never rewritten at start; the host is its only caller.
#pragma once

#include <vector>

#include "Basic/APP/registryunit/SettingsGroup.h"
#include "Includes/SettingsItf.h"

class CPlugInSettings : public CGroupFace<IPlugInSettings>, public CSettingsGroup {
public:
    explicit CPlugInSettings(COmbraRegistry* owner);

    void Load(CRegistryArchiver* archiver) override;

    HRESULT STDMETHODCALLTYPE GetNrOfPlugIns(UINT* u_puiNrOfPlugIns) override;
    HRESULT STDMETHODCALLTYPE GetDefaultNrOfPlugIns(UINT* u_puiNrOfPlugIns) override;
    HRESULT STDMETHODCALLTYPE SetNrOfPlugIns(UINT u_uiNrOfPlugIns) override;
    // Empties the list and saves.
    HRESULT STDMETHODCALLTYPE SetDefaultNrOfPlugIns() override;
    // Copies the first min(count, list size) IDs; the rest of the caller's array is untouched.
    HRESULT STDMETHODCALLTYPE GetPlugInIDs(UINT u_uiNrOfPlugIns, int* u_puiPlugInIDs) override;
    HRESULT STDMETHODCALLTYPE SetPlugInIDs(UINT u_uiNrOfPlugIns, int* u_puiPlugInIDs) override;
    HRESULT STDMETHODCALLTYPE GetNrOfPlugInToolbars(UINT* u_puiNrOfPlugInToolbars) override;
    HRESULT STDMETHODCALLTYPE SetNrOfPlugInToolbars(UINT u_uiNrOfPlugInToolbars) override;
    HRESULT STDMETHODCALLTYPE GetOutgoingCOMCallTimeOut(UINT* u_puiSeconds) override;
    HRESULT STDMETHODCALLTYPE SetOutgoingCOMCallTimeOut(UINT u_uiSeconds) override;

private:
    std::vector<int> m_plugInIDs;
    UINT m_uiNrOfPlugInToolbars;
    UINT m_uiOutgoingCOMCallTimeOut;
};
