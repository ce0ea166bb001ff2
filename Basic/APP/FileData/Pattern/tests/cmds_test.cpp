// The pattern's undo/redo command list: the done and undone halves, the lock, the limit of the
// list, and the plug-in manager asked before each entry leaves it (FakePlugInMgr, handed out by
// a FakeModuleMgr registered with the locator), with the list's events byte for byte.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "Defines/AtlExt.h"
#include "Includes/OmbraGlobals.h"
#include "testing/fwhost/FakePlugInMgr.h"
#include "testing/fwhost/FakeProgress.h"
#include "testing/fwhost/PatternTesting.h"
#include "platform/com/BStr.h"

using patterntest::EndPattern;
using patterntest::EventSink;
using patterntest::MakePattern;
using patterntest::PatternHost;
using Event = EventSink::Event;
using Ids = std::vector<UINT>;

namespace {

constexpr UINT kNoCmdId = 0xFFFFFFFFu;

int CmdErrorOf(IUnknown* object)
{
    CComPtr<ITDError> error;
    int number = 0;
    if (SUCCEEDED(object->QueryInterface(IID_ITDError, reinterpret_cast<void**>(&error))))
        error->GetError(&number);
    return number;
}

Event ListChanged(uint8_t what)
{
    return {ObserverEvent_UndoRedoListChanged, {what, 0, 0, 0}};
}

Event LockChanged(bool locked, UINT cmdID)
{
    return {ObserverEvent_PatternLockChanged,
            {uint8_t(locked ? 1 : 0), 0, 0, 0, uint8_t(cmdID), uint8_t(cmdID >> 8), uint8_t(cmdID >> 16),
             uint8_t(cmdID >> 24)}};
}

std::string NameText(BSTR text)
{
    return com::BstrToUtf8(text);
}

class DesignDocCmds : public ::testing::Test {
protected:
    void SetUp() override
    {
        plugIns = FakePlugInMgr::Make();
        moduleMgr = FakeModuleMgr::Make(std::make_shared<FwSlotLog>(), 0);
        moduleMgr->plugInMgr = plugIns;
        DllSetModuleMgr(moduleMgr);
        Open(CLSID_PatternInAnySTA);
    }
    void TearDown() override
    {
        Close();
        DllReleaseModuleMgr();
        moduleMgr.Release();
        plugIns.Release();
    }
    void Open(REFCLSID clsid)
    {
        pattern = MakePattern(clsid);
        ASSERT_TRUE(pattern);
        ASSERT_EQ(pattern->QueryInterface(IID_IPatternCmds, reinterpret_cast<void**>(&cmds)), S_OK);
        sink = EventSink::Make();
        sink->Watch(pattern);
    }
    void Close()
    {
        sink.Release();
        cmds.Release();
        if (pattern)
            EndPattern(pattern);
    }
    // Adds commands of those ids, each named "cmd <id>".
    void Add(const Ids& ids)
    {
        for (UINT id : ids) {
            COmbraBSTR name(("cmd " + std::to_string(id)).c_str());
            ASSERT_EQ(cmds->AddCmdEntry(name, id), S_OK) << id;
        }
    }
    // The done ids, oldest first.
    Ids Done()
    {
        UINT count = 0;
        EXPECT_EQ(cmds->GetNrOfDoneEntries(&count), S_OK);
        Ids ids(count);
        for (UINT i = 0; i < count; ++i)
            EXPECT_EQ(cmds->GetLastDoneCmdID(count - 1 - i, &ids[i]), S_OK);
        return ids;
    }
    // The undone ids, the next one to redo first.
    Ids Undone()
    {
        UINT count = 0;
        EXPECT_EQ(cmds->GetNrOfUnDoneEntries(&count), S_OK);
        Ids ids(count);
        for (UINT i = 0; i < count; ++i)
            EXPECT_EQ(cmds->GetLastUndoneCmdID(i, &ids[i]), S_OK);
        return ids;
    }
    void Undo(int steps)
    {
        for (int i = 0; i < steps; ++i)
            ASSERT_EQ(cmds->SetLastDoneToUndone(0), S_OK);
    }
    // The events and the manager's questions since the last call.
    std::vector<Event> TakeEvents() { return std::exchange(sink->events, {}); }
    Ids TakeAsked() { return std::exchange(plugIns->asked, {}); }

