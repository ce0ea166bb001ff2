/*
 * Checks how controls attached to Qt edits and combo boxes step numbers, restore text, colour
 * their frame and report changes. The dialog structs build the widgets, attach a control with one
 * of the Subclass calls and show the window, with a message recorder as owner. A test then sends
 * keys, mouse releases or focus changes to the widget and reads back its text, the control's flags
 * and the recorded messages. Change messages are posted, so DeliverPosted has to run before they
 * are counted. The text a control can restore is the one it found when the focus came in, so the
 * order of setText and Focus matters.
 */
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

#include "Station/StationUIBase/qt/EditEx.h"
#include "Station/StationUIBase/qt/TRVComboBoxEx.h"
#include "platform/ui/qt/ControlIds.h"
#include "platform/win32/Keys.h"
#include "testing/ui/UiTesting.h"

namespace {

using testing_ui::UserMessageRecorder;

// The widget gets this ID through SetDlgCtrlID and the control through SetID; the control's one is
// what comes back as wParam of the change message.
constexpr int kEditId = 1010;
// Serves to find the combo box in its parent. The number its control reports, such as 33, is
// passed to SubclassControl separately.
constexpr int kComboId = 1020;

// A small dialog: the edit under test, the combo box under test, and a plain edit on each side
// so the focus can come and go.
struct NumericDialog {
    // The widgets are created in the order before, edit, combo, after, which is Qt's default tab
    // order; the Return test counts on the combo box following the edit. No control is attached to
    // this combo box. The checks are EXPECT because ASSERT returns from its function, which a
    // constructor does not allow.
    NumericDialog()
    {
        auto* layout = new QVBoxLayout(&owner);
        before = new QLineEdit(&owner);
        edit = new QLineEdit(&owner);
        combo = new QComboBox(&owner);
        after = new QLineEdit(&owner);
        for (QWidget* w : {static_cast<QWidget*>(before), static_cast<QWidget*>(edit), static_cast<QWidget*>(combo),
                           static_cast<QWidget*>(after)})
            layout->addWidget(w);
        combo->addItems({QStringLiteral("0.5 mm"), QStringLiteral("1.0 mm"), QStringLiteral("2.0 mm")});
        ui::SetDlgCtrlID(edit, kEditId);
        ui::SetDlgCtrlID(combo, kComboId);
        EXPECT_TRUE(control.SubclassWindow(edit));
        control.SetID(kEditId);
        EXPECT_TRUE(ShowAndActivate());
    }
    bool ShowAndActivate() { return testing_ui::ShowAndActivate(&owner); }
    // The tab reason makes a QLineEdit select its whole text, so the next typed key replaces it
    // unless the test moves the cursor first. Delivering posted events here lets the effects of
    // the focus change arrive before the caller goes on.
    void Focus(QWidget* w)
    {
        w->setFocus(Qt::TabFocusReason);
        testing_ui::DeliverPosted();
    }

