/*
 * Tests a report list control that is attached to a QTreeWidget and adds in-place cell editing and
 * its own text drawing. Each ListDialog builds a fresh page whose owner window records the
 * messages the control sends. A test opens an edit through EditCell, a click or a key, ends it by
 * a key or a loss of focus, and calls Settle before it checks the cells, the edit record and the
 * messages. The drawing tests compare pixels with a reference that is worked out independently in
 * this file.
 */
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QTest>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "Station/StationUIBase/qt/ListCtrlEx.h"
#include "Station/StationUIBase/qt/detail/TextCut.h"
#include "platform/ui/qt/ControlIds.h"
#include "platform/win32/Keys.h"
#include "testing/ui/UiTesting.h"

namespace {

using testing_ui::UserMessageRecorder;

constexpr int kListId = 2000;

// A setup page with a three-column list of three rows and a button to take the focus away.
struct ListDialog {
    // The set-up uses EXPECT rather than ASSERT because a fatal assertion needs to return from its
    // function, which GoogleTest does not support in a constructor.
    explicit ListDialog(LONG alignment = 0, BOOL editable = TRUE) : control(alignment, editable)
    {
        owner.resize(360, 200);
        auto* layout = new QVBoxLayout(&owner);
        list = new QTreeWidget(&owner);
        list->setHeaderLabels({QStringLiteral("Device"), QStringLiteral("Port"), QStringLiteral("Speed")});
        const char* rows[3][3] = {{"Engraver", "COM1", "9600"}, {"Exposer", "COM2", "19200"}, {"Scanner", "LPT1", "1"}};
        for (const auto& row : rows) {
            auto* item = new QTreeWidgetItem;
            for (int c = 0; c < 3; ++c)
                item->setText(c, QString::fromUtf8(row[c]));
            list->addTopLevelItem(item);
        }
        // The fixed width of 100 is what CellCentre and the pixel tests count on: column 2 covers
        // x from 200 to 299.
        for (int c = 0; c < 3; ++c)
            list->setColumnWidth(c, 100);
        other = new QLineEdit(&owner);
        layout->addWidget(list);
        layout->addWidget(other);
        // The id has to be set before the next line, which finds the list under the owner by that
        // id.
        ui::SetDlgCtrlID(list, kListId);
        EXPECT_TRUE(control.SubclassDlgItem(kListId, &owner));
        EXPECT_TRUE(testing_ui::ShowAndActivate(&owner));
        list->setFocus();
    }
    // Gives viewport coordinates for a list that is not scrolled sideways and still has its 100
    // pixel columns: column 1 has its centre at x = 150.
    QPoint CellCentre(int row, int column) const
    {
        const QRect r = list->visualItemRect(list->topLevelItem(row));
        return QPoint(column * 100 + 50, r.center().y());
    }
    // An edit that has ended may still exist as a child for a while with its "closing" property
    // set. Skipping it makes the result the edit that is really open, or null.
    QLineEdit* OpenEdit() const
    {
        for (QLineEdit* e : list->viewport()->findChildren<QLineEdit*>()) {
            if (ui::GetDlgCtrlID(e) == LIST_EDIT_ID && !e->property("closing").toBool())
                return e;
        }
        return nullptr;
    }
    QString Cell(int row, int column) const { return list->topLevelItem(row)->text(column); }
    void Settle() const { testing_ui::DeliverPosted(); }

