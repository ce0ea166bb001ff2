// The wide loops every codec path shares: fills and copies of whole segments with 16-byte
// stores (no per-pixel branch, no call), and scans for the end of a run or of a literal stretch
// 16 bytes at a time. SSE2 is the x86-64 baseline; other targets take the plain loops.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "Basic/APP/Modifier/linekit/LineFormat.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#define LINEKIT_SSE2 1
#endif

namespace linekit::detail {

// The vector width of a unit; the format's constants are in LineFormat.h.
template <class T>
struct Units {
    // Pixels in one 16-byte vector.
    static constexpr size_t kLanes = 16 / sizeof(T);
};

#if LINEKIT_SSE2
template <class T>
inline __m128i Broadcast(T v)
{
    if constexpr (sizeof(T) == 1)
        return _mm_set1_epi8(char(v));
    else if constexpr (sizeof(T) == 2)
        return _mm_set1_epi16(short(v));
    else
        return _mm_set1_epi32(int(v));
}

template <class T>
inline __m128i CompareEqual(__m128i a, __m128i b)
{
    if constexpr (sizeof(T) == 1)
        return _mm_cmpeq_epi8(a, b);
    else if constexpr (sizeof(T) == 2)
        return _mm_cmpeq_epi16(a, b);
    else
        return _mm_cmpeq_epi32(a, b);
}

inline __m128i Load16(const void* p)
{
    return _mm_loadu_si128(static_cast<const __m128i*>(p));
}

inline void Store16(void* p, __m128i v)
{
    _mm_storeu_si128(static_cast<__m128i*>(p), v);
}
#endif

// dst[0, n) = v, writing nothing outside it.
template <class T>
inline void FillUnits(T* dst, T v, size_t n)
{
    if constexpr (sizeof(T) == 1) {
        std::memset(dst, v, n);
    } else {
#if LINEKIT_SSE2
        const size_t bytes = n * sizeof(T);
        auto* d = reinterpret_cast<unsigned char*>(dst);
        if (bytes >= 16) {
            const __m128i w = Broadcast(v);
            size_t i = 0;
            for (; i + 16 <= bytes; i += 16)
                Store16(d + i, w);
            if (i < bytes)
                Store16(d + bytes - 16, w);
            return;
        }
#endif
        for (size_t i = 0; i < n; ++i)
            dst[i] = v;
    }
}

// dst[0, n) = v where the destination has room for at least n + kLanes units: whole 16-byte
// stores that may run past n into that room (the caller overwrites it later).
template <class T>
inline void FillUnitsWithSlack(T* dst, T v, size_t n)
{
#if LINEKIT_SSE2
    const __m128i w = Broadcast(v);
    auto* d = reinterpret_cast<unsigned char*>(dst);
    const size_t bytes = n * sizeof(T);
    size_t i = 0;
    do {
        Store16(d + i, w);
        i += 16;
    } while (i < bytes);
#else
    FillUnits(dst, v, n);
#endif
}

// dst[0, n) = src[0, n) for buffers that do not overlap, reading and writing nothing outside.
// Short copies, the common case inside a line, are two overlapping moves of a fixed size
// instead of a call.
template <class T>
inline void CopyUnits(T* dst, const T* src, size_t n)
{
    const size_t bytes = n * sizeof(T);
    auto* d = reinterpret_cast<unsigned char*>(dst);
    auto* s = reinterpret_cast<const unsigned char*>(src);
    if (bytes > 16) {
#if LINEKIT_SSE2
        // Our own loop rather than the C library's, whose string-move path slows down many
        // times over on some processors when source and destination sit close modulo 4 KiB.
        size_t i = 0;
        for (; i + 64 <= bytes; i += 64) {
            const __m128i a = Load16(s + i), b = Load16(s + i + 16), c = Load16(s + i + 32), e = Load16(s + i + 48);
            Store16(d + i, a);
            Store16(d + i + 16, b);
            Store16(d + i + 32, c);
            Store16(d + i + 48, e);
        }
        for (; i + 16 <= bytes; i += 16)
            Store16(d + i, Load16(s + i));
        if (i < bytes)
            Store16(d + bytes - 16, Load16(s + bytes - 16));
#else
        std::memcpy(d, s, bytes);
#endif
    } else if (bytes >= 8) {
        uint64_t a, b;
        std::memcpy(&a, s, 8);
        std::memcpy(&b, s + bytes - 8, 8);
        std::memcpy(d, &a, 8);
        std::memcpy(d + bytes - 8, &b, 8);
    } else if (bytes >= 4) {
        uint32_t a, b;
        std::memcpy(&a, s, 4);
        std::memcpy(&b, s + bytes - 4, 4);
        std::memcpy(d, &a, 4);
        std::memcpy(d + bytes - 4, &b, 4);
    } else if (bytes > 0) {
        // 1 to 3 bytes: first, middle and last.
        const unsigned char a = s[0], m = s[bytes / 2], z = s[bytes - 1];
        d[0] = a;
        d[bytes / 2] = m;
        d[bytes - 1] = z;
    }
}

// As CopyUnits, where both the source and the destination have room for n + kLanes units:
// whole 16-byte loads and stores that may run past n.
template <class T>
inline void CopyUnitsWithSlack(T* dst, const T* src, size_t n)
{
#if LINEKIT_SSE2
    auto* d = reinterpret_cast<unsigned char*>(dst);
    auto* s = reinterpret_cast<const unsigned char*>(src);
    const size_t bytes = n * sizeof(T);
    size_t i = 0;
    do {
        Store16(d + i, Load16(s + i));
        i += 16;
    } while (i < bytes);
#else
    CopyUnits(dst, src, n);
#endif
}

// CopyUnits as the copy of the literal writers of LineFormat.h.
struct WideCopy {
    template <class T>
    void operator()(T* dst, const T* src, size_t n) const
    {
        CopyUnits(dst, src, n);
    }
};

// Length of the run at p: the number of leading pixels equal to p[0], at least 1, at most limit
// (limit >= 1, and p[0, limit) readable).
template <class T>
inline size_t RunLength(const T* p, size_t limit)
{
    const T v = p[0];
    size_t i = 1;
#if LINEKIT_SSE2
    constexpr size_t L = Units<T>::kLanes;
    const __m128i w = Broadcast(v);
    while (i + L <= limit) {
        const unsigned ne = ~unsigned(_mm_movemask_epi8(CompareEqual<T>(Load16(p + i), w))) & 0xFFFFu;
        if (ne != 0)
            return i + size_t(__builtin_ctz(ne)) / sizeof(T);
        i += L;
    }
#endif
    while (i < limit && p[i] == v)
        ++i;
    return i;
}

// The first index j in [from, limit) with p[j] == p[j + 1], or limit when there is none; p[0,
// limit] readable (one beyond limit).
template <class T>
inline size_t FirstEqualNeighbours(const T* p, size_t from, size_t limit)
{
    size_t i = from;
#if LINEKIT_SSE2
    constexpr size_t L = Units<T>::kLanes;
    while (i + L <= limit) {
        const unsigned eq = unsigned(_mm_movemask_epi8(CompareEqual<T>(Load16(p + i), Load16(p + i + 1))));
        if (eq != 0)
            return i + size_t(__builtin_ctz(eq)) / sizeof(T);
        i += L;
    }
#endif
    while (i < limit && p[i] != p[i + 1])
        ++i;
    return i;
}

// True when p[0, n) all equal v.
template <class T>
inline bool AllEqual(const T* p, size_t n, T v)
{
    size_t i = 0;
#if LINEKIT_SSE2
    constexpr size_t L = Units<T>::kLanes;
    const __m128i w = Broadcast(v);
    // Four vectors a step, so the test of the step is the only branch.
    for (; i + 4 * L <= n; i += 4 * L) {
        const __m128i a = _mm_and_si128(CompareEqual<T>(Load16(p + i), w), CompareEqual<T>(Load16(p + i + L), w));
        const __m128i b = _mm_and_si128(CompareEqual<T>(Load16(p + i + 2 * L), w),
                                        CompareEqual<T>(Load16(p + i + 3 * L), w));
        if (_mm_movemask_epi8(_mm_and_si128(a, b)) != 0xFFFF)
            return false;
    }
#endif
    for (; i < n; ++i)
        if (p[i] != v)
            return false;
    return true;
}

// True when no two neighbours of p[0, n) are equal.
template <class T>
inline bool NoEqualNeighbours(const T* p, size_t n)
{
    if (n < 2)
        return true;
    const size_t last = n - 1;  // pairs (i, i + 1) for i < last
    size_t i = 0;
#if LINEKIT_SSE2
    constexpr size_t L = Units<T>::kLanes;
    for (; i + 4 * L <= last; i += 4 * L) {
        const __m128i a = _mm_or_si128(CompareEqual<T>(Load16(p + i), Load16(p + i + 1)),
                                       CompareEqual<T>(Load16(p + i + L), Load16(p + i + L + 1)));
        const __m128i b = _mm_or_si128(CompareEqual<T>(Load16(p + i + 2 * L), Load16(p + i + 2 * L + 1)),
                                       CompareEqual<T>(Load16(p + i + 3 * L), Load16(p + i + 3 * L + 1)));
        if (_mm_movemask_epi8(_mm_or_si128(a, b)) != 0)
            return false;
    }
#endif
    for (; i < last; ++i)
        if (p[i] == p[i + 1])
            return false;
    return true;
}

}  // namespace linekit::detail
