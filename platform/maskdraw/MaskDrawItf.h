// The drawing components of polygon masks (the MaskDraw module), with the callback through which
// the line walker reports an outline:
//   IPolygonFill        fills a polygon into an 8-bit image model of the pattern;
//   ISoftKernel         makes an n x n byte kernel of a soft profile (ISoftKernelRows hands out
//                       its rows);
//   IPolygonLineWalker  walks the sides of a polygon pixel by pixel, calling IPolygonLineSink.
// Each component's work is its slot 3. Geometry: a model line is one column x of the design
// (0 .. width - 1), its positions the rows y (0 .. height - 1); a polygon point becomes the pixel
// point (x mm * x resolution + X, y mm * y resolution + Y) for the placement (X, Y). The sink is
// in no type library. Declarations only.
//
// Threads: every component and the sink are called on one thread, that of their caller.
#pragma once

#include "Defines/TypeLibEnums.h"
#include "platform/com/Guid.h"
#include "platform/com/Unknown.h"
#include "platform/win32/WinTypes.h"

struct IPattern;
struct ICoordPolygon;
struct ILineData;

DEFINE_GUID_TEXT(CLSID_PolygonFill, "B88C747B-2719-43C1-B239-C12397BCDFDB");
DEFINE_GUID_TEXT(CLSID_SoftKernel, "AC213016-3C23-4510-88F5-68396251B3C1");
DEFINE_GUID_TEXT(CLSID_PolygonLineWalker, "76F3D687-FAA5-4599-B5B0-2BBBFA63F848");

// The walker's callback.
struct IPolygonLineSink : public IUnknown {
    // Slot 3: one pixel of side `u_inCut` of the outline, at model line `u_inLine` and position
    // `u_inPosition`; the two other values are 0.
    virtual HRESULT STDMETHODCALLTYPE ProcessLine(int u_inLine, int u_inPosition, int u_inReserved1, int u_inReserved2,
                                                  int u_inCut) = 0;
    // Slot 4: true when the sink takes lines.
    virtual char STDMETHODCALLTYPE IsReady() = 0;
    // Slot 5: the percentage walked; true when the walk is to end.
    virtual char STDMETHODCALLTYPE StepProgress(int u_inPosition) = 0;
};
DEFINE_INTERFACE_IID(IPolygonLineSink, "B753B079-1EC4-42DD-A8BE-EA4695ECAB49")

struct IPolygonFill : public IUnknown {
    // Slot 3: every pixel of model `u_usModelNr` of the package whose centre (x + 0.5, y + 0.5)
    // lies inside the placed polygon by the even-odd rule becomes `u_uiInnerValue`; with
    // `u_boOutside` every other pixel becomes `u_uiOutsideValue`. A polygon of fewer than three
    // points changes nothing. The lines go through the model's ReadLines and WriteLines.
    virtual HRESULT STDMETHODCALLTYPE Fill(USHORT u_usPackageNr, USHORT u_usModelNr, ICoordPolygon* u_pIPolygon,
                                           int u_inX, int u_inY, IPattern* u_pIPattern, unsigned int u_uiInnerValue,
                                           char u_boOutside, unsigned int u_uiOutsideValue, int u_inReserved1,
                                           int u_inReserved2, int u_inReserved3) = 0;
};
DEFINE_INTERFACE_IID(IPolygonFill, "B2B4B555-0AC8-4EB7-B9DC-0864002D9F16")

// The rows of a kernel.
struct ISoftKernelRows : public IUnknown {
    // Slot 3: row `u_inRow` as an expanded 8-bit line of n pixels, with a reference; a row
    // outside 0 .. n - 1 fails with 5.
    virtual HRESULT STDMETHODCALLTYPE GetRow(ILineData** u_ppRow, int u_inRow) = 0;
};
DEFINE_INTERFACE_IID(ISoftKernelRows, "1D98E50B-09BA-4F49-8301-6A45BCD897C4")

struct ISoftKernel : public IUnknown {
    // Slot 3: an n x n kernel (n = u_inWidth, which must equal u_inHeight and be at least 1).
    // Cell (i, j) lies at r = the distance of (i, j) from ((n - 1) / 2, (n - 1) / 2) divided by
    // n / 2 (Chebyshev for BodyType_Box, Euclidean for BodyType_Ellipse); r > 1 gives 0, else
    // round(first + (second - first) * p(r)) clamped to 0 .. 255, p by the soft type.
    virtual HRESULT STDMETHODCALLTYPE CreateKernel(int u_inWidth, int u_inHeight, int u_inReserved1, int u_inFirst,
                                                   int u_inSecond, _ESoftType u_eSoftType, _EBodyType u_eBodyType,
                                                   int u_inReserved2, ISoftKernelRows** u_ppKernel) = 0;
};
DEFINE_INTERFACE_IID(ISoftKernel, "798961B6-25FF-43AC-BA6E-C46A35BD1BCC")

struct IPolygonLineWalker : public IUnknown {
    // Slot 3: the placed polygon, closed; side k (point k to k + 1, the last to point 0) is walked
    // as an 8-connected line, each of its pixels once, with ProcessLine(x, y, 0, 0, k), so two
    // consecutive calls differ by at most one line; StepProgress gets the percentage walked, at
    // most 100 times, and a true answer ends the walk. Fewer than three points walk nothing.
    virtual HRESULT STDMETHODCALLTYPE Walk(ICoordPolygon* u_pIPolygon, int u_inX, int u_inY, int u_inReserved1,
                                           int u_inReserved2, int u_inReserved3, int u_inReserved4, int u_inReserved5,
                                           int u_inReserved6, IPolygonLineSink* u_pISink) = 0;
};
DEFINE_INTERFACE_IID(IPolygonLineWalker, "877AF27D-249A-4E8E-9C32-FD2FEC2D1413")
