// The co-installer entry points of the board's device class. For a request to add the advanced
// property pages of a device of the board's interface class (with fewer than 20 dynamic pages)
// the device co-installer adds the settings page and the "Test" page; problems are shown in
// message boxes and the call still succeeds, so that the property sheet opens. Without the
// pages' windows installed (velddrvqt::InstallPropertyPages) it adds no page and writes one log
// line. Exported by name from VELDDrvCoInstaller. GUI thread only.
#pragma once

#include "platform/kernel/setupapi/PropertyPageParams.h"

extern "C" {

// NO_ERROR in every case.
DWORD CallbackDeviceCoInstaller(DI_FUNCTION function, HDEVINFO info, SP_DEVINFO_DATA* device, void* context);
// ERROR_DI_DO_DEFAULT: the installer's default handling.
DWORD CallbackClassCoInstaller(DI_FUNCTION function, HDEVINFO info, SP_DEVINFO_DATA* device, void* context);

}  // extern "C"
