// The ui::Window adapter of Qt widgets.
#include "platform/ui/qt/QtWindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QScreen>
#include <QThread>
#include <QTreeWidget>
#include <QVariant>

#include "platform/ui/qt/ControlIds.h"

namespace ui {
namespace {

constexpr const char* kAdapterProperty = "tarvo_ui_window";

QString FromText(LPCTSTR text) { return QString::fromUtf8(text ? text : ""); }
CString ToText(const QString& text) { return CString(text.toUtf8().constData()); }

QTreeWidget* ReportList(QWidget* widget) { return qobject_cast<QTreeWidget*>(widget); }

// Installs GetActiveWindow's provider when the layer is loaded.
const bool kProviderInstalled = [] {
    SetActiveWindowProvider([]() -> HWND {
        if (!qApp || QThread::currentThread() != qApp->thread())
            return nullptr;
        return HandleOf(QApplication::activeWindow());
    });
    return true;
}();

}  // namespace

QtWindow* QtWindow::Of(QWidget* widget)
{
    if (!widget)
        return nullptr;
    const QVariant stored = widget->property(kAdapterProperty);
    if (stored.isValid())
        return static_cast<QtWindow*>(stored.value<void*>());
    auto* adapter = new QtWindow(widget);
    widget->setProperty(kAdapterProperty, QVariant::fromValue(static_cast<void*>(adapter)));
    QObject::connect(widget, &QObject::destroyed, [adapter] { delete adapter; });
    return adapter;
}

QWidget* QtWindow::WidgetOf(HWND handle)
{
    auto* adapter = dynamic_cast<QtWindow*>(WindowOf(handle));
    return adapter ? adapter->Widget() : nullptr;
}

HWND HandleOf(QWidget* widget) { return widget ? QtWindow::Of(widget)->Handle() : nullptr; }

int QtWindow::Id() const { return GetDlgCtrlID(widget_); }

Window* QtWindow::Parent() { return widget_ ? Of(widget_->parentWidget()) : nullptr; }

Window* QtWindow::Item(int id) { return widget_ ? Of(GetDlgItem(widget_, id)) : nullptr; }

CString QtWindow::ClassName() const
{
    QWidget* w = widget_;
    if (!w)
        return CString();
    if (qobject_cast<QAbstractButton*>(w) || qobject_cast<QGroupBox*>(w))
        return "Button";
    if (qobject_cast<QLineEdit*>(w) || qobject_cast<QPlainTextEdit*>(w))
        return "Edit";
    if (qobject_cast<QComboBox*>(w))
        return "ComboBox";
    if (qobject_cast<QLabel*>(w))
        return "Static";
    if (qobject_cast<QListWidget*>(w))
        return "ListBox";
    if (qobject_cast<QTreeWidget*>(w))
        return "SysListView32";
    if (IsDialogWindow(w))
        return "#32770";
    return w->metaObject()->className();
}

CString QtWindow::Text() const
{
    QWidget* w = widget_;
    if (!w)
        return CString();
    if (auto* edit = qobject_cast<QLineEdit*>(w))
        return ToText(edit->text());
    if (auto* plain = qobject_cast<QPlainTextEdit*>(w))
        return ToText(plain->toPlainText());
    if (auto* button = qobject_cast<QAbstractButton*>(w))
        return ToText(button->text());
    if (auto* group = qobject_cast<QGroupBox*>(w))
        return ToText(group->title());
    if (auto* label = qobject_cast<QLabel*>(w))
        return ToText(label->text());
    if (auto* combo = qobject_cast<QComboBox*>(w))
        return ToText(combo->currentText());
    return ToText(w->windowTitle());
}

void QtWindow::SetText(LPCTSTR text)
{
    QWidget* w = widget_;
    if (!w)
        return;
    const QString value = FromText(text);
    if (auto* edit = qobject_cast<QLineEdit*>(w))
        edit->setText(value);
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(w))
        plain->setPlainText(value);
    else if (auto* button = qobject_cast<QAbstractButton*>(w))
        button->setText(value);
    else if (auto* group = qobject_cast<QGroupBox*>(w))
        group->setTitle(value);
    else if (auto* label = qobject_cast<QLabel*>(w))
        label->setText(value);
    else if (auto* combo = qobject_cast<QComboBox*>(w)) {
        if (combo->isEditable())
            combo->setEditText(value);
        else
            combo->setCurrentIndex(combo->findText(value, Qt::MatchFixedString));
    } else
        w->setWindowTitle(value);
}

