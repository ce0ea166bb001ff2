// Byte orders of binary files and peer records: the one place that knows how a value of 2, 4 or
// 8 bytes is laid out little-endian (Intel) or big-endian (Motorola), whatever the host's own
// order is. Records are read and written field by field through these helpers, never by casting
// a buffer to a struct. Floating-point values travel as their bit patterns (no numeric
// conversion), so every NaN payload, -0.0 and denormal comes back exactly. Header-only and
// stateless; safe from any thread.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#if defined(__x86_64__) || defined(__i386__)
#include <tmmintrin.h>
#define TARVO_BYTEORDER_SHUFFLE 1
#endif

namespace win32 {

// True on a little-endian host (the platform this runs on; the helpers do not depend on it).
inline constexpr bool kHostIsLittleEndian = std::endian::native == std::endian::little;

namespace detail {

template <size_t Width>
struct UnsignedOfWidth;
template <>
struct UnsignedOfWidth<1> { using type = uint8_t; };
template <>
struct UnsignedOfWidth<2> { using type = uint16_t; };
template <>
struct UnsignedOfWidth<4> { using type = uint32_t; };
template <>
struct UnsignedOfWidth<8> { using type = uint64_t; };

template <class T>
concept ByteOrderValue = (std::is_integral_v<T> || std::is_floating_point_v<T> || std::is_enum_v<T>) &&
                         (sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4 || sizeof(T) == 8);

template <class U>
constexpr U SwapUnsigned(U value)
{
    if constexpr (sizeof(U) == 1)
        return value;
    else if constexpr (sizeof(U) == 2)
        return __builtin_bswap16(value);
    else if constexpr (sizeof(U) == 4)
        return __builtin_bswap32(value);
    else
        return __builtin_bswap64(value);
}

}  // namespace detail

// The value with its bytes in reverse order (a pure permutation of its bytes).
template <detail::ByteOrderValue T>
T ByteSwap(T value)
{
    using U = typename detail::UnsignedOfWidth<sizeof(T)>::type;
    return std::bit_cast<T>(detail::SwapUnsigned(std::bit_cast<U>(value)));
}

// Reverses the bytes of one element of `width` bytes in place (any width; 0 and 1 do nothing).
inline void ReverseBytes(void* element, size_t width)
{
    auto* bytes = static_cast<unsigned char*>(element);
    for (size_t i = 0, j = width; i + 1 < j; ++i, --j) {
        unsigned char t = bytes[i];
        bytes[i] = bytes[j - 1];
        bytes[j - 1] = t;
    }
}

namespace detail {

#ifdef TARVO_BYTEORDER_SHUFFLE
// True where the processor has SSSE3's byte shuffle (the build targets plain x86-64, so it is
// asked at run time, once).
inline bool HasByteShuffle()
{
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("ssse3") != 0;
    }();
    return has;
}

// Reverses the bytes of each of `count` elements of U from `in` to `out` (which may be the same
// buffer, not otherwise overlapping), 16 bytes a shuffle and the last few elements one by one.
template <class U>
__attribute__((target("ssse3"))) void ReverseVectors(unsigned char* out, const unsigned char* in, size_t count)
{
    const __m128i order = sizeof(U) == 2   ? _mm_setr_epi8(1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14)
                          : sizeof(U) == 4 ? _mm_setr_epi8(3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12)
                                           : _mm_setr_epi8(7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8);
    const size_t vectors = count * sizeof(U) / 16;
    size_t i = 0;
    for (; i + 4 <= vectors; i += 4) {
        __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 16 * i));
        __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 16 * i + 16));
        __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 16 * i + 32));
        __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 16 * i + 48));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16 * i), _mm_shuffle_epi8(a, order));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16 * i + 16), _mm_shuffle_epi8(b, order));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16 * i + 32), _mm_shuffle_epi8(c, order));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16 * i + 48), _mm_shuffle_epi8(d, order));
    }
    for (; i < vectors; ++i) {
        __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 16 * i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16 * i), _mm_shuffle_epi8(a, order));
    }
    for (size_t k = vectors * 16 / sizeof(U); k < count; ++k) {
        U v;
        std::memcpy(&v, in + sizeof(U) * k, sizeof(U));
        v = SwapUnsigned(v);
        std::memcpy(out + sizeof(U) * k, &v, sizeof(U));
    }
}
#endif

