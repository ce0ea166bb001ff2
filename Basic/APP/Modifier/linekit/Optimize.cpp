// Tidying compressed lines after edits, without changing a pixel: joining neighbouring segments
// (OptimizeCompressedLine), recoding literal groups (OptimizeCompressionSegments,
// CompressSegment) and turning a line of one colour into the uniform form.
//
// The joining walk writes the segments it produces into scratch space and splices them back
// once, behind the untouched head and in front of the untouched tail: one pass, and one move of
// the tail, however many joins there are. (A literal group in front of a run of M can leave one
// unit more than it took, so the output may not overtake the input in place.) The recoding walk
// never grows a segment, so it compacts in place.
#include <cstring>

#include "Basic/APP/Modifier/linekit/detail/Codec.h"
#include "Basic/APP/Modifier/linekit/detail/Support.h"
#include "Basic/APP/Modifier/linekit/detail/Units.h"
#include "Basic/APP/Modifier/linekit/detail/Walk.h"

namespace linekit::detail {

namespace {

// The segments the joining walk has written; q is the last of them.
template <class T>
class JoinOutput {
public:
    explicit JoinOutput(T* out) : out_(out) {}

    size_t Size() const { return w_; }
    bool QIsLiteral() const { return IsLiteral(out_[qs_]); }
    size_t QCount() const { return HeaderCount(out_[qs_]); }
    T QLastPixel() const { return out_[w_ - 1]; }  // a run's value is its last unit too
    T QPixelFromEnd(size_t back) const { return out_[w_ - 1 - back]; }

