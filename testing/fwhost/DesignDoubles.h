// Doubles of the design's neighbours that the screen info header and the name checks call:
//   FakeColorInfo                  the colour info: its colourways, its current colourway, its
//                                  mode and the screen info header (not held: the header under
//                                  test, or the pattern's FakeScreenInfo); observable, so a
//                                  header or a colourway can watch it and hear its destroy event;
//   FakeColorwayHeader             one colourway: its name, and as IColorwayColor a log of
//                                  AddScreenToPackage, RemoveScreenFromPackage and
//                                  ReplacePackageNr, each failing with 4334 on demand; made by
//                                  CLSID (FakeColorwayHeaders registers its class object under
//                                  ColorwayHeader's) it records its creation info in the
//                                  process-wide list Created(); Destroy and FinalDestroy do
//                                  nothing but succeed;
//   FakeImageModelContainerHeader  the packages: their number and names (20 units, zero-filled);
//                                  the save-bitmap flag, a log of SetModifiedExceptBitmap, and the
//                                  models' load progress (a settable shown flag and the steps);
//                                  registered in the GIT on request, as the real header is;
//                                  the packages' containers it is given; a teardown that counts;
//   FakeMaskInfoHeader             the masks: their counts and names (IMaskInfoHeader, IMaskInfo);
//   FakeScreenNames                a screen info that knows only its screens' names
//                                  (IScreenInfoHeader::GetNrOfScreens, IScreenInfo::GetName).
// All count as live test objects; apartment-threaded, used on the test's thread.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Defines/ObserverItf.h"
#include "Includes/ColorInfoItf.h"
#include "Includes/ColorwayHeaderCreateInfo.h"
#include "Includes/ColorwayItf.h"
#include "Includes/ImageModelItf.h"
#include "Includes/MaskInfoItf.h"
#include "Includes/ScreenInfoItf.h"
#include "Includes/TDErrorImpl.h"
#include "testing/fwhost/LiveObjects.h"
#include "OmbraServiceFakes.h"
#include "PatternFakes.h"
#include "platform/com/AtlCom.h"

