// The masks of a design (ScreenInfoUnit, class MaskInfoHeader): IMaskInfoHeader works on the list
// of up to 24 masks as a whole (counts, add, remove, look-ups, display sequence, copy, clone, the
// current ordinary mask); IMaskInfo names one mask by its number in the list (0 .. count - 1) and
// reads or sets its properties, draws a polygon into its image model and keeps its 59 x 59
// overview. A mask is an ordinary mask when its package number is -1, else the alpha mask of that
// package. Arrays and strings handed out are the caller's to free (CoTaskMemFree,
// SysFreeString). Every method returns S_OK, or E_FAIL with the object's ITDError record; a mask
// number that names no mask records 4286. Declarations only.
//
// Threads: the header is apartment-threaded and called on the thread of the pattern's apartment.
#pragma once

#include "Defines/TypeLibEnums.h"
#include "Defines/TypeLibIids.h"
#include "Includes/OmbraItf.h"
#include "platform/com/BStr.h"
#include "platform/com/Guid.h"
#include "platform/com/Unknown.h"
#include "platform/win32/WinTypes.h"

struct IPattern;
struct IColorInfo;
struct ICoordPolygon;

DEFINE_GUID_TEXT(CLSID_MaskInfoHeader, "23472357-A950-451F-919C-58A8D8608613");

// Error numbers of the mask info header.
constexpr int MASKINFO_E_NOMASK = 4286;     // the number names no mask, or the mask has no model
constexpr int MASKINFO_E_NAMEUSED = 4290;   // another mask has the name
constexpr int MASKINFO_E_TOOMANY = 4292;    // the list already holds 24 masks

// The bytes of a mask overview: 59 rows of 59 pixels.
constexpr int kMaskOverviewSide = 59;
constexpr int kMaskOverviewBytes = kMaskOverviewSide * kMaskOverviewSide;

struct IMaskInfoHeader : public IUnknown {
    // Slot 3: the numbers of ordinary masks and of alpha masks.
    virtual HRESULT STDMETHODCALLTYPE GetNrOfMasks(USHORT* u_pusNrOfOrdinaryMasks, USHORT* u_pusNrOfAlphaMasks) = 0;
    // Slot 4: the number of ordinary masks and, when there is one, a new array of their numbers
    // in list order; with none the array pointer is left as it was.
    virtual HRESULT STDMETHODCALLTYPE GetNrOfOrdinaryMasks(USHORT* u_pusNrOfMasks, USHORT** u_ppusSequence) = 0;
    // Slot 5: accepts only the number of masks held (4286 otherwise); creates and deletes none.
    virtual HRESULT STDMETHODCALLTYPE SetNrOfMasks(USHORT u_usNrOfMasks) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetOffsetToFirstMaskInfo(ULONGLONG* u_pui64OffsetToFirstMaskInfo) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetOffsetToFirstMaskInfo(ULONGLONG u_ui64OfffsetToFirstMaskInfo) = 0;
    // Slot 8: appends an ordinary mask on the model of package 0; the 25th fails with 4292.
    virtual HRESULT STDMETHODCALLTYPE AddMask(USHORT u_usModelNr) = 0;
    // Slot 9: removes a mask; the others keep their mask numbers, their sequence closes up.
    virtual HRESULT STDMETHODCALLTYPE RemoveMask(USHORT u_usMaskNr) = 0;
    // Slot 10: redraws the mask's overview from its model through the pattern's repeater.
    virtual HRESULT STDMETHODCALLTYPE UpdateMaskOverview(USHORT u_usMaskNr) = 0;
    // Slot 11: appends copies of every mask to the given (empty) header.
    virtual HRESULT STDMETHODCALLTYPE CopyTo(IMaskInfoHeader* u_pIMaskInfoHeader) = 0;
    // Slot 12: a new header for the pattern and colour info holding copies of every mask.
    virtual HRESULT STDMETHODCALLTYPE Clone(IMaskInfoHeader** u_ppIMaskHeader, IPattern* u_pIPattern,
                                            IColorInfo* u_pIColorInfo) = 0;
    // Slot 13: detaches the header from the pattern and colour info; the masks stay.
    virtual HRESULT STDMETHODCALLTYPE Destroy() = 0;
    // Slot 14: E_NOTIMPL; the header is ended through GetFinalDestroy.
    virtual HRESULT STDMETHODCALLTYPE GetFinalDestroyUnMshld(int* pDestroy) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetFinalDestroy(IFinalDestroy** pDestroy) = 0;
    // Slot 16: the first mask of that name (8-bit bytes compared), else -1.
    virtual HRESULT STDMETHODCALLTYPE GetMaskNr(BSTR u_bstrName, short* u_pshMaskNr) = 0;
    // Slot 17: the first mask of that model and package (an ordinary mask counts as package 0),
    // else -1.
    virtual HRESULT STDMETHODCALLTYPE GetMaskNrFromPosition(USHORT u_usModelNr, USHORT u_usPackageNr,
                                                            short* u_pshMaskNr) = 0;
    // Slot 18: the number of masks and a new array (null for none) whose element s is the first
    // mask with sequence number s (0xFFFF where none has it).
    virtual HRESULT STDMETHODCALLTYPE GetSequence(USHORT* u_pusNrOfMasks, USHORT** u_ppusSequence) = 0;
    // Slot 19: as slot 18, but element i is the sequence number of mask i.
    virtual HRESULT STDMETHODCALLTYPE GetSequenceInverse(USHORT* u_pusNrOfMasks, USHORT** u_ppusSequence) = 0;
    // Slot 20: moves the mask at sequence position old to position new.
    virtual HRESULT STDMETHODCALLTYPE ChangeSequence(USHORT u_usOldPos, USHORT u_usNewPos) = 0;
    // Slot 21: the first mask of the package, else -1.
    virtual HRESULT STDMETHODCALLTYPE GetAlphaMaskNrForPackage(USHORT u_usPackageNr, short* u_pshMaskNr) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCurrentOrdinaryMask(short* u_pshMaskNr) = 0;
    // Slot 23: a mask number, or 0xFFFF for none.
    virtual HRESULT STDMETHODCALLTYPE SetCurrentOrdinaryMask(USHORT u_usMaskNr) = 0;
    // Slot 24: the model of the current ordinary mask, -1 when there is none.
    virtual HRESULT STDMETHODCALLTYPE GetModelNrForCurrentOrdinaryMask(short* u_pshModelNr) = 0;
    // Slot 25: gives the current ordinary mask that model; nothing when there is none.
    virtual HRESULT STDMETHODCALLTYPE SetCurrentOrdinaryMaskOfModelNr(USHORT u_usModelNr) = 0;
};
DEFINE_INTERFACE_IID(IMaskInfoHeader, IIDTEXT_IMaskInfoHeader)

