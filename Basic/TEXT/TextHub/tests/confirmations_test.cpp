// The text manager's confirmations and the message dialog.
#include <gtest/gtest.h>

#include "Basic/TEXT/TextHub/MessageDialog.h"
#include "Basic/TEXT/TextHub/tests/TextHubFixture.h"
#include "platform/ui/MessageDialog.h"
#include "testing/ScriptedMessageDialogs.h"

namespace {

using testing_support::ScriptedMessageDialogs;

// Starting from 2 keeps a call that writes nothing from reading as switched off.
bool Shown(IGeneralSettings* store, UINT index)
{
    char show = 2;
    EXPECT_EQ(store->GetConfiguration(index, &show), S_OK);
    return show != 0;
}

// Counts over everything the observer has recorded so far, so a test with several steps has to
// compare the counts before and after each step.
int ConfirmationEvents(FakeObserver* observer)
{
    int count = 0;
    for (const FakeObserver::Call& call : observer->Calls())
        if (call.op == FakeObserver::Op::Inform && call.reason == ObserverEvent_ConfirmationSettingsChanged)
            ++count;
    return count;
}

TEST_F(TextHubTest, ConfirmationSwitchedOffIsNotShown)
{
    // Index 2 of the store belongs to confirmation 3. No answer is scripted, because no dialog may
    // appear; the result 1 must come from the switched-off path alone.
    ASSERT_EQ(host.settings->SetConfiguration(2, 0), S_OK);
    ScriptedMessageDialogs dialogs;
    EXPECT_EQ(Manager()->SetConfirmationDialog(3), S_OK);
    EXPECT_TRUE(dialogs.Dialogs().empty());
    EXPECT_EQ(Result(), 1);
}

TEST_F(TextHubTest, ConfirmationAnswers)
{
    // `result` and `checked` are the scripted answer, and `result` is also what GetResult must
    // give; `stillShown` and `events` are the expected effects on the store and the observer.
    struct Case {
        const char* name;
        int result;
        bool checked;
        bool stillShown;
        int events;
    };
    const Case cases[] = {
        {"OK, unchecked: switched off", 1, false, false, 1},
        {"OK, checked", 1, true, true, 0},
        {"Cancel, unchecked: nothing", 2, false, true, 0},
    };
    // Every case takes a confirmation number of its own. The first case switches its confirmation
    // off, and reusing that number would show no dialog in the next.
    int number = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int before = ConfirmationEvents(host.observer);
        // A new script in each round, so the list holds only this round's dialog and index 0 is
        // the right one.
        ScriptedMessageDialogs dialogs;
        dialogs.Answer(c.result, c.checked);
        EXPECT_EQ(Manager()->SetConfirmationDialog(number), S_OK);
        ASSERT_EQ(dialogs.Dialogs().size(), 1u);
        const ui::MessageDialogRequest shown = dialogs.Dialogs()[0];
        EXPECT_EQ(shown.caption, Utf8(GetSingleString(226)));
        EXPECT_EQ(shown.checkText, Utf8(GetSingleString(227)));
        EXPECT_TRUE(shown.checked);
        EXPECT_FALSE(shown.okOnly);
        EXPECT_EQ(shown.pictureId, 201u);
        EXPECT_EQ(Result(), c.result);
        EXPECT_EQ(Shown(host.settings, static_cast<UINT>(number - 1)), c.stillShown);
        EXPECT_EQ(ConfirmationEvents(host.observer) - before, c.events);
        ++number;
    }
}

TEST_F(TextHubTest, ConfirmationNumberZeroIsShown)
{
    ScriptedMessageDialogs dialogs;
    dialogs.Answer(1, true);
    EXPECT_EQ(Manager()->SetConfirmationDialog(0), S_OK);
    EXPECT_EQ(dialogs.Dialogs().size(), 1u);
}

