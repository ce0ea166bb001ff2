// CColorInfo, the class ColorInfo: the colour table of one design (see Includes/ColorInfoItf.h).
// Made by the pattern with a ColorInfoCreateInfo, it observes the pattern and creates, in this
// order, its screen info header, its mask info header and colourway header 0, each by CLSID over
// {pattern, this colour info}; it holds one reference to each and to the pattern. Its record is
// main ID 0x40C8, sub ID 0, version 101.
//
// ColorInfo.cpp holds creation, copying and ending, ColorInfoRecord.cpp the record and its
// sub-records, ColorInfoModes.cpp the picture entries and the colour-info mode, and
// ColorInfoEdit.cpp the editing of screens, masks and colourways.
//
// Lifetime: five self-references until IFinalDestroy::FinalDestroy (Defines/FinalDestroy.h).
// Apartment-threaded; no lock.
#pragma once

#include <cstdint>
#include <vector>

#include "Basic/APP/coreio/TagFileObject.h"
#include "Defines/AtlExt.h"
#include "Defines/FinalDestroy.h"
#include "Defines/ObserverItf.h"
#include "Defines/TypeLibRecords.h"
#include "Includes/ColorInfoItf.h"
#include "Includes/ColorwayItf.h"
#include "Includes/ImageModelItf.h"
#include "Includes/MaskInfoItf.h"
#include "Includes/PatternItf.h"
#include "Includes/ScreenInfoItf.h"
#include "Includes/TagObjectImpl.h"
#include "Includes/TDErrorImpl.h"
#include "platform/com/AtlCom.h"

