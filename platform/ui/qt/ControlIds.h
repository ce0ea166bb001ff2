// Control ids, dialog windows and owners of Qt widgets, as the station code knows them from
// dialog items. An id is kept on the widget itself (0 = none). A dialog window (a dialog, a
// property page, a form view) is the boundary of an id space: GetDlgItem searches a dialog's
// descendants in creation order but never descends into a nested dialog window, so the same id
// on five pages of one sheet does not collide. Call on the GUI thread.
#pragma once

#include "platform/win32/WinTypes.h"

class QWidget;

namespace ui {

void SetDlgCtrlID(QWidget* widget, int id);
// The widget's id; 0 for none or a null widget.
int GetDlgCtrlID(const QWidget* widget);
// The first descendant of `dialog` with the id, in creation order, outside nested dialog
// windows; null when there is none (or for id 0).
QWidget* GetDlgItem(QWidget* dialog, int id);

void SetDialogWindow(QWidget* widget, bool isDialog = true);
// True for a widget marked as a dialog window and for every QDialog.
bool IsDialogWindow(const QWidget* widget);

// The control's nearest ancestor that is a top-level window or a dialog window: the "parent"
// that a control's messages go to. Group boxes and layout hosts in between are passed over.
// Null for a null or top-level widget.
QWidget* OwnerWindow(const QWidget* control);

}  // namespace ui
