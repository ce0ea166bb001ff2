// The pattern object's life (construction, failed constructions, teardown) and its sub-object
// accessors, on a PatternInAnySTA in the test's own apartment; and a host's use of both classes.
#include <gtest/gtest.h>

#include <thread>

#include "Includes/DesignInfoItf.h"
#include "Includes/OmbraGlobals.h"
#include "Includes/VectorObjListItf.h"
#include "testing/fwhost/DesignDoubles.h"
#include "testing/fwhost/PatternTesting.h"
#include "DesignDocTestFakes.h"

using patterntest::DesignDocCanUnloadNow;
using patterntest::EndPattern;
using patterntest::EventSink;
using patterntest::MakePattern;
using patterntest::PatternHost;

namespace {

// Gives the number the object holds through ITDError. It gives 0 when the object does not answer
// that interface, so an expected non-zero number can only match if the interface is there and
// reported it.
int ErrorOf(IUnknown* object)
{
    CComPtr<ITDError> error;
    int number = 0;
    if (SUCCEEDED(object->QueryInterface(IID_ITDError, reinterpret_cast<void**>(&error))))
        error->GetError(&number);
    return number;
}

// The teardown is walked through by hand here, because its order matters: Destroy, then
// GetFinalDestroy, then the owner's own Release, then FinalDestroy through the interface fetched
// before.
TEST(DesignDocPattern, ReleaseAloneKeepsThePatternUntilItsOwnerEndsIt)
{
    PatternHost host;
    CComPtr<IPattern> pattern = MakePattern(CLSID_PatternInAnySTA);
    ASSERT_TRUE(pattern);
    // Beyond the caller's reference the object holds five on itself (and its raw data and lists
    // one each on their pattern), so the caller's last Release leaves it alive.
    IPattern* raw = pattern.Detach();
    // Detach gave up the smart pointer without a Release, so this call drops the caller's one
    // reference and returns what remains. Five is a floor, not an exact count, since the
    // sub-objects add their own references.
    EXPECT_GE(raw->Release(), 5u);
    // S_FALSE means the module still counts live objects, which confirms that the pattern survived
    // the Release above.
    EXPECT_EQ(DesignDocCanUnloadNow(), S_FALSE);

    // Still alive: the owner ends it.
    CComPtr<IPattern> owner;
    // Assigning to p directly bypasses the smart pointer's AddRef, so the next line has to take
    // the reference itself. Without it, owner.Release() would use up one of the references the
    // object holds on itself.
    owner.p = raw;
    raw->AddRef();  // the owner's reference, in place of the one released above
    CComPtr<IFinalDestroy> finalDestroy;
    EXPECT_EQ(owner->Destroy(), S_OK);
    // Fetched while the owner still holds the pattern. After owner.Release() this interface is the
    // test's only remaining way to reach the object.
    ASSERT_EQ(owner->GetFinalDestroy(&finalDestroy), S_OK);
    int id = 0;
    EXPECT_EQ(owner->GetFinalDestroyUnMshld(&id), E_NOTIMPL);
    owner.Release();
    EXPECT_EQ(finalDestroy->FinalDestroy(), S_OK);
    finalDestroy.Release();
    // S_OK is expected only now that FinalDestroy has run and the last interface on the pattern is
    // given back.
    EXPECT_EQ(DesignDocCanUnloadNow(), S_OK);
}

TEST(DesignDocPattern, AnswersItsInterfacesWithIPatternAsItsIdentity)
{
    PatternHost host;
    CComPtr<IPattern> pattern = MakePattern(CLSID_PatternInAnySTA);
    ASSERT_TRUE(pattern);
    // Each answer goes into a smart pointer local to the loop body, so the loop leaves no extra
    // reference on the pattern.
    for (const IID* iid : {&IID_IPattern, &IID_IObserverSink, &IID_IObserving, &IID_IPatternCmds, &IID_ITDError,
                           &IID_IFinalDestroy}) {
        CComPtr<IUnknown> face;
        EXPECT_EQ(pattern->QueryInterface(*iid, reinterpret_cast<void**>(&face)), S_OK);
    }
    CComPtr<IUnknown> identity;
    ASSERT_EQ(pattern->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)), S_OK);
    // COM compares objects by their IUnknown pointer. Here that pointer has to be the IPattern
    // one, so code that holds an IPattern can compare it directly.
    EXPECT_EQ(identity.p, static_cast<IUnknown*>(pattern.p));
    // The sink ignores every event, whatever its data.
    CComPtr<IObserverSink> sink;
    ASSERT_EQ(pattern->QueryInterface(IID_IObserverSink, reinterpret_cast<void**>(&sink)), S_OK);
    // The data pointer is the address 1 and the size is negative, so a sink that tried to read the
    // data would crash instead of returning S_OK.
    EXPECT_EQ(sink->InformedAction(7, ObserverEvent_Destroy, reinterpret_cast<void*>(1), -5), S_OK);
    ULONG id = 0;
    EXPECT_EQ(sink->GetObserverID(&id), S_OK);
    EXPECT_NE(id, 0u);
    // Given back before EndPattern, because an interface still held is a reference that would keep
    // the pattern alive through its teardown.
    sink.Release();
    EndPattern(pattern);
}