class ATL_NO_VTABLE CColorInfo : public CComObjectRootEx<CComSingleThreadModel>,
                                 public CComCoClass<CColorInfo, &CLSID_ColorInfo>,
                                 public IFinalDestroyImpl<CColorInfo>,
                                 public IObservingImpl<CColorInfo>,
                                 public ITDErrorImpl,
                                 public IOmbraCreate,
                                 public CTagFileObject,
                                 public ITagObjectImpl<CColorInfo>,
                                 public IColorInfo {
public:
    DECLARE_REGISTRY(CColorInfo, "ColorInfoUnit.ColorInfo.1", "ColorInfoUnit.ColorInfo", "ColorInfo Class",
                     THREADFLAGS_APARTMENT)
    DECLARE_FINAL_DESTROY(CColorInfo)
    BEGIN_COM_MAP(CColorInfo)
    COM_INTERFACE_ENTRY(IOmbraCreate)
    COM_INTERFACE_ENTRY(IColorInfo)
    COM_INTERFACE_ENTRY(ITagObject)
    COM_INTERFACE_ENTRY(ITDError)
    COM_INTERFACE_ENTRY(IObserverSink)
    COM_INTERFACE_ENTRY(IObserving)
    COM_INTERFACE_ENTRY(IFinalDestroy)
    END_COM_MAP()

    static constexpr int16_t kMainID = 0x40C8;
    static constexpr int16_t kVersion = 101;

    CColorInfo();
    // Releases the sub-objects and the pattern still held.
    ~CColorInfo() override;

    // ---- IOmbraCreate: a ColorInfoCreateInfo
    HRESULT STDMETHODCALLTYPE Create(BYTE* u_pbyCreateInfo, unsigned int uiBytes) override;
    // ---- IObserverSink
    HRESULT STDMETHODCALLTYPE InformedAction(ULONG u_ulInfoSource, _EObserverEvent u_eReason, void* u_pvData,
                                             int u_inDataSize) override;

    // ---- the record: main ID 0x40C8 with the colour info's body, then its sub-records
    void SaveAsTagObj(CBinFileArchiver* archive) override;
    void LoadAsTagObj(CBinFileArchiver* archive) override;
    uint64_t GetSavedBytes() override;
    uint64_t GetDeepSavedBytes() override;
    // Gives every sub-object the same length choice.
    void UpdateMainID(int16_t on) override;

    // ---- IColorInfo
    HRESULT STDMETHODCALLTYPE GetScreenInfoHeader(IScreenInfoHeader** u_ppIScreenInfoHeader) override;
    HRESULT STDMETHODCALLTYPE GetColorwayHeader(USHORT u_usColorwayNr, IColorwayHeader** u_ppIColorwayHeader) override;
    HRESULT STDMETHODCALLTYPE GetCurrentColorway(USHORT* u_pusCurrentColorway) override;
    HRESULT STDMETHODCALLTYPE GetNumberOfColorways(USHORT* u_pusNrOfColorways) override;
    HRESULT STDMETHODCALLTYPE GetMaskInfoHeader(IMaskInfoHeader** u_ppIMaskInfoHeader) override;
    HRESULT STDMETHODCALLTYPE GetFinalDestroyUnMshld(int* u_pinFinalDestroy) override;
    HRESULT STDMETHODCALLTYPE GetFinalDestroy(IFinalDestroy** u_ppIFinalDestroy) override;

    HRESULT STDMETHODCALLTYPE SetColorwayHeader(USHORT, IColorwayHeader*) override;
    HRESULT STDMETHODCALLTYPE GetColorwayNumber(BSTR, USHORT*) override;
    HRESULT STDMETHODCALLTYPE SetCurrentColorway(USHORT, char) override;
    HRESULT STDMETHODCALLTYPE AddScreen(_EHalftoneMode, IBaseColor*, unsigned int, USHORT, char, USHORT, int, char,
                                        char) override;
    HRESULT STDMETHODCALLTYPE AddScreenAndForceCompressMode(_EHalftoneMode, IBaseColor*, unsigned int, USHORT, char,
                                                            USHORT, int, char, char, _ECompressMode) override;
    HRESULT STDMETHODCALLTYPE RemoveScreen(USHORT, USHORT) override;
    HRESULT STDMETHODCALLTYPE CopyScreen(USHORT, USHORT) override;
    HRESULT STDMETHODCALLTYPE AddMask(char, _EModelType, unsigned int, short) override;
    HRESULT STDMETHODCALLTYPE RemoveMask(USHORT) override;
    HRESULT STDMETHODCALLTYPE RemoveAlphaMaskButNotModel(USHORT) override;
    HRESULT STDMETHODCALLTYPE GetNumberOfScreens(USHORT, USHORT*) override;
    HRESULT STDMETHODCALLTYPE GetNumberOfMasks(USHORT*) override;
    HRESULT STDMETHODCALLTYPE SetNumberOfMasks(USHORT) override;
    HRESULT STDMETHODCALLTYPE CopyTo(IColorInfo*) override;
    HRESULT STDMETHODCALLTYPE Clone(IColorInfo**, IPattern*) override;
    HRESULT STDMETHODCALLTYPE Destroy() override;
    HRESULT STDMETHODCALLTYPE SetNumberOfColorways(USHORT) override;
    HRESULT STDMETHODCALLTYPE SetNumberOfScreens(USHORT) override;
    HRESULT STDMETHODCALLTYPE SetColor(USHORT, IBaseColor*) override;
    HRESULT STDMETHODCALLTYPE AddColorway(BSTR) override;
    HRESULT STDMETHODCALLTYPE DuplicateColorway(USHORT) override;
    HRESULT STDMETHODCALLTYPE RemoveColorway(USHORT) override;
    HRESULT STDMETHODCALLTYPE IsSameBaseColor(USHORT, unsigned int, char*) override;
    HRESULT STDMETHODCALLTYPE GetColorInfoMode(_EColorInfoMode*) override;
    HRESULT STDMETHODCALLTYPE SetColorInfoMode(_EColorInfoMode) override;
    HRESULT STDMETHODCALLTYPE ChangeSequence(USHORT, USHORT, char) override;
    HRESULT STDMETHODCALLTYPE SetColorForColorwayNr(USHORT, IBaseColor*, USHORT) override;
    HRESULT STDMETHODCALLTYPE AddPictureProperties(_UIModelProperties) override;
    HRESULT STDMETHODCALLTYPE RemovePicture(USHORT, char) override;
    HRESULT STDMETHODCALLTYPE GetPictureProperties(USHORT*, _UIModelProperties**) override;
    HRESULT STDMETHODCALLTYPE SetPictureProperties(USHORT, _UIModelProperties*) override;
    HRESULT STDMETHODCALLTYPE SetToggleStatusForPicture(USHORT, _ESelectStatus, char, char*) override;
    HRESULT STDMETHODCALLTYPE GetToggleStatusForPicture(USHORT, _ESelectStatus*, char*) override;
    HRESULT STDMETHODCALLTYPE SetSelectedStatusForPicture(USHORT, _ESelectStatus, char, char*) override;
    HRESULT STDMETHODCALLTYPE GetSelectedStatusForPicture(USHORT, _ESelectStatus*, char*) override;
    HRESULT STDMETHODCALLTYPE GetDeletedColors(USHORT*, USHORT**, USHORT**) override;
    HRESULT STDMETHODCALLTYPE SetEngravingMode(char) override;
    HRESULT STDMETHODCALLTYPE GetEngravingMode(char*) override;
    HRESULT STDMETHODCALLTYPE ChangeColorwaySequence(USHORT, USHORT, char) override;
    HRESULT STDMETHODCALLTYPE ImportColorwayFromPattern(IPattern*, BSTR) override;

private:
    // A saved picture or screen state, kept while a mode is away.
    struct SavedModelStatus {
        USHORT usPackageNr;
        int32_t inKind;  // 2 the package's picture, 0 a screen
        USHORT usScreenNr;
        _ESelectStatus eStatus;
    };
    enum class StateKind { Selected, Toggle };

    // ---- helpers (each throws COmbraException)
    IPattern* Pattern();
    IColorwayHeader* Colorway(USHORT nr);
    CComPtr<IColorwayColor> ColorwayColor(USHORT nr);
    CComPtr<IScreenInfo> ScreenInfo();
    CComPtr<IMaskInfo> MaskInfo();
    CComPtr<IImageModelContainer> Container(USHORT package);
    void BeforeChange();
    void PatternNotify(_EObserverEvent reason, const void* data, int size);
    void Notify(_EObserverEvent reason, const void* data, int size);
    bool UseCompression();
    // Hands every screen (or the one screen) its base colour of the current colourway.
    void UpdateScreenColors(int screen = -1);
    // Every colourway from `from` on carries its index as its number.
    void RenumberColorways(USHORT from);
    // Ends the colourway header in entry nr and empties the entry.
    void EndColorway(USHORT nr);
    void EndSubObjects();
    HRESULT AddScreenImpl(_EHalftoneMode h, IBaseColor* c, unsigned int f, USHORT p, char i, USHORT s, int q, char m,
                          char b, _ECompressMode k);
    CComPtr<IColorwayHeader> CloneAppend(USHORT from);

    // ---- picture entries and modes (ColorInfoModes.cpp)
    _UIModelProperties* Picture(USHORT package);
    // The states of screen j in package i of the current colourway; false when not known.
    bool ScreenState(IColorwayColor* colour, StateKind kind, USHORT screen, USHORT package, _ESelectStatus* out);
    void SaveStates(StateKind kind, std::vector<SavedModelStatus>& into);
    void RestoreSelections();
    void RestoreVisibilities();
    void ApplyModeToPackage(USHORT package, int32_t mode);
    void SetOrdinaryMasksOff();
    void SendMultipleSelect(USHORT package);
    void SelectPicture(USHORT package, _ESelectStatus status, char update);
    void TogglePicture(USHORT package, _ESelectStatus status, char update);
    void SelectScreen(USHORT package, USHORT screen, _ESelectStatus status, char update);

    // ---- record (ColorInfoRecord.cpp)
    void SaveCurrentBody(CBinFileArchiver* archive);
    void SaveOlderBody(CBinFileArchiver* archive);
    template <class Itf>
    void SetLengthFlag(Itf* sub);

    CComPtr<IPattern> m_pPattern;
    USHORT m_usNrOfScreens = 0;
    USHORT m_usNrOfMasks = 0;
    USHORT m_usNrOfColorways = 1;
    USHORT m_usCurrentColorway = 0;
    USHORT m_usLegacyWord = 0;
    uint64_t m_ui64ScreenInfoHeaderOffset = 0;
    uint64_t m_ui64FirstColorwayOffset = 0;
    uint64_t m_ui64MaskInfoHeaderOffset = 0;
    CComPtr<IScreenInfoHeader> m_pScreenInfoHeader;
    CComPtr<IMaskInfoHeader> m_pMaskInfoHeader;
    CComPtrArray<IColorwayHeader> m_colorways;
    _EColorInfoMode m_eColorInfoMode = ColorInfoMode_Plugin;
    char m_boEngravingMode = 1;
    std::vector<_UIModelProperties> m_pictureProperties;
    std::vector<SavedModelStatus> m_savedSelections;
    std::vector<SavedModelStatus> m_savedVisibilities;
    // The deep lengths of the colourways, worked out once per save.
    std::vector<uint64_t> m_colorwayDeepBytes;
};
