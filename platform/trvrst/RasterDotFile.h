// Raster dot files (.RDF): the cells of a user-defined screen dot. One reader for every caller
// (the raster engine and the raster station), and the layout written once, here:
//
//   offset  type    content
//   0       u16     kind, 1
//   2       u16     0
//   4       u16     width (cells)
//   6       u16     height (cells)
//   8       i32     0
//   12      i32     0
//   16      double  ruling (lines per cm)
//   24      72      bytes 0
//   96      u16     0
//   98      width x height bytes, row by row: cell (column c, row r) is byte r x width + c
//
// Little-endian. Writers lay the file out with WriteRasterDot into one buffer and write it in one
// piece.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/win32/WinTypes.h"

namespace trvrst {

inline constexpr size_t kRasterDotHeaderSize = 98;
inline constexpr WORD kRasterDotKind = 1;
inline constexpr WORD kRasterDotMaxSide = 4096;

struct CRasterDot {
    WORD width = 0;
    WORD height = 0;
    double ruling = 0.0;
    std::vector<BYTE> cells;  // width x height, row by row
};

enum class RasterDotStatus {
    Ok,
    Missing,   // the file does not exist or cannot be opened
    Malformed  // short, wrong kind, or a side of 0 or above kRasterDotMaxSide
};

struct RasterDotResult {
    RasterDotStatus status = RasterDotStatus::Ok;
    std::string reason;  // what was wrong, for the log
};

// Parses a whole file's bytes. A file longer than its cells is taken (the rest is ignored); a
// shorter one, a kind other than 1 or a width or height of 0 or above 4096 is refused and dot
// is left empty.
RasterDotResult ParseRasterDot(const BYTE* bytes, size_t size, CRasterDot& dot);
// Reads the file at a path of the platform (drive paths included).
RasterDotResult ReadRasterDot(const char* path, CRasterDot& dot);
// The file's bytes for a dot (header and cells).
std::vector<BYTE> WriteRasterDot(const CRasterDot& dot);

}  // namespace trvrst
