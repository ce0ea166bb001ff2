// The image models and their package as their callers reach them.
//
// IImageModel, one model of a package: its lines are handed out locked (ReadLines) and taken back
// changed (WriteLines) or unchanged (DiscardLines); IImageModelExt adds the storage methods the
// package and the header call. Slots 3 to 25, in the order of the model's method table; the
// IImageModelExt methods return no HRESULT and let their exceptions reach the caller.
// IModelLoadProgress is the header's progress face, which a loading model asks whether to report.
// IImageModelContainer, one package of image models, as the raw data and the mask info reach it.
// Its slots follow the container's methods in the order in which they are described, from slot
// 3 to 63; ModelContainerCreateInfo is its creation block. IImageModelContainerHeader, the packages of a
// design with their table, record, undo bookkeeping and memory policy, slots 3 to 47;
// ModelContainerHeaderCreateInfo is its creation block. Methods that would return nothing
// return an HRESULT, so that every slot crosses apartments. Declarations only.
//
// Threads: the container and the header live in the pattern's apartment; other apartments
// reach them through proxies, which come with Model. A model is agile: its methods run on any thread, so IImageModel and IImageModelExt are local (no
// proxy), and a parameter that hands out a model passes the pointer as it is.
#pragma once

#include "Basic/APP/lines/LineDataItf.h"
#include "Defines/TypeLibEnums.h"
#include "Defines/TypeLibIids.h"
#include "Defines/TypeLibRecords.h"
#include "Includes/OmbraItf.h"
#include "platform/com/BStr.h"
#include "platform/com/Unknown.h"
#include "platform/win32/WinTypes.h"

/* [local] */ struct IImageModel : public IUnknown {
    // Slot 3: lines start .. start + width - 1 (wrapping), each locked for the caller.
    virtual HRESULT STDMETHODCALLTYPE ReadLines(int u_inStartX, int u_inWidth, /* [opaque] */ ILineData** u_ppLineArray) = 0;
    // Slot 4: the same on a secondary package's own line numbers.
    virtual HRESULT STDMETHODCALLTYPE ReadLinesFromSecondaryPackages(int u_inStartX, int u_inWidth,
                                                                     /* [opaque] */ ILineData** u_ppLineArray) = 0;
    // Slot 5: takes the lines back as changed.
    virtual HRESULT STDMETHODCALLTYPE WriteLines(int u_inStartX, int u_inWidth) = 0;
    // Slot 6: the same on a secondary package's own line numbers.
    virtual HRESULT STDMETHODCALLTYPE WriteLinesIntoSecondaryPackages(int u_inStartX, int u_inWidth) = 0;
    // Slot 7: takes the lines back unchanged.
    virtual HRESULT STDMETHODCALLTYPE DiscardLines(int u_inStartX, int u_inWidth) = 0;
    // Slot 8: the same on a secondary package's own line numbers.
    virtual HRESULT STDMETHODCALLTYPE DiscardLinesFromSecondaryPackages(int u_inStartX, int u_inWidth) = 0;
    // Slot 9: start line and lines held of the cache block of a line; 4247 when it is not cached.
    virtual HRESULT STDMETHODCALLTYPE GetBlockSizeForLine(int u_inCrtLine, int* u_pinStartLine, int* u_pinBlockLen) = 0;
    // Slot 10: 1, 2 or 4.
    virtual HRESULT STDMETHODCALLTYPE GetBytesPerPixel(int* u_inBytesPerPixel) = 0;
    // Slot 11: the opacity in per cent.
    virtual HRESULT STDMETHODCALLTYPE GetModelOpacity(unsigned short* u_pusOpacity) = 0;
    // Slot 12.
    virtual HRESULT STDMETHODCALLTYPE SetModelOpacity(unsigned short u_usOpacity) = 0;
    // Slot 13: the model's colour or density value (only stored).
    virtual HRESULT STDMETHODCALLTYPE SetModelColor(unsigned int u_uiColor) = 0;
    // Slot 14.
    virtual HRESULT STDMETHODCALLTYPE GetModelColor(unsigned int* u_puiColor) = 0;
    // Slot 15: the pixel value at a position inside the repeat.
    virtual HRESULT STDMETHODCALLTYPE GetColorFromPosition(unsigned int u_inX, unsigned int u_inY,
                                                           unsigned int* u_puiColor) = 0;
    // Slots 16 to 18.
    virtual HRESULT STDMETHODCALLTYPE GetPixmapType(_EPixmapType* u_pePixmapType) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetModelType(_EModelType* u_peModelType) = 0;
    virtual HRESULT STDMETHODCALLTYPE IsTemporary(char* u_pboTemporary) = 0;
    // Slot 19: a line's data from the main file. *u_puiLineLength is on entry the buffer's
    // capacity in units and on return the units copied.
    virtual HRESULT STDMETHODCALLTYPE ReadLineBuffer(unsigned int u_uiLineNr, void* u_pvLineBuffer,
                                                     unsigned int* u_puiLineLength, char u_boForceUncompress) = 0;
    // Slot 20: the main-file lengths of a range of lines.
    virtual HRESULT STDMETHODCALLTYPE GetLineLengths(unsigned int u_uiFirstLine, unsigned int u_uiNrOfLines,
                                                     unsigned int* u_puiLineLengths, char u_boForceUncompress) = 0;
    // Slot 21: the model line of a design line, -1 outside a secondary package's shape.
    virtual HRESULT STDMETHODCALLTYPE GetLineNrFromSecondaryPackage(int u_inLineNrP0, int* u_pinLineNr) = 0;
};
DEFINE_INTERFACE_IID(IImageModel, IIDTEXT_IImageModel)

