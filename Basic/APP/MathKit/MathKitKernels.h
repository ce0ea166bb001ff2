// MathKit's pixel kernels: fills, conversions, look-up tables, marking, contours, alpha
// blending, motion copies, mask application, tone transfer and the tonal-range Darker/Lighter
// kernels. Free functions without state; each works on a rectangle of one or more pixel
// buffers and reports nothing.
//
// Pixel kinds: TRC a 32-bit colour pixel (bytes blue, green, red, alpha in memory, so
// 0xAARRGGBB as a value), L08 an 8-bit tone 0 ... 255 (255 full), L12 a 12-bit tone 0 ... 4095
// in a 16-bit word (larger values from files pass through the formulas unclamped). Masks,
// brushes and alpha buffers are 8-bit.
//
// A buffer argument written "buf ..." below is the pointer followed by its stride (row length
// in pixels, also the buffer's width), its height, and the column x and row y where the
// rectangle starts; pixel (c, r) is element r * stride + c. The rectangle's width and height
// follow among the kernel's own arguments. The processed part is the rectangle cut to every
// buffer that has a geometry (origins beyond a buffer, huge sizes and x + w beyond 32 bits
// give an empty or shortened rectangle, never an access outside a buffer); a null buffer
// processes nothing. Rows run top to bottom and pixels left to right unless a kernel says
// otherwise; where a source and a destination overlap, the result is the one of that order.
//
// Every kernel gives exactly the result of its integer formula (divisions truncate toward
// zero). All functions are safe to call from any thread on disjoint buffers.
#pragma once

#include <cstdint>

// Traversal order of the motion copies. Any other value processes nothing.
enum _EMotionCopyMode : int32_t {
    MotionCopyMode_TopDownLeftRight = 0,
    MotionCopyMode_BottomUpLeftRight = 1,
    MotionCopyMode_TopDownRightLeft = 2,
    MotionCopyMode_BottomUpRightLeft = 3,
};

// Always 0; the library keeps the answer in a flag when it is loaded.
int IsMMX();

// ---- Fills, copies and conversions ----

// Every pixel of the rectangle becomes value.
void FillTRCBuffer(uint32_t* buf, uint32_t stride, uint32_t height, uint32_t x, uint32_t y, uint32_t w,
                   uint32_t h, uint32_t value);
// A chessboard of square cells of colour1 and colour2. The first row of the rectangle has the
// row phase phaseY, the next phaseY + 1, ...; the first column has the column phase phaseX + x.
// A cell size of 0 fills with colour1.
void ChessboardFillTRCBuffer(uint32_t* buf, uint32_t stride, uint32_t height, uint32_t x, uint32_t y,
                             uint32_t w, uint32_t h, int phaseX, int phaseY, uint32_t colour1, uint32_t colour2,
                             uint32_t cell);
// d = s unless all 32 bits of s equal key.
void CopyTRCToTRCIfNotKeyColor(const uint32_t* src, uint32_t srcStride, uint32_t srcHeight, uint32_t srcX,
                               uint32_t srcY, uint32_t* dst, uint32_t dstStride, uint32_t dstHeight,
                               uint32_t dstX, uint32_t dstY, uint32_t w, uint32_t h, uint32_t key);
// n pixels to 3 bytes each (blue, green, red; alpha dropped). dst may start at src.
void ConvertBufferFrom32To24Bits(const uint32_t* src, uint8_t* dst, uint32_t n);
// d = s >> 4, stored in 8 bits.
void ConvertL012ToL08(const uint16_t* src, uint32_t srcStride, uint32_t srcHeight, uint32_t srcX, uint32_t srcY,
                      uint8_t* dst, uint32_t dstStride, uint32_t dstHeight, uint32_t dstX, uint32_t dstY,
                      uint32_t w, uint32_t h);
// d = 255 where s != 0, else 0.
void ConvertL12To2LevelL08(const uint16_t* src, uint32_t srcStride, uint32_t srcHeight, uint32_t srcX,
                           uint32_t srcY, uint8_t* dst, uint32_t dstStride, uint32_t dstHeight, uint32_t dstX,
                           uint32_t dstY, uint32_t w, uint32_t h);
// p = 255 where p != 0 (in place).
void ConvertL08To2LevelL08(uint8_t* buf, uint32_t stride, uint32_t height, uint32_t x, uint32_t y, uint32_t w,
                           uint32_t h);
