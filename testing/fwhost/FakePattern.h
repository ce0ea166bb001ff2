// FakePattern: the design document for tests of its sub-objects. It answers IPattern with a
// number of packages (one FakeImageModelContainer each, which records UpdateDropPixel), the
// access and creation modes, the file name, the raw data it is given, a settable main-file
// archiver and a FakeScreenInfo (GetNrOfShades from a table, 256 for a screen not in it, or from
// `liveShades`; GetInvolvedPackages and, on its IScreenInfoHeader face,
// GetScreensFromSecondaryPackage from tables); or, while `screenInfoHeader` is set, the screen
// info header under test (not held) as its screen info. It hands out the colour info, mask info
// and package header it is given. SetModifiedFlag, SaveVariableTags and UpdateStructForOverlayCalc
// are recorded by value and, with the events, into `calls` in order; those, HalftoneInitialize and
// SelectScreen also go with their arguments into `log`, where a scripted failure can end them.
// SetNrOfPackages, RemovePackage and OverlayInitialize are logged too; SelectScreen keeps a table
// of statuses; the packages' containers count AddModel, RemoveModel and GetNrOfPictures.
// Its IObserving
// is the observer mix-in over the registered observer (FwTestHost's FakeObserver), so events
// reach the registered sinks; every event it is asked to send is also recorded as (reason, data
// bytes). FakeScreenOwner stands for a screen that owns output parameter objects: an observable
// object that can refuse registrations. All count as live test objects; apartment-threaded,
// used on the test's thread.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Defines/ObserverItf.h"
#include "Includes/ColorInfoItf.h"
#include "Includes/DesignInfoItf.h"
#include "Includes/ImageModelItf.h"
#include "Includes/RepeaterItf.h"
#include "Includes/MaskInfoItf.h"
#include "Includes/PatternItf.h"
#include "Includes/QuickMaskMgrItf.h"
#include "Includes/SimulationItf.h"
#include "Includes/RawDataItf.h"
#include "Includes/ScreenInfoItf.h"
#include "Includes/TDErrorImpl.h"
#include "testing/fwhost/LiveObjects.h"
#include "OmbraServiceFakes.h"
#include "PatternFakes.h"
#include "platform/com/AtlCom.h"

class FakeImageModelContainer : public CComObjectRootEx<CComSingleThreadModel>, public IImageModelContainerNotImpl {
public:
    struct Added {
        _EPixmapType pixmapType;
        _EModelType modelType;
        unsigned int fillColor;
        bool operator==(const Added&) const = default;
    };

    BEGIN_COM_MAP(FakeImageModelContainer)
    COM_INTERFACE_ENTRY(IImageModelContainer)
    END_COM_MAP()

    HRESULT STDMETHODCALLTYPE UpdateDropPixel(int u_inDropPixel) override
    {
        dropPixels.push_back(u_inDropPixel);
        return S_OK;
    }
    // The model at that position of `models` with a reference (null for an empty entry); E_FAIL
    // beyond them.
    HRESULT STDMETHODCALLTYPE GetImageModel(IImageModel** u_ppItf, USHORT u_usIndexModel) override
    {
        if (!u_ppItf)
            return E_POINTER;
        if (u_usIndexModel >= models.size())
            return E_FAIL;
        *u_ppItf = models[u_usIndexModel];
        if (*u_ppItf)
            (*u_ppItf)->AddRef();
        return S_OK;
    }
    // Appends a FakeImageModel of that pixmap type to `models` and hands out its position; the
    // call is recorded in `added`.
    HRESULT STDMETHODCALLTYPE AddModel(_EPixmapType u_ePixmapType, _EModelType u_eModelType, unsigned int u_uiFillColor,
                                       USHORT* u_pusModelIndex) override;
    // Recorded in `removed`; the entry stays, as the real package keeps it temporary.
    HRESULT STDMETHODCALLTYPE RemoveModel(USHORT u_usIndexModel) override
    {
        removed.push_back(u_usIndexModel);
        return S_OK;
    }
    // `pictures`, whatever the flag.
    HRESULT STDMETHODCALLTYPE GetNrOfPictures(USHORT* u_pusNrOfPictures, char) override
    {
        if (!u_pusNrOfPictures)
            return E_POINTER;
        *u_pusNrOfPictures = pictures;
        return S_OK;
    }

