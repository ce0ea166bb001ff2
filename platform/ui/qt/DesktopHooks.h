// What the Qt layer plugs into the Qt-free window services of PlatformUi when the application
// object is made: the announcements of shown top-level windows with a title (and their
// withdrawal when hidden, retitled to nothing or destroyed), the raise of a window that another
// process asks for (carried out on the GUI thread: raise and activate), the wait cursor (an
// override cursor) and the folder dialog (a non-native QFileDialog; the chosen folder in Windows
// form, refused when it does not convert). Nothing to call: loading PlatformUiQt is enough.
// GUI thread only.
#pragma once

namespace ui {

// Puts the hooks in place; run when the application object is made.
void InstallDesktopHooks();
// Whether the hooks are in place (the application object exists).
bool DesktopHooksInstalled();

}  // namespace ui
