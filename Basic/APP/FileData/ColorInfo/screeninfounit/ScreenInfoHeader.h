// CScreenInfoHeader, the class ScreenInfoHeader: the screens of a design (see
// Includes/ScreenInfoItf.h). It holds up to 64 screens (CScreenInfo) in 66 slots, screen 0 being
// the background screen, and the overlay tables of older files (COverlayTable), and owns them
// all. Create connects it to its pattern and colour info, which it observes; their destruction
// or Destroy disconnects it. Its events go out through the pattern's IObserving.
//
// Record (main ID 0x42BC, sub ID 0, version 100), body in the archive's byte order:
//   bit 14 set (64-bit lengths), 10 bytes: u16 number of screens, u64 position of the first
//     screen record
//   bit 14 clear (older form), 48 bytes: u16 number of screens, u16 number of overlays, u32
//     position of the first screen record, u32 position of the first overlay record,
//     3 x u32 0xFFFFFFFF, 6 x u32 0 (the last nine read only from version 101 on)
// The screen records (0x42BC, sub ID 10) follow the body one after another, each holding the
// position of the next (0 in the last); overlay records (0x0320) are chained the same way from
// their own position and are only read.
//
// Lifetime: five self-references until IFinalDestroy::FinalDestroy (Defines/FinalDestroy.h).
// Apartment-threaded; no lock.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "Basic/APP/FileData/ColorInfo/screeninfounit/OverlayTable.h"
#include "Basic/APP/FileData/ColorInfo/screeninfounit/ScreenInfo.h"
#include "Basic/APP/coreio/TagFileObject.h"
#include "Defines/AtlExt.h"
#include "Defines/FinalDestroy.h"
#include "Defines/ObserverItf.h"
#include "Includes/ColorInfoItf.h"
#include "Includes/PatternItf.h"
#include "Includes/ScreenInfoItf.h"
#include "Includes/TagObjectImpl.h"
#include "Includes/TDErrorImpl.h"
#include "platform/com/AtlCom.h"

