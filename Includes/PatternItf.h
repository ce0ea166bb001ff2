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
// keeps this rule. Methods not declared yet are ReservedNNN placeholders at their slots.
//
// Threads: the pattern is apartment-threaded; its sub-objects call it on its apartment's thread.
#pragma once

#include "Defines/TypeLibEnums.h"
#include "Defines/TypeLibIids.h"
#include "Defines/TypeLibRecords.h"
#include "Includes/OmbraItf.h"
#include "platform/com/BStr.h"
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

struct IPattern : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Reserved003() = 0;
    // Slot 4: the object's IFinalDestroy with a reference.
    virtual HRESULT STDMETHODCALLTYPE GetFinalDestroy(IFinalDestroy** u_ppIFinalDestroy) = 0;
    // Slot 5: the unmarshalled variant of GetFinalDestroy.
    virtual HRESULT STDMETHODCALLTYPE GetFinalDestroyUnMshld(int* u_pinFinalDestroy) = 0;
    // Slot 6: the pattern's own teardown step.
    virtual HRESULT STDMETHODCALLTYPE Destroy() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved007() = 0;
    // Slot 8: how the pattern came to be.
    virtual HRESULT STDMETHODCALLTYPE GetCreationMode(_ECreationMode* u_peCreationMode) = 0;
    // Slot 9: the access the pattern was opened with.
    virtual HRESULT STDMETHODCALLTYPE GetPatternAccess(_EPatternAccess* u_pePatternAccess) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved010() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved011() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved012() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved013() = 0;
    // Slot 14: the main-file archiver (a CHeaderBinFileArchiver), borrowed.
    virtual HRESULT STDMETHODCALLTYPE GetArchiver(void** u_ppvArchiver) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved015() = 0;
    // Slot 16: the temporary-file archiver, borrowed.
    virtual HRESULT STDMETHODCALLTYPE GetTmpArchiver(void** u_ppvArchiver) = 0;
    // Slot 17: the tag-file archiver, borrowed.
    virtual HRESULT STDMETHODCALLTYPE GetTagArchiver(void** u_ppvArchiver) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved018() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved019() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved020() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved021() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved022() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved023() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved024() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved025() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved026() = 0;
    // Slot 27: saves the temporary files.
    virtual HRESULT STDMETHODCALLTYPE QuickSave() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved028() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved029() = 0;
    // Slot 30: saves the variable tags, with the modified flag.
    virtual HRESULT STDMETHODCALLTYPE SaveVariableTags(char u_boModifiedFlag) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved031() = 0;
    // Slot 32: the path of the pattern's main file as a new BSTR.
    virtual HRESULT STDMETHODCALLTYPE GetName(BSTR* u_pbstrName) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved033() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved034() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved035() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved036() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved037() = 0;
    // Slot 38: false without a design (creation mode none), else whether the raw data checks.
    virtual HRESULT STDMETHODCALLTYPE IsValid(char* u_pboValid) = 0;
    // Slot 39: the design's raw data with a reference.
    virtual HRESULT STDMETHODCALLTYPE GetRawData(IRawData** u_ppIRawData) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved040() = 0;
    // Slot 41: the design's overview with a reference.
    virtual HRESULT STDMETHODCALLTYPE GetOverview(/* [opaque] */ IOverview** u_ppIOverview) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved042() = 0;
    // Slot 43: the design's comment texts with a reference.
    virtual HRESULT STDMETHODCALLTYPE GetComments(/* [opaque] */ IComments** u_ppIComments) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved044() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved045() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved046() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved047() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved048() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved049() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved050() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved051() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved052() = 0;
    // Slot 53: the header of the design's image model packages with a reference.
    virtual HRESULT STDMETHODCALLTYPE GetImageModelContainerHeader(/* [opaque] */ IImageModelContainerHeader** u_ppIImageModelContainerHeader) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved054() = 0;
    // Slot 55: the image model container of one package with a reference.
    virtual HRESULT STDMETHODCALLTYPE GetImageModelContainer(USHORT u_usPackageNr, IImageModelContainer** u_ppIImageModelContainer) = 0;
    // Slot 56: the colour info with a reference.
    virtual HRESULT STDMETHODCALLTYPE GetColorInfo(/* [opaque] */ IColorInfo** u_ppIColorInfo) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved057() = 0;
    // Slot 58: the screen info header with a reference.
    virtual HRESULT STDMETHODCALLTYPE GetScreenInfoHeader(/* [opaque] */ IScreenInfoHeader** u_ppIScreenInfoHeader) = 0;
    // Slot 59: the screen info (IScreenInfo of the screen info header) with a reference.
    virtual HRESULT STDMETHODCALLTYPE GetScreenInfo(IScreenInfo** u_ppIScreenInfo) = 0;
    // Slot 60: the mask info header.
    virtual HRESULT STDMETHODCALLTYPE GetMaskInfoHeader(/* [opaque] */ IMaskInfoHeader** u_ppIMaskInfoHeader) = 0;
    // Slot 61: the mask info with a reference.
    virtual HRESULT STDMETHODCALLTYPE GetMaskInfo(/* [opaque] */ IMaskInfo** u_ppIMaskInfo) = 0;
    // Slot 62: the header of the current colourway.
    virtual HRESULT STDMETHODCALLTYPE GetColorwayHeader(/* [opaque] */ IColorwayHeader** u_ppIColorwayHeader) = 0;
    // Slot 63: the colour face of the current colourway.
    virtual HRESULT STDMETHODCALLTYPE GetColorwayColor(/* [opaque] */ IColorwayColor** u_ppIColorwayColor) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved064() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved065() = 0;
    // Slot 66: the pattern's repeater with a reference.
    virtual HRESULT STDMETHODCALLTYPE GetRepeater(/* [opaque] */ IRepeater** u_ppIRepeater) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved067() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved068() = 0;
    // Slot 69: the quick-mask manager, made on first use.
    virtual HRESULT STDMETHODCALLTYPE GetQuickMaskMgr(/* [opaque] */ IQuickMaskMgr** u_ppIQuickMaskMgr) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved070() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved071() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved072() = 0;
    // Slot 73: marks the pattern modified (1) or not; a change is announced.
    virtual HRESULT STDMETHODCALLTYPE SetModifiedFlag(char u_boModified) = 0;
    // Slot 74: the blend opacity of the normal display.
    virtual HRESULT STDMETHODCALLTYPE GetBlendOpacity(USHORT* u_pusOpacity) = 0;
    // Slot 75: sets the blend opacity of the normal display; with the flag the change is announced.
    virtual HRESULT STDMETHODCALLTYPE SetBlendOpacity(USHORT u_usOpacity, char u_boUpdate) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved076() = 0;
    // Slot 77: the blend opacity of the alternative display.
    virtual HRESULT STDMETHODCALLTYPE SetAlternativeBlendOpacity(USHORT u_usOpacity) = 0;
    // Slot 78: the display mode of the normal display.
    virtual HRESULT STDMETHODCALLTYPE GetDisplayMode(_EDisplayMode* u_peDisplayMode) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved079() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved080() = 0;
    // Slot 81: the display mode of the alternative display.
    virtual HRESULT STDMETHODCALLTYPE SetAlternativeDisplayMode(_EDisplayMode u_eDisplayMode) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved082() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved083() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved084() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved085() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved086() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved087() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved088() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved089() = 0;
    // Slot 90: removes one package.
    virtual HRESULT STDMETHODCALLTYPE RemovePackage(USHORT u_usPackageNr) = 0;
    // Slot 91: the number of image model packages.
    virtual HRESULT STDMETHODCALLTYPE GetNrOfPackages(USHORT* u_pusNrOfPackages) = 0;
    // Slot 92: stores the number of packages.
    virtual HRESULT STDMETHODCALLTYPE SetNrOfPackages(USHORT u_usNrOfPackages) = 0;
    // Slot 93: the current package.
    virtual HRESULT STDMETHODCALLTYPE GetCurrentPackage(USHORT* u_pusCurrentPackage) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved094() = 0;
    // Slot 95: whether a model of a package is deleted (no longer loaded).
    virtual HRESULT STDMETHODCALLTYPE IsModelDeleted(USHORT u_usPackageNr, USHORT u_usModelNr, char* u_pboDeleted) = 0;
    // Slot 96: selects or deselects a screen in a package.
    virtual HRESULT STDMETHODCALLTYPE SelectScreen(USHORT u_usPackageNr, USHORT u_usScreenNr, _ESelectStatus u_eSelected, char u_boUpdate) = 0;
    // Slot 97: selects or deselects a mask.
    virtual HRESULT STDMETHODCALLTYPE SelectMask(USHORT u_usMaskNr, _ESelectStatus u_eSelected, char u_boUpdate) = 0;
    // Slot 98: the selection status of a model of a package.
    virtual HRESULT STDMETHODCALLTYPE IsModelSelected(USHORT u_usPackageNr, USHORT u_usModelNr, _ESelectStatus* u_peSelected) = 0;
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
    virtual HRESULT STDMETHODCALLTYPE Reserved121() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved122() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved123() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved124() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved125() = 0;
    // Slot 126: the address of the caller's save-bitmap flag, which the pattern's saves set.
    virtual HRESULT STDMETHODCALLTYPE SetPointerOfBitmapFlag(LONG* u_pdwBitmapFlag) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved127() = 0;
    // Slot 128: the overlay calculation method.
    virtual HRESULT STDMETHODCALLTYPE GetOverlayCalcMethod(_EOverlayCalcMethod* u_peCalcMethod) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved129() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved130() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved131() = 0;
    // Slot 132: a copy of the current colourway's overlay records (screens, then pictures, then
    // masks) in task-allocator memory and the overlay object; the caller owns the array, the
    // records' base colours and mark tables, and the overlay reference.
    virtual HRESULT STDMETHODCALLTYPE GetOverlayStructForCurrentColorway(int* u_pinEntireLength, int* u_pinScreenLength,
                                                                         int* u_pinPictureLength, int* u_pinMaskLength,
                                                                         _structOverlayCalc** u_ppStructOverlayCalc,
                                                                         /* [opaque] */ ICOMOverlay** u_ppIOverlay) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved133() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved134() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved135() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved136() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved137() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved138() = 0;
    // Slot 139: rebuilds the overlay structures.
    virtual HRESULT STDMETHODCALLTYPE OverlayInitialize(char u_boCreate) = 0;
    // Slot 140: rebuilds the halftone calculators.
    virtual HRESULT STDMETHODCALLTYPE HalftoneInitialize() = 0;
    // Slot 141: rebuilds the overlay calculation structure; TRUE also sends its event.
    virtual HRESULT STDMETHODCALLTYPE UpdateStructForOverlayCalc(char u_boSendEvent) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved142() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved143() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved144() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved145() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved146() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved147() = 0;
    // Slot 148: whether every model of the design is wholly in memory; announced on a change.
    virtual HRESULT STDMETHODCALLTYPE SetFullModelInMemory(char u_boFullModelInMemory) = 0;
};
DEFINE_INTERFACE_IID(IPattern, IIDTEXT_IPattern)
