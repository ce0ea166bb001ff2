// trvasm32: the outside port-I/O and row routines of the board and file libraries.
//
// Port I/O goes through the installed port backend (PortBackend.h): by default, writes are
// dropped and reads give 0 while the emulation switch is on; with it off, the real ports are
// used only in builds with TARVO_HARDWARE_PORTS and when the installation enables them, else the
// routines act as emulated. The emulation switch is process-wide and atomic; the port calls are
// as safe across threads as the ports they drive (callers serialise, as the boards do).
//
// Row codes:
//   PX (packed): pixel i is bit 7 - (i mod 8) of byte i / 8; the last byte is padded with 0.
//   LL (run lengths): each byte is one run; bit 7 set = set pixels, bits 0..6 = run length
//      1..127. Longer runs take several bytes of the same state. The coder never writes 0x00 or
//      0x80; in decoding they add no pixel (so the blank fill 127 is a run of unset pixels).
// The BitByte routines take the number of coded bytes and return the pixels written; the
// ByteBit routines take pixels (a non-zero byte is set) and return the coded length. The
// decoders write as many pixels as the code holds: the caller sizes dst (PX: count x 8 pixels;
// LL: up to 127 per coded byte; run-length decoding with a bound is in RunLength.h).
// A count of 0 or less does nothing and gives 0; null pointers likewise. The row routines are
// pure and safe from any thread.
#pragma once

#include "platform/win32/WinTypes.h"

#define TRVASM32_API __attribute__((visibility("default")))