    // `picturePosition` (0xFFFF: no picture).
    HRESULT STDMETHODCALLTYPE GetPicturePosition(USHORT* u_pusModelPosition) override;
    // `screens`, whatever the flag.
    HRESULT STDMETHODCALLTYPE GetNrOfScreens(USHORT* u_pusNrOfScreens, char) override
    {
        if (!u_pusNrOfScreens)
            return E_POINTER;
        *u_pusNrOfScreens = screens;
        return S_OK;
    }
    // Counted in `picturesRemoved`.
    HRESULT STDMETHODCALLTYPE RemovePicture() override
    {
        ++picturesRemoved;
        return S_OK;
    }
    USHORT screens = 0;
    int picturesRemoved = 0;
    // `quickMask` with a reference and `quickMaskNr` (null and -1: none).
    HRESULT STDMETHODCALLTYPE GetQuickMask(IImageModel** u_ppQuickMaskModel, short* u_pshModelNr) override;
    // Zero-filled properties (none loaded) for each entry of `models`; null for none.
    HRESULT STDMETHODCALLTYPE GetModelsProperties(USHORT* u_pusNrOfModels, _ModelProperties** u_ppProperties) override;

    std::vector<int> dropPixels;  // every UpdateDropPixel, in order
    std::vector<CComPtr<IImageModel>> models;  // by position
    USHORT picturePosition = 0xFFFF;
    CComPtr<IImageModel> quickMask;
    short quickMaskNr = -1;
    std::vector<Added> added;                  // every AddModel, in order
    std::vector<USHORT> removed;               // every RemoveModel, in order
    USHORT pictures = 0;
    virtual ~FakeImageModelContainer() = default;

private:
    FwLiveObject live_;
};

