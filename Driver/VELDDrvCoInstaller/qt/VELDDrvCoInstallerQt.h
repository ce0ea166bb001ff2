// VELDDrvCoInstallerQt: the windows of the co-installer's property pages. Their logic lives in
// VELDDrvCoInstaller (without Qt); this library holds one builder per template, named after its
// dialog, that creates the template's controls with their ids and captions (object names
// "dialog<id>" for a page and "dialog<id>_<control id>" for a control). A program that shows a
// board's properties links it and calls InstallPropertyPages() after its QApplication exists,
// before the co-installer adds its pages. GUI thread only.
#pragma once

#define VELDDRVQT_API __attribute__((visibility("default")))

namespace velddrvqt {

// Registers the builders of the pages' templates, marks them installed for the co-installer,
// installs the Qt dialog and property-sheet presenters and the pages' file dialogs.
VELDDRVQT_API void InstallPropertyPages();

}  // namespace velddrvqt