    // The owner is declared before the control, so the control is destroyed first, while the list,
    // a child of the owner, still exists.
    UserMessageRecorder owner;
    QTreeWidget* list;
    QLineEdit* other;
    CListCtrlEx control;
};

TEST(ReportList, SelectionAndColumns)
{
    ListDialog d;
    EXPECT_EQ(d.control.GetColumnCount(), 3);
    // Rows count from 0, and -1 stands for no selection.
    EXPECT_EQ(d.control.GetSelectedItem(), -1);
    d.list->topLevelItem(2)->setSelected(true);
    EXPECT_EQ(d.control.GetSelectedItem(), 2);
}

TEST(ReportList, EditCellOpensAnEditOverTheCell)
{
    ListDialog d;
    QWidget* edit = d.control.EditCell(1, 2);
    ASSERT_NE(edit, nullptr);
    auto* line = qobject_cast<QLineEdit*>(edit);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(ui::GetDlgCtrlID(edit), LIST_EDIT_ID);
    EXPECT_EQ(edit->parentWidget(), d.list->viewport());
    // Two columns of 100 pixels lie to the left of column 2.
    EXPECT_EQ(edit->geometry().left(), 200);
    EXPECT_EQ(edit->geometry().width(), d.list->columnWidth(2));
    EXPECT_EQ(line->text(), QStringLiteral("19200"));
    // The whole text is selected, so the first key typed replaces it. The tests that type into an
    // edit depend on this.
    EXPECT_EQ(line->selectedText(), QStringLiteral("19200"));
    EXPECT_TRUE(edit->hasFocus());
    EXPECT_EQ(d.control.GetEditRecord().nRow, 1);
    EXPECT_EQ(d.control.GetEditRecord().nColumn, 2);
    EXPECT_STREQ(d.control.GetEditRecord().szText, "19200");
    testing_ui::SaveScreenshot(&d.owner, QStringLiteral("list_open_cell_edit"));
}

TEST(ReportList, EditCellRefusesCellsOutsideTheList)
{
    ListDialog d;
    // Covers one below the first and one past the last index in both directions, as valid rows and
    // columns are 0 to 2, and a pair far outside.
    const struct {
        int row, column;
    } cases[] = {{-1, 0}, {3, 0}, {0, -1}, {0, 3}, {100000, 100000}};
    for (const auto& c : cases) {
        EXPECT_EQ(d.control.EditCell(c.row, c.column), nullptr) << c.row << "," << c.column;
        EXPECT_EQ(d.OpenEdit(), nullptr);
    }
    // A control created as not editable refuses even a cell that exists.
    ListDialog off(0, FALSE);
    EXPECT_EQ(off.control.EditCell(0, 0), nullptr);
}

TEST(ReportList, LongCellTextsAreCutAtACharacterBoundary)
{
    ListDialog d;
    d.list->topLevelItem(0)->setText(1, QString(200, QChar(0x00E9)));  // 400 bytes
    ASSERT_NE(d.control.EditCell(0, 1), nullptr);
    // The 127 characters take 254 bytes. The record is decoded as UTF-8, so half a character at
    // its end would show up as a difference.
    EXPECT_EQ(QString::fromUtf8(d.control.GetEditRecord().szText), QString(127, QChar(0x00E9)));
}

struct ReturnCase {
    const char* name;
    int row, column;
    int nextRow, nextColumn;  // -1: no edit open afterwards
    bool movedOn;              // WM_LIST_MOVEDON with 1
    int rowsAfter;
};

// Return stores the text and goes to the next column, or from the last column to column 0 of the
// next row. On the last cell of the last row it appends an empty row and selects it, but opens no
// edit there.
TEST(ReportList, ReturnTakesTheTextAndMovesOn)
{
    const ReturnCase cases[] = {
        {"middle column", 0, 1, 0, 2, false, 3},
        {"last column of a middle row", 1, 2, 2, 0, true, 3},
        {"last cell of the last row", 2, 2, -1, -1, false, 4},
    };
    for (const ReturnCase& c : cases) {
        SCOPED_TRACE(c.name);
        ListDialog d;
        QWidget* edit = d.control.EditCell(c.row, c.column);
        ASSERT_NE(edit, nullptr);
        QTest::keyClicks(edit, QStringLiteral("X7"));
        testing_ui::KeyClick(edit, VK_RETURN);
        d.Settle();
        EXPECT_EQ(d.Cell(c.row, c.column), QStringLiteral("X7"));
        const auto newText = d.owner.MessagesOf(WM_LIST_NEWTEXT);
        ASSERT_EQ(newText.size(), 1u);
        EXPECT_EQ(newText[0].wParam, 1u);
        // Only the address is compared. By now the same record already describes the next cell if
        // an edit has been opened there.
        EXPECT_EQ(newText[0].lParam, reinterpret_cast<LPARAM>(&d.control.GetEditRecord()));
        const auto movedOn = d.owner.MessagesOf(WM_LIST_MOVEDON);
        // The moved-on message belongs to a change of row made by Return, so neither a step within
        // the row nor the appended row sends it.
        EXPECT_EQ(movedOn.size(), c.movedOn ? 1u : 0u);
        if (c.movedOn) {
            EXPECT_EQ(movedOn[0].wParam, 1u);
        }
        EXPECT_EQ(d.list->topLevelItemCount(), c.rowsAfter);
        QLineEdit* open = d.OpenEdit();
        if (c.nextRow < 0) {
            EXPECT_EQ(open, nullptr);
            EXPECT_TRUE(d.list->hasFocus());
            // The appended row has index 3, after the three rows the page starts with.
            EXPECT_EQ(d.control.GetSelectedItem(), 3);
            for (int col = 0; col < 3; ++col)
                EXPECT_TRUE(d.Cell(3, col).isEmpty());
        } else {
            ASSERT_NE(open, nullptr);
            EXPECT_EQ(d.control.GetEditRecord().nRow, c.nextRow);
            EXPECT_EQ(d.control.GetEditRecord().nColumn, c.nextColumn);
            EXPECT_TRUE(open->hasFocus());
        }
    }
}

// An arrow key ends the edit without taking the text: the record holds "Plotter", the cell keeps
// "Engraver" and no new-text message is sent. The moved-on message carries 0 here, against 1 after
// Return. The key itself goes on to the list.
TEST(ReportList, ArrowKeysLeaveEditingAndReachTheList)
{
    ListDialog d;
    d.list->setCurrentItem(d.list->topLevelItem(0));
    QWidget* edit = d.control.EditCell(0, 0);
    ASSERT_NE(edit, nullptr);
    QTest::keyClicks(edit, QStringLiteral("Plotter"));
    testing_ui::KeyClick(edit, VK_DOWN);
    d.Settle();
    const auto movedOn = d.owner.MessagesOf(WM_LIST_MOVEDON);
    ASSERT_EQ(movedOn.size(), 1u);
    EXPECT_EQ(movedOn[0].wParam, 0u);
    EXPECT_TRUE(d.owner.MessagesOf(WM_LIST_NEWTEXT).empty());
    EXPECT_STREQ(d.control.GetEditRecord().szText, "Plotter");
    EXPECT_EQ(d.Cell(0, 0), QStringLiteral("Engraver"));
    EXPECT_EQ(d.OpenEdit(), nullptr);
    EXPECT_TRUE(d.list->hasFocus());
    EXPECT_EQ(d.control.GetSelectedItem(), 1);  // the Down key moved the selection
}

TEST(ReportList, LosingTheFocusDropsTheTypedText)
{
    ListDialog d;
    // QPointer becomes null when the widget is destroyed, so the check after Settle proves that
    // the edit was deleted and not merely hidden.
    QPointer<QWidget> edit = d.control.EditCell(1, 1);
    ASSERT_FALSE(edit.isNull());
    QTest::keyClicks(edit, QStringLiteral("COM9"));
    d.other->setFocus();
    d.Settle();
    EXPECT_TRUE(edit.isNull());
    EXPECT_EQ(d.Cell(1, 1), QStringLiteral("COM2"));
    // Neither message is sent, so the owner never hears of an edit dropped this way.
    EXPECT_TRUE(d.owner.Messages().empty());
}

TEST(ReportList, ActivatingAnotherWindowDropsTheTypedText)
{
    ListDialog d;
    QPointer<QWidget> edit = d.control.EditCell(2, 0);
    ASSERT_FALSE(edit.isNull());
    QTest::keyClicks(edit, QStringLiteral("Plotter"));
    QWidget elsewhere;
    elsewhere.resize(120, 60);
    // The other window has to become active, not just visible, for the edit to lose the focus.
    ASSERT_TRUE(testing_ui::ShowAndActivate(&elsewhere));
    d.Settle();
    EXPECT_TRUE(edit.isNull());
    EXPECT_EQ(d.Cell(2, 0), QStringLiteral("Scanner"));
    EXPECT_TRUE(d.owner.Messages().empty());
    EXPECT_EQ(d.list->topLevelItemCount(), 3);
}

TEST(ReportList, ADetachedListEditsNothingAndDrawsAsItself)
{
    ListDialog d;
    // Row 1 is made current first because the clicks and the Right key below would open an edit on
    // a selected row if the control were still attached.
    d.list->setCurrentItem(d.list->topLevelItem(1));
    EXPECT_EQ(d.control.UnsubclassWindow(), d.list);
    QTest::mouseClick(d.list->viewport(), Qt::LeftButton, {}, d.CellCentre(1, 1));
    QTest::mouseClick(d.list->viewport(), Qt::RightButton, {}, d.CellCentre(1, 1));
    testing_ui::KeyClick(d.list, VK_RIGHT);
    d.Settle();
    EXPECT_EQ(d.OpenEdit(), nullptr);
    EXPECT_EQ(d.control.GetSelectedItem(), -1);  // the control sees no list any more
    // The list draws its texts itself again.
    const QRect r = d.list->visualItemRect(d.list->topLevelItem(0));
    // Looks for dark pixels in the first column of row 0, which is not the current row and holds
    // "Engraver".
    const QImage image = d.list->viewport()->grab().toImage();
    bool ink = false;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = 0; x < 100; ++x)
            ink = ink || qGray(image.pixel(x, y)) < 128;
    EXPECT_TRUE(ink);
}