TEST(DesignDocPattern, MakesItsSubObjectsAndTellsTheRawDataItsPattern)
{
    PatternHost host;
    CComPtr<IPattern> pattern = MakePattern(CLSID_PatternInAnySTA);
    ASSERT_TRUE(pattern);
    CComPtr<IRawData> rawData;
    CComPtr<IPolygonTag> polygon;
    CComPtr<IAutoCutTag> autoCut;
    CComPtr<ILyrEmbeddedProfile> profile;
    CComPtr<IVectorObjList> vectors;
    CComPtr<ILyrEmbeddedObjList> embedded;
    CComPtr<IComments> comments;
    CComPtr<IColorInfo> colorInfo;
    EXPECT_EQ(pattern->GetRawData(&rawData), S_OK);
    EXPECT_EQ(pattern->GetPolygonTag(&polygon), S_OK);
    EXPECT_EQ(pattern->GetAutoCutTag(&autoCut), S_OK);
    EXPECT_EQ(pattern->GetProfile(&profile), S_OK);
    EXPECT_EQ(pattern->GetVectorObjList(&vectors), S_OK);
    EXPECT_EQ(pattern->GetEmbeddedObjList(&embedded), S_OK);
    EXPECT_TRUE(rawData && polygon && autoCut && profile && vectors && embedded);
    EXPECT_EQ(pattern->GetComments(&comments), S_OK);
    EXPECT_EQ(pattern->GetColorInfo(&colorInfo), S_OK);
    // A pattern with no comments or colour info set answers S_OK with a null pointer, so a caller
    // has to test the pointer as well as the result.
    EXPECT_FALSE(comments || colorInfo);
    EXPECT_EQ(pattern->GetRawData(nullptr), E_POINTER);
    // SetProfile keeps the pattern's own profile.
    EXPECT_EQ(pattern->SetProfile(nullptr), S_OK);
    // A second, empty pointer is used because taking the address of a CComPtr that already holds
    // something would overwrite it without a Release. Comparing the two shows that
    // SetProfile(nullptr) neither cleared nor replaced the profile.
    CComPtr<ILyrEmbeddedProfile> again;
    EXPECT_EQ(pattern->GetProfile(&again), S_OK);
    EXPECT_EQ(again.p, profile.p);
    // Only these three are released by hand before the teardown. The remaining pointers are
    // declared after host, so they are released at the end of the test before host goes.
    rawData.Release();
    vectors.Release();
    embedded.Release();
    EndPattern(pattern);
}

// A raw data whose SetPattern fails; the rest of what the pattern calls goes to a real one.
class FailingRawData : public CComObjectRootEx<CComSingleThreadModel>, public IRawDataNotImpl {
public:
    // IRawData is the one interface this double answers besides IUnknown. A query for anything
    // else fails, even where the real raw data would answer it.
    BEGIN_COM_MAP(FailingRawData)
    COM_INTERFACE_ENTRY(IRawData)
    END_COM_MAP()
    HRESULT STDMETHODCALLTYPE SetPattern(IPattern*) override { return E_ACCESSDENIED; }
    // Teardown is passed on so that the real raw data is properly ended, although the pattern only
    // ever knew the double.
    HRESULT STDMETHODCALLTYPE Destroy() override { return real->Destroy(); }
    HRESULT STDMETHODCALLTYPE GetFinalDestroy(IFinalDestroy** u_ppIFinalDestroy) override
    {
        return real->GetFinalDestroy(u_ppIFinalDestroy);
    }
    // A class factory creates its objects without arguments, so the real object is handed over
    // through this static. It must be set before an instance is made, because the initialiser of
    // real reads it at construction and takes its own reference there.
    static inline IRawData* next = nullptr;  // the real raw data the next double forwards to
    CComPtr<IRawData> real{next};
    virtual ~FailingRawData() = default;

private:
    FwLiveObject live_;
};

