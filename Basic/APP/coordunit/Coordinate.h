// CCoordinate, the class Coordinate: one position on one axis, held both in millimetres and in
// whole file pixels, tied by a resolution (pixels per millimetre) and a round mode. Every change
// of the position goes through one store rule: in RoundMode_FP the millimetres follow from the
// pixels, in RoundMode_CenterFP they are the pixel's centre, in RoundMode_None both stay as
// computed, and any other mode freezes the position. Conversions of doubles to pixels saturate
// at the int32 range (NaN gives 0).
//
// Apartment-threaded; no lock.
#pragma once

#include "Defines/TypeLibModules.h"
#include "Includes/CoordItf.h"
#include "Includes/TDErrorImpl.h"
#include "platform/com/AtlCom.h"

class ATL_NO_VTABLE CCoordinate : public CComObjectRootEx<CComSingleThreadModel>,
                                  public CComCoClass<CCoordinate, &CLSID_Coordinate>,
                                  public ITDErrorImpl,
                                  public ICoordinate {
public:
    DECLARE_REGISTRY(CCoordinate, "Coordinate.Coordinate.1", "Coordinate.Coordinate", "Coordinate Class",
                     THREADFLAGS_APARTMENT)
    BEGIN_COM_MAP(CCoordinate)
    COM_INTERFACE_ENTRY(ICoordinate)
    COM_INTERFACE_ENTRY(ITDError)
    END_COM_MAP()

    HRESULT STDMETHODCALLTYPE Clone(ICoordinate** u_ppCoordinate) override;
    HRESULT STDMETHODCALLTYPE CopyTo(ICoordinate* u_pCoordinate) override;
    HRESULT STDMETHODCALLTYPE IsEqual(ICoordinate* u_pIOther, char* p_boIsEqual) override;
    HRESULT STDMETHODCALLTYPE IsEqualFP(ICoordinate* u_pIOther, char* p_boIsEqual) override;
    HRESULT STDMETHODCALLTYPE IsEqualMM(ICoordinate* u_pIOther, char* p_boIsEqual) override;
    HRESULT STDMETHODCALLTYPE IncFP() override;
    HRESULT STDMETHODCALLTYPE DecFP() override;
    HRESULT STDMETHODCALLTYPE AddFP(int u_inFP) override;
    HRESULT STDMETHODCALLTYPE SubFP(int u_inFP) override;
    HRESULT STDMETHODCALLTYPE Add(ICoordinate* u_pIOther) override;
    HRESULT STDMETHODCALLTYPE Sub(ICoordinate* u_pIOther) override;
    HRESULT STDMETHODCALLTYPE ChangeSign() override;
    HRESULT STDMETHODCALLTYPE GetMM(double* u_pdbPosMM) override;
    HRESULT STDMETHODCALLTYPE GetIN(double* u_pdbPosIN) override;
    HRESULT STDMETHODCALLTYPE GetFP(int* u_pinPosFP) override;
    HRESULT STDMETHODCALLTYPE GetRes(double* u_pdbRes) override;
    HRESULT STDMETHODCALLTYPE GetResDPI(double* u_pdbRes) override;
    HRESULT STDMETHODCALLTYPE GetDirection(_EDirection* u_peDirection) override;
    HRESULT STDMETHODCALLTYPE SetDirection(_EDirection u_eDirection) override;
    HRESULT STDMETHODCALLTYPE SetMM(double u_dbPosMM) override;
    HRESULT STDMETHODCALLTYPE SetIN(double u_dbPosIN) override;
    HRESULT STDMETHODCALLTYPE SetFP(int u_inPosFP) override;
    HRESULT STDMETHODCALLTYPE SetRes(double u_dbRes) override;
    HRESULT STDMETHODCALLTYPE SetResDPI(double u_dbRes) override;
    HRESULT STDMETHODCALLTYPE SetRoundMode(_ERoundMode u_eRoundMode) override;
    HRESULT STDMETHODCALLTYPE GetRoundMode(_ERoundMode* u_peRoundMode) override;

private:
    // The store rule: n pixels with m proposed millimetres.
    void Store(int n, double m);
    // Pixel sums in 64 bits, saturated into the int32 range.
    static int SumFP(long long value);
    HRESULT Compare(ICoordinate* other, char* result, bool res, bool mm, bool fp);
    template <class Op>
    HRESULT Combine(ICoordinate* other, Op op);

    _EDirection m_eDirection = Direction_X;
    double m_dbPosMM = 0.0;
    int m_inPosFP = 0;
    double m_dbRes = 1.0;
    _ERoundMode m_eRoundMode = RoundMode_FP;
};
