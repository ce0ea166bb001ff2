// The raw data's geometry: the setters with their limits and drop rules, the drop in pixels,
// the aspect ratios, the events through the pattern, Check and the pattern it holds.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <cstring>

#include "Basic/APP/FileData/rawdata/tests/RawDataTestSupport.h"
#include "Basic/APP/coreio/BinFileArchiver.h"

namespace {

using namespace rawdatatest;

// Drives real RawData objects through their COM interface and compares the getters' results with
// numbers worked out by hand, mostly for 1000 x 2000 pixels at resolution 10, which is 100 x 200
// mm. Each test builds a DesignHost first, since it registers the module that CoCreateInstance
// needs, and ends its objects while that host lives. The event tests attach the object to a
// FakePattern, whose recorded events and per-container drops show what a setter passed on. Refused
// calls are judged by the HRESULT, the error number in the object's record and the values left
// behind.
double DropOf(IRawData* raw)
{
    double drop = -1;
    raw->GetDropmm(&drop);
    return drop;
}

TEST(RawDataGeometry, ExtentsMoveADropAlongTheirAxisOnly)
{
    DesignHost design;
    struct Case {
        const char* name;
        _EDropKind kind;
        char adapt;
        double expected;
    };
    // The width goes from 100 to 150 mm, so an adapted head drop of 2 mm becomes 2 x 150 / 100 =
    // 3. Without adapting, the head drop falls to 0 rather than keeping its 2 mm. A side drop
    // belongs to the height, which does not change here, so it stays at 2 although adapt is set.
    const Case cases[] = {
        {"head drop adapted", DropKind_Head, 1, 3.0},
        {"head drop not adapted", DropKind_Head, 0, 0.0},
        {"side drop stays", DropKind_Side, 1, 2.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CComPtr<IRawData> raw = MakeRawData(1000, 2000, 10);  // 100 mm wide
        raw->SetDropKind(c.kind);
        raw->SetDropmm(2);
        EXPECT_EQ(raw->SetWidthmm(150, c.adapt), S_OK);
        EXPECT_EQ(DropOf(raw), c.expected);
        End(raw);
    }
}

TEST(RawDataGeometry, LimitsRefuseAndKeepTheValue)
{
    DesignHost design;
    CComPtr<IRawData> raw = MakeRawData(1000, 2000, 10);
    struct Case {
        const char* name;
        HRESULT (*call)(IRawData*);
        HRESULT result;
        int error;
    };
    // NaN has its own case because it fails every ordered comparison: a limit written as "below
    // the minimum or above the maximum" would let it through.
    const Case cases[] = {
        {"res x 0.05", [](IRawData* r) { return r->SetResX(0.05); }, E_FAIL, RAWDATA_E_RESX},
        {"res y NaN", [](IRawData* r) { return r->SetResY(std::numeric_limits<double>::quiet_NaN()); }, E_FAIL, RAWDATA_E_RESY},
        {"width 0 px", [](IRawData* r) { return r->SetWidthPixel(0, 1); }, E_FAIL, RAWDATA_E_WIDTH},
        {"height 1,000,001 px", [](IRawData* r) { return r->SetHeightPixel(1000001, 1); }, E_FAIL, RAWDATA_E_HEIGHT},
        {"width 0.01 mm", [](IRawData* r) { return r->SetWidthmm(0.01, 1); }, E_FAIL, RAWDATA_E_WIDTH},
        {"height -5 mm", [](IRawData* r) { return r->SetHeightmm(-5, 1); }, E_FAIL, RAWDATA_E_HEIGHT},
    };
    // The cases share one object, so a value altered by a refused call would also show in the
    // cases after it. Sizes are read in mm as well as in pixels, because a half-applied change
    // could leave the two units disagreeing.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.call(raw), c.result);
        EXPECT_EQ(ErrorOf(raw), c.error);
        double resX = 0, widthMM = 0, heightMM = 0;
        unsigned width = 0;
        raw->GetResX(&resX);
        raw->GetWidthPixel(&width);
        raw->GetWidthmm(&widthMM);
        raw->GetHeightmm(&heightMM);
        EXPECT_EQ(resX, 10.0);
        EXPECT_EQ(width, 1000u);
        EXPECT_EQ(widthMM, 100.0);
        EXPECT_EQ(heightMM, 200.0);
    }
    // The record still holds the last refusal here; a valid value must be accepted all the same.
    EXPECT_EQ(raw->SetResX(100), S_OK);
    End(raw);
}

TEST(RawDataGeometry, DropPixelAndAspectRatios)
{
    DesignHost design;
    CComPtr<IRawData> raw = MakeRawData(1000, 250, 10);
    // The design is 100 x 25 mm. A drop of 10 mm is 100 pixels; three of them make 300, and taking
    // off one height of 250 leaves 50. The negative drop mirrors this and keeps its sign: -300 +
    // 250 = -50.
    raw->SetDropmm(10);
    int px = 0;
    EXPECT_EQ(raw->GetDropPixel(3, &px), S_OK);
    EXPECT_EQ(px, 50);
    raw->SetDropmm(-10);
    raw->GetDropPixel(3, &px);
    EXPECT_EQ(px, -50);
    raw->SetDropKind(DropKind_None);
    raw->GetDropPixel(3, &px);
    EXPECT_EQ(px, 0);
    End(raw);

    // Without a size there is no height to wrap at and no ratio to apply. The drop must still be
    // written, as 0 over the preset 7, and the aspect calls give back the box they were passed, 50
    // and 20.
    CComPtr<IRawData> fresh = MakeRawData();
    fresh->SetDropmm(10);
    px = 7;
    EXPECT_EQ(fresh->GetDropPixel(3, &px), S_OK);
    EXPECT_EQ(px, 0);
    unsigned x = 0, y = 0;
    EXPECT_EQ(fresh->GetAspectRatioX(50, 20, &x), S_OK);
    EXPECT_EQ(fresh->GetAspectRatioY(50, 20, &y), S_OK);
    EXPECT_EQ(x, 50u);
    EXPECT_EQ(y, 20u);
    End(fresh);

    CComPtr<IRawData> tall = MakeRawData(1000, 2000, 10);  // 100 x 200 mm
    struct Case {
        unsigned sizeX, sizeY, x, y;
    };
    // With a box height of 0 each call scales the 50 by its own ratio: 50 x 100 / 200 = 25 for x
    // and 50 x 200 / 100 = 100 for y, so the two results do not form one box. With both sides
    // given the design is fitted inside: 50 x 50 is limited by the height (25 x 50), 10 x 100 by
    // the width (10 x 20).
    const Case cases[] = {{50, 0, 25, 100}, {50, 50, 25, 50}, {10, 100, 10, 20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sizeX << " x " << c.sizeY);
        tall->GetAspectRatioX(c.sizeX, c.sizeY, &x);
        tall->GetAspectRatioY(c.sizeX, c.sizeY, &y);
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
    }
    End(tall);
}

TEST(RawDataGeometry, ACoordinateClassThatRefusesFailsTheCreation)
{
    DesignHost design;
    // Counted before the creation that fails, so a half-built RawData left behind would raise the
    // number compared below.
    const int live = FwLiveObjects();
    CComPtr<RefusingCoordClass> refusing = RefusingCoordClass::Make(E_OUTOFMEMORY);
    ASSERT_EQ(refusing->Register(CLSID_Coordinate), S_OK);
    CComPtr<IRawData> raw;
    EXPECT_EQ(CoCreateInstance(CLSID_RawData, nullptr, CLSCTX_INPROC_SERVER, IID_IRawData,
                               reinterpret_cast<void**>(&raw)),
              E_OUTOFMEMORY);
    EXPECT_EQ(raw.p, nullptr);
    EXPECT_EQ(FwLiveObjects(), live);
    // The refusing class must not stay registered, or later creations in this process could meet
    // it.
    EXPECT_EQ(refusing->Revoke(), S_OK);
}

TEST(RawDataGeometry, FixedShadingAndTexts)
{
    DesignHost design;
    CComPtr<IRawData> raw = MakeRawData();
    char fixed = 7;
    raw->HasFixedShading(&fixed);
    EXPECT_EQ(fixed, 0);
    // Set twice and cleared once: the shading is a plain flag, not a count, so a single 0 has to
    // switch it off.
    raw->SetFixedShading(1);
    raw->SetFixedShading(1);
    raw->HasFixedShading(&fixed);
    EXPECT_EQ(fixed, 1);
    raw->SetFixedShading(0);
    raw->HasFixedShading(&fixed);
    EXPECT_EQ(fixed, 0);
    // An unset description comes back as an allocated empty string, not as null, and the caller
    // has to free it.
    BSTR text = nullptr;
    EXPECT_EQ(raw->GetDescription(&text), S_OK);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(SysStringLen(text), 0u);
    SysFreeString(text);
    EXPECT_EQ(raw->GetDescription(nullptr), E_POINTER);
    End(raw);
}

// ---- events through the pattern

struct Attached {
    // The host parameter is unused; it only makes sure that a DesignHost exists before the object
    // is created. The events are cleared last, so tests see just what their own calls cause.
    explicit Attached(DesignHost&)
    {
        raw = MakeRawData(1000, 2000, 10);
        EXPECT_EQ(raw->SetPattern(pattern), S_OK);
        pattern->events.clear();
    }
    // The object is ended in the destructor body, before the members go, so the pattern is still
    // alive while the raw data lets go of it.
    ~Attached()
    {
        End(raw);
    }
    CComPtr<FakePattern> pattern = FakePattern::Make(3);
    CComPtr<IRawData> raw;
};

std::vector<_EObserverEvent> Reasons(const FakePattern* pattern)
{
    std::vector<_EObserverEvent> reasons;
    for (const auto& e : pattern->events)
        reasons.push_back(e.reason);
    return reasons;
}

TEST(RawDataEvents, ANewDropIsAnnouncedAndReachesEveryPackage)
{
    DesignHost design;
    Attached a(design);
    ASSERT_EQ(a.raw->SetDropmm(5), S_OK);
    // The order matters to observers: the change itself lies between the before and after notices
    // of the document.
    EXPECT_EQ(Reasons(a.pattern), (std::vector<_EObserverEvent>{ObserverEvent_BeforeDocChanged,
                                                                  ObserverEvent_DropChanged,
                                                                  ObserverEvent_DocChanged}));
    // The first eight bytes are 5.0 as a little-endian double (0x4014000000000000); a 1 and zeros
    // fill the rest up to 16 bytes.
    EXPECT_EQ(a.pattern->events[1].data,
              (Bytes{0, 0, 0, 0, 0, 0, 0x14, 0x40, 0x01, 0, 0, 0, 0, 0, 0, 0}));
    // 5 mm at resolution 10 are 50 pixels, delivered exactly once to each container.
    for (const auto& container : a.pattern->containers)
        EXPECT_EQ(container->dropPixels, std::vector<int>{50});
    a.pattern->events.clear();
    // Setting the value already held must stay silent, without even the pair of document notices.
    EXPECT_EQ(a.raw->SetDropmm(5), S_OK);
    EXPECT_TRUE(a.pattern->events.empty());
}

TEST(RawDataEvents, AFailedSetAllRestoresEveryValue)
{
    DesignHost design;
    Attached a(design);
    // Only the last argument, resolution y = 200, is out of range. The values before it are
    // acceptable, so they would remain changed if the call did not restore them.
    EXPECT_EQ(a.raw->SetAllmm(300, 400, 7, DropKind_Head, 20, 200), E_FAIL);
    EXPECT_EQ(ErrorOf(a.raw), RAWDATA_E_RESY);
    // The closing notice comes on failure too, keeping the pair complete, but no drop change is
    // announced although 7 mm was asked for.
    EXPECT_EQ(Reasons(a.pattern),
              (std::vector<_EObserverEvent>{ObserverEvent_BeforeDocChanged, ObserverEvent_DocChanged}));
    double resX = 0, resY = 0, w = 0, h = 0;
    _EDropKind kind = DropKind_None;
    a.raw->GetResX(&resX);
    a.raw->GetResY(&resY);
    a.raw->GetWidthmm(&w);
    a.raw->GetHeightmm(&h);
    a.raw->GetDropKind(&kind);
    EXPECT_EQ(resX, 10.0);
    EXPECT_EQ(resY, 10.0);
    EXPECT_EQ(w, 100.0);
    EXPECT_EQ(h, 200.0);
    EXPECT_EQ(DropOf(a.raw), 0.0);
    EXPECT_EQ(kind, DropKind_Side);
}

TEST(RawDataEvents, CalculatedSettersWorkOnACopy)
{
    DesignHost design;
    Attached a(design);
    a.raw->SetDropmm(20);
    // The height grows from 200 to 300 mm, so the side drop follows: 20 x 300 / 200 = 30 mm. At
    // resolution 10 the new height is 3000 pixels.
    EXPECT_EQ(a.raw->SetSizemmCalcDrop(200, 300, 1), S_OK);
    EXPECT_EQ(DropOf(a.raw), 30.0);
    unsigned height = 0;
    a.raw->GetHeightPixel(&height);
    EXPECT_EQ(height, 3000u);
    // The resolution 0.01 is refused, and the 10 pixels passed with it must not reach the object
    // either.
    EXPECT_EQ(a.raw->SetPixelCalcDrop(10, 10, 0.01, 10, 1), E_FAIL);
    a.raw->GetHeightPixel(&height);
    EXPECT_EQ(height, 3000u);
    // The mm size follows from the new resolution, 600 / 5 = 120, while the drop of 4 mm is taken
    // as given.
    EXPECT_EQ(a.raw->SetAllPixel(500, 600, 4, DropKind_Side, 5, 5), S_OK);
    double h = 0;
    a.raw->GetHeightmm(&h);
    EXPECT_EQ(h, 120.0);
    EXPECT_EQ(DropOf(a.raw), 4.0);
    CComPtr<IRawData> clone;
    ASSERT_EQ(a.raw->Clone(&clone), S_OK);
    EXPECT_EQ(DropOf(clone), 4.0);
    End(clone);
}

TEST(RawDataEvents, ThePatternHeldAgainChangesNothingAndItsEndIsPassedOn)
{
    DesignHost design;
    Attached a(design);
    EXPECT_EQ(a.raw->SetPattern(a.pattern), S_OK);
    CComPtr<FakePattern> other = FakePattern::Make(1);
    EXPECT_EQ(a.raw->SetPattern(other), S_OK);
    // Zero after a single change of pattern also shows that setting the same pattern twice left no
    // second registration behind.
    EXPECT_EQ(design.host.observer->Registrations(static_cast<IObserving*>(a.pattern.p)), 0);
    EXPECT_EQ(design.host.observer->Registrations(static_cast<IObserving*>(other.p)), 1);
    // When the pattern announces its end, the raw data must drop its registration and send nothing
    // more to it, as the SetDropmm below proves.
    EXPECT_EQ(other->InformObservers(ObserverEvent_Destroy, nullptr, 0), S_OK);
    EXPECT_EQ(design.host.observer->Registrations(static_cast<IObserving*>(other.p)), 0);
    other->events.clear();
    a.raw->SetDropmm(9);
    EXPECT_TRUE(other->events.empty());
}

TEST(RawDataEvents, ALoadThatChangesTheDropTellsAnOpenPattern)
{
    DesignHost design;
    CComPtr<IRawData> source = MakeRawData(1000, 2000, 10);
    source->SetDropmm(8);
    MemoryArchive archive;
    TagOf(source.p)->SaveTagObjAt_COM(static_cast<CBinFileArchiver*>(&archive), 0);
    struct Case {
        _ECreationMode mode;
        bool told;
    };
    // The loaded drop of 8 mm differs from the 0 held in both cases; only the creation mode
    // decides whether the pattern hears of it.
    for (const Case& c : {Case{CreationMode_None, false}, Case{CreationMode_Open, true}}) {
        SCOPED_TRACE(c.mode);
        Attached a(design);
        a.pattern->creationMode = c.mode;
        ASSERT_EQ(TagOf(a.raw.p)->LoadTagObjFrom_COM(static_cast<CBinFileArchiver*>(&archive), 0), S_OK);
        EXPECT_EQ(Reasons(a.pattern), c.told ? std::vector<_EObserverEvent>{ObserverEvent_DropChanged}
                                             : std::vector<_EObserverEvent>{});
        a.pattern->events.clear();
        // The second load brings the same 8 mm, so even an open pattern is not told again.
        ASSERT_EQ(TagOf(a.raw.p)->LoadTagObjFrom_COM(static_cast<CBinFileArchiver*>(&archive), 0), S_OK);
        EXPECT_TRUE(a.pattern->events.empty());
    }
    End(source);
}

// ---- Check

TEST(RawDataCheck, ValuesSuffixesAndTheTimeRegistration)
{
    DesignHost design;
    FakeTimeRegistration* registration = design.timeRegistration;
    {
        Attached a(design);
        // The drop equals the height of 200 mm, the first value that is too large. The values are
        // checked before the time registration, hence no query.
        a.raw->SetDropmm(200);  // not below the height
        EXPECT_EQ(a.raw->Check(PatternAccess_Create), E_FAIL);
        EXPECT_EQ(ErrorOf(a.raw), RAWDATA_E_CHECK);
        EXPECT_EQ(registration->queries, 0);
    }
    {
        Attached a(design);
        // With this suffix Check succeeds without asking the time registration at all.
        a.pattern->name = "C:\\D\\X.D16";
        EXPECT_EQ(a.raw->Check(PatternAccess_Create), S_OK);
        EXPECT_EQ(registration->queries, 0);
    }
    {
        Attached a(design);
        a.raw->SetProjectIdentification(com::GuidFromText("11111111-2222-3333-4444-555555555555"));
        // Cleared after the project is set, so that the one flag expected below can only come from
        // Check.
        a.pattern->modifiedFlags.clear();
        EXPECT_EQ(a.raw->Check(PatternAccess_Create), S_OK);
        EXPECT_EQ(registration->registrations, 1);
        EXPECT_EQ(a.pattern->modifiedFlags, std::vector<char>{1});
        // A repeated Check must neither register again nor mark the pattern as modified a second
        // time.
        EXPECT_EQ(a.raw->Check(PatternAccess_Create), S_OK);
        EXPECT_EQ(registration->registrations, 1);
        EXPECT_EQ(a.pattern->modifiedFlags, std::vector<char>{1});
    }
    // From here on no time registration is set, and Check has to succeed without one.
    DllReleaseTimeReg();
    {
        Attached a(design);
        EXPECT_EQ(a.raw->Check(PatternAccess_Create), S_OK);
    }
}

}  // namespace