// Each case breaks one step of the construction, checks the result and that nothing was left
// behind, then restores the registration so that the next case fails for its own reason only.
TEST(DesignDocPattern, FailedConstructionsLeaveNothingAlive)
{
    PatternHost host;
    struct Case {
        const char* name;
        const char* unregistered;  // a module taken out of the registry, or null
        bool failingRawData;
        HRESULT expected;
    };
    // A missing raw data class comes back with its own registry error, while a missing polygon tag
    // class or a refused SetPattern both come back as E_UNEXPECTED.
    const Case cases[] = {
        {"no raw data class", TARVO_RAWDATA_SERVER, false, REGDB_E_CLASSNOTREG},
        {"no polygon tag class", TARVO_DESIGNINFO_SERVER, false, E_UNEXPECTED},
        {"raw data refusing its pattern", nullptr, true, E_UNEXPECTED},
    };
    // Taken once before the loop, so a leak in one case also shows in the cases after it.
    const int liveBefore = FwLiveObjects();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CComPtr<FakeClassObject<FailingRawData>> doubles;
        CComPtr<IRawData> real;
        if (c.unregistered) {
            ASSERT_EQ(com::UnregisterServerModule(c.unregistered), S_OK);
        }
        if (c.failingRawData) {
            // The real raw data must be created before the double is registered. Afterwards the
            // same class id would lead to the double.
            ASSERT_EQ(real.CoCreateInstance(CLSID_RawData, nullptr, CLSCTX_INPROC_SERVER), S_OK);
            FailingRawData::next = real;
            CComObject<FakeClassObject<FailingRawData>>* made = nullptr;
            ASSERT_EQ(CComObject<FakeClassObject<FailingRawData>>::CreateInstance(&made), S_OK);
            // CComObject::CreateInstance returns an object with a reference count of zero. This
            // assignment takes the first reference, and the later Release ends the object.
            doubles = made;
            ASSERT_EQ(doubles->Register(CLSID_RawData), S_OK);
        }
        HRESULT hr = S_OK;
        // hr starts as S_OK, which no case expects, so a MakePattern that left it unwritten would
        // fail the check below.
        CComPtr<IPattern> pattern = MakePattern(CLSID_PatternInAnySTA, &hr);
        EXPECT_EQ(hr, c.expected);
        EXPECT_FALSE(pattern);
        EXPECT_EQ(DesignDocCanUnloadNow(), S_OK);
        if (doubles) {
            // The registration is withdrawn before the test lets go of the class object, so that
            // later creations of CLSID_RawData reach the real class again.
            doubles->Revoke();
            doubles.Release();
            // The pattern ended the real raw data through the double: the test's reference is
            // the last one.
            real.Release();
        }
        if (c.unregistered) {
            // Without this the next case would meet two faults. The polygon tag case, for example,
            // would already stop at the missing raw data class.
            ASSERT_EQ(com::RegisterServerModule(c.unregistered), S_OK);
        }
        // Compared only after the doubles and the real raw data are released, since the test's own
        // references would otherwise count as leaks.
        EXPECT_EQ(FwLiveObjects(), liveBefore);
    }
}

