// The coordinate module (CoordUnit) as the service locator and its callers reach it: a single
// coordinate on one axis (ICoordinate, class Coordinate, created by CLSID), a coordinate pair
// (ICoordPair), and the pool of pairs (ICoordPool) that the host registers and DllGetCoordPair
// lends from. Every method returns an HRESULT; the class module is Basic/APP/coordunit.
// Declarations only.
//
// Threads: the pool and its pairs are apartment-threaded and take no lock; their methods run on
// the thread of the apartment that made them. Any other thread gets the pool from
// DllGetCoordPool or a pair from DllGetCoordPair(SetRes), safe from any thread, as a pointer
// valid in its own apartment: a proxy whose calls wait until the owner's thread pumps messages.
// So a caller holds no lock that the owner's thread may wait for, and passes a pointer to
// another apartment only through the Global Interface Table.
#pragma once

#include "Defines/TypeLibEnums.h"
#include "Defines/TypeLibIids.h"
#include "platform/com/Guid.h"
#include "platform/com/Unknown.h"

struct ICoordinate : public IUnknown {
    // Slots 3-7: a new coordinate with the same values; copies into another (resolution,
    // direction, round mode, then millimetres); exact comparisons (1 or 0).
    virtual HRESULT STDMETHODCALLTYPE Clone(ICoordinate** u_ppCoordinate) = 0;
    virtual HRESULT STDMETHODCALLTYPE CopyTo(ICoordinate* u_pCoordinate) = 0;
    virtual HRESULT STDMETHODCALLTYPE IsEqual(ICoordinate* u_pIOther, char* p_boIsEqual) = 0;
    virtual HRESULT STDMETHODCALLTYPE IsEqualFP(ICoordinate* u_pIOther, char* p_boIsEqual) = 0;
    virtual HRESULT STDMETHODCALLTYPE IsEqualMM(ICoordinate* u_pIOther, char* p_boIsEqual) = 0;
    // Slots 8-14: arithmetic in pixels and with another coordinate.
    virtual HRESULT STDMETHODCALLTYPE IncFP() = 0;
    virtual HRESULT STDMETHODCALLTYPE DecFP() = 0;
    virtual HRESULT STDMETHODCALLTYPE AddFP(int u_inFP) = 0;
    virtual HRESULT STDMETHODCALLTYPE SubFP(int u_inFP) = 0;
    virtual HRESULT STDMETHODCALLTYPE Add(ICoordinate* u_pIOther) = 0;
    virtual HRESULT STDMETHODCALLTYPE Sub(ICoordinate* u_pIOther) = 0;
    virtual HRESULT STDMETHODCALLTYPE ChangeSign() = 0;
    // Slots 15-20: the position in millimetres, inches and file pixels; the resolution in
    // pixels per millimetre and per inch; the direction.
    virtual HRESULT STDMETHODCALLTYPE GetMM(double* u_pdbPosMM) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetIN(double* u_pdbPosIN) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetFP(int* u_pinPosFP) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetRes(double* u_pdbRes) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetResDPI(double* u_pdbRes) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDirection(_EDirection* u_peDirection) = 0;
    // Slots 21-28: the setters; the round mode decides how millimetres follow the pixels.
    virtual HRESULT STDMETHODCALLTYPE SetDirection(_EDirection u_eDirection) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetMM(double u_dbPosMM) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetIN(double u_dbPosIN) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetFP(int u_inPosFP) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetRes(double u_dbRes) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetResDPI(double u_dbRes) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetRoundMode(_ERoundMode u_eRoundMode) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetRoundMode(_ERoundMode* u_peRoundMode) = 0;
};
DEFINE_INTERFACE_IID(ICoordinate, IIDTEXT_ICoordinate)
DEFINE_GUID_TEXT(CLSID_Coordinate, "4B2190FE-11B1-49BA-B9EB-1EC68C685591");

