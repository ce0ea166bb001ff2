/*
 * Draws the cells of a flat tree widget and runs a chain of in-place edits over them. Attaching
 * swaps in a delegate that calls DrawItem and puts a filter on the viewport, where mouse events
 * arrive; Release undoes both. EditCell copies a cell's text into the list's single edit record
 * and opens a line edit on it. The line edit writes its text back to that record and messages the
 * list, which updates the cell, tells its owner and opens the next cell. Since successive edits
 * share the record, its row and column must be read before the next EditCell call.
 */
#include "Station/StationUIBase/qt/ListCtrlEx.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QStyledItemDelegate>

#include <cstring>

#include "Station/StationUIBase/qt/detail/ControlText.h"
#include "Station/StationUIBase/qt/detail/TextCut.h"
#include "platform/ui/qt/Colors.h"
#include "platform/ui/qt/ControlIds.h"
#include "platform/ui/qt/UserMessage.h"

namespace {

constexpr size_t kRecordTextBytes = 255;  // the record's text buffer, less its NUL
constexpr size_t kDrawTextBytes = 259;    // the text a cell draws from

void CopyToRecord(LISTEDITRECORD& record, const QString& text)
{
    // The copy below has no bound of its own and relies on this cut: at most 255 bytes go into the
    // 256-byte buffer, so the zeroed last byte stays as the terminator.
    const QByteArray bytes = station_ui::detail::CutText(text, kRecordTextBytes).toUtf8();
    std::memset(record.szText, 0, sizeof record.szText);
    std::memcpy(record.szText, bytes.constData(), static_cast<size_t>(bytes.size()));
}

// Paints every cell through the list's DrawItem.
class ListCellDelegate : public QStyledItemDelegate {
public:
    // The list control is also the QObject parent, so the delegate is deleted with the control
    // that list_ points to.
    ListCellDelegate(CListCtrlEx* list) : QStyledItemDelegate(list), list_(list) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // A nested row's number counts within its parent, while DrawItem looks rows up among the
        // top-level items.
        if (index.parent().isValid())
            return;
        // DrawItem and its overridable hooks change font, pen and clipping, which must not leak
        // into the next cell.
        painter->save();
        list_->DrawItem(*painter, option.rect, index.row(), index.column(), option.state.testFlag(QStyle::State_Selected));
        painter->restore();
    }

private:
    CListCtrlEx* list_;
};

}  // namespace

CListCtrlEx::CListCtrlEx(LONG alignment, BOOL editable) : m_nAlignment(alignment), m_bEditable(editable) {}

CListCtrlEx::~CListCtrlEx() { Release(GetList()); }

void CListCtrlEx::OnDetached(QWidget* widget) { Release(qobject_cast<QTreeWidget*>(widget)); }

void CListCtrlEx::Release(QTreeWidget* list)
{
    // A delegate that someone else has set since is left in place. After a first release neither
    // this test nor the viewport test holds, so a second call, from the destructor after a detach,
    // changes nothing.
    if (list && list->itemDelegate() == m_delegate)
        list->setItemDelegate(m_previousDelegate.data());
    if (m_viewport)
        m_viewport->removeEventFilter(this);
    m_viewport = nullptr;
}

void CListCtrlEx::OnAttached()
{
    QTreeWidget* list = GetList();
    if (!list)
        return;
    list->setRootIsDecorated(false);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Must be read before setItemDelegate, or Release would have nothing but our own delegate to
    // put back.
    m_previousDelegate = list->itemDelegate();
    m_delegate = new ListCellDelegate(this);
    list->setItemDelegate(m_delegate);
    m_viewport = list->viewport();
    m_viewport->installEventFilter(this);
}

int CListCtrlEx::GetSelectedItem() const
{
    QTreeWidget* list = GetList();
    if (!list)
        return -1;
    for (int row = 0; row < list->topLevelItemCount(); ++row) {
        if (list->topLevelItem(row)->isSelected())
            return row;
    }
    return -1;
}

int CListCtrlEx::GetColumnCount() const
{
    QTreeWidget* list = GetList();
    return list ? list->header()->count() : 0;
}

QWidget* CListCtrlEx::EditCell(int row, int column)
{
    QTreeWidget* list = GetList();
    if (!m_bEditable || !list)
        return nullptr;
    if (row < 0 || row >= list->topLevelItemCount() || column < 0 || column >= GetColumnCount())
        return nullptr;
    QTreeWidgetItem* item = list->topLevelItem(row);
    QRect rect = list->visualItemRect(item);
    // Columns start at minus the horizontal scroll offset. With columns of 100 and 80 pixels
    // scrolled by 30, column 1 starts at -30 + 100 = 70.
    int left = -list->header()->offset();
    for (int c = 0; c < column; ++c)
        left += list->columnWidth(c);
    rect.setLeft(left);
    // Must follow setLeft, which keeps the right edge and so changes the width.
    rect.setWidth(list->columnWidth(column));
    // The record is filled before Create, which takes the line edit's text from it.
    m_record.nRow = row;
    m_record.nColumn = column;
    CopyToRecord(m_record, item->text(column));
    auto* edit = new CCtrlListEdit(&m_record, this);
    QLineEdit* widget = edit->Create(rect);
    if (!widget) {
        // Without a widget there is nothing whose end would trigger the self-delete, so the object
        // is freed here.
        delete edit;
        return nullptr;
    }
    return widget;
}

