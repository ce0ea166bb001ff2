// CMaskInfoHeader, the class MaskInfoHeader: the masks of a design (see Includes/MaskInfoItf.h).
// It holds up to 24 masks (CMaskInfo) in 26 slots and owns them. Create connects it to its
// pattern and colour info, which it observes; their destruction or Destroy disconnects it. Its
// events go out through the pattern's IObserving.
//
// Record (main ID 0x42C6, sub ID 0, version 101), body in the archive's byte order:
//   u16 number of masks
//   position of the first mask record: u64 with bit 14 of the main ID set, else u32
//   i16 current ordinary mask (from version 101 on)
// 12 bytes with bit 14, 8 without. The mask records (sub ID 0x14) follow the body one after
// another, each holding the absolute position of the next (0 in the last).
//
// SetPolygon fills a polygon into a mask's model through the MaskDraw components and, for a soft
// edge, applies a soft kernel around every outline pixel that the line walker reports to this
// header's IPolygonLineSink. The kernel's window of model lines is held expanded while it stays
// in the window and written back once when it leaves and at the end. The drawing state is the
// header's, so one header draws one polygon at a time.
//
// Lifetime: five self-references until IFinalDestroy::FinalDestroy (Defines/FinalDestroy.h).
// Apartment-threaded; no lock.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Basic/APP/FileData/ColorInfo/screeninfounit/MaskInfo.h"
#include "Basic/APP/lines/LineDataItf.h"
#include "Basic/APP/coreio/TagFileObject.h"
#include "Defines/AtlExt.h"
#include "Defines/FinalDestroy.h"
#include "Defines/ObserverItf.h"
#include "Includes/ColorInfoItf.h"
#include "Includes/MaskInfoItf.h"
#include "Includes/PatternItf.h"
#include "Includes/ProgressHelper.h"
#include "Includes/ScreenInfoItf.h"
#include "Includes/TagObjectImpl.h"
#include "Includes/ImageModelItf.h"
#include "Includes/TDErrorImpl.h"
#include "platform/com/AtlCom.h"
#include "platform/maskdraw/MaskDrawItf.h"

