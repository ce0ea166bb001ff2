// The screen info header (ScreenInfoUnit, class ScreenInfoHeader): the screens of a design. Its
// IScreenInfoHeader works on the list as a whole (count, add, remove, look-ups, copy, clone);
// IScreenInfo names one screen by its number in the list (0 .. count - 1, screen 0 being the
// background screen) and mostly passes the call to that screen. A number that names no screen
// fails with E_FAIL and record 4280. Arrays and strings handed out are the caller's to free
// (CoTaskMemFree, SysFreeString). Every method returns S_OK, or E_FAIL with the object's ITDError
// record. Also here: the creation info of the framework's info headers. Declarations only.
//
// Threads: the header is apartment-threaded and called on the thread of the pattern's apartment.
#pragma once

#include "Defines/TypeLibEnums.h"
#include "Defines/TypeLibIids.h"
#include "Defines/TypeLibRecords.h"
#include "Includes/ColorwayItf.h"
#include "Includes/OmbraItf.h"
#include "Includes/OutputParamItf.h"
#include "platform/com/BStr.h"
#include "platform/com/Guid.h"
#include "platform/com/Unknown.h"
#include "platform/win32/WinTypes.h"

struct IPattern;
struct IColorInfo;

DEFINE_GUID_TEXT(CLSID_ScreenInfoHeader, "856438B9-5960-4DF5-8C13-40CA7D5F8119");

// The creation info of the screen info header (and of the colour info's other info headers):
// the pattern and the colour info, each observed and held with a reference by the new header.
// Create compares the byte count with its size.
struct InfoHeaderCreateInfo {
    IPattern* pIPattern;
    IColorInfo* pIColorInfo;
};

// Error numbers of the screen info header.
constexpr int SCREENINFO_E_NOSCREEN = 4280;    // the number names no screen of the list
constexpr int SCREENINFO_E_TOOMANY = 4281;     // the list already holds 64 screens

struct IScreenInfoHeader : public IUnknown {
    // Slot 3: detaches the header from the pattern and colour info; the screens stay.
    virtual HRESULT STDMETHODCALLTYPE Destroy() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetFinalDestroy(IFinalDestroy** u_ppIFinalDestroy) = 0;
    // Slot 5: E_NOTIMPL; the header is ended through GetFinalDestroy.
    virtual HRESULT STDMETHODCALLTYPE GetFinalDestroyUnMshld(int* u_pinFinalDestroy) = 0;
    // Slot 6: the screens of a package (0: all); a package not of the pattern fails with 4334.
    virtual HRESULT STDMETHODCALLTYPE GetNrOfScreens(USHORT u_usPackageNr, USHORT* u_pusNrOfScreens) = 0;
    // Slot 7: the numbers of the screens in a package other than 0, ascending (null for none).
    virtual HRESULT STDMETHODCALLTYPE GetScreensFromSecondaryPackage(USHORT u_usPackageNr, USHORT* u_pusNrOfScreens,
                                                                     USHORT** u_ppScreens) = 0;
    // Slot 8: accepts only the number of screens held (4280 otherwise); creates and deletes none.
    virtual HRESULT STDMETHODCALLTYPE SetNrOfScreens(USHORT u_usNrOfScreens) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetNrOfOverlays(USHORT* u_pusNrOfOverlays) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetOffsetToFirstScreenInfo(ULONGLONG* u_pui64OffsetToFirstScreenInfo) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetOffsetToFirstScreenInfo(ULONGLONG u_ui64OfffsetToFirstScreenInfo) = 0;
    // Slot 12: appends a screen of the halftone mode (its number of shades) at the model of
    // package 0; the 65th fails with 4281.
    virtual HRESULT STDMETHODCALLTYPE AddScreen(_EHalftoneMode u_eHalftoneMode, USHORT u_usModelNr) = 0;
    // Slot 13: removes a screen and renumbers the ones after it; the background screen stays.
    virtual HRESULT STDMETHODCALLTYPE RemoveScreen(USHORT u_usScreenNr) = 0;
    // Slot 14: the first screen of that name, -1 for none.
    virtual HRESULT STDMETHODCALLTYPE GetScreenNr(BSTR u_bstrName, short* u_pshScreenNr) = 0;
    // Slot 15: the first screen showing the model in the package, -1 for none.
    virtual HRESULT STDMETHODCALLTYPE GetScreenNrFromPosition(USHORT u_usModelNr, USHORT u_usPackageNr,
                                                              short* u_pshScreenNr) = 0;
    virtual HRESULT STDMETHODCALLTYPE IsAnythingProtected(char* u_pboProtect) = 0;
    // Slot 17: the screens from 1 on whose production parameters do not match the data bank.
    virtual HRESULT STDMETHODCALLTYPE GetWrongPPs(char* u_pboCalibrator, USHORT* u_pusNrOfScreens,
                                                  /* [opaque] */ _WrongPP** u_ppStructOfWrongPP) = 0;
    // Slot 18: appends copies of all screens to another header.
    virtual HRESULT STDMETHODCALLTYPE CopyTo(IScreenInfoHeader* u_pIScreenInfoHeader) = 0;
    // Slot 19: a new header for the pattern and colour info holding copies of the screens.
    virtual HRESULT STDMETHODCALLTYPE Clone(IScreenInfoHeader** u_ppIScreenInfoHeader, IPattern* u_pIPattern,
                                            IColorInfo* u_pIColorInfo) = 0;
};
DEFINE_INTERFACE_IID(IScreenInfoHeader, IIDTEXT_IScreenInfoHeader)