// Registered under ScreenInfoHeader's class id (InstanceClass of MaskDrawDoubles.h), it is also
// the screen info header of a colour info under test: it takes the creation info and logs into
// `calls` "AddScreen mode model", "RemoveScreen s", "AddScreenToPackage s p model", "SetBaseColor s
// rrggbb" (the colour's RGB in hex), "Destroy" and "FinalDestroy"; AddScreen and RemoveScreen
// move `screenCount`.
class FakeScreenInfo : public CComObjectRootEx<CComSingleThreadModel>, public IScreenInfoNotImpl,
                       public IScreenInfoHeaderNotImpl, public IOmbraCreate, public IFinalDestroy {
public:
    BEGIN_COM_MAP(FakeScreenInfo)
    COM_INTERFACE_ENTRY(IScreenInfo)
    COM_INTERFACE_ENTRY(IScreenInfoHeader)
    COM_INTERFACE_ENTRY(IOmbraCreate)
    COM_INTERFACE_ENTRY(IFinalDestroy)
    END_COM_MAP()

    static CComPtr<FakeScreenInfo> Make();

    // A block of another size than InfoHeaderCreateInfo fails with E_INVALIDARG.
    HRESULT STDMETHODCALLTYPE Create(BYTE* u_pbyCreateInfo, unsigned int uiBytes) override;
    HRESULT STDMETHODCALLTYPE Destroy() override;
    HRESULT STDMETHODCALLTYPE GetFinalDestroy(IFinalDestroy** u_ppIFinalDestroy) override;
    HRESULT STDMETHODCALLTYPE FinalDestroy() override;
    HRESULT STDMETHODCALLTYPE AddScreen(_EHalftoneMode u_eHalftoneMode, USHORT u_usModelNr) override;
    HRESULT STDMETHODCALLTYPE RemoveScreen(USHORT u_usScreenNr) override;
    HRESULT STDMETHODCALLTYPE AddScreenToPackage(USHORT u_usScreenNr, USHORT u_usPackageNr, USHORT u_usModelNr) override;
    HRESULT STDMETHODCALLTYPE SetBaseColor(USHORT u_usScreenNr, IBaseColor* u_pIBaseColor) override;
    std::vector<std::string> calls;
    InfoHeaderCreateInfo created{};  // the creation info, once made by CLSID

    // The screens of `secondary` for the package, in task-allocator memory (none for a package
    // not in it).
    HRESULT STDMETHODCALLTYPE GetScreensFromSecondaryPackage(USHORT u_usPackageNr, USHORT* u_pusNrOfScreens,
                                                             USHORT** u_ppScreens) override;
    std::map<USHORT, std::vector<USHORT>> secondary;  // package number -> its screens

    HRESULT STDMETHODCALLTYPE GetNrOfShades(USHORT u_usScreenNr, USHORT* u_pusNrOfShades) override;
    // The packages of `involved` for the screen (none for a screen not in it).
    HRESULT STDMETHODCALLTYPE GetInvolvedPackages(USHORT u_usScreenNr, USHORT* u_pusNrOfPackages,
                                                  USHORT** u_ppusPackageNrs) override;

    // The model of a screen in a package from `positions` (-1 for one not in it).
    HRESULT STDMETHODCALLTYPE GetImageModelPosition(USHORT u_usScreenNr, USHORT u_usPackageNr, short* u_pshModelNr) override;
    // Sets the entry of `positions`; RemoveScreenFromPackage drops it. Both logged in `calls`.
    HRESULT STDMETHODCALLTYPE SetImageModelPosition(USHORT u_usScreenNr, USHORT u_usPackageNr, USHORT u_usModelNr) override;
    HRESULT STDMETHODCALLTYPE RemoveScreenFromPackage(USHORT u_usScreenNr, USHORT u_usPackageNr) override;
    // Logged "ReplacePackageNr(s, old, new)" in `calls`.
    HRESULT STDMETHODCALLTYPE ReplacePackageNr(USHORT u_usScreenNr, USHORT u_usOldPackageNr,
                                               USHORT u_usNewPackageNr) override;
    // The colour of `colors` (0, 0, 0 for a screen not in it).
    HRESULT STDMETHODCALLTYPE GetXYZColor(USHORT u_usScreenNr, float* u_pflX, float* u_pflY, float* u_pflZ) override;
    // IScreenInfoHeader: `screensOfPackage` for a package in it, else `screenCount`, and the
    // screen of a model of a package from `screenOfModel` (-1 for one not in it).
    HRESULT STDMETHODCALLTYPE GetNrOfScreens(USHORT u_usPackageNr, USHORT* u_pusNrOfScreens) override;
    HRESULT STDMETHODCALLTYPE GetScreenNrFromPosition(USHORT u_usModelNr, USHORT u_usPackageNr,
                                                      short* u_pshScreenNr) override;

    std::map<std::pair<USHORT, USHORT>, short> positions;      // (screen, package) -> model
    std::map<USHORT, std::array<float, 3>> colors;             // screen -> X, Y, Z
    USHORT screenCount = 0;
    std::map<USHORT, USHORT> screensOfPackage;                 // package -> its number of screens
    std::map<std::pair<USHORT, USHORT>, short> screenOfModel;  // (model, package) -> screen
    std::map<USHORT, USHORT> shades;  // screen number -> number of shades
    // When set, the number of shades of every screen comes from here instead (a test points it
    // at the screen it loads, whose sets ask while the screen's record is read).
    std::function<USHORT(USHORT screenNr)> liveShades;
    std::map<USHORT, std::vector<USHORT>> involved;  // screen number -> its packages
    virtual ~FakeScreenInfo() = default;

private:
    FwLiveObject live_;
};

