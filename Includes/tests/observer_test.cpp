// The observer mix-in: forwarding to the process-wide observer, observer ids, watching other
// objects and letting go of them.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "Defines/ObserverItf.h"
#include "testing/fwhost/FwHost.h"

namespace {

// Tests the observer mix-in with an object that can be watched and can watch others. An event goes
// from InformObservers to the process-wide observer, here the host's FakeObserver, and from there
// to InformedAction of each registered sink, which stores it in events. The fake also logs its
// calls, so a test can check both what was forwarded and what arrived. Failures show up as E_FAIL
// with a record from the interface methods, but as a thrown COmbraException from ObserveObject and
// UnobserveObject.
class Observable : public CComObjectRootEx<CComSingleThreadModel>,
                   public ITDErrorImpl,
                   public IObservingImpl<Observable> {
public:
    BEGIN_COM_MAP(Observable)
    COM_INTERFACE_ENTRY(IObserving)
    COM_INTERFACE_ENTRY(IObserverSink)
    COM_INTERFACE_ENTRY(ITDError)
    END_COM_MAP()

    struct Event {
        ULONG source;
        _EObserverEvent reason;
        void* data;
        int size;
    };

    HRESULT STDMETHODCALLTYPE InformedAction(ULONG u_ulInfoSource, _EObserverEvent u_eReason, void* u_pvData,
                                             int u_inDataSize) override
    {
        // Marks the object as busy until the method returns. The flag is copied on the next line,
        // inside the scope; Busy() read after the event shows that it was cleared again.
        InformedActionScope busy(*this);
        busyDuringAction = inInformedAction;
        events.push_back({u_ulInfoSource, u_eReason, u_pvData, u_inDataSize});
        return S_OK;
    }

    int RecordedError()
    {
        int number = 0;
        // GetError fails when there is no record, which is reported as 0. It leaves the record in
        // place, so asking twice gives the same number.
        return SUCCEEDED(GetError(&number)) ? number : 0;
    }
    bool Busy() const { return inInformedAction; }

    std::vector<Event> events;
    bool busyDuringAction = false;
    FwLiveObject live;
};

CComPtr<Observable> Make()
{
    CComObject<Observable>* made = nullptr;
    CComObject<Observable>::CreateInstance(&made);
    // The object comes from CreateInstance without a reference; the returned pointer takes the
    // first and so owns it.
    return CComPtr<Observable>(made);
}

// The observer knows an object by its IObserving or IObserverSink pointer. With several base
// classes these addresses can differ from that of the object, so the tests compare and register
// only pointers cast this way.
IObserving* ObservedOf(Observable* object) { return static_cast<IObserving*>(object); }
IObserverSink* SinkOf(Observable* object) { return static_cast<IObserverSink*>(object); }

ULONG IdOf(Observable* object)
{
    ULONG id = 0;
    EXPECT_EQ(object->GetObserverID(&id), S_OK);
    return id;
}

class FrameworkKitObserver : public testing::Test {
protected:
    // Runs after the test's own pointers are released and while the host still exists, so an
    // object kept by a forgotten registration or reference is noticed.
    void TearDown() override { EXPECT_EQ(FwLiveObjects(), 0); }
    FwHostScope host;
};

TEST_F(FrameworkKitObserver, InformObserversReachesTheSinkWithTheObjectsId)
{
    CComPtr<Observable> object = Make();
    CComPtr<Observable> watcher = Make();
    ASSERT_EQ(object->AddObserver(SinkOf(watcher)), S_OK);
    unsigned short n = 3;
    ASSERT_EQ(object->InformObservers(ObserverEvent_AddScreen, &n, 2), S_OK);
    ASSERT_EQ(watcher->events.size(), 1u);
    EXPECT_EQ(watcher->events[0].source, IdOf(object));
    EXPECT_EQ(watcher->events[0].reason, 7);
    // The address itself is compared: the data block is handed through to the sink and not copied,
    // with size 2 for the unsigned short.
    EXPECT_EQ(watcher->events[0].data, &n);
    EXPECT_EQ(watcher->events[0].size, 2);
    EXPECT_TRUE(watcher->busyDuringAction);
    EXPECT_FALSE(watcher->Busy());
    EXPECT_TRUE(watcher->events.size() == 1 && object->events.empty());
    object->RemoveObserver(SinkOf(watcher));
}

TEST_F(FrameworkKitObserver, LiveObjectsHaveDistinctIds)
{
    std::vector<CComPtr<Observable>> objects;
    std::set<ULONG> ids;
    for (int i = 0; i < 200; ++i) {
        // The vector keeps all 200 objects alive together; only then does a set of 200 different
        // ids prove that live objects never share one.
        objects.push_back(Make());
        ULONG id = IdOf(objects.back());
        EXPECT_NE(id, 0u);
        EXPECT_EQ(id, objects.back()->ObserverID());
        ids.insert(id);
    }
    EXPECT_EQ(ids.size(), objects.size());
    // An id given back is never that of a newer object while the older one might still be named.
    ULONG first = IdOf(objects.front());
    objects.front().Release();
    CComPtr<Observable> next = Make();
    // The id just given back is not handed to the very next object, so a late event that still
    // names the old id cannot be mistaken for one of the new object.
    EXPECT_NE(IdOf(next), first);
    EXPECT_EQ(OmbraIdFind(first, OmbraIdKind_Observer), nullptr);
}

TEST_F(FrameworkKitObserver, DestroyingAnObjectRemovesAllItsObserversOnce)
{
    CComPtr<Observable> object = Make();
    CComPtr<Observable> watcher = Make();
    ASSERT_EQ(object->AddObserver(SinkOf(watcher)), S_OK);
    // After the release this pointer only serves as a key into the fake's log and must not be
    // called through.
    IObserving* observed = ObservedOf(object);
    EXPECT_EQ(host.observer->Registrations(observed), 1);
    // This is the last reference; the RemoveAll counted below therefore comes from the destruction
    // itself, as the test never asks for it.
    object.Release();
    EXPECT_EQ(host.observer->CountOf(FakeObserver::Op::RemoveAll, observed), 1);
    EXPECT_EQ(host.observer->Registrations(observed), 0);
}

TEST_F(FrameworkKitObserver, EveryMethodForwardsWithTheObjectAsObserved)
{
    CComPtr<Observable> object = Make();
    CComPtr<Observable> watcher = Make();
    IObserving* observed = ObservedOf(object);
    int data = 0;
    using Op = FakeObserver::Op;
    struct Row {
        HRESULT (*call)(Observable* object, Observable* watcher, int* data);
        Op op;
    };
    // The rows share one pair of objects, so their order matters: the sink is added first, and
    // Remove comes before TryRemove. TryRemove may then answer S_FALSE, which is why the loop
    // tests for SUCCEEDED and not for S_OK.
    const Row rows[] = {
        {[](Observable* o, Observable* w, int*) { return o->AddObserver(SinkOf(w)); }, Op::Add},
        {[](Observable* o, Observable*, int* d) { return o->InformObservers(ObserverEvent_RemoveMask, d, 4); }, Op::Inform},
        {[](Observable* o, Observable*, int*) { return o->DisableObserver(); }, Op::Disable},
        {[](Observable* o, Observable*, int*) { return o->EnableObserver(); }, Op::Enable},
        {[](Observable* o, Observable*, int*) { return o->ActivateArming(); }, Op::Arm},
        {[](Observable* o, Observable*, int* d) { return o->Disarm(ObserverEvent_DocChanged, d, 4); }, Op::Disarm},
        {[](Observable* o, Observable* w, int*) { return o->CopyObservers(SinkOf(w)); }, Op::Copy},
        {[](Observable* o, Observable* w, int*) { return o->RemoveObserver(SinkOf(w)); }, Op::Remove},
        {[](Observable* o, Observable* w, int*) { return o->TryRemoveObserver(SinkOf(w)); }, Op::TryRemove},
        {[](Observable* o, Observable*, int*) { return o->RemoveAllObservers(); }, Op::RemoveAll},
    };
    for (const Row& row : rows) {
        // Emptied for each row, so the single call expected below can only be the one that this
        // row made.
        host.observer->ClearCalls();
        EXPECT_TRUE(SUCCEEDED(row.call(object, watcher, &data))) << static_cast<int>(row.op);
        ASSERT_EQ(host.observer->Calls().size(), 1u);
        EXPECT_EQ(host.observer->Calls()[0].op, row.op);
        EXPECT_EQ(host.observer->Calls()[0].observed, observed);
    }
    // CopyObservers names the argument's observer id.
    host.observer->ClearCalls();
    EXPECT_EQ(object->CopyObservers(SinkOf(watcher)), S_OK);
    EXPECT_EQ(host.observer->Calls()[0].id, IdOf(watcher));
    host.observer->Reset();
}

TEST_F(FrameworkKitObserver, ObserverFailuresBecomeTheObjectsRecord)
{
    CComPtr<Observable> object = Make();
    CComPtr<Observable> watcher = Make();
    ASSERT_EQ(object->AddObserver(SinkOf(watcher)), S_OK);
    // The same sink a second time: the observer's refusal does not reach the caller as a code of
    // its own but as E_FAIL, with the reason in the object's record.
    EXPECT_EQ(object->AddObserver(SinkOf(watcher)), E_FAIL);
    EXPECT_EQ(object->RecordedError(), OMBRA_E_OBSERVERADDED);

    // Watching tolerates the duplicate only when asked.
    EXPECT_NO_THROW(watcher->ObserveObject(static_cast<IObserving*>(object), true));
    // The registration made by AddObserver is still there, so this call meets the same duplicate
    // as the one before it; only the flag differs, and without it the refusal is thrown.
    try {
        watcher->ObserveObject(static_cast<IObserving*>(object), false);
        ADD_FAILURE() << "no exception";
    } catch (COmbraException* e) {
        EXPECT_EQ(e->GetError(), OMBRA_E_OBSERVERADDED);
        e->Delete();
    }
    // There is just one registration, since the duplicates added nothing. This call removes it, so
    // both calls that follow find none: the first is told to tolerate that, the second throws.
    watcher->UnobserveObject(static_cast<IObserving*>(object));
    EXPECT_NO_THROW(watcher->UnobserveObject(static_cast<IObserving*>(object), true));
    try {
        watcher->UnobserveObject(static_cast<IObserving*>(object));
        ADD_FAILURE() << "no exception";
    } catch (COmbraException* e) {
        EXPECT_EQ(e->GetError(), OMBRA_E_OBSERVERMISSING);
        e->Delete();
    }

    // TryRemoveObserver hands on the observer's answer as it is.
    EXPECT_EQ(object->TryRemoveObserver(SinkOf(watcher)), S_FALSE);
    // An argument without IObserverSink copies nothing.
    host.observer->ClearCalls();
    // A logger serves as an object that has no IObserverSink. The call still succeeds, and the
    // observer is not even asked.
    CComPtr<FakeLogger> noSink = FakeLogger::Make();
    EXPECT_EQ(object->CopyObservers(static_cast<ILogger*>(noSink)), S_OK);
    EXPECT_TRUE(host.observer->Calls().empty());
}

TEST_F(FrameworkKitObserver, HasObserverIdComparesTheObjectsId)
{
    CComPtr<Observable> object = Make();
    EXPECT_TRUE(Observable::HasObserverID(IdOf(object), static_cast<IObserving*>(object)));
    EXPECT_FALSE(Observable::HasObserverID(IdOf(object) + 1, static_cast<IObserving*>(object)));
    // A null object matches no id and gives false; it is not treated as an error.
    EXPECT_FALSE(Observable::HasObserverID(IdOf(object), nullptr));
}

TEST_F(FrameworkKitObserver, ReleaseObservedById)
{
    // One row describes the situation before ReleaseObservedByID and what must hold after it.
    // result is the return value, found tells whether the id was that of the held object, and
    // released whether the holder's pointer was cleared; found and released differ only when the
    // removal fails.
    struct Case {
        const char* what;
        bool hold;              // holder holds the watched object
        bool sameId;            // the source id is the held object's
        bool registered;        // the holder is registered with the held object
        int removeFailure;      // what RemoveObserver fails with (0: nothing)
        bool result, found, released;
        int recorded;
    };
    // A missing registration does not stop the release, but a real failure does: with 4260 the
    // method returns false, keeps the pointer, tells nobody and leaves the number in the holder's
    // record.
    const Case cases[] = {
        {"nothing held", false, false, true, 0, true, false, false, 0},
        {"another id", true, false, true, 0, true, false, false, 0},
        {"match", true, true, true, 0, true, true, true, 0},
        {"match, not registered", true, true, false, 0, true, true, true, 0},
        {"match, removal fails", true, true, true, 4260, false, true, false, 4260},
    };
    for (const Case& c : cases) {
        CComPtr<Observable> holder = Make();
        CComPtr<Observable> holdersWatcher = Make();
        // This second watcher observes the holder, not the watched object, so it sees whether the
        // holder announces the release to its own observers.
        ASSERT_EQ(holder->AddObserver(SinkOf(holdersWatcher)), S_OK);
        CComPtr<Observable> watched = Make();
        if (c.registered)
            holder->ObserveObject(static_cast<IObserving*>(watched));
        // Armed only after the holder has registered, so the failure hits the removal made inside
        // ReleaseObservedByID.
        if (c.removeFailure)
            host.observer->FailNext(FakeObserver::Op::Remove, c.removeFailure);

        // A plain pointer, as the method takes its address and clears it. The AddRef below gives
        // it a reference of its own, which the method releases on a match; otherwise the end of
        // the loop does.
        IUnknown* held = c.hold ? static_cast<IObserving*>(watched) : nullptr;
        if (held)
            held->AddRef();
        const ULONG source = c.sameId ? IdOf(watched) : IdOf(watched) + 1;
        // Starts as the opposite of the expected value, so a method that forgets to write it fails
        // the row. With nothing held, for example, it starts true and must come back false.
        bool found = !c.found;
        bool result = holder->ReleaseObservedByID(source, &held, true, &found);

        EXPECT_EQ(result, c.result) << c.what;
        EXPECT_EQ(found, c.found) << c.what;
        // The pointer is null in two cases: it was released, or the row never held anything.
        EXPECT_EQ(held == nullptr, c.released || !c.hold) << c.what;
        EXPECT_EQ(holder->RecordedError(), c.recorded) << c.what;
        // The holder's own observers hear of it exactly once on a release with notify.
        int destroys = 0;
        for (const Observable::Event& e : holdersWatcher->events)
            if (e.reason == ObserverEvent_Destroy && e.source == IdOf(holder))
                ++destroys;
        // Only events with the holder's id as source were counted, so an event from the watched
        // object would not hide a missing notification.
        EXPECT_EQ(destroys, c.released ? 1 : 0) << c.what;
        if (c.released) {
            EXPECT_EQ(host.observer->Registrations(static_cast<IObserving*>(watched)), 0) << c.what;
        }
        if (held)
            held->Release();
        // Drops the registrations that this row left, such as that of holdersWatcher, so the next
        // row starts from none.
        host.observer->Reset();
    }
}

TEST(FrameworkKitObserverOff, WithoutAnObserverEveryMethodSucceedsAndDoesNothing)
{
    FwHostScope host(FwHostScope::Options{false, true});
    // This observer exists but is not yet made known to the process, so the objects created next
    // have none to fetch.
    CComPtr<FakeObserver> unregistered = FakeObserver::Make();
    CComPtr<Observable> object = Make();
    CComPtr<Observable> watcher = Make();
    int data = 0;
    EXPECT_EQ(object->AddObserver(SinkOf(watcher)), S_OK);
    EXPECT_EQ(object->RemoveObserver(SinkOf(watcher)), S_OK);
    EXPECT_EQ(object->InformObservers(ObserverEvent_AddScreen, &data, 4), S_OK);
    EXPECT_EQ(object->EnableObserver(), S_OK);
    EXPECT_EQ(object->DisableObserver(), S_OK);
    EXPECT_EQ(object->ActivateArming(), S_OK);
    EXPECT_EQ(object->Disarm(ObserverEvent_AddScreen, &data, 4), S_OK);
    EXPECT_EQ(object->RemoveAllObservers(), S_OK);
    EXPECT_EQ(object->TryRemoveObserver(SinkOf(watcher)), S_OK);
    EXPECT_EQ(object->CopyObservers(SinkOf(watcher)), S_OK);
    EXPECT_TRUE(watcher->events.empty());
    EXPECT_EQ(object->RecordedError(), 0);

    // Registered afterwards, the observer is fetched by ConnectObserver.
    DllSetObserver(unregistered);
    // The object was made before the observer was registered and does not pick it up by itself:
    // the call still succeeds without reaching it, until ConnectObserver is called.
    EXPECT_EQ(object->AddObserver(SinkOf(watcher)), S_OK);
    EXPECT_TRUE(unregistered->Calls().empty());
    object->ConnectObserver();
    CComPtr<IObserver> held;
    object->GetObserver(&held);
    EXPECT_EQ(held.p, static_cast<IObserver*>(unregistered));
    // A null out pointer has to be tolerated here.
    object->GetObserver(nullptr);
    EXPECT_EQ(object->AddObserver(SinkOf(watcher)), S_OK);
    // Two adds were made since the observer was registered, but only the one after ConnectObserver
    // arrived; the earlier one was not stored for later.
    EXPECT_EQ(unregistered->CountOf(FakeObserver::Op::Add), 1);
    unregistered->Reset();
}

}  // namespace