// Destroy is only the first phase of the teardown. Between it and FinalDestroy the pattern still
// answers calls, and this test looks at what it holds in that state.
TEST(DesignDocPattern, DestroyEndsTheHeavySubObjectsAndKeepsTheTags)
{
    PatternHost host;
    CComPtr<IPattern> pattern = MakePattern(CLSID_PatternInAnySTA);
    ASSERT_TRUE(pattern);
    CComPtr<IObserving> observing;
    ASSERT_EQ(pattern->QueryInterface(IID_IObserving, reinterpret_cast<void**>(&observing)), S_OK);
    // Remembers how many observer calls came before, so the search below starts at the first call
    // made by Destroy and skips those of the construction.
    const size_t before = host.host.observer->Calls().size();
    EXPECT_EQ(pattern->Destroy(), S_OK);
    bool destroyEvent = false;
    for (size_t i = before; i < host.host.observer->Calls().size(); ++i) {
        const FakeObserver::Call& call = host.host.observer->Calls()[i];
        // The observer knows the pattern by its IObserving pointer, so the match uses that and not
        // the IPattern pointer. If several events match, the last one decides the flag.
        if (call.op == FakeObserver::Op::Inform && call.observed == observing.p && call.reason == ObserverEvent_Destroy)
            destroyEvent = call.size == 0;
    }
    EXPECT_TRUE(destroyEvent);
    // The registrations must be gone after Destroy itself, before FinalDestroy runs.
    EXPECT_EQ(host.host.observer->Registrations(observing), 0);
    observing.Release();

    CComPtr<IRawData> rawData;
    CComPtr<IVectorObjList> vectors;
    CComPtr<ILyrEmbeddedObjList> embedded;
    CComPtr<IPolygonTag> polygon;
    CComPtr<IAutoCutTag> autoCut;
    CComPtr<ILyrEmbeddedProfile> profile;
    // The results of these six calls are not checked. The pointers start out null, so what they
    // hold afterwards shows whether the pattern still has each sub-object.
    pattern->GetRawData(&rawData);
    pattern->GetVectorObjList(&vectors);
    pattern->GetEmbeddedObjList(&embedded);
    pattern->GetPolygonTag(&polygon);
    pattern->GetAutoCutTag(&autoCut);
    pattern->GetProfile(&profile);
    EXPECT_FALSE(rawData || vectors || embedded);
    EXPECT_TRUE(polygon && autoCut && profile);
    polygon.Release();
    autoCut.Release();
    profile.Release();
    CComPtr<IFinalDestroy> finalDestroy;
    ASSERT_EQ(pattern->GetFinalDestroy(&finalDestroy), S_OK);
    pattern.Release();
    EXPECT_EQ(finalDestroy->FinalDestroy(), S_OK);
    finalDestroy.Release();
    EXPECT_EQ(DesignDocCanUnloadNow(), S_OK);
}

TEST(DesignDocPattern, AFailingTeardownOfOneSubObjectStillEndsTheOthers)
{
    PatternHost host;
    CComPtr<IPattern> pattern = MakePattern(CLSID_PatternInAnySTA);
    ASSERT_TRUE(pattern);
    CComPtr<FakeColorInfo> colorInfo = FakeColorInfo::Make();
    // Makes the fake's Destroy fail with a recognisable number, which can then be followed into
    // the pattern's own error.
    colorInfo->destroyFails = 4711;
    ASSERT_EQ(pattern->SetColorInfo(colorInfo), S_OK);
    // The held colour info again: no teardown.
    ASSERT_EQ(pattern->SetColorInfo(colorInfo), S_OK);
    EXPECT_EQ(colorInfo->destroys, 0);

    // The failure is reported in two parts: the method returns a plain E_FAIL, and the
    // sub-object's number is read through ITDError. The number must survive the teardown steps
    // that follow the failure.
    EXPECT_EQ(pattern->Destroy(), E_FAIL);
    EXPECT_EQ(ErrorOf(pattern), 4711);
    EXPECT_EQ(colorInfo->destroys, 1);
    CComPtr<IColorInfo> heldColorInfo;
    CComPtr<IRawData> rawData;
    CComPtr<IVectorObjList> vectors;
    CComPtr<ILyrEmbeddedObjList> embedded;
    pattern->GetColorInfo(&heldColorInfo);
    pattern->GetRawData(&rawData);
    pattern->GetVectorObjList(&vectors);
    pattern->GetEmbeddedObjList(&embedded);
    // The colour info is let go although its Destroy failed, so a failing sub-object is neither
    // kept nor ended a second time.
    EXPECT_FALSE(heldColorInfo || rawData || vectors || embedded);
    CComPtr<IFinalDestroy> finalDestroy;
    ASSERT_EQ(pattern->GetFinalDestroy(&finalDestroy), S_OK);
    pattern.Release();
    EXPECT_EQ(finalDestroy->FinalDestroy(), S_OK);
    finalDestroy.Release();
    colorInfo.Release();
    EXPECT_EQ(DesignDocCanUnloadNow(), S_OK);
}

