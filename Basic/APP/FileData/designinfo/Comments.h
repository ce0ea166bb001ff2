// CComments, the class Comments: the descriptive texts of one design (order, customer, date,
// design, chart remarks, free remarks, XMP design information) and the pattern it marks
// modified. It saves and loads itself as one tagged record (main ID 0x4258, sub ID 20):
//
//   wide body (main ID with bit 0x4000), 368 + 2n + 2m bytes; units little-endian whatever the
//   archive's order, the two lengths in the archive's order:
//     0 Order 10 units   20 Customer 20 units   60 Date 20 units   100 Design 10 units
//   120 ChartRemarks 120 units   360 int32 n, n units Remarks   int32 m, m units XMP
//   (the XMP pair is read only above version 100)
//   narrow body (bit clear), 184 + n bytes (124 + n at version 100): the same fields as 8-bit
//   Windows-1252 fields of 10, 20, 20, 10 and 120 (60 at version 100) bytes, then int32 n and n
//   bytes of Remarks; no XMP.
//
// A load reads into locals and changes the object only once the whole body is read.
// Apartment-threaded; no lock.
#pragma once

#include <array>
#include <cstdint>

#include "Basic/APP/coreio/TagFileObject.h"
#include "Defines/AtlExt.h"
#include "Defines/FinalDestroy.h"
#include "Defines/TypeLibModules.h"
#include "Includes/DesignInfoItf.h"
#include "Includes/PatternItf.h"
#include "Includes/TagObjectImpl.h"
#include "Includes/TDErrorImpl.h"
#include "platform/com/AtlCom.h"

class ATL_NO_VTABLE CComments : public CComObjectRootEx<CComSingleThreadModel>,
                                public CComCoClass<CComments, &CLSID_Comments>,
                                public CTagFileObject,
                                public ITDErrorImpl,
                                public IComments,
                                public ITagObjectImpl<CComments>,
                                public IFinalDestroyImpl<CComments> {
public:
    DECLARE_REGISTRY(CComments, "DesignInfoUnit.Comments.1", "DesignInfoUnit.Comments", "Comments Class",
                     THREADFLAGS_APARTMENT)
    DECLARE_FINAL_DESTROY(CComments)
    BEGIN_COM_MAP(CComments)
    COM_INTERFACE_ENTRY(IComments)
    COM_INTERFACE_ENTRY(ITagObject)
    COM_INTERFACE_ENTRY(ITDError)
    COM_INTERFACE_ENTRY(IFinalDestroy)
    END_COM_MAP()

    static constexpr int16_t kMainID = 0x4258;
    static constexpr int16_t kSubID = 20;
    static constexpr int16_t kVersion = 101;

    // The seven texts, in record order.
    enum Field { Order, Customer, Date, Design, ChartRemarks, Remarks, XMPDesignInfo, kFields };

    CComments();
    ~CComments() override;

    HRESULT OwnFinalConstruct() { return S_OK; }
    const char* GetDestructionWarning() const override
    {
        return "Warning: One or more outstanding reference during Comments destruction !";
    }

    // ---- IComments
    HRESULT STDMETHODCALLTYPE SetOrder(BSTR u_bstrText) override { return Set(Order, u_bstrText, __LINE__); }
    HRESULT STDMETHODCALLTYPE GetOrder(BSTR* u_pbstrText) override { return Get(Order, u_pbstrText, __LINE__); }
    HRESULT STDMETHODCALLTYPE SetCustomer(BSTR u_bstrText) override { return Set(Customer, u_bstrText, __LINE__); }
    HRESULT STDMETHODCALLTYPE GetCustomer(BSTR* u_pbstrText) override { return Get(Customer, u_pbstrText, __LINE__); }
    HRESULT STDMETHODCALLTYPE SetDate(BSTR u_bstrText) override { return Set(Date, u_bstrText, __LINE__); }
    HRESULT STDMETHODCALLTYPE GetDate(BSTR* u_pbstrText) override { return Get(Date, u_pbstrText, __LINE__); }
    HRESULT STDMETHODCALLTYPE SetDesign(BSTR u_bstrText) override { return Set(Design, u_bstrText, __LINE__); }
    HRESULT STDMETHODCALLTYPE GetDesign(BSTR* u_pbstrText) override { return Get(Design, u_pbstrText, __LINE__); }
    HRESULT STDMETHODCALLTYPE SetChartRemarks(BSTR u_bstrText) override
    {
        return Set(ChartRemarks, u_bstrText, __LINE__);
    }
    HRESULT STDMETHODCALLTYPE GetChartRemarks(BSTR* u_pbstrText) override
    {
        return Get(ChartRemarks, u_pbstrText, __LINE__);
    }
    HRESULT STDMETHODCALLTYPE SetRemarks(BSTR u_bstrText) override { return Set(Remarks, u_bstrText, __LINE__); }
    HRESULT STDMETHODCALLTYPE GetRemarks(BSTR* u_pbstrText) override { return Get(Remarks, u_pbstrText, __LINE__); }
    HRESULT STDMETHODCALLTYPE SetXMPDesignInfo(BSTR u_bstrText) override
    {
        return Set(XMPDesignInfo, u_bstrText, __LINE__);
    }
    HRESULT STDMETHODCALLTYPE GetXMPDesignInfo(BSTR* u_pbstrText) override
    {
        return Get(XMPDesignInfo, u_pbstrText, __LINE__);
    }
    HRESULT STDMETHODCALLTYPE CopyTo(IComments* u_pITarget) override;
    HRESULT STDMETHODCALLTYPE SetPattern(IPattern* u_pIPattern) override;
    HRESULT STDMETHODCALLTYPE GetFinalDestroyUnMshld(int* u_pinFinalDestroy) override
    {
        return GetFinalDestroyUnMshldImpl(u_pinFinalDestroy);
    }
    HRESULT STDMETHODCALLTYPE GetFinalDestroy(IFinalDestroy** u_ppIFinalDestroy) override
    {
        return GetFinalDestroyImpl(u_ppIFinalDestroy);
    }
    HRESULT STDMETHODCALLTYPE Destroy() override;

    // ---- the record
    void SaveAsTagObj(CBinFileArchiver* archive) override;
    void LoadAsTagObj(CBinFileArchiver* archive) override;
    uint64_t GetSavedBytes() override;

private:
    using Texts = std::array<COmbraBSTR, kFields>;

    HRESULT Set(Field field, BSTR text, int line);
    HRESULT Get(Field field, BSTR* out, int line);
    // The fixed field widths of the form and version (units wide, bytes narrow).
    static std::array<unsigned int, 5> FixedWidths(bool wide, int16_t version);
    void LoadWide(CBinFileArchiver* archive, Texts& texts);
    bool LoadNarrow(CBinFileArchiver* archive, Texts& texts);

    Texts m_texts;
    CComPtr<IPattern> m_pPattern;
};
