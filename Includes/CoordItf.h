// The coordinate module (CoordUnit) as the service locator and its callers reach it: a single
// coordinate on one axis (ICoordinate, class Coordinate, created by CLSID), a coordinate pair
// (ICoordPair), and the pool of pairs (ICoordPool) that the host registers and DllGetCoordPair
// lends from. The coordinate is declared as far as its callers use it, like the pair. The pair is declared as far as its callers use it: those methods
// by name, each at its slot; the ReservedNN slots between them are placeholders, and nothing
// after slot 54 is declared. The pool is declared whole. Every method returns an HRESULT.
// Declarations only.
//
// Threads: the pool and its pairs are apartment-threaded and take no lock; their methods run on
// the thread of the apartment that made them. Any other thread gets the pool from
// DllGetCoordPool or a pair from DllGetCoordPair(SetRes), safe from any thread, as a pointer
// valid in its own apartment: a proxy whose calls wait until the owner's thread pumps messages.
// So a caller holds no lock that the owner's thread may wait for, and passes a pointer to
// another apartment only through the Global Interface Table.
#pragma once

#include "Defines/TypeLibIids.h"
#include "platform/com/Guid.h"
#include "platform/com/Unknown.h"

struct ICoordinate : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Reserved03() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved04() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved05() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved06() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved07() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved08() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved09() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved10() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved11() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved12() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved13() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved14() = 0;
    // Slot 15: the position in millimetres.
    virtual HRESULT STDMETHODCALLTYPE GetMM(double* u_pdbPosMM) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved16() = 0;
    // Slot 17: the position in file pixels.
    virtual HRESULT STDMETHODCALLTYPE GetFP(int* u_pinPosFP) = 0;
    // Slot 18: the resolution in pixels per millimetre.
    virtual HRESULT STDMETHODCALLTYPE GetRes(double* u_pdbRes) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved19() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved20() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved21() = 0;
    // Slot 22: the position in millimetres; the pixels follow from the resolution.
    virtual HRESULT STDMETHODCALLTYPE SetMM(double u_dbPosMM) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved23() = 0;
    // Slot 24: the position in file pixels; the millimetres follow.
    virtual HRESULT STDMETHODCALLTYPE SetFP(int u_inPosFP) = 0;
    // Slot 25: the resolution; the pixels follow from the millimetres.
    virtual HRESULT STDMETHODCALLTYPE SetRes(double u_dbRes) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved26() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved27() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved28() = 0;
};
DEFINE_INTERFACE_IID(ICoordinate, IIDTEXT_ICoordinate)
DEFINE_GUID_TEXT(CLSID_Coordinate, "4B2190FE-11B1-49BA-B9EB-1EC68C685591");

struct ICoordPair : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Reserved03() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved04() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved05() = 0;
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
    virtual HRESULT STDMETHODCALLTYPE Reserved16() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved17() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved18() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved19() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved20() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved21() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved22() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved23() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved24() = 0;
    // Slot 25: the x position in millimetres (after resolution and rounding).
    virtual HRESULT STDMETHODCALLTYPE GetXMM(double* u_pdbXMM) = 0;
    // Slot 26: the y position in millimetres.
    virtual HRESULT STDMETHODCALLTYPE GetYMM(double* u_pdbYMM) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved27() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved28() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved29() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved30() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved31() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved32() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved33() = 0;
    // Slot 34: the x resolution in pixels per millimetre.
    virtual HRESULT STDMETHODCALLTYPE GetResX(double* u_pdbResX) = 0;
    // Slot 35: the y resolution in pixels per millimetre.
    virtual HRESULT STDMETHODCALLTYPE GetResY(double* u_pdbResY) = 0;
    // Slot 36: both resolutions, x first.
    virtual HRESULT STDMETHODCALLTYPE GetRes(double* u_pdbResX, double* u_pdbResY) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved37() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved38() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved39() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved40() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved41() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved42() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved43() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved44() = 0;
    // Slot 45: the position in millimetres, x first.
    virtual HRESULT STDMETHODCALLTYPE SetMM(double u_dbPosXMM, double u_dbPosYMM) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved46() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved47() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved48() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved49() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved50() = 0;
    // Slot 51: the position in file pixels, x first.
    virtual HRESULT STDMETHODCALLTYPE SetFP(int u_inPosXFP, int u_inPosYFP) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved52() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved53() = 0;
    // Slot 54: both resolutions (pixels per millimetre) in one call.
    virtual HRESULT STDMETHODCALLTYPE SetRes(double u_dbResX, double u_dbResY) = 0;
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
