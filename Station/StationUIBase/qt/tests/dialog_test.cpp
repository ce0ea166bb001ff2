// The dialog base and the edit hook on real widgets: which line edits the hook turns into
// CEditEx and what they then do, centring, control colours, and a dialog that keeps its values
// in profile entries across two openings.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include "Station/StationUIBase/INIData.h"
#include "Station/StationUIBase/INIDataExchange.h"
#include "Station/StationUIBase/TextDecimals.h"
#include "Station/StationUIBase/qt/EditEx.h"
#include "Station/StationUIBase/qt/EditHook.h"
#include "Station/StationUIBase/qt/UniDialog.h"
#include "Station/StationUIBase/qt/tests/HookedWidgets.h"
#include "platform/ui/qt/ControlIds.h"
#include "platform/win32/Keys.h"
#include "testing/ui/UiTesting.h"

namespace {

// Removes the module's hook after each test.
class EditHookTest : public testing::Test {
protected:
    // Runs after the test body even when an assertion ends it early, so a hook never reaches the
    // next test.
    ~EditHookTest() override { RemoveEditHook(); }
};

TEST_F(EditHookTest, APlainLineEditBehavesAsTheNumericEdit)
{
    // The argument decides whether hooked edits treat Return as Tab: 1 here, 0 in the tests below,
    // where GetReturnAsTab is false.
    InstallEditHook(1);
    QDialog dialog;
    auto* layout = new QVBoxLayout(&dialog);
    auto* first = new QLineEdit(&dialog);
    auto* second = new QLineEdit(&dialog);
    layout->addWidget(first);
    layout->addWidget(second);
    ASSERT_TRUE(testing_ui::ShowAndActivate(&dialog));

    CEditEx* control = CEditEx::FromWindow(first);
    ASSERT_NE(nullptr, control);
    // The control was made by the hook and no test variable owns it, so it has to delete itself
    // along with its widget.
    EXPECT_TRUE(control->GetSelfDelete());
    EXPECT_TRUE(control->GetReturnAsTab());
    first->setFocus();
    // Lets the focus change settle before keys are sent.
    testing_ui::DeliverPosted();
    testing_ui::TypeText(first, QStringLiteral("2,5"));
    EXPECT_EQ(QStringLiteral("2.5"), first->text()) << "a comma types a point";
    testing_ui::SaveScreenshot(&dialog, QStringLiteral("hooked-edit"));
    testing_ui::KeyClick(first, VK_RETURN);
    testing_ui::DeliverPosted();
    EXPECT_TRUE(second->hasFocus()) << "Return moves the focus on";
}

// Goes through the edits the hook must tell apart: in a plain combo box, in a combo box subclass,
// with a control already attached, of a subclass of QLineEdit, and without a parent. Only the one
// in the combo box subclass gets a new control.
TEST_F(EditHookTest, OnlyPlainEditsWithoutAControlAreHooked)
{
    InstallEditHook(0);
    QDialog dialog;
    auto* layout = new QVBoxLayout(&dialog);
    auto* plainCombo = new QComboBox(&dialog);
    plainCombo->setEditable(true);
    auto* ownCombo = new OwnComboBox(&dialog);
    ownCombo->setEditable(true);
    auto* attached = new QLineEdit(&dialog);
    CEditEx own;
    // Attached before the dialog is shown, so the hook meets an edit that already has its control.
    ASSERT_TRUE(own.SubclassWindow(attached));
    auto* derived = new OwnLineEdit(&dialog);
    for (QWidget* w : {static_cast<QWidget*>(plainCombo), static_cast<QWidget*>(ownCombo),
                       static_cast<QWidget*>(attached), static_cast<QWidget*>(derived)})
        layout->addWidget(w);
    auto* orphan = new QLineEdit;  // no parent
    // Without a parent nobody else deletes this edit, so the test owns it.
    std::unique_ptr<QLineEdit> orphanOwner(orphan);
    // This edit is never shown, so it is polished by hand; otherwise the hook would have had no
    // chance to act and the check below would prove nothing.
    orphan->ensurePolished();
    ASSERT_TRUE(testing_ui::ShowAndActivate(&dialog));

    EXPECT_EQ(nullptr, CEditEx::FromWindow(plainCombo->lineEdit())) << "the edit part of a combo box stays plain";
    CEditEx* hooked = CEditEx::FromWindow(ownCombo->lineEdit());
    ASSERT_NE(nullptr, hooked) << "the edit of a combo box subclass is hooked";
    EXPECT_FALSE(hooked->GetReturnAsTab());
    EXPECT_EQ(&own, CEditEx::FromWindow(attached)) << "an edit with a control keeps its own";
    EXPECT_EQ(nullptr, CEditEx::FromWindow(derived)) << "a QLineEdit subclass is someone else's";
    EXPECT_EQ(nullptr, CEditEx::FromWindow(orphan));
    testing_ui::SaveScreenshot(&dialog, QStringLiteral("hook-choices"));
}

TEST_F(EditHookTest, RemovingTheHookLeavesNewEditsPlainAndDialogsTakeTheirControlsAlong)
{
    InstallEditHook(0);
    // On the heap, so the test can delete it and look at the control afterwards.
    auto* dialog = new QDialog;
    auto* edit = new QLineEdit(dialog);
    edit->ensurePolished();
    // A QPointer turns null when its object is destroyed, which makes the deletion visible without
    // touching freed memory.
    QPointer<CEditEx> control = CEditEx::FromWindow(edit);
    ASSERT_FALSE(control.isNull());
    delete dialog;
    EXPECT_TRUE(control.isNull()) << "the hooked control goes with its widget";

    RemoveEditHook();
    QDialog later;
    auto* plain = new QLineEdit(&later);
    plain->ensurePolished();
    EXPECT_EQ(nullptr, CEditEx::FromWindow(plain));
    RemoveEditHook();  // twice is harmless
}

// A dialog with an edit, a check box and a list in a form, parented to `parent`.
class SampleDialog : public CUniDialog {
public:
    // The children are parented to the dialog, which deletes them; the public pointers only give
    // the tests access. The ids are set so that derived classes can name the controls in their
    // data exchange.
    explicit SampleDialog(QWidget* parent = nullptr) : CUniDialog(300, parent)
    {
        auto* form = new QFormLayout(this);
        edit = new QLineEdit(this);
        check = new QCheckBox(QStringLiteral("Remember"), this);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        form->addRow(QStringLiteral("Name:"), edit);
        form->addRow(check);
        form->addRow(buttons);
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        ok = buttons->button(QDialogButtonBox::Ok);
        ui::SetDlgCtrlID(edit, 1001);
        ui::SetDlgCtrlID(check, 1002);
        ui::SetDlgCtrlID(ok, IDOK);
        setWindowTitle(QStringLiteral("Sample"));
    }