// d = 255 where s != 0, else 0.
void ConvertL08To2LevelL08(const uint8_t* src, uint32_t srcStride, uint32_t srcHeight, uint32_t srcX,
                           uint32_t srcY, uint8_t* dst, uint32_t dstStride, uint32_t dstHeight, uint32_t dstX,
                           uint32_t dstY, uint32_t w, uint32_t h);
// p = 4095 where p != 0 (in place).
void ConvertL12To2LevelL12(uint16_t* buf, uint32_t stride, uint32_t height, uint32_t x, uint32_t y, uint32_t w,
                           uint32_t h);
// d = 4095 where s != 0, else 0.
void ConvertL12To2LevelL12(const uint16_t* src, uint32_t srcStride, uint32_t srcHeight, uint32_t srcX,
                           uint32_t srcY, uint16_t* dst, uint32_t dstStride, uint32_t dstHeight, uint32_t dstX,
                           uint32_t dstY, uint32_t w, uint32_t h);
// p = table[p]; the table has 256 entries.
void ApplyLUTToL08(uint8_t* buf, uint32_t stride, uint32_t height, uint32_t x, uint32_t y, uint32_t w,
                   uint32_t h, const uint8_t* table);
// p = table[p]; the caller's table holds an entry for every value present (4096 for 12-bit data).
void ApplyLUTToL12(uint16_t* buf, uint32_t stride, uint32_t height, uint32_t x, uint32_t y, uint32_t w,
                   uint32_t h, const uint16_t* table);

// ---- Marking and contours ----

// Where marked[s] (256 flags) is true, the colour pixel's blue, green and red move toward
// colour with weight opacity; alpha stays.
void MarkL08ToTRC(const uint8_t* src, uint32_t srcStride, uint32_t srcHeight, uint32_t srcX, uint32_t srcY,
                  const bool* marked, uint32_t colour, uint8_t opacity, uint32_t* dst, uint32_t dstStride,
                  uint32_t dstHeight, uint32_t dstX, uint32_t dstY, uint32_t w, uint32_t h);
// Where all n separations seps[indices[i]] (one shared geometry) are 0, the colour pixel is
// tinted as in MarkL08ToTRC; with n = 0 every pixel is tinted. A negative index processes nothing.
void MarkBG(const uint8_t* const* seps, const int* indices, int n, uint32_t stride, uint32_t height, uint32_t x,
            uint32_t y, uint32_t colour, uint8_t opacity, uint32_t* dst, uint32_t dstStride, uint32_t dstHeight,
            uint32_t dstX, uint32_t dstY, uint32_t w, uint32_t h);
// The source rectangle carries a one-pixel frame on every side; its interior maps onto the
// destination, whose contour pixels of the non-zero areas become colour.
void DrawContourOfL08toTRC(const uint8_t* src, uint32_t srcStride, uint32_t srcHeight, uint32_t srcX,
                           uint32_t srcY, uint32_t* dst, uint32_t dstStride, uint32_t dstHeight, uint32_t dstX,
                           uint32_t dstY, uint32_t w, uint32_t h, uint32_t colour);

// ---- Alpha blending: new d = d + trunc((t - d) * a / 255) ----
// Colour kernels blend blue, green and red and keep the destination's alpha byte (except
// AlphaBlendAlphaToTRC, which blends the alpha byte alone). The trailing bool of these kernels
// is accepted and ignored: every path is exact.

// t = source pixel, a = trunc(srcAlpha * opacity / 255).
void AlphaBlendTRCToTRC(const uint32_t* src, uint32_t srcStride, uint32_t srcHeight, uint32_t srcX, uint32_t srcY,
                        uint32_t* dst, uint32_t dstStride, uint32_t dstHeight, uint32_t dstX, uint32_t dstY,
                        uint8_t opacity, uint32_t w, uint32_t h, bool exact);
// t = source pixel, a = opacity.
void AlphaBlendTRCToTRCNoAlpha(const uint32_t* src, uint32_t srcStride, uint32_t srcHeight, uint32_t srcX,
                               uint32_t srcY, uint32_t* dst, uint32_t dstStride, uint32_t dstHeight,
                               uint32_t dstX, uint32_t dstY, uint8_t opacity, uint32_t w, uint32_t h, bool exact);
