// The reference model applied to whole rectangles: one function per kernel, with the kernel's
// name and arguments, walking the pixels of the clipped rectangle one by one in the kernel's
// order with the formulas of Reference.h. Clipping follows the chained rule
// min(origin + span, size) - origin over every buffer with a geometry (masks included), and
// 0 when negative; null buffers process nothing.
#pragma once

#include <cstdint>

#include "Basic/APP/MathKit/MathKitKernels.h"  // _EMotionCopyMode only

namespace ref {

// There is no separate width argument, so stride is the horizontal size that clipping compares
// with, and height the vertical one. With stride 100, x 90 and w 20, min(110, 100) - 90 leaves 10
// columns. With x 120 the result is -20 and counts as 0; the same subtraction kept in uint32_t
// would wrap to 4294967276, so the sign has to be dealt with before the value is used as a loop
// bound.
void FillTRCBuffer(uint32_t* buf, uint32_t stride, uint32_t height, uint32_t x, uint32_t y, uint32_t w,
                   uint32_t h, uint32_t value);
// The phases are signed while the coordinates and cell are unsigned. C++ converts the int to
// unsigned when the two meet in one expression, so a phase of -1 would become 4294967295 there.
// Keep that in mind when changing how phase, position and cell are combined.
void ChessboardFillTRCBuffer(uint32_t* buf, uint32_t stride, uint32_t height, uint32_t x, uint32_t y,
                             uint32_t w, uint32_t h, int phaseX, int phaseY, uint32_t colour1, uint32_t colour2,
                             uint32_t cell);
// const on src does not stop both pointers from leading into the same memory, and then the walking
// order decides the result. Copying 1, 2, 3 one pixel to the right gives 1, 1, 1, 1 when walked
// left to right, but 1, 1, 2, 3 when walked right to left.
void CopyTRCToTRCIfNotKeyColor(const uint32_t* src, uint32_t srcStride, uint32_t srcHeight, uint32_t srcX,
                               uint32_t srcY, uint32_t* dst, uint32_t dstStride, uint32_t dstHeight,
                               uint32_t dstX, uint32_t dstY, uint32_t w, uint32_t h, uint32_t key);
// A flat run with no rectangle, so there is no geometry to clip against. The caller must make sure
// that both buffers are long enough for n.
void ConvertBufferFrom32To24Bits(const uint32_t* src, uint8_t* dst, uint32_t n);
// Both buffers limit the same w and h in turn. With srcStride 64, srcX 50, dstStride 40, dstX 35
// and w 20, the source leaves 14 columns and the destination then cuts these to 5. Taking the
// destination first also ends at 5, so the order of the two clips does not matter.
void ConvertL012ToL08(const uint16_t* src, uint32_t srcStride, uint32_t srcHeight, uint32_t srcX, uint32_t srcY,
                      uint8_t* dst, uint32_t dstStride, uint32_t dstHeight, uint32_t dstX, uint32_t dstY,
                      uint32_t w, uint32_t h);
// Clipping trims at the right and bottom edges, and the origins are unsigned. A caller whose shape
// starts left of or above a buffer must move the origins of both buffers and shorten w and h
// itself before the call.
void ConvertL12To2LevelL08(const uint16_t* src, uint32_t srcStride, uint32_t srcHeight, uint32_t srcX,
                           uint32_t srcY, uint8_t* dst, uint32_t dstStride, uint32_t dstHeight, uint32_t dstX,
                           uint32_t dstY, uint32_t w, uint32_t h);
// In-place form: buf is both input and output, so a test has to keep a copy of the original pixels
// if it wants to run another implementation on the same input.
void ConvertL08To2LevelL08(uint8_t* buf, uint32_t stride, uint32_t height, uint32_t x, uint32_t y, uint32_t w,
                           uint32_t h);
// Two-buffer form, told apart from the in-place overload by its argument count. The source is
// const, and the two rectangles may sit at different positions in buffers of different sizes.
void ConvertL08To2LevelL08(const uint8_t* src, uint32_t srcStride, uint32_t srcHeight, uint32_t srcX,
                           uint32_t srcY, uint8_t* dst, uint32_t dstStride, uint32_t dstHeight, uint32_t dstX,
                           uint32_t dstY, uint32_t w, uint32_t h);
void ConvertL12To2LevelL12(uint16_t* buf, uint32_t stride, uint32_t height, uint32_t x, uint32_t y, uint32_t w,
                           uint32_t h);
// Strides count pixels, not bytes, since clipping compares them with a column plus w. A stride of
// 100 therefore spans 200 bytes for these uint16_t rows.
void ConvertL12To2LevelL12(const uint16_t* src, uint32_t srcStride, uint32_t srcHeight, uint32_t srcX,
                           uint32_t srcY, uint16_t* dst, uint32_t dstStride, uint32_t dstHeight, uint32_t dstX,
                           uint32_t dstY, uint32_t w, uint32_t h);
// The table comes without a length. An 8-bit pixel can take 256 values, so a table indexed by the
// pixel needs 256 entries unless the caller knows which values occur in buf.
void ApplyLUTToL08(uint8_t* buf, uint32_t stride, uint32_t height, uint32_t x, uint32_t y, uint32_t w,
                   uint32_t h, const uint8_t* table);
// A uint16_t pixel can hold up to 65535, and the length of the table is not passed. The caller has
// to keep the values in buf and the number of table entries in agreement.
void ApplyLUTToL12(uint16_t* buf, uint32_t stride, uint32_t height, uint32_t x, uint32_t y, uint32_t w,
                   uint32_t h, const uint16_t* table);


// marked is a plain bool array without a length. A std::vector<bool> cannot supply it, because it
// packs its elements and offers no pointer to bool; use a real array or std::array.
void MarkL08ToTRC(const uint8_t* src, uint32_t srcStride, uint32_t srcHeight, uint32_t srcX, uint32_t srcY,
                  const bool* marked, uint32_t colour, uint8_t opacity, uint32_t* dst, uint32_t dstStride,
                  uint32_t dstHeight, uint32_t dstX, uint32_t dstY, uint32_t w, uint32_t h);
// One stride, height, x and y serve the planes reached through seps, so those planes must have the
// same layout and line up pixel for pixel. The destination has its own geometry. n is signed, and
// neither pointer array carries a length to check it against.
void MarkBG(const uint8_t* const* seps, const int* indices, int n, uint32_t stride, uint32_t height, uint32_t x,
            uint32_t y, uint32_t colour, uint8_t opacity, uint32_t* dst, uint32_t dstStride, uint32_t dstHeight,
            uint32_t dstX, uint32_t dstY, uint32_t w, uint32_t h);
// colour comes last here, after w and h, unlike in the Mark functions. The arguments from
// dstStride to colour are all uint32_t, so the compiler accepts a call that has them in the wrong
// order.
void DrawContourOfL08toTRC(const uint8_t* src, uint32_t srcStride, uint32_t srcHeight, uint32_t srcX,
                           uint32_t srcY, uint32_t* dst, uint32_t dstStride, uint32_t dstHeight, uint32_t dstX,
                           uint32_t dstY, uint32_t w, uint32_t h, uint32_t colour);


// opacity stands before w and h and is 8 bits wide. If they are swapped, the call still compiles
// and a width of 300 arrives as opacity 44, because only the low byte is kept.
void AlphaBlendTRCToTRC(const uint32_t* src, uint32_t srcStride, uint32_t srcHeight, uint32_t srcX, uint32_t srcY,
                        uint32_t* dst, uint32_t dstStride, uint32_t dstHeight, uint32_t dstX, uint32_t dstY,
                        uint8_t opacity, uint32_t w, uint32_t h, bool exact);
// This function, the one before it and the one after it have the same signature, so a test can run
// the three through one function pointer type. Changing the arguments of one breaks that.
void AlphaBlendTRCToTRCNoAlpha(const uint32_t* src, uint32_t srcStride, uint32_t srcHeight, uint32_t srcX,
                               uint32_t srcY, uint32_t* dst, uint32_t dstStride, uint32_t dstHeight,
                               uint32_t dstX, uint32_t dstY, uint8_t opacity, uint32_t w, uint32_t h, bool exact);
void AlphaBlendTRCNoAlphaToTRC(const uint32_t* src, uint32_t srcStride, uint32_t srcHeight, uint32_t srcX,
                               uint32_t srcY, uint32_t* dst, uint32_t dstStride, uint32_t dstHeight,
                               uint32_t dstX, uint32_t dstY, uint8_t opacity, uint32_t w, uint32_t h, bool exact);
// The mask has no geometry of its own and is addressed with the source's stride, height and
// origin. It must therefore be as large as the source and aligned with it; clipping the source
// also bounds the mask.
void AlphaBlendTRCWithAlphaBufferToTRC(const uint32_t* src, const uint8_t* mask, uint32_t srcStride,
                                       uint32_t srcHeight, uint32_t srcX, uint32_t srcY, uint32_t* dst,
                                       uint32_t dstStride, uint32_t dstHeight, uint32_t dstX, uint32_t dstY,
                                       uint8_t opacity, uint32_t w, uint32_t h, bool exact);
// Here the mask has its own size and origin, so three buffers limit w and h in turn. If the source
// leaves 14 columns, the mask 9 and the destination 12, then 9 are processed. The smallest
// remainder wins.
void AlphaBlendTRCWithAlphaBufferToTRC(const uint32_t* src, uint32_t srcStride, uint32_t srcHeight, uint32_t srcX,
                                       uint32_t srcY, const uint8_t* mask, uint32_t maskStride,
                                       uint32_t maskHeight, uint32_t maskX, uint32_t maskY, uint32_t* dst,
                                       uint32_t dstStride, uint32_t dstHeight, uint32_t dstX, uint32_t dstY,
                                       uint8_t opacity, uint32_t w, uint32_t h, bool exact);
// There is no source image: colour is one value for the whole rectangle, and the mask is the only
// input that varies from pixel to pixel besides the destination.
void AlphaBlendL08ToTRC(const uint8_t* mask, uint32_t maskStride, uint32_t maskHeight, uint32_t maskX,
                        uint32_t maskY, uint32_t colour, uint32_t* dst, uint32_t dstStride, uint32_t dstHeight,
                        uint32_t dstX, uint32_t dstY, uint8_t opacity, uint32_t w, uint32_t h, bool exact);
// Same signature as AlphaBlendL08ToTRC, so the compiler cannot tell when one is used in place of
// the other.
void AlphaBlendL08ToTRCInverted(const uint8_t* mask, uint32_t maskStride, uint32_t maskHeight, uint32_t maskX,
                                uint32_t maskY, uint32_t colour, uint32_t* dst, uint32_t dstStride,
                                uint32_t dstHeight, uint32_t dstX, uint32_t dstY, uint8_t opacity, uint32_t w,
                                uint32_t h, bool exact);
void AlphaBlendL12ToTRC(const uint16_t* src, uint32_t srcStride, uint32_t srcHeight, uint32_t srcX,
                        uint32_t srcY, uint32_t colour, uint32_t* dst, uint32_t dstStride, uint32_t dstHeight,
                        uint32_t dstX, uint32_t dstY, uint8_t opacity, uint32_t w, uint32_t h, bool exact);
// With neither a mask nor an opacity argument, the strength of the blend can come only from colour
// itself. Only the destination takes part in clipping.
void AlphaBlendColorWithConstAlphaToTRC(uint32_t colour, uint32_t* dst, uint32_t stride, uint32_t height,
                                        uint32_t x, uint32_t y, uint32_t w, uint32_t h, bool exact);
// Takes the same inputs as AlphaBlendL08ToTRC, but colour comes first instead of after the mask
// geometry. The inverted and flat variants below share this order and signature.
void AlphaBlendColorToTRC(uint32_t colour, const uint8_t* mask, uint32_t maskStride, uint32_t maskHeight,
                          uint32_t maskX, uint32_t maskY, uint32_t* dst, uint32_t dstStride, uint32_t dstHeight,
                          uint32_t dstX, uint32_t dstY, uint8_t opacity, uint32_t w, uint32_t h, bool exact);
void AlphaBlendColorToTRCInverted(uint32_t colour, const uint8_t* mask, uint32_t maskStride,
                                  uint32_t maskHeight, uint32_t maskX, uint32_t maskY, uint32_t* dst,
                                  uint32_t dstStride, uint32_t dstHeight, uint32_t dstX, uint32_t dstY,
                                  uint8_t opacity, uint32_t w, uint32_t h, bool exact);
void AlphaBlendColorToTRCFlat(uint32_t colour, const uint8_t* mask, uint32_t maskStride, uint32_t maskHeight,
                              uint32_t maskX, uint32_t maskY, uint32_t* dst, uint32_t dstStride,
                              uint32_t dstHeight, uint32_t dstX, uint32_t dstY, uint8_t opacity, uint32_t w,
                              uint32_t h, bool exact);
// value is a single byte, unlike the 32-bit colour of the functions above. Passing a whole pixel
// keeps only its low byte, so 0x80402010 arrives as 0x10.
void AlphaBlendAlphaToTRC(uint8_t value, const uint8_t* mask, uint32_t maskStride, uint32_t maskHeight,
                          uint32_t maskX, uint32_t maskY, uint32_t* dst, uint32_t dstStride, uint32_t dstHeight,
                          uint32_t dstX, uint32_t dstY, uint8_t opacity, uint32_t w, uint32_t h, bool exact);
// density has the width of a destination pixel. A value meant for the L12 functions is cut without
// an error here: 1000 becomes 232.
void AlphaBlendDensityToL08(uint8_t density, const uint8_t* mask, uint32_t maskStride, uint32_t maskHeight,
                            uint32_t maskX, uint32_t maskY, uint8_t* dst, uint32_t dstStride, uint32_t dstHeight,
                            uint32_t dstX, uint32_t dstY, uint8_t opacity, uint32_t w, uint32_t h, bool exact);
void AlphaBlendDensityToL08Inverted(uint8_t density, const uint8_t* mask, uint32_t maskStride,
                                    uint32_t maskHeight, uint32_t maskX, uint32_t maskY, uint8_t* dst,
                                    uint32_t dstStride, uint32_t dstHeight, uint32_t dstX, uint32_t dstY,
                                    uint8_t opacity, uint32_t w, uint32_t h, bool exact);
// Density and destination are 16 bits wide, but the mask stays at 8 bits. A change to the formula
// has to keep these two ranges apart.
void AlphaBlendDensityToL12(uint16_t density, const uint8_t* mask, uint32_t maskStride, uint32_t maskHeight,
                            uint32_t maskX, uint32_t maskY, uint16_t* dst, uint32_t dstStride,
                            uint32_t dstHeight, uint32_t dstX, uint32_t dstY, uint8_t opacity, uint32_t w,
                            uint32_t h, bool exact);
void AlphaBlendDensityToL12Inverted(uint16_t density, const uint8_t* mask, uint32_t maskStride,
                                    uint32_t maskHeight, uint32_t maskX, uint32_t maskY, uint16_t* dst,
                                    uint32_t dstStride, uint32_t dstHeight, uint32_t dstX, uint32_t dstY,
                                    uint8_t opacity, uint32_t w, uint32_t h, bool exact);
// The flat density functions take neither opacity nor exact, so w and h directly follow the
// destination origin. Shared test code for the blends has to leave both arguments out here.
void AlphaBlendDensityToL08Flat(uint8_t density, const uint8_t* mask, uint32_t maskStride, uint32_t maskHeight,
                                uint32_t maskX, uint32_t maskY, uint8_t* dst, uint32_t dstStride,
                                uint32_t dstHeight, uint32_t dstX, uint32_t dstY, uint32_t w, uint32_t h);
void AlphaBlendDensityToL08FlatInverted(uint8_t density, const uint8_t* mask, uint32_t maskStride,
                                        uint32_t maskHeight, uint32_t maskX, uint32_t maskY, uint8_t* dst,
                                        uint32_t dstStride, uint32_t dstHeight, uint32_t dstX, uint32_t dstY,
                                        uint32_t w, uint32_t h);
void AlphaBlendDensityToL12Flat(uint16_t density, const uint8_t* mask, uint32_t maskStride, uint32_t maskHeight,
                                uint32_t maskX, uint32_t maskY, uint16_t* dst, uint32_t dstStride,
                                uint32_t dstHeight, uint32_t dstX, uint32_t dstY, uint32_t w, uint32_t h);
// Mask and source share one geometry. opacity and everywhere are neighbouring uint8_t values, so
// swapping them compiles. everywhere is a byte and not a bool: a 2 arrives as 2, while for
// twoLevel it would turn into true.
void AlphaBlendL08ToL08(const uint8_t* src, const uint8_t* mask, uint32_t srcStride, uint32_t srcHeight,
                        uint32_t srcX, uint32_t srcY, uint8_t* dst, uint32_t dstStride, uint32_t dstHeight,
                        uint32_t dstX, uint32_t dstY, uint8_t opacity, uint8_t everywhere, bool twoLevel,
                        uint32_t w, uint32_t h, bool exact);
void AlphaBlendL08ToL08(const uint8_t* src, uint32_t srcStride, uint32_t srcHeight, uint32_t srcX, uint32_t srcY,
                        const uint8_t* mask, uint32_t maskStride, uint32_t maskHeight, uint32_t maskX,
                        uint32_t maskY, uint8_t* dst, uint32_t dstStride, uint32_t dstHeight, uint32_t dstX,
                        uint32_t dstY, uint8_t opacity, uint8_t everywhere, bool twoLevel, uint32_t w,
                        uint32_t h, bool exact);
// The shared srcStride works for 16-bit source pixels and 8-bit mask pixels because it counts
// pixels. A stride of 100 means 200 bytes per source row and 100 bytes per mask row, so any byte
// offset has to be worked out per buffer.
void AlphaBlendL12ToL12(const uint16_t* src, const uint8_t* mask, uint32_t srcStride, uint32_t srcHeight,
                        uint32_t srcX, uint32_t srcY, uint16_t* dst, uint32_t dstStride, uint32_t dstHeight,
                        uint32_t dstX, uint32_t dstY, uint8_t opacity, uint8_t everywhere, bool twoLevel,
                        uint32_t w, uint32_t h, bool exact);
void AlphaBlendL12ToL12(const uint16_t* src, uint32_t srcStride, uint32_t srcHeight, uint32_t srcX,
                        uint32_t srcY, const uint8_t* mask, uint32_t maskStride, uint32_t maskHeight,
                        uint32_t maskX, uint32_t maskY, uint16_t* dst, uint32_t dstStride, uint32_t dstHeight,
                        uint32_t dstX, uint32_t dstY, uint8_t opacity, uint8_t everywhere, bool twoLevel,
                        uint32_t w, uint32_t h, bool exact);


// Arguments follow the separate-mask overload of AlphaBlendL08ToL08, except that everywhere is
// gone and mode is inserted before exact. mode uses the kernels' own enum, so a test can hand one
// variable to both sides without a cast.
void MotionCopyL08ToL08(const uint8_t* src, uint32_t srcStride, uint32_t srcHeight, uint32_t srcX, uint32_t srcY,
                        const uint8_t* mask, uint32_t maskStride, uint32_t maskHeight, uint32_t maskX,
                        uint32_t maskY, uint8_t* dst, uint32_t dstStride, uint32_t dstHeight, uint32_t dstX,
                        uint32_t dstY, uint8_t opacity, bool twoLevel, uint32_t w, uint32_t h,
                        _EMotionCopyMode mode, bool exact);
void MotionCopyL12ToL12(const uint16_t* src, uint32_t srcStride, uint32_t srcHeight, uint32_t srcX,
                        uint32_t srcY, const uint8_t* mask, uint32_t maskStride, uint32_t maskHeight,
                        uint32_t maskX, uint32_t maskY, uint16_t* dst, uint32_t dstStride, uint32_t dstHeight,
                        uint32_t dstX, uint32_t dstY, uint8_t opacity, bool twoLevel, uint32_t w, uint32_t h,
                        _EMotionCopyMode mode, bool exact);
// Unlike the L08 and L12 versions, this one has no twoLevel argument, so w directly follows
// opacity.
void MotionCopyTRCWithAlphaBufferToTRC(const uint32_t* src, uint32_t srcStride, uint32_t srcHeight,
                                       uint32_t srcX, uint32_t srcY, const uint8_t* mask, uint32_t maskStride,
                                       uint32_t maskHeight, uint32_t maskX, uint32_t maskY, uint32_t* dst,
                                       uint32_t dstStride, uint32_t dstHeight, uint32_t dstX, uint32_t dstY,
                                       uint8_t opacity, uint32_t w, uint32_t h, _EMotionCopyMode mode,
                                       bool exact);


// Works in place on buf, with one stride, height and origin for both buffers. A pixel and its mask
// value therefore have the same row and column, and clipping once covers both.
void ApplyAlphaToL08(uint8_t* buf, const uint8_t* mask, uint32_t stride, uint32_t height, uint32_t x, uint32_t y,
                     uint8_t opacity, bool twoLevel, uint32_t w, uint32_t h, bool exact);
// Has no twoLevel argument, unlike the L08 version, so a test template over both pixel widths
// needs a separate call for each.
void ApplyAlphaToL12(uint16_t* buf, const uint8_t* mask, uint32_t stride, uint32_t height, uint32_t x,
                     uint32_t y, uint8_t opacity, uint32_t w, uint32_t h, bool exact);
// The two overloads differ only in the pixel type of buf. A bare nullptr for buf fits both equally
// and does not compile; a null test needs a typed pointer. n is the only bound, so both buffers
// must hold at least that much.
void PostApplyAlpha(const uint8_t* mask, uint8_t* buf, uint32_t n);
void PostApplyAlpha(const uint8_t* mask, uint16_t* buf, uint32_t n);


// Neither from nor to is const, so both can change, and a test that compares only to would miss a
// difference in from. They share one stride, height and origin, while the brush has its own.
// protect comes without a geometry and so has to follow one of the two layouts given here.
void TransferToneL08ToL08(const uint8_t* brush, int clearEmpty, uint32_t brushStride, uint32_t brushHeight,
                          uint32_t brushX, uint32_t brushY, uint8_t* from, uint8_t* to, uint32_t stride,
                          uint32_t height, uint32_t x, uint32_t y, uint8_t opacity, bool copyOnly, bool twoLevel,
                          uint32_t w, uint32_t h, const uint8_t* protect);
// Compared with TransferToneL08ToL08, clearEmpty and copyOnly are absent and the rest keeps its
// order. from and to are again both writable.
void MoveToneL08ToL08Prot(const uint8_t* brush, uint32_t brushStride, uint32_t brushHeight, uint32_t brushX,
                          uint32_t brushY, uint8_t* from, uint8_t* to, uint32_t stride, uint32_t height,
                          uint32_t x, uint32_t y, uint8_t opacity, bool twoLevel, uint32_t w, uint32_t h,
                          const uint8_t* protect);
// from has 8-bit and to 32-bit pixels under one shared stride, which again works only in pixels.
// copyOnly and colour are neighbours that convert silently: swapped, a nonzero colour becomes true
// and a true becomes colour 1.
void TransferToneL08ToTRC(const uint8_t* brush, int ignored, uint32_t brushStride, uint32_t brushHeight,
                          uint32_t brushX, uint32_t brushY, uint8_t* from, uint32_t* to, uint32_t stride,
                          uint32_t height, uint32_t x, uint32_t y, uint8_t opacity, bool copyOnly,
                          uint32_t colour, uint32_t w, uint32_t h);
// from is const here, so to is the only buffer this direction can change. The bool after opacity
// is twoLevel, while in TransferToneL08ToTRC the same position holds copyOnly; the compiler does
// not notice a mix-up.
void TransferToneTRCToL08(const uint8_t* brush, int ignored, uint32_t brushStride, uint32_t brushHeight,
                          uint32_t brushX, uint32_t brushY, const uint32_t* from, uint8_t* to, uint32_t stride,
                          uint32_t height, uint32_t x, uint32_t y, uint8_t opacity, bool twoLevel, uint32_t w,
                          uint32_t h);


// Changes buf in place under a mask with its own geometry; both limit w and h. ranges is a bool
// array without a length, so the caller must supply as many entries as the function reads. There
// is no exact argument in this group.
void DarkerL08WithAlpha(const uint8_t* mask, uint32_t maskStride, uint32_t maskHeight, uint32_t maskX,
                        uint32_t maskY, uint8_t* buf, uint32_t stride, uint32_t height, uint32_t x, uint32_t y,
                        uint8_t opacity, uint32_t w, uint32_t h, const bool* ranges);
// Has the same signature as its darker counterpart, as do the L12 and TRC pairs below, so one test
// routine per pixel type can take either function as a parameter.
void LighterL08WithAlpha(const uint8_t* mask, uint32_t maskStride, uint32_t maskHeight, uint32_t maskX,
                         uint32_t maskY, uint8_t* buf, uint32_t stride, uint32_t height, uint32_t x, uint32_t y,
                         uint8_t opacity, uint32_t w, uint32_t h, const bool* ranges);
void DarkerL12WithAlpha(const uint8_t* mask, uint32_t maskStride, uint32_t maskHeight, uint32_t maskX,
                        uint32_t maskY, uint16_t* buf, uint32_t stride, uint32_t height, uint32_t x, uint32_t y,
                        uint8_t opacity, uint32_t w, uint32_t h, const bool* ranges);
void LighterL12WithAlpha(const uint8_t* mask, uint32_t maskStride, uint32_t maskHeight, uint32_t maskX,
                         uint32_t maskY, uint16_t* buf, uint32_t stride, uint32_t height, uint32_t x, uint32_t y,
                         uint8_t opacity, uint32_t w, uint32_t h, const bool* ranges);
// Pixels are 32 bits wide here, but mask, opacity and ranges keep the types they have in the L08
// and L12 versions. The pointer type of buf is the only difference between the signatures.
void DarkerTRCWithAlpha(const uint8_t* mask, uint32_t maskStride, uint32_t maskHeight, uint32_t maskX,
                        uint32_t maskY, uint32_t* buf, uint32_t stride, uint32_t height, uint32_t x, uint32_t y,
                        uint8_t opacity, uint32_t w, uint32_t h, const bool* ranges);
void LighterTRCWithAlpha(const uint8_t* mask, uint32_t maskStride, uint32_t maskHeight, uint32_t maskX,
                         uint32_t maskY, uint32_t* buf, uint32_t stride, uint32_t height, uint32_t x, uint32_t y,
                         uint8_t opacity, uint32_t w, uint32_t h, const bool* ranges);

}  // namespace ref