extern "C" {

// Port I/O.
TRVASM32_API void ASM_Hout(WORD address, WORD data);
TRVASM32_API WORD ASM_Hin(WORD address);
// Non-zero when bit n (0..15) of data is set; 0 for any other n.
TRVASM32_API int ASM_Bit(WORD data, int n);
// Bit n (0..15) of *value set or cleared in memory; any other n leaves it unchanged.
TRVASM32_API void ASM_SetBit(WORD* value, int n);
TRVASM32_API void ASM_ResetBit(WORD* value, int n);
// Writes *value with bit n cleared (LowPuls) or set (HighPuls), then *value itself; *value is
// not changed. An n outside 0..15 writes *value twice.
TRVASM32_API void ASM_LowPuls(WORD address, WORD* value, int n);
TRVASM32_API void ASM_HighPuls(WORD address, WORD* value, int n);
// Writes count words to one port, in order.
TRVASM32_API void ASM_WriteBlock(WORD address, const WORD* data, int count);
// While on (non-zero), no real port is touched.
TRVASM32_API void ASM_SetEmulation(int on);

// One scan row from the scan electronics (0x3F00 status, 0x3B00 red/green, 0x3700 blue).
// Emulated: touches no port and no buffer byte, returns 1. Otherwise, for each of `samples`
// samples: waits while bit 0 of 0x3F00 is 1 (at most 20 000 reads, then 0 with one log line),
// then stores, by (a, b):
//   (0, 1)  the 16-bit word of 0x3B00 (16 two-level pixels; the caller passes the word count);
//   (0, 0)  the 16-bit word of 0x3B00 as one sample;
//   (1, _)  one 32-bit pixel: byte 0 red (low byte of 0x3B00), byte 1 green (its high byte),
//           byte 2 blue (low byte of 0x3700), byte 3 0.
// With spiralSteps s > 0 it writes 0 to stepPort after every samples / s samples, s times in
// all. `mode` is the scanner's mode flag, not read here. buffer holds samples words (or 32-bit
// pixels). Result 1.
TRVASM32_API int ASM_PollVorschub(void* buffer, DWORD samples, DWORD spiralSteps, DWORD mode, DWORD stepPort, int a,
                                  int b);

// Linear interpolation through count points (xs[i], ys[i]): in the first segment that holds x
// (either order of its ends); outside every segment the y of the nearer end point of the list;
// one point gives its y, none gives 0.
TRVASM32_API double ASM_GetLinearInterpoliertenWert(double* xs, double* ys, int count, double x);

// Row coding (see above).
TRVASM32_API int ASM_BitByteCodierungLL(const BYTE* src, BYTE* dst, int count, int set);
TRVASM32_API int ASM_BitByteCodierungPX(const BYTE* src, BYTE* dst, int count, int set);
TRVASM32_API int ASM_ByteBitCodierungLL(const BYTE* src, BYTE* dst, int count);
TRVASM32_API int ASM_ByteBitCodierungPX(const BYTE* src, BYTE* dst, int count);

// Set pixels of a row, returned and stored in *n (when given): LL over count coded bytes, PX
// over the first count pixels, GRT the non-zero bytes of count bytes.
TRVASM32_API int ASM_GetSettedPixelLL(const BYTE* row, int count, int* n);
TRVASM32_API int ASM_GetSettedPixelPX(const BYTE* row, int count, int* n);
TRVASM32_API int ASM_GetSettedPixelGRT(const BYTE* row, int count, int* n);
// 1 when none of count bytes is set (also stored in *empty when given), else 0.
TRVASM32_API int ASM_SearchEmptyGRT(const BYTE* row, int count, int* empty);

// dst = src (length bytes) repeated `repeats` times; src may be the start of dst.
TRVASM32_API void ASM_ByteAufrapportieren(const BYTE* src, BYTE* dst, int length, int repeats);
// dst[i] = src[(i + shift) mod length]; the shift is taken modulo length, so a negative shift
// rotates the other way; src may equal dst.
TRVASM32_API void ASM_ByteVerdrehen(const BYTE* src, BYTE* dst, int length, int shift);
// In place: every byte inverted (255 - b), mapped through a 256-byte table, or ANDed with mask.
TRVASM32_API void ASM_InvertGRTBuffer(BYTE* row, int count);
TRVASM32_API void ASM_GrtReiheTransformieren(BYTE* row, const BYTE* table, int count);
TRVASM32_API void ASM_CreateGRTLevels(BYTE* row, int count, int mask);

// 32-bit pixels (byte 0 = bits 0..7) to 15-bit pixels: bytes 0, 1 and 2 shifted right by 3 into
// bits 0-4, 5-9 and 10-14. Expand: each field v back to (v << 3) | (v >> 2), byte 3 = 0, so
// compressing an expanded pixel gives it back.
TRVASM32_API void ASM_Compress32To15(const DWORD* src, WORD* dst, int count);
TRVASM32_API void ASM_Expand15To32(const WORD* src, DWORD* dst, int count);
// Row zoom: destination pixel j (of bytesPerPixel bytes) is source pixel trunc(j x factor), for
// count destination pixels; the caller sizes src for them (ports::ZoomRow in Zoom.h takes the
// source size and never reads past it). The zoom keeps no state, so ClearReferenzZoomBuffer
// does nothing.
TRVASM32_API void ASM_Zoom(const BYTE* src, BYTE* dst, int count, double factor, int bytesPerPixel);
TRVASM32_API void ASM_ClearReferenzZoomBuffer();

// XYZ pixels to RGB in place: bytes 0, 1 and 2 hold X, Y and Z, each scaled so that the D65
// white point is 255. R, G and B are the sRGB primaries' linear matrix applied to the unscaled
// values, without a transfer curve, rounded (plus 0.5, truncated) and clamped to 0 ... 255 into
// bytes 0, 1 and 2; byte 3 is kept. White stays 255, 255, 255 and black 0, 0, 0. A count of 0
// or less, or null, does nothing. ConvertXYZ.cpp.
TRVASM32_API void ASM_ConvertXYZToRGB(DWORD* pixels, int count);

// dst[i] = map[src[i] & 0x7FFF] over a 32768-byte map.
TRVASM32_API void ASM_ConvertC15ToC08(const WORD* src, BYTE* dst, const BYTE* map, int count);

// A grey row combined with a mask row: row[i] = max(row[i], mask[i]). Grey rows hold brightness,
// so the mask's light parts cut the design out and soft edges keep the lighter value. Null
// pointers or a count of 0 or less do nothing. MaskCombine.cpp.
TRVASM32_API void ASM_MitMaskeVerknuepfen(BYTE* row, const BYTE* mask, int count);

}  // extern "C"