// The same as AlphaBlendTRCToTRCNoAlpha.
void AlphaBlendTRCNoAlphaToTRC(const uint32_t* src, uint32_t srcStride, uint32_t srcHeight, uint32_t srcX,
                               uint32_t srcY, uint32_t* dst, uint32_t dstStride, uint32_t dstHeight,
                               uint32_t dstX, uint32_t dstY, uint8_t opacity, uint32_t w, uint32_t h, bool exact);
// t = source pixel, a = trunc(m * opacity / 255); the mask has the source's geometry.
void AlphaBlendTRCWithAlphaBufferToTRC(const uint32_t* src, const uint8_t* mask, uint32_t srcStride,
                                       uint32_t srcHeight, uint32_t srcX, uint32_t srcY, uint32_t* dst,
                                       uint32_t dstStride, uint32_t dstHeight, uint32_t dstX, uint32_t dstY,
                                       uint8_t opacity, uint32_t w, uint32_t h, bool exact);
// The same with a mask of its own geometry.
void AlphaBlendTRCWithAlphaBufferToTRC(const uint32_t* src, uint32_t srcStride, uint32_t srcHeight, uint32_t srcX,
                                       uint32_t srcY, const uint8_t* mask, uint32_t maskStride,
                                       uint32_t maskHeight, uint32_t maskX, uint32_t maskY, uint32_t* dst,
                                       uint32_t dstStride, uint32_t dstHeight, uint32_t dstX, uint32_t dstY,
                                       uint8_t opacity, uint32_t w, uint32_t h, bool exact);
// t = colour, a = trunc(m * opacity / 255).
void AlphaBlendL08ToTRC(const uint8_t* mask, uint32_t maskStride, uint32_t maskHeight, uint32_t maskX,
                        uint32_t maskY, uint32_t colour, uint32_t* dst, uint32_t dstStride, uint32_t dstHeight,
                        uint32_t dstX, uint32_t dstY, uint8_t opacity, uint32_t w, uint32_t h, bool exact);
// t = colour, a = trunc((255 - m) * opacity / 255).
void AlphaBlendL08ToTRCInverted(const uint8_t* mask, uint32_t maskStride, uint32_t maskHeight, uint32_t maskX,
                                uint32_t maskY, uint32_t colour, uint32_t* dst, uint32_t dstStride,
                                uint32_t dstHeight, uint32_t dstX, uint32_t dstY, uint8_t opacity, uint32_t w,
                                uint32_t h, bool exact);
// t = colour, a = trunc(min(v >> 4, 255) * opacity / 255): 4095 is a full weight.
void AlphaBlendL12ToTRC(const uint16_t* src, uint32_t srcStride, uint32_t srcHeight, uint32_t srcX,
                        uint32_t srcY, uint32_t colour, uint32_t* dst, uint32_t dstStride, uint32_t dstHeight,
                        uint32_t dstX, uint32_t dstY, uint8_t opacity, uint32_t w, uint32_t h, bool exact);
// t = colour, a = byte 3 of colour.
void AlphaBlendColorWithConstAlphaToTRC(uint32_t colour, uint32_t* dst, uint32_t stride, uint32_t height,
                                        uint32_t x, uint32_t y, uint32_t w, uint32_t h, bool exact);
// t = colour, a = trunc(m * opacity / 255).
void AlphaBlendColorToTRC(uint32_t colour, const uint8_t* mask, uint32_t maskStride, uint32_t maskHeight,
                          uint32_t maskX, uint32_t maskY, uint32_t* dst, uint32_t dstStride, uint32_t dstHeight,
                          uint32_t dstX, uint32_t dstY, uint8_t opacity, uint32_t w, uint32_t h, bool exact);
// t = colour, a = trunc((255 - m) * opacity / 255).
void AlphaBlendColorToTRCInverted(uint32_t colour, const uint8_t* mask, uint32_t maskStride,
                                  uint32_t maskHeight, uint32_t maskX, uint32_t maskY, uint32_t* dst,
                                  uint32_t dstStride, uint32_t dstHeight, uint32_t dstX, uint32_t dstY,
                                  uint8_t opacity, uint32_t w, uint32_t h, bool exact);
