// Row coding of trvasm32: packed bits (PX) and run lengths (LL), both ways, and the counts of
// set pixels. The job engine codes every row, so the coders work on whole blocks of pixels:
// SSE2 (part of every x86-64) where it is there, plain loops elsewhere. The run-length coders
// and the packed-bit coder also have an AVX2 path (with the bit instructions of the same
// processors), taken when the processor has it (detail/RowCodingPath.h); the build itself
// assumes no more than SSE2.
#include <array>
#include <atomic>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#define TARVO_ROW_AVX2 __attribute__((target("avx2,bmi,bmi2,popcnt")))
#endif

#include "platform/ports/RunLength.h"
#include "platform/ports/Trvasm32.h"
#include "platform/ports/detail/RowCodingPath.h"

namespace {

constexpr BYTE kRunSet = 0x80;
constexpr size_t kMaxRun = 127;

// Eight pixels of one packed byte as a 64-bit pattern of 0x00/0xFF bytes, pixel i (bit 7 - i)
// in byte i of memory order on a little-endian host.
constexpr std::array<uint64_t, 256> kPixelMasks = [] {
    std::array<uint64_t, 256> table{};
    for (int b = 0; b < 256; ++b)
        for (int i = 0; i < 8; ++i)
            if (b & (0x80 >> i))
                table[b] |= uint64_t{0xFF} << (8 * i);
    return table;
}();

// Expands one packed byte to eight pixel bytes, most significant bit first.
inline void ExpandByte(BYTE bits, BYTE* out, uint64_t setPattern)
{
    uint64_t pattern = kPixelMasks[bits];
    if constexpr (std::endian::native == std::endian::big)
        pattern = __builtin_bswap64(pattern);
    pattern &= setPattern;
    std::memcpy(out, &pattern, 8);
}

#if defined(__SSE2__)
// 16 packed bytes to 128 pixels: each byte is spread over eight lanes, each lane tests its bit.
// With set = 255 the test's result is the pixel itself.
template <bool kFull>
inline void Expand16Bytes(const BYTE* src, BYTE* out, __m128i set)
{
    const __m128i bits = _mm_setr_epi8(static_cast<char>(0x80), 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01,
                                       static_cast<char>(0x80), 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01);
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
    const __m128i bytes[2] = {_mm_unpacklo_epi8(v, v), _mm_unpackhi_epi8(v, v)};
    for (int h = 0; h < 2; ++h) {
        const __m128i words[2] = {_mm_unpacklo_epi16(bytes[h], bytes[h]), _mm_unpackhi_epi16(bytes[h], bytes[h])};
        for (int w = 0; w < 2; ++w) {
            // Bytes 2k and 2k + 1 of the source, eight lanes each.
            const __m128i spread[2] = {_mm_unpacklo_epi32(words[w], words[w]), _mm_unpackhi_epi32(words[w], words[w])};
            for (int p = 0; p < 2; ++p) {
                __m128i lit = _mm_cmpeq_epi8(_mm_and_si128(spread[p], bits), bits);
                if constexpr (!kFull)
                    lit = _mm_and_si128(lit, set);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16 * (4 * h + 2 * w + p)), lit);
            }
        }
    }
}
#endif

// Bit i set when pixel i of the 64 at p is set (non-zero).
inline uint64_t SetMask64(const BYTE* p)
{
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    uint64_t unset = 0;
    for (int k = 0; k < 4; ++k) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
        unset |= static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, zero)))) << (16 * k);
    }
    return ~unset;
#else
    uint64_t mask = 0;
    for (int i = 0; i < 64; ++i)
        mask |= uint64_t{p[i] != 0} << i;
    return mask;
#endif
}

// The run-length coder's output: runs end at boundaries (pixel positions where the state
// changes). Locals, not references, so that the byte stores cannot make the compiler reload them.
struct RunCoder {
    BYTE* out;
    BYTE state;  // kRunSet or 0
    size_t runStart;

    // Ends the current run at `at` (a run longer than 127 pixels takes several bytes).
    void Boundary(size_t at)
    {
        size_t run = at - runStart;
        for (; run > kMaxRun; run -= kMaxRun)
            *out++ = static_cast<BYTE>(state | kMaxRun);
        *out++ = static_cast<BYTE>(state | run);
        state ^= kRunSet;
        runStart = at;
    }

