// The operator-mode marker file: "\opmark.drv" in the Windows directory, one binary record of
// 1184 bytes, read and written whole or not at all. The operator modes use two fields and leave
// every other byte as it was read:
//   offset  width  field
//   0       1056   not used here
//   1056    4      time stamp, int32 little-endian: seconds since 1970 of the last confirmed setup
//   1060    2      fall-back mode, uint16 little-endian: the last confirmed mode below 3
//   1062    122    not used here
// The store never creates the file; the access-code tool makes a zero-filled one. A file that
// is shorter, or cannot be opened, counts as missing. Nothing is locked: each call opens, reads
// (and writes) and closes the file. Safe from any thread.
#pragma once

#include <cstdint>
#include <string>

#include "Station/hwconf32/detail/Local.h"
#include "platform/win32/WinTypes.h"

namespace hwconf32 {

inline constexpr DWORD kMarkerSize = 1184;
inline constexpr DWORD kMarkerStampOffset = 1056;
inline constexpr DWORD kMarkerFallbackOffset = 1060;
// A service mode stays in force this long after the last confirmed setup.
inline constexpr int64_t kServiceModeSeconds = 43200;

struct MarkerFields {
    int32_t stamp = 0;
    uint16_t fallback = 0;
};

// The marker file's path (the Windows directory, then "\opmark.drv").
HWCONF32_LOCAL std::string MarkerFilePath();
// Reads the two fields of a whole marker file; false when it is missing, short or unreadable.
HWCONF32_LOCAL bool ReadMarker(MarkerFields& fields);
// Writes the stamp (and, with a fallback, the fall-back mode) into an existing whole marker
// file, leaving every other byte; false when there is none or it cannot be written.
HWCONF32_LOCAL bool StampMarker(int32_t stamp, const uint16_t* fallback);
// Makes a zero-filled marker file when none exists; true when one exists afterwards.
HWCONF32_LOCAL bool CreateMarkerFile();

}  // namespace hwconf32