// t = colour, a = opacity where m != 0, else 0.
void AlphaBlendColorToTRCFlat(uint32_t colour, const uint8_t* mask, uint32_t maskStride, uint32_t maskHeight,
                              uint32_t maskX, uint32_t maskY, uint32_t* dst, uint32_t dstStride,
                              uint32_t dstHeight, uint32_t dstX, uint32_t dstY, uint8_t opacity, uint32_t w,
                              uint32_t h, bool exact);
// The alpha byte alone moves toward value, a = trunc(m * opacity / 255).
void AlphaBlendAlphaToTRC(uint8_t value, const uint8_t* mask, uint32_t maskStride, uint32_t maskHeight,
                          uint32_t maskX, uint32_t maskY, uint32_t* dst, uint32_t dstStride, uint32_t dstHeight,
                          uint32_t dstX, uint32_t dstY, uint8_t opacity, uint32_t w, uint32_t h, bool exact);
// t = density, a = trunc(m * opacity / 255).
void AlphaBlendDensityToL08(uint8_t density, const uint8_t* mask, uint32_t maskStride, uint32_t maskHeight,
                            uint32_t maskX, uint32_t maskY, uint8_t* dst, uint32_t dstStride, uint32_t dstHeight,
                            uint32_t dstX, uint32_t dstY, uint8_t opacity, uint32_t w, uint32_t h, bool exact);
// t = density, a = trunc((255 - m) * opacity / 255).
void AlphaBlendDensityToL08Inverted(uint8_t density, const uint8_t* mask, uint32_t maskStride,
                                    uint32_t maskHeight, uint32_t maskX, uint32_t maskY, uint8_t* dst,
                                    uint32_t dstStride, uint32_t dstHeight, uint32_t dstX, uint32_t dstY,
                                    uint8_t opacity, uint32_t w, uint32_t h, bool exact);
// t = density, a = trunc(m * opacity / 255).
void AlphaBlendDensityToL12(uint16_t density, const uint8_t* mask, uint32_t maskStride, uint32_t maskHeight,
                            uint32_t maskX, uint32_t maskY, uint16_t* dst, uint32_t dstStride,
                            uint32_t dstHeight, uint32_t dstX, uint32_t dstY, uint8_t opacity, uint32_t w,
                            uint32_t h, bool exact);
// t = density, a = trunc((255 - m) * opacity / 255).
void AlphaBlendDensityToL12Inverted(uint16_t density, const uint8_t* mask, uint32_t maskStride,
                                    uint32_t maskHeight, uint32_t maskX, uint32_t maskY, uint16_t* dst,
                                    uint32_t dstStride, uint32_t dstHeight, uint32_t dstX, uint32_t dstY,
                                    uint8_t opacity, uint32_t w, uint32_t h, bool exact);
// d = density where m != 0 (no blend).
void AlphaBlendDensityToL08Flat(uint8_t density, const uint8_t* mask, uint32_t maskStride, uint32_t maskHeight,
                                uint32_t maskX, uint32_t maskY, uint8_t* dst, uint32_t dstStride,
                                uint32_t dstHeight, uint32_t dstX, uint32_t dstY, uint32_t w, uint32_t h);
// d = density where m == 0.
void AlphaBlendDensityToL08FlatInverted(uint8_t density, const uint8_t* mask, uint32_t maskStride,
                                        uint32_t maskHeight, uint32_t maskX, uint32_t maskY, uint8_t* dst,
                                        uint32_t dstStride, uint32_t dstHeight, uint32_t dstX, uint32_t dstY,
                                        uint32_t w, uint32_t h);
// d = density where m != 0.
void AlphaBlendDensityToL12Flat(uint16_t density, const uint8_t* mask, uint32_t maskStride, uint32_t maskHeight,
                                uint32_t maskX, uint32_t maskY, uint16_t* dst, uint32_t dstStride,
                                uint32_t dstHeight, uint32_t dstX, uint32_t dstY, uint32_t w, uint32_t h);
// One separation into another, t = source pixel. everywhere == 0 skips source pixels of 0.
// Without a mask (null) a = opacity and twoLevel has no effect; with a mask
// a = trunc(m * opacity / 255), and twoLevel makes every non-zero result 255.
// This form: the mask has the source's geometry.
void AlphaBlendL08ToL08(const uint8_t* src, const uint8_t* mask, uint32_t srcStride, uint32_t srcHeight,
                        uint32_t srcX, uint32_t srcY, uint8_t* dst, uint32_t dstStride, uint32_t dstHeight,
                        uint32_t dstX, uint32_t dstY, uint8_t opacity, uint8_t everywhere, bool twoLevel,
                        uint32_t w, uint32_t h, bool exact);