// The selected row is 1 before the action runs; selectedAfter is the row expected once it has been
// handled.
struct StartCase {
    const char* name;
    std::function<void(ListDialog&)> action;
    bool editing;
    int selectedAfter;
};

// Only a click on the row already selected starts editing. A left click elsewhere moves the
// selection there, while a right click elsewhere leaves it on row 1.
TEST(ReportList, ClicksAndTheRightKeyStartEditingTheSelectedRow)
{
    const StartCase cases[] = {
        {"left click on the selected row",
         [](ListDialog& d) { QTest::mouseClick(d.list->viewport(), Qt::LeftButton, {}, d.CellCentre(1, 1)); }, true, 1},
        {"left click on another row",
         [](ListDialog& d) { QTest::mouseClick(d.list->viewport(), Qt::LeftButton, {}, d.CellCentre(2, 1)); }, false, 2},
        {"right click on the selected row",
         [](ListDialog& d) { QTest::mouseClick(d.list->viewport(), Qt::RightButton, {}, d.CellCentre(1, 2)); }, true, 1},
        {"right click on another row",
         [](ListDialog& d) { QTest::mouseClick(d.list->viewport(), Qt::RightButton, {}, d.CellCentre(0, 0)); }, false, 1},
        {"Right key", [](ListDialog& d) { testing_ui::KeyClick(d.list, VK_RIGHT); }, true, 1},
    };
    for (BOOL editable : {TRUE, FALSE}) {
        for (const StartCase& c : cases) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(editable);
            ListDialog d(0, editable);
            d.list->setCurrentItem(d.list->topLevelItem(1));
            c.action(d);
            d.Settle();
            QLineEdit* open = d.OpenEdit();
            // Without editing allowed no action may open an edit, yet the selection must come out
            // the same as before.
            EXPECT_EQ(open != nullptr, c.editing && editable);
            if (open) {
                EXPECT_EQ(d.control.GetEditRecord().nRow, 1);
                // Editing starts in the first column even though the clicks on the selected row
                // hit columns 1 and 2.
                EXPECT_EQ(d.control.GetEditRecord().nColumn, 0);
            }
            EXPECT_EQ(d.control.GetSelectedItem(), c.selectedAfter);
        }
    }
}