    QLineEdit* edit;
    QCheckBox* check;
    QPushButton* ok;
};

// Gives edits a yellow brush and leaves the other kinds to the base class, while recording each
// kind it was asked about.
class YellowEdits : public SampleDialog {
public:
    using SampleDialog::SampleDialog;
    QBrush OnCtlColor(QPalette& palette, QWidget* control, UINT nCtlColor) override
    {
        seen.push_back(nCtlColor);
        if (nCtlColor == CTLCOLOR_EDIT)
            return QBrush(Qt::yellow);
        return CUniDialog::OnCtlColor(palette, control, nCtlColor);
    }
    std::vector<UINT> seen;
};

TEST(UniDialogTest, OpensCentredOnItsParent)
{
    QWidget parent;
    parent.setWindowTitle(QStringLiteral("Parent"));
    parent.setGeometry(120, 90, 700, 500);
    ASSERT_TRUE(testing_ui::ShowAndActivate(&parent));
    SampleDialog dialog(&parent);
    ASSERT_TRUE(testing_ui::ShowAndActivate(&dialog));
    // Frame rectangles are compared, title bar included. Centres have whole coordinates, so an odd
    // difference in size may put them one pixel apart; hence the tolerance of 1.
    const QPoint offset = dialog.frameGeometry().center() - parent.frameGeometry().center();
    EXPECT_LE(std::abs(offset.x()), 1) << offset.x();
    EXPECT_LE(std::abs(offset.y()), 1) << offset.y();
    testing_ui::SaveScreenshot(&dialog, QStringLiteral("centred-dialog"));

    // Without a parent the dialog is centred on the available area of its screen.
    SampleDialog alone;
    ASSERT_TRUE(testing_ui::ShowAndActivate(&alone));
    const QRect screen = alone.screen()->availableGeometry();
    const QPoint off = alone.frameGeometry().center() - screen.center();
    EXPECT_LE(std::abs(off.x()), 1);
    EXPECT_LE(std::abs(off.y()), 1);
}

TEST(UniDialogTest, ADerivedControlColourPaintsTheEdit)
{
    YellowEdits dialog;
    ASSERT_TRUE(testing_ui::ShowAndActivate(&dialog));
    testing_ui::DeliverPosted();
    // Six pixels from the right end at half height lies inside the edit's border, and the empty
    // edit has no text there.
    EXPECT_EQ(RGB(255, 255, 0), testing_ui::PixelAt(dialog.edit, dialog.edit->width() - 6, dialog.edit->height() / 2));
    EXPECT_NE(RGB(255, 255, 0), testing_ui::PixelAt(&dialog, 2, 2)) << "the dialog keeps its own colour";
    EXPECT_NE(std::find(dialog.seen.begin(), dialog.seen.end(), UINT{CTLCOLOR_BTN}), dialog.seen.end());
    EXPECT_NE(std::find(dialog.seen.begin(), dialog.seen.end(), UINT{CTLCOLOR_STATIC}), dialog.seen.end());
    testing_ui::SaveScreenshot(&dialog, QStringLiteral("yellow-edit"));

    // A palette change colours the controls again.
    dialog.seen.clear();
    QPalette changed = dialog.palette();
    changed.setColor(QPalette::Window, QColor(200, 220, 255));
    dialog.setPalette(changed);
    EXPECT_NE(std::find(dialog.seen.begin(), dialog.seen.end(), UINT{CTLCOLOR_EDIT}), dialog.seen.end());
    EXPECT_EQ(RGB(255, 255, 0), testing_ui::PixelAt(dialog.edit, dialog.edit->width() - 6, dialog.edit->height() / 2));
}

// A dialog that keeps its values in profile entries.
class LastValuesDialog : public SampleDialog {
public:
    // Reads the stored width before the base class exchanges any data; the member order below
    // makes this possible.
    LastValuesDialog() : m_width(m_widthEntry.GetDouble())
    {
        widthEdit = new QLineEdit(this);
        ui::SetDlgCtrlID(widthEdit, 1003);
        // Row 2 held the button box, so the new row goes between the check box and the buttons.
        static_cast<QFormLayout*>(layout())->insertRow(2, QStringLiteral("Width:"), widthEdit);
    }

