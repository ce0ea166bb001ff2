// CAutoCutTag and CPolygonTag, the classes AutoCutTag and PolygonTag: the auto-cut area of a
// design in millimetres, and one polygon with the way it is handled. Each is one tagged record
// whose body exists only with bit 0x4000 of the main ID (without it the body is empty):
//
//   auto-cut (main ID 0x43E8), 24 bytes: double width, height, drop
//   polygon (main ID 0x45DC), 28 + 16n bytes: int32 handling mode, int32 n, int32 round mode,
//   double x resolution, double y resolution, n doubles x in mm, n doubles y in mm
//
// A polygon load builds a new CoordPolygon and replaces the held one only once the whole body
// is read. Apartment-threaded; no lock.
#pragma once

#include <cstdint>

#include "Basic/APP/coreio/TagFileObject.h"
#include "Defines/TypeLibModules.h"
#include "Includes/CoordPolygonItf.h"
#include "Includes/DesignInfoItf.h"
#include "Includes/TagObjectImpl.h"
#include "Includes/TDErrorImpl.h"
#include "platform/com/AtlCom.h"

class ATL_NO_VTABLE CAutoCutTag : public CComObjectRootEx<CComSingleThreadModel>,
                                  public CComCoClass<CAutoCutTag, &CLSID_AutoCutTag>,
                                  public CTagFileObject,
                                  public ITDErrorImpl,
                                  public IAutoCutTag,
                                  public ITagObjectImpl<CAutoCutTag> {
public:
    DECLARE_REGISTRY(CAutoCutTag, "DesignInfoUnit.AutoCutTag.1", "DesignInfoUnit.AutoCutTag", "AutoCutTag Class",
                     THREADFLAGS_APARTMENT)
    BEGIN_COM_MAP(CAutoCutTag)
    COM_INTERFACE_ENTRY(IAutoCutTag)
    COM_INTERFACE_ENTRY(ITagObject)
    COM_INTERFACE_ENTRY(ITDError)
    END_COM_MAP()

    static constexpr int16_t kMainID = 0x43E8;
    static constexpr uint64_t kBodyBytes = 24;

    CAutoCutTag() : CTagFileObject(kMainID, 0, 100) {}

    HRESULT STDMETHODCALLTYPE GetWidthmm(double* u_pdbWidth) override { return Out(u_pdbWidth, m_width); }
    HRESULT STDMETHODCALLTYPE SetWidthmm(double u_dbWidth) override { return In(m_width, u_dbWidth); }
    HRESULT STDMETHODCALLTYPE GetHeightmm(double* u_pdbHeight) override { return Out(u_pdbHeight, m_height); }
    HRESULT STDMETHODCALLTYPE SetHeightmm(double u_dbHeight) override { return In(m_height, u_dbHeight); }
    HRESULT STDMETHODCALLTYPE GetDropmm(double* u_pdbDrop) override { return Out(u_pdbDrop, m_drop); }
    HRESULT STDMETHODCALLTYPE SetDropmm(double u_dbDrop) override { return In(m_drop, u_dbDrop); }

    void SaveAsTagObj(CBinFileArchiver* archive) override;
    void LoadAsTagObj(CBinFileArchiver* archive) override;
    uint64_t GetSavedBytes() override;

private:
    static HRESULT Out(double* out, double value)
    {
        if (!out)
            return E_POINTER;
        *out = value;
        return S_OK;
    }
    static HRESULT In(double& member, double value)
    {
        member = value;
        return S_OK;
    }

    double m_width = 0.0;
    double m_height = 0.0;
    double m_drop = 0.0;
};

class ATL_NO_VTABLE CPolygonTag : public CComObjectRootEx<CComSingleThreadModel>,
                                  public CComCoClass<CPolygonTag, &CLSID_PolygonTag>,
                                  public CTagFileObject,
                                  public ITDErrorImpl,
                                  public IPolygonTag,
                                  public ITagObjectImpl<CPolygonTag> {
public:
    DECLARE_REGISTRY(CPolygonTag, "DesignInfoUnit.PolygonTag.1", "DesignInfoUnit.PolygonTag", "PolygonTag Class",
                     THREADFLAGS_APARTMENT)
    BEGIN_COM_MAP(CPolygonTag)
    COM_INTERFACE_ENTRY(IPolygonTag)
    COM_INTERFACE_ENTRY(ITagObject)
    COM_INTERFACE_ENTRY(ITDError)
    END_COM_MAP()

    static constexpr int16_t kMainID = 0x45DC;
    static constexpr uint64_t kFixedBytes = 28;

    CPolygonTag() : CTagFileObject(kMainID, 0, 100) {}

    HRESULT STDMETHODCALLTYPE CopyTo(IPolygonTag*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetPolygon(ICoordPolygon* u_pIPolygon) override;
    HRESULT STDMETHODCALLTYPE GetPolygon(ICoordPolygon** u_ppIPolygon) override;
    HRESULT STDMETHODCALLTYPE SetPolyHdlMode(_EPolyHdlMode u_eMode) override;
    HRESULT STDMETHODCALLTYPE GetPolyHdlMode(_EPolyHdlMode* u_peMode) override;

    void SaveAsTagObj(CBinFileArchiver* archive) override;
    void LoadAsTagObj(CBinFileArchiver* archive) override;
    uint64_t GetSavedBytes() override;

private:
    CComPtr<ICoordPolygon> m_pPolygon;
    _EPolyHdlMode m_eMode = PolyHdlMode_Polygon;
};
