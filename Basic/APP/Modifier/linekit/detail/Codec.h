// The codec's operations as templates over the unit type, instantiated for uint8_t, uint16_t
// and uint32_t in the file of their family; LineKit.h exports them as overloads. Also the
// internal forms the families call among themselves.
#pragma once

#include <cstddef>
#include <cstdint>

#include "LineKit.h"
#include "detail/Walk.h"

namespace linekit::detail {

// CompressedLineAllocOversize on sizes that may exceed an int.
uint64_t OversizeUnits(uint64_t needed, uint64_t lineLength);

template <class T> void CompressLineT(const T* pixels, uint32_t count, T** buffer, uint32_t* used, uint32_t* capacity);
template <class T> void CompressPartT(const T* pixels, uint32_t count, T** buffer, uint32_t* used, uint32_t* capacity);
template <class T> void CompressRLET(const T* pixels, uint32_t count, T** buffer, uint32_t* used, uint32_t* capacity);
template <class T> void UncompressRLET(const T* rle, T* dst, uint32_t count);
template <class T> bool IsSameColorT(const T* pixels, uint32_t count);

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

// The joining walk of OptimizeCompressedLine on a valid line (whole-line forms are left
// alone), from the segment start `from` up to the segment behind the one starting at `to`
// (to.unit == used: the end, to.pixel = length).
template <class T>
void JoinSegments(T** line, WalkPoint from, WalkPoint to, uint32_t length, uint32_t* used, uint32_t* capacity);
// The recoding walk of OptimizeCompressionSegments on a valid line (any form), over the
// segments starting at units from .. to (to == used: the end).
template <class T>
void RecodeSegments(T** line, size_t from, size_t to, uint32_t length, uint32_t* used, uint32_t* capacity);

}  // namespace linekit::detail

// Writes the three exported overloads of a family: LINEKIT_FOR_EACH_UNIT(M) expands M(uint8_t),
// M(uint16_t) and M(uint32_t).
#define LINEKIT_FOR_EACH_UNIT(M) \
    M(uint8_t)                   \
    M(uint16_t)                  \
    M(uint32_t)
