// COutputParam, the class OutputParam: the outer object of one screen's parameter set for one
// kind of output (see Includes/OutputParamItf.h). Create registers it with the pattern and with
// its owner (the screen info), holds the three of them and builds the set of the mode; the set
// answers IOutputParam and the record's ITagObject face, with this object's reference count and
// error record. Before Create a query for those faces gives E_POINTER, after a Create that built
// no set E_NOINTERFACE.
//
// Apartment-threaded; no lock.
#pragma once

#include <memory>

#include "Basic/APP/FileData/ColorInfo/outputparamunit/detail/OutputParamSet.h"
#include "Basic/APP/coreio/TagFileObject.h"
#include "Defines/AtlExt.h"
#include "Defines/ObserverItf.h"
#include "Defines/TypeLibModules.h"
#include "Includes/OutputParamItf.h"
#include "Includes/PatternItf.h"
#include "Includes/TagObjectImpl.h"
#include "Includes/TDErrorImpl.h"
#include "platform/com/AtlCom.h"

class ATL_NO_VTABLE COutputParam : public CComObjectRootEx<CComSingleThreadModel>,
                                   public CComCoClass<COutputParam, &CLSID_OutputParam>,
                                   public CTagFileObject,
                                   public ITDErrorImpl,
                                   public IOmbraCreate,
                                   public IObservingImpl<COutputParam>,
                                   public ITagObjectImpl<COutputParam>,
                                   public outputparam_detail::SetOwner {
public:
    DECLARE_REGISTRY(COutputParam, "OutputParamUnit.OutputParam.1", "OutputParamUnit.OutputParam",
                     "OutputParam Class", THREADFLAGS_APARTMENT)
    BEGIN_COM_MAP(COutputParam)
    COM_INTERFACE_ENTRY(IOmbraCreate)
    COM_INTERFACE_ENTRY(ITDError)
    COM_INTERFACE_ENTRY(IObserverSink)
    COM_INTERFACE_ENTRY(IObserving)
    COM_INTERFACE_ENTRY_FUNC(IID_IOutputParam, 0, &COutputParam::QuerySet)
    COM_INTERFACE_ENTRY_FUNC(IID_ITagObject, 1, &COutputParam::QuerySet)
    END_COM_MAP()

    static constexpr int16_t kMainID = 0x4000 + 900;
    static constexpr int16_t kVersion = 101;

    COutputParam();
    ~COutputParam() override;
    void FinalRelease();

    HRESULT STDMETHODCALLTYPE Create(BYTE* u_pbyCreateInfo, unsigned int uiBytes) override;
    HRESULT STDMETHODCALLTYPE InformedAction(ULONG u_ulInfoSource, _EObserverEvent u_eReason, void* u_pvData,
                                             int u_inDataSize) override;

    // ---- the record, written and read by the set
    void SaveAsTagObj(CBinFileArchiver* archive) override;
    void LoadAsTagObj(CBinFileArchiver* archive) override;
    uint64_t GetSavedBytes() override;

    // ---- SetOwner
    ITDErrorImpl* Errors() override { return this; }
    IUnknown* Outer() override { return GetUnknown(); }
    IPattern* Pattern() override { return m_pPattern; }
    void DestroyForSet() override;

private:
    static HRESULT WINAPI QuerySet(void* self, REFIID iid, void** object, DWORD_PTR face);
    // Takes back what a failed Create registered and held.
    void UndoCreate() noexcept;
    void ReleaseOwner();

    bool m_created = false;
    uint16_t m_mode = 0;
    uint16_t m_screenNr = 0;
    uint16_t m_graphSize = 0;
    std::unique_ptr<outputparam_detail::COutputParamSet> m_set;
    CComPtr<IPattern> m_pPattern;
    CComPtr<IObserving> m_pOwnerObserving;
    CComPtr<IObserverSink> m_pOwnerSink;
};
