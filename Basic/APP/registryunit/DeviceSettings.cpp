/*
 * Ties the serial port number and the instrument type to their names in the settings store and
 * answers the interface's calls on them. The constructor sets the defaults and registers both
 * members; Load later works through that table, and the getters and setters reach the same two
 * members through the base class's helpers.
 */
#include "Basic/APP/registryunit/DeviceSettings.h"

#include "Basic/APP/registryunit/OmbraRegistry.h"

namespace {

// The constructor and the default methods share these constants, so a fresh group and a reset one
// hold the same values.
constexpr USHORT kDefaultCOMPortNr = 1;
constexpr const char* kDefaultSPMType = "SP78";

}  // namespace

CDeviceSettings::CDeviceSettings(COmbraRegistry* owner)
    : CGroupFace<IDeviceSettings>(owner->Identity()),
      CSettingsGroup(owner, 100, "Device Settings", __FILE__),
      m_usCOMPortNr(kDefaultCOMPortNr),
      m_strSPMType(kDefaultSPMType)
{
    Value("COM Port Nr", 100, m_usCOMPortNr);
    Value("SPM Type", 100, m_strSPMType);
}

void CDeviceSettings::Load(CRegistryArchiver* archiver)
{
    LoadTable(*archiver, Upgrade::KeepOld);
}

HRESULT CDeviceSettings::GetCOMPortNr(USHORT* u_pusCOMPortNr) { return Get(u_pusCOMPortNr, m_usCOMPortNr); }
HRESULT CDeviceSettings::SetCOMPortNr(USHORT u_usCOMPortNr) { return Set(m_usCOMPortNr, u_usCOMPortNr); }
HRESULT CDeviceSettings::GetDefaultCOMPortNr(USHORT* u_pusCOMPortNr) { return Get(u_pusCOMPortNr, kDefaultCOMPortNr); }
HRESULT CDeviceSettings::SetDefaultCOMPortNr() { return Set(m_usCOMPortNr, kDefaultCOMPortNr); }
HRESULT CDeviceSettings::GetSPMType(BSTR* u_pbstrSPMType) { return GetText(u_pbstrSPMType, m_strSPMType); }
HRESULT CDeviceSettings::SetSPMType(BSTR u_bstrSPMType) { return SetText(m_strSPMType, u_bstrSPMType, false); }
HRESULT CDeviceSettings::GetDefaultSPMType(BSTR* u_pbstrSPMType) { return GetText(u_pbstrSPMType, kDefaultSPMType); }
HRESULT CDeviceSettings::SetDefaultSPMType() { return Set(m_strSPMType, CString(kDefaultSPMType)); }
