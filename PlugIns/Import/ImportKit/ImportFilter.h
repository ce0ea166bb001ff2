// CImportFilter, the class ImportFilter: one object imports one file into a pattern. On Create it
// picks the inner filter by the file name's extension (ImportKinds.h) and from then on answers
// IImportFilter with that inner filter, or E_NOINTERFACE when the extension has none. SetPattern
// wraps each pattern it is given in a new PatternProxy for the inner filter; GetPattern always
// gives null. GetModuleDesc gives the file-type list in the thread's language.
//
// Apartment-threaded; no lock. The inner filter and the proxy are used on the object's thread.
#pragma once

#include <memory>

#include "Defines/AtlExt.h"
#include "Includes/ImportFilterItf.h"
#include "Includes/OmbraItf.h"
#include "Includes/PatternProxyItf.h"
#include "Includes/TDErrorImpl.h"
#include "PlugIns/Import/ImportKit/ImportFilterBase.h"
#include "platform/com/AtlCom.h"

class ATL_NO_VTABLE CImportFilter : public CComObjectRootEx<CComSingleThreadModel>,
                                    public CComCoClass<CImportFilter, &CLSID_ImportFilter>,
                                    public IOmbraCreate,
                                    public ITDErrorImpl,
                                    public IImportFilterDesc,
                                    public IImportFilterOmbra {
public:
    DECLARE_REGISTRY(CImportFilter, "ImportKit.ImportFilter.1", "ImportKit.ImportFilter", "ImportFilter Class",
                     THREADFLAGS_APARTMENT)
    BEGIN_COM_MAP(CImportFilter)
    COM_INTERFACE_ENTRY(IOmbraCreate)
    COM_INTERFACE_ENTRY(ITDError)
    COM_INTERFACE_ENTRY(IImportFilterDesc)
    COM_INTERFACE_ENTRY(IImportFilterOmbra)
    COM_INTERFACE_ENTRY_FUNC(IID_IImportFilter, 0, &CImportFilter::QueryInnerFilter)
    END_COM_MAP()

    CImportFilter();
    // Deletes the inner filter (which closes the file and drops its proxy), then drops the
    // component's proxy; the record goes last.
    ~CImportFilter() override;

    // ---- IOmbraCreate: an ImportCreateInfo.
    HRESULT STDMETHODCALLTYPE Create(BYTE* u_pbyCreateInfo, unsigned int uiBytes) override;
    // ---- IImportFilterDesc
    HRESULT STDMETHODCALLTYPE GetModuleDesc(unsigned int* u_puiNrOfSuffixes, BSTR* u_pbstrSuffixes) override;
    // ---- IImportFilterOmbra
    HRESULT STDMETHODCALLTYPE SetPattern(IPattern* u_pPattern) override;
    HRESULT STDMETHODCALLTYPE GetPattern(IPattern** u_ppPattern) override;

private:
    static HRESULT WINAPI QueryInnerFilter(void* self, REFIID iid, void** object, DWORD_PTR);

    importkit::ImportOwner m_owner;
    std::unique_ptr<importkit::CImportFilterBase> m_pInner;
    CComPtr<IPatternProxy> m_pProxy;
    bool m_boCreated = false;
};
