// LineKit: the run-length codec of the framework's pixel lines. Every row of every image model
// and every scratch line is held in this form, so these are the innermost loops of the
// framework. Free functions without state, each overloaded for 8-, 16- and 32-bit pixel units;
// safe to call from any thread on buffers no other thread uses at the same time.
//
// A compressed line is an array of units (the pixel type, native byte order; our targets are
// little-endian, so lines written to files as raw bytes are little-endian). T is the top bit of a
// unit (0x80, 0x8000, 0x80000000), M = T - 1 the largest count (127, 32767, 2147483647). Both,
// the segment headers, their writers and the segment walk are in LineFormat.h, for readers and
// writers of the format outside the codec too.
//
//   segment        header        followed by                    units
//   run            n, 1..M       one pixel, standing for n      2
//   literal group  T + n, n>=1   n pixels                       n + 1
//   uniform line   0             one pixel: every pixel          2      (first segment only)
//   raw line       T             every pixel of the line         length + 1   (first only)
//
// The pixel length of a line is never stored: callers pass it. A part taken out of a line is a
// compressed line of its own; where its one segment holds more than M pixels it carries header
// 0 or T as well.
//
// Buffers travel as a pointer to the buffer pointer, a pointer to the used length and a pointer
// to the capacity, all in units. A buffer that is too small is replaced by one from the global
// ::operator new (capacity x unit size bytes) and the old one is freed with ::operator delete,
// the allocator every module shares. The new buffer is allocated before anything is changed, so
// on failure (error 1) the caller keeps buffer, used length and capacity as they were.
//
// Trust. Operations without a used length trust the line (lines built by LineKit are valid by
// construction) and take the fastest path. Operations with a used length never read outside
// [line, line + used) and never write outside the destination range or the capacity; a line or
// part that breaks the format there raises error 4242 (see CLineKitError) before anything is
// written to the line. ValidateCompressedLine checks a line whole.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Basic/APP/Modifier/linekit/LineFormat.h"
#include "Basic/APP/Modifier/linekit/LineKitError.h"
#include "Basic/APP/Modifier/linekit/OptimizeMode.h"

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "lines go to files as raw units, which the file formats define as little-endian");

// Spare units to reserve when a compressed line of `needed` units and `lineLength` pixels grows:
// (lineLength - needed) / 2, at least 1 and at most 1000. The same for every unit width.
int CompressedLineAllocOversize(int needed, int lineLength);

// ---- Whole lines and plain parts ----

// Compresses `count` pixels into *buffer from its first unit and sets *used: nothing for 0
// pixels, T + 1 and the pixel for one, the uniform or raw form where IsSameColor holds, else
// runs and literal groups (CompressPart). Null pixels, buffer or size pointers: error 7.
void CompressLine(const uint8_t* pixels, uint32_t count, uint8_t** buffer, uint32_t* used, uint32_t* capacity);
void CompressLine(const uint16_t* pixels, uint32_t count, uint16_t** buffer, uint32_t* used, uint32_t* capacity);
void CompressLine(const uint32_t* pixels, uint32_t count, uint32_t** buffer, uint32_t* used, uint32_t* capacity);

// As CompressLine, but runs and literal groups only. A run is two or more equal pixels; a literal
// group ends before two equal pixels. When the capacity runs short the buffer grows to the units
// needed plus CompressedLineAllocOversize(needed, count), as a step-by-step growth would leave it.
void CompressPart(const uint8_t* pixels, uint32_t count, uint8_t** buffer, uint32_t* used, uint32_t* capacity);
void CompressPart(const uint16_t* pixels, uint32_t count, uint16_t** buffer, uint32_t* used, uint32_t* capacity);
void CompressPart(const uint32_t* pixels, uint32_t count, uint32_t** buffer, uint32_t* used, uint32_t* capacity);

