// HWCONF32_LOCAL: keeps one of the library's own classes or functions out of the dynamic
// symbol table, so that the HDWSETUP_* exports stay the library's only visible symbols.
#pragma once

#include "Station/StationUIBase/LibraryVisibility.h"

#define HWCONF32_LOCAL STATION_LIBRARY_LOCAL