TEST(ReportList, CutKeepsWholeCharactersAndFindsTheLongestRest)
{
    const QFontMetrics metrics(QApplication::font());
    // The texts differ in how many UTF-16 units make up a character: one for U+00E9, two for a
    // letter with a combining accent and two for the surrogate pair of an emoji. The 3 pixel case
    // leaves too little room for a letter and the dots.
    const struct {
        QString text;
        int width;
    } cases[] = {
        {QStringLiteral("COM1"), 1000},
        {QStringLiteral("A rather long device description"), 80},
        {QString(40, QChar(0x00E9)), 60},
        {QStringLiteral("e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301"), 30},
        {QStringLiteral("\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600"), 40},
        {QStringLiteral("Engraver"), 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const QString cut = station_ui::detail::CutToWidth(metrics, c.text, c.width);
        if (metrics.horizontalAdvance(c.text) <= c.width) {
            EXPECT_EQ(cut, c.text);
            continue;
        }
        if (cut.isEmpty()) {
            // Not even one character fits beside the dots.
            EXPECT_GT(metrics.horizontalAdvance(c.text.left(1) + QStringLiteral("...")), c.width);
            continue;
        }
        ASSERT_TRUE(cut.endsWith(QStringLiteral("...")));
        // Removes the three dots again, leaving the part that must be a true prefix of the text.
        const QString rest = cut.chopped(3);
        EXPECT_TRUE(c.text.startsWith(rest));
        EXPECT_LE(metrics.horizontalAdvance(cut), c.width);
        // A whole character: no lone surrogate, no mark cut from its letter.
        EXPECT_FALSE(rest.back().isHighSurrogate());
        EXPECT_NE(c.text.at(rest.size()).category(), QChar::Mark_NonSpacing);
        // One character more would not fit.
        const QString longer = c.text.left(rest.size() + (c.text.at(rest.size()).isHighSurrogate() ? 2 : 1));
        // Together with the width check above this pins the cut to the longest one. For a
        // surrogate pair the longer text takes two units, so it does not end in half a character.
        EXPECT_GT(metrics.horizontalAdvance(longer + QStringLiteral("...")), c.width);
    }
}

// The text a cell shows, found the slow way: the longest prefix of whole characters that fits
// beside "..." in the column less 5 pixels (the text itself when it fits).
QString ExpectedCellText(const QFontMetrics& metrics, QString text, int column)
{
    // A cell draws from at most 259 bytes of its text.
    while (text.toUtf8().size() > 259)
        text.chop(text.size() >= 2 && text.back().isLowSurrogate() ? 2 : 1);
    // A column of 100 leaves 95 pixels. In a column narrower than 5 the room is negative, so no
    // text fits and the result is empty.
    const int room = column - 5;
    if (metrics.horizontalAdvance(text) <= room)
        return text;
    QString best;
    for (int n = 1; n < text.size(); ++n) {
        // The unit at n would be the first one cut off. If it is a low surrogate or a combining
        // mark, the cut would split a character.
        if (text.at(n).isLowSurrogate() || text.at(n).category() == QChar::Mark_NonSpacing)
            continue;
        // Each longer prefix that fits replaces the one before, so the longest remains. If none
        // fits the result stays empty, without even the dots.
        if (metrics.horizontalAdvance(text.left(n) + QStringLiteral("...")) <= room)
            best = text.left(n) + QStringLiteral("...");
    }
    return best;
}

TEST(ReportList, CellsDrawTheirCutTextAtTheAlignedOffset)
{
    // Alignment 0 is left and 2 is right. The 3000 pixel columns have ample room, so there only
    // the byte limit shortens the text: 300 letters become 259, and 200 accented ones become 129,
    // which take 258 bytes. No dots are added in that case.
    const struct {
        const char* name;
        LONG alignment;
        QString text;
        int column;
    } cases[] = {
        {"fits, left", 0, QStringLiteral("COM1"), 100},
        {"fits, right", 2, QStringLiteral("COM1"), 100},
        {"cut, left", 0, QStringLiteral("Engraver with a long description"), 100},
        {"cut, right", 2, QStringLiteral("Engraver with a long description"), 100},
        {"cut accents", 0, QString(40, QChar(0x00E9)), 60},
        {"nothing fits beside the points", 0, QStringLiteral("Wide"), 12},
        {"narrower than the margin, right", 2, QStringLiteral("9600"), 4},
        {"longer than the text drawn from", 0, QString(300, QLatin1Char('x')), 3000},
        {"longer than the text drawn from, accents", 0, QString(200, QChar(0x00E9)), 3000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ListDialog d(c.alignment, TRUE);
        d.list->setColumnWidth(0, c.column);
        d.list->topLevelItem(0)->setText(0, c.text);
        const QFontMetrics metrics(d.list->font());
        const QString shown = ExpectedCellText(metrics, c.text, c.column);
        // The lower bound of 0 is for the 4 pixel column, where the room is -1 and the empty text
        // has width 0.
        EXPECT_LE(metrics.horizontalAdvance(shown), std::max(0, c.column - 5));
        // Right-aligned text ends 5 pixels before the cell's right edge: a text 30 pixels wide in
        // a column of 100 starts at 65. Left-aligned text starts at 2.
        const int offset = c.alignment == 2 ? std::max(0, c.column - metrics.horizontalAdvance(shown) - 5) : 2;
        const QRect cell(0, 0, c.column, 20);

        QImage drawn(cell.size(), QImage::Format_RGB32);
        // Grey differs from the reference's background, so DrawItem has to fill the whole cell
        // itself to match.
        drawn.fill(Qt::gray);
        {
            // The inner block ends the painter before the image is compared. No font or pen is set
            // here, so DrawItem has to choose the list's own.
            QPainter painter(&drawn);
            d.control.DrawItem(painter, cell, 0, 0, false);
        }
        QImage expected(cell.size(), QImage::Format_RGB32);
        expected.fill(d.list->palette().color(QPalette::Base));
        {
            QPainter painter(&expected);
            painter.setFont(d.list->font());
            painter.setPen(d.list->palette().color(QPalette::Text));
            // The point given to drawText is the baseline, so adding the ascent puts the top of
            // the text line one pixel below the cell's top.
            painter.drawText(QPoint(offset, 1 + metrics.ascent()), shown);
        }
        EXPECT_EQ(drawn, expected) << shown.toStdString();
        EXPECT_EQ(d.Cell(0, 0), c.text);  // the stored text stays whole
    }
}

TEST(ReportList, ShownCutRightAlignedAndSelected)
{
    for (LONG alignment : {0, 2}) {
        ListDialog d(alignment, TRUE);
        d.list->topLevelItem(0)->setText(0, QStringLiteral("Engraver with a long description"));
        // The bytes FF and FE are not valid UTF-8. fromUtf8 turns them into replacement
        // characters, so the cell still has text to draw.
        d.list->topLevelItem(2)->setText(2, QString::fromUtf8("\xC3\xA9t\xC3\xA9 \xFF\xFE broken"));
        // Selecting row 1 keeps the highlight off row 2, whose pixels are examined below.
        d.list->setCurrentItem(d.list->topLevelItem(1));
        d.Settle();
        EXPECT_EQ(d.Cell(0, 0), QStringLiteral("Engraver with a long description"));  // stored whole
        // Right alignment draws "1" at the cell's right end: the left part of the cell is empty.
        const QRect r = d.list->visualItemRect(d.list->topLevelItem(2));
        const QImage image = d.list->viewport()->grab().toImage();
        // Dark pixels in column 2 are noted separately for its left half, x below 250, and its
        // right half. Only the half the alignment points to is then required to have some.
        bool inkLeft = false, inkRight = false;
        for (int y = r.top(); y <= r.bottom(); ++y) {
            for (int x = 200; x < 300; ++x) {
                if (qGray(image.pixel(x, y)) < 128)
                    (x < 250 ? inkLeft : inkRight) = true;
            }
        }
        if (alignment == 2) {
            EXPECT_TRUE(inkRight);
            testing_ui::SaveScreenshot(&d.owner, QStringLiteral("list_right_aligned"));
        } else {
            EXPECT_TRUE(inkLeft);
            testing_ui::SaveScreenshot(&d.owner, QStringLiteral("list_cut_texts_selected_row"));
        }
    }
}

}  // namespace
