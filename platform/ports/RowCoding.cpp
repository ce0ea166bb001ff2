// Row coding of trvasm32: packed bits (PX) and run lengths (LL), both ways, and the counts of
// set pixels.
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>

#include "ports/RunLength.h"
#include "ports/Trvasm32.h"

namespace {

constexpr BYTE kRunSet = 0x80;
constexpr int kMaxRun = 127;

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

}  // namespace

namespace ports {

size_t DecodeRunLengths(const BYTE* src, size_t count, BYTE* dst, size_t capacity, BYTE set)
{
    if (src == nullptr || dst == nullptr)
        return 0;
    size_t written = 0;
    for (size_t i = 0; i < count && written < capacity; ++i) {
        const BYTE code = src[i];
        size_t run = code & 0x7F;
        if (run > capacity - written)
            run = capacity - written;
        std::memset(dst + written, (code & kRunSet) ? set : 0, run);
        written += run;
    }
    return written;
}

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
    const uint64_t setPattern = uint64_t{0x0101010101010101} * static_cast<BYTE>(set);
    for (int i = 0; i < count; ++i)
        ExpandByte(src[i], dst + 8 * static_cast<size_t>(i), setPattern);
    return count * 8;
}

int ASM_ByteBitCodierungLL(const BYTE* src, BYTE* dst, int count)
{
    if (src == nullptr || dst == nullptr || count <= 0)
        return 0;
    int length = 0;
    int i = 0;
    while (i < count) {
        const bool set = src[i] != 0;
        int run = 1;
        while (i + run < count && run < kMaxRun && (src[i + run] != 0) == set)
            ++run;
        dst[length++] = static_cast<BYTE>((set ? kRunSet : 0) | run);
        i += run;
    }
    return length;
}

int ASM_ByteBitCodierungPX(const BYTE* src, BYTE* dst, int count)
{
    if (src == nullptr || dst == nullptr || count <= 0)
        return 0;
    const int whole = count / 8;
    for (int b = 0; b < whole; ++b) {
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

int ASM_GetSettedPixelPX(const BYTE* row, int count, int* n)
{
    int set = 0;
    if (row != nullptr && count > 0) {
        const int whole = count / 8;
        for (int b = 0; b < whole; ++b)
            set += std::popcount(static_cast<unsigned>(row[b]));
        if (count % 8 != 0) {
            const unsigned mask = 0xFFu << (8 - count % 8) & 0xFFu;  // the first count % 8 pixels
            set += std::popcount(row[whole] & mask);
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