TEST_F(TextHubTest, ConfirmationTextsSplitAtTheFirstHash)
{
    // The second '#' in text 20 proves that the split is made at the first one, and text 21 covers
    // a text with no '#' at all.
    texts::SetTextForTesting(texts::Library::Confirmation, 20, "Delete it?#Delete#x");
    texts::SetTextForTesting(texts::Library::Confirmation, 21, "No title here");
    ScriptedMessageDialogs dialogs;
    dialogs.Answer(1, true);
    dialogs.Answer(1, true);
    dialogs.Answer(1, true);
    EXPECT_EQ(Manager()->SetConfirmationDialog(20), S_OK);
    EXPECT_EQ(Manager()->SetConfirmationDialog(21), S_OK);
    // Own text passed to SetConfirmationDialogEx must come through whole, '#' included, although
    // text 20 itself would be split.
    CComBSTR own("Own#text");
    EXPECT_EQ(Manager()->SetConfirmationDialogEx(20, own), S_OK);
    ASSERT_EQ(dialogs.Dialogs().size(), 3u);
    EXPECT_EQ(dialogs.Dialogs()[0].text, "Delete it?");
    EXPECT_EQ(dialogs.Dialogs()[1].text, "No title here");
    EXPECT_EQ(dialogs.Dialogs()[2].text, "Own#text");
    // Text 21 was shown whole in its dialog above, yet both getters return an empty string for it:
    // the dialogs and GetConfirmationText differ on purpose-made texts without '#'.
    OutBstr title, text, noTitle, noText;
    EXPECT_EQ(Manager()->GetConfirmationTitle(20, &title), S_OK);
    EXPECT_EQ(Manager()->GetConfirmationText(20, &text), S_OK);
    EXPECT_EQ(Manager()->GetConfirmationTitle(21, &noTitle), S_OK);
    EXPECT_EQ(Manager()->GetConfirmationText(21, &noText), S_OK);
    EXPECT_EQ(title.Text(), "Delete#x");
    EXPECT_EQ(text.Text(), "Delete it?");
    EXPECT_EQ(noTitle.Text(), "");
    EXPECT_EQ(noText.Text(), "");
    texts::SetTextForTesting(texts::Library::Confirmation, 20, nullptr);
    texts::SetTextForTesting(texts::Library::Confirmation, 21, nullptr);
}

TEST_F(TextHubTest, OkOnlyLayoutOnlyForItsMethod)
{
    ScriptedMessageDialogs dialogs;
    // Both answers keep the tick. An unticked OK in the first dialog would switch confirmation 4
    // off, and the second dialog would never appear.
    dialogs.Answer(1, true);
    dialogs.Answer(1, true);
    EXPECT_EQ(Manager()->SetConfirmationDialogOnlyOK(4), S_OK);
    EXPECT_EQ(Manager()->SetConfirmationDialog(4), S_OK);
    ASSERT_EQ(dialogs.Dialogs().size(), 2u);
    EXPECT_TRUE(dialogs.Dialogs()[0].okOnly);
    EXPECT_FALSE(dialogs.Dialogs()[1].okOnly);
    // The button is centred in whole pixels: 300 / 2 - 75 / 2 is 150 - 37 = 113. In the next line
    // the area starts at 10, so 10 + 150 - 37 = 123; the button's own left edge plays no part.
    EXPECT_EQ(ui::OkOnlyButtonLeft(RECT{0, 0, 300, 120}, RECT{10, 80, 85, 100}), 113);
    EXPECT_EQ(ui::OkOnlyButtonLeft(RECT{10, 0, 311, 120}, RECT{0, 80, 75, 100}), 123);
}

TEST(MessageDialog, CloseBoxGivesCancelAndKeepsTheCheckState)
{
    ScriptedMessageDialogs dialogs;
    dialogs.Answer(2, false);
    CMessageDialog dialog("Caption", "Text", false, nullptr);
    // The state starts ticked, so the false at the end can only come from the answer: it is
    // recorded even when the dialog is cancelled.
    EXPECT_TRUE(dialog.m_bCheckState);
    EXPECT_EQ(dialog.DoModal(), 2);
    EXPECT_FALSE(dialog.m_bCheckState);
}

TEST(MessageDialog, HeadlessDefaultAnswersOkWithTheStateUnchanged)
{
    // No script is set up here, so the default handler answers. The tick is cleared first because
    // an untouched true would not show whether the state is really passed through.
    CMessageDialog dialog("Caption", "Text", true, nullptr);
    dialog.m_bCheckState = false;
    EXPECT_EQ(dialog.DoModal(), 1);
    EXPECT_FALSE(dialog.m_bCheckState);
}

}  // namespace

namespace {

TEST_F(TextHubTest, SetObserverMgrTakesTheCurrentObserver)
{
    // DllSetObserver only changes the registered observer; the manager keeps its old one until
    // SetObserverMgr is called. The unticked OK then raises one event, which must reach `next` and
    // not the host's observer.
    CComPtr<FakeObserver> next = FakeObserver::Make();
    DllSetObserver(next);
    EXPECT_EQ(Manager()->SetObserverMgr(), S_OK);
    ScriptedMessageDialogs dialogs;
    dialogs.Answer(1, false);
    EXPECT_EQ(Manager()->SetConfirmationDialog(5), S_OK);
    EXPECT_EQ(ConfirmationEvents(next), 1);
    EXPECT_EQ(ConfirmationEvents(host.observer), 0);
    // The host's observer back, so that the host ends with its own.
    DllSetObserver(host.observer);
    EXPECT_EQ(Manager()->SetObserverMgr(), S_OK);
    next->Reset();
}

}  // namespace