// Expands pixels [first, first + count) of the line into dst + offset. Null line or dst: 7.
void UncompressPart(const uint8_t* line, uint32_t first, uint8_t* dst, uint32_t offset, uint32_t count);
void UncompressPart(const uint16_t* line, uint32_t first, uint16_t* dst, uint32_t offset, uint32_t count);
void UncompressPart(const uint32_t* line, uint32_t first, uint32_t* dst, uint32_t offset, uint32_t count);
// Bounded: reads only [line, line + used); a segment it walks that breaks the format, a uniform
// line whose used length is not 2, or a line that ends before pixel first + count - 1: 4242.
// Pixels may have been written to [dst + offset, dst + offset + count) when it raises.
void UncompressPart(const uint8_t* line, uint32_t used, uint32_t first, uint8_t* dst, uint32_t offset, uint32_t count);
void UncompressPart(const uint16_t* line, uint32_t used, uint32_t first, uint16_t* dst, uint32_t offset,
                    uint32_t count);
void UncompressPart(const uint32_t* line, uint32_t used, uint32_t first, uint32_t* dst, uint32_t offset,
                    uint32_t count);

// UncompressPart from pixel 0 to dst: the whole line of `count` pixels.
void UncompressLine(const uint8_t* line, uint8_t* dst, uint32_t count);
void UncompressLine(const uint16_t* line, uint16_t* dst, uint32_t count);
void UncompressLine(const uint32_t* line, uint32_t* dst, uint32_t count);
// Bounded: raises 4242 exactly when ValidateCompressedLine(line, used, count) is not Ok.
void UncompressLine(const uint8_t* line, uint32_t used, uint8_t* dst, uint32_t count);
void UncompressLine(const uint16_t* line, uint32_t used, uint16_t* dst, uint32_t count);
void UncompressLine(const uint32_t* line, uint32_t used, uint32_t* dst, uint32_t count);

// The plain run-length form: pairs (count, pixel) with 1 <= count <= 2^w - 1, grown as
// CompressPart grows. Null pointers: 7.
void CompressRLE(const uint8_t* pixels, uint32_t count, uint8_t** buffer, uint32_t* used, uint32_t* capacity);
void CompressRLE(const uint16_t* pixels, uint32_t count, uint16_t** buffer, uint32_t* used, uint32_t* capacity);
void CompressRLE(const uint32_t* pixels, uint32_t count, uint32_t** buffer, uint32_t* used, uint32_t* capacity);
// Writes `count` pixels from the pairs (a pair writes at most the pixels still missing).
void UncompressRLE(const uint8_t* rle, uint8_t* dst, uint32_t count);
void UncompressRLE(const uint16_t* rle, uint16_t* dst, uint32_t count);
void UncompressRLE(const uint32_t* rle, uint32_t* dst, uint32_t count);

// True when the pixels are best held in a whole-line form: at most one pixel; or the first two
// equal and all equal; or the first two different and no two neighbours equal.
bool IsSameColor(const uint8_t* pixels, uint32_t count);
bool IsSameColor(const uint16_t* pixels, uint32_t count);
bool IsSameColor(const uint32_t* pixels, uint32_t count);

// Checks a line whole: the size rules of the two whole-line forms, else the segment walk (each
// header counts 1..M, each segment inside the used units, the counts adding up to `length`, no
// units behind). Never reads outside [line, line + used). Null line: 7.
LineFault ValidateCompressedLine(const uint8_t* line, uint32_t used, uint32_t length);
LineFault ValidateCompressedLine(const uint16_t* line, uint32_t used, uint32_t length);
LineFault ValidateCompressedLine(const uint32_t* line, uint32_t used, uint32_t length);

// ---- Segments ----

// Locates pixel `pos`: the segment holding it, the pixel's index in that segment and the offset
// in units from the segment's header to the pixel's value (1 in a run and the uniform form,
// index + 1 in a literal group and the raw form). pos >= length gives null, 0, 0. `line` may be
// an inner segment, with length and pos counted from there.
void GetCompressionSegmentOffsets(uint8_t* line, uint32_t length, uint32_t pos, uint8_t** segment, uint32_t* index,
                                  uint32_t* unitOffset);