// First every forwarder is called with its sub-object absent, then with fakes in place, so the
// same calls show both the error and the forwarding.
TEST(DesignDocPattern, ForwardersNeedTheirSubObject)
{
    PatternHost host;
    CComPtr<IPattern> pattern = MakePattern(CLSID_PatternInAnySTA);
    ASSERT_TRUE(pattern);
    // An invented non-null address that is never dereferenced. If it is unchanged after a failed
    // call, the pattern left the out parameter alone, which a null start value could not tell
    // apart from a cleared one.
    auto* sentinel = reinterpret_cast<IImageModelContainer*>(0x5A5A);

    IImageModelContainer* container = sentinel;
    EXPECT_EQ(pattern->GetImageModelContainer(0, &container), E_FAIL);
    // The number tells which sub-object was absent: 3 here without a container header, 7 below for
    // the calls that need a colour info.
    EXPECT_EQ(ErrorOf(pattern), 3);
    EXPECT_EQ(container, sentinel);

    auto* sentinelHeader = reinterpret_cast<IScreenInfoHeader*>(0x5A5A);
    IScreenInfoHeader* header = sentinelHeader;
    EXPECT_EQ(pattern->GetScreenInfoHeader(&header), E_FAIL);
    EXPECT_EQ(ErrorOf(pattern), 7);
    EXPECT_EQ(header, sentinelHeader);
    auto* sentinelInfo = reinterpret_cast<IScreenInfo*>(0x5A5A);
    IScreenInfo* info = sentinelInfo;
    EXPECT_EQ(pattern->GetScreenInfo(&info), E_FAIL);
    EXPECT_EQ(ErrorOf(pattern), 7);
    EXPECT_EQ(info, sentinelInfo);
    _EColorInfoMode mode = ColorInfoMode_Edit;
    EXPECT_EQ(pattern->GetColorInfoMode(&mode), E_FAIL);

    // With a colour info and a container header the forwarders reach them.
    CComPtr<FakeColorInfo> colorInfo = FakeColorInfo::Make();
    CComPtr<FakeScreenInfo> screenInfo = FakeScreenInfo::Make();
    // One fake stands for both the header and the screen info. The checks below cast it to each
    // interface, because one object can have a different address for each interface it implements.
    colorInfo->screenInfoHeader = screenInfo;
    ASSERT_EQ(pattern->SetColorInfo(colorInfo), S_OK);
    CComPtr<IScreenInfoHeader> gotHeader;
    CComPtr<IScreenInfo> gotInfo;
    EXPECT_EQ(pattern->GetScreenInfoHeader(&gotHeader), S_OK);
    EXPECT_EQ(gotHeader.p, static_cast<IScreenInfoHeader*>(screenInfo.p));
    EXPECT_EQ(pattern->GetScreenInfo(&gotInfo), S_OK);
    EXPECT_EQ(gotInfo.p, static_cast<IScreenInfo*>(screenInfo.p));

    CComPtr<FakeImageModelContainerHeader> packages = FakeImageModelContainerHeader::Make();
    CComObject<FakeImageModelContainer>* package = nullptr;
    ASSERT_EQ(CComObject<FakeImageModelContainer>::CreateInstance(&package), S_OK);
    // The new container has a reference count of zero until this smart pointer takes the first
    // reference. The raw pointer package stays usable for the comparison below as long as the list
    // holds the container.
    packages->containers.push_back(CComPtr<IImageModelContainer>(package));
    ASSERT_EQ(pattern->SetImageModelContainerHeader(packages), S_OK);
    CComPtr<IImageModelContainer> gotContainer;
    EXPECT_EQ(pattern->GetImageModelContainer(0, &gotContainer), S_OK);
    EXPECT_EQ(gotContainer.p, static_cast<IImageModelContainer*>(package));
    container = sentinel;
    // The header holds one container, so index 0 is the last valid one and index 1 is the first
    // past the end. The call fails although the header is there.
    EXPECT_EQ(pattern->GetImageModelContainer(1, &container), E_FAIL);
    EXPECT_EQ(ErrorOf(pattern), 4334);

    gotHeader.Release();
    gotInfo.Release();
    gotContainer.Release();
    EndPattern(pattern);
    // Ending the pattern ends the objects it was given through its setters, each exactly once. The
    // test's own references keep the fakes alive so that their counters can still be read.
    EXPECT_EQ(colorInfo->destroys, 1);
    EXPECT_EQ(colorInfo->finalDestroys, 1);
    EXPECT_EQ(packages->destroys, 1);
    colorInfo->screenInfoHeader = nullptr;
}