    // The same calls fill the controls and read them back; the direction comes from pDX. Name and
    // flag are exchanged with their profile entries directly, while the width passes through a
    // double and is shown with two decimals.
    void DoDataExchange(CDataExchange* pDX) override
    {
        DDX_INIData(pDX, 1001, m_name);
        DDX_INIData(pDX, 1002, m_flag);
        DDX_TextDecimals(pDX, 1003, m_width, 2);
    }
    void OnOK() override
    {
        // The base class goes first: it brings the edit's value into m_width and sets the result.
        // The width is stored only when the dialog was really accepted.
        CUniDialog::OnOK();
        if (result() == IDOK)
            m_widthEntry.SetDouble(m_width);
    }

    QLineEdit* widthEdit;

private:
    // Section, key and the default used while nothing is stored.
    CINIData m_name{"Last", "Name", ""};
    CINIData m_flag{"Last", "Flag", "0"};
    CINIData m_widthEntry{"Last", "Width", "0"};
    // Must stay declared after m_widthEntry: members are initialized in order of declaration, and
    // the constructor reads this value from that entry.
    double m_width;
};

// The first dialog is closed with OK and destroyed before the second is built, so the values can
// come back only through the profile entries. The first checks expect the defaults, so the entries
// must not have been stored earlier in the run.
TEST(UniDialogTest, ValuesComeBackWhenTheDialogOpensAgain)
{
    {
        LastValuesDialog first;
        ASSERT_TRUE(testing_ui::ShowAndActivate(&first));
        EXPECT_EQ(QString(), first.edit->text());
        EXPECT_EQ(QStringLiteral("0.00"), first.widthEdit->text());
        testing_ui::SaveScreenshot(&first, QStringLiteral("last-values-empty"));
        first.edit->setFocus();
        testing_ui::TypeText(first.edit, QStringLiteral("Rose"));
        // Clicks 8 pixels from the left, on the box itself, since the middle of a wide check box
        // may lie beyond its label.
        QTest::mouseClick(first.check, Qt::LeftButton, Qt::NoModifier, QPoint(8, first.check->height() / 2));
        // Selected so that the typed number replaces 0.00 instead of being added to it.
        first.widthEdit->selectAll();
        testing_ui::TypeText(first.widthEdit, QStringLiteral("2.5"));
        testing_ui::SaveScreenshot(&first, QStringLiteral("last-values-typed"));
        QTest::mouseClick(first.ok, Qt::LeftButton);
        EXPECT_EQ(IDOK, first.result());
        EXPECT_FALSE(first.isVisible());
    }
    LastValuesDialog second;
    ASSERT_TRUE(testing_ui::ShowAndActivate(&second));
    EXPECT_EQ(QStringLiteral("Rose"), second.edit->text());
    EXPECT_TRUE(second.check->isChecked());
    // Typed as 2.5, stored as a number and shown again with two decimals.
    EXPECT_EQ(QStringLiteral("2.50"), second.widthEdit->text());
    testing_ui::SaveScreenshot(&second, QStringLiteral("last-values-reopened"));
}

}  // namespace