class FakePattern : public CComObjectRootEx<CComSingleThreadModel>, public IPatternNotImpl, public ITDErrorImpl,
                    public IObservingImpl<FakePattern> {
public:
    struct Event {
        _EObserverEvent reason;
        std::vector<uint8_t> data;
    };

    BEGIN_COM_MAP(FakePattern)
    COM_INTERFACE_ENTRY(IPattern)
    COM_INTERFACE_ENTRY(IObserving)
    COM_INTERFACE_ENTRY(IObserverSink)
    COM_INTERFACE_ENTRY(ITDError)
    END_COM_MAP()

    // A pattern of `packages` packages with one reference for the caller.
    static CComPtr<FakePattern> Make(int packages = 1);
    void FinalRelease();

    HRESULT STDMETHODCALLTYPE GetCreationMode(_ECreationMode* u_peCreationMode) override;
    HRESULT STDMETHODCALLTYPE GetPatternAccess(_EPatternAccess* u_pePatternAccess) override;
    HRESULT STDMETHODCALLTYPE GetName(BSTR* u_pbstrName) override;
    HRESULT STDMETHODCALLTYPE GetRawData(IRawData** u_ppIRawData) override;
    // The repeater set in `repeater` (null unless set).
    HRESULT STDMETHODCALLTYPE GetRepeater(IRepeater** u_ppIRepeater) override;
    HRESULT STDMETHODCALLTYPE GetImageModelContainer(USHORT u_usPackageNr,
                                                     IImageModelContainer** u_ppIImageModelContainer) override;
    HRESULT STDMETHODCALLTYPE GetScreenInfo(IScreenInfo** u_ppIScreenInfo) override;
    HRESULT STDMETHODCALLTYPE GetScreenInfoHeader(IScreenInfoHeader** u_ppIScreenInfoHeader) override;
    HRESULT STDMETHODCALLTYPE GetColorInfo(IColorInfo** u_ppIColorInfo) override;
    HRESULT STDMETHODCALLTYPE GetMaskInfoHeader(IMaskInfoHeader** u_ppIMaskInfoHeader) override;
    HRESULT STDMETHODCALLTYPE GetMaskInfo(IMaskInfo** u_ppIMaskInfo) override;
    HRESULT STDMETHODCALLTYPE GetImageModelContainerHeader(
        IImageModelContainerHeader** u_ppIImageModelContainerHeader) override;
    HRESULT STDMETHODCALLTYPE SetModifiedFlag(char u_boModified) override;
    HRESULT STDMETHODCALLTYPE GetNrOfPackages(USHORT* u_pusNrOfPackages) override;
    // Logged; the number of containers becomes the number (new ones empty).
    HRESULT STDMETHODCALLTYPE SetNrOfPackages(USHORT u_usNrOfPackages) override;
    // Logged; the package's container goes.
    HRESULT STDMETHODCALLTYPE RemovePackage(USHORT u_usPackageNr) override;
    HRESULT STDMETHODCALLTYPE OverlayInitialize(char u_boCreate) override;
    // The current colourway of `colorInfo` and its IColorwayColor; GetColorwayColor hands out
    // `colorwayColor` instead when that is set.
    HRESULT STDMETHODCALLTYPE GetColorwayHeader(IColorwayHeader** u_ppIColorwayHeader) override;
    HRESULT STDMETHODCALLTYPE GetColorwayColor(IColorwayColor** u_ppIColorwayColor) override;
    // The archiver set in `archiver` (null unless set).
    HRESULT STDMETHODCALLTYPE GetArchiver(void** u_ppvArchiver) override;
    // Logged; the named call in `failing` fails with E_FAIL and a record of `failWith`.
    HRESULT STDMETHODCALLTYPE SaveVariableTags(char u_boModifiedFlag) override;
    HRESULT STDMETHODCALLTYPE UpdateStructForOverlayCalc(char u_boSendEvent) override;
    HRESULT STDMETHODCALLTYPE HalftoneInitialize() override;
    // Logged, and the status kept in `selected`; with `selectIntoColorway` it is also set on the
    // current colourway of `colorInfo`, as the pattern does.
    HRESULT STDMETHODCALLTYPE SelectScreen(USHORT u_usPackageNr, USHORT u_usScreenNr, _ESelectStatus u_eSelected,
                                           char u_boUpdate) override;

    // `currentPackage`.
    HRESULT STDMETHODCALLTYPE GetCurrentPackage(USHORT* u_pusCurrentPackage) override;
    // Logged "SelectMask(m, status, update)".
    HRESULT STDMETHODCALLTYPE SelectMask(USHORT u_usMaskNr, _ESelectStatus u_eSelected, char u_boUpdate) override;
    // Logged "IsModelSelected(p, m)"; the status of `selected` (Off for a model not in it).
    HRESULT STDMETHODCALLTYPE IsModelSelected(USHORT u_usPackageNr, USHORT u_usModelNr,
                                              _ESelectStatus* u_peSelected) override;
    // `quickMaskMgr` (null unless set).
    HRESULT STDMETHODCALLTYPE GetQuickMaskMgr(IQuickMaskMgr** u_ppIQuickMaskMgr) override;
    // `comments` and `overview` (null unless set).
    HRESULT STDMETHODCALLTYPE GetComments(IComments** u_ppIComments) override;
    HRESULT STDMETHODCALLTYPE GetOverview(IOverview** u_ppIOverview) override;
    // Logged "SetBlendOpacity(o, update)"; the opacity is kept in `blendOpacity`.
    HRESULT STDMETHODCALLTYPE SetBlendOpacity(USHORT u_usOpacity, char u_boUpdate) override;
    // 1 for a (package, model) in `deletedModels`, else 0.
    HRESULT STDMETHODCALLTYPE IsModelDeleted(USHORT u_usPackageNr, USHORT u_usModelNr, char* u_pboDeleted) override;
    CComPtr<IComments> comments;
    CComPtr<IOverview> overview;
    std::vector<std::pair<USHORT, USHORT>> deletedModels;
    HRESULT STDMETHODCALLTYPE GetOverlayCalcMethod(_EOverlayCalcMethod* u_peCalcMethod) override;
    HRESULT STDMETHODCALLTYPE GetBlendOpacity(USHORT* u_pusOpacity) override;
    HRESULT STDMETHODCALLTYPE GetDisplayMode(_EDisplayMode* u_peDisplayMode) override;
    // Logged "SetAlternativeBlendOpacity(o)" / "SetAlternativeDisplayMode(m)" and kept.
    HRESULT STDMETHODCALLTYPE SetAlternativeBlendOpacity(USHORT u_usOpacity) override;
    HRESULT STDMETHODCALLTYPE SetAlternativeDisplayMode(_EDisplayMode u_eDisplayMode) override;
    // A task-allocator copy of `overlayRecords` with the lengths of `overlayLengths` (screens,
    // pictures, masks), each record's base colour with a reference and, for a record with
    // `usRepeat` set, a new mark table of usRepeat bytes; and a new FakeOverlay.
    HRESULT STDMETHODCALLTYPE GetOverlayStructForCurrentColorway(int* u_pinEntireLength, int* u_pinScreenLength,
                                                                 int* u_pinPictureLength, int* u_pinMaskLength,
                                                                 _structOverlayCalc** u_ppStructOverlayCalc,
                                                                 ICOMOverlay** u_ppIOverlay) override;

    // Logged "QuickSave()".
    HRESULT STDMETHODCALLTYPE QuickSave() override;
    // `tmpArchiver`, and `tagArchiver` while `handsOutTagArchiver` is set (E_NOTIMPL otherwise).
    HRESULT STDMETHODCALLTYPE GetTmpArchiver(void** u_ppvArchiver) override;
    HRESULT STDMETHODCALLTYPE GetTagArchiver(void** u_ppvArchiver) override;

    // Recorded, then sent through the observer.
    HRESULT STDMETHODCALLTYPE InformObservers(_EObserverEvent u_eReason, void* u_pvData, int u_inDataSize) override;
    HRESULT STDMETHODCALLTYPE InformedAction(ULONG, _EObserverEvent, void*, int) override { return S_OK; }

    // `valid`.
    HRESULT STDMETHODCALLTYPE IsValid(char* u_pboValid) override;
    // Kept in `bitmapFlag`.
    HRESULT STDMETHODCALLTYPE SetPointerOfBitmapFlag(LONG* u_pdwBitmapFlag) override;
    // Every value recorded in `fullModelInMemory`.
    HRESULT STDMETHODCALLTYPE SetFullModelInMemory(char u_boFullModelInMemory) override;
    char valid = 1;
    LONG* bitmapFlag = nullptr;
    std::vector<char> fullModelInMemory;

    _ECreationMode creationMode = CreationMode_New;
    _EPatternAccess access = PatternAccess_Create;
    std::string name = "C:\\Designs\\Test.lyr";  // UTF-8
    std::vector<char> modifiedFlags;            // every SetModifiedFlag
    std::vector<char> savedVariableTags;        // every SaveVariableTags
    std::vector<char> overlayUpdates;           // every UpdateStructForOverlayCalc
    // Events ("event N"), "SetModifiedFlag", "SaveVariableTags" and "UpdateStructForOverlayCalc"
    // in the order they arrived.
    std::vector<std::string> calls;
    std::vector<Event> events;
    // Every logged call and every event, in order: "HalftoneInitialize()", "SaveVariableTags(1)",
    // "UpdateStructForOverlayCalc(1)", "SelectScreen(p, s, status, update)", "SetModifiedFlag(1)",
    // "Event(n)".
    std::vector<std::string> log;
    std::string failing;  // the name of a call that fails ("SelectScreen", ...)
    int failWith = 0;
    void* archiver = nullptr;     // the main file's archiver, GetArchiver's answer
    void* tagArchiver = nullptr;  // the tag file's archiver (not handed out)
    void* tmpArchiver = nullptr;  // the temporary file's archiver, GetTmpArchiver's answer
    bool handsOutTagArchiver = false;
    // When set, GetImageModelContainer(0) answers it (a real package 0 for the moves of models).
    CComPtr<IImageModelContainer> packageZero;
    // Called at the start of every logged call and every event.
    std::function<void()> onCall;
    // (package, screen) -> SelectScreen's status; IsModelSelected reads it as (package, model).
    std::map<std::pair<USHORT, USHORT>, _ESelectStatus> selected;
    bool selectIntoColorway = false;
    CComPtr<IRawData> rawData;
    CComPtr<IRepeater> repeater;
    std::vector<CComPtr<FakeImageModelContainer>> containers;
    CComPtr<FakeScreenInfo> screenInfo;
    IScreenInfoHeader* screenInfoHeader = nullptr;  // not held
    CComPtr<IColorInfo> colorInfo;
    CComPtr<IMaskInfoHeader> maskInfoHeader;        // also asked for IMaskInfo
    CComPtr<IImageModelContainerHeader> packageHeader;
    CComPtr<IColorwayColor> colorwayColor;          // GetColorwayColor's answer when set
    CComPtr<IQuickMaskMgr> quickMaskMgr;
    USHORT currentPackage = 0;
    _EOverlayCalcMethod overlayCalcMethod = OverlayCalcMethod_Simple;
    USHORT blendOpacity = 10;
    _EDisplayMode displayMode = DisplayMode_Normal;
    std::vector<USHORT> alternativeOpacities;     // every SetAlternativeBlendOpacity
    std::vector<_EDisplayMode> alternativeModes;  // every SetAlternativeDisplayMode
    std::vector<_structOverlayCalc> overlayRecords;  // base colours held by `baseColors`
    std::vector<CComPtr<IBaseColor>> baseColors;
    int overlayLengths[3] = {0, 0, 0};

    virtual ~FakePattern() = default;

private:
    HRESULT Logged(const char* name, const std::string& entry);

    FwLiveObject live_;
};