// The same with a mask of its own geometry.
void AlphaBlendL08ToL08(const uint8_t* src, uint32_t srcStride, uint32_t srcHeight, uint32_t srcX, uint32_t srcY,
                        const uint8_t* mask, uint32_t maskStride, uint32_t maskHeight, uint32_t maskX,
                        uint32_t maskY, uint8_t* dst, uint32_t dstStride, uint32_t dstHeight, uint32_t dstX,
                        uint32_t dstY, uint8_t opacity, uint8_t everywhere, bool twoLevel, uint32_t w,
                        uint32_t h, bool exact);
// As AlphaBlendL08ToL08 on 16-bit values; the two-level full value is 4095.
void AlphaBlendL12ToL12(const uint16_t* src, const uint8_t* mask, uint32_t srcStride, uint32_t srcHeight,
                        uint32_t srcX, uint32_t srcY, uint16_t* dst, uint32_t dstStride, uint32_t dstHeight,
                        uint32_t dstX, uint32_t dstY, uint8_t opacity, uint8_t everywhere, bool twoLevel,
                        uint32_t w, uint32_t h, bool exact);
void AlphaBlendL12ToL12(const uint16_t* src, uint32_t srcStride, uint32_t srcHeight, uint32_t srcX,
                        uint32_t srcY, const uint8_t* mask, uint32_t maskStride, uint32_t maskHeight,
                        uint32_t maskX, uint32_t maskY, uint16_t* dst, uint32_t dstStride, uint32_t dstHeight,
                        uint32_t dstX, uint32_t dstY, uint8_t opacity, uint8_t everywhere, bool twoLevel,
                        uint32_t w, uint32_t h, bool exact);

// ---- Motion copies: a masked blend in the traversal order of mode, for overlapping buffers ----

// t = source pixel, a = trunc(m * opacity / 255), then the two-level rule when twoLevel is set.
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
void MotionCopyTRCWithAlphaBufferToTRC(const uint32_t* src, uint32_t srcStride, uint32_t srcHeight,
                                       uint32_t srcX, uint32_t srcY, const uint8_t* mask, uint32_t maskStride,
                                       uint32_t maskHeight, uint32_t maskX, uint32_t maskY, uint32_t* dst,
                                       uint32_t dstStride, uint32_t dstHeight, uint32_t dstX, uint32_t dstY,
                                       uint8_t opacity, uint32_t w, uint32_t h, _EMotionCopyMode mode,
                                       bool exact);

// ---- Mask application ----

// The mask has the buffer's geometry. At opacity 255 p = trunc(m * p / 255), or with twoLevel
// p = 0 where m = 0; below 255 p = trunc(p * trunc(m * opacity / 255) / 255), with twoLevel
// taking every non-zero m as 255.
void ApplyAlphaToL08(uint8_t* buf, const uint8_t* mask, uint32_t stride, uint32_t height, uint32_t x, uint32_t y,
                     uint8_t opacity, bool twoLevel, uint32_t w, uint32_t h, bool exact);
// p = trunc(p * trunc(m * opacity / 255) / 255).
void ApplyAlphaToL12(uint16_t* buf, const uint8_t* mask, uint32_t stride, uint32_t height, uint32_t x,
                     uint32_t y, uint8_t opacity, uint32_t w, uint32_t h, bool exact);
// One line of n values: buf[i] = trunc(mask[i] * buf[i] * (1 / 255)) in double precision
// (equal to trunc(mask[i] * buf[i] / 255)). A null mask or n = 0 leaves the buffer unchanged.
void PostApplyAlpha(const uint8_t* mask, uint8_t* buf, uint32_t n);
void PostApplyAlpha(const uint8_t* mask, uint16_t* buf, uint32_t n);

// ---- Tone transfer: brush value b, effective strength t = trunc(b * opacity / 255) ----

// Moves (or with copyOnly copies) tone from `from` into `to`, which share one geometry;
// protect (256 entries, or null) keeps source values from losing tone.
void TransferToneL08ToL08(const uint8_t* brush, int clearEmpty, uint32_t brushStride, uint32_t brushHeight,
                          uint32_t brushX, uint32_t brushY, uint8_t* from, uint8_t* to, uint32_t stride,
                          uint32_t height, uint32_t x, uint32_t y, uint8_t opacity, bool copyOnly, bool twoLevel,
                          uint32_t w, uint32_t h, const uint8_t* protect);
