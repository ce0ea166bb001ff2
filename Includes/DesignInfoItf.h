// The design annotations of the DesignInfoUnit module: a design's comments (IComments), its
// auto-cut area (IAutoCutTag) and polygon tag (IPolygonTag), its square thumbnail (IOverview),
// an embedded colour profile (ILyrEmbeddedProfile) and the list of embedded plug-in objects
// (ILyrEmbeddedObjList of ILyrEmbeddedObject items). Each class saves and loads itself as one
// tagged record through its ITagObject face. Every method returns an HRESULT; a failure is E_FAIL
// with the object's ITDError record, a null out pointer E_POINTER. Buffers pass raw.
// Declarations only.
//
// Threads: every class is apartment-threaded and takes no lock.
#pragma once

#include "Defines/TypeLibEnums.h"
#include "Defines/TypeLibIids.h"
#include "Defines/TypeLibRecords.h"
#include "Includes/OmbraItf.h"
#include "platform/com/BStr.h"
#include "platform/com/Guid.h"
#include "platform/com/Unknown.h"
#include "platform/win32/WinTypes.h"

#include "Includes/CoordPolygonItf.h"
#include "Includes/PatternItf.h"

DEFINE_GUID_TEXT(CLSID_Comments, "0FB301B0-825E-4EA2-9532-A8E51D5EB26F");
DEFINE_GUID_TEXT(CLSID_AutoCutTag, "B0CACB7D-12CF-442C-BE43-9E52A3EBB0D0");
DEFINE_GUID_TEXT(CLSID_PolygonTag, "0973EC8E-A9B1-4C95-8312-CA21C8EF638B");
DEFINE_GUID_TEXT(CLSID_Overview, "05E52DBA-9566-41C3-A3F4-45F360E611A1");
DEFINE_GUID_TEXT(CLSID_LyrEmbeddedProfile, "66F15F90-37A6-405E-92C9-DC2A434538A8");
DEFINE_GUID_TEXT(CLSID_LyrEmbeddedObjList, "DA9CE26A-62F0-4DAD-BEA8-11622B2518F8");
// The category every embedded object class must be registered with before a list creates it.
DEFINE_GUID_TEXT(CATID_LyrEmbeddedObject, "F0ADF98A-8128-43D5-BA43-B49D7A26A7D5");

// The creation info of the embedded object list (IOmbraCreate::Create).
struct LyrEmbeddedObjListCreateInfo {
    IPattern* pattern;
};

struct IComments : public IUnknown {
    // Slots 3-16: the seven texts. A setter with null changes nothing; an equal text changes
    // nothing; else the text is replaced and an attached pattern marked modified. A getter gives
    // a new copy (empty for a null text).
    virtual HRESULT STDMETHODCALLTYPE SetOrder(BSTR u_bstrText) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetOrder(BSTR* u_pbstrText) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetCustomer(BSTR u_bstrText) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCustomer(BSTR* u_pbstrText) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetDate(BSTR u_bstrText) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDate(BSTR* u_pbstrText) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetDesign(BSTR u_bstrText) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDesign(BSTR* u_pbstrText) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetChartRemarks(BSTR u_bstrText) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetChartRemarks(BSTR* u_pbstrText) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetRemarks(BSTR u_bstrText) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetRemarks(BSTR* u_pbstrText) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetXMPDesignInfo(BSTR u_bstrText) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetXMPDesignInfo(BSTR* u_pbstrText) = 0;
    // Slot 17: the seven setters of the target, in order, with this object's texts.
    virtual HRESULT STDMETHODCALLTYPE CopyTo(IComments* u_pITarget) = 0;
    // Slot 18: attaches a pattern (null detaches).
    virtual HRESULT STDMETHODCALLTYPE SetPattern(IPattern* u_pIPattern) = 0;
    // Slots 19-21: explicit teardown.
    virtual HRESULT STDMETHODCALLTYPE GetFinalDestroyUnMshld(int* u_pinFinalDestroy) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetFinalDestroy(IFinalDestroy** u_ppIFinalDestroy) = 0;
    virtual HRESULT STDMETHODCALLTYPE Destroy() = 0;
};
DEFINE_INTERFACE_IID(IComments, IIDTEXT_IComments)

struct IAutoCutTag : public IUnknown {
    // Slots 3-8: the auto-cut area in millimetres; setters mark nothing.
    virtual HRESULT STDMETHODCALLTYPE GetWidthmm(double* u_pdbWidth) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetWidthmm(double u_dbWidth) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetHeightmm(double* u_pdbHeight) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetHeightmm(double u_dbHeight) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDropmm(double* u_pdbDrop) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetDropmm(double u_dbDrop) = 0;
};
DEFINE_INTERFACE_IID(IAutoCutTag, IIDTEXT_IAutoCutTag)

struct IPolygonTag : public IUnknown {
    // Slot 3: E_NOTIMPL.
    virtual HRESULT STDMETHODCALLTYPE CopyTo(IPolygonTag* u_pITarget) = 0;
    // Slots 4-7: the polygon (shared, not copied) and its handling mode.
    virtual HRESULT STDMETHODCALLTYPE SetPolygon(ICoordPolygon* u_pIPolygon) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetPolygon(ICoordPolygon** u_ppIPolygon) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetPolyHdlMode(_EPolyHdlMode u_eMode) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetPolyHdlMode(_EPolyHdlMode* u_peMode) = 0;
};
DEFINE_INTERFACE_IID(IPolygonTag, IIDTEXT_IPolygonTag)

