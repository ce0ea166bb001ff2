// The run-length row decoders of the tagged design formats, for 8-bit and 16-bit pixels.
//
// A stored row starts with one element (byte or 16-bit word) that gives its kind:
//   0               the whole row is one value, the next element;
//   128 / 0x8000    the row is stored raw behind that element;
//   anything else   a sequence of packets: a control element c of 128 (0x8000) or more starts a
//                   raw packet of c - 128 (c - 0x8000) literal elements; below that, a run of c
//                   copies of the one element that follows.
// A decode writes `count` pixels, starting at pixel `skip` of the row, into the destination at
// element `dstOffset`. Both lengths are in elements: the stored row's and the destination's.
// Every decode stops at the end of either, and returns kRowDecodeError when it could not
// deliver all `count` pixels (or a pointer is null); 0 when it did. Pure; safe from any thread.
#pragma once

#include "Station/StationUIBase/LibraryVisibility.h"
#include "platform/win32/WinTypes.h"

inline constexpr int kRowDecodeError = -1001;

STATION_LIBRARY_LOCAL int DecodeRow8(const BYTE* row, DWORD rowLength, DWORD skip, BYTE* dst, DWORD dstLength,
                                     DWORD dstOffset, DWORD count);
STATION_LIBRARY_LOCAL int DecodeRow16(const WORD* row, DWORD rowLength, DWORD skip, WORD* dst, DWORD dstLength,
                                      DWORD dstOffset, DWORD count);
