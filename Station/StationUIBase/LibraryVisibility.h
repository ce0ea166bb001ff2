// Visibility of a station library's own classes and functions. Every station library is a shared
// library whose dynamic symbol table holds only its exports: each names its own "local" macro
// from STATION_LIBRARY_LOCAL (e.g. `#define HWCONF32_LOCAL STATION_LIBRARY_LOCAL`), which keeps
// a declaration hidden whatever the library's default visibility.
#pragma once

#define STATION_LIBRARY_LOCAL __attribute__((visibility("hidden")))
