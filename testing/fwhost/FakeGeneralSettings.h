// FakeGeneralSettings: the settings store for tests. It hands out both data directories (each
// settable, and able to fail with a record), the monitor profile "Monitor.icm" and the general
// output device, and answers QueryInterface for the three output-parameter groups with their
// screen type and mesh. Counts as a live test object. Apartment-threaded: other apartments reach
// it through its proxies.
#pragma once

#include <string>

#include "Includes/TDErrorImpl.h"
#include "testing/fwhost/LiveObjects.h"
#include "OmbraServiceFakes.h"
#include "platform/com/AtlCom.h"

// One output-parameter group of the settings object: its IUnknown is the object's.
template <class GroupNotImpl>
class FakeOutputGroup : public GroupNotImpl {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override { return owner->QueryInterface(iid, object); }
    ULONG STDMETHODCALLTYPE AddRef() override { return owner->AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return owner->Release(); }

    HRESULT STDMETHODCALLTYPE GetScreenType(_ScreenType* u_peScreenType) override
    {
        if (!u_peScreenType)
            return E_POINTER;
        *u_peScreenType = screenType;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetScreenMesh(UINT* u_pui32ScreenMesh) override
    {
        if (!u_pui32ScreenMesh)
            return E_POINTER;
        *u_pui32ScreenMesh = screenMesh;
        return S_OK;
    }

    IUnknown* owner = nullptr;
    _ScreenType screenType = ScreenFlat;
    UINT screenMesh = 0;
};

class FakeGeneralSettings : public CComObjectRootEx<CComSingleThreadModel>, public IGeneralSettingsNotImpl,
                            public ITDErrorImpl {
public:
    BEGIN_COM_MAP(FakeGeneralSettings)
    COM_INTERFACE_ENTRY(IGeneralSettings)
    COM_INTERFACE_ENTRY(ITDError)
    COM_INTERFACE_ENTRY_FUNC(IID_IPlotOutputParamReg, 0, &FakeGeneralSettings::QueryGroup)
    COM_INTERFACE_ENTRY_FUNC(IID_IEngraveOutputParamReg, 1, &FakeGeneralSettings::QueryGroup)
    COM_INTERFACE_ENTRY_FUNC(IID_IExposeOutputParamReg, 2, &FakeGeneralSettings::QueryGroup)
    END_COM_MAP()

    // A settings store with one reference for the caller; the directories are "C:\" as by default.
    static CComPtr<FakeGeneralSettings> Make();

    HRESULT STDMETHODCALLTYPE GetOutputDevice(_OutputDevice* u_peOutputDevice) override;
    HRESULT STDMETHODCALLTYPE GetMonitorProfileString(BSTR* u_pbstrPRofile) override;
    HRESULT STDMETHODCALLTYPE GetDataDir(BSTR* DataDir) override;
    HRESULT STDMETHODCALLTYPE GetInfoMgmtDataDir(BSTR* DataDir) override;

    std::string dataDir = "C:\\";        // UTF-8
    std::string infoMgmtDataDir = "C:\\";
    int dataDirError = 0;                // non-zero: GetDataDir fails with E_FAIL and this record
    int infoMgmtDataDirError = 0;        // the same for GetInfoMgmtDataDir
    _OutputDevice outputDevice = DeviceEngraver;
    FakeOutputGroup<IPlotOutputParamRegNotImpl> plot;
    FakeOutputGroup<IEngraveOutputParamRegNotImpl> engrave;
    FakeOutputGroup<IExposeOutputParamRegNotImpl> expose;

    virtual ~FakeGeneralSettings() = default;

private:
    static HRESULT WINAPI QueryGroup(void* self, REFIID iid, void** object, DWORD_PTR group);
    HRESULT Directory(const std::string& value, int error, BSTR* out);

    FwLiveObject live_;
};
