// The codec's operations as templates over the unit type, instantiated for uint8_t, uint16_t
// and uint32_t in the file of their family; LineKit.h exports them as overloads. Also the
// internal forms the families call among themselves.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Basic/APP/Modifier/linekit/LineKit.h"
#include "Basic/APP/Modifier/linekit/detail/Walk.h"

namespace linekit::detail {

// CompressedLineAllocOversize on sizes that may exceed an int.
uint64_t OversizeUnits(uint64_t needed, uint64_t lineLength);

template <class T> void CompressLineT(const T* pixels, uint32_t count, T** buffer, uint32_t* used, uint32_t* capacity);
template <class T> void CompressPartT(const T* pixels, uint32_t count, T** buffer, uint32_t* used, uint32_t* capacity);
template <class T> void CompressRLET(const T* pixels, uint32_t count, T** buffer, uint32_t* used, uint32_t* capacity);
template <class T> void UncompressRLET(const T* rle, T* dst, uint32_t count);
template <class T> bool IsSameColorT(const T* pixels, uint32_t count);

// Chooses the decoder of UncompressLine and UncompressPart: the 32-byte one (on) or the 16-byte
// one. False, changing nothing, when the processor lacks the instructions asked for. For tests.
bool SetWideDecode(bool on);

template <class T> void UncompressPartT(const T* line, uint32_t first, T* dst, uint32_t offset, uint32_t count);
template <class T>
void UncompressPartBoundedT(const T* line, uint32_t used, uint32_t first, T* dst, uint32_t offset, uint32_t count);
template <class T> void UncompressLineBoundedT(const T* line, uint32_t used, T* dst, uint32_t count);

template <class T> LineFault ValidateCompressedLineT(const T* line, uint32_t used, uint32_t length);
template <class T>
void GetCompressionSegmentOffsetsT(T* line, uint32_t length, uint32_t pos, T** segment, uint32_t* index,
                                   uint32_t* unitOffset);
template <class T>
void GetCompressionSegmentOffsetsBoundedT(T* line, uint32_t length, uint32_t used, uint32_t pos, T** segment,
                                          uint32_t* index, uint32_t* unitOffset);
template <class T>
void GetCompressedPartT(const T* line, uint32_t length, uint32_t used, uint32_t first, uint32_t count, T** buffer,
                        uint32_t* bufferUsed, uint32_t* bufferCapacity);
template <class T> void SplitCompressedLineT(const T* line, uint32_t length, T** newBuffer, uint32_t* newUsed);

template <class T>
void PutCompressedPartT(const T* part, uint32_t partUsed, T** line, uint32_t length, uint32_t* used,
                        uint32_t* capacity, uint32_t first, uint32_t count, _EOptimizeMode mode);

template <class T>
void OptimizeCompressedLineT(T** line, T* from, T* to, uint32_t length, uint32_t* used, uint32_t* capacity);
template <class T>
void OptimizeCompressionSegmentsT(T** line, T* from, T* to, uint32_t length, uint32_t* used, uint32_t* capacity);
template <class T> void CompressSegmentT(T* literal, T** lastSegment, uint32_t* written);
template <class T> void OptimizeUniColoredT(T* line, uint32_t length, uint32_t* used);

// The joining walk of OptimizeCompressedLine over src[from, srcUnits) of a valid line in segment
// form, written to out (room for 2 (srcUnits - from) + 4 units): boundaries at pixels up to
// `stop` are joined. With the walk starting at the line's first segment (atLineStart) and
// reaching the line's end (src ends the line: endsLine), the whole-line forms are taken.
struct JoinResult {
    size_t units;     // written to out
    size_t consumed;  // source units read, from `from`
};
template <class T>
JoinResult JoinWalk(const T* src, size_t srcUnits, size_t from, uint64_t fromPixel, uint64_t stop, bool atLineStart,
                    bool endsLine, T* out);
// The pixel behind which JoinWalk stops for a range ending at the segment start `to`
// (to.unit == units: the end of the line).
template <class T>
uint64_t JoinStop(const T* line, size_t units, SegmentPoint to, uint64_t length);
// OptimizeCompressedLine on a valid line (whole-line forms are left alone), from the segment
// start `from` up to the segment behind the one starting at `to`; grows the buffer when the
// joins need it. Changes nothing when it raises.
template <class T>
void JoinSegments(T** line, SegmentPoint from, SegmentPoint to, uint32_t length, uint32_t* used, uint32_t* capacity);

// The recoding walk of OptimizeCompressionSegments over the segments of units[0, total) that
// start at from .. to, in place (it never grows); returns the new total.
template <class T>
size_t RecodeRange(T* units, size_t total, size_t from, size_t to);
// OptimizeCompressionSegments on a valid line, any form.
template <class T>
void RecodeSegments(T** line, size_t from, size_t to, uint32_t length, uint32_t* used, uint32_t* capacity);

// CompressPart's segments of pixels[0, n) into out (room for 2n units); returns the units.
template <class T>
size_t EncodePart(const T* pixels, size_t n, T* out);

}  // namespace linekit::detail

// Writes the three exported overloads of a family: LINEKIT_FOR_EACH_UNIT(M) expands M(uint8_t),
// M(uint16_t) and M(uint32_t).
#define LINEKIT_FOR_EACH_UNIT(M) \
    M(uint8_t)                   \
    M(uint16_t)                  \
    M(uint32_t)