int CListCtrlEx::RowAt(const QPoint& point) const
{
    QTreeWidget* list = GetList();
    QTreeWidgetItem* item = list ? list->itemAt(point) : nullptr;
    return item ? list->indexOfTopLevelItem(item) : -1;
}

void CListCtrlEx::EditOnClick(const QPoint& point)
{
    const int row = RowAt(point);
    // The test for row >= 0 matters: a click on empty space with nothing selected gives -1 on both
    // sides.
    if (row >= 0 && row == GetSelectedItem())
        EditCell(row, 0);
}

void CListCtrlEx::EndEdit(WPARAM take)
{
    QTreeWidget* list = GetList();
    QWidget* owner = GetOwner();
    const LPARAM record = reinterpret_cast<LPARAM>(&m_record);
    if (take != 1)
        return;
    const int row = m_record.nRow;
    const int column = m_record.nColumn;
    // Checked again because rows or columns may have gone since the edit was opened.
    if (row < 0 || row >= list->topLevelItemCount() || column < 0 || column >= GetColumnCount())
        return;
    list->topLevelItem(row)->setText(column, QString::fromUtf8(m_record.szText));
    ui::SendUserMessage(owner, WM_LIST_NEWTEXT, 1, record);
    // With 2 rows of 3 columns, cell (0,1) leads to (0,2), (0,2) to (1,0), and (1,2) to a new
    // blank row, which is selected but not yet edited.
    if (column + 1 < GetColumnCount()) {
        EditCell(row, column + 1);
    } else if (row + 1 < list->topLevelItemCount()) {
        EditCell(row + 1, 0);
        // Sent after EditCell, so when the edit has opened, the record already names the new row
        // and column 0.
        ui::SendUserMessage(owner, WM_LIST_MOVEDON, 1, record);
    } else {
        auto* added = new QTreeWidgetItem;
        for (int c = 0; c < GetColumnCount(); ++c)
            added->setText(c, QString());
        list->addTopLevelItem(added);
        list->setCurrentItem(added);
        list->viewport()->update();
        list->setFocus(Qt::OtherFocusReason);
    }
}

bool CListCtrlEx::WidgetEvent(QEvent* event)
{
    if (event->type() == ui::UserMessageEvent::EventType()) {
        auto* message = static_cast<ui::UserMessageEvent*>(event);
        if (message->message() == WM_LIST_ENDEDIT) {
            EndEdit(message->wParam());
            message->setResult(0);
            return true;
        }
        if (message->message() == WM_LIST_LEAVEEDIT) {
            // The cell keeps its old text on this path; the typed text goes to the owner in the
            // record.
            ui::SendUserMessage(GetOwner(), WM_LIST_MOVEDON, 0, reinterpret_cast<LPARAM>(&m_record));
            message->setResult(0);
            return true;
        }
        return false;
    }
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Right) {
        // The list handles the key first, so the selection read next is the one it leaves behind.
        // The event then counts as handled, or the list would get it twice.
        DefaultProcessing(event);
        const int selected = GetSelectedItem();
        if (selected >= 0)
            EditCell(selected, 0);
        return true;
    }
    return false;
}

bool CListCtrlEx::eventFilter(QObject* watched, QEvent* event)
{
    // While SendToViewport runs, events pass straight through to the viewport.
    if (watched == m_viewport.data() && m_viewport)
        return m_inViewportDefault ? false : ViewportEvent(event);
    return CControlWnd::eventFilter(watched, event);
}

void CListCtrlEx::SendToViewport(QEvent* event)
{
    // sendEvent runs the viewport's event filters again, this object's included; without the flag
    // a left press would be sent again without end.
    m_inViewportDefault = true;
    QCoreApplication::sendEvent(m_viewport.data(), event);
    m_inViewportDefault = false;
}

bool CListCtrlEx::ViewportEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QPoint point = mouse->position().toPoint();
        if (mouse->button() == Qt::LeftButton) {
            // Whether the row was selected before the list's own click handling changes it.
            const int row = RowAt(point);
            // With row 1 selected, a click on row 2 just selects it; the next click there opens
            // column 0. A quick second press arrives as a double click instead and goes to the
            // list without starting an edit.
            const bool wasSelected = row >= 0 && row == GetSelectedItem();
            SendToViewport(event);
            if (wasSelected)
                EditCell(row, 0);
            return true;
        }
        if (mouse->button() == Qt::RightButton) {
            EditOnClick(point);
            return true;  // the right button never reaches the list
        }
        return false;
    }
    // The right button's release and double click are swallowed like its press, so the list never
    // sees half a click.
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
        return static_cast<QMouseEvent*>(event)->button() == Qt::RightButton;
    case QEvent::ContextMenu:
        return true;
    default:
        return false;
    }
}

