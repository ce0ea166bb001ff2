// The settings store (RegistryUnit) as the framework reaches it through DllGetOmbraRegistry:
// IGeneralSettings and the three output-parameter groups, which the same object answers by
// QueryInterface. IGeneralSettings is declared as far as its callers use it: those methods by
// name, each at its slot; the ReservedNNN slots between them are placeholders. The groups are
// declared as far as their callers use them, each method at its slot. Every method returns an HRESULT.
// Declarations only.
//
// Threads: the store is apartment-threaded and takes no lock; its methods run on the thread of
// the apartment that made it. Any other thread gets it from DllGetOmbraRegistry, safe from any
// thread, as a pointer valid in its own apartment: a proxy whose calls wait until the store's
// thread pumps messages. So a caller holds no lock that the store's thread may wait for (the
// info-management connection reads its string before it takes its own lock for this reason),
// and passes the pointer to another apartment only through the Global Interface Table.
#pragma once

#include "Defines/TypeLibEnums.h"
#include "Defines/TypeLibIids.h"
#include "platform/com/BStr.h"
#include "platform/com/Unknown.h"

struct IGeneralSettings : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Reserved003() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved004() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved005() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved006() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved007() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved008() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved009() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved010() = 0;
    // Slot 11: the general output device.
    virtual HRESULT STDMETHODCALLTYPE GetOutputDevice(_OutputDevice* u_peOutputDevice) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved012() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved013() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved014() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved015() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved016() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved017() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved018() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved019() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved020() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved021() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved022() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved023() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved024() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved025() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved026() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved027() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved028() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved029() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved030() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved031() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved032() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved033() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved034() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved035() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved036() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved037() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved038() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved039() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved040() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved041() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved042() = 0;
    // Slot 43: the monitor's ICC profile, path or name (default "Monitor.icm"), as a new BSTR.
    virtual HRESULT STDMETHODCALLTYPE GetMonitorProfileString(BSTR* u_pbstrPRofile) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved044() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved045() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved046() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved047() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved048() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved049() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved050() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved051() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved052() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved053() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved054() = 0;
    // Slot 55: the framework's data directory ("Data Dir") as a new BSTR.
    virtual HRESULT STDMETHODCALLTYPE GetDataDir(BSTR* DataDir) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved056() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved057() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved058() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved059() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved060() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved061() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved062() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved063() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved064() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved065() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved066() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved067() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved068() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved069() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved070() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved071() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved072() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved073() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved074() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved075() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved076() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved077() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved078() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved079() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved080() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved081() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved082() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved083() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved084() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved085() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved086() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved087() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved088() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved089() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved090() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved091() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved092() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved093() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved094() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved095() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved096() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved097() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved098() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved099() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved100() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved101() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved102() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved103() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved104() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved105() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved106() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved107() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved108() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved109() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved110() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved111() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved112() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved113() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved114() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved115() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved116() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved117() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved118() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved119() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved120() = 0;
    // Slot 121: the info-management data directory ("InfoMgmt Data Dir") as a new BSTR.
    virtual HRESULT STDMETHODCALLTYPE GetInfoMgmtDataDir(BSTR* DataDir) = 0;
};
DEFINE_INTERFACE_IID(IGeneralSettings, IIDTEXT_IGeneralSettings)

// The default output parameters of one kind of output device; the three groups begin alike:
// screen type and mesh at slots 3-6, then placeholders at 7 and 8, then the raster and output
// defaults at 9-26 (a getter at every odd slot, its setter, not called here, after it). The
// raster level is a 16-bit code (of the 255 or the 4095 scale, by the graph size of its user).
struct IPlotOutputParamReg : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetScreenType(_ScreenType* u_peScreenType) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetScreenType(_ScreenType u_eScreenType) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetScreenMesh(UINT* u_pui32ScreenMesh) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetScreenMesh(UINT u_ui32ScreenMesh) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved07() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved08() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetRasterAngle(double* u_pdbRasterAngle) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved10() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetRasterSize(double* u_pdbRasterSize) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved12() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetRasterLevel(USHORT* u_pusRasterLevel) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved14() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetRasterMode(_RasterMode* u_peRasterMode) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved16() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetRasterCorrection(_RasterCorr* u_peRasterCorrection) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved18() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCircumference(double* u_pdbCircumference) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved20() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetSpeed(double* u_pdbSpeed) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved22() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetPower(double* u_pdbPower) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved24() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetWidth(double* u_pdbWidth) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved26() = 0;
};
DEFINE_INTERFACE_IID(IPlotOutputParamReg, IIDTEXT_IPlotOutputParamReg)

struct IEngraveOutputParamReg : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetScreenType(_ScreenType* u_peScreenType) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetScreenType(_ScreenType u_eScreenType) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetScreenMesh(UINT* u_pui32ScreenMesh) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetScreenMesh(UINT u_ui32ScreenMesh) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved07() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved08() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetRasterAngle(double* u_pdbRasterAngle) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved10() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetRasterSize(double* u_pdbRasterSize) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved12() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetRasterLevel(USHORT* u_pusRasterLevel) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved14() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetRasterMode(_RasterMode* u_peRasterMode) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved16() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetRasterCorrection(_RasterCorr* u_peRasterCorrection) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved18() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCircumference(double* u_pdbCircumference) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved20() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetSpeed(double* u_pdbSpeed) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved22() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetPower(double* u_pdbPower) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved24() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetWidth(double* u_pdbWidth) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved26() = 0;
};
DEFINE_INTERFACE_IID(IEngraveOutputParamReg, IIDTEXT_IEngraveOutputParamReg)

struct IExposeOutputParamReg : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetScreenType(_ScreenType* u_peScreenType) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetScreenType(_ScreenType u_eScreenType) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetScreenMesh(UINT* u_pui32ScreenMesh) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetScreenMesh(UINT u_ui32ScreenMesh) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved07() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved08() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetRasterAngle(double* u_pdbRasterAngle) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved10() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetRasterSize(double* u_pdbRasterSize) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved12() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetRasterLevel(USHORT* u_pusRasterLevel) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved14() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetRasterMode(_RasterMode* u_peRasterMode) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved16() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetRasterCorrection(_RasterCorr* u_peRasterCorrection) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved18() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCircumference(double* u_pdbCircumference) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved20() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetSpeed(double* u_pdbSpeed) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved22() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetPower(double* u_pdbPower) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved24() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetWidth(double* u_pdbWidth) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved26() = 0;
};
DEFINE_INTERFACE_IID(IExposeOutputParamReg, IIDTEXT_IExposeOutputParamReg)
