// CColorwayHeader, the class ColorwayHeader: one colourway of a design (see
// Includes/ColorwayItf.h). Colour i (i below the colour count) is the colour of screen i, the last
// one the blotch (ground) colour; each is an owned CColorwayColor record with its base colour.
// The sequence array gives, per print position, the index of the colour printed there; every
// operation that changes the sequence keeps, for each position p below the colour count, the
// record of colour sequence[p] at sequence number p (SetSequenceNr and SetNumberOfScreens change
// one side only and leave that to their caller). Both arrays hold 66 entries; a colourway has at
// most 65 colours (64 screens and the blotch).
//
// The object is a tagged record (main ID 0x4258 with the length flag, sub ID 10, version 101)
// whose colour records, each followed by its base colour and spectrum, follow its body:
//
//   with the length flag (current layout), 99 + 2L bytes:
//     0  name, 10 UTF-16 units      20  int32 L                 24  description, L UTF-16 units
//     then uint16 status, int32 property bits, uint16 blotch, int32 calculation property,
//     substrate 10, process 6, group 6 UTF-16 units, uint16 colour count,
//     uint64 first colour position, uint64 next colourway position, uint8 lock (version > 100)
//   without it (older layout), 114 bytes:
//     name 10 chars, description 60 chars, uint16 status, int32 property bits, uint16 blotch,
//     int32 calculation property, substrate 10, process 6, group 6 chars, uint16 colour count,
//     uint32 first colour position, uint32 next colourway position
// Every number in the archive's byte order; 8-bit text fields are Windows-1252. The blotch field
// is non-zero exactly when the blotch flag is set.
//
// Apartment-threaded; no lock. Created by CLSID with a ColorwayHeaderCreateInfo and ended with
// DestroyAndFinalRelease.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "Basic/APP/FileData/ColorInfo/colorwayunit/ColorwayColor.h"
#include "Basic/APP/coreio/TagFileObject.h"
#include "Defines/AtlExt.h"
#include "Defines/FinalDestroy.h"
#include "Defines/ObserverItf.h"
#include "Defines/TypeLibModules.h"
#include "Includes/ColorInfoItf.h"
#include "Includes/ColorwayItf.h"
#include "Includes/PatternItf.h"
#include "Includes/TagObjectImpl.h"
#include "Includes/TDErrorImpl.h"
#include "platform/com/AtlCom.h"