void GetCompressionSegmentOffsets(uint16_t* line, uint32_t length, uint32_t pos, uint16_t** segment,
                                  uint32_t* index, uint32_t* unitOffset);
void GetCompressionSegmentOffsets(uint32_t* line, uint32_t length, uint32_t pos, uint32_t** segment,
                                  uint32_t* index, uint32_t* unitOffset);
// Bounded: `used` counts from `line`; a broken segment on the way, a whole-line form of the wrong
// size, or segments ending before pos: 4242. Null pointers: 7.
void GetCompressionSegmentOffsets(uint8_t* line, uint32_t length, uint32_t used, uint32_t pos, uint8_t** segment,
                                  uint32_t* index, uint32_t* unitOffset);
void GetCompressionSegmentOffsets(uint16_t* line, uint32_t length, uint32_t used, uint32_t pos,
                                  uint16_t** segment, uint32_t* index, uint32_t* unitOffset);
void GetCompressionSegmentOffsets(uint32_t* line, uint32_t length, uint32_t used, uint32_t pos,
                                  uint32_t** segment, uint32_t* index, uint32_t* unitOffset);

// Writes pixels [first, first + count) of the line as a compressed line of its own into
// *buffer; the whole line (first 0, count = length) is copied unchanged. A too small buffer is
// replaced by one of exactly the size needed. Bounded by `used`: the whole-line copy validates
// the line, a part checks the segments it takes; 4242 for a broken line, 5 for a range beyond
// `length`, 7 for null pointers. count 0 gives used length 0.
void GetCompressedPart(const uint8_t* line, uint32_t length, uint32_t used, uint32_t first, uint32_t count,
                       uint8_t** buffer, uint32_t* bufferUsed, uint32_t* bufferCapacity);
void GetCompressedPart(const uint16_t* line, uint32_t length, uint32_t used, uint32_t first, uint32_t count,
                       uint16_t** buffer, uint32_t* bufferUsed, uint32_t* bufferCapacity);
void GetCompressedPart(const uint32_t* line, uint32_t length, uint32_t used, uint32_t first, uint32_t count,
                       uint32_t** buffer, uint32_t* bufferUsed, uint32_t* bufferCapacity);

// Replaces pixels [first, first + count) of the line by the part (partUsed units of exactly
// `count` pixels), cutting the segments at both ends; a whole-line form is turned into runs or
// literal groups of at most M around the part. A buffer too small is replaced by one of exactly
// the new used length. Then the touched range is tidied: Joinings runs OptimizeCompressedLine,
// Complete OptimizeCompressionSegments and then OptimizeCompressedLine, None and UniColored
// nothing. The line and the part are validated whole first: 4242 for either broken (also a
// capacity below the used length), 5 for a range beyond `length`, 7 for null pointers; the line
// is then left as it was. The part may lie inside the line's own buffer.
void PutCompressedPart(const uint8_t* part, uint32_t partUsed, uint8_t** line, uint32_t length, uint32_t* used,
                       uint32_t* capacity, uint32_t first, uint32_t count, _EOptimizeMode mode);
void PutCompressedPart(const uint16_t* part, uint32_t partUsed, uint16_t** line, uint32_t length, uint32_t* used,
                       uint32_t* capacity, uint32_t first, uint32_t count, _EOptimizeMode mode);
void PutCompressedPart(const uint32_t* part, uint32_t partUsed, uint32_t** line, uint32_t length, uint32_t* used,
                       uint32_t* capacity, uint32_t first, uint32_t count, _EOptimizeMode mode);

