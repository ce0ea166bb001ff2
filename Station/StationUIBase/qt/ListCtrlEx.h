// CListCtrlEx: the report list whose cells the operator edits in place, attached to a
// QTreeWidget used as a flat list (one top-level item a row, the header giving the columns).
// Editing starts with a left click on the row that was already selected, a right click on the
// selected row, or the Right key; CCtrlListEdit, a line edit over the cell, ends it with Tab or
// Return (the text is taken and editing moves on to the next cell) or Up/Down (editing is left
// and the key goes on to the list), or when it loses the focus (the typed text is dropped).
//
// Messages (lParam = the address of the edit record):
//   WM_LIST_ENDEDIT   0x401  edit -> list   end of editing, wParam 1: take the text
//   WM_LIST_LEAVEEDIT 0x402  edit -> list   editing left by an arrow key (wParam 0)
//   WM_LIST_NEWTEXT   0x414  list -> owner  wParam 1: a cell got a new text
//   WM_LIST_MOVEDON   0x415  list -> owner  wParam 1: editing moved to the next row; 0: left
//
// Rows are drawn by an item delegate: row colours, texts cut with "..." to their column, right
// alignment with alignment 2, and the per-cell hooks. Part of StationUIBaseQt; GUI thread only.
#pragma once

#include <QPainter>
#include <QPointer>
#include <QRect>
#include <QTreeWidget>

#include "Station/StationUIBase/StationUIBaseExport.h"
#include "Station/StationUIBase/qt/ControlWnd.h"
#include "platform/ui/qt/AttachedControl.h"

#define WM_LIST_ENDEDIT (0x0400u + 1)
#define WM_LIST_LEAVEEDIT (0x0400u + 2)
#define WM_LIST_NEWTEXT (0x0400u + 20)
#define WM_LIST_MOVEDON (0x0400u + 21)
#define LIST_EDIT_ID 1000

class QAbstractItemDelegate;
class QLineEdit;

// The cell being edited and its text (UTF-8, at most 255 bytes and a NUL).
struct LISTEDITRECORD {
    LONG nRow;
    LONG nColumn;
    char szText[256];
};

class STATIONUIBASE_LOCAL CListCtrlEx : public CControlWnd {
    Q_OBJECT
public:
    // alignment 2: cell texts right-aligned, else left-aligned.
    CListCtrlEx(LONG alignment, BOOL editable);
    ~CListCtrlEx() override;

    // The first selected row, -1 when none is selected.
    int GetSelectedItem() const;
    int GetColumnCount() const;
    // Starts editing the cell; the edit's widget, or null when editing is off or the cell is
    // outside the list.
    QWidget* EditCell(int row, int column);
    // Starts editing column 0 of the row at the point (viewport coordinates) when it is the
    // selected row.
    void EditOnClick(const QPoint& point);

    BOOL GetEditable() const { return m_bEditable; }
    void SetEditable(BOOL editable) { m_bEditable = editable; }
    LONG GetAlignment() const { return m_nAlignment; }
    const LISTEDITRECORD& GetEditRecord() const { return m_record; }
    QTreeWidget* GetList() const { return qobject_cast<QTreeWidget*>(GetWidget()); }

    // Draws one cell of a row: colours, cut text, offset, hooks.
    virtual void DrawItem(QPainter& painter, const QRect& cell, int row, int column, bool selected);
    // Before and after each cell; empty here.
    virtual void PreDrawCell(QPainter& painter, const QRect& cell, int row, int column);
    virtual void PostDrawCell(QPainter& painter, const QRect& cell, int row, int column);
    // Whether the cell's text is drawn; TRUE here.
    virtual BOOL DrawCellText(QPainter& painter, const QRect& cell, int row, int column);

    STATION_CONTROL_FROM_WINDOW(CListCtrlEx)

protected:
    bool WidgetEvent(QEvent* event) override;
    void OnAttached() override;
    void OnDetached(QWidget* widget) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool ViewportEvent(QEvent* event);
    int RowAt(const QPoint& point) const;
    void EndEdit(WPARAM take);
    void SendToViewport(QEvent* event);
    // Gives the list its own delegate back and stops watching its viewport.
    void Release(QTreeWidget* list);

    LISTEDITRECORD m_record{};
    LONG m_nAlignment;
    BOOL m_bEditable;
    QPointer<QWidget> m_viewport;
    QPointer<QAbstractItemDelegate> m_previousDelegate;
    QAbstractItemDelegate* m_delegate = nullptr;
    bool m_inViewportDefault = false;
};

// The transient edit over one cell: a QLineEdit (id 1000, a child of the list's viewport) that it
// creates and that goes with the object when it loses the focus.
class STATIONUIBASE_LOCAL CCtrlListEdit : public CControlWnd {
    Q_OBJECT
public:
    CCtrlListEdit(LISTEDITRECORD* record, CListCtrlEx* list);
    ~CCtrlListEdit() override;

    // Creates the line edit in `rect` of the list's viewport with the record's text selected and
    // the focus; null when it cannot be made.
    QLineEdit* Create(const QRect& rect);

    STATION_CONTROL_FROM_WINDOW(CCtrlListEdit)

protected:
    bool WidgetEvent(QEvent* event) override;

private:
    void TakeText();

    LISTEDITRECORD* m_pRecord;
    QPointer<CListCtrlEx> m_pList;
};
