// The library's process-wide setup state, for the parts of HWCONF32 itself (the exports, and
// the setup sheet and install routine that are built on them): the one store object, the
// write-back switch, the current device buffer, the last shown device and the stamping of the
// operator-mode marker. Process-wide and unlocked: user-interface thread only.
#pragma once

#include "Station/hwconf32/detail/Local.h"
#include "platform/mfc/Afx.h"

class CSetup;

namespace hwconf32 {

// The store object, built on first use.
HWCONF32_LOCAL CSetup& Store();
// The store object, or null when none is built.
HWCONF32_LOCAL CSetup* CurrentStore();
// Makes `store` the store object (null: none). The previous one is deleted first when the
// library owned it (its changed entries are written back while the switch is on). With `owned`
// the library deletes `store` in its turn; otherwise its owner does, after replacing it here.
// The setup sheet makes its first page's store the store object this way while it is shown.
HWCONF32_LOCAL void ReplaceStore(CSetup* store, bool owned);
// Deletes the store object, if any (HDWSETUP_CleanUpDLL).
HWCONF32_LOCAL void DeleteStore();

// The library's write-back switch (on at load): the store's own entries and every other live
// profile entry of the library write themselves back at destruction only while it is on. The
// setter returns the previous state. Off while the setup sheet is shown; tests turn it off to
// stand for a cancelled sheet.
HWCONF32_LOCAL BOOL GetWriteBackSwitch();
HWCONF32_LOCAL BOOL SetWriteBackSwitch(BOOL on);

// The current device buffer: 31 characters and a NUL, as CSetup::CurrentDeviceName last filled
// it.
inline constexpr size_t kDeviceNameLength = 31;
HWCONF32_LOCAL char* DeviceBuffer();

// The device for which the setup pages last loaded their controls; "Nothing" at load.
HWCONF32_LOCAL CString GetLastShownDevice();
HWCONF32_LOCAL void SetLastShownDevice(LPCTSTR device);

// After a confirmed setup sheet: stamps the marker file with the current time and, for a
// confirmed mode below 3, makes it the fall-back mode. A mode below 0 or of 6 or more counts as
// 0. Nothing happens without a whole marker file.
HWCONF32_LOCAL void StampOperatorMode(int confirmedMode);

}  // namespace hwconf32