    void Run(size_t n, T v)
    {
        qs_ = w_;
        out_[w_] = T(n);
        out_[w_ + 1] = v;
        w_ += 2;
    }
    void Literal(const T* pixels, size_t n)
    {
        qs_ = w_;
        out_[w_] = T(LineFormat<T>::kLiteralFlag + n);
        std::memcpy(out_ + w_ + 1, pixels, n * sizeof(T));
        w_ += n + 1;
    }
    // Adds pixels at the end of the literal group q.
    void Append(const T* pixels, size_t n)
    {
        std::memcpy(out_ + w_, pixels, n * sizeof(T));
        w_ += n;
        out_[qs_] = T(LineFormat<T>::kLiteralFlag + HeaderCount(out_[qs_]) + n);
    }
    // Takes n pixels off the end of the literal group q; an emptied group disappears (the caller
    // writes a segment right after, which becomes q).
    void Shrink(size_t n)
    {
        const size_t left = QCount() - n;
        w_ -= n;
        if (left == 0)
            w_ = qs_;
        else
            out_[qs_] = T(LineFormat<T>::kLiteralFlag + left);
    }
    void SetRunCount(size_t n) { out_[qs_] = T(n); }

private:
    T* out_;
    size_t w_ = 0;
    size_t qs_ = 0;
};

// A source segment as the walk sees it: a run of one pixel counts as a literal group of one.
template <class T>
struct Piece {
    bool literal;
    size_t count;
    const T* pixels;  // the literal's pixels, or the run's value
};

template <class T>
Piece<T> ReadPiece(const T* segment)
{
    const T h = segment[0];
    const size_t n = HeaderCount(h);
    return {IsLiteral(h) || n == 1, n, segment + 1};
}

// One boundary of the joining table: q is the last output segment, h the next source segment.
template <class T>
void JoinBoundary(JoinOutput<T>& q, const Piece<T>& h)
{
    constexpr size_t M = LineFormat<T>::kMaxCount;
    const T ph = h.pixels[0];
    const bool same = q.QLastPixel() == ph;
    const size_t qn = q.QCount();
    if (q.QIsLiteral() && h.literal) {
        if (same) {
            const bool qTwo = qn >= 2 && q.QPixelFromEnd(1) == ph;
            const bool hTwo = h.count >= 2 && h.pixels[1] == ph;
            if (qTwo || hTwo || (qn == 1 && h.count == 1)) {
                const size_t fromQ = qTwo ? 2 : 1;
                const size_t fromH = hTwo ? 2 : 1;
                q.Shrink(fromQ);
                q.Run(fromQ + fromH, ph);
                if (h.count > fromH)
                    q.Literal(h.pixels + fromH, h.count - fromH);
                return;
            }
        }
        // Joined up to M, whether or not the boundary pixels are equal.
        const size_t room = M - qn;
        if (h.count <= room) {
            q.Append(h.pixels, h.count);
        } else {
            q.Append(h.pixels, room);
            q.Literal(h.pixels + room, h.count - room);
        }
        return;
    }
    if (q.QIsLiteral()) {  // h is a run
        if (!same) {
            q.Run(h.count, ph);
        } else if (h.count < M) {
            q.Shrink(1);
            q.Run(h.count + 1, ph);
        } else {
            // The run is full: the pixel goes behind it as a literal group of one.
            q.Shrink(1);
            q.Run(M, ph);
            q.Literal(&ph, 1);
        }
        return;
    }
    if (!same || qn >= M) {  // q is a run that takes nothing
        if (h.literal)
            q.Literal(h.pixels, h.count);
        else
            q.Run(h.count, ph);
        return;
    }
    if (h.literal) {
        q.SetRunCount(qn + 1);
        if (h.count > 1)
            q.Literal(h.pixels + 1, h.count - 1);
        return;
    }
    const size_t sum = qn + h.count;
    if (sum <= M) {
        q.SetRunCount(sum);
    } else {
        q.SetRunCount(M);
        if (sum - M == 1)
            q.Literal(&ph, 1);
        else
            q.Run(sum - M, ph);
    }
}

// A whole line that the walk left as runs of its first pixel's value (a last literal group of
// one of that value allowed) becomes uniform, one of literal groups only becomes raw.
template <class T>
size_t ToWholeLineForm(T* out, size_t units)
{
    const T v = out[1];
    bool runsOfOne = !IsLiteral(out[0]);
    bool literalsOnly = true;
    for (size_t i = 0; i < units;) {
        const T h = out[i];
        const size_t size = SegmentUnits(h);
        if (IsLiteral(h)) {
            const bool lastOneOfV = i + size == units && HeaderCount(h) == 1 && out[i + 1] == v;
            runsOfOne = runsOfOne && lastOneOfV;
        } else {
            literalsOnly = false;
            runsOfOne = runsOfOne && out[i + 1] == v;
        }
        i += size;
    }
    if (runsOfOne) {
        out[0] = 0;
        return 2;
    }
    if (!literalsOnly)
        return units;
    size_t w = 1;
    for (size_t i = 0; i < units;) {
        const size_t n = HeaderCount(out[i]);
        std::memmove(out + w, out + i + 1, n * sizeof(T));
        w += n;
        i += n + 1;
    }
    out[0] = LineFormat<T>::kRawHeader;
    return w;
}

// Recodes the literal group at src into dst (dst <= src; the output never outgrows the input,
// so writing cannot overtake reading). Returns the units written; *last gets the start of the
// last segment written (a unit index from dst).
template <class T>
size_t RecodeLiteral(T* dst, const T* src, size_t* last)
{
    const size_t k = HeaderCount(src[0]);
    const T* x = src + 1;
    size_t o = 0;
    size_t litStart = 0;
    size_t lastSeg = 0;
    auto flush = [&](size_t end) {
        const size_t n = end - litStart;
        lastSeg = o;
        dst[o] = T(LineFormat<T>::kLiteralFlag + n);
        std::memmove(dst + o + 1, x + litStart, n * sizeof(T));
        o += n + 1;
    };
    size_t i = 0;
    while (k >= 3 && i < k - 2) {
        // The next equal pair that could start a run of three.
        i = FirstEqualNeighbours(x, i, k - 2);
        if (i >= k - 2)
            break;
        if (x[i + 1] != x[i + 2]) {
            ++i;
            continue;
        }
        const T v = x[i];
        const size_t r = RunLength(x + i, k - i);
        if (i > litStart)
            flush(i);
        lastSeg = o;
        dst[o] = T(r);
        dst[o + 1] = v;
        o += 2;
        i += r;
        litStart = i;
    }
    if (litStart < k)
        flush(k);
    *last = lastSeg;
    return o;
}

// Walks the segment-form line trusted, giving the pixel index of each of the two segment
// starts; false when either is not a segment start (`to` may be the end of the used units).
template <class T>
bool FindSegmentStarts(const T* line, size_t used, size_t from, size_t to, SegmentPoint* a, SegmentPoint* b)
{
    bool foundA = false;
    bool foundB = false;
    size_t i = 0;
    uint64_t pix = 0;
    while (i < used) {
        if (i == from) {
            *a = {i, pix};
            foundA = true;
        }
        if (i == to) {
            *b = {i, pix};
            foundB = true;
        }
        const T h = line[i];
        pix += HeaderCount(h);
        i += SegmentUnits(h);
    }
    if (to == used) {
        *b = {used, pix};
        foundB = true;
    }
    return foundA && foundB;
}

// Checks of the exported optimisers: pointers, capacity, a valid line, and the unit indices of
// from and to (on a segment-form line).
template <class T>
bool PrepareRange(T** line, T* from, T* to, uint32_t length, uint32_t* used, uint32_t* capacity, SegmentPoint* a,
                  SegmentPoint* b)
{
    if (line == nullptr || *line == nullptr || from == nullptr || to == nullptr || used == nullptr ||
        capacity == nullptr)
        LINEKIT_RAISE(kLineKitNullPointer);
    T* buf = *line;
    if (*capacity < *used || ValidateLine(buf, *used, length) != LineFault::Ok)
        LINEKIT_RAISE(kLineKitBadSegments);
    if (*used == 0 || buf[0] == 0 || buf[0] == LineFormat<T>::kRawHeader)
        return false;
    const uintptr_t base = reinterpret_cast<uintptr_t>(buf);
    const uintptr_t end = base + uintptr_t(*used) * sizeof(T);
    const uintptr_t f = reinterpret_cast<uintptr_t>(from);
    const uintptr_t t = reinterpret_cast<uintptr_t>(to);
    if (f < base || f >= end || t < base || t > end || (f - base) % sizeof(T) != 0 || (t - base) % sizeof(T) != 0)
        LINEKIT_RAISE(kLineKitBadPosition);
    if (!FindSegmentStarts(buf, *used, (f - base) / sizeof(T), (t - base) / sizeof(T), a, b))
        LINEKIT_RAISE(kLineKitBadPosition);
    return true;
}

}  // namespace

template <class T>
JoinResult JoinWalk(const T* src, size_t srcUnits, size_t from, uint64_t fromPixel, uint64_t stop, bool atLineStart,
                    bool endsLine, T* out)
{
    JoinOutput<T> q(out);
    const Piece<T> first = ReadPiece(src + from);
    if (first.literal)
        q.Literal(first.pixels, first.count);
    else
        q.Run(first.count, first.pixels[0]);
    size_t r = from + SegmentUnits(src[from]);
    uint64_t boundary = fromPixel + first.count;
    while (r < srcUnits && boundary <= stop) {
        const Piece<T> h = ReadPiece(src + r);
        JoinBoundary(q, h);
        boundary += h.count;
        r += SegmentUnits(src[r]);
    }
    size_t units = q.Size();
    if (atLineStart && endsLine && r == srcUnits)
        units = ToWholeLineForm(out, units);
    return {units, r - from};
}

template <class T>
uint64_t JoinStop(const T* line, size_t units, SegmentPoint to, uint64_t length)
{
    return to.unit < units ? to.pixel + HeaderCount(line[to.unit]) : length;
}

template <class T>
void JoinSegments(T** line, SegmentPoint from, SegmentPoint to, uint32_t length, uint32_t* used, uint32_t* capacity)
{
    T* buf = *line;
    const size_t total = *used;
    if (total == 0 || buf[0] == 0 || buf[0] == LineFormat<T>::kRawHeader)
        return;
    Scratch scratch((2 * (total - from.unit) + 4) * sizeof(T));
    const JoinResult joined = JoinWalk(buf, total, from.unit, from.pixel, JoinStop(buf, total, to, length),
                                       from.unit == 0, true, scratch.As<T>());
    const size_t rest = from.unit + joined.consumed;
    const size_t tail = total - rest;
    const uint64_t newUsed = from.unit + joined.units + tail;
    if (newUsed <= *capacity) {
        std::memmove(buf + from.unit + joined.units, buf + rest, tail * sizeof(T));
        std::memcpy(buf + from.unit, scratch.As<T>(), joined.units * sizeof(T));
    } else {
        uint64_t grown = *capacity;
        while (grown < newUsed)
            grown += OversizeUnits(total, length);
        T* fresh = AllocateUnits<T>(grown);
        std::memcpy(fresh, buf, from.unit * sizeof(T));
        std::memcpy(fresh + from.unit, scratch.As<T>(), joined.units * sizeof(T));
        std::memcpy(fresh + from.unit + joined.units, buf + rest, tail * sizeof(T));
        FreeUnits(buf);
        *line = fresh;
        *capacity = uint32_t(grown);
    }
    *used = uint32_t(newUsed);
}

template <class T>
size_t RecodeRange(T* buf, size_t total, size_t from, size_t to)
{
    size_t w = from;
    size_t r = from;
    while (r < total && r <= to) {
        const T h = buf[r];
        const size_t n = HeaderCount(h);
        const size_t size = SegmentUnits(h);
        if (IsLiteral(h)) {
            const T* px = buf + r + 1;
            if (!IsSameColorT(px, uint32_t(n))) {
                size_t last = 0;
                w += RecodeLiteral(buf + w, buf + r, &last);
            } else if (n >= 2 && px[0] == px[1]) {
                const T v = px[0];
                buf[w] = T(n);
                buf[w + 1] = v;
                w += 2;
            } else {
                std::memmove(buf + w, buf + r, size * sizeof(T));
                w += size;
            }
        } else {
            const T v = buf[r + 1];
            buf[w] = n == 1 ? T(LineFormat<T>::kLiteralFlag + 1) : h;
            buf[w + 1] = v;
            w += 2;
        }
        r += size;
    }
    std::memmove(buf + w, buf + r, (total - r) * sizeof(T));
    return total - (r - w);
}

template <class T>
void RecodeSegments(T** line, size_t from, size_t to, uint32_t length, uint32_t* used, uint32_t* capacity)
{
    T* buf = *line;
    const size_t total = *used;
    if (total == 0 || buf[0] == 0)
        return;
    if (buf[0] == LineFormat<T>::kRawHeader) {
        const T* pixels = buf + 1;
        if (!IsSameColorT(pixels, length)) {
            T* fresh = nullptr;
            uint32_t freshUsed = 0;
            uint32_t freshCapacity = 0;
            CompressPartT(pixels, length, &fresh, &freshUsed, &freshCapacity);
            FreeUnits(buf);
            *line = fresh;
            *used = freshUsed;
            *capacity = freshCapacity;
        } else if (length > 1 && pixels[0] == pixels[1]) {
            buf[0] = 0;
            *used = 2;
        }
        return;
    }
    *used = uint32_t(RecodeRange(buf, total, from, to));
}

template <class T>
void OptimizeCompressedLineT(T** line, T* from, T* to, uint32_t length, uint32_t* used, uint32_t* capacity)
{
    SegmentPoint a;
    SegmentPoint b;
    if (!PrepareRange(line, from, to, length, used, capacity, &a, &b))
        return;
    JoinSegments(line, a, b, length, used, capacity);
}

template <class T>
void OptimizeCompressionSegmentsT(T** line, T* from, T* to, uint32_t length, uint32_t* used, uint32_t* capacity)
{
    if (line != nullptr && *line != nullptr && used != nullptr && *used > 0 &&
        (*line)[0] == LineFormat<T>::kRawHeader) {
        // The raw form is one segment: it is recoded whole whatever the range says.
        if (capacity == nullptr || from == nullptr || to == nullptr)
            LINEKIT_RAISE(kLineKitNullPointer);
        if (*capacity < *used || ValidateLine(*line, *used, length) != LineFault::Ok)
            LINEKIT_RAISE(kLineKitBadSegments);
        RecodeSegments(line, 0, 0, length, used, capacity);
        return;
    }
    SegmentPoint a;
    SegmentPoint b;
    if (!PrepareRange(line, from, to, length, used, capacity, &a, &b))
        return;
    RecodeSegments(line, a.unit, b.unit, length, used, capacity);
}

template <class T>
void CompressSegmentT(T* literal, T** lastSegment, uint32_t* written)
{
    if (literal == nullptr || lastSegment == nullptr || written == nullptr)
        LINEKIT_RAISE(kLineKitNullPointer);
    size_t last = 0;
    *written = uint32_t(RecodeLiteral(literal, literal, &last));
    *lastSegment = literal + last;
}

template <class T>
void OptimizeUniColoredT(T* line, uint32_t length, uint32_t* used)
{
    if (line == nullptr || used == nullptr)
        LINEKIT_RAISE(kLineKitNullPointer);
    if (ValidateLine(line, *used, length) != LineFault::Ok)
        LINEKIT_RAISE(kLineKitBadSegments);
    if (length == 0 || line[0] == 0)
        return;
    const T v = line[1];
    if (line[0] == LineFormat<T>::kRawHeader) {
        if (!AllEqual(line + 1, length, v))
            return;
    } else {
        for (size_t i = 0; i < *used;) {
            const T h = line[i];
            const size_t n = HeaderCount(h);
            if (IsLiteral(h) ? !AllEqual(line + i + 1, n, v) : line[i + 1] != v)
                return;
            i += SegmentUnits(h);
        }
    }
    line[0] = 0;
    *used = 2;
}

#define LINEKIT_INSTANTIATE(T)                                                                        \
    template JoinResult JoinWalk<T>(const T*, size_t, size_t, uint64_t, uint64_t, bool, bool, T*);  \
    template uint64_t JoinStop<T>(const T*, size_t, SegmentPoint, uint64_t);                           \
    template void JoinSegments<T>(T**, SegmentPoint, SegmentPoint, uint32_t, uint32_t*, uint32_t*);       \
    template size_t RecodeRange<T>(T*, size_t, size_t, size_t);                                     \
    template void RecodeSegments<T>(T**, size_t, size_t, uint32_t, uint32_t*, uint32_t*);           \
    template void OptimizeCompressedLineT<T>(T**, T*, T*, uint32_t, uint32_t*, uint32_t*);          \
    template void OptimizeCompressionSegmentsT<T>(T**, T*, T*, uint32_t, uint32_t*, uint32_t*);     \
    template void CompressSegmentT<T>(T*, T**, uint32_t*);                                          \
    template void OptimizeUniColoredT<T>(T*, uint32_t, uint32_t*);
LINEKIT_FOR_EACH_UNIT(LINEKIT_INSTANTIATE)
#undef LINEKIT_INSTANTIATE

}  // namespace linekit::detail

#define LINEKIT_EXPORT(T)                                                                                 \
    void OptimizeCompressedLine(T** line, T* from, T* to, uint32_t length, uint32_t* used, uint32_t* capacity) \
    {                                                                                                     \
        linekit::detail::OptimizeCompressedLineT(line, from, to, length, used, capacity);                 \
    }                                                                                                     \
    void OptimizeCompressionSegments(T** line, T* from, T* to, uint32_t length, uint32_t* used,          \
                                     uint32_t* capacity)                                                  \
    {                                                                                                     \
        linekit::detail::OptimizeCompressionSegmentsT(line, from, to, length, used, capacity);            \
    }                                                                                                     \
    void CompressSegment(T* literal, T** lastSegment, uint32_t* written)                                  \
    {                                                                                                     \
        linekit::detail::CompressSegmentT(literal, lastSegment, written);                                 \
    }                                                                                                     \
    void OptimizeUniColored(T* line, uint32_t length, uint32_t* used)                                     \
    {                                                                                                     \
        linekit::detail::OptimizeUniColoredT(line, length, used);                                         \
    }
LINEKIT_FOR_EACH_UNIT(LINEKIT_EXPORT)
#undef LINEKIT_EXPORT
