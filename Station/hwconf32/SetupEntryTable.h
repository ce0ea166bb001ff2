// The setup entry table: the 134 fixed entries of the setup store, by setup value index. Each
// record names the registry value, its default text (exactly as stored while the registry has
// no value) and whether it lives once per workstation (section "1GlobalSettings") or once per
// device (the section of the current device). Constant data; safe from any thread.
#pragma once

#include "Station/hwconf32/detail/Local.h"
#include "platform/win32/WinTypes.h"

namespace hwconf32 {

struct SetupEntryRecord {
    INT index;                // setup value index, equal to the record's position
    const char* name;         // registry value name
    const char* defaultText;  // default text
    INT perDevice;            // 0: "1GlobalSettings"; 1: the current device's section
};

inline constexpr int kSetupEntryCount = 134;
inline constexpr const char* kGlobalSection = "1GlobalSettings";
inline constexpr const char* kSettingsProfile = "Settings";

// The record of a valid index (0..kSetupEntryCount-1).
HWCONF32_LOCAL const SetupEntryRecord& SetupEntry(int index);

inline bool IsSetupIndex(int index) { return index >= 0 && index < kSetupEntryCount; }

}  // namespace hwconf32