struct ICoordPair : public IUnknown {
    // Slots 3-7: copy and exact comparisons (x first; y only when x is equal).
    virtual HRESULT STDMETHODCALLTYPE Clone(ICoordPair** u_ppIOther) = 0;
    virtual HRESULT STDMETHODCALLTYPE CopyTo(ICoordPair* u_ppIDest) = 0;
    virtual HRESULT STDMETHODCALLTYPE IsEqual(ICoordPair* u_pIOther, char* p_boIsEqual) = 0;
    virtual HRESULT STDMETHODCALLTYPE IsEqualFP(ICoordPair* u_pIOther, char* p_boIsEqual) = 0;
    virtual HRESULT STDMETHODCALLTYPE IsEqualMM(ICoordPair* u_pIOther, char* p_boIsEqual) = 0;
    // Slots 8-20: pixel steps and sums per axis; the coordinate forms pick the axis by the
    // coordinate's direction.
    virtual HRESULT STDMETHODCALLTYPE IncXFP() = 0;
    virtual HRESULT STDMETHODCALLTYPE IncYFP() = 0;
    virtual HRESULT STDMETHODCALLTYPE DecXFP() = 0;
    virtual HRESULT STDMETHODCALLTYPE DecYFP() = 0;
    virtual HRESULT STDMETHODCALLTYPE AddXFP(int u_inFP) = 0;
    virtual HRESULT STDMETHODCALLTYPE AddYFP(int u_inFP) = 0;
    virtual HRESULT STDMETHODCALLTYPE SubXFP(int u_inFP) = 0;
    virtual HRESULT STDMETHODCALLTYPE SubYFP(int u_inFP) = 0;
    virtual HRESULT STDMETHODCALLTYPE AddPair(ICoordPair* u_pIOther) = 0;
    virtual HRESULT STDMETHODCALLTYPE AddCoord(ICoordinate* u_pOther) = 0;
    virtual HRESULT STDMETHODCALLTYPE SubPair(ICoordPair* u_pOEDirectionther) = 0;
    virtual HRESULT STDMETHODCALLTYPE SubCoord(ICoordinate* u_pOther) = 0;
    virtual HRESULT STDMETHODCALLTYPE ChangeSign(_EDirection u_Direction) = 0;
    // Slots 21-22: rotation in degrees, counter-clockwise, about the centre (null: the origin,
    // for Rotate only).
    virtual HRESULT STDMETHODCALLTYPE Rotate(double u_dbAlpha, ICoordPair* u_pRotationCenter) = 0;
    virtual HRESULT STDMETHODCALLTYPE RotatePoint(double u_dbAlpha, ICoordPair* u_pRotationCenter, ICoordPair* u_pResultPoint) = 0;
    // Slots 23-24: the pair's own coordinates (not copies), with a reference; null gives S_OK.
    virtual HRESULT STDMETHODCALLTYPE GetX(ICoordinate** u_ppCoordinate) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetY(ICoordinate** u_ppCoordinate) = 0;
    // Slots 25-39: the getters, x, y and both (x first).
    virtual HRESULT STDMETHODCALLTYPE GetXMM(double* u_pdbXMM) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetYMM(double* u_pdbYMM) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetMM(double* u_pdbXMM, double* u_pdbYMM) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetXIN(double* u_pdbXIN) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetYIN(double* u_pdbYIN) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetIN(double* u_pdbXIN, double* u_pdbYIN) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetXFP(int* u_pinXFP) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetYFP(int* u_pinYFP) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetFP(int* u_pinXFP, int* u_pinYFP) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetResX(double* u_pdbResX) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetResY(double* u_pdbResY) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetRes(double* u_pdbResX, double* u_pdbResY) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetResXDPI(double* u_pdbResXDPI) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetResYDPI(double* u_pdbResYDPI) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetResDPI(double* u_pdbResXDPI, double* u_pdbResYDPI) = 0;
    // Slots 40-42: copies coordinates in; the directions then become X and Y.
    virtual HRESULT STDMETHODCALLTYPE Set(ICoordinate* u_pICoordX, ICoordinate* u_pIoCoordY) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetX(ICoordinate* u_pICoord) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetY(ICoordinate* u_pICoord) = 0;
    // Slots 43-58: the setters, x, y and both (x first).
    virtual HRESULT STDMETHODCALLTYPE SetXMM(double u_dbPosXMM) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetYMM(double u_dbPosYMM) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetMM(double u_dbPosXMM, double u_dbPosYMM) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetXIN(double u_dbPosXIN) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetYIN(double u_dbPosYIN) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetIN(double u_dbPosXIN, double u_dbPosYIN) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetXFP(int u_inPosXFP) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetYFP(int u_inPosYFP) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetFP(int u_inPosXFP, int u_inPosYFP) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetResX(double u_dbResX) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetResY(double u_dbResY) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetRes(double u_dbResX, double u_dbResY) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetResXDPI(double u_dbResX) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetResYDPI(double u_dbResY) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetResDPI(double u_dbResX, double u_dbResY) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetRoundMode(_ERoundMode u_RoundMode) = 0;
    // Slot 59: the distance in millimetres to the other pair.
    virtual HRESULT STDMETHODCALLTYPE GetDistance(ICoordPair* u_pIOther, double* u_pDistance) = 0;
};
DEFINE_INTERFACE_IID(ICoordPair, IIDTEXT_ICoordPair)
DEFINE_GUID_TEXT(CLSID_CoordPair, "6C0B831A-8BEC-4586-B92B-3F7EA0430D31");

struct ICoordPool : public IUnknown {
    // Slot 3: lends a pair that nobody else holds (growing the pool by 10 when all are lent),
    // with one reference for the caller; the lock name is not used. A null out pointer lends
    // nothing and succeeds.
    virtual HRESULT STDMETHODCALLTYPE GetCoordPair(LPSTR u_strLockName, ICoordPair** u_ppCoordPair) = 0;
};
DEFINE_INTERFACE_IID(ICoordPool, IIDTEXT_ICoordPool)
DEFINE_GUID_TEXT(CLSID_CoordPool, "BA95AA78-3D5E-446E-ACB7-9F43EB0B4FED");
