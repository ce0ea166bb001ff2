// The segment decode loop of Uncompress.cpp, included there once for each short-segment kernel,
// inside a namespace of its own and with these defined before:
//   LINEKIT_DECODE_TARGET  the attribute naming the instruction set of this copy (or nothing)
//   ShortKernel            kPixels<T>: the longest segment it writes whole; kReadsAhead<T>:
//                          whether it reads 1 + kPixels units at the segment whatever the
//                          segment's size; Write(segment, d): writes the segment with whole
//                          vectors, kPixels pixels of room at d
//   NarrowKernel           the same with a smaller window and no reading ahead, for stretches
//                          of very short segments (ShortKernel again where there is none)
//   DecodeEnd, UnitsAtLeast

#if LINEKIT_SSE2
// One short segment at unit i written to d, both moved behind it; false (nothing done) for a
// long one.
template <class T, class Kernel = ShortKernel>
[[gnu::always_inline]] LINEKIT_DECODE_TARGET inline bool ShortStep(const T* p, size_t& i, T*& d)
{
    const T h = p[i];
    const size_t k = HeaderCount(h);
    if (k - 1 >= Kernel::template kPixels<T>)
        return false;
    Kernel::Write(p + i, d);
    d += k;
    // 2 units for a run, k + 1 for a literal group.
    const size_t literal = size_t(0) - size_t(h >> (sizeof(T) * 8 - 1));
    i += 2 + ((k - 1) & literal);
    return true;
}
#endif

