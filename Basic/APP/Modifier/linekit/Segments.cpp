// Working with the segments of a compressed line: the whole-line check, locating a pixel,
// taking a part out as a line of its own, splitting the whole-line forms, stepping and moving
// single segments.
#include <cstring>

#include "Basic/APP/Modifier/linekit/detail/Codec.h"
#include "Basic/APP/Modifier/linekit/detail/Support.h"
#include "Basic/APP/Modifier/linekit/detail/Units.h"
#include "Basic/APP/Modifier/linekit/detail/Walk.h"

namespace linekit::detail {

namespace {

// Writes the pixels [from, from + n) of one segment (n >= 1) as a segment of its own; a count
// above M keeps the whole-line header. Returns the unit behind it.
template <class T>
T* WriteSegmentPart(T* out, const T* segment, uint64_t from, uint64_t n)
{
    // A literal part skips the header and the first from pixels. Taking 3 pixels from pixel 2 of a
    // group copies segment[3] to segment[5] behind a new header.
    if (IsLiteral(segment[0])) {
        // A count above M cannot be added to the flag without leaving the header's count range. It
        // arises only when the source is a whole-line form, and then the part is the sole segment
        // of the result, whose length the caller has to know.
        out[0] = n <= LineFormat<T>::kMaxCount ? T(LineFormat<T>::kLiteralFlag + n) : LineFormat<T>::kRawHeader;
        CopyUnits(out + 1, segment + 1 + from, size_t(n));
        return out + 1 + n;
    }
    // A run part looks the same wherever it is cut, so from plays no role. Zero is the whole-line
    // run header, used when the count does not fit.
    out[0] = n <= LineFormat<T>::kMaxCount ? T(n) : T(0);
    out[1] = segment[1];
    return out + 2;
}

// Gives the size of what WriteSegmentPart writes for the same header and n. The two must stay in
// step, because the buffer is sized from this sum and the writer checks no bounds. The result is
// 64-bit, so n + 1 cannot wrap.
template <class T>
uint64_t SegmentPartUnits(T header, uint64_t n)
{
    return IsLiteral(header) ? n + 1 : 2;
}

}  // namespace

// A malformed line comes back as a LineFault for the caller to inspect; only a null pointer
// raises. The other functions here raise for both.
template <class T>
LineFault ValidateCompressedLineT(const T* line, uint32_t used, uint32_t length)
{
    if (line == nullptr)
        LINEKIT_RAISE(kLineKitNullPointer);
    return ValidateLine(line, used, length);
}

// Trusts the line: without a used count nothing limits the walk, so the line must be valid and
// really cover length pixels. The segment handed out points into the caller's line and is not a
// copy.
template <class T>
void GetCompressionSegmentOffsetsT(T* line, uint32_t length, uint32_t pos, T** segment, uint32_t* index,
                                   uint32_t* unitOffset)
{
    if (line == nullptr || segment == nullptr || index == nullptr || unitOffset == nullptr)
        LINEKIT_RAISE(kLineKitNullPointer);
    // A position behind the end is an answer, not an error: a null segment with zero offsets,
    // given before the line is read.
    if (pos >= length) {
        *segment = nullptr;
        *index = 0;
        *unitOffset = 0;
        return;
    }
    const T h0 = line[0];
    // A whole-line header carries no count to step by, so these forms are answered without a walk.
    // In the raw form pixel pos lies at unit pos + 1, which cannot wrap since pos is below length.
    if (h0 == 0 || h0 == LineFormat<T>::kRawHeader) {
        *segment = line;
        *index = pos;
        *unitOffset = h0 == 0 ? 1 : pos + 1;
        return;
    }
    const SegmentPoint at = SeekTrusted(line, {}, pos);
    // For a literal group starting at pixel 5 and pos 7, index is 2 and unitOffset 3, because the
    // header takes unit 0. In a run the index is also 2, but unitOffset stays 1, where the one
    // value shared by its pixels lies.
    const uint32_t inside = uint32_t(pos - at.pixel);
    *segment = line + at.unit;
    *index = inside;
    *unitOffset = IsLiteral(line[at.unit]) ? inside + 1 : 1;
}

// Same answers as the unbounded form, but the walk is held to used units and a malformed line
// raises. The outputs are set only once the checks have passed.
template <class T>
void GetCompressionSegmentOffsetsBoundedT(T* line, uint32_t length, uint32_t used, uint32_t pos, T** segment,
                                          uint32_t* index, uint32_t* unitOffset)
{
    if (line == nullptr || segment == nullptr || index == nullptr || unitOffset == nullptr)
        LINEKIT_RAISE(kLineKitNullPointer);
    if (pos >= length) {
        *segment = nullptr;
        *index = 0;
        *unitOffset = 0;
        return;
    }
    // Must come before line[0] is read, since an empty line has no header.
    if (used == 0)
        LINEKIT_RAISE(kLineKitBadSegments);
    const T h0 = line[0];
    if (h0 == 0 || h0 == LineFormat<T>::kRawHeader) {
        const uint64_t size = h0 == 0 ? 2 : uint64_t(length) + 1;
        // The whole-line forms have one exact size each, so a longer line is refused as well as a
        // shorter one.
        if (used != size)
            LINEKIT_RAISE(kLineKitBadSegments);
        *segment = line;
        *index = pos;
        *unitOffset = h0 == 0 ? 1 : pos + 1;
        return;
    }
    SegmentPoint at;
    if (SeekBounded(line, used, at, pos) != LineFault::Ok)
        LINEKIT_RAISE(kLineKitBadSegments);
    const uint32_t inside = uint32_t(pos - at.pixel);
    *segment = line + at.unit;
    *index = inside;
    *unitOffset = IsLiteral(line[at.unit]) ? inside + 1 : 1;
}

// Cuts at most two segments, the one holding the first pixel and the one holding the last, and
// gives them new headers; what lies between is copied as it stands. Each path checks the line and
// computes the size before it touches the buffer, so a bad line leaves the buffer and bufferUsed
// as they were.
template <class T>
void GetCompressedPartT(const T* line, uint32_t length, uint32_t used, uint32_t first, uint32_t count, T** buffer,
                        uint32_t* bufferUsed, uint32_t* bufferCapacity)
{
    if (line == nullptr || buffer == nullptr || bufferUsed == nullptr || bufferCapacity == nullptr)
        LINEKIT_RAISE(kLineKitNullPointer);
    // The sum is taken in 64 bits: first 4294967295 with count 2 would wrap to 1 in 32 bits and
    // pass.
    if (uint64_t(first) + count > length)
        LINEKIT_RAISE(kLineKitBadPosition);
    // An empty part leaves the buffer and its capacity alone, and the line is neither read nor
    // checked.
    if (count == 0) {
        *bufferUsed = 0;
        return;
    }
    // The whole line is copied unit for unit, so all of it is validated first. The seeks further
    // down go only as far as the last pixel wanted.
    if (first == 0 && count == length) {
        if (ValidateLine(line, used, length) != LineFault::Ok)
            LINEKIT_RAISE(kLineKitBadSegments);
        EnsureExactly(buffer, bufferCapacity, used);
        CopyUnits(*buffer, line, used);
        *bufferUsed = used;
        return;
    }
    if (used == 0)
        LINEKIT_RAISE(kLineKitBadSegments);
    const T h0 = line[0];
    if (h0 == 0 || h0 == LineFormat<T>::kRawHeader) {
        // A whole-line form: the part is one segment, first relative to the line.
        const uint64_t size = h0 == 0 ? 2 : uint64_t(length) + 1;
        if (used != size)
            LINEKIT_RAISE(kLineKitBadSegments);
        // The part of a run line takes 2 units whatever its count; that of a raw line takes count
        // + 1.
        const uint64_t units = SegmentPartUnits(h0, count);
        EnsureExactly(buffer, bufferCapacity, units);
        WriteSegmentPart(*buffer, line, first, count);
        *bufferUsed = uint32_t(units);
        return;
    }
    // The last pixel is inclusive; count is at least 1 here, so the subtraction cannot go below
    // zero.
    const uint64_t last = uint64_t(first) + count - 1;
    SegmentPoint s;
    if (SeekBounded(line, used, s, first) != LineFault::Ok)
        LINEKIT_RAISE(kLineKitBadSegments);
    // The second seek goes on from the first one's result, which works because last is never
    // before first, and spares walking the leading segments twice.
    SegmentPoint e = s;
    if (SeekBounded(line, used, e, last) != LineFault::Ok)
        LINEKIT_RAISE(kLineKitBadSegments);
    const T* segS = line + s.unit;
    const T* segE = line + e.unit;
    // Example: a run of 5, a group of 3 and a run of 4, with first 3 and count 7. The last pixel
    // is 9, a is 3 and b is 1. The head keeps 2 pixels, the middle is the group's 4 units and the
    // tail has 2 pixels, 8 units in all.
    const uint64_t a = first - s.pixel;
    const uint64_t b = last - e.pixel;
    // Needs its own path: below, the head would run to the segment's end, and middleUnits would
    // wrap below zero because middleFrom lies behind e.unit.
    if (s.unit == e.unit) {
        const uint64_t units = SegmentPartUnits(segS[0], count);
        EnsureExactly(buffer, bufferCapacity, units);
        WriteSegmentPart(*buffer, segS, a, count);
        *bufferUsed = uint32_t(units);
        return;
    }
    const uint64_t headPixels = HeaderCount(segS[0]) - a;
    const size_t middleFrom = s.unit + SegmentUnits(segS[0]);
    // Zero when the two cut segments are neighbours.
    const size_t middleUnits = e.unit - middleFrom;
    const uint64_t units =
        SegmentPartUnits(segS[0], headPixels) + middleUnits + SegmentPartUnits(segE[0], b + 1);
    EnsureExactly(buffer, bufferCapacity, units);
    T* out = WriteSegmentPart(*buffer, segS, a, headPixels);
    CopyUnits(out, line + middleFrom, middleUnits);
    // The tail starts at its segment's first pixel; b is an index, hence b + 1 pixels.
    WriteSegmentPart(out + middleUnits, segE, 0, b + 1);
    *bufferUsed = uint32_t(units);
}

// Rewrites a whole-line form as ordinary segments with counts of their own. The line must be in
// such a form: any header other than the raw one is taken as a run of line[1]. The new buffer
// passes to the caller, and the old value of newBuffer is overwritten without being released.
template <class T>
void SplitCompressedLineT(const T* line, uint32_t length, T** newBuffer, uint32_t* newUsed)
{
    if (line == nullptr || newBuffer == nullptr || newUsed == nullptr)
        LINEKIT_RAISE(kLineKitNullPointer);
    if (length == 0) {
        *newBuffer = nullptr;
        *newUsed = 0;
        return;
    }
    const bool raw = line[0] == LineFormat<T>::kRawHeader;
    // The unit count must match what the writer chosen below produces, as it sizes the allocation.
    // A run line of 2M + 1 pixels needs three runs, so 6 units.
    const uint64_t units = raw ? GroupsUnits<T>(length) : RunsUnits<T>(length);
    T* out = AllocateUnits<T>(units);
    if (raw)
        WriteGroups(out, line + 1, length, WideCopy{});
    else
        WriteRuns(out, line[1], length);
    *newBuffer = out;
    *newUsed = uint32_t(units);
}

#define LINEKIT_INSTANTIATE(T)                                                                          \
    template LineFault ValidateCompressedLineT<T>(const T*, uint32_t, uint32_t);                       \
    template void GetCompressionSegmentOffsetsT<T>(T*, uint32_t, uint32_t, T**, uint32_t*, uint32_t*); \
    template void GetCompressionSegmentOffsetsBoundedT<T>(T*, uint32_t, uint32_t, uint32_t, T**, uint32_t*, \
                                                          uint32_t*);                                   \
    template void GetCompressedPartT<T>(const T*, uint32_t, uint32_t, uint32_t, uint32_t, T**, uint32_t*,   \
                                        uint32_t*);                                                     \
    template void SplitCompressedLineT<T>(const T*, uint32_t, T**, uint32_t*);
LINEKIT_FOR_EACH_UNIT(LINEKIT_INSTANTIATE)
#undef LINEKIT_INSTANTIATE

}  // namespace linekit::detail

