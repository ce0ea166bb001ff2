// TrvRst32: the raster engine. It screens grey rows into bilevel ones on the fly, for the
// engraving job engine (grey design files output row by row) and for the raster station
// (grey designs written as separations). One engine per process: Open replaces an engine that
// is open, Close twice is harmless; the C exports are called from one thread. The screening
// itself (namespace trvrst, RasterScreen.h) is immutable once built and safe from any thread.
//
// Grey values are ink amounts as the design file library delivers them with row type 0:
// 0 no ink, 255 full ink.
#pragma once

#include "platform/win32/WinTypes.h"

#define TRVRST_API __attribute__((visibility("default")))

// The exchange block of the two callers. Fields in offset order; the engine reads only those
// marked "in" and writes only those marked "out" and leaves every other field as the caller
// filled it (the two callers fill them differently). It carries a native pointer, so its size is
// not fixed.
struct tagSONFLYDATA {
  DWORD dwInputLength;      // 0: in, n: grey pixels of a row as handed to the row calls
  DWORD dwRows;             // 4: out, rows along the axis = round-half-up(width x resolution X)
  DWORD dwOutputLength;     // 8: in and out, L: pixels of an output row; out: L', the length
                            //    that makes the screen join seamlessly at the row's end
  DWORD dwReserved12;       // 12
  double dbCircumference;   // 16: length of the row around the drum in mm (not read)
  double dbWidth;           // 24: in, width along the axis in mm
  double dbOffsetPerRepeat; // 32: not read
  DWORD dwOne;              // 40: not read
  DWORD dwByteOutput;       // 44: in, 1: one byte a pixel (255 set, 0 unset)
  DWORD dwSpiral;           // 48: not read
  DWORD dwReserved52;       // 52
  DWORD dwRunLength;        // 56: in, 1: run-length output in the platform's LL code
  DWORD dwGreyType;         // 60: not read
  double dbOne;             // 64: not read
  double dbSpindleAscent;   // 72: not read
  double dbResX;            // 80: in, pixels per mm along the axis; out unchanged
  double dbResY;            // 88: in, pixels per mm around the drum; out: Y' = Y x L' / L
  double dbAngle;           // 96: in, screen angle in degrees
  double dbRuling;          // 104: in, lines per cm
  WORD wRasterKind;         // 112: in, 0 two-level, 1 crossline, 2 chessboard, 4 random,
                            //      5 circle, 6 cross symmetrical, 7 dot file
  WORD wLevel;              // 114: in, threshold of kind 0 (0..255)
  WORD wCombinedRow;        // 116: not read
  WORD wReserved118;        // 118: not read
  const char* pszDotPath;   // 120: in, the raster dot file (.RDF) of kind 7
};

extern "C" {

// Builds the screen from the block and writes back its out fields; 0 on a refusal (error code
// recorded, the row calls then return 0), else 1.
TRVRST_API int TRVRST_OpenRasterEngine(tagSONFLYDATA* block);
// Adds uniform whole-number noise in [-level, level] (a level above 255 counts as 255) to
// length grey pixels, clamped to 0..255; src and dst may be the same. The noise depends only on
// the call's index since the last Open and the pixel index.
TRVRST_API void TRVRST_DitherRowRandom(const BYTE* src, BYTE* dst, DWORD length, DWORD level);
// Screens one grey row of n pixels into output row outRow (PX bits, or bytes with byte output);
// setPixels gets the number of set pixels. 0 without an open engine or with null rows.
TRVRST_API int TRVRST_RasterOneRow(const BYTE* grey, BYTE* out, DWORD fileRow, DWORD outRow,
                                   DWORD* setPixels);
// As TRVRST_RasterOneRow; with run-length output outBytes gets the coded length, else the
// length of the PX or byte row.
TRVRST_API int TRVRST_RasterOneRowEx(const BYTE* grey, BYTE* out, DWORD fileRow, DWORD outRow,
                                     DWORD* setPixels, DWORD* outBytes);
TRVRST_API void TRVRST_CloseRasterEngine();

}  // extern "C"