TEST(DesignDocPattern, RepeatersAndTheQuickMaskManager)
{
    PatternHost host;
    CComPtr<IPattern> pattern = MakePattern(CLSID_PatternInAnySTA);
    ASSERT_TRUE(pattern);
    CComPtr<IRawData> rawData;
    ASSERT_EQ(pattern->GetRawData(&rawData), S_OK);
    // Sets the drop kind that the repeaters made without one of their own are expected to take
    // from the raw data.
    ASSERT_EQ(rawData->SetDropKind(DropKind_None), S_OK);
    rawData.Release();

    CComPtr<IRepeater> first, second, extra1, extra2, special;
    EXPECT_EQ(pattern->GetRepeater(&first), S_OK);
    EXPECT_EQ(pattern->GetRepeater(&second), S_OK);
    // GetRepeater makes its repeater on the first call and hands out the same one afterwards,
    // while each CreateAdditionalRepeater call makes a new one.
    EXPECT_EQ(first.p, second.p);
    EXPECT_EQ(pattern->CreateAdditionalRepeater(&extra1), S_OK);
    EXPECT_EQ(pattern->CreateAdditionalRepeater(&extra2), S_OK);
    EXPECT_NE(extra1.p, extra2.p);
    EXPECT_NE(extra1.p, first.p);
    EXPECT_EQ(pattern->CreateAdditionalRepeaterWithSpecialDropKind(&special, DropKind_Head), S_OK);
    const std::vector<FakeRepeater::Creation>& made = FakeRepeater::Created();
    // Five calls make four repeaters, since the second GetRepeater creates none. Entry 0 is the
    // shared one, 1 and 2 are the additional ones, and 3 is the one with the special drop kind.
    ASSERT_EQ(made.size(), 4u);
    EXPECT_EQ(made[0].info.dropKind, DropKind_None);
    EXPECT_EQ(made[0].info.pattern, pattern.p);
    EXPECT_EQ(made[1].info.dropKind, DropKind_None);
    // The drop kind passed in wins over the DropKind_None of the raw data.
    EXPECT_EQ(made[3].info.dropKind, DropKind_Head);
    EXPECT_EQ(made[3].info.pattern, pattern.p);

    CComPtr<IQuickMaskMgr> manager, again;
    EXPECT_EQ(pattern->GetQuickMaskMgr(&manager), S_OK);
    EXPECT_EQ(pattern->GetQuickMaskMgr(&again), S_OK);
    ASSERT_TRUE(manager);
    EXPECT_EQ(manager.p, again.p);
    auto* fake = static_cast<FakeQuickMaskMgr*>(manager.p);
    // The manager is bound to the pattern when it is first made, and the second GetQuickMaskMgr
    // must not bind it again.
    EXPECT_EQ(fake->binds, 1);
    EXPECT_EQ(fake->boundTo, pattern.p);

    // Starts as 1 so that the 0 expected below must have been written by the call. A pattern with
    // no design opened answers S_OK and reports itself not valid.
    char valid = 1;
    EXPECT_EQ(pattern->IsValid(&valid), S_OK);
    EXPECT_EQ(valid, 0);
    first.Release();
    second.Release();
    extra1.Release();
    extra2.Release();
    special.Release();
    manager.Release();
    again.Release();
    EndPattern(pattern);
}

