// The shared types of the design file library's exports: the handle, the file kinds, the
// parameter selectors, the create record and the palette entry. Included by every caller of
// the TRVFILE_ exports.
#pragma once

#include "Station/StationUIBase/LibraryVisibility.h"
#include "platform/win32/WinTypes.h"

#define TRVFLE32_LOCAL STATION_LIBRARY_LOCAL

// The handle of an open design file: its value is the library's 32-bit handle number (never 0
// for a handle that exists); no address is ever stored in it.
struct HTRV__ {};
using HTRV = HTRV__*;

// The file kind: the position of the extension in the extension table, -1 for foreign files.
using FILETYPE = int;
// Which parameter group a header conversion reads or fills: 0 engraving, 1 scanning, 2
// plotting, 3 like 0 for separations, 4 only the publication variant.
using PARAMETERSET = int;
// The variant of a publication file.
using PUBTYPE = int;
// The kind of row data asked for.
using ROWTYPE = int;
// The parameter index, 0 to 93.
using KGVINDEX = int;
// The value type of a parameter: 1 unsigned short, 2 unsigned long, 4 double, 8 text.
using PARTYPE = int;
// 0 metric (millimetres, pixels per millimetre), 1 inch-based; any other value acts as 0.
using UNITTYPE = int;

inline constexpr PARTYPE kTypeUnsignedShort = 1;
inline constexpr PARTYPE kTypeUnsignedLong = 2;
inline constexpr PARTYPE kTypeDouble = 4;
inline constexpr PARTYPE kTypeText = 8;

// The record of TRVFILE_CreateTRVStruct and TRVFILE_CloseTRVStruct.
struct CREATEPARAMS {
    char szFileName[260];
    DWORD dwPixelX;    // rows of a separation
    DWORD dwPixelY;    // pixels of one such row
    double dResX;      // pixels per millimetre; 0 = not given
    double dResY;
    WORD wScreenCount;
    PUBTYPE PubType;
    PARAMETERSET ParameterSet;

    CREATEPARAMS() : szFileName{}, dwPixelX(0), dwPixelY(0), dResX(0), dResY(0), wScreenCount(0), PubType(1),
                     ParameterSet(1)
    {
    }
};

// One palette entry.
struct Srgb {
    BYTE red;
    BYTE green;
    BYTE blue;
};
