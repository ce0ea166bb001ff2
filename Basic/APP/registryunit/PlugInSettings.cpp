/*
 * Keeps the host's plug-in IDs, tool bar count and call time-out in memory and answers the getters
 * from there. The constructor binds each member to a table entry, and the base class loads and
 * saves through that table. A setter changes its member and then saves the whole section, so the
 * members must be complete before SaveGroup runs.
 */
#include "Basic/APP/registryunit/PlugInSettings.h"

#include <algorithm>

#include "Basic/APP/registryunit/OmbraRegistry.h"

CPlugInSettings::CPlugInSettings(COmbraRegistry* owner)
    : CGroupFace<IPlugInSettings>(owner->Identity()),
      CSettingsGroup(owner, 100, "PlugIn Settings", __FILE__),
      m_uiNrOfPlugInToolbars(0),
      m_uiOutgoingCOMCallTimeOut(600)
{
    // Every entry starts at version 100, so an older section supplies none of them and the values
    // set above stay: no tool bars, 600 and an empty list.
    Value("NrOfPlugInToolbars", 100, m_uiNrOfPlugInToolbars);
    IntList("NrOfPlugIns", "PlugInIDs", 100, m_plugInIDs);
    Value("OutgoingCOMCallTimeOut", 100, m_uiOutgoingCOMCallTimeOut);
}

void CPlugInSettings::Load(CRegistryArchiver* archiver)
{
    // KeepOld still raises the version in memory to 100; the registry sees it with the first
    // setter's save.
    LoadTable(*archiver, Upgrade::KeepOld);
}

HRESULT CPlugInSettings::GetNrOfPlugIns(UINT* u_puiNrOfPlugIns)
{
    // The count is the list's size, not a member of its own, so the two cannot disagree.
    return Get(u_puiNrOfPlugIns, static_cast<UINT>(m_plugInIDs.size()));
}

HRESULT CPlugInSettings::GetDefaultNrOfPlugIns(UINT* u_puiNrOfPlugIns) { return Get(u_puiNrOfPlugIns, 0u); }

HRESULT CPlugInSettings::SetNrOfPlugIns(UINT u_uiNrOfPlugIns)
{
    return Run(__LINE__, [&] {
        // Growing appends zeros and shrinking drops the tail: {5, 7} resized to 3 is {5, 7, 0}, to
        // 1 it is {5}.
        m_plugInIDs.resize(u_uiNrOfPlugIns, 0);
        SaveGroup();
    });
}

HRESULT CPlugInSettings::SetDefaultNrOfPlugIns()
{
    return Run(__LINE__, [&] {
        m_plugInIDs.clear();
        SaveGroup();
    });
}

HRESULT CPlugInSettings::GetPlugInIDs(UINT u_uiNrOfPlugIns, int* u_puiPlugInIDs)
{
    return Run(__LINE__, [&] {
        // With three IDs stored and room for five, three are copied. A null array is accepted when
        // nothing is to be copied.
        const size_t count = std::min<size_t>(u_uiNrOfPlugIns, m_plugInIDs.size());
        if (count)
            NotNull(u_puiPlugInIDs);
        std::copy_n(m_plugInIDs.begin(), count, u_puiPlugInIDs);
    });
}

HRESULT CPlugInSettings::SetPlugInIDs(UINT u_uiNrOfPlugIns, int* u_puiPlugInIDs)
{
    return Run(__LINE__, [&] {
        if (u_uiNrOfPlugIns)
            NotNull(u_puiPlugInIDs);
        // Replaces the whole list, and with it the count, so SetNrOfPlugIns need not be called
        // first.
        m_plugInIDs.assign(u_puiPlugInIDs, u_puiPlugInIDs + u_uiNrOfPlugIns);
        SaveGroup();
    });
}

HRESULT CPlugInSettings::GetNrOfPlugInToolbars(UINT* u_puiNrOfPlugInToolbars)
{
    return Get(u_puiNrOfPlugInToolbars, m_uiNrOfPlugInToolbars);
}
HRESULT CPlugInSettings::SetNrOfPlugInToolbars(UINT u_uiNrOfPlugInToolbars)
{
    return Set(m_uiNrOfPlugInToolbars, u_uiNrOfPlugInToolbars);
}
HRESULT CPlugInSettings::GetOutgoingCOMCallTimeOut(UINT* u_puiSeconds)
{
    return Get(u_puiSeconds, m_uiOutgoingCOMCallTimeOut);
}
HRESULT CPlugInSettings::SetOutgoingCOMCallTimeOut(UINT u_uiSeconds) { return Set(m_uiOutgoingCOMCallTimeOut, u_uiSeconds); }