// Joins three roles in one COM object: the list of screens (IScreenInfoHeader), the values of a
// single screen or overlay, chosen by the number that comes first in each IScreenInfo call, and a
// tagged record in a file (CTagFileObject). The slots must exist and the pattern must be linked
// before screens are loaded. Method bodies run inside noexcept wrappers such as Guarded, so
// helpers report trouble by throwing and callers get an HRESULT. Screens sit in fixed slots beside
// a separate count, while overlays sit in a list that grows, and loading, saving and copying rely
// on count and slots agreeing.
class ATL_NO_VTABLE CScreenInfoHeader : public CComObjectRootEx<CComSingleThreadModel>,
                                        public CComCoClass<CScreenInfoHeader, &CLSID_ScreenInfoHeader>,
                                        public IFinalDestroyImpl<CScreenInfoHeader>,
                                        public IObservingImpl<CScreenInfoHeader>,
                                        public IOmbraCreate,
                                        public ITDErrorImpl,
                                        public IScreenInfoHeader,
                                        public IScreenInfo,
                                        public ITagObjectImpl<CScreenInfoHeader>,
                                        public CTagFileObject {
public:
    // The apartment threading registered here goes with CComSingleThreadModel above, whose
    // reference count is not interlocked. Neither can be changed without the other.
    DECLARE_REGISTRY(CScreenInfoHeader, "ScreenInfoUnit.ScreenInfoHeader.1", "ScreenInfoUnit.ScreenInfoHeader",
                     "ScreenInfoHeader Class", THREADFLAGS_APARTMENT)
    DECLARE_FINAL_DESTROY(CScreenInfoHeader)
    BEGIN_COM_MAP(CScreenInfoHeader)
    COM_INTERFACE_ENTRY(IScreenInfoHeader)
    COM_INTERFACE_ENTRY(ITDError)
    COM_INTERFACE_ENTRY(IObserverSink)
    COM_INTERFACE_ENTRY(IObserving)
    COM_INTERFACE_ENTRY(IOmbraCreate)
    COM_INTERFACE_ENTRY(IScreenInfo)
    COM_INTERFACE_ENTRY(ITagObject)
    COM_INTERFACE_ENTRY(IFinalDestroy)
    END_COM_MAP()

    static constexpr int16_t kMainID = 0x42BC;
    // Given to a new header and set again by each load that gets through the body's fields, so a
    // record read with a later version carries 100 from then on.
    static constexpr int16_t kVersion = 100;
    // The size OwnFinalConstruct gives m_screens and the bound HoldsScreen tests. It lies two
    // above kMaxScreens, and a load fills no slot beyond number 63.
    static constexpr int kSlots = 66;
    // The limit for a stored count: 64 is accepted, 65 raises SCREENINFO_E_TOOMANY. By then the
    // load has already deleted the screens held before, so the header ends up empty.
    static constexpr unsigned short kMaxScreens = 64;
    // 2 bytes of count and 8 of position. The position of the first screen is worked out from this
    // size, so it must match what SaveAsTagObj writes.
    static constexpr uint64_t kLongBytes = 10;
    // 2 + 2 + 4 + 4 bytes, then nine words of 4 bytes: 12 + 36 = 48. A field added to the older
    // form must be added here as well.
    static constexpr uint64_t kOlderBytes = 48;

    // Sets only the identity of the record. The slots wait for OwnFinalConstruct, which can report
    // a failed allocation as an HRESULT.
    CScreenInfoHeader();
    ~CScreenInfoHeader() override;

    // Allocates the 66 empty screen slots; E_OUTOFMEMORY when that fails.
    HRESULT OwnFinalConstruct();
    // The text is a string literal, so the caller must not free it.
    const char* GetDestructionWarning() const override
    {
        return "Warning: One or more outstanding reference during Screen Info Header destruction !";
    }

    // ---- IOmbraCreate: an InfoHeaderCreateInfo
    HRESULT STDMETHODCALLTYPE Create(BYTE* u_pbyCreateInfo, unsigned int uiBytes) override;
    // ---- IObserverSink
    HRESULT STDMETHODCALLTYPE InformedAction(ULONG u_ulInfoSource, _EObserverEvent u_eReason, void* u_pvData,
                                             int u_inDataSize) override;

    // ---- IScreenInfoHeader
    HRESULT STDMETHODCALLTYPE Destroy() override;
    HRESULT STDMETHODCALLTYPE GetFinalDestroy(IFinalDestroy** u_ppIFinalDestroy) override;
    // Returns E_NOTIMPL and leaves its argument untouched; GetFinalDestroy is the call that hands
    // out the interface.
    HRESULT STDMETHODCALLTYPE GetFinalDestroyUnMshld(int* u_pinFinalDestroy) override;
    // CopyTo asks its destination with package 0 and takes the answer as the number of the first
    // appended screen: with 3 held there, source screen 0 becomes screen 3.
    HRESULT STDMETHODCALLTYPE GetNrOfScreens(USHORT u_usPackageNr, USHORT* u_pusNrOfScreens) override;
    HRESULT STDMETHODCALLTYPE GetScreensFromSecondaryPackage(USHORT u_usPackageNr, USHORT* u_pusNrOfScreens,
                                                             USHORT** u_ppScreens) override;
    HRESULT STDMETHODCALLTYPE SetNrOfScreens(USHORT u_usNrOfScreens) override;
    HRESULT STDMETHODCALLTYPE GetNrOfOverlays(USHORT* u_pusNrOfOverlays) override;
    HRESULT STDMETHODCALLTYPE GetOffsetToFirstScreenInfo(ULONGLONG* u_pui64OffsetToFirstScreenInfo) override;
    HRESULT STDMETHODCALLTYPE SetOffsetToFirstScreenInfo(ULONGLONG u_ui64OfffsetToFirstScreenInfo) override;
    // CopyScreenInto passes the source's number of shades, cast to _EHalftoneMode, and its model
    // position in package 0. Positions in further packages follow through AddScreenToPackage.
    HRESULT STDMETHODCALLTYPE AddScreen(_EHalftoneMode u_eHalftoneMode, USHORT u_usModelNr) override;
    HRESULT STDMETHODCALLTYPE RemoveScreen(USHORT u_usScreenNr) override;
    HRESULT STDMETHODCALLTYPE GetScreenNr(BSTR u_bstrName, short* u_pshScreenNr) override;
    HRESULT STDMETHODCALLTYPE GetScreenNrFromPosition(USHORT u_usModelNr, USHORT u_usPackageNr,
                                                      short* u_pshScreenNr) override;
    HRESULT STDMETHODCALLTYPE IsAnythingProtected(char* u_pboProtect) override;
    HRESULT STDMETHODCALLTYPE GetWrongPPs(char* u_pboCalibrator, USHORT* u_pusNrOfScreens,
                                          _WrongPP** u_ppStructOfWrongPP) override;
    // Appends this header's screens behind those the destination holds. A null destination raises
    // OMBRA_E_NULLPOINTER. The copy stops at the first call that fails and takes nothing back, so
    // the destination may keep some of the screens, the last one only partly filled.
    HRESULT STDMETHODCALLTYPE CopyTo(IScreenInfoHeader* u_pIScreenInfoHeader) override;
    // Answers E_POINTER for a null result pointer before anything is made. CloneInfoHeader then
    // gets the class ID, the pattern and colour info for the new header, and a callback that fills
    // it through CopyTo, so a change to CopyTo also changes what a clone contains.
    HRESULT STDMETHODCALLTYPE Clone(IScreenInfoHeader** u_ppIScreenInfoHeader, IPattern* u_pIPattern,
                                    IColorInfo* u_pIColorInfo) override;

    // ---- IScreenInfo
    HRESULT STDMETHODCALLTYPE SetName(USHORT u_usScreenNr, BSTR u_strName) override;
    HRESULT STDMETHODCALLTYPE GetName(USHORT u_usScreenNr, BSTR* u_pstrName) override;
    HRESULT STDMETHODCALLTYPE SetProductionName(USHORT u_usScreenNr, BSTR u_strProductionName) override;
    HRESULT STDMETHODCALLTYPE SetPPDataFromCalibrator(USHORT u_usScreenNr, BSTR u_bstrPPName) override;
    HRESULT STDMETHODCALLTYPE GetProductionName(USHORT u_usScreenNr, BSTR* u_pstrProductionName) override;
    HRESULT STDMETHODCALLTYPE GetPPStatus(USHORT u_usScreenNr, _EPPStatus* u_pePPStatus) override;
    HRESULT STDMETHODCALLTYPE SetPPStatus(USHORT u_usScreenNr, _EPPStatus u_ePPStatus) override;
    HRESULT STDMETHODCALLTYPE GetNrOfShades(USHORT u_usScreenNr, USHORT* u_pusNrOfShades) override;
    HRESULT STDMETHODCALLTYPE SetNrOfShades(USHORT u_usScreenNr, USHORT u_usNrOfShades) override;
    HRESULT STDMETHODCALLTYPE SelectForPrinting(USHORT u_usScreenNr, char u_boSelect) override;
    HRESULT STDMETHODCALLTYPE IsSelectedForPrinting(USHORT u_usScreenNr, char* u_pboSelected) override;
    HRESULT STDMETHODCALLTYPE Protect(USHORT u_usScreenNr, int u_inShadeNr, char u_boProtect) override;
    HRESULT STDMETHODCALLTYPE IsProtected(USHORT u_usScreenNr, int u_inShadeNr, char* u_pboProtected) override;
    HRESULT STDMETHODCALLTYPE Mark(USHORT u_usScreenNr, int u_inShadeNr, char u_boMark) override;
    HRESULT STDMETHODCALLTYPE IsMarked(USHORT u_usScreenNr, int u_inShadeNr, char* u_pboMarked) override;
    HRESULT STDMETHODCALLTYPE IsScreenMarked(USHORT u_usScreenNr, char* u_pboMarked) override;
    HRESULT STDMETHODCALLTYPE GetScaleFactor(USHORT u_usScreenNr, double* u_pdbScaleFactor) override;
    HRESULT STDMETHODCALLTYPE GetWasRastered(USHORT u_usScreenNr, char* u_pboWasRastered) override;
    HRESULT STDMETHODCALLTYPE SetWasRastered(USHORT u_usScreenNr, char u_boWasRastered) override;
    // A copy reads the flags with transparency true and writes them with 1 here, so both ends use
    // the same form of the array, and the size travels with it.
    HRESULT STDMETHODCALLTYPE SetProtect(USHORT u_usScreenNr, char u_boTransparency, int u_inSize, char* u_paboProtect) override;
    // CopyScreenInto passes 0 for u_boUpdate, here and in SetShowMark.
    HRESULT STDMETHODCALLTYPE SetMark(USHORT u_usScreenNr, char u_boTransparency, int u_inSize, char* u_paboMark, char u_boUpdate) override;
    HRESULT STDMETHODCALLTYPE GetProtect(USHORT u_usScreenNr, char u_boTransparency, int* u_pinSize, char** u_ppaboProtect) override;
    HRESULT STDMETHODCALLTYPE GetMark(USHORT u_usScreenNr, char u_boTransparency, int* u_pinSize, char** u_ppaboMark) override;
    HRESULT STDMETHODCALLTYPE GetDevice(USHORT u_usScreenNr, _OutputDevice* u_peDevice) override;
    HRESULT STDMETHODCALLTYPE SetDevice(USHORT u_usScreenNr, _OutputDevice u_eDevice) override;
    // Takes the opposite of CScreenInfo's own flag: when the source screen's GetPPApproved gives
    // true, CopyScreenInto passes 0. Handing the screen's value over unchanged would turn the
    // approval round.
    HRESULT STDMETHODCALLTYPE SetPPApproved(USHORT u_usScreenNr, char u_boPPApproved) override;
    HRESULT STDMETHODCALLTYPE GetPPApproved(USHORT u_usScreenNr, char* u_pboPPApproved) override;
    // Type and mesh are set in one call but read by two getters; to change just one of them, read
    // the other first and pass it along.
    HRESULT STDMETHODCALLTYPE SetScreen(USHORT u_usScreenNr, _ScreenType u_eScreenType, unsigned int u_uiMesh) override;
    HRESULT STDMETHODCALLTYPE GetScreenType(USHORT u_usScreenNr, _ScreenType* u_peScreenType) override;
    HRESULT STDMETHODCALLTYPE GetMesh(USHORT u_usScreenNr, unsigned int* u_puiMesh) override;
    // Takes all five raster values at once. To change a single one, fetch the other four with
    // their getters and pass them back.
    HRESULT STDMETHODCALLTYPE SetRasterParameter(USHORT u_usScreenNr, double u_dbRasterAngle, double u_dbRasterSize, _RasterMode u_eRasterMode, _RasterCorr u_eRasterCorr, double u_dbRasterLevel) override;
    HRESULT STDMETHODCALLTYPE GetRasterAngle(USHORT u_usScreenNr, double* u_pdbRasterAngle) override;
    HRESULT STDMETHODCALLTYPE GetRasterSize(USHORT u_usScreenNr, double* u_pdbRasterSize) override;
    HRESULT STDMETHODCALLTYPE GetRasterCorrection(USHORT u_usScreenNr, _RasterCorr* u_peRasterCorr) override;
    HRESULT STDMETHODCALLTYPE GetRasterLevel(USHORT u_usScreenNr, double* u_pdbRasterLevel) override;
    HRESULT STDMETHODCALLTYPE GetRasterMode(USHORT u_usScreenNr, _RasterMode* u_peRasterMode) override;
    HRESULT STDMETHODCALLTYPE GetRasterGraph(USHORT u_usScreenNr, int* u_pinSize, USHORT** u_ppusRasterGraph) override;
    HRESULT STDMETHODCALLTYPE SetRasterGraph(USHORT u_usScreenNr, int u_inSize, USHORT* u_pusRasterGraph) override;
    HRESULT STDMETHODCALLTYPE SetRasterGraphMode(USHORT u_usScreenNr, _ERasterGraphMode u_eRasterGraphMode) override;
    HRESULT STDMETHODCALLTYPE GetRasterGraphMode(USHORT u_usScreenNr, _ERasterGraphMode* u_peRasterGraphMode) override;
    HRESULT STDMETHODCALLTYPE SetSplinePointsForRaster(USHORT u_usScreenNr, USHORT u_usCount, USHORT* u_pusPoints) override;
    HRESULT STDMETHODCALLTYPE GetSplinePointsForRaster(USHORT u_usScreenNr, USHORT* u_pusCount, USHORT** u_ppusPoints) override;
    HRESULT STDMETHODCALLTYPE SetDefaultRasterGraph(USHORT u_usScreenNr, int u_inSize) override;
    HRESULT STDMETHODCALLTYPE SetOpenArea(USHORT u_usScreenNr, double u_dbOpenArea) override;
    HRESULT STDMETHODCALLTYPE GetOpenArea(USHORT u_usScreenNr, double* u_pdbOpenArea) override;
    HRESULT STDMETHODCALLTYPE SetOutputDefault(USHORT u_usScreenNr) override;
    HRESULT STDMETHODCALLTYPE SetOutputable(USHORT u_usScreenNr, char u_boOutputable) override;
    HRESULT STDMETHODCALLTYPE GetOutputable(USHORT u_usScreenNr, USHORT* u_pusOutputable) override;
    HRESULT STDMETHODCALLTYPE GetOutputRepeatsInCircumference(USHORT u_usScreenNr, unsigned int* u_puiRepeatsInCircumference) override;
    HRESULT STDMETHODCALLTYPE GetOutputCircumference(USHORT u_usScreenNr, double* u_pdbCircumference) override;
    HRESULT STDMETHODCALLTYPE GetOutputRepeatWidth(USHORT u_usScreenNr, double* u_pdbRepeatWidth) override;
    HRESULT STDMETHODCALLTYPE GetOutputRepeatHeight(USHORT u_usScreenNr, double* u_pdbRepeatHeight) override;
    HRESULT STDMETHODCALLTYPE GetOutputDrop(USHORT u_usScreenNr, double* u_pdbDrop) override;
    HRESULT STDMETHODCALLTYPE GetOutputDropKind(USHORT u_usScreenNr, _EDropKind* u_peDropKind) override;
    HRESULT STDMETHODCALLTYPE GetOutputHRes(USHORT u_usScreenNr, double* u_pdbHRes) override;
    HRESULT STDMETHODCALLTYPE GetOutputVRes(USHORT u_usScreenNr, double* u_pdbVRes) override;
    HRESULT STDMETHODCALLTYPE GetOutputWidth(USHORT u_usScreenNr, double* u_pdbWidth) override;
    HRESULT STDMETHODCALLTYPE GetOutputHeight(USHORT u_usScreenNr, double* u_pdbHeight) override;
    HRESULT STDMETHODCALLTYPE GetOutputStart(USHORT u_usScreenNr, double* u_pdbStart) override;
    HRESULT STDMETHODCALLTYPE GetOutputSpeed(USHORT u_usScreenNr, double* u_pdbSpeed) override;
    HRESULT STDMETHODCALLTYPE GetOutputFocus(USHORT u_usScreenNr, double* u_pdbFocus) override;
    HRESULT STDMETHODCALLTYPE GetEngraverOutputMode(USHORT u_usScreenNr, _EngraverMode* u_peEngraverMode) override;
    HRESULT STDMETHODCALLTYPE GetPlotterOutputMode(USHORT u_usScreenNr, _PlotterMode* u_pePlotterMode) override;
    HRESULT STDMETHODCALLTYPE GetOutputPower(USHORT u_usScreenNr, double* u_pdbPower) override;
    HRESULT STDMETHODCALLTYPE GetOutputPulsLength(USHORT u_usScreenNr, double* u_pdbPulsLength) override;
    HRESULT STDMETHODCALLTYPE GetOutputTime(USHORT u_usScreenNr, unsigned int* u_puiTime) override;
    HRESULT STDMETHODCALLTYPE SetOutputRepeatsInCircumference(USHORT u_usScreenNr, unsigned int u_uiRepeatsInCircumference) override;
    HRESULT STDMETHODCALLTYPE SetOutputCircumference(USHORT u_usScreenNr, double u_dbCircumference) override;
    HRESULT STDMETHODCALLTYPE SetOutputRepeatWidth(USHORT u_usScreenNr, double u_dbRepeatWidth) override;
    HRESULT STDMETHODCALLTYPE SetOutputRepeatHeight(USHORT u_usScreenNr, double u_dbRepeatHeight) override;
    HRESULT STDMETHODCALLTYPE SetOutputDrop(USHORT u_usScreenNr, double u_dbDrop) override;
    HRESULT STDMETHODCALLTYPE SetOutputDropKind(USHORT u_usScreenNr, _EDropKind u_eDropKind) override;
    HRESULT STDMETHODCALLTYPE SetOutputHRes(USHORT u_usScreenNr, double u_dbHRes) override;
    HRESULT STDMETHODCALLTYPE SetOutputVRes(USHORT u_usScreenNr, double u_dbVRes) override;
    HRESULT STDMETHODCALLTYPE SetOutputWidth(USHORT u_usScreenNr, double u_dbWidth) override;
    HRESULT STDMETHODCALLTYPE SetOutputHeight(USHORT u_usScreenNr, double u_dbHeight) override;
    HRESULT STDMETHODCALLTYPE SetOutputStart(USHORT u_usScreenNr, double u_dbStart) override;
    HRESULT STDMETHODCALLTYPE SetOutputSpeed(USHORT u_usScreenNr, double u_dbSpeed) override;
    HRESULT STDMETHODCALLTYPE SetOutputStartPositionX(USHORT u_usScreenNr, double u_dbStartPositionX) override;
    HRESULT STDMETHODCALLTYPE GetOutputStartPositionX(USHORT u_usScreenNr, double* u_pdbStartPositionX) override;
    HRESULT STDMETHODCALLTYPE SetOutputStartPositionY(USHORT u_usScreenNr, double u_dbStartPositionY) override;
    HRESULT STDMETHODCALLTYPE GetOutputStartPositionY(USHORT u_usScreenNr, double* u_pdbStartPositionY) override;
    HRESULT STDMETHODCALLTYPE SetOutputFocus(USHORT u_usScreenNr, double u_dbFocus) override;
    HRESULT STDMETHODCALLTYPE SetOutputPower(USHORT u_usScreenNr, double u_dbPower) override;
    HRESULT STDMETHODCALLTYPE SetOutputPulsLength(USHORT u_usScreenNr, double u_dbPulsLength) override;
    HRESULT STDMETHODCALLTYPE SetEngraverOutputMode(USHORT u_usScreenNr, _EngraverMode u_eEngraverMode) override;
    HRESULT STDMETHODCALLTYPE SetPlotterOutputMode(USHORT u_usScreenNr, _PlotterMode u_ePlotterMode) override;
    HRESULT STDMETHODCALLTYPE SetOutputTime(USHORT u_usScreenNr, unsigned int u_uiTime) override;
    // A save works out the next position of each screen anew, with 0 for the last, so positions
    // from before a save do not reach the file.
    HRESULT STDMETHODCALLTYPE SetOffsetToNext(USHORT u_usScreenNr, ULONGLONG u_ui64OffsetToNext) override;
    HRESULT STDMETHODCALLTYPE GetOffsetToNext(USHORT u_usScreenNr, ULONGLONG* u_pui64OffsetToNext) override;
    // CopyScreenInto passes the source screen's own IBaseColor pointer, without cloning the object
    // first.
    HRESULT STDMETHODCALLTYPE SetBaseColor(USHORT u_usScreenNr, IBaseColor* u_pIBaseColor) override;
    HRESULT STDMETHODCALLTYPE SetShowProtect(USHORT u_usScreenNr, char u_boShowProtect) override;
    HRESULT STDMETHODCALLTYPE SetShowMark(USHORT u_usScreenNr, char u_boShowMark, char u_boUpdate) override;
    HRESULT STDMETHODCALLTYPE GetShowProtect(USHORT u_usScreenNr, char* u_pboShowProtect) override;
    HRESULT STDMETHODCALLTYPE GetShowMark(USHORT u_usScreenNr, char* u_pboShowMark) override;
    // A load makes screen 0 the background through MakeBackground as soon as its record is read;
    // the other screens get no such call.
    HRESULT STDMETHODCALLTYPE IsBackground(USHORT u_usScreenNr, char* u_pboBackground) override;
    HRESULT STDMETHODCALLTYPE GetImageModelPosition(USHORT u_usScreenNr, USHORT u_usPackageNr, short* u_pshModelNr) override;
    HRESULT STDMETHODCALLTYPE SetImageModelPosition(USHORT u_usScreenNr, USHORT u_usPackageNr, USHORT u_usModelNr) override;
    // In a copy this serves packages from 1 up, and those where the source answers kNoModel are
    // passed over. With positions 2, kNoModel and 5 in packages 0 to 2, AddScreen gets the 2 and a
    // single call here gets package 2 with position 5.
    HRESULT STDMETHODCALLTYPE AddScreenToPackage(USHORT u_usScreenNr, USHORT u_usPackageNr, USHORT u_usModelNr) override;
    HRESULT STDMETHODCALLTYPE RemoveScreenFromPackage(USHORT u_usScreenNr, USHORT u_usPackageNr) override;
    HRESULT STDMETHODCALLTYPE ReplacePackageNr(USHORT u_usScreenNr, USHORT u_usOldPackageNr, USHORT u_usNewPackageNr) override;
    HRESULT STDMETHODCALLTYPE GetXYZColor(USHORT u_usScreenNr, float* u_pflX, float* u_pflY, float* u_pflZ) override;
    // For this and the two sets below, a copy fetches the destination's object and lets the
    // source's object copy itself into it, so the destination keeps its own. If either side gives
    // null, that set is skipped.
    HRESULT STDMETHODCALLTYPE GetEngraver(USHORT u_usScreenNr, IOutputParam** u_ppIOutputParam) override;
    HRESULT STDMETHODCALLTYPE GetExposer(USHORT u_usScreenNr, IOutputParam** u_ppIOutputParam) override;
    HRESULT STDMETHODCALLTYPE GetPlotter(USHORT u_usScreenNr, IOutputParam** u_ppIOutputParam) override;
    HRESULT STDMETHODCALLTYPE GetHalftoneValue(USHORT u_usScreenNr, USHORT u_usShade, USHORT* u_pusValue) override;
    HRESULT STDMETHODCALLTYPE GetInvolvedPackages(USHORT u_usScreenNr, USHORT* u_pusNrOfPackages, USHORT** u_ppusPackages) override;
    // From here to the end of the interface the first argument is an overlay number, not a screen
    // number. Overlays come only from a record of the older form, so after loading one with 64-bit
    // lengths there are none to ask for.
    HRESULT STDMETHODCALLTYPE GetNrOfScreensForOverlay(USHORT u_usOverlayNr, USHORT* u_pusNrOfScreensForOverlay) override;
    HRESULT STDMETHODCALLTYPE GetNrOfPixelValues(USHORT u_usOverlayNr, USHORT* u_pusNrOfPixelValues) override;
    HRESULT STDMETHODCALLTYPE GetScreens(USHORT u_usOverlayNr, USHORT* u_pusNrOfScreens, USHORT** u_ppusScreens) override;
    HRESULT STDMETHODCALLTYPE GetPixelValues(USHORT u_usOverlayNr, USHORT* u_pusNrOfPixelValues, USHORT** u_ppusPixelValues) override;
    HRESULT STDMETHODCALLTYPE GetDensities(USHORT u_usOverlayNr, USHORT* u_pusNrOfPixelValues, USHORT** u_ppusDensities) override;
    HRESULT STDMETHODCALLTYPE GetIndices(USHORT u_usOverlayNr, USHORT* u_pusNrOfPixelValues, USHORT** u_ppusIndices) override;

    // ---- the record
    uint64_t GetDeepSavedBytes() override;
    // Passes the choice of length form on to the screens held: any non-zero value reaches them as
    // kLengthFlag, while 0 clears it and also puts them at version 102. It has to run before sizes
    // are asked for or a save begins, since both depend on the form.
    void UpdateMainID(int16_t on) override;
    // Expects the archive at the start of the body, because it derives the first screen's position
    // from there. It also changes the object: the first position is stored, and each screen gets
    // its next position and its number, counted from 0.
    void SaveAsTagObj(CBinFileArchiver* archive) override;
    // Drops the old content first, so a failed load does not bring it back. Screens read whole
    // before the failure stay and are counted, and the exception then goes on to the caller.
    void LoadAsTagObj(CBinFileArchiver* archive) override;
    // More than a getter: it also stores the size as the record's length through SetLength, so
    // that length follows the form last chosen.
    uint64_t GetSavedBytes() override;

private:
    // Which exceptions a method records as they are: R keeps a COmbraException's record (others
    // record 3), M records out of memory as 1; without R every exception records 3.
    enum Marks { kNone = 0, kR = 1, kM = 2, kRM = 3 };

    // Being noexcept, it has to turn whatever the body throws into the HRESULT it returns. Bodies
    // therefore return nothing and fail through Raise or ThrowIfFailed; an HRESULT ignored inside
    // a body is lost.
    template <int kMarks, class Body>
    HRESULT Guarded(int line, Body&& body) noexcept;
    // Runs `body` on screen `nr` under the marks; a number that names no filled slot records
    // 4280 whatever the marks.
    template <int kMarks, class Body>
    HRESULT OnScreen(USHORT nr, int line, Body&& body) noexcept;
    // The same for overlay `nr`; a number not below the overlays held records 5.
    template <int kMarks, class Body>
    HRESULT OnOverlay(USHORT nr, int line, Body&& body) noexcept;

    // The range test comes first and keeps the index within the vector: 66 gives false without
    // touching a slot. It looks at the slot and not at m_usNrOfScreens, and needs the vector
    // already sized by OwnFinalConstruct.
    bool HoldsScreen(USHORT nr) const { return nr < kSlots && m_screens[nr] != nullptr; }
    // Lets the loops that measure, save and copy use a screen without a null test of their own.
    // The slot keeps ownership, so the reference must not be used after DeleteScreens or a new
    // load.
    CScreenInfo& ScreenOrRaise(USHORT nr, int line) const;
    // The connected pattern; 7 after Destroy.
    IPattern* PatternOrRaise(int line) const;
    // CopyTo reads this once, before the first screen is copied, and CopyScreenInto uses it as the
    // upper bound of its package loop.
    USHORT NrOfPackages();
    // Sends an event through the pattern's IObserving, checked.
    void Inform(_EObserverEvent reason, void* data, int size);
    void InformScreen(_EObserverEvent reason, USHORT nr);
    // Must run after anything that changes which screens are held or protected. LoadAsTagObj calls
    // it on success and again on the way out of a failed read.
    void RecomputeProtected();
    // Each colourway of the pattern's colour info, when it has one, through IColorwayColor.
    template <class Call>
    void ForEachColorway(Call&& call);

    // Destroys the sets of every screen, deletes every screen and overlay.
    void DeleteScreens();
    // DeleteScreens leaves the overlays alone, so a load has to call both. Clearing the list is
    // enough here, as overlays have no sets to destroy first.
    void DeleteOverlays() noexcept;
    // Takes its input from members: m_usNrOfOverlays must hold the stored count and
    // m_uiOffsetToOverlayTable the first position before the call. An overlay joins the list only
    // after it was read whole; if reading throws, it is freed and those before it stay.
    void LoadOverlays(CBinFileArchiver* archive);
    // Appends a copy of `screen` to the destination as its screen `destinationNr`.
    void CopyScreenInto(CScreenInfo& screen, USHORT destinationNr, USHORT packages, IScreenInfoHeader* header,
                        IScreenInfo* info);

    // Filled by Create. It is null before that, after a Destroy that ran through, and once the
    // pattern has announced its own destruction.
    CComPtr<IPattern> m_pPattern;
    // Linked and released beside the pattern but independently of it: InformedAction offers the
    // event's source ID to each pointer in turn.
    CComPtr<IColorInfo> m_pColorInfo;
    // Slots 0 to this number minus 1 are expected to be filled, and ScreenOrRaise raises where one
    // is not. A load raises it only after a screen was read whole; Destroy leaves it as it is,
    // since the screens remain.
    USHORT m_usNrOfScreens = 0;
    // Equals the size of m_overlays, except for the moment in a load when it carries the stored
    // count into LoadOverlays.
    USHORT m_usNrOfOverlays = 0;
    // A cached answer that RecomputeProtected brings up to date; it does not follow changes to the
    // screens by itself.
    bool m_bAnythingProtected = false;
    // A position in the archive, not a distance from this record. Each save works it out again,
    // and a load takes it from the body, widened from 32 bits in the older form.
    uint64_t m_ui64OffsetToFirstScreen = 0;
    // Read from older records only and 0 after a load of the long form. A save does not write it
    // back but stores 0 in its place.
    uint32_t m_uiOffsetToOverlayTable = 0;
    // Keeps its size once made: an empty slot is null, and deleting screens clears slots without
    // shrinking the vector. Its size is therefore no measure of the screens held.
    std::vector<std::unique_ptr<CScreenInfo>> m_screens;
    // Holds just the overlays read, in the order of their chain, so the index is the overlay
    // number. SaveAsTagObj does not write them, so they do not outlast a save and reload.
    std::vector<std::unique_ptr<COverlayTable>> m_overlays;
};
