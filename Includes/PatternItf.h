// IPattern, the design document (DesignDocUnit), as its sub-objects reach it: its archivers, its
// sub-objects, its flags and its packages. The pattern answers IObserving beside it, through
// which the sub-objects send their change events. Declarations only; the pattern's own module
// completes the interface.
//
// Slots. A method of the numbered method tables of the pattern (file set and opening; saving,
// closing and export; packages, selection and model properties; overlay, halftone, eye dropper
// and rendering objects) has the slot its table gives it; the 55 methods that no table numbers
// fill the free slots 4-6, 39-81, 104, 105, 143 and 148-153 in the order in which they are
// described: first GetFinalDestroy, GetFinalDestroyUnMshld and Destroy of the pattern object;
// then the sub-object accessors (GetRawData, SetRawData, GetOverview, SetOverview, GetComments,
// SetComments, GetPolygonTag, SetPolygonTag, GetAutoCutTag, SetAutoCutTag, GetProfile,
// SetProfile, GetVectorObjList, GetEmbeddedObjList, GetImageModelContainerHeader,
// SetImageModelContainerHeader, GetImageModelContainer, GetColorInfo, SetColorInfo,
// GetScreenInfoHeader, GetScreenInfo, GetMaskInfoHeader, GetMaskInfo, GetColorwayHeader,
// GetColorwayColor, GetColorInfoMode, SetColorInfoMode, GetRepeater, CreateAdditionalRepeater,
// CreateAdditionalRepeaterWithSpecialDropKind, GetQuickMaskMgr); then the state accessors
// (GetMarkColor, SetMarkColor, GetModifiedFlag, SetModifiedFlag, GetBlendOpacity,
// SetBlendOpacity, GetAlternativeBlendOpacity, SetAlternativeBlendOpacity, GetDisplayMode,
// SetDisplayMode, GetAlternativeDisplayMode, SetAlternativeDisplayMode, GetReopenFileMode,
// SetReopenFileMode, IsModelFullInMemory, SetFullModelInMemory, GetOverlayProtection,
// SetOverlayProtection); last the three clone and preview methods. So GetRawData is slot 39,
// GetImageModelContainer 55, GetScreenInfo 59, SetModifiedFlag 73, SetReopenFileMode 105,
// IsModelFullInMemory 143 and the last clone method 153. Every later header of the pattern
// keeps this rule. IPatternCmds, the pattern's undo/redo command list, has its 15 methods from
// slot 3 in the order of the list's description.
//
// Threads: the pattern is apartment-threaded; its sub-objects call it on its apartment's thread.
// A Pattern lives in its module's own apartment thread and reaches every caller as a proxy (the
// proxies of IPattern and IPatternCmds come with Utilities); a PatternInAnySTA lives in its
// creator's apartment. The sub-objects travel as interfaces: the annotations (overview, comments,
// polygon and auto-cut tags, profile) and both object lists, whose proxies come with DesignInfoUnit
// and ShapeListUnit; the colour info and what hangs below it (screen info, mask info, colourways,
// base colours), with ColorInfoUnit, ScreenInfoUnit and ColorwayUnit; the header and its
// packages, with Model. The pattern loads each of these modules to make its sub-objects. The
// overlay records travel with their base colours marshalled (their mark tables are task-allocator
// blocks of the process, passed as they are); the overlay and halftone calculators are agile
// objects and pass as they are, and the rendering objects travel as a list of interfaces.
// Parameters marked [opaque] pass as they are, usable only in the pattern's apartment: the
// archivers and the bitmap-flag address (in-process addresses), and the repeater and the
// quick-mask manager, outside components whose interfaces no module makes proxies for.
#pragma once

#include "Defines/TypeLibEnums.h"
#include "Defines/TypeLibIids.h"
#include "Defines/TypeLibRecords.h"
#include "Includes/OmbraItf.h"
#include "platform/com/BStr.h"
#include "platform/com/Guid.h"
#include "platform/com/Unknown.h"
#include "platform/win32/WinTypes.h"

struct IRawData;
struct IImageModelContainer;
struct IImageModelContainerHeader;
struct IScreenInfo;
struct IColorInfo;
struct IScreenInfoHeader;
struct IMaskInfoHeader;
struct IMaskInfo;
struct IColorwayHeader;
struct IColorwayColor;
struct IRepeater;
struct IQuickMaskMgr;
struct ICOMOverlay;
struct IComments;
struct IOverview;
struct IPolygonTag;
struct IAutoCutTag;
struct ILyrEmbeddedProfile;
struct IVectorObjList;
struct ILyrEmbeddedObjList;
struct ICOMHalftone;

// The design document's two classes: Pattern lives in the pattern apartment, PatternInAnySTA in
// its creator's apartment.
DEFINE_GUID_TEXT(CLSID_Pattern, "739FF575-4028-4DAD-B743-39D4FA2EA33F");
DEFINE_GUID_TEXT(CLSID_PatternInAnySTA, "425E74F2-EEE7-4CB2-B5C7-0BE681A019C6");

// A view's rendering object, which the pattern only keeps, hands out and releases.
struct IRenderingObj : public IUnknown {
};
DEFINE_INTERFACE_IID(IRenderingObj, IIDTEXT_IRenderingObj)

