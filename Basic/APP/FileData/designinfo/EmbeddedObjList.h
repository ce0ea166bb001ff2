// CLyrEmbeddedObjList, the class LyrEmbeddedObjList: the ordered list of a design's embedded
// plug-in objects (ILyrEmbeddedObject), attached to and observing its pattern. Its record (main
// ID 0x5F40, sub ID 0, version 100) is the item list record of ItemChain.h; an item class that
// is missing, lacks the category CATID_LyrEmbeddedObject or its interface ends the chain without
// an error. Clone and CopyTo copy every item through its own record.
//
// Apartment-threaded; no lock.
#pragma once

#include <cstdint>

#include "Basic/APP/coreio/TagFileObject.h"
#include "Defines/AtlExt.h"
#include "Defines/FinalDestroy.h"
#include "Defines/ObserverItf.h"
#include "Defines/TypeLibModules.h"
#include "Includes/DesignInfoItf.h"
#include "Includes/PatternItf.h"
#include "Includes/TagObjectImpl.h"
#include "Includes/TDErrorImpl.h"
#include "platform/com/AtlCom.h"

class ATL_NO_VTABLE CLyrEmbeddedObjList : public CComObjectRootEx<CComSingleThreadModel>,
                                          public CComCoClass<CLyrEmbeddedObjList, &CLSID_LyrEmbeddedObjList>,
                                          public CTagFileObject,
                                          public ITDErrorImpl,
                                          public ILyrEmbeddedObjList,
                                          public ITagObjectImpl<CLyrEmbeddedObjList>,
                                          public IObservingImpl<CLyrEmbeddedObjList>,
                                          public IOmbraCreate,
                                          public IFinalDestroyImpl<CLyrEmbeddedObjList> {
public:
    DECLARE_REGISTRY(CLyrEmbeddedObjList, "DesignInfoUnit.LyrEmbeddedObjList.1", "DesignInfoUnit.LyrEmbeddedObjList",
                     "LyrEmbeddedObjList Class", THREADFLAGS_APARTMENT)
    DECLARE_FINAL_DESTROY(CLyrEmbeddedObjList)
    BEGIN_COM_MAP(CLyrEmbeddedObjList)
    COM_INTERFACE_ENTRY(ILyrEmbeddedObjList)
    COM_INTERFACE_ENTRY(IObserving)
    COM_INTERFACE_ENTRY(IObserverSink)
    COM_INTERFACE_ENTRY(ITagObject)
    COM_INTERFACE_ENTRY(ITDError)
    COM_INTERFACE_ENTRY(IOmbraCreate)
    COM_INTERFACE_ENTRY(IFinalDestroy)
    END_COM_MAP()

    static constexpr int16_t kMainID = 0x5F40;
    static constexpr int16_t kVersion = 100;
    static constexpr unsigned int kNotFound = 0xFFFFFFFF;

    CLyrEmbeddedObjList() : CTagFileObject(kMainID, 0, kVersion) {}
    ~CLyrEmbeddedObjList() override = default;

    HRESULT OwnFinalConstruct() { return S_OK; }
    const char* GetDestructionWarning() const override
    {
        return "Warning: One or more outstanding reference during LyrEmbeddedObjList destruction !";
    }

    // ---- ILyrEmbeddedObjList
    HRESULT STDMETHODCALLTYPE GetFinalDestroyUnMshld(int* u_pinFinalDestroy) override
    {
        return GetFinalDestroyUnMshldImpl(u_pinFinalDestroy);
    }
    HRESULT STDMETHODCALLTYPE GetFinalDestroy(IFinalDestroy** u_ppIFinalDestroy) override
    {
        return GetFinalDestroyImpl(u_ppIFinalDestroy);
    }
    HRESULT STDMETHODCALLTYPE Destroy() override;
    HRESULT STDMETHODCALLTYPE Clone(ILyrEmbeddedObjList** u_ppIClone) override;
    HRESULT STDMETHODCALLTYPE CopyTo(ILyrEmbeddedObjList* u_pITarget) override;
    HRESULT STDMETHODCALLTYPE AppendObject(ILyrEmbeddedObject* u_pIObject) override;
    HRESULT STDMETHODCALLTYPE GetNrOfObjects(unsigned int* u_puiCount) override;
    HRESULT STDMETHODCALLTYPE GetObject(unsigned int u_uiIndex, ILyrEmbeddedObject** u_ppIObject) override;
    HRESULT STDMETHODCALLTYPE RemoveObject(unsigned int u_uiIndex) override;
    HRESULT STDMETHODCALLTYPE RemoveAllObjects() override;
    HRESULT STDMETHODCALLTYPE DestroyObject(unsigned int u_uiIndex) override;
    HRESULT STDMETHODCALLTYPE GetIndexOfObject(ILyrEmbeddedObject* u_pIObject, unsigned int* u_puiIndex) override;
    HRESULT STDMETHODCALLTYPE InsertObject(ILyrEmbeddedObject* u_pIObject, unsigned int u_uiIndex) override;
    HRESULT STDMETHODCALLTYPE FindObject(unsigned int u_uiStart, CLSID u_clsidWanted, ILyrEmbeddedObject** u_ppIObject,
                                         unsigned int* u_puiFound) override;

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
    // Appends a copy of every non-empty entry, each made through its own record, to the target.
    void CopyItemsInto(ILyrEmbeddedObjList* target);

    uint64_t m_ui64FirstOffset = 0;
    CComPtr<IPattern> m_pPattern;
    CComPtrArray<ILyrEmbeddedObject> m_items;
};
