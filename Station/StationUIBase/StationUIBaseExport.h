// StationUIBase is compiled into every module that uses it, and each module must keep its own
// copy of the module-wide data (the map of live profile entries, the write-back switch). Its
// classes and functions are therefore hidden from the dynamic symbol table of every shared
// library that compiles them in, whatever that library's default visibility.
#pragma once

#include "Station/StationUIBase/LibraryVisibility.h"

#define STATIONUIBASE_LOCAL STATION_LIBRARY_LOCAL
