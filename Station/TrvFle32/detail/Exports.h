// The common top of the TRVFILE_ exports: the library's module state and start, then the file
// object of the handle (null for an unknown one).
#pragma once

#include "Station/TrvFle32/FileIO.h"
#include "Station/TrvFle32/detail/Library.h"

#define TRVFILE_ENTER() STATION_LIBRARY_ENTER(::trvfle::g_libraryStart)