// The overlay object the pattern hands out with its records, and the fake simulation's
// overlay; a live test object.
class FakeOverlay : public CComObjectRootEx<CComSingleThreadModel>, public ICOMOverlayNotImpl {
public:
    BEGIN_COM_MAP(FakeOverlay)
    COM_INTERFACE_ENTRY(ICOMOverlay)
    END_COM_MAP()
    virtual ~FakeOverlay() = default;

    // The overlay the fake simulation makes: holds the calculator of each layer (0 to 65)
    // with a reference, logged in SimulationCalls() (FakeSimulation.h).
    HRESULT STDMETHODCALLTYPE setHalftoneCalculator(int u_iLayer, ICOMHalftone* u_pHTCalc) override;
    // The calculator of the layer, without a reference (null for none).
    ICOMHalftone* Calculator(int layer) const
    {
        return layer >= 0 && static_cast<size_t>(layer) < layers_.size() ? layers_[layer].p : nullptr;
    }

private:
    std::vector<CComPtr<ICOMHalftone>> layers_;
    FwLiveObject live_;
};

// The quick-mask manager: GetUpdateRect answers `mode` and counts its calls; its corners are
// set to `corner1` and `corner2` in file pixels. It records the pattern it is bound to.
class FakeQuickMaskMgr : public CComObjectRootEx<CComSingleThreadModel>, public IQuickMaskMgrNotImpl {
public:
    BEGIN_COM_MAP(FakeQuickMaskMgr)
    COM_INTERFACE_ENTRY(IQuickMaskMgr)
    END_COM_MAP()