class ATL_NO_VTABLE CMaskInfoHeader : public CComObjectRootEx<CComSingleThreadModel>,
                                      public CComCoClass<CMaskInfoHeader, &CLSID_MaskInfoHeader>,
                                      public IFinalDestroyImpl<CMaskInfoHeader>,
                                      public IObservingImpl<CMaskInfoHeader>,
                                      public IOmbraCreate,
                                      public ITDErrorImpl,
                                      public IMaskInfoHeader,
                                      public IMaskInfo,
                                      public ITagObjectImpl<CMaskInfoHeader>,
                                      public CTagFileObject,
                                      public IPolygonLineSink {
public:
    DECLARE_REGISTRY(CMaskInfoHeader, "ScreenInfoUnit.MaskInfoHeader.1", "ScreenInfoUnit.MaskInfoHeader",
                     "MaskInfoHeader Class", THREADFLAGS_APARTMENT)
    DECLARE_FINAL_DESTROY(CMaskInfoHeader)
    BEGIN_COM_MAP(CMaskInfoHeader)
    COM_INTERFACE_ENTRY(IMaskInfoHeader)
    COM_INTERFACE_ENTRY(ITDError)
    COM_INTERFACE_ENTRY(IObserverSink)
    COM_INTERFACE_ENTRY(IObserving)
    COM_INTERFACE_ENTRY(IOmbraCreate)
    COM_INTERFACE_ENTRY(IMaskInfo)
    COM_INTERFACE_ENTRY(ITagObject)
    COM_INTERFACE_ENTRY(IPolygonLineSink)
    COM_INTERFACE_ENTRY(IFinalDestroy)
    END_COM_MAP()

    static constexpr int16_t kMainID = 0x42C6;
    static constexpr int16_t kVersion = 101;
    static constexpr int kSlots = 26;
    static constexpr unsigned short kMaxMasks = 24;
    static constexpr uint64_t kLongBytes = 12;
    static constexpr uint64_t kOlderBytes = 8;

    CMaskInfoHeader();
    ~CMaskInfoHeader() override;

    // Allocates the 26 empty mask slots; E_OUTOFMEMORY when that fails.
    HRESULT OwnFinalConstruct();
    // Deletes every mask and lets go of the progress service.
    void FinalRelease();
    const char* GetDestructionWarning() const override
    {
        return "Warning: One or more outstanding reference during Mask Info Header destruction !";
    }

    // ---- IOmbraCreate: an InfoHeaderCreateInfo
    HRESULT STDMETHODCALLTYPE Create(BYTE* u_pbyCreateInfo, unsigned int uiBytes) override;
    // ---- IObserverSink
    HRESULT STDMETHODCALLTYPE InformedAction(ULONG u_ulInfoSource, _EObserverEvent u_eReason, void* u_pvData,
                                             int u_inDataSize) override;

    // ---- IMaskInfoHeader
    HRESULT STDMETHODCALLTYPE GetNrOfMasks(USHORT* u_pusNrOfOrdinaryMasks, USHORT* u_pusNrOfAlphaMasks) override;
    HRESULT STDMETHODCALLTYPE GetNrOfOrdinaryMasks(USHORT* u_pusNrOfMasks, USHORT** u_ppusSequence) override;
    HRESULT STDMETHODCALLTYPE SetNrOfMasks(USHORT u_usNrOfMasks) override;
    HRESULT STDMETHODCALLTYPE GetOffsetToFirstMaskInfo(ULONGLONG* u_pui64OffsetToFirstMaskInfo) override;
    HRESULT STDMETHODCALLTYPE SetOffsetToFirstMaskInfo(ULONGLONG u_ui64OfffsetToFirstMaskInfo) override;
    HRESULT STDMETHODCALLTYPE AddMask(USHORT u_usModelNr) override;
    HRESULT STDMETHODCALLTYPE RemoveMask(USHORT u_usMaskNr) override;
    HRESULT STDMETHODCALLTYPE UpdateMaskOverview(USHORT u_usMaskNr) override;
    HRESULT STDMETHODCALLTYPE CopyTo(IMaskInfoHeader* u_pIMaskInfoHeader) override;
    HRESULT STDMETHODCALLTYPE Clone(IMaskInfoHeader** u_ppIMaskHeader, IPattern* u_pIPattern,
                                    IColorInfo* u_pIColorInfo) override;
    HRESULT STDMETHODCALLTYPE Destroy() override;
    HRESULT STDMETHODCALLTYPE GetFinalDestroyUnMshld(int* pDestroy) override;
    HRESULT STDMETHODCALLTYPE GetFinalDestroy(IFinalDestroy** pDestroy) override;
    HRESULT STDMETHODCALLTYPE GetMaskNr(BSTR u_bstrName, short* u_pshMaskNr) override;
    HRESULT STDMETHODCALLTYPE GetMaskNrFromPosition(USHORT u_usModelNr, USHORT u_usPackageNr,
                                                    short* u_pshMaskNr) override;
    HRESULT STDMETHODCALLTYPE GetSequence(USHORT* u_pusNrOfMasks, USHORT** u_ppusSequence) override;
    HRESULT STDMETHODCALLTYPE GetSequenceInverse(USHORT* u_pusNrOfMasks, USHORT** u_ppusSequence) override;
    HRESULT STDMETHODCALLTYPE ChangeSequence(USHORT u_usOldPos, USHORT u_usNewPos) override;
    HRESULT STDMETHODCALLTYPE GetAlphaMaskNrForPackage(USHORT u_usPackageNr, short* u_pshMaskNr) override;
    HRESULT STDMETHODCALLTYPE GetCurrentOrdinaryMask(short* u_pshMaskNr) override;
    HRESULT STDMETHODCALLTYPE SetCurrentOrdinaryMask(USHORT u_usMaskNr) override;
    HRESULT STDMETHODCALLTYPE GetModelNrForCurrentOrdinaryMask(short* u_pshModelNr) override;
    HRESULT STDMETHODCALLTYPE SetCurrentOrdinaryMaskOfModelNr(USHORT u_usModelNr) override;

    // ---- IMaskInfo
    HRESULT STDMETHODCALLTYPE GetOffsetToNext(USHORT u_usMaskNr, ULONGLONG* u_pui64OffsetToNextMaskInfo) override;
    HRESULT STDMETHODCALLTYPE SetOffsetToNext(USHORT u_usMaskNr, ULONGLONG u_ui64OffsetToNextMaskInfo) override;
    HRESULT STDMETHODCALLTYPE SetToggleStatusForMask(USHORT u_usMaskNr, _ESelectStatus u_eToggleStatus,
                                                     char u_boUpdate) override;
    HRESULT STDMETHODCALLTYPE GetToggleStatusForMask(USHORT u_usMaskNr, _ESelectStatus* u_peToggleStatus) override;
    HRESULT STDMETHODCALLTYPE SetSelectedStatusForMask(USHORT u_usMaskNr, _ESelectStatus u_eToggleStatus) override;
    HRESULT STDMETHODCALLTYPE GetSelectedStatusForMask(USHORT u_usMaskNr, _ESelectStatus* u_peToggleStatus) override;
    HRESULT STDMETHODCALLTYPE GetImageModelPosition(USHORT u_usMaskNr, short* u_pshModelNr) override;
    HRESULT STDMETHODCALLTYPE SetImageModelPosition(USHORT u_usMaskNr, short u_shModelNr) override;
    HRESULT STDMETHODCALLTYPE SetName(USHORT u_usMaskNr, BSTR u_strMaskName, char u_boUpdate) override;
    HRESULT STDMETHODCALLTYPE GetName(USHORT u_usMaskNr, BSTR* u_pstrMaskName) override;
    HRESULT STDMETHODCALLTYPE IsOrdinaryMask(USHORT u_usMaskNr, char* u_pboOrdinary) override;
    HRESULT STDMETHODCALLTYPE GetSequenceNr(USHORT u_usMaskNr, USHORT* u_pusSeqNr) override;
    HRESULT STDMETHODCALLTYPE SetSequenceNr(USHORT u_usMaskNr, USHORT u_usSeqNr) override;
    HRESULT STDMETHODCALLTYPE GetPackageNrForAlphaMask(USHORT u_usMaskNr, short* u_pshPackageNr) override;
    HRESULT STDMETHODCALLTYPE SetPackageNrForAlphaMask(USHORT u_usMaskNr, short u_shPackageNr) override;
    HRESULT STDMETHODCALLTYPE SetPolygon(USHORT u_usMaskNr, int u_inX, int u_inY, ICoordPolygon* u_pIPolygon,
                                         unsigned int u_uiSoftDistance, _ESoftType u_eSoftType, int u_inSoftBegin,
                                         int u_inSoftEnd, _EBodyType u_eCursorType,
                                         _EPolygonMaskDirection u_eDirection, unsigned int u_uiInternalColor,
                                         char u_boExternalColor, unsigned int u_uiExternalColor) override;
    HRESULT STDMETHODCALLTYPE GetMaskOverview(USHORT u_usMaskNr, unsigned char* u_ppucMaskOverview) override;
    HRESULT STDMETHODCALLTYPE SetMaskOverview(USHORT u_usMaskNr, unsigned char* u_pucMaskOverview) override;
    HRESULT STDMETHODCALLTYPE SetSoftDistance(USHORT u_usMaskNr, double u_dbSoftDistance) override;
    HRESULT STDMETHODCALLTYPE GetSoftDistance(USHORT u_usMaskNr, double* u_pdbSoftDistance) override;

    // ---- IPolygonLineSink (the walker's callback of SetPolygon)
    HRESULT STDMETHODCALLTYPE ProcessLine(int u_inLine, int u_inPosition, int, int, int u_inCut) override;
    char STDMETHODCALLTYPE IsReady() override { return 1; }
    char STDMETHODCALLTYPE StepProgress(int u_inPosition) override;

    // ---- the record
    uint64_t GetDeepSavedBytes() override;
    void SaveAsTagObj(CBinFileArchiver* archive) override;
    void LoadAsTagObj(CBinFileArchiver* archive) override;
    uint64_t GetSavedBytes() override;

private:
    // Runs `body` under the method-body rule (a COmbraException's record kept, out of memory 1,
    // anything else 3).
    template <class Body>
    HRESULT Guarded(int line, Body&& body) noexcept;
    // Runs `body` on mask `nr`; a number not below the number of masks records 4286 first.
    template <class Body>
    HRESULT OnMask(USHORT nr, int line, Body&& body) noexcept;

    CMaskInfo& MaskOrRaise(USHORT nr, int line) const;
    // The connected pattern; 7 after Destroy.
    IPattern* PatternOrRaise(int line) const;
    // Sends an event through the pattern's IObserving, checked.
    void Inform(_EObserverEvent reason, void* data, int size);
    // The current ordinary mask when it names a mask held, else null.
    CMaskInfo* CurrentOrdinaryMask() const;
    // Deletes every mask; the count becomes 0.
    void DeleteMasks() noexcept;

    // One model line of the kernel's window, held expanded until it leaves the window.
    struct HeldLine {
        int line = 0;
        CComPtr<ILineData> data;
        uint8_t* pixels = nullptr;
        int length = 0;
    };
    // The body of SetPolygon once the mask is known.
    void DrawPolygon(CMaskInfo& mask, USHORT maskNr, int x, int y, ICoordPolygon* polygon, unsigned int softDistance,
                     _ESoftType softType, _EBodyType bodyType, char outside, unsigned int outsideValue);
    // Makes the window start at `first`: lines that leave it are written back, new ones read.
    void MoveWindow(int first);
    // Writes every held line back (`write`) or only lets go of them, and empties the window.
    void ReleaseWindow(bool write);

    CComPtr<IPattern> m_pPattern;
    CComPtr<IColorInfo> m_pColorInfo;
    USHORT m_usNrOfMasks = 0;
    uint64_t m_ui64OffsetToFirstMask = 0;
    int16_t m_shCurrentOrdinaryMask = -1;
    // The polygon drawing state.
    std::vector<CComPtr<ILineData>> m_kernelRows;
    std::vector<const uint8_t*> m_kernelPixels;
    std::vector<HeldLine> m_window;
    CComPtr<IImageModel> m_pMaskModel;
    int m_inKernelSize = 0;
    bool m_bWindowStarted = false;
    int m_inLastLine = 0;
    int m_inInnerValue = 255;
    int m_inDesignHeight = 0;
    int m_inDesignWidth = 0;
    int m_eDirection = PolygonMaskDirection_Both;
    int m_inSoftBegin = -1;
    int m_inSoftEnd = -1;
    std::vector<std::unique_ptr<CMaskInfo>> m_masks;
    CProgressHelper m_progress;
};
