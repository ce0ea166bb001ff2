// The control events of a dialog's or page's controls for code without Qt: a button clicked
// (BN_CLICKED), a combo or list selection by the user (CBN_SELCHANGE/LBN_SELCHANGE), an edit's
// text changed (EN_CHANGE), an edit of the root losing the focus (EN_KILLFOCUS). The edit part
// of a combo box speaks through its combo box. GUI thread only.
#pragma once

#include <functional>

class QWidget;

namespace ui {

using ControlEventHandler = std::function<void(QWidget* control, int code)>;

// Connects every control below `root` (as it is now) to `handler`; the connections end with root.
void ConnectControlEvents(QWidget* root, ControlEventHandler handler);

}  // namespace ui