    static CComPtr<FakeQuickMaskMgr> Make();
    // Records the pattern (not held) in `boundTo` and counts the binds.
    HRESULT STDMETHODCALLTYPE BindToQuickMaskOfPattern(IPattern* u_pIPattern) override
    {
        boundTo = u_pIPattern;
        ++binds;
        return S_OK;
    }
    IPattern* boundTo = nullptr;
    int binds = 0;
    HRESULT STDMETHODCALLTYPE GetUpdateRect(ICoordPair* u_pCorner1, ICoordPair* u_pCorner2,
                                            _EUpdateMode* u_peUpdateMode) override;

    _EUpdateMode mode = UpdateMode_None;
    int calls = 0;
    virtual ~FakeQuickMaskMgr() = default;

private:
    FwLiveObject live_;
};

class FakeScreenOwner : public CComObjectRootEx<CComSingleThreadModel>, public ITDErrorImpl,
                        public IObservingImpl<FakeScreenOwner> {
public:
    BEGIN_COM_MAP(FakeScreenOwner)
    COM_INTERFACE_ENTRY(IObserving)
    COM_INTERFACE_ENTRY(IObserverSink)
    COM_INTERFACE_ENTRY(ITDError)
    END_COM_MAP()

    static CComPtr<FakeScreenOwner> Make();

    // Refused with E_FAIL and a record of 4350 while `refuseAdd` is set.
    HRESULT STDMETHODCALLTYPE AddObserver(IObserverSink* u_pObserverToAdd) override;
    HRESULT STDMETHODCALLTYPE InformedAction(ULONG, _EObserverEvent, void*, int) override { return S_OK; }

    bool refuseAdd = false;
    virtual ~FakeScreenOwner() = default;

private:
    FwLiveObject live_;
};
