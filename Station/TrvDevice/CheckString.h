// The two model tables of the device facade and their look-ups: the device name the operator
// chose in the setup store gives the machine type record before any machine object exists.
// The engraving side covers engravers, exposers and plotters, the scanning side the drum
// scanners and the plotters that also scan. Only the exact, case-sensitive whole name matches.
#pragma once

#include "Station/trvdriver_pc/TrvMachineType.h"
#include "platform/win32/WinTypes.h"

class CCheckString {
public:
    CCheckString() = default;
    virtual ~CCheckString() = default;
    CCheckString(const CCheckString&) = delete;
    CCheckString& operator=(const CCheckString&) = delete;

    // Both preset the record to (0, 7, 0), store the first matching row and return whether
    // the record names a machine. A null name matches nothing; a null record is not written.
    BOOL MapEngraverName(const char* deviceName, TRVMachineType* out);
    BOOL MapScannerName(const char* deviceName, TRVMachineType* out);
};

namespace trvdev32 {

// A row of the engraving-side table.
struct EngraverModel {
    const char* name;
    WORD series;
    LONG group;
    LONG type;
};

// A row of the scanning-side table; every match is group 0.
struct ScannerModel {
    const char* name;
    WORD series;
    LONG type;
};

// The tables in their look-up order.
const EngraverModel* EngraverModels(int* count);
const ScannerModel* ScannerModels(int* count);

// The record of the current machine: the machine object's while one exists, else the device
// name of the setup store looked up in the engraving-side table (selector 0) or the
// scanning-side table (any other selector).
BOOL ResolveMachineType(WORD selector, TRVMachineType* out);

}  // namespace trvdev32