struct IPattern : public IUnknown {
    // Slot 3: creates a class in the pattern's own apartment (in-process, no outer object) and hands out its IUnknown.
    virtual HRESULT STDMETHODCALLTYPE CreateObjInPatternSTA(CLSID* u_pCLSID, IUnknown** u_pObj) = 0;
    // Slot 4: the object's IFinalDestroy with a reference.
    virtual HRESULT STDMETHODCALLTYPE GetFinalDestroy(IFinalDestroy** u_ppIFinalDestroy) = 0;
    // Slot 5: the unmarshalled variant of GetFinalDestroy.
    virtual HRESULT STDMETHODCALLTYPE GetFinalDestroyUnMshld(int* u_pinFinalDestroy) = 0;
    // Slot 6: the pattern's own teardown step.
    virtual HRESULT STDMETHODCALLTYPE Destroy() = 0;
    // Slot 7: OpenFile(PatternAccess_Create).
    virtual HRESULT STDMETHODCALLTYPE CreateFile() = 0;
    // Slot 8: how the pattern came to be.
    virtual HRESULT STDMETHODCALLTYPE GetCreationMode(_ECreationMode* u_peCreationMode) = 0;
    // Slot 9: the access the pattern was opened with.
    virtual HRESULT STDMETHODCALLTYPE GetPatternAccess(_EPatternAccess* u_pePatternAccess) = 0;
    // Slot 10: stores the access; nothing else.
    virtual HRESULT STDMETHODCALLTYPE SetPatternAccess(_EPatternAccess u_ePatternAccess) = 0;
    // Slot 11: the length of the file set.
    virtual HRESULT STDMETHODCALLTYPE GetFileLength(UINT64* u_puiFileLength) = 0;
    // Slot 12: the overwrite flag and the name of the temporary destination.
    virtual HRESULT STDMETHODCALLTYPE SetOverwriteFlag(char u_boOverwrite, BSTR u_bstrTmpDstNameFile) = 0;
    // Slot 13: the overwrite flag and a new copy of the destination name.
    virtual HRESULT STDMETHODCALLTYPE GetOverwriteFlag(char* u_pboOverwrite, BSTR* u_pbstrTmpDstNameFile) = 0;
    // Slot 14: the main-file archiver (a CHeaderBinFileArchiver), borrowed.
    virtual HRESULT STDMETHODCALLTYPE GetArchiver(/* [opaque] */ void** u_ppvArchiver) = 0;
    // Slot 15: whether the file set is open (its temporary archiver).
    virtual HRESULT STDMETHODCALLTYPE IsArchiverOpen(char* u_pboOpen) = 0;
    // Slot 16: the temporary-file archiver, borrowed.
    virtual HRESULT STDMETHODCALLTYPE GetTmpArchiver(/* [opaque] */ void** u_ppvArchiver) = 0;
    // Slot 17: the tag-file archiver, borrowed.
    virtual HRESULT STDMETHODCALLTYPE GetTagArchiver(/* [opaque] */ void** u_ppvArchiver) = 0;
    // Slot 18: a new copy of the tag file name (null when unset).
    virtual HRESULT STDMETHODCALLTYPE GetTagFileName(BSTR* u_pbstrTagFileName) = 0;
    // Slot 19: a new copy of the temporary file name.
    virtual HRESULT STDMETHODCALLTYPE GetTmpFileName(BSTR* u_pbstrTmpFileName) = 0;
    // Slot 20: a new pattern of that size, drop and resolution with one screen.
    virtual HRESULT STDMETHODCALLTYPE NewFile(UINT u_uiWidth, UINT u_uiHeight, double u_dbDrop,
                                              _EDropKind u_eDropKind, double u_dbResX, double u_dbResY,
                                              UINT u_uiColor, _EHalftoneMode u_eHalftoneMode,
                                              _ECompressMode u_eCompressMode) = 0;
    // Slot 21: opens the file set.
    virtual HRESULT STDMETHODCALLTYPE OpenFile(_EPatternAccess u_ePatternAccess) = 0;
    // Slot 22: opens the file set without loading the image models.
    virtual HRESULT STDMETHODCALLTYPE OpenFileWithoutBitmap(_EPatternAccess u_ePatternAccess) = 0;
    // Slot 23: opens the file set with the given load mode of the models.
    virtual HRESULT STDMETHODCALLTYPE OpenFileWithVariableModelSize(_EPatternAccess u_ePatternAccess,
                                                                    _ELoadModelMode u_eLoadModelMode) = 0;
    // Slot 24: reopens the file set quickly.
    virtual HRESULT STDMETHODCALLTYPE FastOpenFile() = 0;
    // Slot 25: saves when asked and needed, then closes the file set.
    virtual HRESULT STDMETHODCALLTYPE CloseFile(char u_boSave) = 0;
    // Slot 26: writes the export file under the main file name and closes.
    virtual HRESULT STDMETHODCALLTYPE SaveAndCloseExportFile() = 0;
    // Slot 27: saves the temporary files.
    virtual HRESULT STDMETHODCALLTYPE QuickSave() = 0;
    // Slot 28: saves under the current name (the argument names a new pattern).
    virtual HRESULT STDMETHODCALLTYPE SaveFile(BSTR u_bstrFileName) = 0;
    // Slot 29: saves under a new name.
    virtual HRESULT STDMETHODCALLTYPE SaveFileAs(BSTR u_bstrFileName) = 0;
    // Slot 30: saves the variable tags, with the modified flag.
    virtual HRESULT STDMETHODCALLTYPE SaveVariableTags(char u_boModifiedFlag) = 0;
    // Slot 31: names the pattern's main file.
    virtual HRESULT STDMETHODCALLTYPE SetName(BSTR u_bstrName) = 0;
    // Slot 32: the path of the pattern's main file as a new BSTR.
    virtual HRESULT STDMETHODCALLTYPE GetName(BSTR* u_pbstrName) = 0;
    // Slot 33: stores the shape flag.
    virtual HRESULT STDMETHODCALLTYPE SetShapeFlag(char u_boShape) = 0;
    // Slot 34: the pattern's title.
    virtual HRESULT STDMETHODCALLTYPE GetTitle(BSTR* u_pbstrTitle) = 0;
    // Slot 35: stores the import name.
    virtual HRESULT STDMETHODCALLTYPE SetImportName(BSTR u_bstrImportName) = 0;
    // Slot 36: a new copy of the import name.
    virtual HRESULT STDMETHODCALLTYPE GetImportName(BSTR* u_pbstrImportName) = 0;
    // Slot 37: marks an imported design valid (creation mode Import); announced.
    virtual HRESULT STDMETHODCALLTYPE SetValidImported() = 0;
    // Slot 38: whether the design is valid.
    virtual HRESULT STDMETHODCALLTYPE IsValid(char* u_pboValid) = 0;
    // Slot 39: the design's raw data with a reference.
    virtual HRESULT STDMETHODCALLTYPE GetRawData(IRawData** u_ppIRawData) = 0;
    // Slot 40: replaces the raw data (the old one is ended); announced.
    virtual HRESULT STDMETHODCALLTYPE SetRawData(IRawData* u_pIRawData) = 0;
    // Slot 41: the design's overview with a reference.
    virtual HRESULT STDMETHODCALLTYPE GetOverview(IOverview** u_ppIOverview) = 0;
    // Slot 42: takes the overview.
    virtual HRESULT STDMETHODCALLTYPE SetOverview(IOverview* u_pIOverview) = 0;
    // Slot 43: the design's comment texts with a reference.
    virtual HRESULT STDMETHODCALLTYPE GetComments(IComments** u_ppIComments) = 0;
    // Slot 44: takes the comment texts.
    virtual HRESULT STDMETHODCALLTYPE SetComments(IComments* u_pIComments) = 0;
    // Slot 45: the outline polygon tag with a reference.
    virtual HRESULT STDMETHODCALLTYPE GetPolygonTag(IPolygonTag** u_ppIPolygonTag) = 0;
    // Slot 46: takes the outline polygon tag.
    virtual HRESULT STDMETHODCALLTYPE SetPolygonTag(IPolygonTag* u_pIPolygonTag) = 0;
    // Slot 47: the auto-cut tag with a reference.
    virtual HRESULT STDMETHODCALLTYPE GetAutoCutTag(IAutoCutTag** u_ppIAutoCutTag) = 0;
    // Slot 48: takes the auto-cut tag.
    virtual HRESULT STDMETHODCALLTYPE SetAutoCutTag(IAutoCutTag* u_pIAutoCutTag) = 0;
    // Slot 49: the embedded profile with a reference.
    virtual HRESULT STDMETHODCALLTYPE GetProfile(ILyrEmbeddedProfile** u_ppILyrEmbeddedProfile) = 0;
    // Slot 50: S_OK; the embedded profile stays.
    virtual HRESULT STDMETHODCALLTYPE SetProfile(ILyrEmbeddedProfile* u_pILyrEmbeddedProfile) = 0;
    // Slot 51: the vector object list with a reference.
    virtual HRESULT STDMETHODCALLTYPE GetVectorObjList(IVectorObjList** u_ppIVectorObjList) = 0;
    // Slot 52: the embedded object list with a reference.
    virtual HRESULT STDMETHODCALLTYPE GetEmbeddedObjList(ILyrEmbeddedObjList** u_ppILyrEmbeddedObjList) = 0;
    // Slot 53: the header of the design's image model packages with a reference.
    virtual HRESULT STDMETHODCALLTYPE GetImageModelContainerHeader(IImageModelContainerHeader** u_ppIImageModelContainerHeader) = 0;
    // Slot 54: replaces the container header (the old one is ended).
    virtual HRESULT STDMETHODCALLTYPE SetImageModelContainerHeader(IImageModelContainerHeader* u_pIImageModelContainerHeader) = 0;
    // Slot 55: the image model container of one package with a reference.
    virtual HRESULT STDMETHODCALLTYPE GetImageModelContainer(USHORT u_usPackageNr, IImageModelContainer** u_ppIImageModelContainer) = 0;
    // Slot 56: the colour info with a reference.
    virtual HRESULT STDMETHODCALLTYPE GetColorInfo(IColorInfo** u_ppIColorInfo) = 0;
    // Slot 57: replaces the colour info (the old one is ended).
    virtual HRESULT STDMETHODCALLTYPE SetColorInfo(IColorInfo* u_pIColorInfo) = 0;
    // Slot 58: the screen info header with a reference.
    virtual HRESULT STDMETHODCALLTYPE GetScreenInfoHeader(IScreenInfoHeader** u_ppIScreenInfoHeader) = 0;
    // Slot 59: the screen info (IScreenInfo of the screen info header) with a reference.
    virtual HRESULT STDMETHODCALLTYPE GetScreenInfo(IScreenInfo** u_ppIScreenInfo) = 0;
    // Slot 60: the mask info header.
    virtual HRESULT STDMETHODCALLTYPE GetMaskInfoHeader(IMaskInfoHeader** u_ppIMaskInfoHeader) = 0;
    // Slot 61: the mask info with a reference.
    virtual HRESULT STDMETHODCALLTYPE GetMaskInfo(IMaskInfo** u_ppIMaskInfo) = 0;
    // Slot 62: the header of the current colourway.
    virtual HRESULT STDMETHODCALLTYPE GetColorwayHeader(IColorwayHeader** u_ppIColorwayHeader) = 0;
    // Slot 63: the colour face of the current colourway.
    virtual HRESULT STDMETHODCALLTYPE GetColorwayColor(IColorwayColor** u_ppIColorwayColor) = 0;
    // Slot 64: the colour info's mode.
    virtual HRESULT STDMETHODCALLTYPE GetColorInfoMode(_EColorInfoMode* u_peColorInfoMode) = 0;
    // Slot 65: sets the colour info's mode.
    virtual HRESULT STDMETHODCALLTYPE SetColorInfoMode(_EColorInfoMode u_eColorInfoMode) = 0;
    // Slot 66: the pattern's repeater with a reference.
    virtual HRESULT STDMETHODCALLTYPE GetRepeater(/* [opaque] */ IRepeater** u_ppIRepeater) = 0;
    // Slot 67: a new repeater for the caller alone, with the raw data's drop kind.
    virtual HRESULT STDMETHODCALLTYPE CreateAdditionalRepeater(/* [opaque] */ IRepeater** u_ppIRepeater) = 0;
    // Slot 68: a new repeater for the caller alone, with the given drop kind.
    virtual HRESULT STDMETHODCALLTYPE CreateAdditionalRepeaterWithSpecialDropKind(/* [opaque] */ IRepeater** u_ppIRepeater,
                                                                                  _EDropKind u_eDropKind) = 0;
    // Slot 69: the quick-mask manager, made on first use.
    virtual HRESULT STDMETHODCALLTYPE GetQuickMaskMgr(/* [opaque] */ IQuickMaskMgr** u_ppIQuickMaskMgr) = 0;
    // Slot 70: the mark colour.
    virtual HRESULT STDMETHODCALLTYPE GetMarkColor(UINT* u_puiMarkColor) = 0;
    // Slot 71: sets the mark colour; a change is announced.
    virtual HRESULT STDMETHODCALLTYPE SetMarkColor(UINT u_uiMarkColor) = 0;
    // Slot 72: the modified flag.
    virtual HRESULT STDMETHODCALLTYPE GetModifiedFlag(char* u_pboModified) = 0;
    // Slot 73: marks the pattern modified (1) or not; a change is announced.
    virtual HRESULT STDMETHODCALLTYPE SetModifiedFlag(char u_boModified) = 0;
    // Slot 74: the blend opacity of the normal display.
    virtual HRESULT STDMETHODCALLTYPE GetBlendOpacity(USHORT* u_pusOpacity) = 0;
    // Slot 75: sets the blend opacity of the normal display; with the flag the change is announced.
    virtual HRESULT STDMETHODCALLTYPE SetBlendOpacity(USHORT u_usOpacity, char u_boUpdate) = 0;
    // Slot 76: the blend opacity of the alternative display.
    virtual HRESULT STDMETHODCALLTYPE GetAlternativeBlendOpacity(USHORT* u_pusOpacity) = 0;
    // Slot 77: the blend opacity of the alternative display.
    virtual HRESULT STDMETHODCALLTYPE SetAlternativeBlendOpacity(USHORT u_usOpacity) = 0;
    // Slot 78: the display mode of the normal display.
    virtual HRESULT STDMETHODCALLTYPE GetDisplayMode(_EDisplayMode* u_peDisplayMode) = 0;
    // Slot 79: sets the display mode; with the flag the change is announced.
    virtual HRESULT STDMETHODCALLTYPE SetDisplayMode(_EDisplayMode u_eDisplayMode, char u_boUpdate) = 0;
    // Slot 80: the display mode of the alternative display.
    virtual HRESULT STDMETHODCALLTYPE GetAlternativeDisplayMode(_EDisplayMode* u_peDisplayMode) = 0;
    // Slot 81: the display mode of the alternative display.
    virtual HRESULT STDMETHODCALLTYPE SetAlternativeDisplayMode(_EDisplayMode u_eDisplayMode) = 0;
    // Slot 82: switches the eye dropper's mode.
    virtual HRESULT STDMETHODCALLTYPE SwitchEyeDropper(_EEyeDropperMode u_eMode) = 0;
    // Slot 83: takes the eye dropper's layers at a position.
    virtual HRESULT STDMETHODCALLTYPE SetEyeDropperPosition(int u_uiX, int u_uiY, char u_boUpdate) = 0;
    // Slot 84: sets the eye dropper's three colours.
    virtual HRESULT STDMETHODCALLTYPE SetEyeDropperColor(UINT u_Color, UINT u_DarkestColor, UINT u_LightestColor) = 0;
    // Slot 85: the eye dropper's three colours.
    virtual HRESULT STDMETHODCALLTYPE GetEyeDropperColor(UINT* u_puiColor, UINT* u_puiDarkestColor,
                                                         UINT* u_puiLightestColor) = 0;
    // Slot 86: a copy of the eye dropper's list.
    virtual HRESULT STDMETHODCALLTYPE GetEyeDropperStructure(int* u_pinLength,
                                                             _structEyeDropper** u_ppstructEyeDropper) = 0;
    // Slot 87: a copy of the eye dropper's list at a position.
    virtual HRESULT STDMETHODCALLTYPE GetEyeDropperStructureAtPosition(int u_uiX, int u_uiY, int* u_pinLength,
                                                                       _structEyeDropper** u_ppstructEyeDropper) = 0;
    // Slot 88: replaces the eye dropper's list by a copy of the records.
    virtual HRESULT STDMETHODCALLTYPE SetEyeDropperStructure(int u_inLength,
                                                             _structEyeDropper* u_pstructEyeDropper) = 0;
    // Slot 89: adds a picture package.
    virtual HRESULT STDMETHODCALLTYPE AddPackage(BSTR u_bstrPAckageName, BSTR u_bstrPictureName) = 0;
    // Slot 90: removes one package.
    virtual HRESULT STDMETHODCALLTYPE RemovePackage(USHORT u_usPackageNr) = 0;
    // Slot 91: the number of image model packages.
    virtual HRESULT STDMETHODCALLTYPE GetNrOfPackages(USHORT* u_pusNrOfPackages) = 0;
    // Slot 92: stores the number of packages.
    virtual HRESULT STDMETHODCALLTYPE SetNrOfPackages(USHORT u_usNrOfPackages) = 0;
    // Slot 93: the current package.
    virtual HRESULT STDMETHODCALLTYPE GetCurrentPackage(USHORT* u_pusCurrentPackage) = 0;
    // Slot 94: sets the current package; a change is announced.
    virtual HRESULT STDMETHODCALLTYPE SetCurrentPackage(USHORT u_usCurrentPackage) = 0;
    // Slot 95: whether a model of a package is deleted (no longer loaded).
    virtual HRESULT STDMETHODCALLTYPE IsModelDeleted(USHORT u_usPackageNr, USHORT u_usModelNr, char* u_pboDeleted) = 0;
    // Slot 96: selects or deselects a screen in a package.
    virtual HRESULT STDMETHODCALLTYPE SelectScreen(USHORT u_usPackageNr, USHORT u_usScreenNr, _ESelectStatus u_eSelected, char u_boUpdate) = 0;
    // Slot 97: selects or deselects a mask.
    virtual HRESULT STDMETHODCALLTYPE SelectMask(USHORT u_usMaskNr, _ESelectStatus u_eSelected, char u_boUpdate) = 0;
    // Slot 98: the selection status of a model of a package.
    virtual HRESULT STDMETHODCALLTYPE IsModelSelected(USHORT u_usPackageNr, USHORT u_usModelNr, _ESelectStatus* u_peSelected) = 0;
    // Slot 99: one UI state byte per model of a package.
    virtual HRESULT STDMETHODCALLTYPE GetUIStates(USHORT u_usPackageNr, USHORT* u_pusNrOfModels, char** u_ppboUI) = 0;
    // Slot 100: the model type of every model of a package.
    virtual HRESULT STDMETHODCALLTYPE GetModelTypes(USHORT u_usPackageNr, USHORT* u_pusNrOfModels,
                                                    _EModelType** u_ppeModelTypes) = 0;
    // Slot 101: the edit properties of every model of a package.
    virtual HRESULT STDMETHODCALLTYPE GetEditProperties(USHORT u_usPackageNr, USHORT* u_pusNrOfModels,
                                                        _EditProperties** u_ppstructEditProp) = 0;
    // Slot 102: the type and control number of a model.
    virtual HRESULT STDMETHODCALLTYPE GetControlNrFromPosition(USHORT u_usPackageNr, USHORT u_usModelNr,
                                                               _EModelType* u_peModelType,
                                                               USHORT* u_pusControlNr) = 0;
    // Slot 103: the model and pixmap type of a model.
    virtual HRESULT STDMETHODCALLTYPE GetModelProperties(USHORT u_usPackageNr, USHORT u_usModelNr,
                                                         _EModelType* u_peModelType,
                                                         _EPixmapType* u_pePixmapType) = 0;
    // Slot 104: the reopen file mode.
    virtual HRESULT STDMETHODCALLTYPE GetReopenFileMode(_EReopenFileMode* u_peReopenFileMode) = 0;
    // Slot 105: stores the reopen file mode.
    virtual HRESULT STDMETHODCALLTYPE SetReopenFileMode(_EReopenFileMode u_eReopenFileMode) = 0;
    // Slot 106: the lines a model keeps at least (the header's).
    virtual HRESULT STDMETHODCALLTYPE SetMinRequiredNrOfFileLines(int u_inMinNrOfLines) = 0;
    // Slot 107: whether a model is compressed.
    virtual HRESULT STDMETHODCALLTYPE IsModelCompressed(USHORT u_usPackageNr, _EModelType u_eModelType,
                                                        USHORT u_usControlNr, char* u_pboCompressed) = 0;
    // Slot 108: sets a model's opacity.
    virtual HRESULT STDMETHODCALLTYPE SetModelOpacity(USHORT u_usPackageNr, _EModelType u_eModelType,
                                                      USHORT u_usControlNr, USHORT u_usOpacity) = 0;
    // Slot 109: a model's opacity.
    virtual HRESULT STDMETHODCALLTYPE GetModelOpacity(USHORT u_usPackageNr, _EModelType u_eModelType,
                                                      USHORT u_usControlNr, USHORT* u_pusOpacity) = 0;
    // Slot 110: sets a model's RGB colour.
    virtual HRESULT STDMETHODCALLTYPE SetModelRGBColor(USHORT u_usPackageNr, USHORT u_usModelNr, UINT u_uiColor) = 0;
    // Slot 111: a model's RGB colour.
    virtual HRESULT STDMETHODCALLTYPE GetModelRGBColor(USHORT u_usPackageNr, USHORT u_usModelNr,
                                                       UINT* u_puiColor) = 0;
    // Slot 112: sets a model's colour in TRC form.
    virtual HRESULT STDMETHODCALLTYPE SetModelTRCColor(USHORT u_usPackageNr, USHORT u_usModelNr, UINT u_uiColor) = 0;
    // Slot 113: a model's colour in TRC form.
    virtual HRESULT STDMETHODCALLTYPE GetModelTRCColor(USHORT u_usPackageNr, USHORT u_usModelNr,
                                                       UINT* u_puiColor) = 0;
    // Slot 114: not implemented.
    virtual HRESULT STDMETHODCALLTYPE SetModelL12Value(USHORT u_usPackageNr, USHORT u_usModelNr,
                                                       USHORT u_usValue) = 0;
    // Slot 115: not implemented.
    virtual HRESULT STDMETHODCALLTYPE GetModelL12Value(USHORT u_usPackageNr, USHORT u_usModelNr,
                                                       USHORT* u_pusValue) = 0;
    // Slot 116: sets a model's 8-bit value.
    virtual HRESULT STDMETHODCALLTYPE SetModelL08Value(USHORT u_usPackageNr, USHORT u_usModelNr, BYTE u_byValue) = 0;
    // Slot 117: a model's 8-bit value.
    virtual HRESULT STDMETHODCALLTYPE GetModelL08Value(USHORT u_usPackageNr, USHORT u_usModelNr,
                                                       BYTE* u_pbyValue) = 0;
    // Slot 118: sets the colour of a package's picture.
    virtual HRESULT STDMETHODCALLTYPE SetPictureTRCColor(USHORT u_usPackageNr, UINT u_uiColor, char u_boUpdate) = 0;
    // Slot 119: the colour of a package's picture.
    virtual HRESULT STDMETHODCALLTYPE GetPictureTRCColor(USHORT u_usPackageNr, UINT* u_puiColor) = 0;
    // Slot 120: not implemented.
    virtual HRESULT STDMETHODCALLTYPE SetScreenL12Value(USHORT u_usPackageNr, USHORT u_usScreenNr, USHORT u_usValue,
                                                        char u_boUpdate) = 0;
    // Slot 121: not implemented.
    virtual HRESULT STDMETHODCALLTYPE GetScreenL12Value(USHORT u_usPackageNr, USHORT u_usScreenNr,
                                                        USHORT* u_pusValue) = 0;
    // Slot 122: sets a screen's 8-bit value.
    virtual HRESULT STDMETHODCALLTYPE SetScreenL08Value(USHORT u_usPackageNr, USHORT u_usScreenNr, BYTE u_byValue,
                                                        char u_boUpdate) = 0;
    // Slot 123: a screen's 8-bit value.
    virtual HRESULT STDMETHODCALLTYPE GetScreenL08Value(USHORT u_usPackageNr, USHORT u_usScreenNr,
                                                        BYTE* u_pbyValue) = 0;
    // Slot 124: sets a mask's 8-bit value.
    virtual HRESULT STDMETHODCALLTYPE SetMaskL08Value(USHORT u_usMaskNr, BYTE u_byValue, char u_boUpdate) = 0;
    // Slot 125: a mask's 8-bit value.
    virtual HRESULT STDMETHODCALLTYPE GetMaskL08Value(USHORT u_usMaskNr, BYTE* u_pbyValue) = 0;
    // Slot 126: keeps the address of the caller's save-bitmap flag (in-process, the pattern's apartment only).
    virtual HRESULT STDMETHODCALLTYPE SetPointerOfBitmapFlag(/* [opaque] */ LONG* u_pdwBitmapFlag) = 0;
    // Slot 127: the kept address of the save-bitmap flag.
    virtual HRESULT STDMETHODCALLTYPE GetPointerOfBitmapFlag(/* [opaque] */ LONG** u_ppdwBitmapFlag) = 0;
    // Slot 128: the overlay calculation method.
    virtual HRESULT STDMETHODCALLTYPE GetOverlayCalcMethod(_EOverlayCalcMethod* u_peCalcMethod) = 0;
    // Slot 129: not implemented (the method follows the display mode).
    virtual HRESULT STDMETHODCALLTYPE SetOverlayCalcMethod(_EOverlayCalcMethod u_eCalcMethod) = 0;
    // Slot 130: the overlay calculation method of the alternative display.
    virtual HRESULT STDMETHODCALLTYPE GetAlternativeOverlayCalcMethod(_EOverlayCalcMethod* u_peCalcMethod) = 0;
    // Slot 131: not implemented (the method follows the alternative display mode).
    virtual HRESULT STDMETHODCALLTYPE SetAlternativeOverlayCalcMethod(_EOverlayCalcMethod u_eCalcMethod) = 0;
    // Slot 132: a copy of the current colourway's overlay records (screens, then pictures, then
    // masks) in task-allocator memory and the overlay object; the caller owns the array, the
    // records' base colours and mark tables, and the overlay reference.
    virtual HRESULT STDMETHODCALLTYPE GetOverlayStructForCurrentColorway(int* u_pinEntireLength, int* u_pinScreenLength,
                                                                         int* u_pinPictureLength, int* u_pinMaskLength,
                                                                         /* [out, size_is(*u_pinEntireLength)] */ _structOverlayCalc** u_ppStructOverlayCalc,
                                                                         ICOMOverlay** u_ppIOverlay) = 0;
    // Slot 133: the overlay records of a colourway, as slot 132 gives them.
    virtual HRESULT STDMETHODCALLTYPE GetOverlayStructForColorway(USHORT u_usColorwayNr, int* u_pinEntireLength,
                                                                  int* u_pinScreenLength, int* u_pinPictureLength,
                                                                  int* u_pinMaskLength,
                                                                  /* [out, size_is(*u_pinEntireLength)] */ _structOverlayCalc** u_ppStructOverlayCalc,
                                                                  ICOMOverlay** u_ppIOverlay) = 0;
    // Slot 134: the overlay records of a colourway for chosen models.
    virtual HRESULT STDMETHODCALLTYPE GetAlternativeOverlayStructForColorway(USHORT u_usColorwayNr,
                                                                             USHORT u_usNrOfModels,
                                                                             _ModelPosition* u_pstructModelPos,
                                                                             int* u_pinEntireLength,
                                                                             int* u_pinScreenLength,
                                                                             int* u_pinPictureLength,
                                                                             int* u_pinMaskLength,
                                                                             /* [out, size_is(*u_pinEntireLength)] */ _structOverlayCalc** u_ppStructOverlayCalc,
                                                                             ICOMOverlay** u_ppIOverlay) = 0;
    // Slot 135: replaces the stored overlay records by a copy. The copy keeps the records' base
    // colours without references: through a proxy they stay alive until the next call of this
    // method through that proxy, or its end; in the pattern's apartment the caller keeps them.
    virtual HRESULT STDMETHODCALLTYPE SetStructForOverlayCalc(int u_inEntireLength, int u_inScreenLength,
                                                              int u_inPictureLength, int u_inMaskLength,
                                                              /* [in, size_is(u_inEntireLength), keep] */ _structOverlayCalc* u_pStructOverlayCalc) = 0;
    // Slot 136: the four lengths of the stored overlay records.
    virtual HRESULT STDMETHODCALLTYPE GetLengthsOfStructForOverlay(int* u_pinEntireLength, int* u_pinScreenLength,
                                                                   int* u_pinPictureLength, int* u_pinMaskLength) = 0;
    // Slot 137: the entire length of the stored overlay records.
    virtual HRESULT STDMETHODCALLTYPE GetLengthOfStructForOverlay(int* u_pinEntireLength) = 0;
    // Slot 138: the halftone calculator of a screen.
    virtual HRESULT STDMETHODCALLTYPE GetHalftoneCalc(USHORT u_usScreenNr,
                                                      ICOMHalftone** u_pIHalfTone) = 0;
    // Slot 139: rebuilds the overlay structures.
    virtual HRESULT STDMETHODCALLTYPE OverlayInitialize(char u_boCreate) = 0;
    // Slot 140: rebuilds the halftone calculators.
    virtual HRESULT STDMETHODCALLTYPE HalftoneInitialize() = 0;
    // Slot 141: rebuilds the overlay calculation structure; TRUE also sends its event.
    virtual HRESULT STDMETHODCALLTYPE UpdateStructForOverlayCalc(char u_boSendEvent) = 0;
    // Slot 142: ends the overlay and the halftone calculators.
    virtual HRESULT STDMETHODCALLTYPE OverlayDestroy() = 0;
    // Slot 143: whether the whole model is in memory.
    virtual HRESULT STDMETHODCALLTYPE IsModelFullInMemory(char* u_pboFullInMemory) = 0;
    // Slot 144: the selected models of the current package.
    virtual HRESULT STDMETHODCALLTYPE GetSelectedModelProperties(USHORT* u_pusCurrentPackageNr,
                                                                 USHORT** u_pusSelModelNrs,
                                                                 UINT** u_puiSelModelValues,
                                                                 _EPixmapType** u_pePixmapType,
                                                                 UINT* u_puiNrOfSelModels,
                                                                 short* u_shAlphaMaskModelNr,
                                                                 USHORT* u_usNrOfNonTempModels) = 0;
    // Slot 145: keeps a rendering object and hands out its index.
    virtual HRESULT STDMETHODCALLTYPE AddRenderingObj(IRenderingObj* u_pIRenderingObj, UINT* u_puiIndex) = 0;
    // Slot 146: lets go of a rendering object.
    virtual HRESULT STDMETHODCALLTYPE RemoveRenderingObj(UINT u_uiIndex) = 0;
    // Slot 147: the rendering objects, each with a reference.
    virtual HRESULT STDMETHODCALLTYPE GetRenderingObjList(UINT* u_puiNrOfObjects,
                                                          /* [out, size_is(*u_puiNrOfObjects)] */ IRenderingObj*** u_ppIRenderingObj) = 0;
    // Slot 148: sets the full-model flag; a change is announced.
    virtual HRESULT STDMETHODCALLTYPE SetFullModelInMemory(char u_boFullInMemory) = 0;
    // Slot 149: the overlay-protection flag.
    virtual HRESULT STDMETHODCALLTYPE GetOverlayProtection(char* u_pboProtect) = 0;
    // Slot 150: sets the overlay-protection flag; with the flag a change is announced.
    virtual HRESULT STDMETHODCALLTYPE SetOverlayProtection(char u_boProtect, char u_boUpdate) = 0;
    // Slot 151: a reduced copy of a region for display.
    virtual HRESULT STDMETHODCALLTYPE CreatePreview(IPattern** u_ppIPattern, int u_inFileStartX, int u_inFileStartY,
                                                    UINT u_uiWidthInFile, UINT u_uiHeightInFile,
                                                    UINT u_uiWidthPreview, UINT u_uiHeightPreview) = 0;
    // Slot 152: a full-size copy with empty image models and a new file set.
    virtual HRESULT STDMETHODCALLTYPE CloneWithEmptyModels(IPattern** u_ppIPattern, IRawData* u_pIRawData,
                                                           BSTR u_bstrFileName, int inMinNrOfLines,
                                                           char u_boWriteDirectlyIntoFile) = 0;
    // Slot 153: a copy of the description only.
    virtual HRESULT STDMETHODCALLTYPE CloneWithoutModels(IPattern** u_ppIPattern, IRawData* u_pIRawData,
                                                         BSTR u_bstrFileName, char u_boWriteDirectlyIntoFile) = 0;
    // Slot 154: makes protected screens appear in the overlay records.
    virtual HRESULT STDMETHODCALLTYPE ActivateProtectedScreens(char u_boActivate) = 0;
    // Slot 155: protects the layers at a position.
    virtual HRESULT STDMETHODCALLTYPE SetMultipleProtection(int u_uiX, int u_uiY, char u_boCollectingCursor,
                                                            char u_boWholeScreen) = 0;
    // Slot 156: marks the layers at a position.
    virtual HRESULT STDMETHODCALLTYPE SetMultipleMark(int u_uiX, int u_uiY, char u_boCollectingCursor,
                                                      char u_boWholeScreen) = 0;
    // Slot 157: sets the quick-mask display mode.
    virtual HRESULT STDMETHODCALLTYPE SetQuickMaskDisplayMode(_EQuickMaskDisplayMode u_eQuickMaskDisplayMode,
                                                              char u_boUpdate) = 0;
    // Slot 158: the quick-mask display mode.
    virtual HRESULT STDMETHODCALLTYPE GetQuickMaskDisplayMode(_EQuickMaskDisplayMode* u_peQuickMaskDisplayMode) = 0;
    // Slot 159: puts the alpha masks into the next overlay records.
    virtual HRESULT STDMETHODCALLTYPE PutAlphaMasksInStructForOverlay(char u_boAlphaMasks) = 0;
    // Slot 160: stores the write-directly flag and passes it to the header.
    virtual HRESULT STDMETHODCALLTYPE SetWriteDirectlyIntoFile(char u_boWriteDirectlyIntoFile) = 0;
    // Slot 161: the length of the temporary archiver.
    virtual HRESULT STDMETHODCALLTYPE GetTmpArchiverLength(UINT64* u_puiLength) = 0;
    // Slot 162: the length of the tag archiver.
    virtual HRESULT STDMETHODCALLTYPE GetTagArchiverLength(UINT64* u_puiLength) = 0;
};
DEFINE_INTERFACE_IID(IPattern, IIDTEXT_IPattern)