struct IOverview : public IUnknown {
    // Slots 3-5: the valid flag, the side length, and a new grey picture of n x n pixels.
    virtual HRESULT STDMETHODCALLTYPE IsValid(char* u_pboValid) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetSize(unsigned int* u_puiSize) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetSizeAndClear(unsigned int u_uiSize) = 0;
    // Slot 6: bytes 0 and 2 of every pixel exchanged, byte 3 cleared (the older file form).
    virtual HRESULT STDMETHODCALLTYPE SetI8000Overview() = 0;
    // Slot 7: a task-memory copy of the picture and its number of pixels.
    virtual HRESULT STDMETHODCALLTYPE GetOverviewTRC(unsigned int* u_puiCount, /* [opaque] */ unsigned int** u_ppuiPixels) = 0;
    // Slot 8: draws the picture from the pattern through the overview renderer.
    virtual HRESULT STDMETHODCALLTYPE SetOverviewTRC(IPattern* u_pIPattern) = 0;
    // Slot 9: u x u nearest-neighbour copy, bottom-up, red in the low byte.
    virtual HRESULT STDMETHODCALLTYPE GetScaledRGBOverview(unsigned int u_uiSize, /* [opaque] */ unsigned int** u_ppuiPixels) = 0;
    // Slot 10: a fresh drawing of one colourway's screens.
    virtual HRESULT STDMETHODCALLTYPE GetColorwayOverview(IPattern* u_pIPattern, USHORT u_usColorway, unsigned int u_uiSize,
                                                          /* [opaque] */ unsigned int** u_ppuiPixels) = 0;
    // Slot 11: 150 x 150 pixels copied into a picture of size 150.
    virtual HRESULT STDMETHODCALLTYPE SetI8000G08Overview(/* [opaque] */ const BYTE* u_pbyPixels) = 0;
    // Slot 12: a fresh drawing of the given models.
    virtual HRESULT STDMETHODCALLTYPE CreateOverviewTRC(IPattern* u_pIPattern, /* [opaque] */ _ModelPosition* u_pPositions,
                                                        USHORT u_usCount, USHORT u_usColorway, unsigned int u_uiSize,
                                                        /* [opaque] */ unsigned int** u_ppuiPixels) = 0;
};
DEFINE_INTERFACE_IID(IOverview, IIDTEXT_IOverview)

struct ILyrEmbeddedProfile : public IUnknown {
    // Slots 3-4: the profile bytes (a task-memory copy out, null for size 0).
    virtual HRESULT STDMETHODCALLTYPE SetProfileBuffer(/* [opaque] */ const BYTE* u_pbyBuffer, unsigned int u_uiSize) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetProfileBuffer(/* [opaque] */ BYTE** u_ppbyBuffer, unsigned int* u_puiSize) = 0;
};
DEFINE_INTERFACE_IID(ILyrEmbeddedProfile, IIDTEXT_ILyrEmbeddedProfile)

// An embedded plug-in object: its record body starts with its CLSID.
struct ILyrEmbeddedObject : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetFinalDestroyUnMshld(int* u_pinFinalDestroy) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetFinalDestroy(IFinalDestroy** u_ppIFinalDestroy) = 0;
    virtual HRESULT STDMETHODCALLTYPE Destroy() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCLSID(CLSID* u_pClsid) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetPattern(IPattern* u_pIPattern) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetOffsetToNext(ULONGLONG u_ui64Offset) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetOffsetToNext(ULONGLONG* u_pui64Offset) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved10() = 0;
    virtual HRESULT STDMETHODCALLTYPE UseNonThreadSafeArchiver(char* u_pboNonThreadSafe) = 0;
};
DEFINE_INTERFACE_IID(ILyrEmbeddedObject, IIDTEXT_ILyrEmbeddedObject)

struct ILyrEmbeddedObjList : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetFinalDestroyUnMshld(int* u_pinFinalDestroy) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetFinalDestroy(IFinalDestroy** u_ppIFinalDestroy) = 0;
    virtual HRESULT STDMETHODCALLTYPE Destroy() = 0;
    // Slots 6-7: independent copies of the items, each through its own record.
    virtual HRESULT STDMETHODCALLTYPE Clone(ILyrEmbeddedObjList** u_ppIClone) = 0;
    virtual HRESULT STDMETHODCALLTYPE CopyTo(ILyrEmbeddedObjList* u_pITarget) = 0;
    virtual HRESULT STDMETHODCALLTYPE AppendObject(ILyrEmbeddedObject* u_pIObject) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetNrOfObjects(unsigned int* u_puiCount) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetObject(unsigned int u_uiIndex, ILyrEmbeddedObject** u_ppIObject) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveObject(unsigned int u_uiIndex) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveAllObjects() = 0;
    virtual HRESULT STDMETHODCALLTYPE DestroyObject(unsigned int u_uiIndex) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetIndexOfObject(ILyrEmbeddedObject* u_pIObject, unsigned int* u_puiIndex) = 0;
    virtual HRESULT STDMETHODCALLTYPE InsertObject(ILyrEmbeddedObject* u_pIObject, unsigned int u_uiIndex) = 0;
    virtual HRESULT STDMETHODCALLTYPE FindObject(unsigned int u_uiStart, CLSID u_clsidWanted, ILyrEmbeddedObject** u_ppIObject,
                                                 unsigned int* u_puiFound) = 0;
};
DEFINE_INTERFACE_IID(ILyrEmbeddedObjList, IIDTEXT_ILyrEmbeddedObjList)