// Moving uses memmove because source and target may overlap, as when a segment shifts by a few
// units within its line; the target needs room for the whole segment. Stepping reads only the
// header and knows no end, so the caller must stop at the line's used count.
#define LINEKIT_EXPORT(T)                                                                                   \
    LineFault ValidateCompressedLine(const T* line, uint32_t used, uint32_t length)                         \
    {                                                                                                       \
        return linekit::detail::ValidateCompressedLineT(line, used, length);                                \
    }                                                                                                       \
    void GetCompressionSegmentOffsets(T* line, uint32_t length, uint32_t pos, T** segment, uint32_t* index, \
                                      uint32_t* unitOffset)                                                 \
    {                                                                                                       \
        linekit::detail::GetCompressionSegmentOffsetsT(line, length, pos, segment, index, unitOffset);      \
    }                                                                                                       \
    void GetCompressionSegmentOffsets(T* line, uint32_t length, uint32_t used, uint32_t pos, T** segment,   \
                                      uint32_t* index, uint32_t* unitOffset)                                \
    {                                                                                                       \
        linekit::detail::GetCompressionSegmentOffsetsBoundedT(line, length, used, pos, segment, index,      \
                                                              unitOffset);                                  \
    }                                                                                                       \
    void GetCompressedPart(const T* line, uint32_t length, uint32_t used, uint32_t first, uint32_t count,  \
                           T** buffer, uint32_t* bufferUsed, uint32_t* bufferCapacity)                      \
    {                                                                                                       \
        linekit::detail::GetCompressedPartT(line, length, used, first, count, buffer, bufferUsed,          \
                                            bufferCapacity);                                                \
    }                                                                                                       \
    void SplitCompressedLine(const T* line, uint32_t length, T** newBuffer, uint32_t* newUsed)              \
    {                                                                                                       \
        linekit::detail::SplitCompressedLineT(line, length, newBuffer, newUsed);                            \
    }                                                                                                       \
    void MoveCompressionSegment(const T* src, T* dst)                                                       \
    {                                                                                                       \
        if (src == nullptr || dst == nullptr)                                                               \
            LINEKIT_RAISE(kLineKitNullPointer);                                                             \
        if (src != dst)                                                                                     \
            std::memmove(dst, src, linekit::SegmentUnits(src[0]) * sizeof(T));                      \
    }                                                                                                       \
    T* NextCompressionSegment(T* segment)                                                                   \
    {                                                                                                       \
        if (segment == nullptr)                                                                             \
            LINEKIT_RAISE(kLineKitNullPointer);                                                             \
        return segment + linekit::SegmentUnits(segment[0]);                                         \
    }
// Makes one set of overloads for each unit type, outside the namespace. The two
// GetCompressionSegmentOffsets forms differ only in the used argument, and leaving it out selects
// the unchecked walk.
LINEKIT_FOR_EACH_UNIT(LINEKIT_EXPORT)
#undef LINEKIT_EXPORT