// A host: a Pattern (in the pattern apartment) and a PatternInAnySTA (here), each set up through
// its raw data and state, watched, and ended; afterwards nothing of either is left.
TEST(DesignDocPattern, AHostUsesBothClassesAndEndsThem)
{
    PatternHost host;
    for (const CLSID* clsid : {&CLSID_Pattern, &CLSID_PatternInAnySTA}) {
        SCOPED_TRACE(*clsid == CLSID_Pattern ? "Pattern" : "PatternInAnySTA");
        CComPtr<IPattern> pattern = MakePattern(*clsid);
        ASSERT_TRUE(pattern);
        CComPtr<EventSink> sink = EventSink::Make();
        sink->Watch(pattern);
        CComPtr<IRawData> rawData;
        ASSERT_EQ(pattern->GetRawData(&rawData), S_OK);
        ASSERT_TRUE(rawData);
        EXPECT_EQ(rawData->SetResX(25.4), S_OK);
        EXPECT_EQ(rawData->SetResY(12.7), S_OK);
        EXPECT_EQ(rawData->SetWidthPixel(1000, 0), S_OK);
        EXPECT_EQ(rawData->SetHeightPixel(500, 0), S_OK);
        double resX = 0;
        EXPECT_EQ(rawData->GetResX(&resX), S_OK);
        // An exact comparison of doubles is right here, because the value must come back as it was
        // set, without any conversion or rounding.
        EXPECT_EQ(resX, 25.4);
        rawData.Release();
        EXPECT_EQ(pattern->SetMarkColor(0x00ABCDEFu), S_OK);
        UINT mark = 0;
        EXPECT_EQ(pattern->GetMarkColor(&mark), S_OK);
        EXPECT_EQ(mark, 0x00ABCDEFu);
        CComPtr<IPolygonTag> polygon;
        CComPtr<IAutoCutTag> autoCut;
        CComPtr<ILyrEmbeddedProfile> profile;
        CComPtr<IVectorObjList> vectors;
        CComPtr<ILyrEmbeddedObjList> embedded;
        EXPECT_EQ(pattern->GetPolygonTag(&polygon), S_OK);
        EXPECT_EQ(pattern->GetAutoCutTag(&autoCut), S_OK);
        EXPECT_EQ(pattern->GetProfile(&profile), S_OK);
        EXPECT_EQ(pattern->GetVectorObjList(&vectors), S_OK);
        EXPECT_EQ(pattern->GetEmbeddedObjList(&embedded), S_OK);
        ASSERT_TRUE(polygon && autoCut && profile && vectors && embedded);
        // One call on each, which for a Pattern runs in the pattern apartment.
        _EPolyHdlMode mode = static_cast<_EPolyHdlMode>(-1);
        EXPECT_EQ(polygon->GetPolyHdlMode(&mode), S_OK);
        EXPECT_EQ(mode, PolyHdlMode_Polygon);
        // The start values here and below differ from the expected answers (-1 against 0.0, 1
        // against 0), so a call that returned S_OK without writing would be noticed.
        double width = -1;
        EXPECT_EQ(autoCut->GetWidthmm(&width), S_OK);
        EXPECT_EQ(width, 0.0);
        // Any non-null start address will do. The call has to replace it with null for an empty
        // profile.
        BYTE* buffer = reinterpret_cast<BYTE*>(&width);
        unsigned int size = 1;
        EXPECT_EQ(profile->GetProfileBuffer(&buffer, &size), S_OK);
        EXPECT_EQ(size, 0u);
        EXPECT_EQ(buffer, nullptr);
        unsigned int vectorCount = 1, embeddedCount = 1;
        EXPECT_EQ(vectors->GetNrOfObjects(&vectorCount), S_OK);
        EXPECT_EQ(vectorCount, 0u);
        EXPECT_EQ(embedded->GetNrOfObjects(&embeddedCount), S_OK);
        EXPECT_EQ(embeddedCount, 0u);
        if (*clsid == CLSID_Pattern) {
            // What came out of the Pattern are proxies of this apartment, not the apartment's own
            // objects: a thread outside every apartment cannot call them.
            HRESULT outside[5] = {};
            // The new thread never initialises COM, so a proxy refuses the call, whereas a direct
            // pointer would simply have run the method. The join comes before the results are
            // read, as the lambda writes to this thread's variables by reference.
            std::thread([&] {
                outside[0] = polygon->GetPolyHdlMode(&mode);
                outside[1] = autoCut->GetWidthmm(&width);
                outside[2] = profile->GetProfileBuffer(&buffer, &size);
                outside[3] = vectors->GetNrOfObjects(&vectorCount);
                outside[4] = embedded->GetNrOfObjects(&embeddedCount);
            }).join();
            for (HRESULT hr : outside)
                EXPECT_EQ(hr, CO_E_NOTINITIALIZED);
        }
        polygon.Release();
        autoCut.Release();
        profile.Release();
        vectors.Release();
        embedded.Release();
        // Drops the events that the setters above may have caused, so that exactly one event can
        // be expected from SetModifiedFlag.
        sink->events.clear();
        EXPECT_EQ(pattern->SetModifiedFlag(1), S_OK);
        ASSERT_EQ(sink->events.size(), 1u);
        EXPECT_EQ(sink->events[0], (EventSink::Event{ObserverEvent_PatternChanged, {1}}));
        EndPattern(pattern);
    }
    EXPECT_EQ(host.host.observer->Registrations(), 0);
    // This check is polled, unlike in the other tests, because the Pattern lives in another
    // apartment and its last objects may go shortly after EndPattern has returned.
    EXPECT_TRUE(patterntest::WaitUntil([] { return DesignDocCanUnloadNow() == S_OK; }));
}

}  // namespace
