// CPattern, the design document in memory: one body for the two coclasses of DesignDocUnit,
// Pattern (CPatternObject, always created in the module's pattern apartment and handed to its
// creator as a proxy) and PatternInAnySTA (CPatternInAnySTA, created in its creator's
// apartment). It owns the raw data, the annotation records, the image model container header,
// the colour info, a repeater and a quick-mask manager, the three archivers of its file set and
// the display state that the host's views share (see Includes/PatternItf.h). It takes five
// references on itself when it is made, so it ends only by explicit teardown: Destroy, then
// FinalDestroy (DestroyAndFinalRelease).
//
// Each group of methods lives in a source file of its own (named below): the file set, saving,
// export, packages, overlay, eye dropper, clone and the command list.
//
// Apartment-threaded: every method runs on the thread of the object's apartment; no lock.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "Basic/APP/coreio/BinFileArchiver.h"
#include "Basic/APP/coreio/HeaderBinFileArchiver.h"
#include "Basic/APP/FileData/Pattern/PatternApartment.h"
#include "Basic/APP/FileData/Pattern/detail/PatternPrivateItf.h"
#include "Defines/AtlExt.h"
#include "Defines/FinalDestroy.h"
#include "Defines/ObserverItf.h"
#include "Defines/TypeLibRecords.h"
#include "Includes/ColorInfoItf.h"
#include "Includes/ColorwayItf.h"
#include "Includes/DesignInfoItf.h"
#include "Includes/ImageModelItf.h"
#include "Includes/MaskInfoItf.h"
#include "Includes/PatternItf.h"
#include "Includes/QuickMaskMgrItf.h"
#include "Includes/RawDataItf.h"
#include "Includes/RepeaterItf.h"
#include "Includes/ScreenInfoItf.h"
#include "Includes/SimulationItf.h"
#include "Includes/TDErrorImpl.h"
#include "Includes/VectorObjListItf.h"
#include "platform/com/AtlCom.h"

class CRecursiveLock;

// One entry of the undo/redo command list: the command id and its display name, which the
// entry owns; every copy makes a BSTR of its own (PatternCmds.cpp). Building and copying raise
// COmbraException: 1 when memory runs out, 3 for any other failure.
struct CCmdEntry {
    // The name is taken up to its first NUL; a null name stays null.
    CCmdEntry(UINT id, const OLECHAR* name);
    CCmdEntry(const CCmdEntry& other);
    CCmdEntry& operator=(const CCmdEntry& other);

    UINT uiCmdID = 0;
    COmbraBSTR bstrName;  // owned, deep-copied
};

