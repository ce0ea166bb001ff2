// The Qt side of the window interface and of the presenter: class names, check states and list
// operations of adapted widgets, handles that go with their widgets, dialog units, and a dialog
// logic without Qt run on a registered template.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/DataExchange.h"
#include "platform/ui/DialogPresenter.h"
#include "platform/ui/qt/ControlIds.h"
#include "platform/ui/qt/LogicDialog.h"
#include "platform/ui/qt/QtWindow.h"
#include "testing/ScriptedMessageBoxes.h"
#include "testing/ui/UiTesting.h"

namespace {

TEST(QtWindowTest, ClassNamesFollowTheWin32Table)
{
    QDialog dialog;
    struct Case {
        QWidget* widget;
        const char* name;
    } cases[] = {
        {new QPushButton(&dialog), "Button"},
        {new QCheckBox(&dialog), "Button"},
        {new QRadioButton(&dialog), "Button"},
        {new QGroupBox(&dialog), "Button"},
        {new QLineEdit(&dialog), "Edit"},
        {new QPlainTextEdit(&dialog), "Edit"},
        {new QComboBox(&dialog), "ComboBox"},
        {new QLabel(&dialog), "Static"},
        {new QListWidget(&dialog), "ListBox"},
        {new QTreeWidget(&dialog), "SysListView32"},
        {&dialog, "#32770"},
        {new QWidget(&dialog), "QWidget"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(c.name, ui::QtWindow::Of(c.widget)->ClassName()) << c.name;
}

TEST(QtWindowTest, ChecksListsAndReportCells)
{
    QDialog dialog;
    auto* two = new QCheckBox(&dialog);
    auto* three = new QCheckBox(&dialog);
    three->setTristate(true);
    struct Case {
        QCheckBox* box;
        int set;
        int got;
    } cases[] = {{two, 0, 0}, {two, 1, 1}, {two, 2, 1}, {two, 7, 1}, {three, 2, 2}, {three, 1, 1}, {three, 0, 0}};
    // A two-state box reads back 1 for any nonzero value tried here, so 2 and 7 both give 1; only
    // the tristate box keeps 2.
    for (const Case& c : cases) {
        ui::QtWindow::Of(c.box)->SetCheck(c.set);
        EXPECT_EQ(c.got, ui::QtWindow::Of(c.box)->GetCheck()) << c.set;
    }

    auto* combo = new QComboBox(&dialog);
    ui::Window* w = ui::QtWindow::Of(combo);
    EXPECT_EQ(0, w->AddString("Beta"));
    // Inserting in front moves "Beta" to index 1, which is why "gamma" is appended at 2.
    EXPECT_EQ(0, w->InsertString(0, "Alpha"));
    EXPECT_EQ(2, w->AddString("gamma"));
    // A start of -1 searches from the first entry. The match ignores case but needs the whole
    // text, so "Gam" is a miss below.
    EXPECT_EQ(2, w->FindStringExact(-1, "GAMMA"));
    // The search begins after the given index: from 0 it passes 1 and 2, then comes back to 0.
    EXPECT_EQ(0, w->FindStringExact(0, "alpha")) << "the search wraps";
    EXPECT_EQ(-1, w->FindStringExact(-1, "Gam"));
    EXPECT_EQ(1, w->SetCurSel(1));
    EXPECT_STREQ("Beta", w->Text());
    // An index out of range returns -1 and also clears the selection made just before.
    EXPECT_EQ(-1, w->SetCurSel(9));
    EXPECT_EQ(-1, w->GetCurSel());
    EXPECT_STREQ("gamma", w->GetLBText(2));
    w->ResetContent();
    EXPECT_EQ(0, w->GetCount());

    auto* report = new QTreeWidget(&dialog);
    ui::Window* r = ui::QtWindow::Of(report);
    EXPECT_EQ(0, r->InsertColumn(0, "Name", 80));
    EXPECT_EQ(0, r->InsertItem(0, "first"));
    EXPECT_EQ(1, r->InsertColumn(1, "Size", 50));
    EXPECT_TRUE(r->SetItemText(0, 1, "12"));
    // "first" moves from column 0 to 1 and "12" from 1 to 2; the new column 0 takes the front.
    EXPECT_EQ(0, r->InsertColumn(0, "Mark", 20)) << "a column in front moves the cells right";
    EXPECT_STREQ("first", r->GetItemText(0, 1));
    EXPECT_STREQ("12", r->GetItemText(0, 2));
    // Only row 0 exists. Writing to row 3 is refused and creates no row, as the count of 1
    // confirms.
    EXPECT_FALSE(r->SetItemText(3, 0, "x"));
    EXPECT_EQ(1, r->GetItemCount());

    auto* edit = new QLineEdit(&dialog);
    // C3 A9 is the UTF-8 form of U+00E9, while FF can never occur in UTF-8 and becomes U+FFFD.
    ui::QtWindow::Of(edit)->SetText("caf\xC3\xA9 \xFF");
    EXPECT_EQ(QStringLiteral("caf\u00E9 \uFFFD"), edit->text()) << "UTF-8 in, replacement for broken bytes";
}

TEST(QtWindowTest, HandlesGoWithTheirWidgets)
{
    auto* dialog = new QDialog;
    auto* edit = new QLineEdit(dialog);
    ui::SetDlgCtrlID(edit, 1001);
    const HWND handle = ui::HandleOf(edit);
    ASSERT_NE(nullptr, handle);
    EXPECT_EQ(handle, ui::HandleOf(edit));
    EXPECT_EQ(edit, ui::QtWindow::WidgetOf(handle));
    EXPECT_EQ(ui::QtWindow::Of(edit), ui::QtWindow::Of(dialog)->Item(1001));
    EXPECT_EQ(ui::QtWindow::Of(dialog), ui::QtWindow::Of(edit)->Parent());
    EXPECT_EQ(nullptr, ui::QtWindow::Of(dialog)->Item(5));
    // The dialog deletes its child edit too, so both pointers dangle from here on. The handle is a
    // plain value and may still be looked up; it must now miss.
    delete dialog;
    EXPECT_EQ(nullptr, ui::WindowOf(handle));
    EXPECT_EQ(nullptr, ui::QtWindow::WidgetOf(handle));
}

TEST(QtWindowTest, TheActiveWindowIsTheActiveDialog)
{
    QDialog dialog;
    dialog.resize(200, 100);
    ASSERT_TRUE(testing_ui::ShowAndActivate(&dialog));
    EXPECT_EQ(ui::HandleOf(&dialog), GetActiveWindow());
}

TEST(QtWindowTest, DialogUnitsScaleWithTheFont)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    // A size in pixels keeps the metrics independent of the screen's resolution.
    font.setPixelSize(12);
    const QFontMetrics metrics(font);
    // The text has 52 letters, so dividing by 26 gives twice the average width, and adding 1
    // before halving rounds it. An advance of 364 gives 14, then 15 / 2 = 7.
    const int baseX = (metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) / 26 + 1) / 2;
    const int baseY = metrics.height();
    // Four horizontal units make one baseX and eight vertical units one baseY, multiplied before
    // the division truncates. With a baseX of 7, the width 227 becomes 1589 / 4 = 397.
    const QRect pixels = ui::MapDialogRect(font, QRect(8, 16, 227, 145));
    EXPECT_EQ(8 * baseX / 4, pixels.x());
    EXPECT_EQ(16 * baseY / 8, pixels.y());
    EXPECT_EQ(227 * baseX / 4, pixels.width());
    EXPECT_EQ(145 * baseY / 8, pixels.height());
    font.setPixelSize(24);
    EXPECT_GT(ui::MapDialogRect(font, QRect(0, 0, 227, 145)).width(), pixels.width());
}

// A dialog logic without Qt: an edit (1001), a check box (1002), a number edit (1003) that must
// hold 1.5 to 9.5.
class NameLogic : public ui::DialogLogic {
public:
    // Runs in both directions: it fills the controls when the dialog starts and reads them back on
    // OK. A failed range check ends the pass before the counter, so saves counts only complete
    // save passes.
    void DoDataExchange(CDataExchange* pDX) override
    {
        DDX_Text(pDX, 1001, name);
        DDX_Check(pDX, 1002, flag);
        DDX_Text(pDX, 1003, size);
        // Must directly follow the exchange of 1003, because a failed check puts the focus on the
        // control exchanged last.
        DDV_MinMaxDouble(pDX, size, 1.5, 9.5);
        if (pDX->m_bSaveAndValidate)
            ++saves;
    }
    // Records each notification in order of arrival, so that a test can look for id and code pairs
    // after the dialog has closed.
    BOOL OnCommand(ui::DialogContext&, int id, int code) override
    {
        commands.push_back({id, code});
        return TRUE;
    }
    CString name;
    int flag = 0;
    double size = 2.0;
    int saves = 0;
    std::vector<std::pair<int, int>> commands;
};

void BuildNameTemplate(QDialog* dialog)
{
    dialog->setWindowTitle(QStringLiteral("Name"));
    auto* layout = new QVBoxLayout(dialog);
    auto* edit = new QLineEdit(dialog);
    auto* check = new QCheckBox(QStringLiteral("Flag"), dialog);
    auto* size = new QLineEdit(dialog);
    auto* ok = new QPushButton(QStringLiteral("OK"), dialog);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), dialog);
    // The casts give the braced list a single element type, without which the loop could not
    // deduce it.
    for (QWidget* w : {static_cast<QWidget*>(edit), static_cast<QWidget*>(check), static_cast<QWidget*>(size),
                       static_cast<QWidget*>(ok), static_cast<QWidget*>(cancel)})
        layout->addWidget(w);
    // These ids are the only link between the widgets and NameLogic; they must agree with the
    // numbers in its DoDataExchange.
    ui::SetDlgCtrlID(edit, 1001);
    ui::SetDlgCtrlID(check, 1002);
    ui::SetDlgCtrlID(size, 1003);
    ui::SetDlgCtrlID(ok, IDOK);
    ui::SetDlgCtrlID(cancel, IDCANCEL);
}

