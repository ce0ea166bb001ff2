// FakeGeneralSettings: the settings store for tests. It hands out both data directories (each
// settable, and able to fail with a record), the monitor profile "Monitor.icm" and the general
// output device, and answers QueryInterface for the three output-parameter groups with their
// screen type and mesh and their raster and output defaults, a settable compression flag (the store's built-in values of
// each kind unless a test sets others; `failure` makes every default getter fail). Counts as a live test object. Apartment-threaded: other apartments reach
// it through its proxies.
#pragma once

#include <string>
#include <vector>

#include "Includes/TDErrorImpl.h"
#include "testing/fwhost/FakeMemorySettings.h"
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

    HRESULT STDMETHODCALLTYPE GetRasterAngle(double* u_pdbRasterAngle) override { return Give(u_pdbRasterAngle, rasterAngle); }
    HRESULT STDMETHODCALLTYPE GetRasterSize(double* u_pdbRasterSize) override { return Give(u_pdbRasterSize, rasterSize); }
    HRESULT STDMETHODCALLTYPE GetRasterLevel(USHORT* u_pusRasterLevel) override { return Give(u_pusRasterLevel, rasterLevel); }
    HRESULT STDMETHODCALLTYPE GetRasterMode(_RasterMode* u_peRasterMode) override { return Give(u_peRasterMode, rasterMode); }
    HRESULT STDMETHODCALLTYPE GetRasterCorrection(_RasterCorr* u_peRasterCorrection) override
    {
        return Give(u_peRasterCorrection, rasterCorrection);
    }
    HRESULT STDMETHODCALLTYPE GetCircumference(double* u_pdbCircumference) override
    {
        return Give(u_pdbCircumference, circumference);
    }
    HRESULT STDMETHODCALLTYPE GetSpeed(double* u_pdbSpeed) override { return Give(u_pdbSpeed, speed); }
    HRESULT STDMETHODCALLTYPE GetPower(double* u_pdbPower) override { return Give(u_pdbPower, power); }
    HRESULT STDMETHODCALLTYPE GetWidth(double* u_pdbWidth) override { return Give(u_pdbWidth, width); }

    IUnknown* owner = nullptr;
    _ScreenType screenType = ScreenFlat;
    UINT screenMesh = 0;
    // The raster and output defaults (the built-in ones of the engrave and expose groups).
    double rasterAngle = 15.0;
    double rasterSize = 27.0;
    USHORT rasterLevel = 127;
    _RasterMode rasterMode = RST_TYPE_MAGENTA;
    _RasterCorr rasterCorrection = RasterCorrRaster;
    double circumference = 640.0;
    double width = 1600.0;
    double speed = 12.8;
    double power = 500.0;
    HRESULT failure = S_OK;  // a failure code makes every default getter return it

private:
    template <class V>
    HRESULT Give(V* out, V value)
    {
        if (FAILED(failure))
            return failure;
        if (!out)
            return E_POINTER;
        *out = value;
        return S_OK;
    }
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
    COM_INTERFACE_ENTRY_FUNC(IID_IMemorySettings, 0, &FakeGeneralSettings::QueryMemory)
    END_COM_MAP()

    // A settings store with one reference for the caller; the directories are "C:\" as by default.
    static CComPtr<FakeGeneralSettings> Make();

    HRESULT STDMETHODCALLTYPE GetOutputDevice(_OutputDevice* u_peOutputDevice) override;
    HRESULT STDMETHODCALLTYPE GetMonitorProfileString(BSTR* u_pbstrPRofile) override;
    HRESULT STDMETHODCALLTYPE GetDataDir(BSTR* DataDir) override;
    HRESULT STDMETHODCALLTYPE GetInfoMgmtDataDir(BSTR* DataDir) override;
    HRESULT STDMETHODCALLTYPE GetUseCompression(char* u_pboUseCompression) override
    {
        if (!u_pboUseCompression)
            return E_POINTER;
        *u_pboUseCompression = useCompression ? 1 : 0;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE GetCheckLine(char* u_pboCheckLine) override
    {
        if (!u_pboCheckLine)
            return E_POINTER;
        *u_pboCheckLine = checkLine;
        return S_OK;
    }
    char checkLine = 0;  // GetCheckLine's answer

    // The overlay factors in percent (the store's built-in eight); FakeGeneralSettingsOverlay.cpp.
    HRESULT STDMETHODCALLTYPE GetOverlayFactors(int u_inMax, int* u_pinActual, double* u_pdbValues) override;
    std::vector<double> overlayFactors = {100.0, 40.0, 16.0, 6.4, 2.56, 1.02, 0.4, 0.16};

    std::string dataDir = "C:\\";        // UTF-8
    std::string infoMgmtDataDir = "C:\\";
    int dataDirError = 0;                // non-zero: GetDataDir fails with E_FAIL and this record
    int infoMgmtDataDirError = 0;        // the same for GetInfoMgmtDataDir
    _OutputDevice outputDevice = DeviceEngraver;
    bool useCompression = false;         // GetUseCompression's answer
    FakeOutputGroup<IPlotOutputParamRegNotImpl> plot;
    FakeOutputGroup<IEngraveOutputParamRegNotImpl> engrave;
    FakeOutputGroup<IExposeOutputParamRegNotImpl> expose;
    // The memory settings: a scratch directory and the recorded last copy parts.
    FakeMemorySettings memory;

    virtual ~FakeGeneralSettings() = default;

private:
    static HRESULT WINAPI QueryGroup(void* self, REFIID iid, void** object, DWORD_PTR group);
    static HRESULT WINAPI QueryMemory(void* self, REFIID iid, void** object, DWORD_PTR group);
    HRESULT Directory(const std::string& value, int error, BSTR* out);

    FwLiveObject live_;
};
