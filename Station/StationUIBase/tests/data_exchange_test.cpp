// The station data exchange on fake controls: DDX_INIData between controls and profile entries,
// DDX_TextDecimals under a comma locale, and the observer table's registration and key walk.
#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "testing/FakeWindow.h"
#include "Station/StationUIBase/INIData.h"
#include "Station/StationUIBase/INIDataExchange.h"
#include "Station/StationUIBase/ObserverList.h"
#include "Station/StationUIBase/TextDecimals.h"
#include "Station/StationUIBase/tests/ProfileFiles.h"
#include "platform/mfc/WinApp.h"
#include "platform/win32/DataRoot.h"

namespace {

using testing_support::FakeWindow;

class StationExchangeTest : public testing::Test {
protected:
    StationExchangeTest() { app_.SetRegistryKey("TarvoTrv"); }

    // Reads the registry itself, so a text that only the entry object holds does not count as
    // stored. Section "Save" becomes Software\TarvoTrv\ExchangeTest\Save, the middle parts being
    // the registry key and the name of app_.
    static std::optional<std::string> Stored(const char* section, const char* key)
    {
        const std::string path = std::string("Software\\TarvoTrv\\ExchangeTest\\") + section;
        return station_test::UserValue(path.c_str(), key);
    }
    // The log may already hold text from earlier work, so a caller keeps the text from before its
    // step and looks only at what follows it.
    static std::string DebugLog()
    {
        return station_test::ReadWhole(win32::DataFolder("logs") / "debug.log");
    }

    CWinApp app_{"ExchangeTest"};
};

TEST_F(StationExchangeTest, INIDataLoadsAndSavesByControlClass)
{
    FakeWindow dialog;
    dialog.Add(1, "Button");
    // The same text "2" must give check state 1 on control 1 and state 2 here, which needs one box
    // of each kind.
    dialog.Add(2, "Button").Tristate();
    dialog.Add(3, "button");  // the class name is compared upper-cased
    dialog.Add(4, "Edit");
    dialog.Add(5, "Static");

    struct Load {
        int id;
        const char* stored;
        const char* format;
        int check;          // for buttons
        const char* text;   // for others
    } loads[] = {
        {1, "1.9", nullptr, 1, nullptr},
        {1, "0", nullptr, 0, nullptr},
        {1, "x", nullptr, 0, nullptr},       // does not parse: 0
        {1, "2", nullptr, 1, nullptr},       // checked on a two-state box
        {2, "2", nullptr, 2, nullptr},
        {3, "1", nullptr, 1, nullptr},
        {1, "1e300", nullptr, 1, nullptr},   // far beyond int: still checked
        {4, "abc", nullptr, 0, "abc"},
        {4, "3.14159", "%.2lf", 0, "3.14"},
        {4, "x", "%.2lf", 0, "0.00"},
        {5, "a label", nullptr, 0, "a label"},
    };
    for (const Load& l : loads) {
        // Nothing is stored under Load, so the default stands in for a stored text. With
        // write-back off the entry leaves nothing behind; otherwise the next row would read this
        // row's text instead of its own default.
        CINIData entry("Load", "Value", l.stored);
        entry.SetWriteBack(FALSE);
        CDataExchange dx(&dialog, FALSE);
        DDX_INIData(&dx, l.id, entry, l.format);
        // A null text marks a button row, where the check state is compared instead.
        if (l.text)
            EXPECT_STREQ(l.text, dialog.Child(l.id)->Text()) << l.stored;
        else
            EXPECT_EQ(l.check, dialog.Child(l.id)->GetCheck()) << l.stored;
    }

    dialog.Child(2)->SetCheck(2);
    dialog.Child(4)->SetText("typed text");
    {
        // Both entries live only in this block, since their write-back happens at its closing
        // brace and the registry is read after it.
        CINIData flag("Save", "Flag", "0");
        CINIData name("Save", "Name", "");
        CDataExchange dx(&dialog, TRUE);
        DDX_INIData(&dx, 2, flag);
        DDX_INIData(&dx, 4, name, "%.2lf");  // a format only shapes loading
        EXPECT_STREQ("2", flag.GetString());
        EXPECT_STREQ("typed text", name.GetString());
        EXPECT_FALSE(Stored("Save", "Name").has_value()) << "nothing is written before the entry goes";
    }
    EXPECT_EQ("2", Stored("Save", "Flag").value_or("-"));
    EXPECT_EQ("typed text", Stored("Save", "Name").value_or("-"));
}

TEST_F(StationExchangeTest, AnIdTheDialogLacksDoesNothingAndLogsOneLine)
{
    FakeWindow dialog;
    CINIData entry("Missing", "Value", "kept");
    entry.SetWriteBack(FALSE);
    const std::string before = DebugLog();
    // One load and one save with the unknown id give two log lines; the save of 4712 below adds
    // the third.
    for (BOOL save : {FALSE, TRUE}) {
        CDataExchange dx(&dialog, save);
        DDX_INIData(&dx, 4711, entry);
    }
    EXPECT_STREQ("kept", entry.GetString());
    double value = 1.25;
    CDataExchange dx(&dialog, TRUE);
    DDX_TextDecimals(&dx, 4712, value, 2);
    EXPECT_EQ(1.25, value);

    // Cutting off the earlier length works because the log is only appended to during the test.
    const std::string added = DebugLog().substr(before.size());
    EXPECT_EQ(3, std::count(added.begin(), added.end(), '\n')) << added;
    EXPECT_NE(std::string::npos, added.find("4711"));
    EXPECT_NE(std::string::npos, added.find("4712"));
}

// Switches the process locale for the test and back.
class ScopedLocale {
public:
    // The name is copied into a string because the buffer setlocale returns may be overwritten by
    // the next call, the one in the body.
    explicit ScopedLocale(const char* name) : previous_(std::setlocale(LC_ALL, nullptr))
    {
        ok_ = std::setlocale(LC_ALL, name) != nullptr;
    }
    // Runs also when a failed ASSERT leaves the test early, so later tests do not inherit the
    // comma locale.
    ~ScopedLocale() { std::setlocale(LC_ALL, previous_.c_str()); }
    bool Ok() const { return ok_; }

private:
    std::string previous_;
    bool ok_ = false;
};

TEST_F(StationExchangeTest, TextDecimalsIgnoresTheProcessLocale)
{
    ScopedLocale german("de_DE.UTF-8");
    ASSERT_TRUE(german.Ok()) << "the de_DE.UTF-8 locale is not installed";
    FakeWindow dialog;
    dialog.Add(1003, "Edit");

    struct Load {
        double value;
        int decimals;
        const char* shown;
    } loads[] = {{3.14159, 2, "3.14"}, {-0.5, 1, "-0.5"}, {2.0, 0, "2"}, {1.005, 3, "1.005"}};
    for (const Load& l : loads) {
        // A copy, because the exchange takes a variable it could also store into, while the row is
        // const.
        double value = l.value;
        CDataExchange dx(&dialog, FALSE);
        DDX_TextDecimals(&dx, 1003, value, l.decimals);
        EXPECT_STREQ(l.shown, dialog.Child(1003)->Text()) << l.value;
    }

    // Under the German locale "2,5" would read as 2.5 if the process locale counted. Parsing stops
    // at the comma instead and gives 2, just as "7kg" gives 7.
    struct Save {
        const char* text;
        double stored;
    } saves[] = {{"2,5", 2.0}, {"2.5", 2.5}, {"  -1.25", -1.25}, {"abc", 0.0}, {"", 0.0}, {"7kg", 7.0}};
    for (const Save& s : saves) {
        dialog.Child(1003)->SetText(s.text);
        // No row expects 99, so a save that left the variable alone would show, above all for
        // "abc" and the empty text, which must store 0.
        double value = 99.0;
        CDataExchange dx(&dialog, TRUE);
        DDX_TextDecimals(&dx, 1003, value, 2);
        EXPECT_EQ(s.stored, value) << s.text;
    }
}

// An observer with a raw key table (entry size, key at offset 4) that records its calls.
class RawObserver : public CControllerCmd {
public:
    explicit RawObserver(std::vector<BYTE> table) : table_(std::move(table)) {}
    // An empty vector's data() need not be null, so the case without a table returns null
    // explicitly.
    const BYTE* GetCommandTable() const override { return table_.empty() ? nullptr : table_.data(); }
    void Dispatch(int entry, void* data) override { calls.push_back({entry, data}); }

