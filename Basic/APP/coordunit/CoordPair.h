// CCoordPair, the class CoordPair: a point of the plane as two Coordinate objects, x and y, made
// by CLSID when the pair is made (x first). Almost every method forwards to one or both of them,
// x first, and the first failure ends it; the pair adds rotation about a centre, the distance
// between two points and the coupling of coordinates by their direction.
//
// Apartment-threaded; no lock.
#pragma once

#include "Defines/TypeLibModules.h"
#include "Includes/CoordItf.h"
#include "Includes/TDErrorImpl.h"
#include "platform/com/AtlCom.h"

class ATL_NO_VTABLE CCoordPair : public CComObjectRootEx<CComSingleThreadModel>,
                                 public CComCoClass<CCoordPair, &CLSID_CoordPair>,
                                 public ITDErrorImpl,
                                 public ICoordPair {
public:
    DECLARE_REGISTRY(CCoordPair, "Coordinate.CoordPair.1", "Coordinate.CoordPair", "CoordPair Class",
                     THREADFLAGS_APARTMENT)
    DECLARE_PROTECT_FINAL_CONSTRUCT()
    BEGIN_COM_MAP(CCoordPair)
    COM_INTERFACE_ENTRY(ICoordPair)
    COM_INTERFACE_ENTRY(ITDError)
    END_COM_MAP()

    // Makes the x, then the y coordinate; a failure fails the creation with its HRESULT.
    HRESULT FinalConstruct();

    HRESULT STDMETHODCALLTYPE Clone(ICoordPair** u_ppIOther) override;
    HRESULT STDMETHODCALLTYPE CopyTo(ICoordPair* u_ppIDest) override;
    HRESULT STDMETHODCALLTYPE IsEqual(ICoordPair* u_pIOther, char* p_boIsEqual) override;
    HRESULT STDMETHODCALLTYPE IsEqualFP(ICoordPair* u_pIOther, char* p_boIsEqual) override;
    HRESULT STDMETHODCALLTYPE IsEqualMM(ICoordPair* u_pIOther, char* p_boIsEqual) override;
    HRESULT STDMETHODCALLTYPE IncXFP() override;
    HRESULT STDMETHODCALLTYPE IncYFP() override;
    HRESULT STDMETHODCALLTYPE DecXFP() override;
    HRESULT STDMETHODCALLTYPE DecYFP() override;
    HRESULT STDMETHODCALLTYPE AddXFP(int u_inFP) override;
    HRESULT STDMETHODCALLTYPE AddYFP(int u_inFP) override;
    HRESULT STDMETHODCALLTYPE SubXFP(int u_inFP) override;
    HRESULT STDMETHODCALLTYPE SubYFP(int u_inFP) override;
    HRESULT STDMETHODCALLTYPE AddPair(ICoordPair* u_pIOther) override;
    HRESULT STDMETHODCALLTYPE AddCoord(ICoordinate* u_pOther) override;
    HRESULT STDMETHODCALLTYPE SubPair(ICoordPair* u_pOEDirectionther) override;
    HRESULT STDMETHODCALLTYPE SubCoord(ICoordinate* u_pOther) override;
    HRESULT STDMETHODCALLTYPE ChangeSign(_EDirection u_Direction) override;
    HRESULT STDMETHODCALLTYPE Rotate(double u_dbAlpha, ICoordPair* u_pRotationCenter) override;
    HRESULT STDMETHODCALLTYPE RotatePoint(double u_dbAlpha, ICoordPair* u_pRotationCenter,
                                          ICoordPair* u_pResultPoint) override;
    HRESULT STDMETHODCALLTYPE GetX(ICoordinate** u_ppCoordinate) override;
    HRESULT STDMETHODCALLTYPE GetY(ICoordinate** u_ppCoordinate) override;
    HRESULT STDMETHODCALLTYPE GetXMM(double* u_pdbXMM) override;
    HRESULT STDMETHODCALLTYPE GetYMM(double* u_pdbYMM) override;
    HRESULT STDMETHODCALLTYPE GetMM(double* u_pdbXMM, double* u_pdbYMM) override;
    HRESULT STDMETHODCALLTYPE GetXIN(double* u_pdbXIN) override;
    HRESULT STDMETHODCALLTYPE GetYIN(double* u_pdbYIN) override;
    HRESULT STDMETHODCALLTYPE GetIN(double* u_pdbXIN, double* u_pdbYIN) override;
    HRESULT STDMETHODCALLTYPE GetXFP(int* u_pinXFP) override;
    HRESULT STDMETHODCALLTYPE GetYFP(int* u_pinYFP) override;
    HRESULT STDMETHODCALLTYPE GetFP(int* u_pinXFP, int* u_pinYFP) override;
    HRESULT STDMETHODCALLTYPE GetResX(double* u_pdbResX) override;
    HRESULT STDMETHODCALLTYPE GetResY(double* u_pdbResY) override;
    HRESULT STDMETHODCALLTYPE GetRes(double* u_pdbResX, double* u_pdbResY) override;
    HRESULT STDMETHODCALLTYPE GetResXDPI(double* u_pdbResXDPI) override;
    HRESULT STDMETHODCALLTYPE GetResYDPI(double* u_pdbResYDPI) override;
    HRESULT STDMETHODCALLTYPE GetResDPI(double* u_pdbResXDPI, double* u_pdbResYDPI) override;
    HRESULT STDMETHODCALLTYPE Set(ICoordinate* u_pICoordX, ICoordinate* u_pIoCoordY) override;
    HRESULT STDMETHODCALLTYPE SetX(ICoordinate* u_pICoord) override;
    HRESULT STDMETHODCALLTYPE SetY(ICoordinate* u_pICoord) override;
    HRESULT STDMETHODCALLTYPE SetXMM(double u_dbPosXMM) override;
    HRESULT STDMETHODCALLTYPE SetYMM(double u_dbPosYMM) override;
    HRESULT STDMETHODCALLTYPE SetMM(double u_dbPosXMM, double u_dbPosYMM) override;
    HRESULT STDMETHODCALLTYPE SetXIN(double u_dbPosXIN) override;
    HRESULT STDMETHODCALLTYPE SetYIN(double u_dbPosYIN) override;
    HRESULT STDMETHODCALLTYPE SetIN(double u_dbPosXIN, double u_dbPosYIN) override;
    HRESULT STDMETHODCALLTYPE SetXFP(int u_inPosXFP) override;
    HRESULT STDMETHODCALLTYPE SetYFP(int u_inPosYFP) override;
    HRESULT STDMETHODCALLTYPE SetFP(int u_inPosXFP, int u_inPosYFP) override;
    HRESULT STDMETHODCALLTYPE SetResX(double u_dbResX) override;
    HRESULT STDMETHODCALLTYPE SetResY(double u_dbResY) override;
    HRESULT STDMETHODCALLTYPE SetRes(double u_dbResX, double u_dbResY) override;
    HRESULT STDMETHODCALLTYPE SetResXDPI(double u_dbResX) override;
    HRESULT STDMETHODCALLTYPE SetResYDPI(double u_dbResY) override;
    HRESULT STDMETHODCALLTYPE SetResDPI(double u_dbResX, double u_dbResY) override;
    HRESULT STDMETHODCALLTYPE SetRoundMode(_ERoundMode u_RoundMode) override;
    HRESULT STDMETHODCALLTYPE GetDistance(ICoordPair* u_pIOther, double* u_pDistance) override;

private:
    // Runs `call` on one coordinate inside the method frame, the callee's failure checked.
    template <class Call>
    HRESULT OnOne(ICoordinate* coordinate, Call call);
    // The same on x, then y.
    template <class Call>
    HRESULT OnBoth(Call call);
    HRESULT Compare(ICoordPair* other, char* result, HRESULT (ICoordinate::*test)(ICoordinate*, char*));
    HRESULT Combine(ICoordPair* other, HRESULT (ICoordinate::*op)(ICoordinate*));
    HRESULT CombineCoord(ICoordinate* other, HRESULT (ICoordinate::*op)(ICoordinate*));
    // x', y' of this pair rotated by alpha degrees about the centre (null: the origin).
    void Rotated(double alpha, ICoordPair* centre, double* x, double* y);

    CComPtr<ICoordinate> m_pX;
    CComPtr<ICoordinate> m_pY;
};