    // Ends a run at every set bit of `changes` (bit i: pixel base + i).
    void Boundaries(uint64_t changes, size_t base)
    {
        BYTE* o = out;
        BYTE st = state;
        size_t start = runStart;
        for (; changes != 0; changes &= changes - 1) {
            const size_t at = base + static_cast<size_t>(std::countr_zero(changes));
            size_t run = at - start;
            for (; run > kMaxRun; run -= kMaxRun)
                *o++ = static_cast<BYTE>(st | kMaxRun);
            *o++ = static_cast<BYTE>(st | run);
            st ^= kRunSet;
            start = at;
        }
        out = o;
        state = st;
        runStart = start;
    }

    // As Boundaries (changes != 0), for a block with at least kCodeSlack pixels behind it: eight
    // code bytes are always written and as many kept as there are boundaries, so that the usual
    // block (a handful of boundaries) costs the same work every time and no mispredicted branch.
    // The bytes past the kept ones lie inside the code still to come, which the later runs
    // overwrite. Only the first boundary may end a run longer than 127 pixels; the others are
    // less than 64 pixels apart.
    void EightBoundaries(uint64_t changes, size_t base)
    {
        BYTE* o = out;
        const BYTE st = state;
        const BYTE other = static_cast<BYTE>(st ^ kRunSet);
        uint64_t c = changes;
        unsigned previous = static_cast<unsigned>(std::countr_zero(c));
        c &= c - 1;
        size_t run = base + previous - runStart;
        for (; run > kMaxRun; run -= kMaxRun)
            *o++ = static_cast<BYTE>(st | kMaxRun);
        o[0] = static_cast<BYTE>(st | run);
#pragma GCC unroll 8
        for (int k = 1; k < 8; ++k) {
            // With the boundaries used up this is 64 - 64 or 64 - previous: a byte left behind.
            const unsigned at = static_cast<unsigned>(std::countr_zero(c));
            c &= c - 1;
            o[k] = static_cast<BYTE>(((k & 1) ? other : st) | (at - previous));
            previous = at;
        }
        if (c != 0) {
            // More than eight boundaries: the rest one at a time.
            out = o + 8;
            state = st;
            runStart = base + previous;
            Boundaries(c, base);
            return;
        }
        const unsigned total = static_cast<unsigned>(std::popcount(changes));
        out = o + total;
        state = (total & 1) ? other : st;
        runStart = base + 63 - static_cast<unsigned>(std::countl_zero(changes));
    }
};

// Pixels behind a block before EightBoundaries may write its eight bytes: the code of that many
// pixels takes at least eight bytes, since a byte holds at most 127 of them.
constexpr size_t kCodeSlack = 8 * 128;

// The pixels a code holds (the low seven bits of every byte).
size_t SumRuns(const BYTE* src, size_t count)
{
    size_t total = 0;
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i lengths = _mm_set1_epi8(0x7F);
    const __m128i zero = _mm_setzero_si128();
    __m128i sums = zero;
    for (; i + 16 <= count; i += 16) {
        const __m128i v = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i)), lengths);
        sums = _mm_add_epi64(sums, _mm_sad_epu8(v, zero));
    }
    total = static_cast<size_t>(_mm_cvtsi128_si64(sums)) +
            static_cast<size_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums)));
#endif
    for (; i < count; ++i)
        total += src[i] & 0x7F;
    return total;
}

#if defined(TARVO_ROW_AVX2)
// The run-length coder with 64-pixel masks from two 32-byte compares and EightBoundaries for
// every block but the last few.
TARVO_ROW_AVX2 size_t CodeRunLengthsAvx2(const BYTE* src, size_t n, BYTE* dst)
{
    RunCoder coder{dst, src[0] != 0 ? kRunSet : BYTE{0}, 0};
    uint64_t previous = coder.state != 0 ? 1 : 0;
    const __m256i zero = _mm256_setzero_si256();
    size_t base = 0;
    for (; base + 64 <= n; base += 64) {
        const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + base));
        const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + base + 32));
        const uint64_t unset =
            static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(low, zero)))) |
            static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(high, zero)))) << 32;
        const uint64_t set = ~unset;
        const uint64_t changes = set ^ (set << 1 | previous);
        previous = set >> 63;
        if (changes == 0)
            continue;
        if (base + 64 + kCodeSlack <= n)
            coder.EightBoundaries(changes, base);
        else
            coder.Boundaries(changes, base);
    }
    for (size_t at = base; at < n; ++at)
        if ((src[at] != 0 ? kRunSet : 0) != coder.state)
            coder.Boundary(at);
    coder.Boundary(n);
    return static_cast<size_t>(coder.out - dst);
}

