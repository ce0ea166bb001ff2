// The open flags (the class library's) with which the pattern opens the files of its set.
// Header-only constants.
#pragma once

#include "platform/mfc/File.h"
#include "platform/win32/WinTypes.h"

namespace designdoc {

constexpr UINT kOpenReadWrite = 0x22;             // existing, read and write, others may read
constexpr UINT kOpenRead = 0x20;                  // existing, read only, others may read
constexpr UINT kOpenReadDenyNone = 0x40;          // existing, read only, others may do anything
constexpr UINT kOpenReadWriteExclusive = 0x12;    // existing, read and write, exclusive
// The companions and the side file are made in place (created when missing, then emptied), so
// that their names exist while the pattern writes them: line data and variable records in a
// companion survive a crash of the process.
constexpr UINT kCreateInPlaceExclusive = 0x1012 | CFile::modeNoTruncate;
constexpr UINT kCreateInPlace = 0x1022 | CFile::modeNoTruncate;
// A whole new file under the name, put in place when its archiver closes (the archiver's
// replacing create): the old file stays whole until then.
constexpr UINT kCreateReplacingExclusive = 0x1012;
constexpr UINT kCreateReplacing = 0x1022;

}  // namespace designdoc