// The undo/redo command list of the pattern.
struct IPatternCmds : public IUnknown {
    // Slot 3: appends an entry (pending undone entries are discarded first).
    virtual HRESULT STDMETHODCALLTYPE AddCmdEntry(BSTR u_bstrName, UINT u_uiCmdID) = 0;
    // Slot 4: ends the lock of a command.
    virtual HRESULT STDMETHODCALLTYPE TerminateLocking(UINT u_uiCmdID) = 0;
    // Slot 5: one undo step.
    virtual HRESULT STDMETHODCALLTYPE SetLastDoneToUndone(UINT u_uiCmdID) = 0;
    // Slot 6: one redo step.
    virtual HRESULT STDMETHODCALLTYPE SetLastUndoneToDone(UINT u_uiCmdID) = 0;
    // Slot 7: removes the list's last entry.
    virtual HRESULT STDMETHODCALLTYPE RemoveLastDone() = 0;
    // Slot 8: the number of done entries.
    virtual HRESULT STDMETHODCALLTYPE GetNrOfDoneEntries(UINT* u_uiNrOfEntries) = 0;
    // Slot 9: the number of undone entries.
    virtual HRESULT STDMETHODCALLTYPE GetNrOfUnDoneEntries(UINT* u_uiNrOfEntries) = 0;
    // Slot 10: a new copy of the name of a done entry (null beyond them).
    virtual HRESULT STDMETHODCALLTYPE GetNameOfDoneEntry(UINT u_uiIndex, BSTR* u_bstrName) = 0;
    // Slot 11: a new copy of the name of an undone entry (null beyond them).
    virtual HRESULT STDMETHODCALLTYPE GetNameOfUnDoneEntry(UINT u_uiIndex, BSTR* u_bstrName) = 0;
    // Slot 12: whether a command locks the pattern.
    virtual HRESULT STDMETHODCALLTYPE IsLockedByCmd(char* u_pboLocked) = 0;
    // Slot 13: sets the locking command (0xFFFFFFFF unlocks).
    virtual HRESULT STDMETHODCALLTYPE LockByCmd(UINT u_uiCmdID) = 0;
    // Slot 14: the id of a done entry, counted back from the last done one.
    virtual HRESULT STDMETHODCALLTYPE GetLastDoneCmdID(UINT u_uiBeforeLast, UINT* u_puiCmdID) = 0;
    // Slot 15: the id of an undone entry, counted on from the first undone one.
    virtual HRESULT STDMETHODCALLTYPE GetLastUndoneCmdID(UINT u_uiBeforeLast, UINT* u_puiCmdID) = 0;
    // Slot 16: clears the list.
    virtual HRESULT STDMETHODCALLTYPE ResetCmdEntries() = 0;
    // Slot 17: drops the undone entries, else the oldest entry.
    virtual HRESULT STDMETHODCALLTYPE RemoveOldestDone() = 0;
};
DEFINE_INTERFACE_IID(IPatternCmds, IIDTEXT_IPatternCmds)