    PatternHost host;
    CComPtr<FakePlugInMgr> plugIns;
    CComPtr<FakeModuleMgr> moduleMgr;
    CComPtr<IPattern> pattern;
    CComPtr<IPatternCmds> cmds;
    CComPtr<EventSink> sink;
};

TEST_F(DesignDocCmds, UndoAndRedoMoveTheBoundaryAndANewEntryDropsTheUndoneOnes)
{
    Add({1, 2, 3, 4, 5});
    Undo(2);
    EXPECT_EQ(Done(), (Ids{1, 2, 3}));
    EXPECT_EQ(Undone(), (Ids{4, 5}));
    UINT id = 0;
    EXPECT_EQ(cmds->GetLastUndoneCmdID(0, &id), S_OK);
    EXPECT_EQ(id, 4u);
    EXPECT_EQ(cmds->GetLastDoneCmdID(0, &id), S_OK);
    EXPECT_EQ(id, 3u);
    // Positions outside their half of the list.
    for (auto [beforeLast, undone] : {std::pair{3u, false}, std::pair{2u, true}, std::pair{kNoCmdId, true}}) {
        id = 0;
        EXPECT_EQ(undone ? cmds->GetLastUndoneCmdID(beforeLast, &id) : cmds->GetLastDoneCmdID(beforeLast, &id), S_OK);
        EXPECT_EQ(id, kNoCmdId) << beforeLast << (undone ? " undone" : " done");
    }
    // Names by the same indexes; beyond its half a query gives a null name.
    COmbraBSTR name;
    EXPECT_EQ(cmds->GetNameOfDoneEntry(0, &name), S_OK);
    EXPECT_EQ(NameText(name), "cmd 3");
    name.Attach(nullptr);
    EXPECT_EQ(cmds->GetNameOfUnDoneEntry(1, &name), S_OK);
    EXPECT_EQ(NameText(name), "cmd 5");
    name.Attach(nullptr);
    EXPECT_EQ(cmds->GetNameOfDoneEntry(3, &name), S_OK);
    EXPECT_EQ(name.m_str, nullptr);
    EXPECT_EQ(cmds->GetNameOfUnDoneEntry(2, &name), S_OK);
    EXPECT_EQ(name.m_str, nullptr);
    EXPECT_EQ(TakeEvents(), (std::vector<Event>{ListChanged(1), ListChanged(1), ListChanged(1), ListChanged(1),
                                                ListChanged(1), ListChanged(3), ListChanged(3)}));
    EXPECT_TRUE(TakeAsked().empty());

    Add({6});
    EXPECT_EQ(TakeAsked(), (Ids{5, 4}));
    EXPECT_EQ(Done(), (Ids{1, 2, 3, 6}));
    EXPECT_TRUE(Undone().empty());
    EXPECT_EQ(TakeEvents(), (std::vector<Event>{ListChanged(1)}));

    // Redo after undo; nothing to redo at the end.
    Undo(1);
    EXPECT_EQ(cmds->SetLastUndoneToDone(0), S_OK);
    EXPECT_EQ(Done(), (Ids{1, 2, 3, 6}));
    EXPECT_EQ(cmds->SetLastUndoneToDone(0), E_FAIL);
    EXPECT_EQ(CmdErrorOf(cmds), 4554);
    EXPECT_EQ(TakeEvents(), (std::vector<Event>{ListChanged(3), ListChanged(4)}));
}

TEST_F(DesignDocCmds, NothingToUndoOrRedo)
{
    EXPECT_EQ(cmds->SetLastDoneToUndone(0), E_FAIL);
    EXPECT_EQ(CmdErrorOf(cmds), 4553);
    EXPECT_EQ(cmds->SetLastUndoneToDone(0), E_FAIL);
    EXPECT_EQ(CmdErrorOf(cmds), 4554);
    EXPECT_EQ(cmds->RemoveLastDone(), E_FAIL);
    EXPECT_EQ(CmdErrorOf(cmds), 4553);
    EXPECT_EQ(cmds->RemoveOldestDone(), S_FALSE);
    UINT id = 0;
    EXPECT_EQ(cmds->GetLastDoneCmdID(0, &id), S_OK);
    EXPECT_EQ(id, kNoCmdId);
    EXPECT_EQ(cmds->GetLastUndoneCmdID(0, &id), S_OK);
    EXPECT_EQ(id, kNoCmdId);
    // Every entry undone: undo fails, redo starts again from the oldest.
    Add({1, 2});
    Undo(2);
    EXPECT_EQ(cmds->SetLastDoneToUndone(0), E_FAIL);
    EXPECT_EQ(CmdErrorOf(cmds), 4553);
    EXPECT_EQ(Undone(), (Ids{1, 2}));
    EXPECT_EQ(cmds->SetLastUndoneToDone(0), S_OK);
    EXPECT_EQ(Done(), (Ids{1}));
}

TEST_F(DesignDocCmds, TheHundredAndFirstEntryGoesOnlyWhenTheManagerLetsTheOldestGo)
{
    for (HRESULT answer : {S_OK, S_FALSE}) {
        SCOPED_TRACE(answer == S_OK ? "S_OK" : "S_FALSE");
        ASSERT_EQ(cmds->ResetCmdEntries(), S_OK);
        plugIns->answers = {{1000, answer}};
        Ids ids;
        for (UINT i = 0; i < 101; ++i)
            ids.push_back(1000 + i);
        TakeAsked();
        Add(ids);
        EXPECT_EQ(TakeAsked(), (Ids{1000}));
        UINT done = 0;
        EXPECT_EQ(cmds->GetNrOfDoneEntries(&done), S_OK);
        EXPECT_EQ(done, answer == S_OK ? 100u : 101u);
        UINT oldest = 0;
        EXPECT_EQ(cmds->GetLastDoneCmdID(done - 1, &oldest), S_OK);
        EXPECT_EQ(oldest, answer == S_OK ? 1001u : 1000u);
        UINT newest = 0;
        EXPECT_EQ(cmds->GetLastDoneCmdID(0, &newest), S_OK);
        EXPECT_EQ(newest, 1100u);
    }
}

// A refusal keeps the refused entry's undo data, and that of the older undone entries: the walk
// stops there, and the entries that stay count as done once the new one is added.
TEST_F(DesignDocCmds, ARefusalStopsTheWalkOverTheUndoneEntries)
{
    struct Case {
        const char* name;
        bool add;  // AddCmdEntry(6), else RemoveOldestDone
        Ids refused;
        Ids asked;
        Ids done;
        Ids undone;
    };
    const Case cases[] = {
        {"add, the newest refused", true, {5}, {5}, {1, 2, 3, 4, 5, 6}, {}},
        {"add, the older refused", true, {4}, {5, 4}, {1, 2, 3, 4, 6}, {}},
        {"drop, the newest refused", false, {5}, {5}, {1, 2, 3}, {4, 5}},
        {"drop, the older refused", false, {4}, {5, 4}, {1, 2, 3}, {4}},
        {"drop, none refused", false, {}, {5, 4}, {1, 2, 3}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        plugIns->answers.clear();
        ASSERT_EQ(cmds->ResetCmdEntries(), S_OK);
        Add({1, 2, 3, 4, 5});
        Undo(2);
        for (UINT id : c.refused)
            plugIns->answers[id] = S_FALSE;
        TakeAsked();
        TakeEvents();
        if (c.add)
            Add({6});
        else
            EXPECT_EQ(cmds->RemoveOldestDone(), S_OK);
        EXPECT_EQ(TakeAsked(), c.asked);
        EXPECT_EQ(Done(), c.done);
        EXPECT_EQ(Undone(), c.undone);
        EXPECT_EQ(TakeEvents(), (std::vector<Event>{ListChanged(c.add ? 1 : 5)}));
    }
}

TEST_F(DesignDocCmds, RemoveOldestDoneAsksAboutTheFrontEntry)
{
    Add({1, 2, 3});
    TakeEvents();
    plugIns->answers = {{1, S_FALSE}};
    EXPECT_EQ(cmds->RemoveOldestDone(), S_FALSE);
    EXPECT_EQ(Done(), (Ids{1, 2, 3}));
    EXPECT_TRUE(TakeEvents().empty());
    plugIns->answers.clear();
    EXPECT_EQ(cmds->RemoveOldestDone(), S_OK);
    EXPECT_EQ(TakeAsked(), (Ids{1, 1}));
    EXPECT_EQ(Done(), (Ids{2, 3}));
    EXPECT_EQ(TakeEvents(), (std::vector<Event>{ListChanged(5)}));
}

// With undone entries behind it, the newest done entry is the one removed; the undone entries
// stay undone, and the manager is not asked.
TEST_F(DesignDocCmds, RemoveLastDoneRemovesTheNewestDoneEntry)
{
    Add({1, 2, 3, 4});
    Undo(2);
    TakeEvents();
    EXPECT_EQ(cmds->RemoveLastDone(), S_OK);
    EXPECT_EQ(Done(), (Ids{1}));
    EXPECT_EQ(Undone(), (Ids{3, 4}));
    EXPECT_EQ(cmds->RemoveLastDone(), S_OK);
    EXPECT_TRUE(Done().empty());
    EXPECT_EQ(Undone(), (Ids{3, 4}));
    EXPECT_EQ(cmds->RemoveLastDone(), E_FAIL);
    EXPECT_EQ(CmdErrorOf(cmds), 4553);
    EXPECT_TRUE(TakeAsked().empty());
    EXPECT_EQ(TakeEvents(), (std::vector<Event>{ListChanged(2), ListChanged(2)}));
}

TEST_F(DesignDocCmds, TheLockRefusesOtherCommands)
{
    Add({1, 2});
    TakeEvents();
    EXPECT_EQ(cmds->LockByCmd(7), S_OK);
    char locked = 0;
    EXPECT_EQ(cmds->IsLockedByCmd(&locked), S_OK);
    EXPECT_EQ(locked, 1);
    EXPECT_EQ(cmds->IsLockedByCmd(nullptr), E_FAIL);
    EXPECT_EQ(CmdErrorOf(cmds), 7);
    struct Refused {
        const char* name;
        HRESULT (*call)(IPatternCmds*);
    };
    const Refused refused[] = {
        {"undo for 8", [](IPatternCmds* c) { return c->SetLastDoneToUndone(8); }},
        {"redo for 8", [](IPatternCmds* c) { return c->SetLastUndoneToDone(8); }},
        {"remove last done", [](IPatternCmds* c) { return c->RemoveLastDone(); }},
        {"remove oldest", [](IPatternCmds* c) { return c->RemoveOldestDone(); }},
    };
    for (const Refused& r : refused) {
        EXPECT_EQ(r.call(cmds), E_FAIL) << r.name;
        EXPECT_EQ(CmdErrorOf(cmds), 4552) << r.name;
    }
    // The locking command itself undoes and redoes; adding ignores the lock.
    EXPECT_EQ(cmds->SetLastDoneToUndone(7), S_OK);
    EXPECT_EQ(cmds->SetLastUndoneToDone(7), S_OK);
    Add({3});
    EXPECT_EQ(Done(), (Ids{1, 2, 3}));

    // Clearing ignores the lock as well, with a log line; the lock stays.
    host.host.logger->Clear();
    EXPECT_EQ(cmds->ResetCmdEntries(), S_OK);
    EXPECT_TRUE(Done().empty());
    EXPECT_EQ(host.host.logger->CountOf(
                  "Error: Rest of Undo/Redo list although Pattern is locked by a plugin command !"),
              1);
    EXPECT_EQ(cmds->IsLockedByCmd(&locked), S_OK);
    EXPECT_EQ(locked, 1);

    // Ended by another command: logged, and unlocked all the same; once unlocked nothing is sent.
    EXPECT_EQ(cmds->TerminateLocking(8), S_OK);
    EXPECT_EQ(host.host.logger->CountOf("Error: Pattern is unlocked by a plugin command which did not locked it !"),
              1);
    EXPECT_EQ(cmds->IsLockedByCmd(&locked), S_OK);
    EXPECT_EQ(locked, 0);
    EXPECT_EQ(cmds->TerminateLocking(8), S_OK);
    // Locking with the "none" id unlocks.
    EXPECT_EQ(cmds->LockByCmd(9), S_OK);
    EXPECT_EQ(cmds->LockByCmd(kNoCmdId), S_OK);
    EXPECT_EQ(cmds->IsLockedByCmd(&locked), S_OK);
    EXPECT_EQ(locked, 0);
    EXPECT_EQ(TakeEvents(), (std::vector<Event>{LockChanged(true, 7), ListChanged(3), ListChanged(4), ListChanged(1),
                                                ListChanged(0), LockChanged(false, kNoCmdId), LockChanged(true, 9),
                                                LockChanged(false, kNoCmdId)}));
}

TEST_F(DesignDocCmds, ClearingTellsTheManagerAboutEveryEntry)
{
    Add({1, 2, 3, 4, 5});
    Undo(1);
    plugIns->answers = {{2, S_FALSE}};
    TakeEvents();
    EXPECT_EQ(cmds->ResetCmdEntries(), S_OK);
    EXPECT_EQ(TakeAsked(), (Ids{1, 2, 3, 4, 5}));
    EXPECT_TRUE(Done().empty());
    EXPECT_TRUE(Undone().empty());
    EXPECT_EQ(TakeEvents(), (std::vector<Event>{ListChanged(0)}));

    // A failure at entry 3: entries 1 and 2 were told, lost their undo data and go; the error
    // is passed on.
    Add({1, 2, 3, 4, 5});
    Undo(1);
    plugIns->answers = {{3, E_ACCESSDENIED}};
    TakeAsked();
    TakeEvents();
    EXPECT_EQ(cmds->ResetCmdEntries(), E_FAIL);
    EXPECT_EQ(CmdErrorOf(cmds), 16);
    EXPECT_EQ(TakeAsked(), (Ids{1, 2, 3}));
    EXPECT_EQ(Done(), (Ids{3, 4}));
    EXPECT_EQ(Undone(), (Ids{5}));
    EXPECT_EQ(TakeEvents(), (std::vector<Event>{ListChanged(5)}));
}

TEST_F(DesignDocCmds, FailuresOfTheManagerEndTheOperation)
{
    // Trimming the undone entries: the list stays as far as it was trimmed, nothing is added.
    Add({1, 2, 3, 4});
    Undo(3);
    plugIns->answers = {{2, E_OUTOFMEMORY}};
    TakeEvents();
    EXPECT_EQ(cmds->AddCmdEntry(nullptr, 9), E_FAIL);
    EXPECT_EQ(CmdErrorOf(cmds), 1);
    EXPECT_EQ(TakeAsked(), (Ids{4, 3, 2}));
    EXPECT_EQ(Done(), (Ids{1}));
    EXPECT_EQ(Undone(), (Ids{2}));
    EXPECT_TRUE(TakeEvents().empty());

    // The entry beyond the limit: the new entry stays, so does the oldest, and nothing is sent.
    plugIns->answers.clear();
    ASSERT_EQ(cmds->ResetCmdEntries(), S_OK);
    Ids ids;
    for (UINT i = 0; i < 100; ++i)
        ids.push_back(i);
    Add(ids);
    plugIns->answers = {{0, E_UNEXPECTED}};
    TakeEvents();
    EXPECT_EQ(cmds->AddCmdEntry(nullptr, 100), E_FAIL);
    EXPECT_EQ(CmdErrorOf(cmds), 13);
    UINT done = 0;
    EXPECT_EQ(cmds->GetNrOfDoneEntries(&done), S_OK);
    EXPECT_EQ(done, 101u);
    EXPECT_TRUE(TakeEvents().empty());

    // A failing fetch of the manager: nothing is removed.
    moduleMgr->plugInMgrFetch = E_ACCESSDENIED;
    EXPECT_EQ(cmds->ResetCmdEntries(), E_FAIL);
    EXPECT_EQ(CmdErrorOf(cmds), 16);
    EXPECT_EQ(cmds->GetNrOfDoneEntries(&done), S_OK);
    EXPECT_EQ(done, 101u);
}

// Operations that let no entry go ask nobody, so a manager that cannot be had fails none of them.
TEST_F(DesignDocCmds, NobodyIsAskedWhenNoEntryLeaves)
{
    moduleMgr->plugInMgrFetch = E_ACCESSDENIED;
    EXPECT_EQ(cmds->ResetCmdEntries(), S_OK);
    Add({1, 2});
    Undo(1);
    EXPECT_EQ(cmds->SetLastUndoneToDone(0), S_OK);
    EXPECT_EQ(Done(), (Ids{1, 2}));
    EXPECT_TRUE(TakeAsked().empty());
}

// Nobody keeps undo data without a module manager, or without a plug-in manager: every entry
// may go.
TEST_F(DesignDocCmds, WithoutAManagerEveryEntryMayGo)
{
    for (bool noModuleMgr : {true, false}) {
        SCOPED_TRACE(noModuleMgr ? "no module manager" : "no plug-in manager");
        if (noModuleMgr) {
            DllReleaseModuleMgr();
        } else {
            moduleMgr->plugInMgr.Release();
            DllSetModuleMgr(moduleMgr);
        }
        Add({1, 2, 3});
        Undo(2);
        Add({4});
        EXPECT_EQ(Done(), (Ids{1, 4}));
        EXPECT_EQ(cmds->RemoveOldestDone(), S_OK);
        EXPECT_EQ(Done(), (Ids{4}));
        EXPECT_EQ(cmds->ResetCmdEntries(), S_OK);
        EXPECT_TRUE(Done().empty());
    }
    EXPECT_TRUE(plugIns->asked.empty());
}

TEST_F(DesignDocCmds, NamesAreTheEntriesOwnCopies)
{
    // Taken up to the first NUL; a null name comes back empty.
    const OLECHAR withNul[] = {u'a', u'b', 0, u'c', 0};
    COmbraBSTR counted(4, withNul);
    ASSERT_EQ(cmds->AddCmdEntry(counted, 1), S_OK);
    ASSERT_EQ(cmds->AddCmdEntry(nullptr, 2), S_OK);
    counted.Attach(nullptr);
    for (auto [index, expected] : {std::pair{0u, ""}, std::pair{1u, "ab"}}) {
        BSTR name = nullptr;
        EXPECT_EQ(cmds->GetNameOfDoneEntry(index, &name), S_OK);
        ASSERT_NE(name, nullptr) << index;
        EXPECT_EQ(NameText(name), expected);
        EXPECT_EQ(SysStringLen(name), std::string(expected).size());
        SysFreeString(name);
    }
}

// A Pattern lives in the pattern apartment: the list answers there through its proxy.
TEST_F(DesignDocCmds, APatternInItsApartmentKeepsItsList)
{
    Close();
    Open(CLSID_Pattern);
    Add({1, 2, 3});
    Undo(1);
    EXPECT_EQ(Done(), (Ids{1, 2}));
    BSTR name = nullptr;
    EXPECT_EQ(cmds->GetNameOfUnDoneEntry(0, &name), S_OK);
    EXPECT_EQ(NameText(name), "cmd 3");
    SysFreeString(name);
    Add({4});
    EXPECT_EQ(TakeAsked(), (Ids{3}));
    EXPECT_EQ(cmds->LockByCmd(5), S_OK);
    EXPECT_EQ(cmds->RemoveLastDone(), E_FAIL);
    EXPECT_EQ(CmdErrorOf(cmds), 4552);
}

}  // namespace