// Fills the runs of src from the first, 16 codes at a time while 16 x 128 pixels of room remain
// before limit: one 32-byte store for every run of up to 32 pixels, its value picked by the
// code's state bit as an offset into a small table. A group with a longer run (one compare of
// the 16 codes tells) stores as many blocks as that run needs. Returns the pixels written;
// `next` is the first code not yet decoded.
TARVO_ROW_AVX2 size_t FillRunsAvx2(const BYTE* src, size_t count, BYTE* dst, size_t limit, BYTE set, size_t& next)
{
    // Unset pixels at offset 0, set ones at kRunSet: the state bit of a code is its offset.
    alignas(32) BYTE values[kRunSet + 32];
    std::memset(values, 0, 32);
    std::memset(values + kRunSet, set, 32);
    const __m128i lengths = _mm_set1_epi8(0x7F);
    const __m128i shortest = _mm_set1_epi8(32);
    size_t written = 0;
    size_t i = 0;
    for (; i + 16 <= count && written + 16 * 128 <= limit; i += 16) {
        const BYTE* codes = src + i;
        const __m128i runs = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(codes)), lengths);
        if (__builtin_expect(_mm_movemask_epi8(_mm_cmpgt_epi8(runs, shortest)) == 0, 1)) {
#pragma GCC unroll 16
            for (int u = 0; u < 16; ++u) {
                const unsigned code = codes[u];
                const __m256i value = _mm256_load_si256(reinterpret_cast<const __m256i*>(values + (code & kRunSet)));
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + written), value);
                written += code & 0x7F;
            }
        } else {
            for (int u = 0; u < 16; ++u) {
                const unsigned code = codes[u];
                const size_t run = code & 0x7F;
                const __m256i value = _mm256_load_si256(reinterpret_cast<const __m256i*>(values + (code & kRunSet)));
                BYTE* at = dst + written;
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(at), value);
                for (size_t k = 32; k < run; k += 32)
                    _mm256_storeu_si256(reinterpret_cast<__m256i*>(at + k), value);
                written += run;
            }
        }
    }
    next = i;
    return written;
}
#endif

#if defined(TARVO_ROW_AVX2)
// Packs whole groups of 64 pixels into `bytes` bytes (a multiple of 8): the bytes of each group
// of eight are reversed before their set mask is taken, so that pixel 0 lands in bit 7.
TARVO_ROW_AVX2 void PackPixelsAvx2(const BYTE* src, BYTE* dst, size_t bytes)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i reverse = _mm256_setr_epi8(7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1,
                                             0, 15, 14, 13, 12, 11, 10, 9, 8);
    for (size_t b = 0; b < bytes; b += 8) {
        const BYTE* p = src + 8 * b;
        const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
        const uint32_t unsetLow =
            static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_shuffle_epi8(_mm256_cmpeq_epi8(low, zero), reverse)));
        const uint32_t unsetHigh =
            static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_shuffle_epi8(_mm256_cmpeq_epi8(high, zero), reverse)));
        const uint64_t packed = ~(uint64_t{unsetLow} | uint64_t{unsetHigh} << 32);
        std::memcpy(dst + b, &packed, 8);
    }
}
#endif

bool Avx2Available()
{
#if defined(TARVO_ROW_AVX2)
    // Also runs from load-time constructors, before the compiler's own processor check has run.
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2") &&
           __builtin_cpu_supports("popcnt");
#else
    return false;
#endif
}

std::atomic<bool> g_useAvx2{Avx2Available()};

// Fills n bytes with the value; with room for 128 bytes behind dst the fill writes whole 16-byte
// blocks past n, which the following runs overwrite. Most runs are short: two blocks always,
// so that the loop is taken only for long ones.
inline void FillRun(BYTE* dst, size_t n, BYTE value, bool roomBehind)
{
#if defined(__SSE2__)
    if (roomBehind) {
        const __m128i v = _mm_set1_epi8(static_cast<char>(value));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), v);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 16), v);
        for (size_t k = 32; k < n; k += 16)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + k), v);
        return;
    }
#endif
    (void)roomBehind;
    std::memset(dst, value, n);
}

}  // namespace