// Moves tone on every pixel (source 0 included); protect is required.
void MoveToneL08ToL08Prot(const uint8_t* brush, uint32_t brushStride, uint32_t brushHeight, uint32_t brushX,
                          uint32_t brushY, uint8_t* from, uint8_t* to, uint32_t stride, uint32_t height,
                          uint32_t x, uint32_t y, uint8_t opacity, bool twoLevel, uint32_t w, uint32_t h,
                          const uint8_t* protect);
// Tone of an 8-bit source into a colour image of the same geometry (copyOnly: toward colour
// with weight trunc(s * t / 255); else toward the grey 255 - s with weight t, and s loses tone).
void TransferToneL08ToTRC(const uint8_t* brush, int ignored, uint32_t brushStride, uint32_t brushHeight,
                          uint32_t brushX, uint32_t brushY, uint8_t* from, uint32_t* to, uint32_t stride,
                          uint32_t height, uint32_t x, uint32_t y, uint8_t opacity, bool copyOnly,
                          uint32_t colour, uint32_t w, uint32_t h);
// The density 255 - Y of a colour source into an 8-bit destination of the same geometry.
void TransferToneTRCToL08(const uint8_t* brush, int ignored, uint32_t brushStride, uint32_t brushHeight,
                          uint32_t brushX, uint32_t brushY, const uint32_t* from, uint8_t* to, uint32_t stride,
                          uint32_t height, uint32_t x, uint32_t y, uint8_t opacity, bool twoLevel, uint32_t w,
                          uint32_t h);

// ---- Darker and Lighter within tonal ranges ----
// ranges points to three flags: low, middle and high tone values. With all three set the
// change is m (opacity 255) or trunc(m * opacity / 255); otherwise it is weighted by the sum of
// the selected ranges' tone weights. Results stay within 0 ... 255 (0 ... 4095 for L12).
// Colour kernels change the luminance Y = trunc((30 R + 59 G + 11 B) / 100) and rescale the
// pixel to it; alpha stays.

// Raises the tone of non-zero pixels.
void DarkerL08WithAlpha(const uint8_t* mask, uint32_t maskStride, uint32_t maskHeight, uint32_t maskX,
                        uint32_t maskY, uint8_t* buf, uint32_t stride, uint32_t height, uint32_t x, uint32_t y,
                        uint8_t opacity, uint32_t w, uint32_t h, const bool* ranges);
void LighterL08WithAlpha(const uint8_t* mask, uint32_t maskStride, uint32_t maskHeight, uint32_t maskX,
                         uint32_t maskY, uint8_t* buf, uint32_t stride, uint32_t height, uint32_t x, uint32_t y,
                         uint8_t opacity, uint32_t w, uint32_t h, const bool* ranges);
void DarkerL12WithAlpha(const uint8_t* mask, uint32_t maskStride, uint32_t maskHeight, uint32_t maskX,
                        uint32_t maskY, uint16_t* buf, uint32_t stride, uint32_t height, uint32_t x, uint32_t y,
                        uint8_t opacity, uint32_t w, uint32_t h, const bool* ranges);
void LighterL12WithAlpha(const uint8_t* mask, uint32_t maskStride, uint32_t maskHeight, uint32_t maskX,
                         uint32_t maskY, uint16_t* buf, uint32_t stride, uint32_t height, uint32_t x, uint32_t y,
                         uint8_t opacity, uint32_t w, uint32_t h, const bool* ranges);
void DarkerTRCWithAlpha(const uint8_t* mask, uint32_t maskStride, uint32_t maskHeight, uint32_t maskX,
                        uint32_t maskY, uint32_t* buf, uint32_t stride, uint32_t height, uint32_t x, uint32_t y,
                        uint8_t opacity, uint32_t w, uint32_t h, const bool* ranges);
void LighterTRCWithAlpha(const uint8_t* mask, uint32_t maskStride, uint32_t maskHeight, uint32_t maskX,
                         uint32_t maskY, uint32_t* buf, uint32_t stride, uint32_t height, uint32_t x, uint32_t y,
                         uint8_t opacity, uint32_t w, uint32_t h, const bool* ranges);
