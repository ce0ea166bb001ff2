// The coordinate module's polygon (ICoordPolygon, class CoordPolygon, created by CLSID): an
// ordered list of points, each held in millimetres and in whole file pixels, with one resolution
// per axis and one rounding mode for the whole list. Every method returns an HRESULT; the class module is
// Basic/APP/coordunit. Declarations only.
//
// Threads: apartment-threaded like the pair; used on the thread of the apartment that made it.
#pragma once

#include "Defines/TypeLibEnums.h"
#include "Includes/CoordItf.h"

struct ICoordPolygon : public IUnknown {
    // Slots 3-9: copies (an empty polygon leaves the destination untouched), the instance id
    // and exact comparisons (1 or 0).
    virtual HRESULT STDMETHODCALLTYPE Clone(ICoordPolygon** u_ppIOther) = 0;
    virtual HRESULT STDMETHODCALLTYPE CopyTo(ICoordPolygon* u_ppIDest) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetID(ULONG* u_pulID) = 0;
    virtual HRESULT STDMETHODCALLTYPE IsEqualInstance(ICoordPolygon* u_pIOther, char* p_boIsEqual) = 0;
    virtual HRESULT STDMETHODCALLTYPE IsEqual(ICoordPolygon* u_pIOther, char* p_boIsEqual) = 0;
    virtual HRESULT STDMETHODCALLTYPE IsEqualFP(ICoordPolygon* u_pIOther, char* p_boIsEqual) = 0;
    virtual HRESULT STDMETHODCALLTYPE IsEqualMM(ICoordPolygon* u_pIOther, char* p_boIsEqual) = 0;
    // Slots 10-18: points from pairs (the polygon's rounding applies), removal and the count.
    virtual HRESULT STDMETHODCALLTYPE AddPoint(ICoordPair* u_pNew) = 0;
    virtual HRESULT STDMETHODCALLTYPE AddPointAt(int u_Nr, ICoordPair* u_ppNew) = 0;
    virtual HRESULT STDMETHODCALLTYPE ChangePoint(int u_Nr, ICoordPair* u_ppNew) = 0;
    virtual HRESULT STDMETHODCALLTYPE ChangeLastPoint(ICoordPair* u_ppNew) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemovePoint(int u_Nr) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveLastPoint() = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveAllPoints() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetNrOfPoints(int* u_pinGetNr) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetNrOfPoints(int u_inNrOfPoints) = 0;
    // Slots 19-21: measures along the path.
    virtual HRESULT STDMETHODCALLTYPE GetLength(int u_StartPointNr, int u_EndPointNr, double* u_pdbLength) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetPointAtLength(double u_Position, ICoordPair* u_pCoordpair) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetClosestPoint(ICoordPair* u_pPoint, unsigned int* u_puiIndex) = 0;
    // Slots 22-25: resolutions (pixels per millimetre) and the capacity.
    virtual HRESULT STDMETHODCALLTYPE GetResX(double* u_pdbResX) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetResY(double* u_pdbResY) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetRes(double u_ResX, double u_ResY) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetNrOfPointsMax(int* u_pinPMax) = 0;
    // Slots 26-33: the inside test, scan-line intersections into task-allocator buffers that
    // grow by half plus 5, the bounding box and rectangle clipping.
    virtual HRESULT STDMETHODCALLTYPE IsPointInside(ICoordPair* u_pPoint, char* u_pboInside) = 0;
    virtual HRESULT STDMETHODCALLTYPE CalcIntersectionsX(int u_inPosX, int** u_ppinIntersection, int* u_pinNrOfPossibleInters,
                                                 int* u_pinNrOfIntersections, int u_inStartEntry, char ClosePolygon) = 0;
    virtual HRESULT STDMETHODCALLTYPE CalcIntersectionsY(int u_inPosY, int** u_ppinIntersection, int* u_pinNrOfPossibleInters,
                                                 int* u_pinNrOfIntersections, int u_inStartEntry, char ClosePolygon) = 0;
    virtual HRESULT STDMETHODCALLTYPE CalcMultiInterSectionsX(int u_inStartPosX, int u_inEndPosX, int** u_ppinIntersection,
                                                      int* u_pinNrOfPossibleInters, int** u_ppinIntersectionsperRow,
                                                      int* u_pinNrOfPossibleRow, int* u_pinNrOfRow,
                                                      int* u_pinNrOfTotalIntersections, int* u_pinNrRowsWithIntersection,
                                                      char ClosePolygon) = 0;
    virtual HRESULT STDMETHODCALLTYPE CalcMultiIntersectionsY(int u_inStartPosY, int u_inEndPosY, int** u_ppinIntersections,
                                                      int* u_pinNrOfPossibleInters, int** u_ppinNrOfIntersectionsperLine,
                                                      int* u_pinNrOfPossibleLines, int* u_pinNrOfLines,
                                                      int* u_pinNrOfTotalIntersections, int* u_pinNrLinesWithIntersection,
                                                      char ClosePolygon) = 0;
    virtual HRESULT STDMETHODCALLTYPE CalcBorder(ICoordPair* u_pLowerLeft, ICoordPair* u_pUpperRight, _EPolygonBorder u_eMode,
                                         unsigned int u_uiFrameXFP, unsigned int u_uiFrameYFP) = 0;
    virtual HRESULT STDMETHODCALLTYPE ClipWithRectangle(ICoordPair* u_ppLowerleft, ICoordPair* u_ppUpperRight) = 0;
    virtual HRESULT STDMETHODCALLTYPE ClipWithRectanglePolygon(ICoordPair* u_ppLowerleft, ICoordPair* u_ppUpperRight,
                                                       ICoordPolygon* u_ppResult) = 0;
    // Slots 34-44: transforms in millimetres (degrees counter-clockwise); the ...Polygon forms
    // write into another polygon.
    virtual HRESULT STDMETHODCALLTYPE Rotate(double u_dbAlpha, ICoordPair* u_pRotationCenter) = 0;
    virtual HRESULT STDMETHODCALLTYPE RotatePolygon(double u_dbAlpha, ICoordPair* u_pRotationCenter, ICoordPolygon* u_ppResult) = 0;
    virtual HRESULT STDMETHODCALLTYPE RotateScaleFlip(double u_dbAlpha, double u_dbFaktorX, double u_dbFactorY, _FlipMode u_Flip) = 0;
    virtual HRESULT STDMETHODCALLTYPE RotateScaleFlipPolygon(ICoordPolygon* u_pResult, double u_dbAlpha, double u_dbFactorX,
                                                     double u_dbFactorY, _FlipMode u_Flip) = 0;
    virtual HRESULT STDMETHODCALLTYPE Flip(_FlipMode u_Flip) = 0;
    virtual HRESULT STDMETHODCALLTYPE FlipPolygon(ICoordPolygon* u_pResult, _FlipMode u_Flip) = 0;
    virtual HRESULT STDMETHODCALLTYPE Scale(double u_dbFactorX, double u_dbFactorY) = 0;
    virtual HRESULT STDMETHODCALLTYPE ScalePolygon(ICoordPolygon* u_pResult, double u_dbFactorX, double u_dbFactorY) = 0;
    virtual HRESULT STDMETHODCALLTYPE Move(ICoordPair* u_pVector) = 0;
    // Slot 43: moves the polygon so that its bounding box's lower-left corner, snapped to whole
    // pixels, is at the origin.
    virtual HRESULT STDMETHODCALLTYPE MoveToOrigin() = 0;
    virtual HRESULT STDMETHODCALLTYPE MoveToCenter() = 0;
    // Slots 45-51: one point, and copies of all from the task allocator, which the caller frees
    // with CoTaskMemFree (an empty polygon fails with a null buffer).
    virtual HRESULT STDMETHODCALLTYPE GetPoint(int u_inNr, ICoordPair* u_pCoordpair) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetPointFP(int u_inNr, int* u_pinXFP, int* u_pinYFP) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetPointMM(int u_inNr, double* u_pdbXMM, double* u_pdbYMM) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetPointBufferFPX(unsigned int* u_puiBufSize, int** u_ppinGetPFPX) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetPointBufferFPY(unsigned int* u_puiBufSize, int** u_ppinGetPFPY) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetPointBufferMMX(unsigned int* u_puiBufSize, double** u_ppdbGetPMMX) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetPointBufferMMY(unsigned int* u_puiBufSize, double** u_ppdbGetPMMY) = 0;
    // Slots 52-53: replace every point (the buffers stay the caller's).
    virtual HRESULT STDMETHODCALLTYPE SetPointBuffersFP(int* u_pinBufferFPX, int* u_pinBufferFPY, unsigned int u_uiBufSize,
                                                _ERoundMode u_eRoundMode, double u_dbResX, double u_dbResY) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetPointBuffersMM(double* u_pdbBufferMMX, double* u_pdbBufferMMY, unsigned int u_uiBufSize,
                                                _ERoundMode u_eRoundMode, double u_dbResX, double u_dbResY) = 0;
    // Slots 54-60: the rounding mode of every point, the capacity, single values.
    virtual HRESULT STDMETHODCALLTYPE SetRoundMode(_ERoundMode u_RoundMode) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetRoundMode(_ERoundMode* u_GetRoundMode) = 0;
    virtual HRESULT STDMETHODCALLTYPE ExpandPolygon(int u_inPointsToAdd) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetYMM(double u_dbPosMM, int u_inIndex) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetXMM(double u_dbPosMM, int u_inIndex) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetFilePixelX(int u_inPosFP, int u_inIndex) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetFilePixelY(int u_inPosFP, int u_inIndex) = 0;
    // Slots 61-65: simplification, appending another polygon, the first crossing with another
    // path, and the owner's colour (S_FALSE while none was set).
    virtual HRESULT STDMETHODCALLTYPE Optimize(double dTolerance, int* piNrOfNewPoints) = 0;
    virtual HRESULT STDMETHODCALLTYPE Add(ICoordPolygon* pOther, char bReverse) = 0;
    virtual HRESULT STDMETHODCALLTYPE Intersects(ICoordPolygon* pOther, double* u_pIntersection) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetColor(int u_inColor) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetColor(int* u_pinColor) = 0;
};
DEFINE_INTERFACE_IID(ICoordPolygon, IIDTEXT_ICoordPolygon)
DEFINE_GUID_TEXT(CLSID_CoordPolygon, "13C08699-B6C0-4587-BF85-FD7F8E58EC77");