int QtWindow::GetCheck() const
{
    if (auto* box = qobject_cast<QCheckBox*>(widget_.data())) {
        switch (box->checkState()) {
        case Qt::Checked: return 1;
        case Qt::PartiallyChecked: return 2;
        default: return 0;
        }
    }
    if (auto* button = qobject_cast<QAbstractButton*>(widget_.data()))
        return button->isChecked() ? 1 : 0;
    if (auto* group = qobject_cast<QGroupBox*>(widget_.data()))
        return group->isCheckable() && group->isChecked() ? 1 : 0;
    return 0;
}

void QtWindow::SetCheck(int state)
{
    if (auto* box = qobject_cast<QCheckBox*>(widget_.data())) {
        if (state == 0)
            box->setCheckState(Qt::Unchecked);
        else if (state == 2 && box->isTristate())
            box->setCheckState(Qt::PartiallyChecked);
        else
            box->setCheckState(Qt::Checked);
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget_.data())) {
        button->setChecked(state != 0);
    } else if (auto* group = qobject_cast<QGroupBox*>(widget_.data())) {
        group->setChecked(state != 0);
    }
}

void QtWindow::ResetContent()
{
    if (auto* combo = qobject_cast<QComboBox*>(widget_.data()))
        combo->clear();
    else if (auto* list = qobject_cast<QListWidget*>(widget_.data()))
        list->clear();
}

int QtWindow::AddString(LPCTSTR text) { return InsertString(-1, text); }

int QtWindow::InsertString(int index, LPCTSTR text)
{
    const int count = GetCount();
    if (index < 0 || index > count)
        index = count;
    if (auto* combo = qobject_cast<QComboBox*>(widget_.data()))
        combo->insertItem(index, FromText(text));
    else if (auto* list = qobject_cast<QListWidget*>(widget_.data()))
        list->insertItem(index, FromText(text));
    else
        return LB_ERR;
    return index;
}

int QtWindow::FindStringExact(int start, LPCTSTR text) const
{
    const int count = GetCount();
    const QString wanted = FromText(text);
    for (int step = 1; step <= count; ++step) {
        const int i = ((start < 0 ? -1 : start) + step) % count;
        if (FromText(GetLBText(i)).compare(wanted, Qt::CaseInsensitive) == 0)
            return i;
    }
    return LB_ERR;
}

int QtWindow::GetCount() const
{
    if (auto* combo = qobject_cast<QComboBox*>(widget_.data()))
        return combo->count();
    if (auto* list = qobject_cast<QListWidget*>(widget_.data()))
        return list->count();
    return 0;
}

int QtWindow::GetCurSel() const
{
    if (auto* combo = qobject_cast<QComboBox*>(widget_.data()))
        return combo->currentIndex();
    if (auto* list = qobject_cast<QListWidget*>(widget_.data()))
        return list->currentRow();
    return LB_ERR;
}

int QtWindow::SetCurSel(int index)
{
    const bool valid = index >= 0 && index < GetCount();
    if (auto* combo = qobject_cast<QComboBox*>(widget_.data()))
        combo->setCurrentIndex(valid ? index : -1);
    else if (auto* list = qobject_cast<QListWidget*>(widget_.data()))
        list->setCurrentRow(valid ? index : -1);
    return valid ? index : LB_ERR;
}

CString QtWindow::GetLBText(int index) const
{
    if (index < 0 || index >= GetCount())
        return CString();
    if (auto* combo = qobject_cast<QComboBox*>(widget_.data()))
        return ToText(combo->itemText(index));
    if (auto* list = qobject_cast<QListWidget*>(widget_.data()))
        return ToText(list->item(index)->text());
    return CString();
}

int QtWindow::InsertColumn(int column, LPCTSTR heading, int width)
{
    QTreeWidget* tree = ReportList(widget_);
    if (!tree)
        return -1;
    const int count = tree->columnCount();
    if (column < 0 || column > count)
        column = count;
    QStringList labels;
    for (int i = 0; i < count; ++i)
        labels << tree->headerItem()->text(i);
    labels.insert(column, FromText(heading));
    tree->setColumnCount(count + 1);
    // Existing rows move their cells right of the new column.
    for (int row = 0; row < tree->topLevelItemCount(); ++row) {
        QTreeWidgetItem* item = tree->topLevelItem(row);
        for (int c = count; c > column; --c)
            item->setText(c, item->text(c - 1));
        item->setText(column, QString());
    }
    tree->setHeaderLabels(labels);
    tree->setColumnWidth(column, width);
    return column;
}