namespace ports {

size_t DecodeRunLengths(const BYTE* src, size_t count, BYTE* dst, size_t capacity, BYTE set)
{
    if (src == nullptr || dst == nullptr)
        return 0;
    // The pixels the code holds, within the bound: the wide fills stop 128 bytes before it.
    const size_t total = SumRuns(src, count);
    const size_t limit = total < capacity ? total : capacity;
    size_t written = 0;
    size_t i = 0;
#if defined(TARVO_ROW_AVX2)
    if (g_useAvx2.load(std::memory_order_relaxed))
        written = FillRunsAvx2(src, count, dst, limit, set, i);
#endif
    for (; i < count && written + 128 <= limit; ++i) {
        const BYTE code = src[i];
        const size_t run = code & 0x7F;
        FillRun(dst + written, run, static_cast<BYTE>(set & -(code >> 7)), true);
        written += run;
    }
    for (; i < count && written < limit; ++i) {
        const BYTE code = src[i];
        size_t run = code & 0x7F;
        if (run > limit - written)
            run = limit - written;
        FillRun(dst + written, run, (code & kRunSet) ? set : 0, false);
        written += run;
    }
    return written;
}

namespace detail {

bool RowCodingPathSupported(RowCodingPath path)
{
    return path == RowCodingPath::Baseline || Avx2Available();
}

bool SetRowCodingPath(RowCodingPath path)
{
    if (!RowCodingPathSupported(path))
        return false;
    g_useAvx2.store(path == RowCodingPath::Avx2, std::memory_order_relaxed);
    return true;
}

RowCodingPath CurrentRowCodingPath()
{
    return g_useAvx2.load(std::memory_order_relaxed) ? RowCodingPath::Avx2 : RowCodingPath::Baseline;
}

}  // namespace detail

}  // namespace ports