void CListCtrlEx::DrawItem(QPainter& painter, const QRect& cell, int row, int column, bool selected)
{
    QTreeWidget* list = GetList();
    QTreeWidgetItem* item = list ? list->topLevelItem(row) : nullptr;
    if (!item)
        return;
    const QColor text = ui::ColorFromColorRef(ui::GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    const QColor back = ui::ColorFromColorRef(ui::GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    const QFontMetrics metrics(list->font());
    const QString shown =
        station_ui::detail::CutToWidth(metrics, station_ui::detail::CutText(item->text(column), kDrawTextBytes), cell.width() - 5);
    int offset = 2;
    // In a cell 100 wide, a text of 40 starts at 100 - 40 - 5 = 55 and ends 5 pixels before the
    // right edge. In a cell too narrow for that, the offset stops at 0.
    if (m_nAlignment == 2)
        offset = std::max(0, cell.width() - metrics.horizontalAdvance(shown) - 5);
    PreDrawCell(painter, cell, row, column);
    // A FALSE here skips the background as well as the text, so the hooks then have to paint the
    // whole cell.
    if (DrawCellText(painter, cell, row, column)) {
        painter.setClipRect(cell);
        painter.fillRect(cell, back);
        painter.setFont(list->font());
        painter.setPen(text);
        // drawText at a point takes the baseline, hence the added ascent; the text's top lies 1
        // pixel below the cell's.
        painter.drawText(QPoint(cell.left() + offset, cell.top() + 1 + metrics.ascent()), shown);
        painter.setClipping(false);
    }
    PostDrawCell(painter, cell, row, column);
}

void CListCtrlEx::PreDrawCell(QPainter&, const QRect&, int, int) {}
void CListCtrlEx::PostDrawCell(QPainter&, const QRect&, int, int) {}
BOOL CListCtrlEx::DrawCellText(QPainter&, const QRect&, int, int) { return TRUE; }

CCtrlListEdit::CCtrlListEdit(LISTEDITRECORD* record, CListCtrlEx* list) : m_pRecord(record), m_pList(list)
{
    SetSelfDelete(TRUE);
}

CCtrlListEdit::~CCtrlListEdit() = default;

QLineEdit* CCtrlListEdit::Create(const QRect& rect)
{
    QTreeWidget* list = m_pList ? m_pList->GetList() : nullptr;
    if (!list)
        return nullptr;
    // A child of the viewport, because the rectangle from EditCell is in viewport coordinates.
    auto* edit = new QLineEdit(list->viewport());
    ui::SetDlgCtrlID(edit, LIST_EDIT_ID);
    edit->setGeometry(rect);
    edit->setFont(list->font());
    edit->setText(QString::fromUtf8(m_pRecord->szText));
    edit->selectAll();
    if (!SubclassWindow(edit)) {
        delete edit;
        return nullptr;
    }
    edit->show();
    // Takes the focus from the previous cell's edit, if one is still open, and that edit's
    // FocusOut then removes it.
    edit->setFocus(Qt::OtherFocusReason);
    return edit;
}

void CCtrlListEdit::TakeText()
{
    if (auto* edit = qobject_cast<QLineEdit*>(GetWidget()))
        CopyToRecord(*m_pRecord, edit->text());
}

bool CCtrlListEdit::WidgetEvent(QEvent* event)
{
    QWidget* edit = GetWidget();
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        QTreeWidget* list = m_pList ? m_pList->GetList() : nullptr;
        if (!list)
            return false;
        switch (key->key()) {
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // The text must be in the record before the message goes out, since EndEdit reads it
            // from there. Backtab also moves forward, like the other three keys.
            TakeText();
            ui::SendUserMessage(list, WM_LIST_ENDEDIT, 1, reinterpret_cast<LPARAM>(m_pRecord));
            return true;
        case Qt::Key_Up:
        case Qt::Key_Down: {
            TakeText();
            // Sent before the key is passed on, so the owner hears about the old cell before the
            // list moves its selection. The setFocus afterwards is what closes this edit.
            ui::SendUserMessage(list, WM_LIST_LEAVEEDIT, 0, reinterpret_cast<LPARAM>(m_pRecord));
            QKeyEvent passed(QEvent::KeyPress, key->key(), key->modifiers(), key->text());
            QCoreApplication::sendEvent(list, &passed);
            list->setFocus(Qt::OtherFocusReason);
            return true;
        }
        default:
            return false;
        }
    }
    // Deletion is deferred because the focus often moves while this edit is still inside its own
    // KeyPress handling, for example when EndEdit opens the next cell.
    case QEvent::FocusOut:
        // Leaving the cell by any other way drops the typed text.
        edit->deleteLater();
        return false;
    default:
        return false;
    }
}
