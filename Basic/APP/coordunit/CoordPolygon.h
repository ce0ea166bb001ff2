// CCoordPolygon, the class CoordPolygon: an ordered list of points, each held in millimetres and
// in whole file pixels, with one resolution per axis and one round mode for the whole list. It is
// an outline (closed) for the scan-line intersections, the inside test and rectangle clipping,
// and a path (open) for lengths, positions along it and crossings with another path.
//
// The four arrays (x and y pixels, x and y millimetres) share one capacity and are replaced
// together; a replacement is allocated before the old arrays go, so a failure leaves the polygon
// whole. Bad point indices are error 4500, as are inconsistent scan records; a result polygon
// that is this polygon is error 6. Every double that becomes a pixel saturates at the int32
// range. The instance id comes from the process-wide id table.
//
// Apartment-threaded; no lock.
#pragma once

#include <memory>
#include <vector>

#include "Defines/TypeLibModules.h"
#include "Includes/CoordPolygonItf.h"
#include "Includes/TDErrorImpl.h"
#include "platform/com/AtlCom.h"
#include "platform/com/TaskMem.h"
#include "platform/utilities/IdTable.h"

class ATL_NO_VTABLE CCoordPolygon : public CComObjectRootEx<CComSingleThreadModel>,
                                    public CComCoClass<CCoordPolygon, &CLSID_CoordPolygon>,
                                    public ITDErrorImpl,
                                    public ICoordPolygon {
public:
    DECLARE_REGISTRY(CCoordPolygon, "Coordinate.CoordPolygon.1", "Coordinate.CoordPolygon", "CoordPolygon Class",
                     THREADFLAGS_APARTMENT)
    BEGIN_COM_MAP(CCoordPolygon)
    COM_INTERFACE_ENTRY(ICoordPolygon)
    COM_INTERFACE_ENTRY(ITDError)
    END_COM_MAP()

    CCoordPolygon();
    ~CCoordPolygon() override;

    HRESULT STDMETHODCALLTYPE Clone(ICoordPolygon** u_ppIOther) override;
    HRESULT STDMETHODCALLTYPE CopyTo(ICoordPolygon* u_ppIDest) override;
    HRESULT STDMETHODCALLTYPE GetID(ULONG* u_pulID) override;
    HRESULT STDMETHODCALLTYPE IsEqualInstance(ICoordPolygon* u_pIOther, char* p_boIsEqual) override;
    HRESULT STDMETHODCALLTYPE IsEqual(ICoordPolygon* u_pIOther, char* p_boIsEqual) override;
    HRESULT STDMETHODCALLTYPE IsEqualFP(ICoordPolygon* u_pIOther, char* p_boIsEqual) override;
    HRESULT STDMETHODCALLTYPE IsEqualMM(ICoordPolygon* u_pIOther, char* p_boIsEqual) override;
    HRESULT STDMETHODCALLTYPE AddPoint(ICoordPair* u_pNew) override;
    HRESULT STDMETHODCALLTYPE AddPointAt(int u_Nr, ICoordPair* u_ppNew) override;
    HRESULT STDMETHODCALLTYPE ChangePoint(int u_Nr, ICoordPair* u_ppNew) override;
    HRESULT STDMETHODCALLTYPE ChangeLastPoint(ICoordPair* u_ppNew) override;
    HRESULT STDMETHODCALLTYPE RemovePoint(int u_Nr) override;
    HRESULT STDMETHODCALLTYPE RemoveLastPoint() override;
    HRESULT STDMETHODCALLTYPE RemoveAllPoints() override;
    HRESULT STDMETHODCALLTYPE GetNrOfPoints(int* u_pinGetNr) override;
    HRESULT STDMETHODCALLTYPE SetNrOfPoints(int u_inNrOfPoints) override;
    HRESULT STDMETHODCALLTYPE GetLength(int u_StartPointNr, int u_EndPointNr, double* u_pdbLength) override;
    HRESULT STDMETHODCALLTYPE GetPointAtLength(double u_Position, ICoordPair* u_pCoordpair) override;
    HRESULT STDMETHODCALLTYPE GetClosestPoint(ICoordPair* u_pPoint, unsigned int* u_puiIndex) override;
    HRESULT STDMETHODCALLTYPE GetResX(double* u_pdbResX) override;
    HRESULT STDMETHODCALLTYPE GetResY(double* u_pdbResY) override;
    HRESULT STDMETHODCALLTYPE SetRes(double u_ResX, double u_ResY) override;
    HRESULT STDMETHODCALLTYPE GetNrOfPointsMax(int* u_pinPMax) override;
    HRESULT STDMETHODCALLTYPE IsPointInside(ICoordPair* u_pPoint, char* u_pboInside) override;
    HRESULT STDMETHODCALLTYPE CalcIntersectionsX(int u_inPosX, int** u_ppinIntersection, int* u_pinNrOfPossibleInters,
                                                 int* u_pinNrOfIntersections, int u_inStartEntry,
                                                 char ClosePolygon) override;
    HRESULT STDMETHODCALLTYPE CalcIntersectionsY(int u_inPosY, int** u_ppinIntersection, int* u_pinNrOfPossibleInters,
                                                 int* u_pinNrOfIntersections, int u_inStartEntry,
                                                 char ClosePolygon) override;
    HRESULT STDMETHODCALLTYPE CalcMultiInterSectionsX(int u_inStartPosX, int u_inEndPosX, int** u_ppinIntersection,
                                                      int* u_pinNrOfPossibleInters, int** u_ppinIntersectionsperRow,
                                                      int* u_pinNrOfPossibleRow, int* u_pinNrOfRow,
                                                      int* u_pinNrOfTotalIntersections,
                                                      int* u_pinNrRowsWithIntersection, char ClosePolygon) override;
    HRESULT STDMETHODCALLTYPE CalcMultiIntersectionsY(int u_inStartPosY, int u_inEndPosY, int** u_ppinIntersections,
                                                      int* u_pinNrOfPossibleInters,
                                                      int** u_ppinNrOfIntersectionsperLine, int* u_pinNrOfPossibleLines,
                                                      int* u_pinNrOfLines, int* u_pinNrOfTotalIntersections,
                                                      int* u_pinNrLinesWithIntersection, char ClosePolygon) override;
    HRESULT STDMETHODCALLTYPE CalcBorder(ICoordPair* u_pLowerLeft, ICoordPair* u_pUpperRight, _EPolygonBorder u_eMode,
                                         unsigned int u_uiFrameXFP, unsigned int u_uiFrameYFP) override;
    HRESULT STDMETHODCALLTYPE ClipWithRectangle(ICoordPair* u_ppLowerleft, ICoordPair* u_ppUpperRight) override;
    HRESULT STDMETHODCALLTYPE ClipWithRectanglePolygon(ICoordPair* u_ppLowerleft, ICoordPair* u_ppUpperRight,
                                                       ICoordPolygon* u_ppResult) override;
    HRESULT STDMETHODCALLTYPE Rotate(double u_dbAlpha, ICoordPair* u_pRotationCenter) override;
    HRESULT STDMETHODCALLTYPE RotatePolygon(double u_dbAlpha, ICoordPair* u_pRotationCenter,
                                            ICoordPolygon* u_ppResult) override;
    HRESULT STDMETHODCALLTYPE RotateScaleFlip(double u_dbAlpha, double u_dbFaktorX, double u_dbFactorY,
                                              _FlipMode u_Flip) override;
    HRESULT STDMETHODCALLTYPE RotateScaleFlipPolygon(ICoordPolygon* u_pResult, double u_dbAlpha, double u_dbFactorX,
                                                     double u_dbFactorY, _FlipMode u_Flip) override;
    HRESULT STDMETHODCALLTYPE Flip(_FlipMode u_Flip) override;
    HRESULT STDMETHODCALLTYPE FlipPolygon(ICoordPolygon* u_pResult, _FlipMode u_Flip) override;
    HRESULT STDMETHODCALLTYPE Scale(double u_dbFactorX, double u_dbFactorY) override;
    HRESULT STDMETHODCALLTYPE ScalePolygon(ICoordPolygon* u_pResult, double u_dbFactorX, double u_dbFactorY) override;
    HRESULT STDMETHODCALLTYPE Move(ICoordPair* u_pVector) override;
    HRESULT STDMETHODCALLTYPE MoveToOrigin() override;
    HRESULT STDMETHODCALLTYPE MoveToCenter() override;
    HRESULT STDMETHODCALLTYPE GetPoint(int u_inNr, ICoordPair* u_pCoordpair) override;
    HRESULT STDMETHODCALLTYPE GetPointFP(int u_inNr, int* u_pinXFP, int* u_pinYFP) override;
    HRESULT STDMETHODCALLTYPE GetPointMM(int u_inNr, double* u_pdbXMM, double* u_pdbYMM) override;
    HRESULT STDMETHODCALLTYPE GetPointBufferFPX(unsigned int* u_puiBufSize, int** u_ppinGetPFPX) override;
    HRESULT STDMETHODCALLTYPE GetPointBufferFPY(unsigned int* u_puiBufSize, int** u_ppinGetPFPY) override;
    HRESULT STDMETHODCALLTYPE GetPointBufferMMX(unsigned int* u_puiBufSize, double** u_ppdbGetPMMX) override;
    HRESULT STDMETHODCALLTYPE GetPointBufferMMY(unsigned int* u_puiBufSize, double** u_ppdbGetPMMY) override;
    HRESULT STDMETHODCALLTYPE SetPointBuffersFP(int* u_pinBufferFPX, int* u_pinBufferFPY, unsigned int u_uiBufSize,
                                                _ERoundMode u_eRoundMode, double u_dbResX, double u_dbResY) override;
    HRESULT STDMETHODCALLTYPE SetPointBuffersMM(double* u_pdbBufferMMX, double* u_pdbBufferMMY, unsigned int u_uiBufSize,
                                                _ERoundMode u_eRoundMode, double u_dbResX, double u_dbResY) override;
    HRESULT STDMETHODCALLTYPE SetRoundMode(_ERoundMode u_RoundMode) override;
    HRESULT STDMETHODCALLTYPE GetRoundMode(_ERoundMode* u_GetRoundMode) override;
    HRESULT STDMETHODCALLTYPE ExpandPolygon(int u_inPointsToAdd) override;
    HRESULT STDMETHODCALLTYPE SetYMM(double u_dbPosMM, int u_inIndex) override;
    HRESULT STDMETHODCALLTYPE SetXMM(double u_dbPosMM, int u_inIndex) override;
    HRESULT STDMETHODCALLTYPE SetFilePixelX(int u_inPosFP, int u_inIndex) override;
    HRESULT STDMETHODCALLTYPE SetFilePixelY(int u_inPosFP, int u_inIndex) override;
    HRESULT STDMETHODCALLTYPE Optimize(double dTolerance, int* piNrOfNewPoints) override;
    HRESULT STDMETHODCALLTYPE Add(ICoordPolygon* pOther, char bReverse) override;
    HRESULT STDMETHODCALLTYPE Intersects(ICoordPolygon* pOther, double* u_pIntersection) override;
    HRESULT STDMETHODCALLTYPE SetColor(int u_inColor) override;
    HRESULT STDMETHODCALLTYPE GetColor(int* u_pinColor) override;

    // One record of the column scan: a rounded y value and its kind (0 crossing, 1 edge starting
    // on the column, 2 edge ending on it, 3 end of an edge lying on it).
    struct ScanRecord {
        int value;
        int kind;
    };

private:
    // ---- points (CoordPolygon.cpp)
    void CheckIndex(int index, int line) const;
    void StorePixelX(int fp, int index, _ERoundMode mode);
    void StorePixelY(int fp, int index, _ERoundMode mode);
    void StoreMMX(double mm, int index);
    void StoreMMY(double mm, int index);
    void ChangePointAt(int index, ICoordPair* pair);
    // Replaces the arrays by ones of `capacity` entries that keep the first `keep` points.
    void Reallocate(long long capacity, int keep);
    void RemoveAt(int index);
    template <class T>
    void CopyOut(unsigned int* size, T** buffer, const T* values, int line);
    HRESULT Compare(ICoordPolygon* other, char* result, bool res, bool fp, bool mm);
    ULONG Id() const { return m_idEntry.id; }
    // Empties the result polygon, gives it this one's resolutions and room for every point (6
    // when it is this polygon).
    void PrepareResult(ICoordPolygon* result, int line);
    // Writes every point through `map` (x, y -> x', y') into this polygon or the result.
    template <class Map>
    void MapPoints(ICoordPolygon* result, Map map);
    // The bounding box in millimetres; false for an empty polygon.
    bool Box(double* x1, double* y1, double* x2, double* y2) const;
    // The bounding box into two new pairs at this polygon's resolutions.
    void BoxPairs(CComPtr<ICoordPair>& lowerLeft, CComPtr<ICoordPair>& upperRight);
    void MoveBy(ICoordPair* vector);
    void MoveToOriginBody();
    double LengthOf(int start, int end) const;

    // ---- scan lines and clipping (CoordPolygonScan.cpp)
public:
    // The column scan's records, as the single-column form builds them (exposed for the multi-row
    // forms and tests).
    void ColumnRecords(int posX, std::vector<ScanRecord>& records) const;
    // Steps 2 to 8 of the column scan on given records: the values into `out`; 4500 thrown for
    // inconsistent records. False when there was no record (count 0).
    // `nearlySorted`: the records come nearly in order (tried by insertion first).
    bool ColumnValues(std::vector<ScanRecord>& records, std::vector<int>& out, bool nearlySorted = false) const;

private:
    // The records of edge i (to i + 1, the last back to 0) for the column.
    void EdgeRecords(int i, int posX, std::vector<ScanRecord>& records) const;
    // One column or row into the caller's buffer. `edges`, when given, are the only edges that
    // can meet it (the multi-row forms pass their active edges, rows in index order; columns in
    // any order, since a column's records are sorted whole); the result is that of all edges.
    // `edgeValues`, beside the edges, gets the value of each edge's first record where it has one.
    void ColumnIntersections(int posX, int** buffer, int* capacity, int* count, int start,
                             const std::vector<int>* edges = nullptr, std::vector<int>* edgeValues = nullptr);
    void RowIntersections(int posY, int** buffer, int* capacity, int* count, int start, bool close,
                          const std::vector<int>* edges = nullptr);
    // The rows or columns an edge can meet, sorted by their first one.
    struct EdgeSpan {
        int lo, hi, edge;
    };
    std::vector<EdgeSpan> ColumnSpans() const;
    // Empty with `usable` false when a resolution or coordinate is not finite.
    std::vector<EdgeSpan> RowSpans(bool* usable) const;
    // Grows a caller's buffer to (start + needed) * 3 / 2 + 5 ints, keeping its first `capacity`.
    static void GrowBuffer(int** buffer, int* capacity, long long start, long long needed);

    double m_dbResX = 1.0;
    double m_dbResY = 1.0;
    std::unique_ptr<int[]> m_pXFP;
    std::unique_ptr<int[]> m_pYFP;
    std::unique_ptr<double[]> m_pXMM;
    std::unique_ptr<double[]> m_pYMM;
    int m_inNrOfPoints = 0;
    int m_inCapacity = 0;
    _ERoundMode m_eRoundMode = RoundMode_FP;
    bool m_boColorSet = false;
    int m_inColor = 0;
    OmbraIdEntry m_idEntry{OmbraIdKind_Polygon, nullptr};
    // Scratch of the column scan, kept so that a scan over many columns allocates once.
    std::vector<ScanRecord> m_scanRecords;
    std::vector<int> m_scanValues;
};