/* [local] */ struct IImageModelExt : public IImageModel {
    // Slot 22: stores the changed lines in the temporary file.
    virtual void STDMETHODCALLTYPE SaveModel() = 0;
    // Slot 23: rebuilds the cache with the first lines.
    virtual void STDMETHODCALLTYPE LoadModel() = 0;
    // Slot 24: changes the cache width.
    virtual void STDMETHODCALLTYPE ReallocMemLineData(unsigned int uWidth_in) = 0;
    // Slot 25: whether the model is loaded and holds a locked line.
    virtual char STDMETHODCALLTYPE IsModelLocked() = 0;
};
DEFINE_INTERFACE_IID(IImageModelExt, IIDTEXT_IImageModelExt)

// The header's progress face for loading models: no display and no cancel of its own.
struct IModelLoadProgress : public IUnknown {
    // Slot 3: whether a loading model reports its progress.
    virtual HRESULT STDMETHODCALLTYPE IsProgressShown(char* u_pboShown) = 0;
    // Slot 4: the percentage reached.
    virtual HRESULT STDMETHODCALLTYPE StepProgress(int u_inPercent) = 0;
};
DEFINE_INTERFACE_IID(IModelLoadProgress, IIDTEXT_IModelLoadProgress)

// The coclass ImageModelContainer of the Model module.
DEFINE_GUID_TEXT(CLSID_ImageModelContainer, "E9C5844B-6450-4CB4-ADEB-AEEE29EF60A5");

class CFreeListInTmpFile;
struct IPattern;
struct IBaseColor;

// The creation block of a package, filled by the header (IOmbraCreate::Create, whose byte count
// must be sizeof(ModelContainerCreateInfo)).
struct ModelContainerCreateInfo {
    unsigned int uiCacheWidth = 64;     // lines each model keeps in memory
    unsigned int uiShapeOffsetX = 0;
    unsigned int uiShapeOffsetY = 0;
    unsigned int uiShapeWidth = 0;      // lines of every model
    unsigned int uiShapeHeight = 0;     // pixels per line
    unsigned int uiModelState = 1;      // creation kind of the models created from a record
    DWORD dwPatternCookie = 0;          // GIT cookie of the pattern (IPattern)
    IUnknown* pPattern = nullptr;       // not used by the package
    unsigned short usMainId = 0x41FE;
    DWORD dwHeaderCookie = 0;           // GIT cookie of the header
    IUnknown* pHeader = nullptr;        // not used by the package
    CFreeListInTmpFile* pFreeList = nullptr;
    unsigned short usPackageNr = 0;
    char boWriteDirectly = 0;
};

