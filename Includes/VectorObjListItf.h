// The vector object list of the ShapeListUnit module (IVectorObjList, class VectorObjList) and the
// faces of its items, the vector objects of editing plug-ins (IPlugIn, IVectorObj). The list keeps
// clones of the objects it is given and saves the persistent ones (render modes Vector and
// Annotation) as a chain of records behind its own. Every method returns an HRESULT; a failure
// is E_FAIL with the object's ITDError record, a null out pointer E_POINTER. Declarations only.
//
// Threads: the list is apartment-threaded and takes no lock.
#pragma once

#include "Defines/TypeLibEnums.h"
#include "Defines/TypeLibIids.h"
#include "Includes/OmbraItf.h"
#include "platform/com/Guid.h"
#include "platform/com/Unknown.h"
#include "platform/win32/WinTypes.h"

#include "Includes/PatternItf.h"

DEFINE_GUID_TEXT(CLSID_VectorObjList, "34B069CB-B318-48DC-A295-F330105E53FC");
// The category every vector object class must be registered with before a list creates it.
DEFINE_GUID_TEXT(CATID_VectorObj, "3B5277FF-7675-45E7-9B81-BDB24EF53190");

// The creation info of the list (IOmbraCreate::Create).
struct VectorObjListCreateInfo {
    IPattern* pattern;
};

// A plug-in object: explicit teardown in slots 3-5, the rest not used here.
struct IPlugIn : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetFinalDestroyUnMshld(int* u_pinFinalDestroy) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetFinalDestroy(IFinalDestroy** u_ppIFinalDestroy) = 0;
    virtual HRESULT STDMETHODCALLTYPE Destroy() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved06() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved07() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved08() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved09() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved10() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved11() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved12() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved13() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved14() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved15() = 0;
};
DEFINE_INTERFACE_IID(IPlugIn, IIDTEXT_IPlugIn)

// A vector object; its record body starts with its CLSID.
struct IVectorObj : public IPlugIn {
    virtual HRESULT STDMETHODCALLTYPE SetOffsetToNext(ULONGLONG u_ui64Offset) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetOffsetToNext(ULONGLONG* u_pui64Offset) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved18() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetObjRenderMode(_EObjRenderMode* u_peMode) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved20() = 0;
    // Slot 21: a new equal object, made in the pattern apartment when the flag is set.
    virtual HRESULT STDMETHODCALLTYPE CloneForList(char u_boForcePatternSTA, IVectorObj** u_ppIClone) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved22() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved23() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved24() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved25() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved26() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved27() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved28() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved29() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved30() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved31() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved32() = 0;
    // Slot 33: the object takes the pattern (the list passes null for the others).
    virtual HRESULT STDMETHODCALLTYPE SetVectorObjDataForCloneForList(IUnknown* u_pIView, IPattern* u_pIPattern,
                                                                      IUnknown* u_pIStorage, IUnknown* u_pICommandMgr,
                                                                      /* [opaque] */ void* u_pvArchiver) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved34() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved35() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved36() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved37() = 0;
};
DEFINE_INTERFACE_IID(IVectorObj, IIDTEXT_IVectorObj)

struct IVectorObjList : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetFinalDestroyUnMshld(int* u_pinFinalDestroy) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetFinalDestroy(IFinalDestroy** u_ppIFinalDestroy) = 0;
    virtual HRESULT STDMETHODCALLTYPE Destroy() = 0;
    virtual HRESULT STDMETHODCALLTYPE Clone(IVectorObjList** u_ppIClone) = 0;
    virtual HRESULT STDMETHODCALLTYPE CopyTo(IVectorObjList* u_pITarget) = 0;
    virtual HRESULT STDMETHODCALLTYPE AppendObject(IVectorObj* u_pIObject) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetNrOfObjects(unsigned int* u_puiCount) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetObject(unsigned int u_uiIndex, IVectorObj** u_ppIObject) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveObject(unsigned int u_uiIndex) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveAllObjects() = 0;
    virtual HRESULT STDMETHODCALLTYPE DestroyObject(unsigned int u_uiIndex) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetIndexOfObject(IVectorObj* u_pIObject, unsigned int* u_puiIndex) = 0;
    virtual HRESULT STDMETHODCALLTYPE InsertObject(IVectorObj* u_pIObject, unsigned int u_uiIndex) = 0;
};
DEFINE_INTERFACE_IID(IVectorObjList, IIDTEXT_IVectorObjList)