// Writes `count` pixels, starting at index `skip` of the segment at unit i, to d. Bounded: reads
// only p[0, used) and stops at the first broken segment. Trusted: the line is valid.
//
// A kernel that reads ahead needs 1 + kPixels units at a short segment. Bounded, the used length
// shows them. Trusted, the pixels left promise only 2 units for every M pixels (enough at 8 bits
// while many pixels remain, never at 16 and 32 bits, where M is large), so past that a scout
// walks the headers kScoutLead segments ahead of the decode, never past the segment that holds
// the last pixel asked for: the units up to it exist.
template <class T, bool kBounded>
LINEKIT_DECODE_TARGET DecodeEnd DecodeSegments(const T* p, size_t used, size_t i, uint64_t skip, T* d, size_t count)
{
    constexpr size_t L = Units<T>::kLanes;
    DecodeEnd end;
    T* const dEnd = d + count;
    uint64_t avail = 0;
    size_t take = 0;
#if LINEKIT_SSE2
    constexpr size_t S = ShortKernel::template kPixels<T>;
    constexpr bool kScout = !kBounded && ShortKernel::template kReadsAhead<T>;
    // Each segment takes at least 2 units, so this many segments ahead the units a short segment
    // reads are there.
    constexpr size_t kScoutLead = (S + 2) / 2;
    // Pixels left that alone promise them.
    constexpr uint64_t kRulePixels = (kScoutLead - 1) * uint64_t(LineFormat<T>::kMaxCount) + 1;
    T* const lastFastPixel = count >= S ? dEnd - S : nullptr;
    T* const ruleEnd = count >= kRulePixels ? dEnd - kRulePixels : nullptr;
    // Units [0, known) of the line exist: the used ones when bounded, those the scout passed
    // when trusted. The scout counts pixels from the first one of the segment at i on entry.
    bool scouting = false;
    size_t known = kBounded ? used : 0;
    uint64_t scoutPixel = 0;
    const uint64_t scoutEnd = skip + count;
    const uint64_t skip0 = skip;
    const T* const d0 = d;
    const auto scout = [&] {
        if (scoutPixel < scoutEnd) {
            // SegmentUnits without a branch, as the short-segment loop steps.
            const size_t h = p[known];
            const size_t k = h & LineFormat<T>::kMaxCount;
            scoutPixel += k;
            known += 2 + ((k - 1) & (size_t(0) - (h >> (sizeof(T) * 8 - 1))));
        }
    };
#endif
#if LINEKIT_SSE2
    // The narrow window, where the kernel has one: every store of the wide window's is written
    // for every segment, which on rows of one- and two-pixel segments costs more than the
    // segments. The loop takes the wide window in blocks of kBlock segments and, after a block
    // whose segments average at most kNarrowMean pixels, the narrow one, until a segment does
    // not fit it. The choice is made once a block, so it costs no mispredicted branch a
    // segment; a row that changes density costs one block in the wrong window.
    // Not on the bounded path at 16 bits, where the block count beside the used-length test
    // made rows of short segments 30 % slower instead of faster (measured; at 32 bits both paths
    // gain about 30 %).
    constexpr bool kAdaptive = !kScout && !NarrowKernel::template kReadsAhead<T> &&
                               NarrowKernel::template kPixels<T> < S && (!kBounded || sizeof(T) == 4);
    constexpr size_t kBlock = 64;
    constexpr uint64_t kNarrowMean = 4;
    bool narrow = false;
#endif
    while (d < dEnd) {
#if LINEKIT_SSE2
        // Short segments (the bulk of busy lines) with whole vectors, without a branch on their kind.
        if (skip == 0 && lastFastPixel != nullptr) {
            // Both windows are bounded by the wide one's room, so one test serves both.
            const auto fits = [&] {
                if constexpr (kBounded)
                    return i + S < used && d <= lastFastPixel;
                else
                    return d <= lastFastPixel;
            };
            if constexpr (kAdaptive) {
                for (;;) {
                    const T* const blockStart = d;
                    size_t n = 0;
                    if (narrow) {
                        while (n < kBlock && fits() && ShortStep<T, NarrowKernel>(p, i, d))
                            ++n;
                    } else {
                        while (n < kBlock && fits() && ShortStep(p, i, d))
                            ++n;
                    }
                    if (n < kBlock) {
                        // A segment too long for the window, or the end: the next stretch
                        // starts wide.
                        narrow = false;
                        break;
                    }
                    narrow = uint64_t(d - blockStart) <= kBlock * kNarrowMean;
                }
            } else if constexpr (kBounded || !kScout) {
                while (fits() && ShortStep(p, i, d)) {
                }
            } else {
                if (!scouting && ruleEnd != nullptr && d <= ruleEnd) {
                    while (d <= ruleEnd && ShortStep(p, i, d)) {
                    }
                } else {
                    if (!scouting) {
                        scouting = true;
                        known = i;
                        scoutPixel = skip0 + uint64_t(d - d0);
                        for (size_t n = 0; n < kScoutLead; ++n)
                            scout();
                    }
                    while (i + S < known && d <= lastFastPixel && ShortStep(p, i, d))
                        scout();
                }
            }
            if (d >= dEnd)
                break;
        }
#endif
        const size_t room = size_t(dEnd - d);
        if constexpr (kBounded) {
            if (i >= used) {
                end.fault = LineFault::TooFewPixels;
                break;
            }
        }
        const T h = p[i];
        const uint64_t k = HeaderCount(h);
        if constexpr (kBounded) {
            // One test for both faults a segment can have: no pixels, or units past the end.
            const uint64_t size = IsLiteral(h) ? k + 1 : 2;
            if ((k == 0) | (size > used - i)) {
                end.fault = k == 0 ? LineFault::BadHeader : LineFault::Overrun;
                break;
            }
        }
        avail = k - skip;
        take = avail < room ? size_t(avail) : room;
        if (IsLiteral(h)) {
            const T* src = p + i + 1 + skip;
            size_t atLeast = kBounded ? used - i : UnitsAtLeast<T>(room);
#if LINEKIT_SSE2
            if constexpr (kScout)
                if (scouting)
                    atLeast = std::max(atLeast, known - i);
#endif
            const size_t readable = atLeast > 1 + skip ? atLeast - 1 - size_t(skip) : 0;
            if (room >= take + L && readable >= take + L)
                CopyUnitsWithSlack(d, src, take);
            else
                CopyUnits(d, src, take);
            i += size_t(k) + 1;
        } else {
            if (room >= take + L)
                FillUnitsWithSlack(d, p[i + 1], take);
            else
                FillUnits(d, p[i + 1], take);
            i += 2;
        }
        d += take;
        skip = 0;
#if LINEKIT_SSE2
        if constexpr (kScout)
            if (scouting)
                scout();
#endif
    }
    end.next = i;
    end.rest = end.fault == LineFault::Ok ? avail - take : 0;
    return end;
}