struct IMaskInfo : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetOffsetToNext(USHORT u_usMaskNr, ULONGLONG* u_pui64OffsetToNextMaskInfo) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetOffsetToNext(USHORT u_usMaskNr, ULONGLONG u_ui64OffsetToNextMaskInfo) = 0;
    // Slot 5: sets the display status; the pattern is marked modified, and with u_boUpdate the
    // change is announced.
    virtual HRESULT STDMETHODCALLTYPE SetToggleStatusForMask(USHORT u_usMaskNr, _ESelectStatus u_eToggleStatus,
                                                             char u_boUpdate) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetToggleStatusForMask(USHORT u_usMaskNr, _ESelectStatus* u_peToggleStatus) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetSelectedStatusForMask(USHORT u_usMaskNr, _ESelectStatus u_eToggleStatus) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetSelectedStatusForMask(USHORT u_usMaskNr, _ESelectStatus* u_peToggleStatus) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetImageModelPosition(USHORT u_usMaskNr, short* u_pshModelNr) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetImageModelPosition(USHORT u_usMaskNr, short u_shModelNr) = 0;
    // Slot 11: renames the mask; another mask's name fails with 4290.
    virtual HRESULT STDMETHODCALLTYPE SetName(USHORT u_usMaskNr, BSTR u_strMaskName, char u_boUpdate) = 0;
    // Slot 12: a copy of the mask's name.
    virtual HRESULT STDMETHODCALLTYPE GetName(USHORT u_usMaskNr, BSTR* u_pstrMaskName) = 0;
    virtual HRESULT STDMETHODCALLTYPE IsOrdinaryMask(USHORT u_usMaskNr, char* u_pboOrdinary) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetSequenceNr(USHORT u_usMaskNr, USHORT* u_pusSeqNr) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetSequenceNr(USHORT u_usMaskNr, USHORT u_usSeqNr) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetPackageNrForAlphaMask(USHORT u_usMaskNr, short* u_pshPackageNr) = 0;
    // Slot 17: makes the mask the alpha mask of the package, renamed "P <number>"; -1 makes it
    // ordinary and keeps its name.
    virtual HRESULT STDMETHODCALLTYPE SetPackageNrForAlphaMask(USHORT u_usMaskNr, short u_shPackageNr) = 0;
    // Slot 18: fills the polygon at (x, y) into the mask's model, with a soft edge of the
    // distance (pixels) when it is not 0.
    virtual HRESULT STDMETHODCALLTYPE SetPolygon(USHORT u_usMaskNr, int u_inX, int u_inY, ICoordPolygon* u_pIPolygon,
                                                 unsigned int u_uiSoftDistance, _ESoftType u_eSoftType,
                                                 int u_inSoftBegin, int u_inSoftEnd, _EBodyType u_eCursorType,
                                                 _EPolygonMaskDirection u_eDirection, unsigned int u_uiInternalColor,
                                                 char u_boExternalColor, unsigned int u_uiExternalColor) = 0;
    // Slot 19: copies the 3481 overview bytes into the caller's buffer.
    virtual HRESULT STDMETHODCALLTYPE GetMaskOverview(USHORT u_usMaskNr, unsigned char* u_ppucMaskOverview) = 0;
    // Slot 20: copies 3481 bytes into the overview.
    virtual HRESULT STDMETHODCALLTYPE SetMaskOverview(USHORT u_usMaskNr, unsigned char* u_pucMaskOverview) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetSoftDistance(USHORT u_usMaskNr, double u_dbSoftDistance) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetSoftDistance(USHORT u_usMaskNr, double* u_pdbSoftDistance) = 0;
};
DEFINE_INTERFACE_IID(IMaskInfo, IIDTEXT_IMaskInfo)
