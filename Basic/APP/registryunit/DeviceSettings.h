// CDeviceSettings: the group "Device Settings" (version 100) of the settings store, how the
// framework reaches its colour-measuring instrument: the serial port and the instrument type.
// A section older than 100 is not read and not rewritten at start.
#pragma once

#include "Basic/APP/registryunit/SettingsGroup.h"
#include "Includes/SettingsItf.h"

class CDeviceSettings : public CGroupFace<IDeviceSettings>, public CSettingsGroup {
public:
    explicit CDeviceSettings(COmbraRegistry* owner);

    void Load(CRegistryArchiver* archiver) override;

    HRESULT STDMETHODCALLTYPE GetCOMPortNr(USHORT* u_pusCOMPortNr) override;
    HRESULT STDMETHODCALLTYPE SetCOMPortNr(USHORT u_usCOMPortNr) override;
    HRESULT STDMETHODCALLTYPE GetDefaultCOMPortNr(USHORT* u_pusCOMPortNr) override;
    HRESULT STDMETHODCALLTYPE SetDefaultCOMPortNr() override;
    HRESULT STDMETHODCALLTYPE GetSPMType(BSTR* u_pbstrSPMType) override;
    HRESULT STDMETHODCALLTYPE SetSPMType(BSTR u_bstrSPMType) override;
    HRESULT STDMETHODCALLTYPE GetDefaultSPMType(BSTR* u_pbstrSPMType) override;
    HRESULT STDMETHODCALLTYPE SetDefaultSPMType() override;

private:
    USHORT m_usCOMPortNr;
    CString m_strSPMType;
};
