// What the parts of the setup sheet share inside the library: its strings, the operator mode
// rule, the install routine and the copy command list, the copy program.
#pragma once

#include "Station/hwconf32/detail/Local.h"
#include "platform/mfc/String.h"

class CInstallPropertySheet;

namespace hwconf32 {

// The library's strings (registered under its module handle when it starts).
enum LibraryStringId : UINT {
    kStringSheetCaption = 1,
    kStringNumber = 2,
    kStringSpeed = 3,
    kStringMoves = 4,
    kStringFrequence = 5,
    kStringEmulationIs = 6,
};
HWCONF32_LOCAL void RegisterLibraryStrings();
// The text of one of the library's strings; empty when it has none.
HWCONF32_LOCAL CString LibraryString(UINT id);

// A stored mode below 0 or of 6 or more counts as 0.
HWCONF32_LOCAL int ValidOperatorMode(int mode);

// The install routine of OK and Apply: with a stored RPMMin it writes the language's copy
// command and copies the current device's file set of the configuration path into its
// "Current" folder; without one it shows message 4870 and does nothing else.
HWCONF32_LOCAL void RunInstall(CInstallPropertySheet& sheet);
// The number of pending copy commands ("Number" of the copy command list).
HWCONF32_LOCAL int PendingCopyCommands();
// Starts the copy program "filerelay.exe" of the installation folder, without waiting; a
// failure writes one log line and nothing else.
HWCONF32_LOCAL void StartCopyProgram();

}  // namespace hwconf32
