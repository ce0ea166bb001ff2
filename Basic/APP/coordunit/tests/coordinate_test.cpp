// Coordinate, CoordPair and CoordPool of the registered CoordUnit module, through their
// interfaces only.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Basic/APP/coordunit/tests/CoordTestSupport.h"
#include "Includes/OmbraGlobals.h"
#include "testing/fwhost/FwServiceHost.h"
#include "platform/com/Activation.h"
#include "platform/win32/Messages.h"
#include "platform/win32/Registry.h"
#include "platform/win32/WinError.h"
#include "Defines/TypeLibModules.h"
#include "testing/ClassesText.h"

#include <optional>
#include <string>

using namespace coordtest;

namespace {

// Checks single coordinates first, then registration, pairs and the pool, through the interfaces a
// client would use. Each test gets its own FwServiceHost from the fixture, which can also run code
// in a second apartment. The helpers build a coordinate with a given mode and resolution and read
// its millimetres and pixels together, since much of the behaviour lies in how these two agree or
// differ. The pool tests depend on reference counts: a pair is free again once its borrower has
// released it.
class CoordinateTest : public ::testing::Test {
protected:
    FwServiceHost host;
};

// Millimetres and pixels are kept side by side because RoundMode_None lets them disagree.
struct CoordState {
    double mm;
    int fp;
};

CoordState StateOf(ICoordinate* c)
{
    CoordState s{};
    EXPECT_EQ(c->GetMM(&s.mm), S_OK);
    EXPECT_EQ(c->GetFP(&s.fp), S_OK);
    return s;
}

// Setting the mode and the resolution may already move the position in a centring mode, so a test
// that needs a known position sets one afterwards.
CComPtr<ICoordinate> Coordinate(double res, _ERoundMode mode)
{
    CComPtr<ICoordinate> c = NewCoordinate();
    EXPECT_EQ(c->SetRoundMode(mode), S_OK);
    EXPECT_EQ(c->SetRes(res), S_OK);
    return c;
}

TEST_F(CoordinateTest, NewCoordinateHoldsTheDefaults)
{
    CComPtr<ICoordinate> c = NewCoordinate();
    // The variables start at values other than the expected defaults, so a getter that returned
    // S_OK without writing would be noticed.
    _EDirection direction = Direction_Y;
    _ERoundMode mode = RoundMode_None;
    double res = 0;
    EXPECT_EQ(c->GetDirection(&direction), S_OK);
    EXPECT_EQ(c->GetRoundMode(&mode), S_OK);
    EXPECT_EQ(c->GetRes(&res), S_OK);
    EXPECT_EQ(direction, Direction_X);
    EXPECT_EQ(mode, RoundMode_FP);
    EXPECT_EQ(res, 1.0);
    EXPECT_EQ(StateOf(c).mm, 0.0);
    EXPECT_EQ(StateOf(c).fp, 0);
}

TEST_F(CoordinateTest, SetMMRoundsHalvesAwayFromZeroAndFollowsTheRoundMode)
{
    // In RoundMode_CenterFP half a pixel is taken off before rounding: 1.0 mm at 10 gives 10 - 0.5
    // = 9.5, so pixel 10, whose centre is 10.5 / 10 = 1.05. 0.96 mm gives 9.1, so pixel 9 and
    // 0.95. In RoundMode_None 12.6 rounds to 13 but the millimetres stay 1.26.
    struct Case {
        double res;
        _ERoundMode mode;
        double setMM;
        int fp;
        double mm;
    } cases[] = {
        {1.0, RoundMode_FP, 2.6, 3, 3.0},
        {1.0, RoundMode_FP, -2.5, -3, -3.0},
        {1.0, RoundMode_FP, 2.5, 3, 3.0},
        {10.0, RoundMode_CenterFP, 1.0, 10, 1.05},
        {10.0, RoundMode_CenterFP, 0.96, 9, 0.95},
        {10.0, RoundMode_None, 1.26, 13, 1.26},
    };
    for (const Case& c : cases) {
        CComPtr<ICoordinate> coord = Coordinate(c.res, c.mode);
        EXPECT_EQ(coord->SetMM(c.setMM), S_OK);
        EXPECT_EQ(StateOf(coord).fp, c.fp) << c.setMM;
        // The centre comes from a division, so the millimetres are compared within a few units in
        // the last place, while the pixel must match exactly.
        EXPECT_DOUBLE_EQ(StateOf(coord).mm, c.mm) << c.setMM;
    }
}

TEST_F(CoordinateTest, ResolutionChangesRecomputeThePixelsWithoutHalfPixelShift)
{
    CComPtr<ICoordinate> c = Coordinate(1.0, RoundMode_FP);
    EXPECT_EQ(c->SetMM(3.0), S_OK);
    // The millimetres are the base of the change: 3.0 mm at 2 pixels per millimetre is pixel 6,
    // and 6 / 2 gives 3.0 again.
    EXPECT_EQ(c->SetRes(2.0), S_OK);
    EXPECT_EQ(StateOf(c).fp, 6);
    EXPECT_EQ(StateOf(c).mm, 3.0);
    // 25.4 dots per inch is one pixel per millimetre, so the stored resolution returns to 1.0.
    EXPECT_EQ(c->SetResDPI(25.4), S_OK);
    double res = 0, dpi = 0;
    EXPECT_EQ(c->GetRes(&res), S_OK);
    EXPECT_EQ(res, 1.0);
    EXPECT_EQ(c->GetResDPI(&dpi), S_OK);
    EXPECT_DOUBLE_EQ(dpi, 25.4);

    CComPtr<ICoordinate> centre = Coordinate(1.0, RoundMode_CenterFP);
    EXPECT_EQ(centre->SetMM(2.0), S_OK);  // 1.5 -> 2 px, 2.5 mm
    EXPECT_EQ(centre->SetRes(2.0), S_OK); // R(2 * 2.5) = 5, no shift
    EXPECT_EQ(StateOf(centre).fp, 5);
    // The centre of pixel 5 at the new resolution is 5.5 / 2 = 2.75, so a resolution change can
    // move the millimetres in this mode.
    EXPECT_DOUBLE_EQ(StateOf(centre).mm, 2.75);
}

TEST_F(CoordinateTest, InchesConvertAt25Point4)
{
    // RoundMode_None keeps the fraction. In RoundMode_FP 25.4 mm would snap to 25 and no longer
    // read as one inch.
    CComPtr<ICoordinate> c = Coordinate(1.0, RoundMode_None);
    EXPECT_EQ(c->SetMM(25.4), S_OK);
    double in = 0;
    EXPECT_EQ(c->GetIN(&in), S_OK);
    EXPECT_DOUBLE_EQ(in, 1.0);
    EXPECT_EQ(c->SetIN(2.0), S_OK);
    EXPECT_DOUBLE_EQ(StateOf(c).mm, 50.8);
    // 50.8 rounds to pixel 51, while the millimetres keep the unrounded value.
    EXPECT_EQ(StateOf(c).fp, 51);
}

TEST_F(CoordinateTest, RoundModeChangesAndAnUnknownModeFreezesThePosition)
{
    CComPtr<ICoordinate> c = Coordinate(1.0, RoundMode_None);
    EXPECT_EQ(c->SetMM(2.4), S_OK);
    EXPECT_EQ(StateOf(c).mm, 2.4);
    EXPECT_EQ(c->SetRoundMode(RoundMode_None), S_OK);  // unchanged: nothing happens
    EXPECT_EQ(StateOf(c).mm, 2.4);
    EXPECT_EQ(c->SetRoundMode(RoundMode_FP), S_OK);    // snaps to the pixel
    EXPECT_EQ(StateOf(c).mm, 2.0);
    EXPECT_EQ(StateOf(c).fp, 2);

    // 5 is no known mode, and the mode change itself leaves the position alone. The calls below
    // still return S_OK, so a caller cannot tell from the result that nothing moved.
    EXPECT_EQ(c->SetRoundMode(static_cast<_ERoundMode>(5)), S_OK);
    EXPECT_EQ(c->SetMM(9.0), S_OK);
    EXPECT_EQ(c->SetFP(9), S_OK);
    EXPECT_EQ(c->SetIN(1.0), S_OK);
    EXPECT_EQ(c->SetRes(7.0), S_OK);
    EXPECT_EQ(c->IncFP(), S_OK);
    EXPECT_EQ(c->AddFP(4), S_OK);
    EXPECT_EQ(c->ChangeSign(), S_OK);
    EXPECT_EQ(StateOf(c).mm, 2.0);
    EXPECT_EQ(StateOf(c).fp, 2);
    double res = 0;
    EXPECT_EQ(c->GetRes(&res), S_OK);
    EXPECT_EQ(res, 7.0);  // the resolution itself is stored
}

TEST_F(CoordinateTest, ArithmeticByEqualAndDifferentResolutions)
{
    CComPtr<ICoordinate> a = Coordinate(1.0, RoundMode_None);
    CComPtr<ICoordinate> b = Coordinate(1.0, RoundMode_None);
    // 1.4 mm rounds to pixel 1 in both operands, so the equal-resolution sum is 1 + 1 = 2 pixels,
    // although the sum of 2.8 mm alone would round to 3.
    EXPECT_EQ(a->SetMM(1.4), S_OK);  // 1 px
    EXPECT_EQ(b->SetMM(1.4), S_OK);
    EXPECT_EQ(a->Add(b), S_OK);      // equal resolutions: pixels and millimetres add apart
    EXPECT_EQ(StateOf(a).fp, 2);
    EXPECT_DOUBLE_EQ(StateOf(a).mm, 2.8);

    CComPtr<ICoordinate> c = Coordinate(2.0, RoundMode_None);
    EXPECT_EQ(c->SetMM(1.4), S_OK);
    EXPECT_EQ(a->Add(c), S_OK);      // different: R((2.8 + 1.4) * 1)
    EXPECT_EQ(StateOf(a).fp, 4);
    EXPECT_DOUBLE_EQ(StateOf(a).mm, 4.2);
    // Subtracting what was just added does not restore the pixel: 4.2 - 1.4 = 2.8 mm rounds to 3,
    // where the pixel was 2 before. The different resolutions make it follow the millimetres.
    EXPECT_EQ(a->Sub(c), S_OK);
    EXPECT_EQ(StateOf(a).fp, 3);
    EXPECT_DOUBLE_EQ(StateOf(a).mm, 2.8);

    CComPtr<ICoordinate> d = Coordinate(1.0, RoundMode_FP);
    EXPECT_EQ(d->SetFP(5), S_OK);
    EXPECT_EQ(d->IncFP(), S_OK);
    EXPECT_EQ(d->SubFP(3), S_OK);
    EXPECT_EQ(d->DecFP(), S_OK);
    EXPECT_EQ(d->ChangeSign(), S_OK);
    // 5 + 1 - 3 - 1 = 2 pixels, then the sign changes; at one pixel per millimetre the millimetres
    // follow as -2.0.
    EXPECT_EQ(StateOf(d).fp, -2);
    EXPECT_EQ(StateOf(d).mm, -2.0);
}

TEST_F(CoordinateTest, ComparisonsAreExact)
{
    CComPtr<ICoordinate> a = Coordinate(1.0, RoundMode_None);
    CComPtr<ICoordinate> b = Coordinate(1.0, RoundMode_None);
    // In doubles 0.1 + 0.2 lies slightly above 0.3, so the millimetres differ though both round to
    // pixel 0.
    EXPECT_EQ(a->SetMM(0.1 + 0.2), S_OK);
    EXPECT_EQ(b->SetMM(0.3), S_OK);
    // 7 is neither answer, so the first comparison must write its result.
    char equal = 7;
    EXPECT_EQ(a->IsEqualMM(b, &equal), S_OK);
    EXPECT_EQ(equal, 0);
    EXPECT_EQ(a->IsEqualFP(b, &equal), S_OK);
    EXPECT_EQ(equal, 1);
    EXPECT_EQ(a->IsEqual(b, &equal), S_OK);
    EXPECT_EQ(equal, 0);
    // The direction takes part in the pixel comparison too: the pixels still match, yet the answer
    // turns to 0.
    EXPECT_EQ(b->SetDirection(Direction_Y), S_OK);
    EXPECT_EQ(a->IsEqualFP(b, &equal), S_OK);
    EXPECT_EQ(equal, 0);
}

TEST_F(CoordinateTest, CopyToRecomputesThePixelFromTheMillimetres)
{
    CComPtr<ICoordinate> source = Coordinate(1.0, RoundMode_None);
    CComPtr<ICoordinate> other = Coordinate(1.0, RoundMode_None);
    EXPECT_EQ(source->SetMM(1.4), S_OK);
    EXPECT_EQ(other->SetMM(1.4), S_OK);
    EXPECT_EQ(source->Add(other), S_OK);  // 2 px, 2.8 mm: they disagree
    EXPECT_EQ(source->SetDirection(Direction_Y), S_OK);
    // The destination starts in RoundMode_FP. The source's mode has to apply to the copied
    // millimetres, or 2.8 would snap to 3.0.
    CComPtr<ICoordinate> dest = NewCoordinate();
    EXPECT_EQ(source->CopyTo(dest), S_OK);
    EXPECT_EQ(StateOf(dest).fp, 3);
    EXPECT_DOUBLE_EQ(StateOf(dest).mm, 2.8);
    _EDirection direction = Direction_X;
    _ERoundMode mode = RoundMode_FP;
    EXPECT_EQ(dest->GetDirection(&direction), S_OK);
    EXPECT_EQ(dest->GetRoundMode(&mode), S_OK);
    EXPECT_EQ(direction, Direction_Y);
    EXPECT_EQ(mode, RoundMode_None);

    CComPtr<ICoordinate> clone;
    EXPECT_EQ(source->Clone(&clone), S_OK);
    ASSERT_TRUE(clone);
    EXPECT_NE(clone.p, source.p);
    // The clone shows the same recomputation, so its pixel is 3 while its source still holds 2.
    EXPECT_EQ(StateOf(clone).fp, 3);
}

TEST_F(CoordinateTest, ExtremeValuesSaturateInsteadOfOverflowing)
{
    // With resolution 0 the millimetres of pixel 7 are 7 / 0, which is infinity in floating point;
    // the pixel itself stays as set.
    CComPtr<ICoordinate> c = Coordinate(0.0, RoundMode_FP);
    EXPECT_EQ(c->SetFP(7), S_OK);
    EXPECT_EQ(StateOf(c).fp, 7);
    EXPECT_TRUE(std::isinf(StateOf(c).mm));
    CComPtr<ICoordinate> d = Coordinate(1.0, RoundMode_FP);
    EXPECT_EQ(d->SetMM(1e300), S_OK);
    EXPECT_EQ(StateOf(d).fp, std::numeric_limits<int>::max());
    EXPECT_EQ(d->SetMM(-1e300), S_OK);
    EXPECT_EQ(StateOf(d).fp, std::numeric_limits<int>::min());
    // The pixel is already the smallest int, so a plain decrement would overflow; the sum is
    // formed in 64 bits and cut back to the range.
    EXPECT_EQ(d->DecFP(), S_OK);  // no wrap below the range
    EXPECT_EQ(StateOf(d).fp, std::numeric_limits<int>::min());
    // NaN has no order, so a range check alone would not catch it; it has to end as pixel 0.
    EXPECT_EQ(d->SetMM(std::nan("")), S_OK);
    EXPECT_EQ(StateOf(d).fp, 0);
}

TEST_F(CoordinateTest, NullPointersAreRefused)
{
    CComPtr<ICoordinate> c = NewCoordinate();
    EXPECT_EQ(c->GetMM(nullptr), E_POINTER);
    EXPECT_EQ(c->CopyTo(nullptr), E_POINTER);
    char equal = 0;
    // The other coordinate is refused when null even though the result pointer is valid.
    EXPECT_EQ(c->IsEqual(nullptr, &equal), E_POINTER);
}

using testing_support::ClassesText;

TEST_F(CoordinateTest, FourClassesAreRegisteredAndRefuseAggregation)
{
    // Each class has a versioned and a version-independent ProgID, and both must lead to the same
    // CLSID.
    struct Case {
        CLSID clsid;
        const char16_t* progId;
        const char16_t* independent;
        const char* description;
    } cases[] = {
        {CLSID_Coordinate, u"Coordinate.Coordinate.1", u"Coordinate.Coordinate", "Coordinate Class"},
        {CLSID_CoordPair, u"Coordinate.CoordPair.1", u"Coordinate.CoordPair", "CoordPair Class"},
        {CLSID_CoordPolygon, u"Coordinate.CoordPolygon.1", u"Coordinate.CoordPolygon", "CoordPolygon Class"},
        {CLSID_CoordPool, u"CoordUnit.CoordPool.1", u"CoordUnit.CoordPool", "CoordPool Class"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        for (const char16_t* progId : {c.progId, c.independent}) {
            CLSID clsid{};
            ASSERT_EQ(CLSIDFromProgID(progId, &clsid), S_OK);
            EXPECT_EQ(clsid, c.clsid);
        }
        const std::string key = "CLSID\\" + com::GuidToString(c.clsid);
        EXPECT_EQ(ClassesText(key), c.description);
        EXPECT_EQ(ClassesText(key + "\\InprocServer32", "ThreadingModel"), "Apartment");
        EXPECT_EQ(ClassesText(key + "\\TypeLib"), com::GuidToString(LIBID_COORDUNITLib));

        CComPtr<IUnknown> made;
        EXPECT_EQ(made.CoCreateInstance(c.clsid, nullptr, CLSCTX_INPROC_SERVER), S_OK);
        CComPtr<IUnknown> error;
        // The smart pointer is typed IUnknown but takes the ITDError pointer, which is enough to
        // prove the interface is there and to release it.
        EXPECT_EQ(made->QueryInterface(IID_ITDError, reinterpret_cast<void**>(&error)), S_OK);
        CComPtr<IUnknown> inner;
        // A non-null outer object asks for aggregation. IID_IUnknown is the one interface COM
        // allows for that, so the refusal cannot be blamed on the requested interface.
        EXPECT_EQ(CoCreateInstance(c.clsid, made, CLSCTX_INPROC_SERVER, IID_IUnknown, reinterpret_cast<void**>(&inner)),
                  CLASS_E_NOAGGREGATION);
    }
}

// ---- pair --------------------------------------------------------------------------------------

TEST_F(CoordinateTest, NewPairReadsZeroAndSetCouplesTheDirections)
{
    // x and y start at 1, so reading 0 proves that they were written.
    CComPtr<ICoordPair> pair = NewPair();
    double x = 1, y = 1, rx = 0, ry = 0;
    EXPECT_EQ(pair->GetMM(&x, &y), S_OK);
    EXPECT_EQ(pair->GetRes(&rx, &ry), S_OK);
    EXPECT_EQ(x, 0.0);
    EXPECT_EQ(y, 0.0);
    EXPECT_EQ(rx, 1.0);
    EXPECT_EQ(ry, 1.0);
    CComPtr<ICoordinate> px, py;
    EXPECT_EQ(pair->GetX(&px), S_OK);
    EXPECT_EQ(pair->GetY(&py), S_OK);
    _EDirection dx = Direction_Y, dy = Direction_Y;
    EXPECT_EQ(px->GetDirection(&dx), S_OK);
    EXPECT_EQ(py->GetDirection(&dy), S_OK);
    EXPECT_EQ(dx, Direction_X);
    // Before Set, both coordinates of a new pair carry Direction_X, the second one included.
    EXPECT_EQ(dy, Direction_X);

    // Neither source has its direction set, so the Direction_Y found on the second coordinate
    // afterwards comes from Set and not from the source.
    CComPtr<ICoordinate> cx = Coordinate(2.0, RoundMode_None), cy = Coordinate(4.0, RoundMode_FP);
    EXPECT_EQ(cx->SetMM(1.3), S_OK);
    EXPECT_EQ(cy->SetMM(1.3), S_OK);
    EXPECT_EQ(pair->Set(cx, cy), S_OK);
    EXPECT_EQ(px->GetDirection(&dx), S_OK);  // the pair's own coordinates, not copies
    EXPECT_EQ(py->GetDirection(&dy), S_OK);
    EXPECT_EQ(dx, Direction_X);
    EXPECT_EQ(dy, Direction_Y);
    EXPECT_EQ(pair->GetRes(&rx, &ry), S_OK);
    EXPECT_EQ(rx, 2.0);
    EXPECT_EQ(ry, 4.0);
    EXPECT_EQ(pair->GetMM(&x, &y), S_OK);
    EXPECT_EQ(x, 1.3);
    // Each axis keeps its own mode: 1.3 * 4 = 5.2 rounds to pixel 5, which is 1.25 mm in
    // RoundMode_FP, while x stays 1.3 in RoundMode_None.
    EXPECT_EQ(y, 1.25);
    // The pair's getters accept a null out-pointer, unlike the coordinate's GetMM.
    EXPECT_EQ(pair->GetX(nullptr), S_OK);
    EXPECT_EQ(pair->GetY(nullptr), S_OK);
}

TEST_F(CoordinateTest, PairArithmeticPicksTheAxisByDirection)
{
    CComPtr<ICoordPair> pair = Pair(1, 1);
    CComPtr<ICoordinate> c = Coordinate(1.0, RoundMode_FP);
    EXPECT_EQ(c->SetMM(2.0), S_OK);
    EXPECT_EQ(c->SetDirection(Direction_Y), S_OK);
    EXPECT_EQ(pair->AddCoord(c), S_OK);
    double x = 0, y = 0;
    EXPECT_EQ(pair->GetMM(&x, &y), S_OK);
    EXPECT_EQ(x, 1.0);
    EXPECT_EQ(y, 3.0);
    // An unknown direction selects neither axis. The calls succeed and the pair stays at (1, 3).
    EXPECT_EQ(c->SetDirection(static_cast<_EDirection>(7)), S_OK);
    EXPECT_EQ(pair->AddCoord(c), S_OK);
    EXPECT_EQ(pair->SubCoord(c), S_OK);
    EXPECT_EQ(pair->ChangeSign(static_cast<_EDirection>(7)), S_OK);
    EXPECT_EQ(pair->GetMM(&x, &y), S_OK);
    EXPECT_EQ(x, 1.0);
    EXPECT_EQ(y, 3.0);

    EXPECT_EQ(pair->DecXFP(), S_OK);
    EXPECT_EQ(pair->IncYFP(), S_OK);
    int fx = 0, fy = 0;
    EXPECT_EQ(pair->GetFP(&fx, &fy), S_OK);
    EXPECT_EQ(fx, 0);
    EXPECT_EQ(fy, 4);
    // A temporary pair lives until the end of the full expression, so its pointer is valid during
    // the call. From (0, 4), adding (2, 3) gives (2, 7) and subtracting (1, 1) leaves (1, 6).
    EXPECT_EQ(pair->AddPair(Pair(2, 3)), S_OK);
    EXPECT_EQ(pair->SubPair(Pair(1, 1)), S_OK);
    EXPECT_EQ(pair->GetFP(&fx, &fy), S_OK);
    EXPECT_EQ(fx, 1);
    EXPECT_EQ(fy, 6);
    double dpi = 0;
    EXPECT_EQ(pair->GetResXDPI(&dpi), S_OK);
    EXPECT_DOUBLE_EQ(dpi, 25.4);
}

TEST_F(CoordinateTest, RotationAndDistance)
{
    CComPtr<ICoordPair> pair = Pair(1, 0);
    // A null centre means the origin here: a quarter turn takes (1, 0) to (0, 1). The exact
    // comparison below leaves no room for the tiny residue a floating-point cosine of 90 degrees
    // has.
    EXPECT_EQ(pair->Rotate(90, nullptr), S_OK);
    double x = 9, y = 9;
    EXPECT_EQ(pair->GetMM(&x, &y), S_OK);
    EXPECT_EQ(x, 0.0);
    EXPECT_EQ(y, 1.0);

    CComPtr<ICoordPair> source = Pair(3, 1), result = NewPair();
    // Half a turn about (2, 1) takes the point from one right of the centre to one left of it, (1,
    // 1). The outcome goes to the result pair, and the source must stay unchanged.
    EXPECT_EQ(source->RotatePoint(180, Pair(2, 1), result), S_OK);
    EXPECT_EQ(source->GetMM(&x, &y), S_OK);
    EXPECT_EQ(x, 3.0);
    EXPECT_EQ(y, 1.0);
    EXPECT_EQ(result->GetMM(&x, &y), S_OK);
    EXPECT_EQ(x, 1.0);
    EXPECT_EQ(y, 1.0);

    double distance = 0;
    EXPECT_EQ(Pair(0, 0)->GetDistance(Pair(3, 4), &distance), S_OK);
    EXPECT_EQ(distance, 5.0);

    char equal = 0;
    EXPECT_EQ(Pair(3, 4)->IsEqual(Pair(3, 4), &equal), S_OK);
    EXPECT_EQ(equal, 1);
    // One differing axis is enough to make pairs unequal.
    EXPECT_EQ(Pair(3, 4)->IsEqualFP(Pair(3, 5), &equal), S_OK);
    EXPECT_EQ(equal, 0);
    CComPtr<ICoordPair> clone;
    // A resolution other than the default shows that the clone takes it over, too.
    EXPECT_EQ(Pair(3, 4, 2.0)->Clone(&clone), S_OK);
    EXPECT_EQ(clone->IsEqual(Pair(3, 4, 2.0), &equal), S_OK);
    EXPECT_EQ(equal, 1);
}

// A class object under CLSID_Coordinate that refuses every creation.
class RefusingFactory : public CComObjectRootEx<CComSingleThreadModel>, public IClassFactory {
public:
    BEGIN_COM_MAP(RefusingFactory)
    COM_INTERFACE_ENTRY(IClassFactory)
    END_COM_MAP()
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown*, REFIID, void** object) override
    {
        // COM expects the out-pointer to be null after a failed creation, so a caller never reads
        // a stale pointer.
        if (object)
            *object = nullptr;
        // This code is the one the tests look for, so it must reach the caller unchanged.
        return E_OUTOFMEMORY;
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }
    virtual ~RefusingFactory() = default;
};

TEST_F(CoordinateTest, PairAndPoolCreationFailWithTheCoordinateFactorysAnswer)
{
    CComObject<RefusingFactory>* factory = nullptr;
    ASSERT_EQ(CComObject<RefusingFactory>::CreateInstance(&factory), S_OK);
    // CComObject's CreateInstance returns the object without a reference, so this smart pointer
    // holds the first one and releases the factory at the end of the test.
    CComPtr<IUnknown> held(factory->GetUnknown());
    DWORD cookie = 0;
    // From here until the revocation, creations of CLSID_Coordinate in this process reach the
    // refusing factory. The pair and pool creations below therefore fail while making their
    // coordinates.
    ASSERT_EQ(CoRegisterClassObject(CLSID_Coordinate, held, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie), S_OK);
    CComPtr<ICoordPair> pair;
    EXPECT_EQ(pair.CoCreateInstance(CLSID_CoordPair, nullptr, CLSCTX_INPROC_SERVER), E_OUTOFMEMORY);
    EXPECT_FALSE(pair);
    CComPtr<ICoordPool> pool;
    EXPECT_EQ(pool.CoCreateInstance(CLSID_CoordPool, nullptr, CLSCTX_INPROC_SERVER), E_OUTOFMEMORY);
    EXPECT_FALSE(pool);
    // Without the revocation later creations of a coordinate would still be refused.
    EXPECT_EQ(CoRevokeClassObject(cookie), S_OK);
    // The x coordinate made before the refusal is released again (the sanitizer pass checks
    // for leaks).
}

// ---- pool --------------------------------------------------------------------------------------

TEST_F(CoordinateTest, PoolLendsTheFirstFreePairAndGrowsByTen)
{
    // A pool of the test's own, so loans from the shared one cannot change which pair comes first.
    CComPtr<ICoordPool> pool = Make<ICoordPool>(CLSID_CoordPool);
    CComPtr<ICoordPair> held[10];
    // Keeping all ten references keeps all ten pairs lent, which forces the next request to
    // enlarge the pool.
    for (auto& pair : held) {
        EXPECT_EQ(pool->GetCoordPair(nullptr, &pair), S_OK);
        ASSERT_TRUE(pair);
    }
    // Compares each pair with those after it, so no two loans may be the same object.
    for (int i = 0; i < 10; ++i)
        for (int j = i + 1; j < 10; ++j)
            EXPECT_NE(held[i].p, held[j].p);
    CComPtr<ICoordPair> eleventh;
    char lockName[] = "any";
    EXPECT_EQ(pool->GetCoordPair(lockName, &eleventh), S_OK);
    for (auto& pair : held)
        EXPECT_NE(pair.p, eleventh.p);

    // A released pair, the lowest free one, comes back as its borrower left it.
    ICoordPair* third = held[3];
    EXPECT_EQ(third->SetRes(10, 10), S_OK);
    EXPECT_EQ(third->SetMM(5.0, 5.0), S_OK);
    // This was the borrower's only reference, so the pair becomes free. The raw pointer third adds
    // none; a smart pointer there would keep the pair lent. It serves below only to compare
    // addresses.
    held[3].Release();
    CComPtr<ICoordPair> again;
    EXPECT_EQ(pool->GetCoordPair(nullptr, &again), S_OK);
    EXPECT_EQ(again.p, third);
    double res = 0, x = 0;
    EXPECT_EQ(again->GetResX(&res), S_OK);
    EXPECT_EQ(again->GetXMM(&x), S_OK);
    EXPECT_EQ(res, 10.0);
    EXPECT_EQ(x, 5.0);

    // A null out-pointer lends nothing: the next loan is the same free pair.
    again.Release();
    // The request succeeds without marking a pair as lent; otherwise the next loan would be a
    // different one.
    EXPECT_EQ(pool->GetCoordPair(nullptr, nullptr), S_OK);
    EXPECT_EQ(pool->GetCoordPair(lockName, &again), S_OK);
    EXPECT_EQ(again.p, third);
}

// Runs the calls queued for this apartment, such as the release a proxy sends home.
void PumpHostApartment()
{
    MSG message;
    // Takes messages until the queue is empty and does not wait for new ones. Calls into a
    // single-threaded apartment arrive as window messages, so they run only when dispatched.
    while (PeekMessage(&message, nullptr, 0, 0, PM_REMOVE))
        DispatchMessage(&message);
}

TEST_F(CoordinateTest, PairLentToAnotherApartmentStaysLentWhileItsProxyLives)
{
    CComPtr<ICoordPair> first;
    ICoordPair* lent = nullptr;
    // The pair's smart pointer ends with the lambda, so the other apartment lets go of its proxy
    // before the test goes on here.
    host.RunInOtherApartment([&] {
        CComPtr<ICoordPair> pair;
        DllGetCoordPair(&pair, __FILE__, __LINE__);
        // A failed ASSERT leaves only the lambda, not the test around it.
        ASSERT_TRUE(pair);
        EXPECT_EQ(pair->SetRes(10, 10), S_OK);
        EXPECT_EQ(pair->SetMM(5.0, 2.0), S_OK);
    });
    // Released by the other apartment: the next loan here is that pair, with its state.
    PumpHostApartment();
    // The release must have run before this request, or the first pair would still count as lent
    // and another one would come.
    DllGetCoordPair(&first, __FILE__, __LINE__);
    double res = 0, x = 0;
    EXPECT_EQ(first->GetResX(&res), S_OK);
    EXPECT_EQ(first->GetXMM(&x), S_OK);
    EXPECT_EQ(res, 10.0);
    EXPECT_EQ(x, 5.0);
    // Keeps the address without a reference, so the pair is free again after the release on the
    // next line.
    lent = first;
    first.Release();

    CComPtr<ICoordPair> whileHeld;
    host.RunInOtherApartment([&] {
        CComPtr<ICoordPair> pair;
        DllGetCoordPair(&pair, __FILE__, __LINE__);
        ASSERT_TRUE(pair);
        // While the proxy lives, the pool lends another pair.
        CComPtr<ICoordPool> pool;
        DllGetCoordPool(&pool);
        CComPtr<ICoordPair> second;
        EXPECT_EQ(pool->GetCoordPair(nullptr, &second), S_OK);
        double r = 0;
        EXPECT_EQ(pair->GetResX(&r), S_OK);
        EXPECT_EQ(r, 10.0);  // the first pair again
        // Writing to the second pair and reading the first shows that they are separate objects;
        // with one shared pair the 5.0 would have become 1.0.
        EXPECT_EQ(second->SetMM(1.0, 1.0), S_OK);
        double sx = 0;
        EXPECT_EQ(pair->GetXMM(&sx), S_OK);
        EXPECT_EQ(sx, 5.0);  // a different pair was lent
    });
    PumpHostApartment();
    // Both loans have been returned by now, so the first free pair is the original one, recognised
    // by its address in this apartment.
    DllGetCoordPair(&whileHeld, __FILE__, __LINE__);
    EXPECT_EQ(whileHeld.p, lent);
}

}  // namespace