class ATL_NO_VTABLE CColorwayHeader : public CComObjectRootEx<CComSingleThreadModel>,
                                      public CComCoClass<CColorwayHeader, &CLSID_ColorwayHeader>,
                                      public CTagFileObject,
                                      public ITDErrorImpl,
                                      public IColorwayHeader,
                                      public IColorwayColor,
                                      public IOmbraCreate,
                                      public ITagObjectImpl<CColorwayHeader>,
                                      public IObservingImpl<CColorwayHeader>,
                                      public IFinalDestroyImpl<CColorwayHeader> {
public:
    DECLARE_REGISTRY(CColorwayHeader, "ColorwayUnit.ColorwayHeader.1", "ColorwayUnit.ColorwayHeader",
                     "ColorwayHeader Class", THREADFLAGS_APARTMENT)
    DECLARE_FINAL_DESTROY(CColorwayHeader)
    BEGIN_COM_MAP(CColorwayHeader)
    COM_INTERFACE_ENTRY(IColorwayHeader)
    COM_INTERFACE_ENTRY(IColorwayColor)
    COM_INTERFACE_ENTRY(IOmbraCreate)
    COM_INTERFACE_ENTRY(ITagObject)
    COM_INTERFACE_ENTRY(IObserving)
    COM_INTERFACE_ENTRY(IObserverSink)
    COM_INTERFACE_ENTRY(ITDError)
    COM_INTERFACE_ENTRY(IFinalDestroy)
    END_COM_MAP()

    static constexpr int16_t kMainID = 0x4258;
    static constexpr int16_t kSubID = 10;
    static constexpr int16_t kVersion = 101;
    static constexpr int16_t kColorSubID = 50;
    static constexpr int16_t kColorVersion = 101;
    static constexpr size_t kSlots = 66;
    static constexpr uint16_t kMaxColors = 65;
    static constexpr uint64_t kCurrentFixedBytes = 99;
    static constexpr uint64_t kOlderBytes = 114;

    CColorwayHeader();
    ~CColorwayHeader() override;

    // The blotch colour, sequence [0], the default name and kitchen texts.
    HRESULT OwnFinalConstruct();
    const char* GetDestructionWarning() const override
    {
        return "Warning: One or more outstanding reference during ColorwayHeader destruction !";
    }

    // ---- IOmbraCreate
    HRESULT STDMETHODCALLTYPE Create(BYTE* u_pbyCreateInfo, unsigned int u_uiBytes) override;

    // ---- IColorwayHeader
    HRESULT STDMETHODCALLTYPE CopyTo(IColorwayHeader* u_pIColorwayHeader) override;
    HRESULT STDMETHODCALLTYPE Clone(IColorwayHeader** u_ppIColorwayHeader, IPattern* u_pIPattern,
                                    IColorInfo* u_pIColorInfo) override;
    HRESULT STDMETHODCALLTYPE AddScreen(IBaseColor* u_pIBaseColor) override;
    HRESULT STDMETHODCALLTYPE RemoveScreen(USHORT u_usScreenNr) override;
    HRESULT STDMETHODCALLTYPE ChangeSequence(USHORT u_usOldPos, USHORT u_usNewPos, char u_boUpdate) override;
    HRESULT STDMETHODCALLTYPE GetSequence(USHORT u_usPackageNr, USHORT* u_pusNrOfScreens, USHORT** u_ppusSequence,
                                          char u_boBlotch) override;
    HRESULT STDMETHODCALLTYPE GetSequenceInverse(USHORT u_usPackageNr, USHORT* u_pusNrOfScreens,
                                                 USHORT** u_ppusSequence, char u_boBlotch) override;
    HRESULT STDMETHODCALLTYPE SetSequence(USHORT u_usNrOfScreens, USHORT* u_pusSequence) override;
    HRESULT STDMETHODCALLTYPE SetSequenceInverse(USHORT u_usNrOfScreens, USHORT* u_pusSequence) override;
    HRESULT STDMETHODCALLTYPE SetNumberOfScreens(USHORT u_usNrOfScreens) override;
    HRESULT STDMETHODCALLTYPE GetBlotch(char* u_pboBlotch) override;
    HRESULT STDMETHODCALLTYPE SetBlotch(char u_boBlotch, char u_boUpdate) override;
    HRESULT STDMETHODCALLTYPE GetOffsetToNextColorway(ULONGLONG* u_pui64Offset) override;
    HRESULT STDMETHODCALLTYPE SetOffsetToNextColorway(ULONGLONG u_ui64Offset) override;
    HRESULT STDMETHODCALLTYPE SetName(BSTR u_bstrName) override;
    HRESULT STDMETHODCALLTYPE GetName(BSTR* u_pbstrName) override;
    HRESULT STDMETHODCALLTYPE SetDescription(BSTR u_bstrDescription) override;
    HRESULT STDMETHODCALLTYPE GetDescription(BSTR* u_pbstrDescription) override;
    HRESULT STDMETHODCALLTYPE SetProperty(_EColorwayProperty u_eProperty, char u_boSendEvent) override;
    HRESULT STDMETHODCALLTYPE GetProperty(_EColorwayProperty* u_peProperty) override;
    HRESULT STDMETHODCALLTYPE SetCalculationProperty(int u_inCalculationProperty) override;
    HRESULT STDMETHODCALLTYPE GetCalculationProperty(int* u_pinCalculationProperty) override;
    HRESULT STDMETHODCALLTYPE ResetProperty(_EColorwayProperty u_eProperty, char u_boSendEvent) override;
    HRESULT STDMETHODCALLTYPE CheckProperty(char* u_pboCheck, _EColorwayProperty u_eProperty) override;
    HRESULT STDMETHODCALLTYPE SetStatus(_EColorwayStatus u_eStatus) override;
    HRESULT STDMETHODCALLTYPE GetStatus(_EColorwayStatus* u_peStatus) override;
    HRESULT STDMETHODCALLTYPE SetKitchen(_KitchenKey u_structKitchen) override;
    HRESULT STDMETHODCALLTYPE GetKitchen(_KitchenKey* u_pstructKitchen) override;
    HRESULT STDMETHODCALLTYPE Destroy() override;
    HRESULT STDMETHODCALLTYPE GetFinalDestroyUnMshld(int* u_pinFinalDestroy) override;
    HRESULT STDMETHODCALLTYPE GetFinalDestroy(IFinalDestroy** u_ppIFinalDestroy) override;
    HRESULT STDMETHODCALLTYPE SetColorwayNr(USHORT u_usColorwayNr) override;
    HRESULT STDMETHODCALLTYPE GetColorwayNr(USHORT* u_pusColorwayNr) override;
    HRESULT STDMETHODCALLTYPE GetNrOfScreens(USHORT* u_pusNrOfScreens, char* u_pboBlotch) override;
    HRESULT STDMETHODCALLTYPE SetLockColorway(char u_boLocked) override;
    HRESULT STDMETHODCALLTYPE GetLockColorway(char* u_pboLocked) override;

    // ---- IColorwayColor
    HRESULT STDMETHODCALLTYPE GetColor(USHORT u_usScreenNr, IBaseColor** u_ppIBaseColor) override;
    HRESULT STDMETHODCALLTYPE SetColor(USHORT u_usScreenNr, IBaseColor* u_pIBaseColor) override;
    HRESULT STDMETHODCALLTYPE CopyColorFrom(USHORT u_usScreenNr, IBaseColor* u_pIBaseColor) override;
    HRESULT STDMETHODCALLTYPE CopyColorTo(USHORT u_usScreenNr, IBaseColor** u_ppIBaseColor) override;
    HRESULT STDMETHODCALLTYPE GetSequenceNr(USHORT u_usScreenNr, USHORT* u_pusSequenceNr) override;
    HRESULT STDMETHODCALLTYPE SetSequenceNr(USHORT u_usScreenNr, USHORT u_usSequenceNr) override;
    HRESULT STDMETHODCALLTYPE GetXYZColor(USHORT u_usScreenNr, float* u_pflX, float* u_pflY, float* u_pflZ) override;
    HRESULT STDMETHODCALLTYPE GetColorKey(USHORT u_usScreenNr, _ColorKey* u_pColorKey) override;
    HRESULT STDMETHODCALLTYPE SetColorKey(USHORT u_usScreenNr, _ColorKey u_ColorKey) override;
    HRESULT STDMETHODCALLTYPE AddScreenToPackage(USHORT u_usScreenNr, USHORT u_usPackageNr) override;
    HRESULT STDMETHODCALLTYPE RemoveScreenFromPackage(USHORT u_usScreenNr, USHORT u_usPackageNr) override;
    HRESULT STDMETHODCALLTYPE GetScreenProperties(USHORT u_usScreenNr, USHORT* u_pusNrOfPackages,
                                                  _UIModelProperties** u_ppstructUIPictureProp) override;
    HRESULT STDMETHODCALLTYPE SetScreenProperties(USHORT u_usScreenNr, USHORT u_usNrOfPackages,
                                                  _UIModelProperties* u_pstructUIPictureProp) override;
    HRESULT STDMETHODCALLTYPE SetToggleStatusForScreen(USHORT u_usScreenNr, USHORT u_usPackageNr,
                                                       _ESelectStatus u_eToggleStatus, char u_boUpdate,
                                                       char* u_pboFound) override;
    HRESULT STDMETHODCALLTYPE GetToggleStatusForScreen(USHORT u_usScreenNr, USHORT u_usPackageNr,
                                                       _ESelectStatus* u_peToggleStatus, char* u_pboFound) override;
    HRESULT STDMETHODCALLTYPE SetSelectedStatusForScreen(USHORT u_usScreenNr, USHORT u_usPackageNr,
                                                         _ESelectStatus u_eSelectedStatus, char* u_pboFound) override;
    HRESULT STDMETHODCALLTYPE GetSelectedStatusForScreen(USHORT u_usScreenNr, USHORT u_usPackageNr,
                                                         _ESelectStatus* u_peSelectedStatus, char* u_pboFound) override;
    HRESULT STDMETHODCALLTYPE ReplacePackageNr(USHORT u_usScreenNr, USHORT u_usOldPackageNr,
                                               USHORT u_usNewPackageNr) override;

    // ---- IObserverSink
    HRESULT STDMETHODCALLTYPE InformedAction(ULONG u_ulInfoSource, _EObserverEvent u_eReason, void* u_pvData,
                                             int u_inDataSize) override;

    // ---- the record
    uint64_t GetSavedBytes() override;
    uint64_t GetDeepSavedBytes() override;
    // Sets or clears the length flag here and in every colour record; clearing also gives the
    // records version 100.
    void UpdateMainID(int16_t on) override;
    void SaveAsTagObj(CBinFileArchiver* archive) override;
    void LoadAsTagObj(CBinFileArchiver* archive) override;

private:
    using Colors = std::array<std::unique_ptr<CColorwayColor>, kSlots>;
    using Sequence = std::array<uint16_t, kSlots>;

    // The record of colour i; 4280 for an index at or above the colour count (or an empty slot).
    CColorwayColor& Colour(unsigned i) const;
    // 4309 while the colourway is locked.
    void RefuseWhenLocked() const;
    // Gives every record its position in the sequence array as its sequence number.
    void NumberFromSequence();
    // Rebuilds the sequence array from the records' sequence numbers.
    void SequenceFromNumbers();
    // The full sequence of a package, entries 0xFFFF where a position holds no screen of it.
    std::vector<uint16_t> SequenceOfPackage(USHORT package, bool withBlotch);
    // Copies `values` into task-allocator memory for the caller (none for an empty list).
    static void HandOut(const std::vector<uint16_t>& values, USHORT* count, USHORT** out);

    // Pattern calls; nothing while the colourway holds no pattern.
    void InformPattern(_EObserverEvent reason, void* data = nullptr, int size = 0);
    template <class Call>
    void CallPattern(Call&& call)
    {
        if (m_pPattern)
            ThrowIfFailed(call(m_pPattern.p), m_pPattern);
    }

    void CopyInto(IColorwayHeader* target);
    void SaveCurrent(CBinFileArchiver* archive, uint16_t blotch);
    void SaveOlder(CBinFileArchiver* archive, uint16_t blotch, bool* warned);
    // Shows warning 3 when a text field could not be converted (a log line without a text
    // manager).
    static void WarnTextField();

    USHORT m_usColorwayNr = 0;
    CComPtr<IPattern> m_pPattern;
    CComPtr<IColorInfo> m_pColorInfo;
    Sequence m_sequence{};
    Colors m_colors;
    _EColorwayStatus m_eStatus = cInDevelopment;
    COmbraBSTR m_bstrSubstrate;
    COmbraBSTR m_bstrProcess;
    COmbraBSTR m_bstrGroup;
    uint16_t m_usColorCount = 1;
    COmbraBSTR m_bstrName;
    COmbraBSTR m_bstrDescription;
    bool m_boBlotch = false;
    int32_t m_inProperty = CWP_Prepainted;
    int32_t m_inCalculationProperty = 0;
    uint64_t m_ui64FirstColor = 0;
    uint64_t m_ui64NextColorway = 0;
    bool m_boLocked = false;
};