// The same pixels as a line in a whole-line form, as literal groups of at most M (raw form) or
// runs of at most M (any other first header: the uniform form). The result is a new buffer of
// exactly *newUsed units, which the caller owns (null for length 0); the input is not freed.
void SplitCompressedLine(const uint8_t* line, uint32_t length, uint8_t** newBuffer, uint32_t* newUsed);
void SplitCompressedLine(const uint16_t* line, uint32_t length, uint16_t** newBuffer, uint32_t* newUsed);
void SplitCompressedLine(const uint32_t* line, uint32_t length, uint32_t** newBuffer, uint32_t* newUsed);

// Joins neighbouring segments from `from` up to the segment behind `to` (to may be the end of
// the used units), without changing a pixel: equal pixels at a boundary gather into runs, runs
// of one value merge up to M, literal groups merge up to M. A walk from the first segment to
// the end leaves a line of runs of one value uniform and a line of literal groups raw. A line in
// a whole-line form is left alone. May grow the buffer (by CompressedLineAllocOversize steps).
// Validates the line first (4242); from and to must be segment starts inside it (else 5).
void OptimizeCompressedLine(uint8_t** line, uint8_t* from, uint8_t* to, uint32_t length, uint32_t* used,
                            uint32_t* capacity);
void OptimizeCompressedLine(uint16_t** line, uint16_t* from, uint16_t* to, uint32_t length, uint32_t* used,
                            uint32_t* capacity);
void OptimizeCompressedLine(uint32_t** line, uint32_t* from, uint32_t* to, uint32_t length, uint32_t* used,
                            uint32_t* capacity);

// Re-encodes the segments from `from` while they start at or before `to`: literal groups holding
// equal neighbours go through CompressSegment, a literal group of one value becomes a run, a run
// of one pixel a literal group. A raw line is recompressed whole (CompressPart into a new
// buffer) when it holds equal neighbours, or becomes uniform when all its pixels are equal; a
// uniform line is left alone. Never grows the line. Checks as OptimizeCompressedLine.
void OptimizeCompressionSegments(uint8_t** line, uint8_t* from, uint8_t* to, uint32_t length, uint32_t* used,
                                 uint32_t* capacity);
void OptimizeCompressionSegments(uint16_t** line, uint16_t* from, uint16_t* to, uint32_t length, uint32_t* used,
                                 uint32_t* capacity);
void OptimizeCompressionSegments(uint32_t** line, uint32_t* from, uint32_t* to, uint32_t length, uint32_t* used,
                                 uint32_t* capacity);

// Recodes one literal group in place, never growing it: three or more equal pixels become a run,
// the pixels between literal groups; the last two pixels join the current literal group. Gives
// the start of the last segment written and the units written. Trusts the header.
void CompressSegment(uint8_t* literal, uint8_t** lastSegment, uint32_t* written);
void CompressSegment(uint16_t* literal, uint16_t** lastSegment, uint32_t* written);
void CompressSegment(uint32_t* literal, uint32_t** lastSegment, uint32_t* written);

// Turns a line whose pixels all equal its first pixel into the uniform form (used length 2, the
// capacity kept); any other line is left alone. Validates the line first (4242).
void OptimizeUniColored(uint8_t* line, uint32_t length, uint32_t* used);
void OptimizeUniColored(uint16_t* line, uint32_t length, uint32_t* used);
void OptimizeUniColored(uint32_t* line, uint32_t length, uint32_t* used);

// Moves the segment at src (its size from its header) to dst; the two may overlap.
void MoveCompressionSegment(const uint8_t* src, uint8_t* dst);
void MoveCompressionSegment(const uint16_t* src, uint16_t* dst);
void MoveCompressionSegment(const uint32_t* src, uint32_t* dst);

// The segment behind this one: + 2 units for a run, + n + 1 for a literal group.
uint8_t* NextCompressionSegment(uint8_t* segment);
uint16_t* NextCompressionSegment(uint16_t* segment);
uint32_t* NextCompressionSegment(uint32_t* segment);