    struct Call {
        int entry;
        void* data;
    };
    std::vector<Call> calls;

private:
    std::vector<BYTE> table_;
};

// A table of `size`-byte entries with the keys (the last should be 0).
std::vector<BYTE> KeyTable(BYTE size, std::vector<DWORD> keys)
{
    // KeyTable(12, {7, 9, 0}) makes 3 * 12 + 8 = 44 bytes, with sizes at 0, 12 and 24 and keys at
    // 4, 16 and 28. The remaining bytes stay 0xEE, so a walk that looked at a wrong offset would
    // not find a convenient zero. Entries need at least 8 bytes, or the next size byte would
    // overwrite a key.
    std::vector<BYTE> table(size * keys.size() + 8, 0xEE);
    for (size_t i = 0; i < keys.size(); ++i) {
        table[i * size] = size;
        // Lowest byte first, as a DWORD lies in memory on Windows: 9 becomes 09 00 00 00.
        for (int b = 0; b < 4; ++b)
            table[i * size + 4 + b] = static_cast<BYTE>(keys[i] >> (8 * b));
    }
    return table;
}

TEST(ObserverListTest, BroadcastCallsTheFirstEntryWithTheKey)
{
    CObserverList list;
    RawObserver twelve(KeyTable(12, {7, 9, 0}));
    RawObserver repeated(KeyTable(8, {9, 9, 3, 0}));
    // This table and the next hold key 9 at offset 4, so they would match if the size byte were
    // ignored. A 4-byte entry ends before its key begins.
    RawObserver zeroSize({0, 0, 0, 0, 9, 0, 0, 0, 0, 0, 0, 0});
    RawObserver tooSmall({4, 0, 0, 0, 9, 0, 0, 0, 0, 0, 0, 0});
    RawObserver noTable({});
    for (CControllerCmd* o : std::initializer_list<CControllerCmd*>{&twelve, &repeated, &zeroSize, &tooSmall, &noTable})
        list.Register(o);
    list.Register(nullptr);

    int payload = 0;
    EXPECT_EQ(0, list.Broadcast(9, &payload));
    ASSERT_EQ(1u, twelve.calls.size());
    EXPECT_EQ(1, twelve.calls[0].entry);
    EXPECT_EQ(&payload, twelve.calls[0].data);
    ASSERT_EQ(1u, repeated.calls.size());
    EXPECT_EQ(0, repeated.calls[0].entry) << "the first matching entry counts";
    EXPECT_TRUE(zeroSize.calls.empty()) << "a table whose first byte is 0 is left at once";
    EXPECT_TRUE(tooSmall.calls.empty());

    // The result is 0 here as it was for key 9, so it does not tell whether an observer was found;
    // the call counts do.
    EXPECT_EQ(0, list.Broadcast(8, &payload));
    EXPECT_EQ(0, list.Broadcast(0, &payload)) << "key 0 ends a table, it never matches";
    EXPECT_EQ(1u, twelve.calls.size());
    EXPECT_EQ(1u, repeated.calls.size());
}

TEST(ObserverListTest, HundredSlotsInOrder)
{
    CObserverList list;
    // The list keeps plain pointers. Held through unique_ptr, the observers stay at their
    // addresses while the vector grows.
    std::vector<std::unique_ptr<RawObserver>> observers;
    for (int i = 0; i < 101; ++i) {
        observers.push_back(std::make_unique<RawObserver>(KeyTable(8, {5, 0})));
        list.Register(observers.back().get());
    }
    list.Broadcast(5, nullptr);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(1u, observers[static_cast<size_t>(i)]->calls.size()) << i;
    EXPECT_TRUE(observers[100]->calls.empty()) << "the 101st is not registered";

    RawObserver stranger(KeyTable(8, {5, 0}));
    list.Unregister(&stranger);  // not in the table: nothing changes
    list.Broadcast(5, nullptr);
    EXPECT_EQ(2u, observers[99]->calls.size());

    list.Unregister(observers[3].get());
    list.Register(observers[100].get());  // takes the freed slot
    list.Register(observers[0].get());    // full again: ignored
    // Third broadcast: observer 3 has left and stays at 2, observer 100 gets its first call, and
    // observer 0 reaches 3. It would reach 4 if its second registration had found a slot.
    list.Broadcast(5, nullptr);
    EXPECT_EQ(2u, observers[3]->calls.size());
    EXPECT_EQ(1u, observers[100]->calls.size());
    EXPECT_EQ(3u, observers[0]->calls.size());
}

TEST(ObserverListTest, AnObserverRegisteredTwiceIsCalledTwice)
{
    CObserverList list;
    RawObserver twice(KeyTable(8, {1, 0}));
    list.Register(&twice);
    list.Register(&twice);
    // Two slots hold the same pointer, so this adds two calls; after one Unregister the next
    // broadcast adds one, giving 3.
    list.Broadcast(1, nullptr);
    EXPECT_EQ(2u, twice.calls.size());
    list.Unregister(&twice);
    list.Broadcast(1, nullptr);
    EXPECT_EQ(3u, twice.calls.size()) << "unregistering clears the first slot only";
}

// A view with a typed table of member functions.
class TypedView : public CControllerCmd {
public:
    // The list sees only bytes and steps by the size in each entry, so it needs no knowledge of
    // the member pointer type. Dispatch hands the index back to the typed table.
    const BYTE* GetCommandTable() const override { return reinterpret_cast<const BYTE*>(kTable); }
    void Dispatch(int entry, void* data) override { DispatchEntry(this, kTable, entry, data); }

    void OnOpen(void* data) { opened = static_cast<int*>(data); }
    void OnClose(void*) { ++closed; }

    int* opened = nullptr;
    int closed = 0;

private:
    static const Entry<TypedView> kTable[];
};

// Every entry states its own size as the step to the next, and the entry with key 0 must come last
// because it ends the walk. Key 200 passes entry 0 and dispatches index 1, OnClose.
const CControllerCmd::Entry<TypedView> TypedView::kTable[] = {
    {sizeof(Entry<TypedView>), 100, &TypedView::OnOpen},
    {sizeof(Entry<TypedView>), 200, &TypedView::OnClose},
    {sizeof(Entry<TypedView>), 0, nullptr},
};

TEST(ObserverListTest, TypedEntriesDispatchToTheirMemberFunctions)
{
    CObserverList list;
    TypedView view;
    list.Register(&view);
    int value = 3;
    list.Broadcast(100, &value);
    list.Broadcast(200, nullptr);
    // No entry has key 300, so the walk ends at key 0 and neither member function runs.
    list.Broadcast(300, nullptr);
    EXPECT_EQ(&value, view.opened);
    EXPECT_EQ(1, view.closed);
}

}  // namespace
