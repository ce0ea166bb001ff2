// The coordinate module's polygon (ICoordPolygon, class CoordPolygon, created by CLSID): an
// ordered list of points, each held in millimetres and in whole file pixels, with one resolution
// per axis and one rounding mode for the whole list. Declared as far as its callers use it: those
// methods by name, each at its slot; the ReservedNN slots between them are placeholders. Every
// method returns an HRESULT. Declarations only.
//
// Threads: apartment-threaded like the pair; used on the thread of the apartment that made it.
#pragma once

#include "Defines/TypeLibEnums.h"
#include "Includes/CoordItf.h"

struct ICoordPolygon : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Reserved03() = 0;
    // Slot 4: makes the destination a copy of the points, resolutions and rounding mode (an
    // empty polygon leaves it untouched).
    virtual HRESULT STDMETHODCALLTYPE CopyTo(ICoordPolygon* u_ppIDest) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved05() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved06() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved07() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved08() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved09() = 0;
    // Slot 10: appends a point with the pair's position (the polygon's rounding applies).
    virtual HRESULT STDMETHODCALLTYPE AddPoint(ICoordPair* u_pNew) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved11() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved12() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved13() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved14() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved15() = 0;
    // Slot 16: empties the polygon; its resolutions and rounding mode stay.
    virtual HRESULT STDMETHODCALLTYPE RemoveAllPoints() = 0;
    // Slot 17: the number of points.
    virtual HRESULT STDMETHODCALLTYPE GetNrOfPoints(int* u_pinGetNr) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved18() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved19() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved20() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved21() = 0;
    // Slot 22: the x resolution in pixels per millimetre.
    virtual HRESULT STDMETHODCALLTYPE GetResX(double* u_pdbResX) = 0;
    // Slot 23: the y resolution.
    virtual HRESULT STDMETHODCALLTYPE GetResY(double* u_pdbResY) = 0;
    // Slot 24: both resolutions, x first.
    virtual HRESULT STDMETHODCALLTYPE SetRes(double u_ResX, double u_ResY) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved25() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved26() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved27() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved28() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved29() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved30() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved31() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved32() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved33() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved34() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved35() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved36() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved37() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved38() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved39() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved40() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved41() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved42() = 0;
    // Slot 43: moves the polygon so that its bounding box's lower-left corner, snapped to whole
    // pixels, is at the origin.
    virtual HRESULT STDMETHODCALLTYPE MoveToOrigin() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved44() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved45() = 0;
    // Slot 46: the file pixels of point u_inNr.
    virtual HRESULT STDMETHODCALLTYPE GetPointFP(int u_inNr, int* u_pinXFP, int* u_pinYFP) = 0;
    // Slot 47: the millimetres of point u_inNr.
    virtual HRESULT STDMETHODCALLTYPE GetPointMM(int u_inNr, double* u_pdbXMM, double* u_pdbYMM) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved48() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved49() = 0;
    // Slot 50: a copy of the x millimetres from the task allocator, which the caller frees with CoTaskMemFree; fails with a null buffer for an empty polygon.
    virtual HRESULT STDMETHODCALLTYPE GetPointBufferMMX(unsigned int* u_puiBufSize, double** u_ppdbGetPMMX) = 0;
    // Slot 51: the same for the y millimetres.
    virtual HRESULT STDMETHODCALLTYPE GetPointBufferMMY(unsigned int* u_puiBufSize, double** u_ppdbGetPMMY) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved52() = 0;
    // Slot 53: replaces every point by the millimetre values (the buffers stay the caller's).
    virtual HRESULT STDMETHODCALLTYPE SetPointBuffersMM(double* u_pdbBufferMMX, double* u_pdbBufferMMY, unsigned int u_uiBufSize, _ERoundMode u_eRoundMode, double u_dbResX, double u_dbResY) = 0;
    // Slot 54: the rounding mode of every point.
    virtual HRESULT STDMETHODCALLTYPE SetRoundMode(_ERoundMode u_RoundMode) = 0;
    // Slot 55: the rounding mode.
    virtual HRESULT STDMETHODCALLTYPE GetRoundMode(_ERoundMode* u_GetRoundMode) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved56() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved57() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved58() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved59() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved60() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved61() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved62() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved63() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved64() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved65() = 0;
};
DEFINE_INTERFACE_IID(ICoordPolygon, IIDTEXT_ICoordPolygon)
DEFINE_GUID_TEXT(CLSID_CoordPolygon, "13C08699-B6C0-4587-BF85-FD7F8E58EC77");
