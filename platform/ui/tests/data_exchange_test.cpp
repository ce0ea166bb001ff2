// Data exchange over ui::Window on fake controls: numbers and texts both ways, parse and range
// failures (their boxes, the FALSE result and the focus), the list, combo, check and radio
// routines, and the handle table.
#include <gtest/gtest.h>

#include <climits>
#include <memory>

#include "testing/FakeWindow.h"
#include "testing/ScriptedMessageBoxes.h"
#include "platform/ui/DataExchange.h"
#include "platform/ui/DialogPresenter.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Window.h"
#include "platform/win32/DataRoot.h"
#include "platform/win32/Messages.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>

namespace {

using testing_support::FakeWindow;
using testing_support::ScriptedMessageBoxes;

// A window procedure that does nothing; the handle test needs one to create a message window.
LRESULT CALLBACK IgnoreMessages(HWND, UINT, WPARAM, LPARAM) { return 0; }

// Saving (TRUE) goes from the control to the variable, loading (FALSE) the other way. Each text is
// read both as int and as double through the same control.
TEST(DataExchangeTest, NumbersLoadAndSaveThroughTheirText)
{
    FakeWindow dialog;
    dialog.Add(1001, "Edit");
    // Blanks around the number and a leading plus are accepted. The last row is the largest int,
    // which a double also holds exactly.
    struct Case {
        const char* text;  // what the user typed
        bool parses;
        int asInt;
        double asDouble;
    } cases[] = {
        {"42", true, 42, 42.0},
        {"  -7 ", true, -7, -7.0},
        {"+3", true, 3, 3.0},
        {"2147483647", true, INT_MAX, 2147483647.0},
    };
    for (const Case& c : cases) {
        dialog.Child(1001)->SetText(c.text);
        int i = 0;
        double d = 0;
        EXPECT_TRUE(ui::UpdateData([&](CDataExchange* dx) { DDX_Text(dx, 1001, i); }, &dialog, TRUE)) << c.text;
        EXPECT_EQ(c.asInt, i) << c.text;
        EXPECT_TRUE(ui::UpdateData([&](CDataExchange* dx) { DDX_Text(dx, 1001, d); }, &dialog, TRUE)) << c.text;
        EXPECT_DOUBLE_EQ(c.asDouble, d) << c.text;
    }

    // Loading writes the short form of a double: 0.1 stays "0.1" without the digits of its binary
    // error, and 3.0 loses its decimal point.
    struct Load {
        double value;
        const char* shown;
    } loads[] = {{0.1, "0.1"}, {-2.5, "-2.5"}, {3.0, "3"}};
    for (const Load& l : loads) {
        double value = l.value;
        ASSERT_TRUE(ui::UpdateData([&](CDataExchange* dx) { DDX_Text(dx, 1001, value); }, &dialog, FALSE));
        EXPECT_STREQ(l.shown, dialog.Child(1001)->Text()) << l.value;
    }
    // Lies above INT_MAX, so formatting it as a signed 32-bit number would show -294967296.
    UINT u = 4000000000u;
    ASSERT_TRUE(ui::UpdateData([&](CDataExchange* dx) { DDX_Text(dx, 1001, u); }, &dialog, FALSE));
    EXPECT_STREQ("4000000000", dialog.Child(1001)->Text());
}

TEST(DataExchangeTest, AnUnparsableNumberShowsItsBoxAndFocusesTheControl)
{
    FakeWindow dialog;
    dialog.Add(1000, "Edit", "fine");
    dialog.Add(1001, "Edit");
    // Empty text, letters, trailing letters, a decimal comma, a value beyond int and a lone sign.
    // The whole text has to be a number: "12x" is not read as 12.
    const char* bad[] = {"", "abc", "12x", "2,5", "99999999999", "-"};
    for (const char* text : bad) {
        dialog.Child(1001)->SetText(text);
        ScriptedMessageBoxes boxes;
        // One answer is queued for the one box that each bad text must raise.
        boxes.Answer(IDOK);
        CString name;
        // Starts at a value that none of the texts could produce, so a partial write would show.
        int value = 5;
        const BOOL ok = ui::UpdateData(
            [&](CDataExchange* dx) {
                // This exchange succeeds first, so the focus check proves that the control that
                // failed is chosen and not the first one of the dialog.
                DDX_Text(dx, 1000, name);
                DDX_Text(dx, 1001, value);
            },
            &dialog, TRUE);
        EXPECT_FALSE(ok) << text;
        EXPECT_EQ(5, value) << "a failed parse leaves the value: " << text;
        EXPECT_EQ(dialog.Child(1001), dialog.Focused()) << text;
        ASSERT_EQ(1u, boxes.Boxes().size());
        EXPECT_EQ("Please enter a number.", boxes.Boxes()[0].text);
    }
}

TEST(DataExchangeTest, RangeChecksShowTheRangeOnlyWhenSaving)
{
    FakeWindow dialog;
    dialog.Add(1001, "Edit");
    dialog.Add(1002, "Edit");
    // Both limits belong to the range: 25 and 80 pass, while 24 and 81, one step outside, raise
    // the box.
    struct Case {
        const char* text;
        const char* message;  // null: in range
    } cases[] = {
        {"25", nullptr},
        {"80", nullptr},
        {"24", "Please enter a number between 25 and 80."},
        {"81", "Please enter a number between 25 and 80."},
    };
    for (const Case& c : cases) {
        dialog.Child(1002)->SetText(c.text);
        ScriptedMessageBoxes boxes;
        // An answer is scripted only for the rows that expect a box.
        if (c.message)
            boxes.Answer(IDOK);
        int value = 0;
        const BOOL ok = ui::UpdateData(
            [&](CDataExchange* dx) {
                // The text must be parsed before the check, which looks at the variable and not at
                // the control.
                DDX_Text(dx, 1002, value);
                DDV_MinMaxInt(dx, value, 25, 80);
            },
            &dialog, TRUE);
        EXPECT_EQ(c.message == nullptr, ok != 0) << c.text;
        if (c.message) {
            ASSERT_EQ(1u, boxes.Boxes().size());
            EXPECT_EQ(c.message, boxes.Boxes()[0].text);
            EXPECT_EQ(dialog.Child(1002), dialog.Focused());
        }
    }

    // Three answers for the three failing checks below.
    ScriptedMessageBoxes boxes;
    boxes.Answer(IDOK);
    boxes.Answer(IDOK);
    boxes.Answer(IDOK);
    // The exchange object is used directly, without ui::UpdateData, which turns the failure into a
    // FALSE result. That lets the test see the exception itself.
    CDataExchange save(&dialog, TRUE);
    // A check takes no control id, so the control it belongs to has to be named beforehand. In a
    // normal exchange the DDX call before it does this.
    save.PrepareCtrl(1001);
    EXPECT_THROW(DDV_MinMaxDouble(&save, 0.5, 1.5, 2.25), ui::DataExchangeFailure);
    // The upper limit exceeds INT_MAX, so the message also shows that unsigned limits are printed
    // as unsigned.
    EXPECT_THROW(DDV_MinMaxUInt(&save, 9u, 10u, 4000000000u), ui::DataExchangeFailure);
    EXPECT_THROW(DDV_MinMaxLong(&save, -100, -50, 50), ui::DataExchangeFailure);
    ASSERT_EQ(3u, boxes.Boxes().size());
    EXPECT_EQ("Please enter a number between 1.5 and 2.25.", boxes.Boxes()[0].text);
    EXPECT_EQ("Please enter a number between 10 and 4000000000.", boxes.Boxes()[1].text);
    EXPECT_EQ("Please enter a number between -50 and 50.", boxes.Boxes()[2].text);

    // 1000 is far outside 25 to 80, but in the loading direction the check lets it pass.
    CDataExchange load(&dialog, FALSE);
    EXPECT_NO_THROW(DDV_MinMaxInt(&load, 1000, 25, 80)) << "loading never validates";
}

TEST(DataExchangeTest, ChecksRadiosListsAndCombos)
{
    FakeWindow dialog;
    dialog.Add(10, "Button");
    // Only this box may take the third state; the plain one beside it gets the same value 2 and
    // ends up at 1.
    dialog.Add(11, "Button").Tristate();
    dialog.Add(20, "Button");
    dialog.Add(21, "Button");
    dialog.Add(22, "Button");
    dialog.Add(23, "Edit");  // ends the radio group
    FakeWindow& combo = dialog.Add(30, "ComboBox");
    // The order matters: "gr" fits both Green and Greenish, and the lower index has to win.
    for (const char* item : {"Red", "Green", "Greenish"})
        combo.AddString(item);
    FakeWindow& list = dialog.Add(40, "ListBox");
    list.AddString("a");
    list.AddString("b");

    // These values are loaded into the controls first; radio, comboText and listIndex are later
    // overwritten by the save.
    int plain = 2, tri = 2, radio = 1, comboIndex = 2, listIndex = 1;
    CString comboText = "gr";
    ASSERT_TRUE(ui::UpdateData(
        [&](CDataExchange* dx) {
            DDX_Check(dx, 10, plain);
            DDX_Check(dx, 11, tri);
            DDX_Radio(dx, 20, radio);
            DDX_LBIndex(dx, 40, listIndex);
        },
        &dialog, FALSE));
    EXPECT_EQ(1, dialog.Child(10)->GetCheck()) << "2 on a two-state box checks it";
    EXPECT_EQ(2, dialog.Child(11)->GetCheck());
    // A radio value is an offset from the first button of the group, so 1 leaves 20 unchecked and
    // checks 21.
    EXPECT_EQ(0, dialog.Child(20)->GetCheck());
    EXPECT_EQ(1, dialog.Child(21)->GetCheck());
    EXPECT_EQ(1, list.GetCurSel());

    ASSERT_TRUE(ui::UpdateData([&](CDataExchange* dx) { DDX_CBString(dx, 30, comboText); }, &dialog, FALSE));
    EXPECT_EQ(1, combo.GetCurSel()) << "the first item beginning with the text";
    // Differs from the item in case only, so the exact search compares whole texts but ignores
    // case.
    comboText = "greenish";
    ASSERT_TRUE(ui::UpdateData([&](CDataExchange* dx) { DDX_CBStringExact(dx, 30, comboText); }, &dialog, FALSE));
    EXPECT_EQ(2, combo.GetCurSel());
    comboText = "Blue";
    ASSERT_TRUE(ui::UpdateData([&](CDataExchange* dx) { DDX_CBStringExact(dx, 30, comboText); }, &dialog, FALSE));
    EXPECT_EQ(-1, combo.GetCurSel());
    EXPECT_STREQ("Blue", combo.Text()) << "no match: the edit part takes the text";
    // Besides checking the index routine, this puts "Greenish" back as the combo's text, which the
    // save below reads in place of "Blue".
    ASSERT_TRUE(ui::UpdateData([&](CDataExchange* dx) { DDX_CBIndex(dx, 30, comboIndex); }, &dialog, FALSE));
    EXPECT_STREQ("Greenish", combo.Text());

    // The user's choice is imitated by hand: 22 on and 21 off. Two steps from button 20 gives the
    // saved value 2.
    dialog.Child(22)->SetCheck(1);
    dialog.Child(21)->SetCheck(0);
    // No selection is a valid state and must come back as -1, not as a failure.
    list.SetCurSel(-1);
    ASSERT_TRUE(ui::UpdateData(
        [&](CDataExchange* dx) {
            DDX_Radio(dx, 20, radio);
            DDX_CBString(dx, 30, comboText);
            DDX_LBIndex(dx, 40, listIndex);
        },
        &dialog, TRUE));
    EXPECT_EQ(2, radio);
    EXPECT_EQ("Greenish", comboText);
    EXPECT_EQ(-1, listIndex);
}

// An id without a control neither fails the exchange nor touches the variable, for texts and
// numbers alike.
TEST(DataExchangeTest, AMissingControlIsSkipped)
{
    FakeWindow dialog;
    CString text = "kept";
    int number = 3;
    EXPECT_TRUE(ui::UpdateData(
        [&](CDataExchange* dx) {
            DDX_Text(dx, 999, text);
            DDX_Text(dx, 998, number);
        },
        &dialog, TRUE));
    EXPECT_EQ("kept", text);
    EXPECT_EQ(3, number);
}

// A handle carries a slot and a generation. The test keeps h1 beyond the life of its window to
// show that the old value resolves to nothing, even once the slot may be in use again.
TEST(WindowHandleTest, HandlesAreNonZeroStaleAfterDestructionAndApartFromMessageWindows)
{
    auto first = std::make_unique<FakeWindow>();
    FakeWindow second;
    const HWND h1 = ui::HandleOf(first.get());
    const HWND h2 = ui::HandleOf(&second);
    ASSERT_NE(nullptr, h1);
    EXPECT_NE(h1, h2);
    EXPECT_EQ(h1, ui::HandleOf(first.get())) << "one handle per window";
    EXPECT_EQ(first.get(), ui::WindowOf(h1));
    EXPECT_EQ(nullptr, ui::HandleOf(nullptr));
    EXPECT_EQ(nullptr, ui::WindowOf(nullptr));

    // Message windows have handles of the same type, so the two kinds must not share values, and
    // each lookup must reject the other kind.
    const HWND message = win32::CreateMessageWindow(IgnoreMessages);
    ASSERT_NE(nullptr, message);
    EXPECT_NE(message, h1);
    EXPECT_NE(message, h2);
    EXPECT_EQ(nullptr, ui::WindowOf(message));
    EXPECT_FALSE(IsWindow(h1)) << "a UI handle is no message window";
    DestroyWindow(message);

    // Destroying the window is enough to make its handle stale; no explicit call is needed.
    first.reset();
    EXPECT_EQ(nullptr, ui::WindowOf(h1));
    FakeWindow third;
    EXPECT_NE(h1, ui::HandleOf(&third)) << "a freed slot comes back under a new generation";
    // The surviving window keeps its handle through the destruction and the new allocation.
    EXPECT_EQ(&second, ui::WindowOf(h2));
}

TEST(WindowHandleTest, TheActiveWindowComesFromTheInstalledProvider)
{
    EXPECT_EQ(nullptr, GetActiveWindow());
    FakeWindow dialog;
    // The provider refers to the local dialog, so the former one has to be put back before the
    // dialog is destroyed.
    ui::ActiveWindowProvider previous = ui::SetActiveWindowProvider([&] { return ui::HandleOf(&dialog); });
    EXPECT_EQ(ui::HandleOf(&dialog), GetActiveWindow());
    ui::SetActiveWindowProvider(std::move(previous));
    EXPECT_EQ(nullptr, GetActiveWindow());
}

// A logic with an edit (1001) that must hold 1..10, run on fake controls.
class RangeLogic : public ui::DialogLogic {
public:
    // On saving, the exchange fills value and the check then tests it. In the reverse order the
    // check would see the number from before the edit.
    void DoDataExchange(CDataExchange* pDX) override
    {
        DDX_Text(pDX, 1001, value);
        DDV_MinMaxInt(pDX, value, 1, 10);
    }
    int value = 4;
};

// Plays the part of the presenter: it passes UpdateData on to the logic over the fake dialog and
// records the result of EndDialog instead of closing anything. It holds references only, so logic
// and dialog must outlive it.
class FakeContext : public ui::DialogContext {
public:
    FakeContext(ui::DialogLogic& logic, FakeWindow& dialog) : logic_(logic), dialog_(dialog) {}
    ui::Window* Wnd() override { return &dialog_; }
    BOOL UpdateData(BOOL save) override { return ui::UpdateData(logic_, &dialog_, save); }
    void EndDialog(INT_PTR result) override { ended = result; }
    // 0 stands for a dialog still open, as it is neither IDOK nor IDCANCEL.
    INT_PTR ended = 0;

private:
    ui::DialogLogic& logic_;
    FakeWindow& dialog_;
};

// Returns the whole log as one string. If the log does not exist yet, the result is empty, so a
// caller can compare before and after in that case too.
std::string DebugLog()
{
    std::ifstream in(win32::DataFolder("logs") / "debug.log", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(DialogLogicTest, TheDefaultsLoadSaveAndCloseOnlyOnSuccess)
{
    FakeWindow dialog;
    dialog.Add(1001, "Edit");
    RangeLogic logic;
    FakeContext ctx(logic, dialog);
    EXPECT_TRUE(logic.OnInitDialog(ctx));
    EXPECT_STREQ("4", dialog.Child(1001)->Text());

    // 11 is above the limit of 10, so OnOK shows one box and returns without ending the dialog.
    // The later 7 passes without a box, which is why a single answer is enough.
    dialog.Child(1001)->SetText("11");
    ScriptedMessageBoxes boxes;
    boxes.Answer(IDOK);
    logic.OnOK(ctx);
    EXPECT_EQ(0, ctx.ended) << "a failed check keeps the dialog open";
    EXPECT_EQ(dialog.Child(1001), dialog.Focused());
    dialog.Child(1001)->SetText("7");
    logic.OnOK(ctx);
    EXPECT_EQ(IDOK, ctx.ended);
    EXPECT_EQ(7, logic.value);
    // Cancelling overwrites the recorded result.
    logic.OnCancel(ctx);
    EXPECT_EQ(IDCANCEL, ctx.ended);
}

TEST(DialogLogicTest, WithoutAPresenterDoModalCancelsAndLogsOneLine)
{
    const ui::DialogPresenter previous = ui::SetDialogPresenter(nullptr);
    RangeLogic logic;
    // The log may already hold lines of other tests, so its earlier length is cut off below and
    // only the added text is examined. This relies on the log being appended to.
    const std::string before = DebugLog();
    EXPECT_EQ(IDCANCEL, ui::DoModal("TEST", 200, logic, nullptr));
    const std::string added = DebugLog().substr(before.size());
    // One newline means exactly one line, and that line has to name the template id.
    EXPECT_EQ(1, std::count(added.begin(), added.end(), '\n')) << added;
    EXPECT_NE(std::string::npos, added.find("200")) << added;

    int seenTemplate = 0;
    // Answers IDOK only for the expected module name, so the result proves that the name arrives,
    // and seenTemplate does the same for the id.
    ui::SetDialogPresenter([&](const char* module, int id, ui::DialogLogic&, HWND) -> INT_PTR {
        seenTemplate = id;
        return std::string(module) == "TEST" ? IDOK : IDABORT;
    });
    EXPECT_EQ(IDOK, ui::DoModal("TEST", 200, logic, nullptr));
    EXPECT_EQ(200, seenTemplate);
    // The lambda refers to seenTemplate, a local, so it must not stay installed after the test.
    ui::SetDialogPresenter(previous);
}

}  // namespace