class FakeColorwayHeader : public CComObjectRootEx<CComSingleThreadModel>, public IColorwayHeaderNotImpl,
                           public IColorwayColorNotImpl, public ITDErrorImpl, public IOmbraCreate,
                           public IFinalDestroy {
public:
    BEGIN_COM_MAP(FakeColorwayHeader)
    COM_INTERFACE_ENTRY(IColorwayHeader)
    COM_INTERFACE_ENTRY(IColorwayColor)
    COM_INTERFACE_ENTRY(ITDError)
    COM_INTERFACE_ENTRY(IOmbraCreate)
    COM_INTERFACE_ENTRY(IFinalDestroy)
    END_COM_MAP()

    struct Creation {
        FakeColorwayHeader* made;  // not held
        ColorwayHeaderCreateInfo info;
    };

    static CComPtr<FakeColorwayHeader> Make(const std::string& name = "Colourway");
    // Every creation through IOmbraCreate in this process, in order.
    static std::vector<Creation>& Created();

    // Records the creation info; a block of another size fails with 6.
    HRESULT STDMETHODCALLTYPE Create(BYTE* u_pbyCreateInfo, unsigned int uiBytes) override;
    HRESULT STDMETHODCALLTYPE Destroy() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetFinalDestroy(IFinalDestroy** u_ppIFinalDestroy) override;
    HRESULT STDMETHODCALLTYPE FinalDestroy() override { return S_OK; }

    HRESULT STDMETHODCALLTYPE GetName(BSTR* u_pbstrName) override;
    HRESULT STDMETHODCALLTYPE AddScreenToPackage(USHORT u_usScreenNr, USHORT u_usPackageNr) override;
    HRESULT STDMETHODCALLTYPE RemoveScreenFromPackage(USHORT u_usScreenNr, USHORT u_usPackageNr) override;
    HRESULT STDMETHODCALLTYPE ReplacePackageNr(USHORT u_usScreenNr, USHORT u_usOldPackageNr,
                                               USHORT u_usNewPackageNr) override;
    // `screens` and `blotch`.
    HRESULT STDMETHODCALLTYPE GetNrOfScreens(USHORT* u_pusNrOfScreens, char* u_pboBlotch) override;
    // Logged "toggle s p status update" and "select s p status".
    HRESULT STDMETHODCALLTYPE SetToggleStatusForScreen(USHORT u_usScreenNr, USHORT u_usPackageNr,
                                                       _ESelectStatus u_eToggleStatus, char u_boUpdate,
                                                       char* u_pboFound) override;
    HRESULT STDMETHODCALLTYPE SetSelectedStatusForScreen(USHORT u_usScreenNr, USHORT u_usPackageNr,
                                                         _ESelectStatus u_eSelectedStatus, char* u_pboFound) override;

    // A FakeBaseColor whose TRC colour is the screen's entry of `trcColors` (0 when none).
    HRESULT STDMETHODCALLTYPE GetColor(USHORT u_usScreenNr, IBaseColor** u_ppIBaseColor) override;
    std::map<USHORT, uint32_t> trcColors;
    // The overlay walk's reads: X, Y and Z of 0 for every screen; the print sequence of the
    // background, the screens and the blotch in number order; `blotch`.
    HRESULT STDMETHODCALLTYPE GetXYZColor(USHORT, float* u_pflX, float* u_pflY, float* u_pflZ) override
    {
        if (!u_pflX || !u_pflY || !u_pflZ)
            return E_POINTER;
        *u_pflX = *u_pflY = *u_pflZ = 0.0f;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetSequence(USHORT, USHORT* u_pusNrOfScreens, USHORT** u_ppusSequence, char) override;
    HRESULT STDMETHODCALLTYPE GetBlotch(char* u_pboBlotch) override
    {
        if (!u_pboBlotch)
            return E_POINTER;
        *u_pboBlotch = blotch;
        return S_OK;
    }

    // The statuses of `selectedStatus` and `toggleStatus` by (screen, package), which the two
    // setters above also write; a pair not in them is not found and Off.
    HRESULT STDMETHODCALLTYPE GetSelectedStatusForScreen(USHORT u_usScreenNr, USHORT u_usPackageNr,
                                                         _ESelectStatus* u_peSelectedStatus, char* u_pboFound) override;
    HRESULT STDMETHODCALLTYPE GetToggleStatusForScreen(USHORT u_usScreenNr, USHORT u_usPackageNr,
                                                       _ESelectStatus* u_peToggleStatus, char* u_pboFound) override;
    std::map<std::pair<USHORT, USHORT>, _ESelectStatus> selectedStatus;
    std::map<std::pair<USHORT, USHORT>, _ESelectStatus> toggleStatus;

    std::string name;                // UTF-8
    USHORT screens = 0;
    char blotch = 0;
    // "add s p", "remove s p", "replace s old new", "toggle s p status update", "select s p
    // status"; each also goes into `journal` when it is set.
    std::vector<std::string> calls;
    std::vector<std::string>* journal = nullptr;
    bool fail = false;               // the package calls fail with 4334 (nothing logged)
    virtual ~FakeColorwayHeader() = default;

private:
    HRESULT Log(std::string call);
    FwLiveObject live_;
};

class FakeColorInfo : public CComObjectRootEx<CComSingleThreadModel>, public IColorInfoNotImpl, public ITDErrorImpl,
                      public IObservingImpl<FakeColorInfo>, public IFinalDestroy {
public:
    BEGIN_COM_MAP(FakeColorInfo)
    COM_INTERFACE_ENTRY(IColorInfo)
    COM_INTERFACE_ENTRY(IObserving)
    COM_INTERFACE_ENTRY(IObserverSink)
    COM_INTERFACE_ENTRY(ITDError)
    COM_INTERFACE_ENTRY(IFinalDestroy)
    END_COM_MAP()

    // The owner's teardown: counted in `destroys` and `finalDestroys`; Destroy fails with E_FAIL
    // and a record of `destroyFails` when that is set.
    HRESULT STDMETHODCALLTYPE Destroy() override
    {
        ++destroys;
        if (destroyFails) {
            SetError(destroyFails, __LINE__, "FakeColorInfo");
            return E_FAIL;
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetFinalDestroy(IFinalDestroy** u_ppIFinalDestroy) override
    {
        if (!u_ppIFinalDestroy)
            return E_POINTER;
        *u_ppIFinalDestroy = static_cast<IFinalDestroy*>(this);
        AddRef();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE FinalDestroy() override
    {
        ++finalDestroys;
        return S_OK;
    }
    int destroys = 0;
    int finalDestroys = 0;
    int destroyFails = 0;

    // A colour info of `colorways` colourways named "Colourway k".
    static CComPtr<FakeColorInfo> Make(int colorways = 1);

    HRESULT STDMETHODCALLTYPE GetScreenInfoHeader(IScreenInfoHeader** u_ppIScreenInfoHeader) override;
    HRESULT STDMETHODCALLTYPE GetColorwayHeader(USHORT u_usColorwayNr, IColorwayHeader** u_ppIColorwayHeader) override;
    HRESULT STDMETHODCALLTYPE GetNumberOfColorways(USHORT* u_pusNrOfColorways) override;
    HRESULT STDMETHODCALLTYPE GetCurrentColorway(USHORT* u_pusCurrentColorway) override;
    HRESULT STDMETHODCALLTYPE GetColorInfoMode(_EColorInfoMode* u_peColorInfoMode) override;
    HRESULT STDMETHODCALLTYPE InformedAction(ULONG, _EObserverEvent, void*, int) override { return S_OK; }
    // `screens` for every package.
    HRESULT STDMETHODCALLTYPE GetNumberOfScreens(USHORT u_usPackageNr, USHORT* u_pusNrOfScreens) override;
    // Logged "picture select p status update", "picture toggle p status update", "remove mask m".
    HRESULT STDMETHODCALLTYPE SetSelectedStatusForPicture(USHORT u_usPackageNr, _ESelectStatus u_eSelectedStatus,
                                                          char u_boUpdate, char* u_pboFound) override;
    HRESULT STDMETHODCALLTYPE SetToggleStatusForPicture(USHORT u_usPackageNr, _ESelectStatus u_eToggleStatus,
                                                        char u_boUpdate, char* u_pboFound) override;
    HRESULT STDMETHODCALLTYPE RemoveMask(USHORT u_usMaskNr) override;
    // The package calls of the container header, logged "remove picture p and", "add mask image
    // type fill package", "add screen mode package into screen position model background",
    // "remove alpha mask m"; `onAddScreen` runs for an added screen (it may add the model).
    // GetNumberOfMasks answers `masks`; SetPictureProperties keeps its records in
    // `pictureProperties`, one list per call.
    HRESULT STDMETHODCALLTYPE RemovePicture(USHORT u_usPackageNr, char u_boAndPackage) override;
    HRESULT STDMETHODCALLTYPE AddMask(char u_boImageModel, _EModelType u_eMaskType, unsigned int u_uiFillColor,
                                      short u_shPackageNrForAlphaMask) override;
    HRESULT STDMETHODCALLTYPE AddScreen(_EHalftoneMode u_eHalftoneMode, IBaseColor* u_pIBaseColor,
                                        unsigned int u_uiFillColor, USHORT u_usPackageNr, char u_boIntoColorInfo,
                                        USHORT u_usScreenNr, int u_inPosition, char u_boImageModel,
                                        char u_boBackground) override;
    HRESULT STDMETHODCALLTYPE RemoveAlphaMaskButNotModel(USHORT u_usMaskNr) override;
    HRESULT STDMETHODCALLTYPE GetNumberOfMasks(USHORT* u_pusNrOfMasks) override;
    HRESULT STDMETHODCALLTYPE SetPictureProperties(USHORT u_usNrOfPackages,
                                                   _UIModelProperties* u_pstructUIPictureProp) override;
    // Logged "add picture properties p".
    HRESULT STDMETHODCALLTYPE AddPictureProperties(_UIModelProperties u_structUIPictureProp) override;
    std::function<void(USHORT package)> onAddScreen;
    USHORT masks = 0;
    // `maskInfoHeader` (not held; a clone gets this one and `screenInfoHeader`).
    HRESULT STDMETHODCALLTYPE GetMaskInfoHeader(IMaskInfoHeader** u_ppIMaskInfoHeader) override;
    IMaskInfoHeader* maskInfoHeader = nullptr;
    // The statuses of `pictureSelected` and `pictureToggle` by package, which the two picture
    // setters also write; a package not in them is not found and Off.
    HRESULT STDMETHODCALLTYPE GetSelectedStatusForPicture(USHORT u_usPackageNr, _ESelectStatus* u_peSelectedStatus,
                                                          char* u_pboFound) override;
    HRESULT STDMETHODCALLTYPE GetToggleStatusForPicture(USHORT u_usPackageNr, _ESelectStatus* u_peToggleStatus,
                                                        char* u_pboFound) override;
    std::map<USHORT, _ESelectStatus> pictureSelected;
    std::map<USHORT, _ESelectStatus> pictureToggle;
    std::vector<std::vector<_UIModelProperties>> pictureProperties;

    USHORT screens = 0;
    std::vector<std::string> calls;              // the logged calls, in order
    std::vector<std::string>* journal = nullptr;  // also gets them when set
    std::vector<CComPtr<FakeColorwayHeader>> colorways;
    // Real colourways by number, handed out by GetColorwayHeader in place of `colorways`.
    std::map<USHORT, CComPtr<IColorwayHeader>> heldColorways;
    IScreenInfoHeader* screenInfoHeader = nullptr;  // not held
    int mode = ColorInfoMode_Edit;                  // a bit set of _EColorInfoMode
    USHORT currentColorway = 0;

    // The clone of a pattern: Clone hands out a new FakeColorInfo (also kept in `clones`) whose
    // `boundTo` is the new pattern (not held); it fails with E_FAIL and a record of `cloneFails`
    // when that is set. SetColorInfoMode stores `mode`.
    HRESULT STDMETHODCALLTYPE Clone(IColorInfo** u_ppIColorInfo, IPattern* u_pIPattern) override;
    HRESULT STDMETHODCALLTYPE SetColorInfoMode(_EColorInfoMode u_eColorInfoMode) override;
    std::vector<CComPtr<FakeColorInfo>> clones;
    IPattern* boundTo = nullptr;
    int cloneFails = 0;
    virtual ~FakeColorInfo() = default;

private:
    FwLiveObject live_;
};

class FakeImageModelContainerHeader : public CComObjectRootEx<CComSingleThreadModel>,
                                      public IImageModelContainerHeaderNotImpl,
                                      public IModelLoadProgressNotImpl, public ITDErrorImpl, public IFinalDestroy,
                                      public IMemObjectNotImpl {
public:
    BEGIN_COM_MAP(FakeImageModelContainerHeader)
    COM_INTERFACE_ENTRY(IImageModelContainerHeader)
    COM_INTERFACE_ENTRY(IModelLoadProgress)
    COM_INTERFACE_ENTRY(IMemObject)
    COM_INTERFACE_ENTRY(ITDError)
    COM_INTERFACE_ENTRY(IFinalDestroy)
    END_COM_MAP()

    // The package's entry of `containers` with a reference; E_FAIL with record 4334 beyond them.
    HRESULT STDMETHODCALLTYPE GetImageModelContainer(USHORT u_usPackageNr,
                                                     IImageModelContainer** u_ppIImageModelContainer) override
    {
        if (!u_ppIImageModelContainer)
            return E_POINTER;
        if (u_usPackageNr >= containers.size()) {
            SetError(4334, __LINE__, "FakeImageModelContainerHeader");
            return E_FAIL;
        }
        return containers[u_usPackageNr].CopyTo(u_ppIImageModelContainer);
    }
    std::vector<CComPtr<IImageModelContainer>> containers;
    // Position p shows package p. A clone shares the source's `containers`.
    HRESULT STDMETHODCALLTYPE GetPackageFromPosition(USHORT u_usPosition, USHORT* u_pusPackageNr) override
    {
        if (!u_pusPackageNr)
            return E_POINTER;
        *u_pusPackageNr = u_usPosition;
        return S_OK;
    }
    // The owner's teardown, counted; it does nothing else.
    HRESULT STDMETHODCALLTYPE Destroy() override
    {
        ++destroys;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetFinalDestroy(IFinalDestroy** u_ppIFinalDestroy) override
    {
        if (!u_ppIFinalDestroy)
            return E_POINTER;
        *u_ppIFinalDestroy = static_cast<IFinalDestroy*>(this);
        AddRef();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE FinalDestroy() override
    {
        ++finalDestroys;
        return S_OK;
    }
    int destroys = 0;
    int finalDestroys = 0;

    static CComPtr<FakeImageModelContainerHeader> Make();

    // The package calls, logged in `packageCalls` ("add name picture x y width height fill",
    // "remove p"), each failing with E_FAIL and record `packageFails` when that is set. An add
    // appends a FakeImageModelContainer and the name and, as the real header does, tells
    // `pattern` (not held) the new count; a removal drops the package's container and name.
    HRESULT STDMETHODCALLTYPE AddImageModelContainer(BSTR u_bstrPAckageName, BSTR u_bstrPictureName,
                                                     unsigned int u_uiShapeOffsetX, unsigned int u_uiShapeOffsetY,
                                                     unsigned int u_uiShapeWidth, unsigned int u_uiShapeHeight,
                                                     unsigned int u_uiFillColorForMask) override;
    HRESULT STDMETHODCALLTYPE RemoveImageModelContainer(USHORT u_usPackageNr) override;
    // Every value, in order, in `minLines`.
    HRESULT STDMETHODCALLTYPE SetMinRequiredNrOfFileLines(int u_inNrOfLines) override;
    std::vector<std::string> packageCalls;
    int packageFails = 0;
    IPattern* pattern = nullptr;
    std::vector<int> minLines;

    HRESULT STDMETHODCALLTYPE GetNrOfPackages(USHORT* u_pusNrOfPackages) override;
    HRESULT STDMETHODCALLTYPE GetPackageName(USHORT u_usPackageNr, BSTR* u_pbstrPackageName) override;
    HRESULT STDMETHODCALLTYPE GetSaveBitmapFlag(LONG* u_plSaveBitmap) override;
    HRESULT STDMETHODCALLTYPE SetModifiedExceptBitmap(char u_boModified) override;
    HRESULT STDMETHODCALLTYPE IsProgressShown(char* u_pboShown) override;
    HRESULT STDMETHODCALLTYPE StepProgress(int u_inPercent) override;
    // The adapting of the cache to the models: `loadMode`; GetMemCacheSize `memCacheSize`;
    // RecalcMemCacheSize answers `recalcCacheSize` and logs "Recalc type package";
    // ReallocAllModels logs "Realloc width" and takes it as memCacheSize.
    HRESULT STDMETHODCALLTYPE GetLoadModelMode(_ELoadModelMode* u_peLoadModelMode) override;
    HRESULT STDMETHODCALLTYPE GetMemCacheSize(unsigned int* u_puiCacheWidth) override;
    HRESULT STDMETHODCALLTYPE RecalcMemCacheSize(unsigned int* u_puiNewCacheWidth, _EPixmapType u_ePixmapType,
                                                 short u_shPackageNr) override;
    HRESULT STDMETHODCALLTYPE ReallocAllModels(unsigned int u_uiCacheWidth) override;
    // `undoModelBegin`.
    HRESULT STDMETHODCALLTYPE GetUndoModelBegin(USHORT* u_pusModelBegin) override;

    // Registers the header in the process's GIT as IImageModelContainerHeader; the cookie is
    // kept in `gitCookie` until RevokeFromGit.
    DWORD RegisterInGit();
    void RevokeFromGit();

    std::vector<std::string> names;  // UTF-8, one per package
    LONG saveBitmap = 0;             // GetSaveBitmapFlag's answer
    std::vector<char> modifiedExceptBitmap;  // every SetModifiedExceptBitmap value, in order
    char progressShown = 0;                  // IsProgressShown's answer
    std::vector<int> progressSteps;          // every StepProgress value, in order
    _ELoadModelMode loadMode = LoadModelMode_Full;
    unsigned int memCacheSize = 0;
    unsigned int recalcCacheSize = 0;
    USHORT undoModelBegin = 0;
    std::vector<std::string> memoryCalls;  // the adapting routine's calls, in order
    DWORD gitCookie = 0;

    // The clone of a pattern: CloneWithEmptyModels and PreviewClone hand out a new
    // FakeImageModelContainerHeader (also kept in `clones`) and log "empty <lines> <direct>" and
    // "preview <x> <y> <fifth> <sixth>" into `cloneCalls`, the new pattern (not held) into
    // `clonedFor`; both fail with E_FAIL and a record of `cloneFails` when that is set. As a
    // memory consumer, SetPriority stores `priority`.
    HRESULT STDMETHODCALLTYPE CloneWithEmptyModels(IImageModelContainerHeader** u_ppImageModelContainerHeader,
                                                   IPattern* u_pIPattern, int u_inMinNrOfLines,
                                                   char u_boWriteDirectlyIntoFile) override;
    HRESULT STDMETHODCALLTYPE PreviewClone(IImageModelContainerHeader** u_ppImageModelContainerHeader,
                                           IPattern* u_pIPattern, int u_inFileStartX, int u_inFileStartY,
                                           unsigned int u_uiHeightInFile, unsigned int u_uiWidthInFile) override;
    HRESULT STDMETHODCALLTYPE SetPriority(_EPriorityLevel u_ePriority) override;
    std::vector<CComPtr<FakeImageModelContainerHeader>> clones;
    std::vector<std::string> cloneCalls;
    IPattern* clonedFor = nullptr;
    int cloneFails = 0;
    _EPriorityLevel priority = PriorityLevel_Medium;
    virtual ~FakeImageModelContainerHeader() = default;

private:
    FwLiveObject live_;
};

// Registered under MaskInfoHeader's class id (InstanceClass of MaskDrawDoubles.h), it is also the
// mask info header of a colour info under test: it takes the creation info and logs into `calls`
// "AddMask model", "RemoveMask m", "SetCurrentOrdinaryMask m", "SetPackageNrForAlphaMask m p",
// "Destroy" and "FinalDestroy"; AddMask appends an ordinary mask named "Mask n" and RemoveMask
// drops the name. A mask's model and alpha package come from `modelOfMask` and
// `packageOfMask` (-1 for one not in them).
class FakeMaskInfoHeader : public CComObjectRootEx<CComSingleThreadModel>, public IMaskInfoHeaderNotImpl,
                           public IMaskInfoNotImpl, public IOmbraCreate, public IFinalDestroy {
public:
    BEGIN_COM_MAP(FakeMaskInfoHeader)
    COM_INTERFACE_ENTRY(IMaskInfoHeader)
    COM_INTERFACE_ENTRY(IMaskInfo)
    COM_INTERFACE_ENTRY(IOmbraCreate)
    COM_INTERFACE_ENTRY(IFinalDestroy)
    END_COM_MAP()

    static CComPtr<FakeMaskInfoHeader> Make();

    // A block of another size than InfoHeaderCreateInfo fails with E_INVALIDARG.
    HRESULT STDMETHODCALLTYPE Create(BYTE* u_pbyCreateInfo, unsigned int uiBytes) override;
    HRESULT STDMETHODCALLTYPE Destroy() override;
    HRESULT STDMETHODCALLTYPE GetFinalDestroy(IFinalDestroy** pDestroy) override;
    HRESULT STDMETHODCALLTYPE FinalDestroy() override;
    HRESULT STDMETHODCALLTYPE AddMask(USHORT u_usModelNr) override;
    HRESULT STDMETHODCALLTYPE RemoveMask(USHORT u_usMaskNr) override;
    HRESULT STDMETHODCALLTYPE SetCurrentOrdinaryMask(USHORT u_usMaskNr) override;
    HRESULT STDMETHODCALLTYPE GetImageModelPosition(USHORT u_usMaskNr, short* u_pshModelNr) override;
    // `currentOrdinaryModel` (-1: no current ordinary mask).
    HRESULT STDMETHODCALLTYPE GetModelNrForCurrentOrdinaryMask(short* u_pshModelNr) override;
    short currentOrdinaryModel = -1;
    // Sets the entry of `modelOfMask`, logged in `calls`.
    HRESULT STDMETHODCALLTYPE SetImageModelPosition(USHORT u_usMaskNr, short u_shModelNr) override;
    HRESULT STDMETHODCALLTYPE GetPackageNrForAlphaMask(USHORT u_usMaskNr, short* u_pshPackageNr) override;
    HRESULT STDMETHODCALLTYPE SetPackageNrForAlphaMask(USHORT u_usMaskNr, short u_shPackageNr) override;
    // The alpha mask of a package from `alphaMaskOfPackage` (-1 for one not in it).
    HRESULT STDMETHODCALLTYPE GetAlphaMaskNrForPackage(USHORT u_usPackageNr, short* u_pshMaskNr) override;
    std::map<USHORT, short> alphaMaskOfPackage;
    std::vector<std::string> calls;
    std::map<USHORT, short> modelOfMask;
    std::map<USHORT, short> packageOfMask;
    InfoHeaderCreateInfo created{};  // the creation info, once made by CLSID

    HRESULT STDMETHODCALLTYPE GetNrOfMasks(USHORT* u_pusNrOfOrdinaryMasks, USHORT* u_pusNrOfAlphaMasks) override;
    HRESULT STDMETHODCALLTYPE GetName(USHORT u_usMaskNr, BSTR* u_pstrMaskName) override;
    // The mask of `maskOfModel` for (model, package), -1 for one not in it.
    HRESULT STDMETHODCALLTYPE GetMaskNrFromPosition(USHORT u_usModelNr, USHORT u_usPackageNr,
                                                    short* u_pshMaskNr) override;

    std::map<std::pair<USHORT, USHORT>, short> maskOfModel;
    // The statuses of `maskSelected` and `maskToggle` by mask (Off for one not in them); the
    // setter writes `maskSelected` and logs "SetSelectedStatusForMask m status".
    HRESULT STDMETHODCALLTYPE SetSelectedStatusForMask(USHORT u_usMaskNr, _ESelectStatus u_eToggleStatus) override;
    HRESULT STDMETHODCALLTYPE GetSelectedStatusForMask(USHORT u_usMaskNr, _ESelectStatus* u_peToggleStatus) override;
    HRESULT STDMETHODCALLTYPE GetToggleStatusForMask(USHORT u_usMaskNr, _ESelectStatus* u_peToggleStatus) override;
    std::map<USHORT, _ESelectStatus> maskSelected;
    std::map<USHORT, _ESelectStatus> maskToggle;
    std::vector<std::string> names;  // UTF-8: the ordinary masks, then the alpha masks
    USHORT alphaMasks = 0;           // how many of the names are alpha masks
    virtual ~FakeMaskInfoHeader() = default;

private:
    FwLiveObject live_;
};

class FakeScreenNames : public CComObjectRootEx<CComSingleThreadModel>, public IScreenInfoHeaderNotImpl,
                        public IScreenInfoNotImpl {
public:
    BEGIN_COM_MAP(FakeScreenNames)
    COM_INTERFACE_ENTRY(IScreenInfoHeader)
    COM_INTERFACE_ENTRY(IScreenInfo)
    END_COM_MAP()

    static CComPtr<FakeScreenNames> Make(std::vector<std::string> names = {});

    HRESULT STDMETHODCALLTYPE GetNrOfScreens(USHORT u_usPackageNr, USHORT* u_pusNrOfScreens) override;
    HRESULT STDMETHODCALLTYPE GetName(USHORT u_usScreenNr, BSTR* u_pstrName) override;

    std::vector<std::string> names;  // UTF-8, one per screen
    virtual ~FakeScreenNames() = default;

private:
    FwLiveObject live_;
};
