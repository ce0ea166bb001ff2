// Packed device-independent bitmaps (a DIB block): a BITMAPINFOHEADER (or a later version of
// it), the colour masks of BI_BITFIELDS, the colour table, then the rows. The block is checked
// whole against its size before anything is decoded: header size, width, height, planes, bit
// count, compression (BI_RGB, BI_BITFIELDS), the colour table and every row must lie inside it.
// A checked block is decoded by Qt's BMP reader with a 14-byte file header put in front of it.
// Part of StationUIBaseQt.
//
//   offset  size  field (little-endian)
//        0     4  biSize (40, 52, 56, 108 or 124)
//        4     4  biWidth (> 0)
//        8     4  biHeight (bottom-up when > 0, top-down when < 0)
//       12     2  biPlanes (1)
//       14     2  biBitCount (1, 4, 8, 16, 24, 32)
//       16     4  biCompression (0 BI_RGB; 3 BI_BITFIELDS with 16 and 32 bits)
//       32     4  biClrUsed (0: 2^bits for up to 8 bits)
#pragma once

#include <QImage>

#include <cstddef>
#include <cstdint>
#include <string>

#include "Station/StationUIBase/StationUIBaseExport.h"

namespace station_ui::detail {

// Decodes the block of `size` bytes; a null image (and the reason in `why`, when given) when the
// block does not hold a whole bitmap.
STATIONUIBASE_LOCAL QImage DecodePackedDib(const uint8_t* block, size_t size, std::string* why = nullptr);

}  // namespace station_ui::detail
