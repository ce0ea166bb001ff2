/*
 * Builds a settings object and answers its directory, device and output-group queries from public
 * fields that a test can change. The three groups are members that share the object's identity and
 * lifetime, so a reference to a group keeps the whole object alive.
 */
#include "testing/fwhost/FakeGeneralSettings.h"

CComPtr<FakeGeneralSettings> FakeGeneralSettings::Make()
{
    CComObject<FakeGeneralSettings>* made = nullptr;
    CComObject<FakeGeneralSettings>::CreateInstance(&made);
    CComPtr<FakeGeneralSettings> settings(made);
    // The groups keep this pointer without a reference; a counted one would make the object hold
    // itself alive for good.
    IUnknown* owner = settings->GetUnknown();
    settings->plot.owner = owner;
    settings->engrave.owner = owner;
    settings->expose.owner = owner;
    // The plot group's built-in values where they differ from the other two.
    settings->plot.circumference = 1207.0;
    settings->plot.width = 0.0;
    settings->plot.power = 100.0;
    return settings;
}

HRESULT WINAPI FakeGeneralSettings::QueryGroup(void* self, REFIID, void** object, DWORD_PTR group)
{
    // The COM map passes the object as self and its entry's number as group. Each group has its
    // own interface type, so the choices are cast to IUnknown to share one type.
    auto* settings = static_cast<FakeGeneralSettings*>(self);
    IUnknown* face = group == 0   ? static_cast<IUnknown*>(static_cast<IPlotOutputParamReg*>(&settings->plot))
                     : group == 1 ? static_cast<IUnknown*>(static_cast<IEngraveOutputParamReg*>(&settings->engrave))
                                  : static_cast<IUnknown*>(static_cast<IExposeOutputParamReg*>(&settings->expose));
    face->AddRef();
    *object = face;
    return S_OK;
}

HRESULT FakeGeneralSettings::Directory(const std::string& value, int error, BSTR* out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    // The output is already null here, so a forced failure hands back no string.
    if (error) {
        SetError(error, __LINE__, "FakeGeneralSettings.cpp");
        return E_FAIL;
    }
    *out = com::BstrFromUtf8(value);
    return *out ? S_OK : E_OUTOFMEMORY;
}

HRESULT FakeGeneralSettings::GetOutputDevice(_OutputDevice* u_peOutputDevice)
{
    if (!u_peOutputDevice)
        return E_POINTER;
    *u_peOutputDevice = outputDevice;
    return S_OK;
}

HRESULT FakeGeneralSettings::GetMonitorProfileString(BSTR* u_pbstrPRofile)
{
    return Directory("Monitor.icm", 0, u_pbstrPRofile);
}

HRESULT FakeGeneralSettings::GetDataDir(BSTR* DataDir)
{
    return Directory(dataDir, dataDirError, DataDir);
}

HRESULT FakeGeneralSettings::GetInfoMgmtDataDir(BSTR* DataDir)
{
    return Directory(infoMgmtDataDir, infoMgmtDataDirError, DataDir);
}