// One loop per width, written apart for the in-place and the two-buffer case, so that the
// compiler can vectorise both (with one pointer there is no overlap for it to guard against).
template <class U>
void ReverseInPlace(unsigned char* bytes, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        U v;
        std::memcpy(&v, bytes + sizeof(U) * i, sizeof(U));
        v = SwapUnsigned(v);
        std::memcpy(bytes + sizeof(U) * i, &v, sizeof(U));
    }
}

template <class U>
void ReverseCopy(unsigned char* __restrict out, const unsigned char* __restrict in, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        U v;
        std::memcpy(&v, in + sizeof(U) * i, sizeof(U));
        v = SwapUnsigned(v);
        std::memcpy(out + sizeof(U) * i, &v, sizeof(U));
    }
}

template <class U>
void Reverse(void* target, const void* source, size_t count)
{
    auto* out = static_cast<unsigned char*>(target);
    const auto* in = static_cast<const unsigned char*>(source);
#ifdef TARVO_BYTEORDER_SHUFFLE
    if (HasByteShuffle()) {
        ReverseVectors<U>(out, in, count);
        return;
    }
#endif
    if (out == in)
        ReverseInPlace<U>(out, count);
    else
        ReverseCopy<U>(out, in, count);
}

}  // namespace detail

// Copies `count` elements of `width` bytes (any width) from `source` to `target`, each with its
// bytes reversed. `target` may equal `source` (in place); other overlaps are not allowed.
inline void CopyReversed(void* target, const void* source, size_t width, size_t count)
{
    switch (width) {
    case 2: detail::Reverse<uint16_t>(target, source, count); break;
    case 4: detail::Reverse<uint32_t>(target, source, count); break;
    case 8: detail::Reverse<uint64_t>(target, source, count); break;
    default: {
        auto* out = static_cast<unsigned char*>(target);
        if (target != source)
            std::memmove(out, source, width * count);
        if (width > 1)
            for (size_t i = 0; i < count; ++i)
                ReverseBytes(out + width * i, width);
        break;
    }
    }
}

// The value converted between the host's order and little-endian (the conversion is its own
// inverse, so one function serves both directions).
template <detail::ByteOrderValue T>
T HostToLittleEndian(T value)
{
    if constexpr (kHostIsLittleEndian)
        return value;
    else
        return ByteSwap(value);
}

template <detail::ByteOrderValue T>
T HostToBigEndian(T value)
{
    if constexpr (kHostIsLittleEndian)
        return ByteSwap(value);
    else
        return value;
}

// Reads a value stored little-endian / big-endian at `bytes` (no alignment needed).
template <detail::ByteOrderValue T>
T ReadLittleEndian(const void* bytes)
{
    T value;
    std::memcpy(&value, bytes, sizeof(T));
    return HostToLittleEndian(value);
}

template <detail::ByteOrderValue T>
T ReadBigEndian(const void* bytes)
{
    T value;
    std::memcpy(&value, bytes, sizeof(T));
    return HostToBigEndian(value);
}

// Stores a value little-endian / big-endian at `bytes` (sizeof(T) bytes, no alignment needed).
template <detail::ByteOrderValue T>
void WriteLittleEndian(void* bytes, T value)
{
    value = HostToLittleEndian(value);
    std::memcpy(bytes, &value, sizeof(T));
}

template <detail::ByteOrderValue T>
void WriteBigEndian(void* bytes, T value)
{
    value = HostToBigEndian(value);
    std::memcpy(bytes, &value, sizeof(T));
}

// The same, choosing the order at run time: little-endian when `littleEndian` is true.
template <detail::ByteOrderValue T>
T ReadInOrder(const void* bytes, bool littleEndian)
{
    return littleEndian ? ReadLittleEndian<T>(bytes) : ReadBigEndian<T>(bytes);
}

template <detail::ByteOrderValue T>
void WriteInOrder(void* bytes, T value, bool littleEndian)
{
    littleEndian ? WriteLittleEndian(bytes, value) : WriteBigEndian(bytes, value);
}

// Converts `count` elements of `width` bytes between the host's order and the wanted order
// (little-endian when `littleEndian` is true), copying from `source` to `target` (may be the
// same buffer). Elements already in the wanted order are copied unchanged.
inline void CopyHostToOrder(void* target, const void* source, size_t width, size_t count, bool littleEndian)
{
    if (littleEndian == kHostIsLittleEndian || width < 2) {
        if (target != source)
            std::memmove(target, source, width * count);
        return;
    }
    CopyReversed(target, source, width, count);
}

}  // namespace win32

#undef TARVO_BYTEORDER_SHUFFLE
