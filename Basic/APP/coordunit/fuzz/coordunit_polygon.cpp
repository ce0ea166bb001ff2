// Fuzz target of CoordPolygon: arbitrary bytes become a polygon and the arguments of every
// operation, which then run in turn. Nothing may crash, hang, read outside the arrays or reach
// undefined behaviour; a failure must be an HRESULT with a record.
//
// Input: byte 0 the round mode (any value, out-of-range ones included), byte 1 bit 0 whether the
// points come as pixels (SetPointBuffersFP) or millimetres (SetPointBuffersMM); then the two
// resolutions and eight operation arguments as doubles; the rest are x, y pairs of doubles (for
// pixels, each double's bits are cut to an int).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Includes/CoordItf.h"
#include "Includes/CoordPolygonItf.h"
#include "Includes/OmbraGlobals.h"
#include "testing/TestHome.h"
#include "platform/com/Activation.h"
#include "platform/com/AtlBase.h"
#include "platform/com/TaskMem.h"

namespace {

// Turns fuzz bytes into polygons and coordinate pairs and drives the polygon interface with them.
// A single Host sets up COM, the server module and the shared pool on the first input; Reader then
// cuts doubles off the bytes, and the entry point fills two polygons and two pairs from them.
// Calls that leave their outcome in the result polygon or in plain variables come first, then
// edits of the polygon itself, so each later call works on what the earlier ones left. Most return
// codes are ignored, as a refused call is a normal outcome here.
struct Host {
    testing_support::TestHome home;
    CComPtr<ICoordPool> pool;
    Host()
    {
        // The order matters: creating an object by CLSID needs an initialised apartment and a
        // registered server, and the pool must exist before it is handed over as the shared one.
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        com::RegisterServerModule(TARVO_COORDUNIT_SERVER);
        pool.CoCreateInstance(CLSID_CoordPool, nullptr, CLSCTX_INPROC_SERVER);
        DllSetCoordPool(pool);
    }
};

// The static is initialised on the first call only, so the set-up cost falls on one input and
// later inputs share the same pool.
Host& TheHost()
{
    static Host* host = new Host();  // kept: the apartment outlives static destruction
    return *host;
}

struct Reader {
    const uint8_t* data;
    size_t size;
    // Takes the next eight bytes as they are, so NaN, infinities and denormals come through. With
    // fewer than eight left it returns 0 and consumes nothing: from 20 bytes, two calls use 16 and
    // a third gives 0. The copy avoids an unaligned read.
    double Double()
    {
        double v = 0;
        if (size >= sizeof v) {
            std::memcpy(&v, data, sizeof v);
            data += sizeof v;
            size -= sizeof v;
        }
        return v;
    }
};

// Copies the first four bytes of the double's storage instead of converting its value, because
// converting a NaN or an out-of-range double to int is undefined. The remainder keeps the sign and
// limits the result to -99999..99999.
int ToInt(double v)
{
    int32_t i = 0;
    std::memcpy(&i, &v, sizeof i);
    return i % 100000;
}

template <class Itf>
CComPtr<Itf> Make(REFCLSID clsid)
{
    CComPtr<Itf> made;
    made.CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER);
    return made;
}

