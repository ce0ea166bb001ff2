// The file dialogs of library code below the UI, through a hook: the Qt side installs the
// dialogs the user sees, tests install their own answers. Without a hook no file is chosen.
// GUI thread only; the hook slot may be set from any thread.
#pragma once

#include <functional>

#include "platform/mfc/String.h"

namespace ui {

struct FileDialogRequest {
    bool open = true;           // an open dialog, else a save dialog
    const char* filterName;     // "S-Record-File (*.srec)"
    const char* filterPattern;  // "*.srec"
    const char* defaultExtension;  // "srec", or null
};

// Fills `path` and returns true when the user chose a file.
using FileDialogHook = std::function<bool(const FileDialogRequest& request, CString& path)>;

// Installs the hook (empty: none) and returns the previous one.
FileDialogHook SetFileDialogHook(FileDialogHook hook);
// Runs the hook; false without one.
bool ChooseFile(const FileDialogRequest& request, CString& path);

}  // namespace ui
