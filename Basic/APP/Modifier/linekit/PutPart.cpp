// Putting a compressed part into a compressed line in place of some of its pixels, on the
// encoded segments: the segments cut by the range keep their outer pixels under new headers,
// the tail moves once, the part is copied in. One walk over the line validates it and locates
// the cut; nothing is expanded and recompressed.
#include <cstring>
#include <optional>

#include "Basic/APP/Modifier/linekit/detail/Codec.h"
#include "Basic/APP/Modifier/linekit/detail/Support.h"
#include "Basic/APP/Modifier/linekit/detail/Units.h"
#include "Basic/APP/Modifier/linekit/detail/Walk.h"

namespace linekit::detail {

namespace {

// How the part goes into the line.
template <class T>
struct PartPlan {
    enum class Way { AsIs, NewHeader, Runs, Groups };
    const T* units;
    uint32_t used;
    uint32_t count;
    Way way;
    uint64_t size;  // units in the line

    T* Write(T* out) const
    {
        switch (way) {
        case Way::Runs:
            return WriteRuns(out, units[1], count);
        case Way::Groups:
            return WriteGroups(out, units + 1, count, WideCopy{});
        case Way::NewHeader:
            std::memcpy(out, units, size_t(used) * sizeof(T));
            out[0] = units[0] == 0 ? T(count) : T(LineFormat<T>::kLiteralFlag + count);
            return out + used;
        case Way::AsIs:
            break;
        }
        std::memcpy(out, units, size_t(used) * sizeof(T));
        return out + used;
    }
};

// A part in a whole-line form holding more than M pixels is split into segments of at most M;
// one of at most M pixels gets the header of a run or literal group of its count, unless it
// becomes the whole line.
template <class T>
PartPlan<T> PlanPart(const T* part, uint32_t partUsed, uint32_t count, bool wholeLine)
{
    using Way = typename PartPlan<T>::Way;
    const T h0 = part[0];
    if (h0 == 0 || h0 == LineFormat<T>::kRawHeader) {
        if (count > LineFormat<T>::kMaxCount) {
            if (h0 == 0)
                return {part, partUsed, count, Way::Runs, RunsUnits<T>(count)};
            return {part, partUsed, count, Way::Groups, GroupsUnits<T>(count)};
        }
        if (!wholeLine)
            return {part, partUsed, count, Way::NewHeader, partUsed};
    }
    return {part, partUsed, count, Way::AsIs, partUsed};
}

// The start of the last segment of `pixels` pixels written by WriteRuns or WriteGroups.
template <class T>
uint64_t LastSegmentStart(bool raw, uint64_t pixels)
{
    const uint64_t segments = SegmentsFor<T>(pixels);
    if (!raw)
        return 2 * (segments - 1);
    return (segments - 1) * (uint64_t(LineFormat<T>::kMaxCount) + 1);
}

// Tidies a line this call owns and has not yet installed, as the mode says, over the range
// [from, to]: recoding (Complete) and then joining. It may replace the buffer.
template <class T>
void TidyOwnedLine(T** line, SegmentPoint from, SegmentPoint to, uint32_t length, uint32_t* used, uint32_t* capacity,
                   _EOptimizeMode mode)
{
    if (mode == OptimizeMode_Complete) {
        T* const before = *line;
        RecodeSegments(line, from.unit, to.unit, length, used, capacity);
        if ((*line)[0] == 0 || (*line)[0] == LineFormat<T>::kRawHeader)
            return;
        if (*line != before)
            from = {};
        // The recoding moved the segments behind the range start: find the part's end again.
        to = to.pixel < length ? SeekTrusted(*line, from, to.pixel) : SegmentPoint{*used, length};
    }
    JoinSegments(line, from, to, length, used, capacity);
}

// Frees a buffer unless it was handed on.
template <class T>
struct BufferGuard {
    T*& buffer;
    ~BufferGuard() { FreeUnits(buffer); }
};

}  // namespace

template <class T>
void PutCompressedPartT(const T* part, uint32_t partUsed, T** line, uint32_t length, uint32_t* used,
                        uint32_t* capacity, uint32_t first, uint32_t count, _EOptimizeMode mode)
{
    if (part == nullptr || line == nullptr || *line == nullptr || used == nullptr || capacity == nullptr)
        LINEKIT_RAISE(kLineKitNullPointer);
    if (uint64_t(first) + count > length)
        LINEKIT_RAISE(kLineKitBadPosition);
    T* buf = *line;
    const size_t total = *used;
    if (*capacity < total || ValidateLine(part, partUsed, count) != LineFault::Ok)
        LINEKIT_RAISE(kLineKitBadSegments);
    if (count == 0) {
        if (ValidateLine(buf, *used, length) != LineFault::Ok)
            LINEKIT_RAISE(kLineKitBadSegments);
        return;
    }

    // A part inside the line's own buffer is copied out before the line changes.
    const uintptr_t lineBegin = reinterpret_cast<uintptr_t>(buf);
    const uintptr_t lineEnd = lineBegin + uintptr_t(*capacity) * sizeof(T);
    const uintptr_t partBegin = reinterpret_cast<uintptr_t>(part);
    const bool aliased = partBegin < lineEnd && partBegin + uintptr_t(partUsed) * sizeof(T) > lineBegin;
    std::optional<Scratch> partCopy;
    if (aliased) {
        partCopy.emplace(size_t(partUsed) * sizeof(T));
        std::memcpy(partCopy->As<T>(), part, size_t(partUsed) * sizeof(T));
        part = partCopy->As<T>();
    }

    const uint64_t last = uint64_t(first) + count - 1;
    const uint64_t behind = uint64_t(first) + count;  // the first pixel behind the part
    const PartPlan<T> plan = PlanPart(part, partUsed, count, first == 0 && count == length);
    const bool tidy = mode == OptimizeMode_Joinings || mode == OptimizeMode_Complete;
    const T h0 = total > 0 ? buf[0] : T(0);

    if (total > 0 && (h0 == 0 || h0 == LineFormat<T>::kRawHeader)) {
        if (ValidateLine(buf, *used, length) != LineFault::Ok)
            LINEKIT_RAISE(kLineKitBadSegments);
        // A whole-line form is rebuilt around the part in a new buffer: segments of at most M
        // before and behind it. It is tidied before it replaces the line.
        const bool raw = h0 == LineFormat<T>::kRawHeader;
        const uint64_t tailPixels = uint64_t(length) - behind;
        const uint64_t headUnits = raw ? GroupsUnits<T>(first) : RunsUnits<T>(first);
        const uint64_t tailUnits = raw ? GroupsUnits<T>(tailPixels) : RunsUnits<T>(tailPixels);
        const uint64_t newUsed = headUnits + plan.size + tailUnits;
        T* fresh = AllocateUnits<T>(newUsed);
        BufferGuard<T> guard{fresh};
        T* out = raw ? WriteGroups(fresh, buf + 1, first, WideCopy{}) : WriteRuns(fresh, buf[1], first);
        out = plan.Write(out);
        if (raw)
            WriteGroups(out, buf + 1 + behind, tailPixels, WideCopy{});
        else
            WriteRuns(out, buf[1], tailPixels);
        uint32_t freshUsed = uint32_t(newUsed);
        uint32_t freshCapacity = uint32_t(newUsed);
        if (tidy) {
            SegmentPoint from;
            if (first > 0) {
                const uint64_t start = LastSegmentStart<T>(raw, first);
                from = {size_t(start), first - HeaderCount(fresh[start])};
            }
            const size_t partEnd = size_t(headUnits + plan.size);
            const SegmentPoint to =
                partEnd < newUsed ? SegmentPoint{partEnd, behind} : SegmentPoint{size_t(newUsed), length};
            TidyOwnedLine(&fresh, from, to, length, &freshUsed, &freshCapacity, mode);
        }
        FreeUnits(buf);
        *line = fresh;
        *used = freshUsed;
        *capacity = freshCapacity;
        fresh = nullptr;
        return;
    }

    // One walk: the segments of pixels first - 1, first and last, then the rest of the line.
    SegmentPoint before;
    if (first > 0 && SeekBounded(buf, total, before, first - 1) != LineFault::Ok)
        LINEKIT_RAISE(kLineKitBadSegments);
    SegmentPoint cut = before;
    if (SeekBounded(buf, total, cut, first) != LineFault::Ok)
        LINEKIT_RAISE(kLineKitBadSegments);
    SegmentPoint end = cut;
    if (SeekBounded(buf, total, end, last) != LineFault::Ok || CheckSegments(buf, total, length, end) != LineFault::Ok)
        LINEKIT_RAISE(kLineKitBadSegments);

    // In front of the part, a cut segment keeps its first a pixels.
    const T hc = buf[cut.unit];
    const uint64_t a = first - cut.pixel;
    const size_t headEnd = a == 0 ? cut.unit : cut.unit + (IsLiteral(hc) ? size_t(a) + 1 : 2);
    const T headHeader = IsLiteral(hc) ? T(LineFormat<T>::kLiteralFlag + a) : T(a);
    // Behind it, the line goes on with the rest of the last segment: the tail, old units
    // [tailFrom, total), whose first segment may get a new header.
    const T he = buf[end.unit];
    const uint64_t ke = HeaderCount(he);
    const uint64_t b = last - end.pixel;
    size_t tailFrom;
    size_t firstTailUnits;
    bool newTailHeader = false;
    T tailHeader = 0;
    if (b + 1 == ke) {
        tailFrom = end.unit + SegmentUnits(he);
        firstTailUnits = tailFrom < total ? SegmentUnits(buf[tailFrom]) : 0;
    } else if (IsLiteral(he)) {
        tailFrom = end.unit + 1 + size_t(b);  // the header goes where pixel b was
        firstTailUnits = size_t(ke - b);
        newTailHeader = true;
        tailHeader = T(LineFormat<T>::kLiteralFlag + (ke - b - 1));
    } else {
        tailFrom = end.unit;
        firstTailUnits = 2;
        newTailHeader = true;
        tailHeader = T(ke - b - 1);
    }
    const size_t tailUnits = total - tailFrom;
    const size_t tailTo = headEnd + size_t(plan.size);
    const uint64_t newUsed = uint64_t(tailTo) + tailUnits;

    if (!tidy) {
        if (newUsed <= *capacity) {
            std::memmove(buf + tailTo, buf + tailFrom, tailUnits * sizeof(T));
            if (newTailHeader)
                buf[tailTo] = tailHeader;
            if (a > 0)
                buf[cut.unit] = headHeader;
            plan.Write(buf + headEnd);
        } else {
            // Allocated before anything of the line changes, so exhaustion leaves it whole.
            T* fresh = AllocateUnits<T>(newUsed);
            std::memcpy(fresh, buf, headEnd * sizeof(T));
            if (a > 0)
                fresh[cut.unit] = headHeader;
            plan.Write(fresh + headEnd);
            std::memcpy(fresh + tailTo, buf + tailFrom, tailUnits * sizeof(T));
            if (newTailHeader)
                fresh[tailTo] = tailHeader;
            FreeUnits(buf);
            *line = fresh;
            *capacity = uint32_t(newUsed);
        }
        *used = uint32_t(newUsed);
        return;
    }

    // Tidying: the stretch it works on (from the segment of pixel first - 1, or the first, to the
    // second segment behind the part) is built after the put in scratch, recoded and joined
    // there, and only then spliced into the line with one move of the rest. Everything that can
    // fail happens before the line changes.
    const SegmentPoint from = first == 0 ? SegmentPoint{} : a > 0 ? cut : before;
    const size_t secondFrom = tailFrom + firstTailUnits;
    const size_t secondUnits = secondFrom < total ? SegmentUnits(buf[secondFrom]) : 0;
    const size_t regionEnd = secondFrom + secondUnits;
    const size_t headUnits = headEnd - from.unit;
    const size_t partAt = headUnits;
    const size_t tailAt = headUnits + size_t(plan.size);
    size_t stretch = tailAt + firstTailUnits + secondUnits;
    Scratch built(stretch * sizeof(T));
    T* s = built.As<T>();
    std::memcpy(s, buf + from.unit, headUnits * sizeof(T));
    if (a > 0)
        s[cut.unit - from.unit] = headHeader;
    plan.Write(s + partAt);
    std::memcpy(s + tailAt, buf + tailFrom, (firstTailUnits + secondUnits) * sizeof(T));
    if (newTailHeader)
        s[tailAt] = tailHeader;

    const bool atStart = from.unit == 0;
    const bool endsLine = regionEnd == total;
    const T* source = s;
    bool wholeForm = s[0] == 0 || s[0] == LineFormat<T>::kRawHeader;  // only a part that is the whole line
    std::optional<Scratch> encoded;
    if (mode == OptimizeMode_Complete) {
        if (!wholeForm) {
            stretch = RecodeRange(s, stretch, 0, tailAt);
        } else if (s[0] != 0) {
            const T* pixels = s + 1;
            if (!IsSameColorT(pixels, count)) {
                encoded.emplace(2 * size_t(count) * sizeof(T));
                stretch = EncodePart(pixels, count, encoded->As<T>());
                source = encoded->As<T>();
                wholeForm = false;
            } else if (count > 1 && pixels[0] == pixels[1]) {
                s[0] = 0;
                stretch = 2;
            }
        }
    }
    const T* result = source;
    size_t resultUnits = stretch;
    std::optional<Scratch> joined;
    if (!wholeForm) {
        joined.emplace((2 * stretch + 4) * sizeof(T));
        const SegmentPoint to =
            behind < length ? SeekTrusted(source, {0, from.pixel}, behind) : SegmentPoint{stretch, length};
        const JoinResult j = JoinWalk(source, stretch, 0, from.pixel, JoinStop(source, stretch, to, length), atStart,
                                      endsLine, joined->As<T>());
        std::memcpy(joined->As<T>() + j.units, source + j.consumed, (stretch - j.consumed) * sizeof(T));
        result = joined->As<T>();
        resultUnits = j.units + (stretch - j.consumed);
    }

    // The capacities a put and then a growing join would leave.
    const size_t rest = total - regionEnd;
    const uint64_t finalUsed = from.unit + uint64_t(resultUnits) + rest;
    uint64_t finalCapacity = newUsed <= *capacity ? *capacity : newUsed;
    while (finalCapacity < finalUsed)
        finalCapacity += OversizeUnits(newUsed, length);
    if (finalCapacity == *capacity) {
        std::memmove(buf + from.unit + resultUnits, buf + regionEnd, rest * sizeof(T));
        std::memcpy(buf + from.unit, result, resultUnits * sizeof(T));
    } else {
        T* fresh = AllocateUnits<T>(finalCapacity);
        std::memcpy(fresh, buf, from.unit * sizeof(T));
        std::memcpy(fresh + from.unit, result, resultUnits * sizeof(T));
        std::memcpy(fresh + from.unit + resultUnits, buf + regionEnd, rest * sizeof(T));
        FreeUnits(buf);
        *line = fresh;
        *capacity = uint32_t(finalCapacity);
    }
    *used = uint32_t(finalUsed);
}

#define LINEKIT_INSTANTIATE(T)                                                                               \
    template void PutCompressedPartT<T>(const T*, uint32_t, T**, uint32_t, uint32_t*, uint32_t*, uint32_t, \
                                        uint32_t, _EOptimizeMode);
LINEKIT_FOR_EACH_UNIT(LINEKIT_INSTANTIATE)
#undef LINEKIT_INSTANTIATE

}  // namespace linekit::detail

#define LINEKIT_EXPORT(T)                                                                                 \
    void PutCompressedPart(const T* part, uint32_t partUsed, T** line, uint32_t length, uint32_t* used,   \
                           uint32_t* capacity, uint32_t first, uint32_t count, _EOptimizeMode mode)       \
    {                                                                                                     \
        linekit::detail::PutCompressedPartT(part, partUsed, line, length, used, capacity, first, count, mode); \
    }
LINEKIT_FOR_EACH_UNIT(LINEKIT_EXPORT)
#undef LINEKIT_EXPORT