class ATL_NO_VTABLE CPattern : public CComObjectRootEx<CComSingleThreadModel>,
                               public IFinalDestroyImpl<CPattern>,
                               public ITDErrorImpl,
                               public IObservingImpl<CPattern>,
                               public IPattern,
                               public IPatternCmds,
                               public IPatternPrivate {
public:
    DECLARE_FINAL_DESTROY(CPattern)
    BEGIN_COM_MAP(CPattern)
    COM_INTERFACE_ENTRY(IPattern)
    COM_INTERFACE_ENTRY(IObserverSink)
    COM_INTERFACE_ENTRY(IObserving)
    COM_INTERFACE_ENTRY(IPatternCmds)
    COM_INTERFACE_ENTRY(ITDError)
    COM_INTERFACE_ENTRY(IFinalDestroy)
    COM_INTERFACE_ENTRY(IPatternPrivate)
    END_COM_MAP()

    // The source file named in the error records of the pattern's methods.
    static constexpr char kSource[] = "Pattern";

    CPattern();
    ~CPattern() override;

    // Makes the raw data, the polygon and auto-cut tags, the embedded profile and the two object
    // lists, and tells the raw data its pattern. A raw data that cannot be made fails the creation
    // with its HRESULT; any later failure with E_UNEXPECTED (what was made is ended again).
    HRESULT OwnFinalConstruct();
    // Frees the overlay and eye-dropper records and closes an open file set.
    void FinalRelease();
    const char* GetDestructionWarning() const override
    {
        return "Warning: One or more outstanding reference during Pattern destruction !";
    }

    // ---- IObserverSink: every notification is ignored
    HRESULT STDMETHODCALLTYPE InformedAction(ULONG u_ulInfoSource, _EObserverEvent u_eReason, void* u_pvData,
                                             int u_inDataSize) override;

    // ---- IPattern: Lifecycle
    HRESULT STDMETHODCALLTYPE GetFinalDestroy(IFinalDestroy** u_ppIFinalDestroy) override;
    HRESULT STDMETHODCALLTYPE GetFinalDestroyUnMshld(int* u_pinFinalDestroy) override;
    HRESULT STDMETHODCALLTYPE Destroy() override;

    // ---- IPattern: File set and opening (PatternFileSet.cpp)
    HRESULT STDMETHODCALLTYPE CreateFile() override;
    HRESULT STDMETHODCALLTYPE GetCreationMode(_ECreationMode* u_peCreationMode) override;
    HRESULT STDMETHODCALLTYPE GetPatternAccess(_EPatternAccess* u_pePatternAccess) override;
    HRESULT STDMETHODCALLTYPE SetPatternAccess(_EPatternAccess u_ePatternAccess) override;
    HRESULT STDMETHODCALLTYPE GetFileLength(UINT64* u_puiFileLength) override;
    HRESULT STDMETHODCALLTYPE SetOverwriteFlag(char u_boOverwrite, BSTR u_bstrTmpDstNameFile) override;
    HRESULT STDMETHODCALLTYPE GetOverwriteFlag(char* u_pboOverwrite, BSTR* u_pbstrTmpDstNameFile) override;
    HRESULT STDMETHODCALLTYPE GetArchiver(/* [opaque] */ void** u_ppvArchiver) override;
    HRESULT STDMETHODCALLTYPE IsArchiverOpen(char* u_pboOpen) override;
    HRESULT STDMETHODCALLTYPE GetTmpArchiver(/* [opaque] */ void** u_ppvArchiver) override;
    HRESULT STDMETHODCALLTYPE GetTagArchiver(/* [opaque] */ void** u_ppvArchiver) override;
    HRESULT STDMETHODCALLTYPE GetTagFileName(BSTR* u_pbstrTagFileName) override;
    HRESULT STDMETHODCALLTYPE GetTmpFileName(BSTR* u_pbstrTmpFileName) override;
    HRESULT STDMETHODCALLTYPE NewFile(UINT u_uiWidth, UINT u_uiHeight, double u_dbDrop, _EDropKind u_eDropKind,
                                      double u_dbResX, double u_dbResY, UINT u_uiColor,
                                      _EHalftoneMode u_eHalftoneMode, _ECompressMode u_eCompressMode) override;
    HRESULT STDMETHODCALLTYPE OpenFile(_EPatternAccess u_ePatternAccess) override;
    HRESULT STDMETHODCALLTYPE OpenFileWithoutBitmap(_EPatternAccess u_ePatternAccess) override;
    HRESULT STDMETHODCALLTYPE OpenFileWithVariableModelSize(_EPatternAccess u_ePatternAccess,
                                                            _ELoadModelMode u_eLoadModelMode) override;
    HRESULT STDMETHODCALLTYPE FastOpenFile() override;
    HRESULT STDMETHODCALLTYPE SetName(BSTR u_bstrName) override;
    HRESULT STDMETHODCALLTYPE GetName(BSTR* u_pbstrName) override;
    HRESULT STDMETHODCALLTYPE SetShapeFlag(char u_boShape) override;
    HRESULT STDMETHODCALLTYPE GetTitle(BSTR* u_pbstrTitle) override;
    HRESULT STDMETHODCALLTYPE SetImportName(BSTR u_bstrImportName) override;
    HRESULT STDMETHODCALLTYPE GetImportName(BSTR* u_pbstrImportName) override;
    HRESULT STDMETHODCALLTYPE SetWriteDirectlyIntoFile(char u_boWriteDirectlyIntoFile) override;
    HRESULT STDMETHODCALLTYPE GetTmpArchiverLength(UINT64* u_puiLength) override;
    HRESULT STDMETHODCALLTYPE GetTagArchiverLength(UINT64* u_puiLength) override;

    // ---- IPattern: Saving and closing (PatternSave.cpp; the export in PatternExport.cpp)
    HRESULT STDMETHODCALLTYPE CloseFile(char u_boSave) override;
    HRESULT STDMETHODCALLTYPE SaveAndCloseExportFile() override;
    HRESULT STDMETHODCALLTYPE QuickSave() override;
    HRESULT STDMETHODCALLTYPE SaveFile(BSTR u_bstrFileName) override;
    HRESULT STDMETHODCALLTYPE SaveFileAs(BSTR u_bstrFileName) override;
    HRESULT STDMETHODCALLTYPE SaveVariableTags(char u_boModifiedFlag) override;

    // ---- IPattern: Sub-object accessors (PatternAccessors.cpp)
    HRESULT STDMETHODCALLTYPE GetRawData(IRawData** u_ppIRawData) override;
    HRESULT STDMETHODCALLTYPE SetRawData(IRawData* u_pIRawData) override;
    HRESULT STDMETHODCALLTYPE GetOverview(/* [opaque] */ IOverview** u_ppIOverview) override;
    HRESULT STDMETHODCALLTYPE SetOverview(/* [opaque] */ IOverview* u_pIOverview) override;
    HRESULT STDMETHODCALLTYPE GetComments(/* [opaque] */ IComments** u_ppIComments) override;
    HRESULT STDMETHODCALLTYPE SetComments(/* [opaque] */ IComments* u_pIComments) override;
    HRESULT STDMETHODCALLTYPE GetPolygonTag(IPolygonTag** u_ppIPolygonTag) override;
    HRESULT STDMETHODCALLTYPE SetPolygonTag(IPolygonTag* u_pIPolygonTag) override;
    HRESULT STDMETHODCALLTYPE GetAutoCutTag(IAutoCutTag** u_ppIAutoCutTag) override;
    HRESULT STDMETHODCALLTYPE SetAutoCutTag(IAutoCutTag* u_pIAutoCutTag) override;
    HRESULT STDMETHODCALLTYPE GetProfile(ILyrEmbeddedProfile** u_ppILyrEmbeddedProfile) override;
    HRESULT STDMETHODCALLTYPE SetProfile(ILyrEmbeddedProfile* u_pILyrEmbeddedProfile) override;
    HRESULT STDMETHODCALLTYPE GetVectorObjList(IVectorObjList** u_ppIVectorObjList) override;
    HRESULT STDMETHODCALLTYPE GetEmbeddedObjList(ILyrEmbeddedObjList** u_ppILyrEmbeddedObjList) override;
    HRESULT STDMETHODCALLTYPE GetImageModelContainerHeader(/* [opaque] */ IImageModelContainerHeader** u_ppIImageModelContainerHeader) override;
    HRESULT STDMETHODCALLTYPE SetImageModelContainerHeader(/* [opaque] */ IImageModelContainerHeader* u_pIImageModelContainerHeader) override;
    HRESULT STDMETHODCALLTYPE GetImageModelContainer(USHORT u_usPackageNr,
                                                     IImageModelContainer** u_ppIImageModelContainer) override;
    HRESULT STDMETHODCALLTYPE GetColorInfo(/* [opaque] */ IColorInfo** u_ppIColorInfo) override;
    HRESULT STDMETHODCALLTYPE SetColorInfo(/* [opaque] */ IColorInfo* u_pIColorInfo) override;
    HRESULT STDMETHODCALLTYPE GetScreenInfoHeader(/* [opaque] */ IScreenInfoHeader** u_ppIScreenInfoHeader) override;
    HRESULT STDMETHODCALLTYPE GetScreenInfo(IScreenInfo** u_ppIScreenInfo) override;
    HRESULT STDMETHODCALLTYPE GetMaskInfoHeader(/* [opaque] */ IMaskInfoHeader** u_ppIMaskInfoHeader) override;
    HRESULT STDMETHODCALLTYPE GetMaskInfo(/* [opaque] */ IMaskInfo** u_ppIMaskInfo) override;
    HRESULT STDMETHODCALLTYPE GetColorwayHeader(/* [opaque] */ IColorwayHeader** u_ppIColorwayHeader) override;
    HRESULT STDMETHODCALLTYPE GetColorwayColor(/* [opaque] */ IColorwayColor** u_ppIColorwayColor) override;
    HRESULT STDMETHODCALLTYPE GetColorInfoMode(_EColorInfoMode* u_peColorInfoMode) override;
    HRESULT STDMETHODCALLTYPE SetColorInfoMode(_EColorInfoMode u_eColorInfoMode) override;
    HRESULT STDMETHODCALLTYPE GetRepeater(/* [opaque] */ IRepeater** u_ppIRepeater) override;
    HRESULT STDMETHODCALLTYPE CreateAdditionalRepeater(/* [opaque] */ IRepeater** u_ppIRepeater) override;
    HRESULT STDMETHODCALLTYPE CreateAdditionalRepeaterWithSpecialDropKind(/* [opaque] */ IRepeater** u_ppIRepeater,
                                                                          _EDropKind u_eDropKind) override;
    HRESULT STDMETHODCALLTYPE GetQuickMaskMgr(/* [opaque] */ IQuickMaskMgr** u_ppIQuickMaskMgr) override;

    // ---- IPattern: State accessors (PatternAccessors.cpp)
    HRESULT STDMETHODCALLTYPE SetValidImported() override;
    HRESULT STDMETHODCALLTYPE IsValid(char* u_pboValid) override;
    HRESULT STDMETHODCALLTYPE GetMarkColor(UINT* u_puiMarkColor) override;
    HRESULT STDMETHODCALLTYPE SetMarkColor(UINT u_uiMarkColor) override;
    HRESULT STDMETHODCALLTYPE GetModifiedFlag(char* u_pboModified) override;
    HRESULT STDMETHODCALLTYPE SetModifiedFlag(char u_boModified) override;
    HRESULT STDMETHODCALLTYPE GetBlendOpacity(USHORT* u_pusOpacity) override;
    HRESULT STDMETHODCALLTYPE SetBlendOpacity(USHORT u_usOpacity, char u_boUpdate) override;
    HRESULT STDMETHODCALLTYPE GetAlternativeBlendOpacity(USHORT* u_pusOpacity) override;
    HRESULT STDMETHODCALLTYPE SetAlternativeBlendOpacity(USHORT u_usOpacity) override;
    HRESULT STDMETHODCALLTYPE GetDisplayMode(_EDisplayMode* u_peDisplayMode) override;
    HRESULT STDMETHODCALLTYPE SetDisplayMode(_EDisplayMode u_eDisplayMode, char u_boUpdate) override;
    HRESULT STDMETHODCALLTYPE GetAlternativeDisplayMode(_EDisplayMode* u_peDisplayMode) override;
    HRESULT STDMETHODCALLTYPE SetAlternativeDisplayMode(_EDisplayMode u_eDisplayMode) override;
    HRESULT STDMETHODCALLTYPE GetReopenFileMode(_EReopenFileMode* u_peReopenFileMode) override;
    HRESULT STDMETHODCALLTYPE SetReopenFileMode(_EReopenFileMode u_eReopenFileMode) override;
    HRESULT STDMETHODCALLTYPE IsModelFullInMemory(char* u_pboFullInMemory) override;
    HRESULT STDMETHODCALLTYPE SetFullModelInMemory(char u_boFullInMemory) override;
    HRESULT STDMETHODCALLTYPE GetOverlayProtection(char* u_pboProtect) override;
    HRESULT STDMETHODCALLTYPE SetOverlayProtection(char u_boProtect, char u_boUpdate) override;
    HRESULT STDMETHODCALLTYPE SetOverlayCalcMethod(_EOverlayCalcMethod u_eCalcMethod) override;
    HRESULT STDMETHODCALLTYPE SetAlternativeOverlayCalcMethod(_EOverlayCalcMethod u_eCalcMethod) override;

    // ---- IPattern: Packages, selection and model properties (PatternPackages.cpp)
    HRESULT STDMETHODCALLTYPE AddPackage(BSTR u_bstrPAckageName, BSTR u_bstrPictureName) override;
    HRESULT STDMETHODCALLTYPE RemovePackage(USHORT u_usPackageNr) override;
    HRESULT STDMETHODCALLTYPE GetNrOfPackages(USHORT* u_pusNrOfPackages) override;
    HRESULT STDMETHODCALLTYPE SetNrOfPackages(USHORT u_usNrOfPackages) override;
    HRESULT STDMETHODCALLTYPE GetCurrentPackage(USHORT* u_pusCurrentPackage) override;
    HRESULT STDMETHODCALLTYPE SetCurrentPackage(USHORT u_usCurrentPackage) override;
    HRESULT STDMETHODCALLTYPE IsModelDeleted(USHORT u_usPackageNr, USHORT u_usModelNr, char* u_pboDeleted) override;
    HRESULT STDMETHODCALLTYPE SelectScreen(USHORT u_usPackageNr, USHORT u_usScreenNr, _ESelectStatus u_eSelected,
                                           char u_boUpdate) override;
    HRESULT STDMETHODCALLTYPE SelectMask(USHORT u_usMaskNr, _ESelectStatus u_eSelected, char u_boUpdate) override;
    HRESULT STDMETHODCALLTYPE IsModelSelected(USHORT u_usPackageNr, USHORT u_usModelNr,
                                              _ESelectStatus* u_peSelected) override;
    HRESULT STDMETHODCALLTYPE GetUIStates(USHORT u_usPackageNr, USHORT* u_pusNrOfModels, char** u_ppboUI) override;
    HRESULT STDMETHODCALLTYPE GetModelTypes(USHORT u_usPackageNr, USHORT* u_pusNrOfModels,
                                            _EModelType** u_ppeModelTypes) override;
    HRESULT STDMETHODCALLTYPE GetEditProperties(USHORT u_usPackageNr, USHORT* u_pusNrOfModels,
                                                _EditProperties** u_ppstructEditProp) override;
    HRESULT STDMETHODCALLTYPE GetControlNrFromPosition(USHORT u_usPackageNr, USHORT u_usModelNr,
                                                       _EModelType* u_peModelType, USHORT* u_pusControlNr) override;
    HRESULT STDMETHODCALLTYPE GetModelProperties(USHORT u_usPackageNr, USHORT u_usModelNr, _EModelType* u_peModelType,
                                                 _EPixmapType* u_pePixmapType) override;
    HRESULT STDMETHODCALLTYPE SetMinRequiredNrOfFileLines(int u_inMinNrOfLines) override;
    HRESULT STDMETHODCALLTYPE IsModelCompressed(USHORT u_usPackageNr, _EModelType u_eModelType, USHORT u_usControlNr,
                                                char* u_pboCompressed) override;
    HRESULT STDMETHODCALLTYPE SetModelOpacity(USHORT u_usPackageNr, _EModelType u_eModelType, USHORT u_usControlNr,
                                              USHORT u_usOpacity) override;
    HRESULT STDMETHODCALLTYPE GetModelOpacity(USHORT u_usPackageNr, _EModelType u_eModelType, USHORT u_usControlNr,
                                              USHORT* u_pusOpacity) override;
    HRESULT STDMETHODCALLTYPE SetModelRGBColor(USHORT u_usPackageNr, USHORT u_usModelNr, UINT u_uiColor) override;
    HRESULT STDMETHODCALLTYPE GetModelRGBColor(USHORT u_usPackageNr, USHORT u_usModelNr, UINT* u_puiColor) override;
    HRESULT STDMETHODCALLTYPE SetModelTRCColor(USHORT u_usPackageNr, USHORT u_usModelNr, UINT u_uiColor) override;
    HRESULT STDMETHODCALLTYPE GetModelTRCColor(USHORT u_usPackageNr, USHORT u_usModelNr, UINT* u_puiColor) override;
    HRESULT STDMETHODCALLTYPE SetModelL12Value(USHORT u_usPackageNr, USHORT u_usModelNr, USHORT u_usValue) override;
    HRESULT STDMETHODCALLTYPE GetModelL12Value(USHORT u_usPackageNr, USHORT u_usModelNr, USHORT* u_pusValue) override;
    HRESULT STDMETHODCALLTYPE SetModelL08Value(USHORT u_usPackageNr, USHORT u_usModelNr, BYTE u_byValue) override;
    HRESULT STDMETHODCALLTYPE GetModelL08Value(USHORT u_usPackageNr, USHORT u_usModelNr, BYTE* u_pbyValue) override;
    HRESULT STDMETHODCALLTYPE SetPictureTRCColor(USHORT u_usPackageNr, UINT u_uiColor, char u_boUpdate) override;
    HRESULT STDMETHODCALLTYPE GetPictureTRCColor(USHORT u_usPackageNr, UINT* u_puiColor) override;
    HRESULT STDMETHODCALLTYPE SetScreenL12Value(USHORT u_usPackageNr, USHORT u_usScreenNr, USHORT u_usValue,
                                                char u_boUpdate) override;
    HRESULT STDMETHODCALLTYPE GetScreenL12Value(USHORT u_usPackageNr, USHORT u_usScreenNr,
                                                USHORT* u_pusValue) override;
    HRESULT STDMETHODCALLTYPE SetScreenL08Value(USHORT u_usPackageNr, USHORT u_usScreenNr, BYTE u_byValue,
                                                char u_boUpdate) override;
    HRESULT STDMETHODCALLTYPE GetScreenL08Value(USHORT u_usPackageNr, USHORT u_usScreenNr, BYTE* u_pbyValue) override;
    HRESULT STDMETHODCALLTYPE SetMaskL08Value(USHORT u_usMaskNr, BYTE u_byValue, char u_boUpdate) override;
    HRESULT STDMETHODCALLTYPE GetMaskL08Value(USHORT u_usMaskNr, BYTE* u_pbyValue) override;
    HRESULT STDMETHODCALLTYPE SetPointerOfBitmapFlag(/* [opaque] */ LONG* u_pdwBitmapFlag) override;
    HRESULT STDMETHODCALLTYPE GetPointerOfBitmapFlag(/* [opaque] */ LONG** u_ppdwBitmapFlag) override;
    HRESULT STDMETHODCALLTYPE GetSelectedModelProperties(USHORT* u_pusCurrentPackageNr, USHORT** u_pusSelModelNrs,
                                                         UINT** u_puiSelModelValues, _EPixmapType** u_pePixmapType,
                                                         UINT* u_puiNrOfSelModels, short* u_shAlphaMaskModelNr,
                                                         USHORT* u_usNrOfNonTempModels) override;
    HRESULT STDMETHODCALLTYPE ActivateProtectedScreens(char u_boActivate) override;
    HRESULT STDMETHODCALLTYPE SetQuickMaskDisplayMode(_EQuickMaskDisplayMode u_eQuickMaskDisplayMode,
                                                      char u_boUpdate) override;
    HRESULT STDMETHODCALLTYPE GetQuickMaskDisplayMode(_EQuickMaskDisplayMode* u_peQuickMaskDisplayMode) override;

    // ---- IPattern: Eye dropper and multiple protection or mark (EyeDropper.cpp)
    HRESULT STDMETHODCALLTYPE SwitchEyeDropper(_EEyeDropperMode u_eMode) override;
    HRESULT STDMETHODCALLTYPE SetEyeDropperPosition(int u_uiX, int u_uiY, char u_boUpdate) override;
    HRESULT STDMETHODCALLTYPE SetEyeDropperColor(UINT u_Color, UINT u_DarkestColor, UINT u_LightestColor) override;
    HRESULT STDMETHODCALLTYPE GetEyeDropperColor(UINT* u_puiColor, UINT* u_puiDarkestColor,
                                                 UINT* u_puiLightestColor) override;
    HRESULT STDMETHODCALLTYPE GetEyeDropperStructure(int* u_pinLength,
                                                     _structEyeDropper** u_ppstructEyeDropper) override;
    HRESULT STDMETHODCALLTYPE GetEyeDropperStructureAtPosition(int u_uiX, int u_uiY, int* u_pinLength,
                                                               _structEyeDropper** u_ppstructEyeDropper) override;
    HRESULT STDMETHODCALLTYPE SetEyeDropperStructure(int u_inLength, _structEyeDropper* u_pstructEyeDropper) override;
    HRESULT STDMETHODCALLTYPE SetMultipleProtection(int u_uiX, int u_uiY, char u_boCollectingCursor,
                                                    char u_boWholeScreen) override;
    HRESULT STDMETHODCALLTYPE SetMultipleMark(int u_uiX, int u_uiY, char u_boCollectingCursor,
                                              char u_boWholeScreen) override;

    // ---- IPattern: Overlay, halftone and rendering objects (PatternOverlay.cpp)
    HRESULT STDMETHODCALLTYPE CreateObjInPatternSTA(CLSID* u_pCLSID, IUnknown** u_pObj) override;
    HRESULT STDMETHODCALLTYPE GetOverlayCalcMethod(_EOverlayCalcMethod* u_peCalcMethod) override;
    HRESULT STDMETHODCALLTYPE GetAlternativeOverlayCalcMethod(_EOverlayCalcMethod* u_peCalcMethod) override;
    HRESULT STDMETHODCALLTYPE GetOverlayStructForCurrentColorway(int* u_pinEntireLength, int* u_pinScreenLength,
                                                                 int* u_pinPictureLength, int* u_pinMaskLength,
                                                                 _structOverlayCalc** u_ppStructOverlayCalc,
                                                                 /* [opaque] */ ICOMOverlay** u_ppIOverlay) override;
    HRESULT STDMETHODCALLTYPE GetOverlayStructForColorway(USHORT u_usColorwayNr, int* u_pinEntireLength,
                                                          int* u_pinScreenLength, int* u_pinPictureLength,
                                                          int* u_pinMaskLength,
                                                          _structOverlayCalc** u_ppStructOverlayCalc,
                                                          /* [opaque] */ ICOMOverlay** u_ppIOverlay) override;
    HRESULT STDMETHODCALLTYPE GetAlternativeOverlayStructForColorway(USHORT u_usColorwayNr, USHORT u_usNrOfModels,
                                                                     _ModelPosition* u_pstructModelPos,
                                                                     int* u_pinEntireLength, int* u_pinScreenLength,
                                                                     int* u_pinPictureLength, int* u_pinMaskLength,
                                                                     _structOverlayCalc** u_ppStructOverlayCalc,
                                                                     /* [opaque] */ ICOMOverlay** u_ppIOverlay) override;
    HRESULT STDMETHODCALLTYPE SetStructForOverlayCalc(int u_inEntireLength, int u_inScreenLength,
                                                      int u_inPictureLength, int u_inMaskLength,
                                                      _structOverlayCalc* u_pStructOverlayCalc) override;
    HRESULT STDMETHODCALLTYPE GetLengthsOfStructForOverlay(int* u_pinEntireLength, int* u_pinScreenLength,
                                                           int* u_pinPictureLength, int* u_pinMaskLength) override;
    HRESULT STDMETHODCALLTYPE GetLengthOfStructForOverlay(int* u_pinEntireLength) override;
    HRESULT STDMETHODCALLTYPE GetHalftoneCalc(USHORT u_usScreenNr,
                                              /* [opaque] */ ICOMHalftone** u_pIHalfTone) override;
    HRESULT STDMETHODCALLTYPE OverlayInitialize(char u_boCreate) override;
    HRESULT STDMETHODCALLTYPE HalftoneInitialize() override;
    HRESULT STDMETHODCALLTYPE UpdateStructForOverlayCalc(char u_boSendEvent) override;
    HRESULT STDMETHODCALLTYPE OverlayDestroy() override;
    HRESULT STDMETHODCALLTYPE AddRenderingObj(IRenderingObj* u_pIRenderingObj, UINT* u_puiIndex) override;
    HRESULT STDMETHODCALLTYPE RemoveRenderingObj(UINT u_uiIndex) override;
    HRESULT STDMETHODCALLTYPE GetRenderingObjList(UINT* u_puiNrOfObjects,
                                                  /* [opaque] */ IRenderingObj*** u_ppIRenderingObj) override;
    HRESULT STDMETHODCALLTYPE PutAlphaMasksInStructForOverlay(char u_boAlphaMasks) override;

    // ---- IPattern: Clone and preview (PatternClone.cpp)
    HRESULT STDMETHODCALLTYPE CreatePreview(IPattern** u_ppIPattern, int u_inFileStartX, int u_inFileStartY,
                                            UINT u_uiWidthInFile, UINT u_uiHeightInFile, UINT u_uiWidthPreview,
                                            UINT u_uiHeightPreview) override;
    HRESULT STDMETHODCALLTYPE CloneWithEmptyModels(IPattern** u_ppIPattern, IRawData* u_pIRawData,
                                                   BSTR u_bstrFileName, int inMinNrOfLines,
                                                   char u_boWriteDirectlyIntoFile) override;
    HRESULT STDMETHODCALLTYPE CloneWithoutModels(IPattern** u_ppIPattern, IRawData* u_pIRawData, BSTR u_bstrFileName,
                                                 char u_boWriteDirectlyIntoFile) override;

    // ---- IPatternPrivate: what a clone or preview gets set by its maker (PatternClone.cpp)
    HRESULT STDMETHODCALLTYPE SetCreationMode(_ECreationMode u_eCreationMode) override;
    HRESULT STDMETHODCALLTYPE SetWriteDirectlyFlag(char u_boWriteDirectlyIntoFile) override;

    // ---- IPatternCmds (PatternCmds.cpp)
    HRESULT STDMETHODCALLTYPE AddCmdEntry(BSTR u_bstrName, UINT u_uiCmdID) override;
    HRESULT STDMETHODCALLTYPE TerminateLocking(UINT u_uiCmdID) override;
    HRESULT STDMETHODCALLTYPE SetLastDoneToUndone(UINT u_uiCmdID) override;
    HRESULT STDMETHODCALLTYPE SetLastUndoneToDone(UINT u_uiCmdID) override;
    HRESULT STDMETHODCALLTYPE RemoveLastDone() override;
    HRESULT STDMETHODCALLTYPE GetNrOfDoneEntries(UINT* u_uiNrOfEntries) override;
    HRESULT STDMETHODCALLTYPE GetNrOfUnDoneEntries(UINT* u_uiNrOfEntries) override;
    HRESULT STDMETHODCALLTYPE GetNameOfDoneEntry(UINT u_uiIndex, BSTR* u_bstrName) override;
    HRESULT STDMETHODCALLTYPE GetNameOfUnDoneEntry(UINT u_uiIndex, BSTR* u_bstrName) override;
    HRESULT STDMETHODCALLTYPE IsLockedByCmd(char* u_pboLocked) override;
    HRESULT STDMETHODCALLTYPE LockByCmd(UINT u_uiCmdID) override;
    HRESULT STDMETHODCALLTYPE GetLastDoneCmdID(UINT u_uiBeforeLast, UINT* u_puiCmdID) override;
    HRESULT STDMETHODCALLTYPE GetLastUndoneCmdID(UINT u_uiBeforeLast, UINT* u_puiCmdID) override;
    HRESULT STDMETHODCALLTYPE ResetCmdEntries() override;
    HRESULT STDMETHODCALLTYPE RemoveOldestDone() override;

private:
    // This pattern as the interface its sub-objects take.
    IPattern* Self() { return static_cast<IPattern*>(this); }
    // Sends an event with its payload; a failure raises (the record is already in the object).
    void Inform(_EObserverEvent reason, const void* data = nullptr, int size = 0);
    // The colour info, or error 7 raised when the pattern has none yet.
    IColorInfo* RequireColorInfo();
    // A new repeater of that drop kind for this pattern.
    void MakeRepeater(CComPtr<IRepeater>& out, _EDropKind dropKind);
    // Ends every sub-object that the construction made (after a failure of the construction).
    void EndConstructed() noexcept;
    // Fills the overlay records of a colourway (the overlay calculation structure).
    void BuildOverlayStruct(USHORT u_usColorwayNr);
    // Empties the undo/redo command list, telling the host's plug-in manager about each entry
    // (PatternCmds.cpp); quiet skips the log line about a locked list. Failures raise; a failing
    // answer first removes the entries told before it.
    void ClearCmdEntries(bool quiet);
    // Releases every rendering object of the views (PatternOverlay.cpp); used when the file set
    // closes.
    void ReleaseRenderingObjs() noexcept;

    // ---- Packages and models (PatternPackages.cpp). Failures raise COmbraException.
    // Bit of the colour-info mode that makes a screen's toggle status follow its selection.
    static constexpr int kColorInfoModeToggleFollowsSelection = 0x20000;
    // Error 4334 unless the package number is below the number of packages.
    void RequirePackage(USHORT u_usPackageNr) const;
    // The package's container (never null).
    CComPtr<IImageModelContainer> RequireContainer(USHORT u_usPackageNr);
    // The model properties of a package, one per model in index order.
    std::vector<_ModelProperties> PackageModelsProperties(IImageModelContainer* container);
    // The model at that index of the package (error 7 when the container has none there).
    CComPtr<IImageModel> ModelOfPackage(USHORT u_usPackageNr, USHORT u_usModelNr);
    // The model of a screen, mask or picture by its control number (error 4338 for another type).
    CComPtr<IImageModel> FindModel(USHORT u_usPackageNr, _EModelType u_eModelType, USHORT u_usControlNr);
    // The image model container header, or error 7 when the pattern has none.
    IImageModelContainerHeader* RequireHeader();
    // The colour interface of that colourway of the colour info.
    CComPtr<IColorwayColor> ColorwayColorOf(USHORT u_usColorwayNr);
    // What one of the pattern's own accessors hands out; its failure, or error 7 for none, raised.
    template <class Itf>
    CComPtr<Itf> RequireSubObject(HRESULT (STDMETHODCALLTYPE CPattern::*accessor)(Itf**));
    // ---- Overlay structure and eye dropper (OverlayStruct.cpp, PatternOverlay.cpp, EyeDropper.cpp)
    // The layers of one colourway as built, with one reference of their own on every base
    // colour that a record names, and the four counts.
    struct OverlayLayers {
        std::vector<_structOverlayCalc> records;
        std::vector<CComPtr<IBaseColor>> colours;
        int entire = 0, screens = 0, pictures = 0, masks = 0;
    };
    // Walks the print sequence of a colourway into layers (no alpha-mask indexes yet); `all`
    // takes every layer whatever its toggle status and the blend opacity. Failures raise.
    void CollectOverlayLayers(USHORT colorway, bool all, OverlayLayers& out);
    // Points each screen and picture layer at the alpha-mask layer of its package.
    void LinkAlphaMaskLayers(OverlayLayers& layers);
    // Fills the mark tables of the marked screen layers of a caller's copy.
    void AttachMarkTables(_structOverlayCalc* records, int count, int screens, int pictures);
    // The simulation for the overlay calculation method, or error 7 raised.
    ICOMSimulation* RequireSimulation();
    // Gives every calculator back to the simulation and empties the list.
    void DestroyHalftones(ICOMSimulation* simulation);
    // Rebuilds the eye-dropper list at a position; SetMultipleProtectionOrMark switches the
    // protection or the marks of the shades there. Failures raise.
    void BuildEyeDropperList(int x, int y);
    void SetMultipleProtectionOrMark(int x, int y, bool collectingCursor, bool wholeScreen, bool protect);
    // A position placed into the repeat of the raw data.
    void PlaceInRepeat(int x, int y, int* outX, int* outY);
    // Gives the calculators and the overlay back to the simulation and lets go of them.
    void GiveBackSimulationObjects() noexcept;
    // Clone and preview (PatternClone.cpp): the clone common to both clone methods, and the
    // next preview name of this pattern's class ("Preview<n>.lyr" in the scratch directory);
    // with `freeOfFiles`, stale files of the name are removed and a name whose files another
    // user holds is passed over.
    void ClonePattern(IPattern** u_ppIPattern, IRawData* u_pIRawData, BSTR u_bstrFileName, bool withModels,
                      int inMinNrOfLines, bool u_boWriteDirectlyIntoFile);
    COmbraBSTR MakePreviewName(bool freeOfFiles);

    // ---- File set (PatternFileSet.cpp, PatternSave.cpp)
    // The settings store's scratch directory; error 7 when there is no settings store.
    COmbraBSTR ScratchDir();
    // The temporary and tag file names of the main name under the current access (beside the
    // main file, or reserved in the scratch directory for a read-only pattern; an empty main name
    // has empty companion names there).
    void DeriveCompanionNames();
    // Adds the operation code to the record of a failed method (E_FAIL); returns `hr`.
    HRESULT WithOperation(HRESULT hr, int operation) noexcept;
    // Events 55 (the modified flag) and 136 (the validity).
    void InformModified();
    void InformValidity(bool valid);
    // The text manager's warning dialog, or a "Warning: " log line when there is none.
    void ShowWarning(int number, const char* text) noexcept;
    void ShowConversionWarning() noexcept;
    // Opens an archiver on a file of the set with the class library's open flags.
    static void OpenArchiver(CFileArchiver& archiver, const COmbraBSTR& name, UINT flags);
    // Creates or empties a companion in place (the name exists while it is open).
    static void CreateCompanion(CBinFileArchiver& archiver, const COmbraBSTR& name, UINT flags);
    void CloseArchivers();
    void CloseArchiversQuietly() noexcept;
    // The design's file lock (the header's free list's); null without a header.
    CRecursiveLock* FileLock();
    void NewFileBody(UINT width, UINT height, double drop, _EDropKind dropKind, double resX, double resY, UINT color,
                     _EHalftoneMode halftoneMode, _ECompressMode compressMode);
    void OpenFileBody(_EPatternAccess access);
    // Finishes or drops a commit that a killed save left behind (write access only).
    void RecoverInterruptedCommit();
    void LoadRecords(bool tmpExisted);
    // Writes the whole main file into the side file of `target` and commits it over the file
    // set; a target other than the current name moves the companions and takes the new names.
    // `committed` (when given) tells whether the new main file reached its place.
    void SaveMainFile(const COmbraBSTR& target, bool* committed = nullptr);
    // The records 2 to 10 into an archiver; then the state after a save of them.
    void WriteAllRecords(CBinFileArchiver* archiver);
    void FinishSaveAllRecords();
    void SaveAllRecords(CBinFileArchiver* archiver);
    // The comments and the two lists into the archiver (each when it exists).
    void SaveInitialTagRecords(CBinFileArchiver* archiver);
    // The colour info and the header record into the tag archiver (the variable records).
    void WriteVariableTags(CBinFileArchiver* archiver);
    void CreateDefaultPolygon();
    void CloseAndRemoveTemporaries();
    // Stores the save-bitmap flag (an atomic exchange) when the header gave its address.
    void SetSaveBitmapFlag(LONG value) noexcept;
    void SaveFileBody(BSTR name);

    // Data members, in declaration order.
    COmbraBSTR m_bstrName;                       // main file
    COmbraBSTR m_bstrTmpName;                    // temporary file
    COmbraBSTR m_bstrTagName;                    // tag file
    bool m_boShape = false;
    COmbraBSTR m_bstrImportName;
    CHeaderBinFileArchiver m_mainArchiver;
    CBinFileArchiver m_tmpArchiver;
    CBinFileArchiver m_tagArchiver;
    CComPtr<IRawData> m_pRawData;
    CComPtr<IOverview> m_pOverview;
    CComPtr<IComments> m_pComments;
    CComPtr<IPolygonTag> m_pPolygonTag;
    CComPtr<IAutoCutTag> m_pAutoCutTag;
    CComPtr<ILyrEmbeddedProfile> m_pProfile;
    CComPtr<IVectorObjList> m_pVectorObjList;
    CComPtr<ILyrEmbeddedObjList> m_pEmbeddedObjList;
    USHORT m_usNrOfPackages = 0;
    CComPtr<IImageModelContainerHeader> m_pHeader;
    CComPtr<IColorInfo> m_pColorInfo;
    CComPtr<IRepeater> m_pRepeater;
    CComPtr<IQuickMaskMgr> m_pQuickMaskMgr;
    _EPatternAccess m_ePatternAccess = PatternAccess_Create;
    USHORT m_usCurrentPackage = 0;
    _ECreationMode m_eCreationMode = CreationMode_None;
    bool m_boModified = false;
    _ELoadModelMode m_eLoadModelMode = LoadModelMode_MatchToMemory;
    bool m_boFullModelInMemory = true;
    USHORT m_usBlendOpacity = 0;
    USHORT m_usAlternativeBlendOpacity = 0;
    _EDisplayMode m_eDisplayMode = DisplayMode_Normal;
    _EDisplayMode m_eAlternativeDisplayMode = DisplayMode_Normal;
    _EQuickMaskDisplayMode m_eQuickMaskDisplayMode = QuickMaskDisplayMode_Contour;
    _EReopenFileMode m_eReopenFileMode = ReopenFileMode_FileClosed;
    bool m_boOverlayProtection = false;
    UINT m_uiMarkColor = 0xFF000000u;
    bool m_boOverwrite = false;
    COmbraBSTR m_bstrTmpDstName;
    std::deque<CCmdEntry> m_cmdEntries;
    int32_t m_inLastDone = -1;
    int32_t m_inLockingCmd = -1;
    _EOverlayCalcMethod m_eOverlayCalcMethod = OverlayCalcMethod_Simple;
    _EOverlayCalcMethod m_eAlternativeOverlayCalcMethod = OverlayCalcMethod_Simple;
    CComPtr<ICOMOverlay> m_pOverlay;
    std::vector<CComPtr<ICOMHalftone>> m_halftones;
    std::vector<_structOverlayCalc> m_overlayStruct;  // empty for none
    int32_t m_inEntireLength = 0;
    int32_t m_inScreenLength = 0;
    int32_t m_inPictureLength = 0;
    int32_t m_inMaskLength = 0;
    CComPtrArray<IRenderingObj> m_renderingObjs;
    _EEyeDropperMode m_eEyeDropperMode = EyeDropperMode_None;
    std::vector<_structEyeDropper> m_eyeDropper;      // empty for none
    int32_t m_inEyeDropperLength = 0;
    UINT m_uiEyeDropperColor = 0;
    UINT m_uiEyeDropperDarkest = 0;
    UINT m_uiEyeDropperLightest = 0;
    LONG* m_plBitmapFlag = nullptr;                    // the caller's save-bitmap flag
    bool m_boReadOnlyFallback = false;
    bool m_boProtectedScreens = false;
    bool m_boAlphaMasksInOverlay = false;
    bool m_boWriteDirectly = false;
    // The stored overlay array's own reference on each base colour that its records name.
    std::vector<CComPtr<IBaseColor>> m_overlayColours;
    // When the pattern goes, the simulation gets back the calculators and the overlay it still
    // holds for it (an owner may end the pattern without OverlayDestroy). Declared after them,
    // so they are still held when it runs.
    struct SimulationObjectsRelease {
        CPattern* owner;
        ~SimulationObjectsRelease();
    } m_simulationRelease{this};

    // The file set's own bookkeeping (PatternFileSet.cpp, PatternSave.cpp): the names the
    // companions were opened under (a new pattern saved under a name moves them there), and the
    // scratch companion reserved for a read-only name and not yet opened.
    COmbraBSTR m_bstrOpenedTmpName;
    COmbraBSTR m_bstrOpenedTagName;
    COmbraBSTR m_bstrReservedTmpName;
    // Set while QuickSave flushes the models: the tag file is written whole right after, so the
    // models' calls to SaveVariableTags only mark the design modified.
    bool m_boTagsWrittenAfter = false;
};

// Pattern: lives in the pattern apartment; its class object creates it there.
class ATL_NO_VTABLE CPatternObject : public CPattern, public CComCoClass<CPatternObject, &CLSID_Pattern> {
public:
    DECLARE_REGISTRY(CPatternObject, "DesignDocUnit.Patter.1", "DesignDocUnit.Patter", "Patter Class",
                     THREADFLAGS_APARTMENT)
    DECLARE_CLASSFACTORY_EX(CPatternApartmentClassFactory)
    DECLARE_PROTECT_FINAL_CONSTRUCT()
};

// PatternInAnySTA: lives in the apartment of its creator.
class ATL_NO_VTABLE CPatternInAnySTA : public CPattern, public CComCoClass<CPatternInAnySTA, &CLSID_PatternInAnySTA> {
public:
    DECLARE_REGISTRY(CPatternInAnySTA, "DesignDocUnit.PatternInAnySTA.1", "DesignDocUnit.PatternInAnySTA",
                     "PatternInAnySTA Class", THREADFLAGS_APARTMENT)
    DECLARE_PROTECT_FINAL_CONSTRUCT()
};