BOOL QtWindow::SetColumnWidth(int column, int width)
{
    QTreeWidget* tree = ReportList(widget_);
    if (!tree || column < 0 || column >= tree->columnCount())
        return FALSE;
    tree->setColumnWidth(column, width);
    return TRUE;
}

int QtWindow::InsertItem(int item, LPCTSTR text)
{
    QTreeWidget* tree = ReportList(widget_);
    if (!tree)
        return -1;
    const int count = tree->topLevelItemCount();
    if (item < 0 || item > count)
        item = count;
    auto* row = new QTreeWidgetItem;
    row->setText(0, FromText(text));
    tree->insertTopLevelItem(item, row);
    return item;
}

int QtWindow::GetItemCount() const
{
    QTreeWidget* tree = ReportList(widget_);
    return tree ? tree->topLevelItemCount() : 0;
}

CString QtWindow::GetItemText(int item, int column) const
{
    QTreeWidget* tree = ReportList(widget_);
    if (!tree || item < 0 || item >= tree->topLevelItemCount() || column < 0 || column >= tree->columnCount())
        return CString();
    return ToText(tree->topLevelItem(item)->text(column));
}

BOOL QtWindow::SetItemText(int item, int column, LPCTSTR text)
{
    QTreeWidget* tree = ReportList(widget_);
    if (!tree || item < 0 || item >= tree->topLevelItemCount() || column < 0 || column >= tree->columnCount())
        return FALSE;
    tree->topLevelItem(item)->setText(column, FromText(text));
    return TRUE;
}

int QtWindow::ClientWidth() const
{
    QWidget* w = widget_;
    if (!w)
        return 0;
    if (QTreeWidget* tree = ReportList(w))
        return tree->viewport()->width();
    return w->contentsRect().width();
}

void QtWindow::Enable(BOOL enable)
{
    if (widget_)
        widget_->setEnabled(enable != 0);
}

BOOL QtWindow::IsEnabled() const { return widget_ && widget_->isEnabled(); }

void QtWindow::Show(BOOL show)
{
    if (widget_)
        widget_->setVisible(show != 0);
}

BOOL QtWindow::IsVisible() const { return widget_ && widget_->isVisible(); }

void QtWindow::EnableAllChildren(BOOL enable)
{
    if (!widget_)
        return;
    for (QWidget* child : widget_->findChildren<QWidget*>())
        child->setEnabled(enable != 0);
}

void QtWindow::Center()
{
    QWidget* w = widget_;
    if (!w)
        return;
    QRect area;
    if (QWidget* parent = w->parentWidget())
        area = parent->window()->frameGeometry();
    else if (QScreen* screen = w->screen())
        area = screen->availableGeometry();
    if (area.isEmpty())
        return;
    if (w->isWindow()) {
        QRect frame = w->frameGeometry();
        frame.moveCenter(area.center());
        w->move(frame.topLeft());
    } else {
        QRect box = w->geometry();
        box.moveCenter(w->parentWidget()->rect().center());
        w->move(box.topLeft());
    }
}

void QtWindow::BringToTop()
{
    if (!widget_)
        return;
    widget_->window()->raise();
    widget_->window()->activateWindow();
}

void QtWindow::SetFocus()
{
    if (widget_)
        widget_->setFocus(Qt::OtherFocusReason);
}

QRect MapDialogRect(const QFont& font, const QRect& units)
{
    const QFontMetrics metrics(font);
    // The average character width as the dialog manager measures it: the 52 Latin letters.
    const int letters = metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    const int baseX = (letters / 26 + 1) / 2;
    const int baseY = metrics.height();
    return QRect(units.x() * baseX / 4, units.y() * baseY / 8, units.width() * baseX / 4, units.height() * baseY / 8);
}

QRect MapDialogRect(const QWidget* dialog, const QRect& units)
{
    return MapDialogRect(dialog ? dialog->font() : QApplication::font(), units);
}

}  // namespace ui