struct IImageModelContainer : public IUnknown {
    // Slot 3: the package's Destroy: its observers, then the pattern and the header let go.
    virtual HRESULT STDMETHODCALLTYPE Destroy() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetFinalDestroy(IFinalDestroy** u_ppIFinalDestroy) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetFinalDestroyUnMshld(int* u_pinFinalDestroy) = 0;
    // Slots 6 to 10: the number of models and the stored counters.
    virtual HRESULT STDMETHODCALLTYPE GetNrOfModels(USHORT* u_pusNrOfModels) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetNrOfModels(USHORT u_usNrOfModels) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetNrOfScreens(USHORT u_usNrOfScreens) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetNrOfMasks(USHORT u_usNrOfMasks) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetNrOfPictures(USHORT u_usNrOfPictures) = 0;
    // Slot 11: a copy of the properties from CoTaskMemAlloc (null without models).
    virtual HRESULT STDMETHODCALLTYPE GetModelsProperties(USHORT* u_pusNrOfModels,
                                                          _ModelProperties** u_pstructProperties) = 0;
    // Slot 12: the count must equal the number of models (4338).
    virtual HRESULT STDMETHODCALLTYPE SetModelsProperties(USHORT u_usNrOfModels,
                                                          _ModelProperties* u_pstructProperties) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetPackageNr(USHORT u_usPackageNr) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetCacheWidthForModel(unsigned int u_uiCacheWidth) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCacheWidthForModel(unsigned int* u_puiCacheWidth) = 0;
    // Slots 16 to 23: the shape rectangle; a setter that changes it tells the header.
    virtual HRESULT STDMETHODCALLTYPE GetShapeOffsetX(unsigned int* u_puiValue) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetShapeOffsetY(unsigned int* u_puiValue) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetShapeWidth(unsigned int* u_puiValue) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetShapeHeight(unsigned int* u_puiValue) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetShapeOffsetX(unsigned int u_uiValue) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetShapeOffsetY(unsigned int u_uiValue) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetShapeWidth(unsigned int u_uiValue) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetShapeHeight(unsigned int u_uiValue) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetFirstBitmapOffset(ULONGLONG u_ui64FirstBitmapOffset) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetUndoRedoFlag(_EXXdoFlag u_eUndoRedoFlag) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetUndoRedoInformation(USHORT u_usNrOfModels) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetColorInfoType(short u_shColorInfoType) = 0;
    // Slot 28: stores the drop in pixels (of repeat 1) of the package's models.
    virtual HRESULT STDMETHODCALLTYPE UpdateDropPixel(int u_inDropPixel) = 0;
    // Slot 29: the design's free list of the temporary file (a CFreeListInTmpFile).
    virtual HRESULT STDMETHODCALLTYPE SetFreeListInTmpFile(void* u_pvFreeList) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetWriteDirectlyIntoFile(char u_boWriteDirectlyIntoFile) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCachedNrOfLines(unsigned int* u_puiNrOfLines) = 0;
    virtual HRESULT STDMETHODCALLTYPE IsBitmapModified(char* u_pboModified) = 0;
    virtual HRESULT STDMETHODCALLTYPE UpdateLength(USHORT u_usIndexModel) = 0;
    virtual HRESULT STDMETHODCALLTYPE SaveAllModels() = 0;
    virtual HRESULT STDMETHODCALLTYPE StartProcessingPackage() = 0;
    virtual HRESULT STDMETHODCALLTYPE EndProcessingPackage() = 0;
    // Slot 37: the model at that position of the package with a reference (null for an empty
    // entry); a position not below the number of models fails with 4338.
    virtual HRESULT STDMETHODCALLTYPE GetImageModel(/* [opaque] */ IImageModel** u_ppItf, USHORT u_usIndexModel) = 0;
    // Slot 38: the same pointer as the model's IImageModelExt.
    virtual HRESULT STDMETHODCALLTYPE GetImageModelExt(/* [opaque] */ void** u_pvItf, USHORT u_usIndexModel) = 0;
    // Slot 39: the package's quick-mask model with a reference and its model number; null and a
    // negative number when there is none.
    virtual HRESULT STDMETHODCALLTYPE GetQuickMask(/* [opaque] */ IImageModel** u_ppQuickMaskModel,
                                                   short* u_pshModelNr) = 0;
    virtual HRESULT STDMETHODCALLTYPE IsTemporaryModel(USHORT u_usIndexModel, char* u_pboTemporary) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetTemporaryModel(USHORT u_usIndexModel, char u_boTemporary) = 0;
    // Slot 42: adds a model of that pixmap and model type filled with the colour; its position
    // in the package is written to *u_pusModelIndex.
    virtual HRESULT STDMETHODCALLTYPE AddModel(_EPixmapType u_ePixmapType, _EModelType u_eModelType,
                                               unsigned int u_uiFillColor, USHORT* u_pusModelIndex) = 0;
    virtual HRESULT STDMETHODCALLTYPE AddTemporaryModel(_EPixmapType u_ePixmapType, _EModelType u_eModelType,
                                                        USHORT* u_pusModelIndex) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetNumberAndCreateModels(USHORT u_usNrOfModels) = 0;
    // Slot 45: turns the model at that position into a temporary one (it can be restored).
    virtual HRESULT STDMETHODCALLTYPE RemoveModel(USHORT u_usIndexModel) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveTemporaryModel(USHORT u_usIndexModel) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveAllTemporaryModels() = 0;
    virtual HRESULT STDMETHODCALLTYPE ReplaceModel(USHORT u_usTmpModel, USHORT u_usDstModel, char u_boUpdadeView) = 0;
    virtual HRESULT STDMETHODCALLTYPE FillModel(USHORT u_usIndexModel, unsigned int u_uiColor, char u_boUpdate) = 0;
    virtual HRESULT STDMETHODCALLTYPE CopyModel(USHORT u_usSrcModelNr, USHORT u_usDstModelNr, char u_boUpdate) = 0;
    // Slot 51: 256 or 4096 counters from CoTaskMemAlloc; size 0 and null for 32-bit models.
    virtual HRESULT STDMETHODCALLTYPE GetHistogram(USHORT u_usIndexModel, ULONGLONG** u_ppui64Histogram,
                                                   unsigned int* u_puiHistogramSize) = 0;
    // Slot 52: the number of screens of the package, temporary ones counted with the flag.
    virtual HRESULT STDMETHODCALLTYPE GetNrOfScreens(USHORT* u_pusNrOfScreens, char u_boAlsoTemporary) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetNrOfMasks(USHORT* u_pusNrOfMasks, char u_boAlsoTemporary) = 0;
    // Slot 54: the number of pictures of the package, temporary ones counted with the flag.
    virtual HRESULT STDMETHODCALLTYPE GetNrOfPictures(USHORT* u_pusNrOfPictures, char u_boAlsoTemporary) = 0;
    // Slot 55: the model position of the package's picture; 0xFFFF when it has none.
    virtual HRESULT STDMETHODCALLTYPE GetPicturePosition(USHORT* u_pusModelPosition) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetPictureName(BSTR* u_pbstrPictureName) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetPictureName(BSTR u_bstrPictureName) = 0;
    virtual HRESULT STDMETHODCALLTYPE AddPicture(unsigned int u_uiFillColor, _ECompressMode u_eCompressMode) = 0;
    // Slot 59: removes the package's picture (4297 when it has none).
    virtual HRESULT STDMETHODCALLTYPE RemovePicture() = 0;
    // Slots 60 to 63: the package's models go to package 0 for undo and come back.
    virtual HRESULT STDMETHODCALLTYPE TransferModelsToPackageZero() = 0;
    virtual HRESULT STDMETHODCALLTYPE AddModelPointerToPackageZero(/* [opaque] */ void* u_vpModel,
                                                                   _ModelProperties u_structModelProp,
                                                                   ULONGLONG u_ui64LineInfoOffsetts) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveModelPointersFromPackageZero(USHORT u_usModelBegin, USHORT u_usNrOfModels,
                                                                         /* [opaque] */ void** u_vppModel,
                                                                         _ModelProperties* u_pstructProperties,
                                                                         ULONGLONG* u_pui64LineInfoOffsets) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetModelsFromPackageZero(USHORT u_usNrOfModels) = 0;
};
DEFINE_INTERFACE_IID(IImageModelContainer, IIDTEXT_IImageModelContainer)