// One value buffer and its capacity pass through all the calls, so a later call meets the array an
// earlier one left.
void Scan(ICoordPolygon* polygon, int a, int b)
{
    int* buffer = nullptr;
    int capacity = 0, count = 0;
    polygon->CalcIntersectionsX(a, &buffer, &capacity, &count, 0, 1);
    polygon->CalcIntersectionsY(b, &buffer, &capacity, &count, 0, 1);
    polygon->CalcIntersectionsY(b, &buffer, &capacity, &count, 3, 0);
    int* perRow = nullptr;
    int perRowCapacity = 0, rows = 0, total = 0, withValues = 0;
    // Short ranges keep each input cheap.
    polygon->CalcMultiInterSectionsX(a, a + (b & 15), &buffer, &capacity, &perRow, &perRowCapacity, &rows, &total,
                                     &withValues, 1);
    // a & 15 is 0 to 15 for a negative a too (-1 & 15 is 15), so the last row never lies before
    // the first.
    polygon->CalcMultiIntersectionsY(b, b + (a & 15), &buffer, &capacity, &perRow, &perRowCapacity, &rows, &total,
                                     &withValues, 1);
    // Both pointers may still be null if nothing was allocated; CoTaskMemFree accepts that.
    CoTaskMemFree(perRow);
    CoTaskMemFree(buffer);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Both header bytes must exist; with less, size - 2 would wrap around to a huge length.
    if (size < 2)
        return 0;
    Host& host = TheHost();
    (void)host;
    // The signed step lets the byte give negative modes too: 0xFF becomes -1.
    const auto mode = static_cast<_ERoundMode>(static_cast<int8_t>(data[0]));
    const bool pixels = data[1] & 1;
    Reader in{data + 2, size - 2};
    const double resX = in.Double(), resY = in.Double();
    double args[8];
    for (double& arg : args)
        arg = in.Double();
    std::vector<double> xs, ys;
    // A point is taken only if both its doubles are there: 40 remaining bytes give two points and
    // leave 8 unused. The limit of 64 bounds the work per input.
    while (in.size >= 16 && xs.size() < 64) {
        xs.push_back(in.Double());
        ys.push_back(in.Double());
    }
    CComPtr<ICoordPolygon> polygon = Make<ICoordPolygon>(CLSID_CoordPolygon);
    CComPtr<ICoordPolygon> other = Make<ICoordPolygon>(CLSID_CoordPolygon);
    CComPtr<ICoordPolygon> result = Make<ICoordPolygon>(CLSID_CoordPolygon);
    CComPtr<ICoordPair> a = Make<ICoordPair>(CLSID_CoordPair), b = Make<ICoordPair>(CLSID_CoordPair);
    if (!polygon || !other || !result || !a || !b)
        return 0;
    const auto n = static_cast<unsigned int>(xs.size());
    if (pixels) {
        std::vector<int> px, py;
        for (size_t i = 0; i < xs.size(); ++i) {
            px.push_back(ToInt(xs[i]));
            py.push_back(ToInt(ys[i]));
        }
        polygon->SetPointBuffersFP(px.data(), py.data(), n, mode, resX, resY);
    } else {
        polygon->SetPointBuffersMM(xs.data(), ys.data(), n, mode, resX, resY);
    }
    // The second polygon swaps the axes and their resolutions, and is set in millimetres even when
    // the first one came as pixels.
    other->SetPointBuffersMM(ys.data(), xs.data(), n, mode, resY, resX);
    a->SetRes(resX, resY);
    b->SetRes(resX, resY);
    a->SetMM(args[0], args[1]);
    b->SetMM(args[2], args[3]);
    const int ia = ToInt(args[4]), ib = ToInt(args[5]);

    Scan(polygon, ia, ib);
    char inside = 0;
    polygon->IsPointInside(a, &inside);
    polygon->ClipWithRectanglePolygon(a, b, result);
    double distance = 0;
    polygon->Intersects(other, &distance);
    // The remainder spans -69..69 while a polygon starts with at most 64 points, so indices fall
    // before, inside and beyond the valid range.
    polygon->GetLength(ia % 70, ib % 70, &distance);
    polygon->GetPointAtLength(args[6], a);
    unsigned int index = 0;
    polygon->GetClosestPoint(b, &index);
    for (int border = 0; border < 5; ++border)
        polygon->CalcBorder(a, b, static_cast<_EPolygonBorder>(border), static_cast<unsigned>(ia), 3);
    polygon->RotatePolygon(args[6], a, result);
    polygon->RotateScaleFlipPolygon(result, args[6], args[7], args[5], static_cast<_FlipMode>(ia & 7));
    polygon->ScalePolygon(result, args[7], args[6]);
    polygon->FlipPolygon(result, static_cast<_FlipMode>(ib & 7));
    char equal = 0;
    polygon->IsEqual(result, &equal);
    polygon->IsEqualFP(other, &equal);
    polygon->IsEqualMM(other, &equal);
    result->Add(polygon, static_cast<char>(ia & 1));
    int newNumber = 0;
    result->Optimize(args[7], &newNumber);
    // From here the polygon itself is changed, so the calls above have seen it as it was loaded.
    polygon->ChangePoint(ia % 70, a);
    polygon->AddPointAt(ib % 70, b);
    polygon->RemovePoint(ia % 70);
    polygon->SetNrOfPoints(ib % 70);
    polygon->ExpandPolygon(ia % 1000);
    polygon->SetXMM(args[6], ia % 70);
    polygon->SetFilePixelY(ib, ib % 70);
    polygon->Rotate(args[6], nullptr);
    polygon->RotateScaleFlip(args[6], args[7], args[5], static_cast<_FlipMode>(ib & 7));
    polygon->Scale(args[7], args[6]);
    polygon->Flip(static_cast<_FlipMode>(ia & 7));
    polygon->Move(a);
    polygon->MoveToOrigin();
    polygon->MoveToCenter();
    // A negative ib gives a negative mode here, as the remainder is -3..3.
    polygon->SetRoundMode(static_cast<_ERoundMode>(ib % 4));
    // The second scan repeats the queries on the edited polygon, with the two arguments exchanged.
    Scan(polygon, ib, ia);
    polygon->ClipWithRectangle(a, b);
    unsigned int bufferSize = 0;
    double* mm = nullptr;
    // The array belongs to the caller only after success, so it is freed only then.
    if (SUCCEEDED(polygon->GetPointBufferMMX(&bufferSize, &mm)))
        CoTaskMemFree(mm);
    int* fp = nullptr;
    if (SUCCEEDED(polygon->GetPointBufferFPY(&bufferSize, &fp)))
        CoTaskMemFree(fp);
    CComPtr<ICoordPolygon> clone;
    polygon->Clone(&clone);
    polygon->RemoveLastPoint();
    polygon->RemoveAllPoints();
    return 0;
}