// Installs the Qt presenter for the length of one test and puts the previous one back afterwards,
// so that other tests in the process keep theirs.
class PresenterTest : public testing::Test {
protected:
    PresenterTest() : previous_(ui::InstallQtDialogPresenter())
    {
        ui::RegisterDialogTemplate("TEST", 200, &BuildNameTemplate);
    }
    ~PresenterTest() override { ui::SetDialogPresenter(std::move(previous_)); }

    static QWidget* Item(QWidget* dialog, int id) { return ui::GetDlgItem(dialog, id); }

private:
    ui::DialogPresenter previous_;
};

TEST_F(PresenterTest, ALogicWithoutQtRunsOnItsTemplate)
{
    QWidget owner;
    owner.setGeometry(100, 100, 640, 480);
    ASSERT_TRUE(testing_ui::ShowAndActivate(&owner));
    NameLogic logic;
    // Set up before DoModal, which does not return until the dialog ends; the function runs while
    // the dialog is open and has to close it.
    testing_ui::WhenModal([&](QWidget* dialog) {
        ASSERT_TRUE(testing_ui::ShowAndActivate(dialog));
        auto* edit = static_cast<QLineEdit*>(Item(dialog, 1001));
        EXPECT_EQ(QStringLiteral("2"), static_cast<QLineEdit*>(Item(dialog, 1003))->text()) << "loaded at start";
        // Halving odd sizes can shift a centre by a pixel, hence the small tolerance.
        const QPoint offset = dialog->frameGeometry().center() - owner.frameGeometry().center();
        EXPECT_LE(offset.manhattanLength(), 2) << "centred on its owner";
        edit->setFocus();
        testing_ui::TypeText(edit, QStringLiteral("abc"));
        // Taking the focus away from the edit is what produces the EN_KILLFOCUS expected below.
        Item(dialog, 1002)->setFocus();
        // Clicks near the left edge, where the check mark is; the layout can stretch the widget
        // well beyond its label.
        QTest::mouseClick(Item(dialog, 1002), Qt::LeftButton, Qt::NoModifier, QPoint(8, 8));
        testing_ui::SaveScreenshot(dialog, QStringLiteral("logic-dialog"));
        QTest::mouseClick(Item(dialog, IDOK), Qt::LeftButton);
    });
    EXPECT_EQ(IDOK, ui::DoModal("TEST", 200, logic, ui::HandleOf(&owner)));
    EXPECT_EQ("abc", logic.name);
    EXPECT_EQ(1, logic.flag);
    // The load at the start is not counted, so one OK makes exactly one save.
    EXPECT_EQ(1, logic.saves);
    const auto has = [&](int id, int code) {
        return std::find(logic.commands.begin(), logic.commands.end(), std::make_pair(id, code)) != logic.commands.end();
    };
    EXPECT_TRUE(has(1001, EN_CHANGE));
    EXPECT_TRUE(has(1001, EN_KILLFOCUS));
    EXPECT_TRUE(has(1002, BN_CLICKED));
    EXPECT_FALSE(has(IDOK, BN_CLICKED)) << "OK goes to OnOK";
}