    // Members are destroyed in reverse order: control goes first, while its edit still exists, and
    // owner goes last and deletes the child widgets.
    UserMessageRecorder owner;
    QLineEdit* before;
    QLineEdit* edit;
    QComboBox* combo;
    QLineEdit* after;
    CEditEx control;
};

struct StepCase {
    const char* text;
    int key;
    const char* stepped;
};

TEST(NumericEdit, StepKeysOnTheTextAsANumber)
{
    // Up and Down step by 1, PRIOR and NEXT by 10. Text without a point is written back as an
    // unsigned 16-bit number: 0 - 1 gives 65535, and 5 - 10 = -5 gives 65536 - 5 = 65531. With a
    // point the sign is kept and three decimals are written: 2.25 - 10 gives -7.750. Text that is
    // no number counts as 0, so abc and nan step up to 1, while 1e400, too large for a double,
    // ends as 0.
    const StepCase cases[] = {
        {"5", VK_PRIOR, "15"},   {"5", VK_DOWN, "4"},     {"2.5", VK_UP, "3.500"}, {"0", VK_DOWN, "65535"},
        {"abc", VK_UP, "1"},     {"1e400", VK_UP, "0"},   {"5", VK_NEXT, "65531"}, {"-3", VK_UP, "65534"},
        {"2.25", VK_NEXT, "-7.750"}, {"nan", VK_UP, "1"},
        // Only the first 49 characters are read: the point beyond them does not count.
        {"5                                                  .5", VK_UP, "6"},
        {"1.5                                                 ", VK_UP, "2.500"},
    };
    NumericDialog d;
    d.control.SetStepFlag(TRUE);
    for (const StepCase& c : cases) {
        SCOPED_TRACE(c.text);
        d.Focus(d.edit);
        // One dialog serves all the rows, so the result of the previous row is replaced here; from
        // the second row on the edit already has the focus.
        d.edit->setText(QString::fromUtf8(c.text));
        testing_ui::KeyClick(d.edit, c.key);
        EXPECT_EQ(d.edit->text().toStdString(), c.stepped);
        EXPECT_TRUE(d.control.GetChanged());
    }
}

// SetStepFlag is not called, which shows that stepping is off by default: the four keys neither
// alter the text nor mark it as changed.
TEST(NumericEdit, StepKeysWithoutTheStepFlagLeaveTheText)
{
    NumericDialog d;
    d.Focus(d.edit);
    d.edit->setText(QStringLiteral("5"));
    for (int key : {VK_PRIOR, VK_NEXT, VK_UP, VK_DOWN})
        testing_ui::KeyClick(d.edit, key);
    EXPECT_EQ(d.edit->text(), QStringLiteral("5"));
    EXPECT_FALSE(d.control.GetChanged());
}

// The comma is swapped while it is typed, so the text holds a point, the mark that makes the step
// keys work with decimals.
TEST(NumericEdit, CommaTypesAPoint)
{
    NumericDialog d;
    d.Focus(d.edit);
    testing_ui::TypeText(d.edit, QStringLiteral("1,5"));
    EXPECT_EQ(d.edit->text(), QStringLiteral("1.5"));
}

TEST(NumericEdit, RestoreKeysBringBackTheFocusTextSelected)
{
    for (Qt::Key restore : {Qt::Key_Backspace, Qt::Key_Z}) {
        SCOPED_TRACE(restore);
        NumericDialog d;
        // Set before the focus arrives, so 12 is what the control keeps for restoring and the 34
        // typed later is what gets undone.
        d.edit->setText(QStringLiteral("12"));
        d.Focus(d.edit);
        // The tab focus has selected 12. Without moving to the end and dropping the selection,
        // typing 34 would replace it instead of giving 1234.
        d.edit->end(false);
        testing_ui::TypeText(d.edit, QStringLiteral("34"));
        ASSERT_EQ(d.edit->text(), QStringLiteral("1234"));
        QTest::keyClick(d.edit, restore, Qt::ControlModifier);
        EXPECT_EQ(d.edit->text(), QStringLiteral("12"));
        EXPECT_EQ(d.edit->selectedText(), QStringLiteral("12"));
    }
}

// The event carries the character 0x7F, so the control has to go by the key and not by the
// character. Taken for a restore it would leave the focus text 123; a real delete at position 0
// leaves 23.
TEST(NumericEdit, DeleteDeletesEvenWithTheTextOfCtrlBackspace)
{
    NumericDialog d;
    d.edit->setText(QStringLiteral("123"));
    d.Focus(d.edit);
    d.edit->setCursorPosition(0);
    QTest::sendKeyEvent(QTest::Click, d.edit, Qt::Key_Delete, QStringLiteral("\x7f"), Qt::NoModifier);
    EXPECT_EQ(d.edit->text(), QStringLiteral("23"));
    EXPECT_TRUE(d.control.GetChanged());
}

// The limit on the kept text counts bytes, and a character that does not fit whole is left out
// whole. A restore can therefore give back less than was there: 30 characters were in the edit, 24
// return.
TEST(NumericEdit, FocusTextIsCutAtACharacterBoundary)
{
    NumericDialog d;
    // 30 two-byte characters: 60 bytes, of which 48 fit, 24 characters.
    d.edit->setText(QString(30, QChar(0x00E9)));
    d.Focus(d.edit);
    EXPECT_EQ(d.control.GetFocusText(), QString(24, QChar(0x00E9)));
    // Ctrl+Backspace brings back what was kept.
    QTest::keyClick(d.edit, Qt::Key_Backspace, Qt::ControlModifier);
    EXPECT_EQ(d.edit->text(), QString(24, QChar(0x00E9)));
}

// With the flag set, Return goes to the next widget in tab order, the combo box; without it the
// focus stays. Each value gets a fresh dialog, so the second pass does not start from a focus
// already moved.
TEST(NumericEdit, ReturnAsTabMovesTheFocusOn)
{
    for (BOOL returnAsTab : {TRUE, FALSE}) {
        SCOPED_TRACE(returnAsTab);
        NumericDialog d;
        d.control.SetReturnAsTab(returnAsTab);
        d.Focus(d.edit);
        testing_ui::KeyClick(d.edit, VK_RETURN);
        testing_ui::DeliverPosted();
        EXPECT_EQ(QApplication::focusWidget(), returnAsTab ? static_cast<QWidget*>(d.combo) : static_cast<QWidget*>(d.edit));
    }
}

struct ChangeCase {
    const char* name;
    std::function<void(NumericDialog&)> action;
    // How many WM_TRV_VALUECHANGED messages the owner must have received once the focus has left.
    size_t posted;
};

TEST(NumericEdit, OwnerHearsOfAChangeOnceWhenTheFocusLeaves)
{
    // Typing, stepping and deleting count as a change, but the number of keys does not: 42 takes
    // two keys and gives one message. Ctrl+Z on an untouched text puts back the same 7 and counts
    // as none.
    const ChangeCase cases[] = {
        {"typed", [](NumericDialog& d) { testing_ui::TypeText(d.edit, QStringLiteral("42")); }, 1},
        {"entered and left", [](NumericDialog&) {}, 0},
        {"stepped", [](NumericDialog& d) { testing_ui::KeyClick(d.edit, VK_UP); }, 1},
        {"deleted", [](NumericDialog& d) { testing_ui::KeyClick(d.edit, VK_DELETE); }, 1},
        {"restored only", [](NumericDialog& d) { QTest::keyClick(d.edit, Qt::Key_Z, Qt::ControlModifier); }, 0},
    };
    for (const ChangeCase& c : cases) {
        SCOPED_TRACE(c.name);
        NumericDialog d;
        d.control.SetStepFlag(TRUE);
        d.edit->setText(QStringLiteral("7"));
        d.Focus(d.edit);
        c.action(d);
        d.Focus(d.after);
        testing_ui::DeliverPosted();
        const auto posted = d.owner.MessagesOf(WM_TRV_VALUECHANGED);
        ASSERT_EQ(posted.size(), c.posted);
        // Rows that expect 0 messages have no posted[0] to read. The lParam is the address of the
        // control object, not of its widget.
        if (c.posted) {
            EXPECT_EQ(posted[0].wParam, static_cast<WPARAM>(kEditId));
            EXPECT_EQ(posted[0].lParam, reinterpret_cast<LPARAM>(&d.control));
        }
        // Coming back and leaving again without typing posts nothing more.
        d.Focus(d.edit);
        d.Focus(d.after);
        testing_ui::DeliverPosted();
        EXPECT_EQ(d.owner.MessagesOf(WM_TRV_VALUECHANGED).size(), c.posted);
    }
}

// An answer of exactly 1 means yes; the row answering 2 keeps the plain frame. A COLORREF has red
// in its low byte, so 0x0000FF is red, 0xFF00FF magenta and 0xFFFFFF white.
struct FrameCase {
    const char* name;
    LRESULT error, warning;             // the owner's answers
    LRESULT outerError, outerWarning;   // the owner's owner's answers
    COLORREF frame;
};

// Error goes before warning, so answers of 1 and 1 give the red frame. Where the page says 0 to
// both, a 1 from the outer window still colours the frame.
const FrameCase kFrameCases[] = {
    {"plain", 0, 0, 0, 0, 0xFFFFFF},
    {"error", 1, 0, 0, 0, 0x0000FF},
    {"warning", 0, 1, 0, 0, 0xFF00FF},
    {"error wins", 1, 1, 0, 0, 0x0000FF},
    {"outer error", 0, 0, 1, 0, 0x0000FF},
    {"outer warning", 0, 0, 0, 1, 0xFF00FF},
    {"reply other than 1", 2, 2, 0, 0, 0xFFFFFF},
};

// A form: an outer window holding a page (the controls' owner) with an edit and a combo box.
struct FramedForm {
    // The page is created with outer as its parent in the initializer list, so outer must stay
    // declared ahead of page. The answers are set before show so that the first paint finds them,
    // and the combo box needs its ID before SubclassControl looks for it.
    explicit FramedForm(const FrameCase& c) : page(new UserMessageRecorder(&outer))
    {
        outer.resize(260, 140);
        page->setGeometry(10, 10, 240, 120);
        outer.Answer(WM_TRV_ISERROR, c.outerError);
        outer.Answer(WM_TRV_ISWARNING, c.outerWarning);
        page->Answer(WM_TRV_ISERROR, c.error);
        page->Answer(WM_TRV_ISWARNING, c.warning);
        edit = new QLineEdit(QStringLiteral("12.500"), page);
        edit->setGeometry(10, 10, 120, 26);
        combo = new QComboBox(page);
        combo->addItems({QStringLiteral("Coarse"), QStringLiteral("Fine")});
        combo->setGeometry(10, 50, 120, 26);
        ui::SetDlgCtrlID(combo, kComboId);
        EXPECT_TRUE(editControl.SubclassWindow(edit));
        EXPECT_TRUE(comboControl.SubclassControl(kComboId, page, 77));
        outer.show();
    }
    UserMessageRecorder outer;
    UserMessageRecorder* page;
    QLineEdit* edit;
    QComboBox* combo;
    CEditEx editControl;
    CTRVComboBoxEx comboControl;
};

TEST(NumericControls, FrameShowsTheOwnersAnswers)
{
    for (const FrameCase& c : kFrameCases) {
        SCOPED_TRACE(c.name);
        FramedForm f(c);
        EXPECT_EQ(testing_ui::PixelAt(f.edit, 1, 1), c.frame);
        EXPECT_EQ(testing_ui::PixelAt(f.combo, 1, 1), c.frame);
        const auto asked = f.page->MessagesOf(WM_TRV_ISERROR);
        ASSERT_FALSE(asked.empty());
        // The edit is painted first, so the first question recorded is its own, and it names the
        // control object rather than the widget.
        EXPECT_EQ(asked[0].lParam, reinterpret_cast<LPARAM>(&f.editControl));
        const std::string name = std::string(c.name);
        if (name == "plain" || name == "error" || name == "warning") {
            testing_ui::SaveScreenshot(f.edit, QStringLiteral("edit_%1").arg(c.name));
            testing_ui::SaveScreenshot(f.combo, QStringLiteral("combo_%1").arg(c.name));
        }
    }
}

// A dialog for the combo box: edit before, combo, edit after, in that focus order.
struct ComboDialog {
    // The focus goes to before and then to combo, so that the combo box gets a focus-in after its
    // control is attached. Each test thus starts with the focus on the combo box and the first
    // item, 0.5, as the remembered text.
    explicit ComboDialog(bool editable)
    {
        auto* layout = new QVBoxLayout(&owner);
        before = new QLineEdit(&owner);
        combo = new QComboBox(&owner);
        combo->setEditable(editable);
        combo->addItems({QStringLiteral("0.5"), QStringLiteral("1.0"), QStringLiteral("2.0")});
        after = new QLineEdit(&owner);
        layout->addWidget(before);
        layout->addWidget(combo);
        layout->addWidget(after);
        ui::SetDlgCtrlID(combo, kComboId);
        EXPECT_TRUE(control.SubclassControl(kComboId, &owner, 33));
        control.SetReturnAsTab(TRUE);
        EXPECT_TRUE(testing_ui::ShowAndActivate(&owner));
        before->setFocus(Qt::TabFocusReason);
        combo->setFocus(Qt::TabFocusReason);
        testing_ui::DeliverPosted();
    }
    // The line edit of an editable combo box has the combo box as its focus proxy, so the tests
    // can compare with combo in both styles.
    QWidget* Focus() const { return QApplication::focusWidget(); }
    UserMessageRecorder owner;
    QLineEdit* before;
    QComboBox* combo;
    QLineEdit* after;
    CTRVComboBoxEx control;
};

TEST(ComboBox, DropListFlagFollowsTheStyle)
{
    for (bool editable : {false, true}) {
        ComboDialog d(editable);
        EXPECT_EQ(d.control.GetDropList(), editable ? FALSE : TRUE);
        EXPECT_EQ(d.control.GetID(), 33);
    }
    // No child of this window has the ID 4711, so there is nothing to attach to and the call must
    // return false.
    UserMessageRecorder empty;
    CTRVComboBoxEx missing;
    EXPECT_FALSE(missing.SubclassControl(4711, &empty, 1));
}

// The first key-up of Return only sets the pending flag and leaves the focus; the second finds the
// flag set and moves to after. The flag starts out false, although the combo box already has the
// focus.
TEST(ComboBox, ReturnMovesOnOnlyOnceReturnIsPending)
{
    for (bool editable : {false, true}) {
        SCOPED_TRACE(editable);
        ComboDialog d(editable);
        ASSERT_EQ(d.Focus(), d.combo);
        EXPECT_FALSE(d.control.GetReturnPending());
        // The key press of Return is the dialog's; only its key-up counts.
        testing_ui::KeyDown(d.combo, VK_RETURN);
        testing_ui::KeyUp(d.combo, VK_RETURN);
        testing_ui::DeliverPosted();
        EXPECT_EQ(d.Focus(), d.combo);
        EXPECT_TRUE(d.control.GetReturnPending());
        testing_ui::KeyUp(d.combo, VK_RETURN);
        testing_ui::DeliverPosted();
        EXPECT_EQ(d.Focus(), d.after);
    }
}

TEST(ComboBox, ATypedCharacterMakesReturnPending)
{
    ComboDialog d(true);
    // The typed digit sets both the changed flag and the pending state, so a single key-up of
    // Return is enough here, where an untouched combo box needs two.
    testing_ui::KeyDown(d.combo, '1');
    EXPECT_TRUE(d.control.GetChanged());
    testing_ui::KeyUp(d.combo, VK_RETURN);
    testing_ui::DeliverPosted();
    EXPECT_EQ(d.Focus(), d.after);
}

TEST(ComboBox, ChoiceAndLeftButtonUpTellTheOwner)
{
    // The activated signal stands for a choice by the user; Qt does not emit it for
    // setCurrentIndex. The button release is sent without a press, as the release alone must
    // notify the owner.
    const struct {
        const char* name;
        std::function<void(ComboDialog&)> action;
    } cases[] = {
        {"list choice", [](ComboDialog& d) { emit d.combo->activated(2); }},
        {"left button up", [](ComboDialog& d) { QTest::mouseRelease(d.combo, Qt::LeftButton, {}, QPoint(5, 5)); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ComboDialog d(false);
        c.action(d);
        testing_ui::DeliverPosted();
        const auto posted = d.owner.MessagesOf(WM_TRV_VALUECHANGED);
        ASSERT_EQ(posted.size(), 1u);
        EXPECT_EQ(posted[0].wParam, 33u);
        EXPECT_EQ(posted[0].lParam, reinterpret_cast<LPARAM>(&d.control));
    }
}

TEST(ComboBox, ChoosingFromTheOpenListTellsTheOwner)
{
    ComboDialog d(false);
    d.combo->showPopup();
    QAbstractItemView* list = d.combo->view();
    ASSERT_TRUE(list->isVisible());
    // The open list takes the keys, not the combo box. Down moves from row 0 to row 1, and Return
    // accepts it and closes the list, which must give one message and not two.
    testing_ui::KeyClick(list, VK_DOWN);
    testing_ui::KeyClick(list, VK_RETURN);
    testing_ui::DeliverPosted();
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(d.combo->currentIndex(), 1);
    const auto posted = d.owner.MessagesOf(WM_TRV_VALUECHANGED);
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].lParam, reinterpret_cast<LPARAM>(&d.control));
}

// Only edits by the user count. Text or selection set from code leaves the flag alone, so a
// program can fill the combo box without making it look changed.
TEST(ComboBox, AnEditOfItsTextSetsChanged)
{
    const struct {
        const char* name;
        std::function<void(QComboBox*)> action;
        BOOL changed;
    } cases[] = {
        // Straight into the edit child: the combo box sees no key, only the edit's change.
        {"typed into the edit", [](QComboBox* c) { QTest::keyClicks(c->lineEdit(), QStringLiteral("5")); }, TRUE},
        {"erased in the edit", [](QComboBox* c) { QTest::keyClick(c->lineEdit(), Qt::Key_Backspace); }, TRUE},
        {"set by the program", [](QComboBox* c) { c->setEditText(QStringLiteral("3.0")); }, FALSE},
        {"chosen by the program", [](QComboBox* c) { c->setCurrentIndex(2); }, FALSE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ComboDialog d(true);
        ASSERT_FALSE(d.control.GetChanged());
        c.action(d.combo);
        EXPECT_EQ(d.control.GetChanged(), c.changed);
    }
}

TEST(ComboBox, FocusRemembersTextAndSelection)
{
    ComboDialog d(false);
    // The constructor left the focus on the combo box. It has to leave and come back, or the
    // control would still remember index 0 and 0.5 from the first focus-in.
    d.after->setFocus();
    d.combo->setCurrentIndex(1);
    d.combo->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(d.control.GetLastSelection(), 1);
    EXPECT_EQ(d.control.GetFocusText(), QStringLiteral("1.0"));
    EXPECT_FALSE(d.control.GetChanged());
}

TEST(AttachedControls, FoundFromTheirWidgetAndGoneWithIt)
{
    auto* edit = new QLineEdit;
    // QPointer turns null when the object is deleted, so the test can see the self-deletion
    // without touching freed memory. Self-delete suits only a control made with new, as here.
    QPointer<CEditEx> control = new CEditEx;
    control->SetSelfDelete(TRUE);
    ASSERT_TRUE(control->SubclassWindow(edit));
    EXPECT_EQ(CEditEx::FromWindow(edit), control.data());
    EXPECT_EQ(CTRVComboBoxEx::FromWindow(edit), nullptr);
    EXPECT_FALSE(CEditEx().SubclassWindow(edit));  // one control per widget
    delete edit;
    EXPECT_TRUE(control.isNull());

    // Without self-delete the control outlives its widget, detached.
    auto* second = new QLineEdit;
    // This control lives on the stack, so it must not delete itself; it only lets go of the
    // widget, and GetWidget returns null.
    CEditEx kept;
    ASSERT_TRUE(kept.SubclassWindow(second));
    delete second;
    EXPECT_EQ(kept.GetWidget(), nullptr);

    UserMessageRecorder dialog;
    EXPECT_FALSE(CEditEx().SubclassDlgItem(999, &dialog));
}

TEST(AttachedControls, ADetachedControlNoLongerSeesItsWidget)
{
    NumericDialog d;
    d.control.SetStepFlag(TRUE);
    ComboDialog c(true);
    CTRVComboBoxEx& combo = c.control;
    EXPECT_EQ(d.control.UnsubclassWindow(), d.edit);
    EXPECT_EQ(combo.UnsubclassWindow(), c.combo);
    EXPECT_EQ(CEditEx::FromWindow(d.edit), nullptr);
    EXPECT_EQ(CTRVComboBoxEx::FromWindow(c.combo), nullptr);
    // Messages from before the detaching, such as the questions about the frame, must not count
    // below.
    d.owner.Clear();
    c.owner.Clear();

    // The edit types a comma as a comma, steps nothing, and nobody hears of the change.
    d.ShowAndActivate();
    d.Focus(d.edit);
    testing_ui::TypeText(d.edit, QStringLiteral("1,5"));
    testing_ui::KeyClick(d.edit, VK_UP);
    d.Focus(d.after);
    testing_ui::DeliverPosted();
    EXPECT_EQ(d.edit->text(), QStringLiteral("1,5"));
    EXPECT_FALSE(d.control.GetChanged());
    // The list is empty of any message, so a detached control also no longer asks its owner about
    // errors and warnings when the edit is painted.
    EXPECT_TRUE(d.owner.Messages().empty());
    EXPECT_EQ(testing_ui::PixelAt(d.edit, 1, 1), testing_ui::PixelAt(d.before, 1, 1));  // no frame of ours

    // The combo box's choices and edits no longer reach the control.
    testing_ui::ShowAndActivate(&c.owner);
    emit c.combo->activated(1);
    QTest::keyClicks(c.combo->lineEdit(), QStringLiteral("7"));
    QTest::mouseRelease(c.combo, Qt::LeftButton, {}, QPoint(5, 5));
    testing_ui::DeliverPosted();
    EXPECT_FALSE(combo.GetChanged());
    EXPECT_TRUE(c.owner.Messages().empty());
}

TEST(AttachedControls, AWidgetOutlivesItsDeletedControl)
{
    NumericDialog d;
    {
        // The end of this block destroys the control while its edit lives on. The step flag is set
        // so that a leftover connection would show as a stepped 2,5 or a swapped comma.
        CEditEx shortLived;
        ASSERT_TRUE(shortLived.SubclassWindow(d.before));
        shortLived.SetStepFlag(TRUE);
    }
    EXPECT_EQ(CEditEx::FromWindow(d.before), nullptr);
    d.Focus(d.before);
    testing_ui::TypeText(d.before, QStringLiteral("2,5"));
    testing_ui::KeyClick(d.before, VK_UP);
    d.Focus(d.after);
    testing_ui::DeliverPosted();
    EXPECT_EQ(d.before->text(), QStringLiteral("2,5"));
    EXPECT_TRUE(d.owner.MessagesOf(WM_TRV_VALUECHANGED).empty());
}

}  // namespace
