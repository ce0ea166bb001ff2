// TRVMachineType: the machine type record shared by the machine driver library, the device
// facade and the layers above: the series (1 = 7000 generation, 2 = 8000 generation), the
// machine group (0 scanner, 1 plotter, 2 laser engraver, 3 standard multi-head engraver, 4
// multi-beam engraver, 5 exposer, 6 the exposing machines, 7 no valid machine) and the machine
// type number. Passed and returned whole, by value.
#pragma once

#include "platform/win32/WinTypes.h"

struct TRVMachineType {
    WORD series;
    LONG group;
    LONG type;
};

// A machine type record names a machine when its series and type are set and its group is a
// valid one.
inline bool IsMachineTypeFound(const TRVMachineType& type)
{
    return type.series != 0 && type.type != 0 && type.group != 7;
}