extern "C" {

int ASM_BitByteCodierungLL(const BYTE* src, BYTE* dst, int count, int set)
{
    if (count <= 0)
        return 0;
    // The caller sizes dst for the whole code; the bound only keeps the result within int.
    const size_t written = ports::DecodeRunLengths(src, static_cast<size_t>(count), dst,
                                                   static_cast<size_t>(std::numeric_limits<int>::max()),
                                                   static_cast<BYTE>(set));
    return static_cast<int>(written);
}

int ASM_BitByteCodierungPX(const BYTE* src, BYTE* dst, int count, int set)
{
    if (src == nullptr || dst == nullptr || count <= 0 || count > std::numeric_limits<int>::max() / 8)
        return 0;
    int i = 0;
#if defined(__SSE2__)
    const __m128i setVector = _mm_set1_epi8(static_cast<char>(set));
    if (static_cast<BYTE>(set) == 0xFF) {
        for (; i + 16 <= count; i += 16)
            Expand16Bytes<true>(src + i, dst + 8 * static_cast<size_t>(i), setVector);
    } else {
        for (; i + 16 <= count; i += 16)
            Expand16Bytes<false>(src + i, dst + 8 * static_cast<size_t>(i), setVector);
    }
#endif
    const uint64_t setPattern = uint64_t{0x0101010101010101} * static_cast<BYTE>(set);
    for (; i < count; ++i)
        ExpandByte(src[i], dst + 8 * static_cast<size_t>(i), setPattern);
    return count * 8;
}

int ASM_ByteBitCodierungLL(const BYTE* src, BYTE* dst, int count)
{
    if (src == nullptr || dst == nullptr || count <= 0)
        return 0;
    const size_t n = static_cast<size_t>(count);
#if defined(TARVO_ROW_AVX2)
    if (g_useAvx2.load(std::memory_order_relaxed))
        return static_cast<int>(CodeRunLengthsAvx2(src, n, dst));
#endif
    RunCoder coder{dst, src[0] != 0 ? kRunSet : BYTE{0}, 0};
    // A boundary is a pixel that differs from the one before it, found 64 pixels at a time.
    uint64_t previous = coder.state != 0 ? 1 : 0;
    size_t base = 0;
    for (; base + 64 <= n; base += 64) {
        const uint64_t set = SetMask64(src + base);
        coder.Boundaries(set ^ (set << 1 | previous), base);
        previous = set >> 63;
    }
    for (size_t at = base; at < n; ++at)
        if ((src[at] != 0 ? kRunSet : 0) != coder.state)
            coder.Boundary(at);
    coder.Boundary(n);
    return static_cast<int>(coder.out - dst);
}

int ASM_ByteBitCodierungPX(const BYTE* src, BYTE* dst, int count)
{
    if (src == nullptr || dst == nullptr || count <= 0)
        return 0;
    const int whole = count / 8;
    int b = 0;
#if defined(TARVO_ROW_AVX2)
    if (g_useAvx2.load(std::memory_order_relaxed)) {
        b = whole / 8 * 8;
        PackPixelsAvx2(src, dst, static_cast<size_t>(b));
    }
#endif
    // 64 pixels at a time: their set mask (pixel i in bit i) with the bits of each byte reversed
    // is the packed bytes in memory order, pixel 0 in bit 7.
    for (; b + 8 <= whole; b += 8) {
        uint64_t m = SetMask64(src + 8 * static_cast<size_t>(b));
        m = ((m >> 1) & 0x5555555555555555ull) | ((m & 0x5555555555555555ull) << 1);
        m = ((m >> 2) & 0x3333333333333333ull) | ((m & 0x3333333333333333ull) << 2);
        m = ((m >> 4) & 0x0F0F0F0F0F0F0F0Full) | ((m & 0x0F0F0F0F0F0F0F0Full) << 4);
        if constexpr (std::endian::native == std::endian::big)
            m = __builtin_bswap64(m);
        std::memcpy(dst + b, &m, 8);
    }
    for (; b < whole; ++b) {
        const BYTE* p = src + 8 * static_cast<size_t>(b);
        dst[b] = static_cast<BYTE>((p[0] != 0) << 7 | (p[1] != 0) << 6 | (p[2] != 0) << 5 | (p[3] != 0) << 4 |
                                   (p[4] != 0) << 3 | (p[5] != 0) << 2 | (p[6] != 0) << 1 | (p[7] != 0));
    }
    if (count % 8 != 0) {
        BYTE last = 0;
        for (int i = whole * 8; i < count; ++i)
            if (src[i] != 0)
                last = static_cast<BYTE>(last | (0x80 >> (i % 8)));
        dst[whole] = last;
    }
    return (count + 7) / 8;
}

int ASM_GetSettedPixelLL(const BYTE* row, int count, int* n)
{
    int set = 0;
    if (row != nullptr)
        for (int i = 0; i < count; ++i)
            if (row[i] & kRunSet)
                set += row[i] & 0x7F;
    if (n != nullptr)
        *n = set;
    return set;
}

namespace {

// The set bits of a word by halving sums: the build targets processors without a population
// count instruction, where std::popcount is a library call, once for every byte of a row.
int SetBits(uint64_t v)
{
    v -= (v >> 1) & 0x5555555555555555ull;
    v = (v & 0x3333333333333333ull) + ((v >> 2) & 0x3333333333333333ull);
    v = (v + (v >> 4)) & 0x0F0F0F0F0F0F0F0Full;
    return static_cast<int>((v * 0x0101010101010101ull) >> 56);
}

}  // namespace

int ASM_GetSettedPixelPX(const BYTE* row, int count, int* n)
{
    int set = 0;
    if (row != nullptr && count > 0) {
        const int whole = count / 8;
        int b = 0;
        for (; b + 8 <= whole; b += 8) {
            uint64_t word;
            std::memcpy(&word, row + b, sizeof word);
            set += SetBits(word);
        }
        for (; b < whole; ++b)
            set += SetBits(row[b]);
        if (count % 8 != 0) {
            const unsigned mask = 0xFFu << (8 - count % 8) & 0xFFu;  // the first count % 8 pixels
            set += SetBits(row[whole] & mask);
        }
    }
    if (n != nullptr)
        *n = set;
    return set;
}

int ASM_GetSettedPixelGRT(const BYTE* row, int count, int* n)
{
    int set = 0;
    if (row != nullptr)
        for (int i = 0; i < count; ++i)
            set += row[i] != 0;
    if (n != nullptr)
        *n = set;
    return set;
}

int ASM_SearchEmptyGRT(const BYTE* row, int count, int* empty)
{
    int result = 1;
    if (row != nullptr)
        for (int i = 0; i < count; ++i)
            if (row[i] != 0) {
                result = 0;
                break;
            }
    if (empty != nullptr)
        *empty = result;
    return result;
}

}  // extern "C"
