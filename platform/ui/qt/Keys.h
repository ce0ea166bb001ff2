// Keys between Qt and the virtual-key codes of platform/win32/Keys.h, both ways. Letters and
// digits are their upper-case ASCII codes, as the virtual-key codes define them. A key without
// a counterpart gives 0. Safe from any thread.
#pragma once

namespace ui {

// The virtual-key code of a Qt::Key; 0 when it has none.
int VirtualKeyFromQtKey(int qtKey);
// The Qt::Key of a virtual-key code; 0 (Qt::Key_unknown is not used) when it has none.
int QtKeyFromVirtualKey(int virtualKey);

}  // namespace ui
