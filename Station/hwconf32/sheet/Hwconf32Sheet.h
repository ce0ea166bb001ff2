// Hwconf32Sheet: the windows of HWCONF32's setup sheet, its pages and its dialogs. The logic of
// all of them lives in HWCONF32 (without Qt); this library holds one builder per template that
// creates the template's controls with their ids, captions, groups, list items, unit labels and
// initial states. A station program links it and calls InstallSetupWindows() at start-up, after
// its QApplication exists; HDWSETUP_ShowDialog then shows the sheet. GUI thread only.
#pragma once

#define HWCONF32SHEET_API __attribute__((visibility("default")))

namespace hwconf32sheet {

// Registers the builders of every template of the sheet and installs the Qt dialog and
// property-sheet presenters.
HWCONF32SHEET_API void InstallSetupWindows();

}  // namespace hwconf32sheet