TEST_F(PresenterTest, ARangeFailureKeepsTheDialogOpenOnTheControl)
{
    testing_support::ScriptedMessageBoxes boxes;
    // The answer has to be queued beforehand, because the failed check raises its message box
    // inside the click on OK.
    boxes.Answer(IDOK);
    NameLogic logic;
    bool stayed = false;
    bool focused = false;
    testing_ui::WhenModal([&](QWidget* dialog) {
        auto* size = static_cast<QLineEdit*>(Item(dialog, 1003));
        size->setText(QStringLiteral("12"));
        QTest::mouseClick(Item(dialog, IDOK), Qt::LeftButton);
        // Both states are copied into locals that outlive the dialog, since it is gone once
        // DoModal returns.
        stayed = dialog->isVisible();
        focused = dialog->focusWidget() == size;
        testing_ui::SaveScreenshot(dialog, QStringLiteral("logic-dialog-range"));
        // The rejected OK left the dialog open, so Escape ends it and DoModal returns IDCANCEL.
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    EXPECT_EQ(IDCANCEL, ui::DoModal("TEST", 200, logic, nullptr));
    EXPECT_TRUE(stayed);
    EXPECT_TRUE(focused);
    ASSERT_EQ(1u, boxes.Boxes().size());
    EXPECT_EQ("Please enter a number between 1.5 and 9.5.", boxes.Boxes()[0].text);
    EXPECT_EQ(0, logic.saves) << "the exchange ended at the failed check";
}

TEST_F(PresenterTest, AnUnregisteredTemplateShowsNothing)
{
    NameLogic logic;
    // The fixture registers "TEST" with 200 only, so the name alone does not find a template for
    // 201.
    EXPECT_EQ(-1, ui::DoModal("TEST", 201, logic, nullptr));
    EXPECT_EQ(nullptr, QApplication::activeModalWidget());
}

}  // namespace
