// The memory manager's budgets, passes, order, reorganisation and figures over scripted readings.
#include <gtest/gtest.h>

#include "Basic/APP/memoryhub/tests/MemMgrFixture.h"
#include "platform/allocators/LargeAllocator.h"
#include "testing/clock/VirtualClock.h"

namespace {

using Names = std::vector<std::string>;

// H (10, 200, low 100), A (20, 400, 100), C (30, 300, 50); 1000 MB free, so the budget is 750.
TEST_F(MemMgrTest, ScenariosOverThreeConsumers)
{
    // An empty change list is an expectation too: that consumer must not have been asked to change
    // its memory.
    struct Case {
        const char* name;
        bool registerAll;  // else only H
        bool registerNone;
        UINT request;
        _EPriorityLevel prio;
        bool unload;
        UINT granted;
        Names hChanges, aChanges, cChanges;
    };
    // The shortfall is the request minus the budget of 750. A request of 900 lacks 150, so A is
    // asked to go from 400 to 250; 1150 MB are then free and trunc(1150 * 0.75) is 862, which is
    // granted although it is below 900. A request of exactly 750 already takes the shrinking path,
    // with a trim of 0, hence UpdateMemoryDemand(400). Without unload the answer is only an
    // estimate and no consumer is changed. H adds nothing to that estimate, although it holds 100
    // above its low demand.
    const Case cases[] = {
        {"below the budget", true, false, 500, PriorityLevel_Low, true, 500, {}, {}, {}},
        {"equal to the budget shrinks", true, false, 750, PriorityLevel_Low, true, 750, {}, {"UpdateMemoryDemand(400)"}, {}},
        {"one trim covers it", true, false, 900, PriorityLevel_Low, true, 862, {}, {"UpdateMemoryDemand(250)"}, {}},
        {"estimate without unload", true, false, 900, PriorityLevel_Low, false, 900, {}, {}, {}},
        {"high requester, second pass", true, false, 900, PriorityLevel_High, true, 900, {},
         {"ChangeToLowMemDemand"}, {"ChangeToLowMemDemand"}},
        {"only H, without unload", false, false, 900, PriorityLevel_Low, false, 750, {}, {}, {}},
        {"empty list, without unload", false, true, 2000, PriorityLevel_Low, false, 1500, {}, {}, {}},
        {"empty list, request between", false, true, 1200, PriorityLevel_Low, false, 1200, {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Shrunk consumers give memory back to the scripted status, so each case has to start
        // again from 1000 MB free and a new manager.
        status.Set(4000, 1000);
        manager = MakeMemMgr();
        CComPtr<FakeMemObject> h, a, consumerC;
        if (!c.registerNone)
            h = Add(1, PriorityLevel_High, 200, 100);
        if (c.registerAll) {
            a = Add(2, PriorityLevel_Medium, 400, 100);
            consumerC = Add(3, PriorityLevel_Low, 300, 50);
        }
        UINT overload = 0;
        EXPECT_EQ(Query(c.request, c.prio, c.unload, &overload), c.granted);
        // Query presets its own overload variable to 12345, so a 0 here was written by the
        // manager.
        EXPECT_EQ(overload, 0u);
        if (h) {
            EXPECT_EQ(Changes(h), c.hChanges);
        }
        if (a) {
            EXPECT_EQ(Changes(a), c.aChanges);
        }
        if (consumerC) {
            EXPECT_EQ(Changes(consumerC), c.cChanges);
        }
        // The same three removals serve each case, because removing an id that was not registered
        // also returns S_OK.
        EXPECT_EQ(manager->RemoveMemObject(1), S_OK);
        EXPECT_EQ(manager->RemoveMemObject(2), S_OK);
        EXPECT_EQ(manager->RemoveMemObject(3), S_OK);
    }
}

// The order of the list, seen through the order in which a refresh asks the consumers.
std::vector<size_t> ListOrder(const std::vector<CComPtr<FakeMemObject>>& consumers)
{
    // The sequence number stands first in the pair, so a plain sort puts the consumers in the
    // order of their first call and carries their index along. Callers must clear the recorded
    // calls beforehand, or calls from the registration would decide the order.
    std::vector<std::pair<uint64_t, size_t>> first;
    for (size_t i = 0; i < consumers.size(); ++i) {
        auto calls = consumers[i]->Calls();
        EXPECT_FALSE(calls.empty());
        if (!calls.empty())
            first.emplace_back(calls.front().sequence, i);
    }
    std::sort(first.begin(), first.end());
    std::vector<size_t> order;
    for (auto& [sequence, index] : first)
        order.push_back(index);
    return order;
}

// The lower priority number comes first, then the larger amount, and equal entries keep their
// registration order. In the first case index 2 (priority 10) leads, index 4 (300) precedes the
// two entries of 100, and index 3 comes last in spite of its 500.
TEST_F(MemMgrTest, ListIsSortedStablyByPriorityThenLargerAmount)
{
    struct Case {
        std::vector<std::pair<int, UINT>> entries;  // priority, amount, in registration order
        std::vector<size_t> order;
    };
    const Case cases[] = {
        {{{20, 100}, {20, 100}, {10, 50}, {30, 500}, {20, 300}}, {2, 4, 0, 1, 3}},
        {{{30, 10}, {30, 10}, {30, 10}}, {0, 1, 2}},
        // Priorities outside 10/20/30 are compared as numbers.
        {{{40, 10}, {5, 10}, {15, 10}}, {1, 2, 0}},
    };
    status.Set(100000, 90000);
    for (const Case& c : cases) {
        manager = MakeMemMgr();
        std::vector<CComPtr<FakeMemObject>> consumers;
        for (size_t i = 0; i < c.entries.size(); ++i)
            consumers.push_back(Add(static_cast<ULONG>(i + 1), static_cast<_EPriorityLevel>(c.entries[i].first),
                                    c.entries[i].second, 0));
        // Add clears only the calls of the consumer it has just registered. Calls that an earlier
        // consumer received while a later one was added are dropped here, so that only the refresh
        // below is seen.
        for (auto& consumer : consumers)
            consumer->ClearCalls();
        EXPECT_EQ(manager->UpdateMemObject(), S_OK);
        EXPECT_EQ(ListOrder(consumers), c.order);
        for (size_t i = 0; i < c.entries.size(); ++i)
            manager->RemoveMemObject(static_cast<ULONG>(i + 1));
    }
}

// The shortfall is 1400 - 750 = 650, while A1 has 550 above its low demand and A2 only 50. No
// single trim is enough, which leads to the pass that sends consumers to their low demand.
TEST_F(MemMgrTest, SecondPassGoesOnBehindTheNewPlaceOfAShrunkConsumer)
{
    CComPtr<FakeMemObject> a1 = Add(1, PriorityLevel_Medium, 600, 50);
    CComPtr<FakeMemObject> a2 = Add(2, PriorityLevel_Medium, 400, 350);
    // Neither can trim 1400 alone; A1 goes low (giving 550 back), sorts behind A2, and the walk
    // ends there. Budget then: trunc(1550 * 0.75).
    EXPECT_EQ(Query(1400, PriorityLevel_Low, true), 1162u);
    EXPECT_EQ(Changes(a1), Names{"ChangeToLowMemDemand"});
    EXPECT_EQ(Changes(a2), Names{});
}

TEST_F(MemMgrTest, WalkEndsCorrectlyWhenAConsumerRemovesItselfOrResorts)
{
    // The list changes under the manager's own walk here, because the callback runs inside the
    // call that is shrinking X1. The walk must neither lose its place nor visit a consumer twice.
    for (bool removeItself : {true, false}) {
        SCOPED_TRACE(removeItself ? "removes itself" : "re-sorts the list");
        status.Set(4000, 1000);
        manager = MakeMemMgr();
        // The amounts above low demand are 550, 50 and 50, together 650 against a shortfall of
        // 2000 - 750 = 1250, so the walk cannot end early because enough was freed.
        CComPtr<FakeMemObject> x1 = Add(1, PriorityLevel_Medium, 600, 50);
        CComPtr<FakeMemObject> x2 = Add(2, PriorityLevel_Medium, 500, 450);
        CComPtr<FakeMemObject> x3 = Add(3, PriorityLevel_Low, 300, 250);
        IMemMgr* raw = manager;
        x1->onChange = [raw, removeItself] {
            if (removeItself)
                raw->RemoveMemObject(1);
            else
                raw->UpdateMemObject();
        };
        // 2000 is more than all can give: every consumer of the walk goes low once.
        Query(2000, PriorityLevel_Low, true);
        EXPECT_EQ(Changes(x1), Names{"ChangeToLowMemDemand"});
        EXPECT_EQ(Changes(x3), Names{"ChangeToLowMemDemand"});
        // Removed, X2 took X1's place and is next; re-sorted, X1 (50) went behind X2 (500), and
        // the walk goes on behind it, at X3.
        EXPECT_EQ(Changes(x2), removeItself ? Names{"ChangeToLowMemDemand"} : Names{});
        // The callback holds an uncounted pointer to this round's manager, so it is dropped while
        // that manager is still alive.
        x1->onChange = nullptr;
        // In the first round id 1 has already removed itself, and the second removal still has to
        // succeed.
        for (ULONG id = 1; id <= 3; ++id)
            EXPECT_EQ(manager->RemoveMemObject(id), S_OK);
    }
}

TEST_F(MemMgrTest, AmountBelowLowDemandCountsAsNothing)
{
    // The pointers Add returns are released at the end of each statement, so the test itself keeps
    // neither consumer alive. The first consumer's spare amount would be 50 - 100, which wraps in
    // unsigned arithmetic.
    Add(1, PriorityLevel_Medium, 50, 100);  // reports less than its low demand
    Add(2, PriorityLevel_Low, 300, 50);
    // 750 + 250 at most: a wrapped difference would grant the whole 1100.
    EXPECT_EQ(Query(1100, PriorityLevel_Low, false), 1000u);
}

TEST_F(MemMgrTest, DuplicateRegistrationKeepsTheFirstAndUnknownRemovalSucceeds)
{
    CComPtr<FakeMemObject> first = Add(1, PriorityLevel_Medium, 400, 100);
    // This consumer is made by hand because Add would clear its calls. The empty call list checked
    // below therefore also covers the registration: a duplicate id is answered with S_OK without
    // the second object being asked anything.
    CComPtr<FakeMemObject> second = FakeMemObject::Make(PriorityLevel_Low, 9999, 0, 9999, &status);
    EXPECT_EQ(manager->AddMemObject(second->Record(1)), S_OK);
    EXPECT_EQ(manager->UpdateMemObject(), S_OK);
    EXPECT_TRUE(second->Calls().empty());
    EXPECT_FALSE(first->Calls().empty());
    EXPECT_EQ(manager->RemoveMemObject(77), S_OK);
    EXPECT_EQ(manager->ChangePriority(77, PriorityLevel_Low), S_OK);
}

TEST_F(MemMgrTest, BadArgumentsAndFailingConsumersGiveRecords)
{
    // A record without a consumer and a null output pointer, whichever of the two it is, are
    // refused with the same error number, 7.
    _MemoryObject empty{nullptr, 5, PriorityLevel_Low, 1, 1};
    EXPECT_EQ(manager->AddMemObject(empty), E_FAIL);
    EXPECT_EQ(RecordOf(manager), 7);
    UINT value = 0;
    EXPECT_EQ(manager->QueryMemObject(1, 10, PriorityLevel_Low, 1, nullptr, &value), E_FAIL);
    EXPECT_EQ(RecordOf(manager), 7);
    EXPECT_EQ(manager->QueryMemObject(1, 10, PriorityLevel_Low, 1, &value, nullptr), E_FAIL);
    EXPECT_EQ(RecordOf(manager), 7);

    // A request of 900 lacks 150, so the manager has to call UpdateMemoryDemand on this consumer.
    // When that fails, the consumer's own error number must show up in the manager's record
    // instead of a general one.
    CComPtr<FakeMemObject> a = Add(2, PriorityLevel_Medium, 400, 100);
    a->failing = "UpdateMemoryDemand";
    a->failError = 4242;
    UINT avail = 0, overload = 0;
    EXPECT_EQ(manager->QueryMemObject(99, 900, PriorityLevel_Low, 1, &avail, &overload), E_FAIL);
    EXPECT_EQ(RecordOf(manager), 4242);
    a->failing = "GetPriority";
    EXPECT_EQ(manager->UpdateMemObject(), E_FAIL);
    EXPECT_EQ(RecordOf(manager), 4242);
    // The scripted failure is switched off before the removal, which is expected to succeed.
    a->failing.clear();
    EXPECT_EQ(manager->RemoveMemObject(2), S_OK);
}

TEST_F(MemMgrTest, ReorganizationGrowsFromTheLastAndWaitsForARiseAboveThreshold)
{
    // C grows by 250 and A by 300, both within the first budget of 750. That takes 550 of the 1000
    // MB and leaves 450 free, so trunc(450 * 0.75) gives the 337 from which the next rise is
    // measured.
    CComPtr<FakeMemObject> a = Add(1, PriorityLevel_Medium, 100, 100, 400);
    CComPtr<FakeMemObject> c = Add(2, PriorityLevel_Low, 50, 50, 300);
    // 750 >= 100 and 750 - 0 > 100: C (last) grows, then A, each by at most the first budget.
    EXPECT_EQ(manager->ReorganizeMemory(), S_OK);
    EXPECT_EQ(Changes(c), Names{"UpdateMemoryDemand(300)"});
    EXPECT_EQ(Changes(a), Names{"UpdateMemoryDemand(400)"});
    // A consumer that never grew yields 0, so the comparison below also fails if A was not grown.
    // The typed zero keeps both return statements at the same deduced type.
    auto growth = [](FakeMemObject* consumer) {
        for (const FakeMemObject::Call& call : consumer->Calls())
            if (call.method == "UpdateMemoryDemand")
                return call.sequence;
        return uint64_t{0};
    };
    EXPECT_LT(growth(c), growth(a));
    // Free now 450: the last budget is 337.
    a->ClearCalls();
    c->ClearCalls();
    // A needs room below its maximum again (200 of 400); otherwise the missing growth after the
    // first Give would prove nothing about the threshold.
    a->SetFigures(PriorityLevel_Medium, 200, 100, 400);
    status.Give(100);  // budget 412: a rise of 75 only
    EXPECT_EQ(manager->ReorganizeMemory(), S_OK);
    EXPECT_TRUE(a->Calls().empty());
    // The rise counts from 337, the budget of the last reorganisation that ran, and not from the
    // refused attempt at 412. Measured from 412 it would be only 75 and this call would be refused
    // as well.
    status.Give(100);  // budget 487: a rise of 150
    EXPECT_EQ(manager->ReorganizeMemory(), S_OK);
    EXPECT_EQ(Changes(a), Names{"UpdateMemoryDemand(400)"});
    manager->RemoveMemObject(1);
    manager->RemoveMemObject(2);
}

TEST_F(MemMgrTest, ReorganizationNeverGrowsAConsumerBeyondItsMaximum)
{
    // The budget alone would allow growth, as in the test before, so only the consumer's figures
    // can prevent it. The room to grow is 300 - 400, which as a plain unsigned difference would
    // look enormous.
    CComPtr<FakeMemObject> a = Add(1, PriorityLevel_Medium, 400, 100, 300);  // maximum below amount
    EXPECT_EQ(manager->ReorganizeMemory(), S_OK);
    EXPECT_EQ(Changes(a), Names{});
    manager->RemoveMemObject(1);
}

// Reports a fixed largest free block, in bytes, whereas the manager's figures are in MB.
class FixedAllocator : public LargeAllocatorItf {
public:
    explicit FixedAllocator(uint64_t bytes) : bytes_(bytes) {}
    const void* GetReservedBase() const override { return nullptr; }
    uint64_t GetLargestFreeBlock() const override { return bytes_; }

private:
    uint64_t bytes_;
};

TEST_F(MemMgrTest, FiguresFromTheMemoryStatus)
{
    // 2^50 bytes are 2^30 MB, far above the scripted figures, so this allocator does not limit the
    // results until it is exchanged below.
    FixedAllocator big(uint64_t{1} << 50);
    LargeAllocatorItf* previous = std::exchange(g_pLargeAllocator, &big);
    Add(1, PriorityLevel_High, 0, 0);  // only a consumer that is never shrunk: grants min(request, B)

    status.Set(16384, 10000);
    UINT continuous = 0;
    EXPECT_EQ(manager->GetContinuousPhysicalMemory(&continuous), S_OK);
    EXPECT_EQ(continuous, 10000u);
    EXPECT_EQ(Query(100000, PriorityLevel_Low, false), 7500u);

    // Swap in use counts against the available memory: 1000 - 3000 is -2000. The grant and the
    // continuous figure stop at 0, and the missing 2000 is reported as overload.
    status.Set(16384, 1000, 8000, 5000);  // 3000 of swap in use, 1000 available
    UINT overload = 0;
    EXPECT_EQ(Query(100000, PriorityLevel_Low, false, &overload), 0u);
    EXPECT_EQ(overload, 2000u);
    EXPECT_EQ(manager->GetContinuousPhysicalMemory(&continuous), S_OK);
    EXPECT_EQ(continuous, 0u);

    status.Set(16384, 10000);
    status.SetAddressSpace(600, 100);  // 500 spare: not more than the minimum
    EXPECT_EQ(Query(100000, PriorityLevel_Low, false), 0u);
    status.SetAddressSpace(0, 0);

    // 4 GiB are 4096 MB, less than the 10000 available, so now the largest free block decides the
    // continuous figure.
    FixedAllocator fourGiB(uint64_t{4} << 30);
    g_pLargeAllocator = &fourGiB;
    EXPECT_EQ(manager->GetContinuousPhysicalMemory(&continuous), S_OK);
    EXPECT_EQ(continuous, 4096u);
    // A null output is accepted with S_OK here, unlike in QueryMemObject, where it is an error.
    EXPECT_EQ(manager->GetContinuousPhysicalMemory(nullptr), S_OK);
    // The global points at objects on this function's stack, so it must be set back before they
    // go. The checks above are EXPECTs, which do not leave the function early.
    g_pLargeAllocator = previous;
    manager->RemoveMemObject(1);
}

TEST_F(MemMgrTest, SettingsAreReadOnceAtCreation)
{
    // With only a high-priority consumer the grant equals the budget, which makes the percentage
    // in use visible: 750 of 1000 for the old manager, 500 for the one made after the change.
    Add(1, PriorityLevel_High, 0, 0);
    SetMemorySettings(host.settings, 50.0f, 500, 100);
    EXPECT_EQ(Query(100000, PriorityLevel_Low, false), 750u);
    manager->RemoveMemObject(1);
    manager = MakeMemMgr();
    Add(1, PriorityLevel_High, 0, 0);
    EXPECT_EQ(Query(100000, PriorityLevel_Low, false), 500u);
    manager->RemoveMemObject(1);
}

TEST_F(MemMgrTest, CreationFailsWithoutASettingsStore)
{
    // The fixture has already made a manager while the store was present, so that one is released
    // and creation is tried again without the store.
    manager.Release();
    host.ReleaseSettings();
    HRESULT created = S_OK;
    EXPECT_FALSE(MakeMemMgr(&created));
    EXPECT_EQ(created, E_UNEXPECTED);
}

TEST_F(MemMgrTest, SynchronizeAnswersFalse)
{
    // Both interfaces are asked of the manager object itself, so the test also fails if either one
    // is missing from its interface map.
    CComPtr<IMemMgrSync> sync;
    ASSERT_EQ(manager->QueryInterface(IID_IMemMgrSync, reinterpret_cast<void**>(&sync)), S_OK);
    EXPECT_EQ(sync->Synchronize(0), 0);
    CComPtr<IObserverSink> sink;
    EXPECT_EQ(manager->QueryInterface(IID_IObserverSink, reinterpret_cast<void**>(&sink)), S_OK);
}

}  // namespace

namespace {

TEST_F(MemMgrTest, ReadsTheSystemOncePerIntervalAndCountsTheConsumersChangesBetween)
{
    testing_support::ScopedVirtualClock clock;
    // The fixture sets the interval to 0, which means a new reading for each budget; caching has
    // to be switched on for this test.
    CMemMgr::SetReadingInterval(10);
    manager = MakeMemMgr();
    CComPtr<FakeMemObject> a = Add(1, PriorityLevel_Medium, 400, 100);
    // Two intervals pass, so a reading taken during the set-up is out of date. The first query
    // then reads once and the second uses the same reading.
    clock.Advance(20'000'000);
    const int before = status.Readings();
    EXPECT_EQ(Query(500, PriorityLevel_Low, true), 500u);
    EXPECT_EQ(Query(600, PriorityLevel_Low, true), 600u);
    EXPECT_EQ(status.Readings(), before + 1);
    // A gives 150 back; the budget after it counts them without a new reading.
    EXPECT_EQ(Query(900, PriorityLevel_Low, true), 862u);
    EXPECT_EQ(status.Readings(), before + 1);
    // After a whole interval the system is read again and already shows the 150 MB that A gave
    // back: trunc(1150 * 0.75) is 862, and A still has 250 - 100 = 150 to offer. Had the counted
    // change been kept on top of the new reading, the budget would be 975.
    clock.Advance(10'000'000);
    EXPECT_EQ(Query(100000, PriorityLevel_High, false), 862u + 150u);
    EXPECT_EQ(status.Readings(), before + 2);
    manager->RemoveMemObject(1);
}

}  // namespace