struct IImageModelContainerHeader : public IUnknown {
    // Slot 3: removes a package; package 0 or a number not below the count: S_OK, no change.
    virtual HRESULT STDMETHODCALLTYPE RemoveImageModelContainer(USHORT u_usPackageNr) = 0;
    // Slot 4: adds a package with one picture (a width and height of 0: the whole design).
    virtual HRESULT STDMETHODCALLTYPE AddImageModelContainer(BSTR u_bstrPAckageName, BSTR u_bstrPictureName,
                                                             unsigned int u_uiShapeOffsetX, unsigned int u_uiShapeOffsetY,
                                                             unsigned int u_uiShapeWidth, unsigned int u_uiShapeHeight,
                                                             unsigned int u_uiFillColorForMask) = 0;
    // Slot 5: every package's temporary models go; the package undo lists are emptied.
    virtual HRESULT STDMETHODCALLTYPE RemoveAllTemporaryModels() = 0;
    // Slot 6: the number of packages.
    virtual HRESULT STDMETHODCALLTYPE GetNrOfPackages(USHORT* u_pusNrOfPackages) = 0;
    // Slots 7 to 9: the display order of the packages.
    virtual HRESULT STDMETHODCALLTYPE GetPackageFromPosition(USHORT u_usPosition, USHORT* u_pusPackageNr) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetPackagePosition(USHORT u_usPackageNr, USHORT* u_pusPosition) = 0;
    virtual HRESULT STDMETHODCALLTYPE ChangePackageSequence(USHORT u_usOldPos, USHORT u_usNewPos) = 0;
    // Slot 10: ends every package and sizes the package array to the count, with empty slots;
    // the pattern is not told. For the Model module's own callers.
    virtual HRESULT STDMETHODCALLTYPE SetNrOfPackages(USHORT u_usNrOfPackages) = 0;
    // Slot 11: for the Model module's own callers.
    virtual HRESULT STDMETHODCALLTYPE SetPackagePosition(USHORT u_usPackageNr, USHORT u_usPos) = 0;
    // Slots 12 and 13: the main-file position of the package's record.
    virtual HRESULT STDMETHODCALLTYPE SetPackageOffset(USHORT u_usPackageNr, ULONGLONG u_ui64Offset) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetPackageOffset(USHORT u_usPackageNr, ULONGLONG* u_pui64Offset) = 0;
    // Slot 14: renames a package (the name checks of the design, at most 20 code units).
    virtual HRESULT STDMETHODCALLTYPE SetPackageName(USHORT u_usPackageNr, BSTR u_bstrPAckageName) = 0;
    // Slot 15: a new string of 20 code units, the package's name filled up with zeros.
    virtual HRESULT STDMETHODCALLTYPE GetPackageName(USHORT u_usPackageNr, BSTR* u_pbstrPackageName) = 0;
    // Slots 16 and 17: the package's container (a new reference out; the slot takes one in).
    virtual HRESULT STDMETHODCALLTYPE GetImageModelContainer(USHORT u_usPackageNr,
                                                             IImageModelContainer** u_ppIImageModelContainer) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetImageModelContainer(USHORT u_usPackageNr,
                                                             IImageModelContainer* u_pIImageModelContainer) = 0;
    // Slots 18 and 19: the table entry's number of models.
    virtual HRESULT STDMETHODCALLTYPE SetNumberOfModels(USHORT u_usPackageNr, USHORT u_usNrOfModels) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetNumberOfModels(USHORT u_usPackageNr, USHORT* u_pusNrOfModels) = 0;
    // Slot 20: a new header of the same packages with empty models for another pattern.
    virtual HRESULT STDMETHODCALLTYPE CloneWithEmptyModels(IImageModelContainerHeader** u_ppImageModelContainerHeader,
                                                           IPattern* u_pIPattern, int u_inMinNrOfLines,
                                                           char u_boWriteDirectlyIntoFile) = 0;
    // Slot 21: a new header whose models hold a zoomed region of this design (the zoom along x
    // divides by the fifth parameter, along y by the sixth).
    virtual HRESULT STDMETHODCALLTYPE PreviewClone(IImageModelContainerHeader** u_ppImageModelContainerHeader,
                                                   IPattern* u_pIPattern, int u_inFileStartX,
                                                   int u_inFileStartY, unsigned int u_uiHeightInFile,
                                                   unsigned int u_uiWidthInFile) = 0;
    // Slot 22: the teardown before the final release.
    virtual HRESULT STDMETHODCALLTYPE Destroy() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetFinalDestroyUnMshld(int* u_pinFinalDestroy) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetFinalDestroy(IFinalDestroy** u_ppIFinalDestroy) = 0;
    // Slot 25: the design's free list of the temporary file (a CFreeListInTmpFile), shared.
    virtual HRESULT STDMETHODCALLTYPE GetFreeListInTmpFile(/* [opaque] */ void** u_ppvFreeList) = 0;
    // Slot 26: the GIT cookies of the header and of the pattern.
    virtual HRESULT STDMETHODCALLTYPE GetCookies(unsigned int* u_puiCookie, unsigned int* u_puiPatternCookie) = 0;
    // Slot 27: a save's model records take effect; S_FALSE when the temporary file must be kept.
    virtual HRESULT STDMETHODCALLTYPE ResetFreeListInTmpFile() = 0;
    // Slot 28: whether the pattern's save writes the bitmaps into the main file.
    virtual HRESULT STDMETHODCALLTYPE GetSaveBitmapFlag(LONG* u_plSaveBitmap) = 0;
    // Slot 29: stored and passed to every package.
    virtual HRESULT STDMETHODCALLTYPE SetUndoRedoFlag(_EXXdoFlag u_eUndoRedoFlag) = 0;
    // Slot 30: the cache width the estimate gives with one model of the type in the package
    // added (PixmapType_None: none); the models are not reallocated.
    virtual HRESULT STDMETHODCALLTYPE RecalcMemCacheSize(unsigned int* u_puiNewCacheWidth, _EPixmapType u_ePixmapType,
                                                         short u_shPackageNr) = 0;
    // Slot 31: gives every model the new cache width.
    virtual HRESULT STDMETHODCALLTYPE ReallocAllModels(unsigned int u_uiCacheWidth) = 0;
    // Slot 32.
    virtual HRESULT STDMETHODCALLTYPE SetMinRequiredNrOfFileLines(int u_inNrOfLines) = 0;
    // Slots 33 and 34: the package's background flag.
    virtual HRESULT STDMETHODCALLTYPE SetBackgroundFlag(USHORT u_usPackageNr, char u_boBackgroundFlag, char u_boUpdate) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetBackgroundFlag(USHORT u_usPackageNr, char* u_pboBackgroundFlag) = 0;
    // Slot 35: whether anything of the design changed since it was saved.
    virtual HRESULT STDMETHODCALLTYPE IsBitmapModified(char* u_pboModified) = 0;
    // Slot 36: adds a package with one screen.
    virtual HRESULT STDMETHODCALLTYPE AddImageModelContainerWithOneScreen(
        BSTR u_bstrPAckageName, unsigned int u_uiShapeOffsetX, unsigned int u_uiShapeOffsetY, unsigned int u_uiShapeWidth,
        unsigned int u_uiShapeHeight, _EHalftoneMode u_eHalftoneMode, IBaseColor* u_pIBaseColor,
        char u_boIntoColorInfo, USHORT u_usScreenNr, unsigned int u_uiFillColorForMask) = 0;
    // Slot 37.
    virtual HRESULT STDMETHODCALLTYPE GetLoadModelMode(_ELoadModelMode* u_peLoadModelMode) = 0;
    // Slot 38: E_NOTIMPL for the modes without a cache rule, the mode stored all the same.
    virtual HRESULT STDMETHODCALLTYPE SetLoadModelMode(_ELoadModelMode u_eLoadModelMode) = 0;
    // Slot 39: marks the design changed in everything but its bitmaps.
    virtual HRESULT STDMETHODCALLTYPE SetModifiedExceptBitmap(char u_boModified) = 0;
    // Slot 40: the table entry's shape. For the Model module's own callers.
    virtual HRESULT STDMETHODCALLTYPE SetShapeCoordinates(USHORT u_usPackageNr, unsigned int u_uiShapeOffsetX,
                                                          unsigned int u_uiShapeOffsetY, unsigned int u_uiShapeWidth,
                                                          unsigned int u_uiShapeHeight) = 0;
    // Slot 41: the number of package 0's models before those of the package being restored.
    virtual HRESULT STDMETHODCALLTYPE GetUndoModelBegin(USHORT* u_pusModelBegin) = 0;
    // Slot 42: the cache width.
    virtual HRESULT STDMETHODCALLTYPE GetMemCacheSize(unsigned int* u_puiCacheWidth) = 0;
    // Slot 43: sets the cache width without reallocating.
    virtual HRESULT STDMETHODCALLTYPE SetMemCacheSize(unsigned int u_uiCacheWidth) = 0;
    // Slot 44: TRUE freezes the cache width once more, FALSE once less.
    virtual HRESULT STDMETHODCALLTYPE FreezeMemCacheSize(char u_boFreeze) = 0;
    // Slots 45 and 46: the direct-write mode's bracket around the packages' writes.
    virtual HRESULT STDMETHODCALLTYPE StartProcessingAllPackages() = 0;
    virtual HRESULT STDMETHODCALLTYPE EndProcessingAllPackages() = 0;
    // Slot 47: stored and passed to every package.
    virtual HRESULT STDMETHODCALLTYPE SetWriteDirectlyIntoFile(char u_boWriteDirectlyIntoFile) = 0;
};
DEFINE_INTERFACE_IID(IImageModelContainerHeader, IIDTEXT_IImageModelContainerHeader)

// The coclass ImageModelContainerHeader of the Model module.
DEFINE_GUID_TEXT(CLSID_ImageModelContainerHeader, "1A016429-1D9A-4CC9-B8FC-905F3BD894C9");

// Creation block of a design's container header, handed over by the pattern that owns it.
struct ModelContainerHeaderCreateInfo {
    IPattern* pattern = nullptr;                          // the owning pattern, in its apartment
    _ELoadModelMode loadMode = LoadModelMode_MatchToMemory; // how much of each model is loaded
    int32_t minLines = 0;                                 // lines a model keeps at least
    uint8_t writeDirectly = 0;                            // nonzero: records go straight to the file
};