// One screen, by its number, on the same object.
struct IScreenInfo : public IUnknown {
    // Slot 3: names the screen after the pattern's name check; ScreenNameChanged.
    virtual HRESULT STDMETHODCALLTYPE SetName(USHORT u_usScreenNr, BSTR u_strName) = 0;
    // Slot 4: a new copy of the name.
    virtual HRESULT STDMETHODCALLTYPE GetName(USHORT u_usScreenNr, BSTR* u_pstrName) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetProductionName(USHORT u_usScreenNr, BSTR u_strProductionName) = 0;
    // Slot 6: takes the production's values from the calibration data bank.
    virtual HRESULT STDMETHODCALLTYPE SetPPDataFromCalibrator(USHORT u_usScreenNr, BSTR u_bstrPPName) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetProductionName(USHORT u_usScreenNr, BSTR* u_pstrProductionName) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetPPStatus(USHORT u_usScreenNr, _EPPStatus* u_pePPStatus) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetPPStatus(USHORT u_usScreenNr, _EPPStatus u_ePPStatus) = 0;
    // Slot 10: the number of shades of the screen (2, 256 or 4096).
    virtual HRESULT STDMETHODCALLTYPE GetNrOfShades(USHORT u_usScreenNr, USHORT* u_pusNrOfShades) = 0;
    // Slot 11: 2, 256 or 4096; BeforeDocChanged, then ScreenShadingChanged.
    virtual HRESULT STDMETHODCALLTYPE SetNrOfShades(USHORT u_usScreenNr, USHORT u_usNrOfShades) = 0;
    virtual HRESULT STDMETHODCALLTYPE SelectForPrinting(USHORT u_usScreenNr, char u_boSelect) = 0;
    virtual HRESULT STDMETHODCALLTYPE IsSelectedForPrinting(USHORT u_usScreenNr, char* u_pboSelected) = 0;
    virtual HRESULT STDMETHODCALLTYPE Protect(USHORT u_usScreenNr, int u_inShadeNr, char u_boProtect) = 0;
    virtual HRESULT STDMETHODCALLTYPE IsProtected(USHORT u_usScreenNr, int u_inShadeNr, char* u_pboProtected) = 0;
    virtual HRESULT STDMETHODCALLTYPE Mark(USHORT u_usScreenNr, int u_inShadeNr, char u_boMark) = 0;
    virtual HRESULT STDMETHODCALLTYPE IsMarked(USHORT u_usScreenNr, int u_inShadeNr, char* u_pboMarked) = 0;
    // Slot 18: whether any shade is marked.
    virtual HRESULT STDMETHODCALLTYPE IsScreenMarked(USHORT u_usScreenNr, char* u_pboMarked) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetScaleFactor(USHORT u_usScreenNr, double* u_pdbScaleFactor) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetWasRastered(USHORT u_usScreenNr, char* u_pboWasRastered) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetWasRastered(USHORT u_usScreenNr, char u_boWasRastered) = 0;
    // Slot 22: the protect flags of all shades.
    virtual HRESULT STDMETHODCALLTYPE SetProtect(USHORT u_usScreenNr, char u_boTransparency, int u_inSize, char* u_paboProtect) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetMark(USHORT u_usScreenNr, char u_boTransparency, int u_inSize, char* u_paboMark, char u_boUpdate) = 0;
    // Slot 24: task-allocated copies of the flags.
    virtual HRESULT STDMETHODCALLTYPE GetProtect(USHORT u_usScreenNr, char u_boTransparency, int* u_pinSize, char** u_ppaboProtect) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetMark(USHORT u_usScreenNr, char u_boTransparency, int* u_pinSize, char** u_ppaboMark) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDevice(USHORT u_usScreenNr, _OutputDevice* u_peDevice) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetDevice(USHORT u_usScreenNr, _OutputDevice u_eDevice) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetPPApproved(USHORT u_usScreenNr, char u_boPPApproved) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetPPApproved(USHORT u_usScreenNr, char* u_pboPPApproved) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetScreen(USHORT u_usScreenNr, _ScreenType u_eScreenType, unsigned int u_uiMesh) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetScreenType(USHORT u_usScreenNr, _ScreenType* u_peScreenType) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetMesh(USHORT u_usScreenNr, unsigned int* u_puiMesh) = 0;
    // Slot 33: the raster values of the current set.
    virtual HRESULT STDMETHODCALLTYPE SetRasterParameter(USHORT u_usScreenNr, double u_dbRasterAngle, double u_dbRasterSize, _RasterMode u_eRasterMode, _RasterCorr u_eRasterCorr, double u_dbRasterLevel) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetRasterAngle(USHORT u_usScreenNr, double* u_pdbRasterAngle) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetRasterSize(USHORT u_usScreenNr, double* u_pdbRasterSize) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetRasterCorrection(USHORT u_usScreenNr, _RasterCorr* u_peRasterCorr) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetRasterLevel(USHORT u_usScreenNr, double* u_pdbRasterLevel) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetRasterMode(USHORT u_usScreenNr, _RasterMode* u_peRasterMode) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetRasterGraph(USHORT u_usScreenNr, int* u_pinSize, USHORT** u_ppusRasterGraph) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetRasterGraph(USHORT u_usScreenNr, int u_inSize, USHORT* u_pusRasterGraph) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetRasterGraphMode(USHORT u_usScreenNr, _ERasterGraphMode u_eRasterGraphMode) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetRasterGraphMode(USHORT u_usScreenNr, _ERasterGraphMode* u_peRasterGraphMode) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetSplinePointsForRaster(USHORT u_usScreenNr, USHORT u_usCount, USHORT* u_pusPoints) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetSplinePointsForRaster(USHORT u_usScreenNr, USHORT* u_pusCount, USHORT** u_ppusPoints) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetDefaultRasterGraph(USHORT u_usScreenNr, int u_inSize) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetOpenArea(USHORT u_usScreenNr, double u_dbOpenArea) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetOpenArea(USHORT u_usScreenNr, double* u_pdbOpenArea) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetOutputDefault(USHORT u_usScreenNr) = 0;
    // Slot 49: also marks the pattern modified.
    virtual HRESULT STDMETHODCALLTYPE SetOutputable(USHORT u_usScreenNr, char u_boOutputable) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetOutputable(USHORT u_usScreenNr, USHORT* u_pusOutputable) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetOutputRepeatsInCircumference(USHORT u_usScreenNr, unsigned int* u_puiRepeatsInCircumference) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetOutputCircumference(USHORT u_usScreenNr, double* u_pdbCircumference) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetOutputRepeatWidth(USHORT u_usScreenNr, double* u_pdbRepeatWidth) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetOutputRepeatHeight(USHORT u_usScreenNr, double* u_pdbRepeatHeight) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetOutputDrop(USHORT u_usScreenNr, double* u_pdbDrop) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetOutputDropKind(USHORT u_usScreenNr, _EDropKind* u_peDropKind) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetOutputHRes(USHORT u_usScreenNr, double* u_pdbHRes) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetOutputVRes(USHORT u_usScreenNr, double* u_pdbVRes) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetOutputWidth(USHORT u_usScreenNr, double* u_pdbWidth) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetOutputHeight(USHORT u_usScreenNr, double* u_pdbHeight) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetOutputStart(USHORT u_usScreenNr, double* u_pdbStart) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetOutputSpeed(USHORT u_usScreenNr, double* u_pdbSpeed) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetOutputFocus(USHORT u_usScreenNr, double* u_pdbFocus) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetEngraverOutputMode(USHORT u_usScreenNr, _EngraverMode* u_peEngraverMode) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetPlotterOutputMode(USHORT u_usScreenNr, _PlotterMode* u_pePlotterMode) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetOutputPower(USHORT u_usScreenNr, double* u_pdbPower) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetOutputPulsLength(USHORT u_usScreenNr, double* u_pdbPulsLength) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetOutputTime(USHORT u_usScreenNr, unsigned int* u_puiTime) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetOutputRepeatsInCircumference(USHORT u_usScreenNr, unsigned int u_uiRepeatsInCircumference) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetOutputCircumference(USHORT u_usScreenNr, double u_dbCircumference) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetOutputRepeatWidth(USHORT u_usScreenNr, double u_dbRepeatWidth) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetOutputRepeatHeight(USHORT u_usScreenNr, double u_dbRepeatHeight) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetOutputDrop(USHORT u_usScreenNr, double u_dbDrop) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetOutputDropKind(USHORT u_usScreenNr, _EDropKind u_eDropKind) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetOutputHRes(USHORT u_usScreenNr, double u_dbHRes) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetOutputVRes(USHORT u_usScreenNr, double u_dbVRes) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetOutputWidth(USHORT u_usScreenNr, double u_dbWidth) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetOutputHeight(USHORT u_usScreenNr, double u_dbHeight) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetOutputStart(USHORT u_usScreenNr, double u_dbStart) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetOutputSpeed(USHORT u_usScreenNr, double u_dbSpeed) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetOutputStartPositionX(USHORT u_usScreenNr, double u_dbStartPositionX) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetOutputStartPositionX(USHORT u_usScreenNr, double* u_pdbStartPositionX) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetOutputStartPositionY(USHORT u_usScreenNr, double u_dbStartPositionY) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetOutputStartPositionY(USHORT u_usScreenNr, double* u_pdbStartPositionY) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetOutputFocus(USHORT u_usScreenNr, double u_dbFocus) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetOutputPower(USHORT u_usScreenNr, double u_dbPower) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetOutputPulsLength(USHORT u_usScreenNr, double u_dbPulsLength) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetEngraverOutputMode(USHORT u_usScreenNr, _EngraverMode u_eEngraverMode) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetPlotterOutputMode(USHORT u_usScreenNr, _PlotterMode u_ePlotterMode) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetOutputTime(USHORT u_usScreenNr, unsigned int u_uiTime) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetOffsetToNext(USHORT u_usScreenNr, ULONGLONG u_ui64OffsetToNext) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetOffsetToNext(USHORT u_usScreenNr, ULONGLONG* u_pui64OffsetToNext) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetBaseColor(USHORT u_usScreenNr, IBaseColor* u_pIBaseColor) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetShowProtect(USHORT u_usScreenNr, char u_boShowProtect) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetShowMark(USHORT u_usScreenNr, char u_boShowMark, char u_boUpdate) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetShowProtect(USHORT u_usScreenNr, char* u_pboShowProtect) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetShowMark(USHORT u_usScreenNr, char* u_pboShowMark) = 0;
    virtual HRESULT STDMETHODCALLTYPE IsBackground(USHORT u_usScreenNr, char* u_pboBackground) = 0;
    // Slot 99: the screen's model in the package, -1 for none.
    virtual HRESULT STDMETHODCALLTYPE GetImageModelPosition(USHORT u_usScreenNr, USHORT u_usPackageNr, short* u_pshModelNr) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetImageModelPosition(USHORT u_usScreenNr, USHORT u_usPackageNr, USHORT u_usModelNr) = 0;
    // Slot 101: tells every colourway; model 255 leaves the screen's positions.
    virtual HRESULT STDMETHODCALLTYPE AddScreenToPackage(USHORT u_usScreenNr, USHORT u_usPackageNr, USHORT u_usModelNr) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveScreenFromPackage(USHORT u_usScreenNr, USHORT u_usPackageNr) = 0;
    virtual HRESULT STDMETHODCALLTYPE ReplacePackageNr(USHORT u_usScreenNr, USHORT u_usOldPackageNr, USHORT u_usNewPackageNr) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetXYZColor(USHORT u_usScreenNr, float* u_pflX, float* u_pflY, float* u_pflZ) = 0;
    // Slot 105: the set of one device with a reference.
    virtual HRESULT STDMETHODCALLTYPE GetEngraver(USHORT u_usScreenNr, IOutputParam** u_ppIOutputParam) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetExposer(USHORT u_usScreenNr, IOutputParam** u_ppIOutputParam) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetPlotter(USHORT u_usScreenNr, IOutputParam** u_ppIOutputParam) = 0;
    // Slot 108: the older form's halftone value of one shade.
    virtual HRESULT STDMETHODCALLTYPE GetHalftoneValue(USHORT u_usScreenNr, USHORT u_usShade, USHORT* u_pusValue) = 0;
    // Slot 109: the packages that hold the screen (nothing allocated for a count of 0).
    virtual HRESULT STDMETHODCALLTYPE GetInvolvedPackages(USHORT u_usScreenNr, USHORT* u_pusNrOfPackages, USHORT** u_ppusPackages) = 0;
    // Slot 110: overlay tables of older files, by their number.
    virtual HRESULT STDMETHODCALLTYPE GetNrOfScreensForOverlay(USHORT u_usOverlayNr, USHORT* u_pusNrOfScreensForOverlay) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetNrOfPixelValues(USHORT u_usOverlayNr, USHORT* u_pusNrOfPixelValues) = 0;
    // Slot 112: task-allocated copies and their counts.
    virtual HRESULT STDMETHODCALLTYPE GetScreens(USHORT u_usOverlayNr, USHORT* u_pusNrOfScreens, USHORT** u_ppusScreens) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetPixelValues(USHORT u_usOverlayNr, USHORT* u_pusNrOfPixelValues, USHORT** u_ppusPixelValues) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDensities(USHORT u_usOverlayNr, USHORT* u_pusNrOfPixelValues, USHORT** u_ppusDensities) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetIndices(USHORT u_usOverlayNr, USHORT* u_pusNrOfPixelValues, USHORT** u_ppusIndices) = 0;
};
DEFINE_INTERFACE_IID(IScreenInfo, IIDTEXT_IScreenInfo)
