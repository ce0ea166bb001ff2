// ui::QtWindow: the ui::Window face of a Qt widget, so that code without Qt (data exchange,
// dialog logic) works on real dialogs. One adapter per widget, made on first use by
// QtWindow::Of or ui::HandleOf(QWidget*) and deleted when the widget is destroyed, which also
// withdraws its handle. Texts cross as UTF-8; invalid sequences become replacement characters.
//
// Class names: QAbstractButton and QGroupBox "Button"; QLineEdit and QPlainTextEdit "Edit";
// QComboBox "ComboBox"; QLabel "Static"; QListWidget "ListBox"; QTreeWidget (a report list)
// "SysListView32"; dialogs and pages (ui::IsDialogWindow) "#32770"; any other widget its Qt
// class name.
//
// The Qt layer installs the active-window provider of GetActiveWindow when it is loaded: the
// handle of QApplication's active window on the GUI thread, null on any other thread.
// GUI thread only (the handle lookup itself is safe from any thread).
#pragma once

#include <QFont>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include "platform/ui/Window.h"

namespace ui {

class QtWindow : public Window {
public:
    // The adapter of the widget (made on first use); null for a null widget.
    static QtWindow* Of(QWidget* widget);
    // The widget of a handle; null when the handle is stale or names no widget.
    static QWidget* WidgetOf(HWND handle);

    QWidget* Widget() const { return widget_.data(); }

    int Id() const override;
    Window* Parent() override;
    Window* Item(int id) override;
    CString ClassName() const override;
    CString Text() const override;
    void SetText(LPCTSTR text) override;
    int GetCheck() const override;
    void SetCheck(int state) override;
    void ResetContent() override;
    int AddString(LPCTSTR text) override;
    int InsertString(int index, LPCTSTR text) override;
    int FindStringExact(int start, LPCTSTR text) const override;
    int GetCount() const override;
    int GetCurSel() const override;
    int SetCurSel(int index) override;
    CString GetLBText(int index) const override;
    int InsertColumn(int column, LPCTSTR heading, int width) override;
    BOOL SetColumnWidth(int column, int width) override;
    int InsertItem(int item, LPCTSTR text) override;
    int GetItemCount() const override;
    CString GetItemText(int item, int column) const override;
    BOOL SetItemText(int item, int column, LPCTSTR text) override;
    int ClientWidth() const override;
    void Enable(BOOL enable) override;
    BOOL IsEnabled() const override;
    void Show(BOOL show) override;
    BOOL IsVisible() const override;
    void EnableAllChildren(BOOL enable) override;
    void Center() override;
    void BringToTop() override;
    void SetFocus() override;

private:
    explicit QtWindow(QWidget* widget) : widget_(widget) {}

    QPointer<QWidget> widget_;
};

// The handle of a widget (registered on first use, withdrawn when it is destroyed).
HWND HandleOf(QWidget* widget);

// Converts a rectangle in dialog units to pixels: x and widths × the font's average character
// width / 4, y and heights × its height / 8.
QRect MapDialogRect(const QFont& font, const QRect& units);
// The same with the dialog's font.
QRect MapDialogRect(const QWidget* dialog, const QRect& units);

}  // namespace ui
