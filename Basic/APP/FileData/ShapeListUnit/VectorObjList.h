// CVectorObjList, the class VectorObjList: the ordered list of a design's vector objects
// (IVectorObj), attached to and observing its pattern. It keeps clones of the objects it is
// given; items in render mode Vector or Annotation are persistent, bitmap items are kept but
// neither mark the pattern modified nor are saved. Its record (main ID 0x5388, sub ID 0, version
// 100) is the item list record of designinfo/ItemChain.h; an item class that is missing or lacks
// the category CATID_VectorObj fails the load with 25.
//
// Apartment-threaded; no lock.
#pragma once

#include <cstdint>

#include "Basic/APP/coreio/TagFileObject.h"
#include "Defines/AtlExt.h"
#include "Defines/FinalDestroy.h"
#include "Defines/ObserverItf.h"
#include "Includes/PatternItf.h"
#include "Includes/TagObjectImpl.h"
#include "Includes/TDErrorImpl.h"
#include "Includes/VectorObjListItf.h"
#include "platform/com/AtlCom.h"

class ATL_NO_VTABLE CVectorObjList : public CComObjectRootEx<CComSingleThreadModel>,
                                     public CComCoClass<CVectorObjList, &CLSID_VectorObjList>,
                                     public CTagFileObject,
                                     public ITDErrorImpl,
                                     public IVectorObjList,
                                     public ITagObjectImpl<CVectorObjList>,
                                     public IObservingImpl<CVectorObjList>,
                                     public IOmbraCreate,
                                     public IFinalDestroyImpl<CVectorObjList> {
public:
    DECLARE_REGISTRY(CVectorObjList, "ShapeListUnit.VectorObjList.1", "ShapeListUnit.VectorObjList",
                     "VectorObjList Class", THREADFLAGS_APARTMENT)
    DECLARE_FINAL_DESTROY(CVectorObjList)
    BEGIN_COM_MAP(CVectorObjList)
    COM_INTERFACE_ENTRY(IVectorObjList)
    COM_INTERFACE_ENTRY(ITagObject)
    COM_INTERFACE_ENTRY(IObserving)
    COM_INTERFACE_ENTRY(IObserverSink)
    COM_INTERFACE_ENTRY(ITDError)
    COM_INTERFACE_ENTRY(IOmbraCreate)
    COM_INTERFACE_ENTRY(IFinalDestroy)
    END_COM_MAP()

    static constexpr int16_t kMainID = 0x5388;
    static constexpr int16_t kVersion = 100;
    static constexpr unsigned int kNotFound = 0xFFFFFFFF;

    CVectorObjList() : CTagFileObject(kMainID, 0, kVersion) {}
    ~CVectorObjList() override = default;

    HRESULT OwnFinalConstruct() { return S_OK; }
    const char* GetDestructionWarning() const override
    {
        return "Warning: One or more outstanding reference during VectorList destruction !";
    }

    // True for the render modes that are saved (Vector, Annotation).
    static bool IsPersistent(IVectorObj* item);

    // ---- IVectorObjList
    HRESULT STDMETHODCALLTYPE GetFinalDestroyUnMshld(int* u_pinFinalDestroy) override
    {
        return GetFinalDestroyUnMshldImpl(u_pinFinalDestroy);
    }
    HRESULT STDMETHODCALLTYPE GetFinalDestroy(IFinalDestroy** u_ppIFinalDestroy) override
    {
        return GetFinalDestroyImpl(u_ppIFinalDestroy);
    }
    HRESULT STDMETHODCALLTYPE Destroy() override;
    HRESULT STDMETHODCALLTYPE Clone(IVectorObjList** u_ppIClone) override;
    HRESULT STDMETHODCALLTYPE CopyTo(IVectorObjList* u_pITarget) override;
    HRESULT STDMETHODCALLTYPE AppendObject(IVectorObj* u_pIObject) override;
    HRESULT STDMETHODCALLTYPE GetNrOfObjects(unsigned int* u_puiCount) override;
    HRESULT STDMETHODCALLTYPE GetObject(unsigned int u_uiIndex, IVectorObj** u_ppIObject) override;
    HRESULT STDMETHODCALLTYPE RemoveObject(unsigned int u_uiIndex) override;
    HRESULT STDMETHODCALLTYPE RemoveAllObjects() override;
    HRESULT STDMETHODCALLTYPE DestroyObject(unsigned int u_uiIndex) override;
    HRESULT STDMETHODCALLTYPE GetIndexOfObject(IVectorObj* u_pIObject, unsigned int* u_puiIndex) override;
    HRESULT STDMETHODCALLTYPE InsertObject(IVectorObj* u_pIObject, unsigned int u_uiIndex) override;

    // ---- IOmbraCreate: the block holds the pattern, observed and then held.
    HRESULT STDMETHODCALLTYPE Create(BYTE* u_pbyCreateInfo, unsigned int uiBytes) override;

    // ---- IObserverSink
    HRESULT STDMETHODCALLTYPE InformedAction(ULONG u_ulInfoSource, _EObserverEvent u_eReason, void* u_pvData,
                                             int u_inDataSize) override;

    // ---- the record
    void SaveAsTagObj(CBinFileArchiver* archive) override;
    void LoadAsTagObj(CBinFileArchiver* archive) override;
    uint64_t GetSavedBytes() override;
    uint64_t GetDeepSavedBytes() override;

private:
    void MarkModified();
    void DestroyAllItems();
    void AppendPersistentTo(IVectorObjList* target);

    uint64_t m_ui64FirstOffset = 0;
    CComPtr<IPattern> m_pPattern;
    CComPtrArray<IVectorObj> m_items;
};
