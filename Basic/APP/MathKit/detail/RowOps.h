// The row operations behind the kernels: each exported kernel clips its rectangle and hands
// every row to one of these, through the table of the active path (scalar, SSE2 or AVX2).
// Functions here have internal linkage, as in Pixel.h, since the AVX2 unit includes them.
// Every entry of every table gives the bits of the scalar entry for buffers that do not
// overlap, or that overlap only as ForwardSafe allows; kernels check that per row and take the
// scalar code otherwise. Tables are constant; Rows() is safe from any thread.
#pragma once

#include <cstddef>
#include <cstdint>

namespace mathkit::detail {

// Where a blend takes its weight a from, per pixel (m the mask value, o the opacity).
enum class Weight : uint8_t {
    Opacity,       // a = o
    Mask,          // a = trunc(m * o / 255)
    MaskInverted,  // a = trunc((255 - m) * o / 255)
    MaskFlat,      // a = o where m != 0, else 0
    SourceAlpha,   // a = trunc(srcAlpha * o / 255) (colour rows with a source)
    ToneL12,       // a = trunc(min(v >> 4, 255) * o / 255), v from a 16-bit "mask" (colour rows)
};

// Darker/Lighter: the selected tonal ranges and the opacity.
struct ToneArgs {
    uint8_t opacity;
    bool low;
    bool middle;
    bool high;
    bool darker;
};

// Whether all three ranges are selected (the kernels then use no weights).
static inline bool AllRanges(const ToneArgs& a)
{
    return a.low && a.middle && a.high;
}

// Tone transfer between two 8-bit rows.
struct TransferArgs {
    uint8_t opacity;
    bool copyOnly;
    bool twoLevel;
    bool clearEmpty;
    bool moveEvery;          // MoveToneL08ToL08Prot's rules instead of TransferToneL08ToL08's
    const uint8_t* protect;      // 256 entries or null
    const uint8_t* protectBits;  // the same as a 256-bit map (32 bytes), or null
};

struct RowOps {
    void (*Fill32)(uint32_t* d, uint32_t value, size_t n);
    void (*KeyCopy)(uint32_t* d, const uint32_t* s, uint32_t key, size_t n);
    void (*To24)(uint8_t* d, const uint32_t* s, size_t n);
    void (*Shift12To8)(uint8_t* d, const uint16_t* s, size_t n);
    void (*TwoLevel8)(uint8_t* d, const uint8_t* s, size_t n);
    void (*TwoLevel16To8)(uint8_t* d, const uint16_t* s, size_t n);
    void (*TwoLevel16)(uint16_t* d, const uint16_t* s, size_t n);
    // p = table[p] with a 256-entry table that shares no byte with the row.
    void (*LutL08)(uint8_t* p, const uint8_t* table, size_t n);
    // p = table[p] with a table that shares no byte with the row (an entry for every value present).
    void (*LutL12)(uint16_t* p, const uint16_t* table, size_t n);
    // d = blend toward s (or toward t when s is null); skipZero leaves pixels with s == 0;
    // twoLevel makes non-zero results full.
    void (*BlendL08)(uint8_t* d, const uint8_t* s, uint8_t t, const uint8_t* m, Weight w, uint8_t o,
                     bool skipZero, bool twoLevel, size_t n);
    void (*BlendL12)(uint16_t* d, const uint16_t* s, uint16_t t, const uint8_t* m, Weight w, uint8_t o,
                     bool skipZero, bool twoLevel, size_t n);
    // Blue, green and red toward s (or t), or the alpha byte alone; m is 8-bit, or 16-bit for ToneL12.
    void (*BlendTRC)(uint32_t* d, const uint32_t* s, uint32_t t, const void* m, Weight w, uint8_t o,
                     bool alphaOnly, size_t n);
    // d = v where m != 0 (inverted: where m == 0).
    void (*SelectL08)(uint8_t* d, const uint8_t* m, uint8_t v, bool inverted, size_t n);
    void (*SelectL12)(uint16_t* d, const uint8_t* m, uint16_t v, size_t n);
    void (*ApplyAlphaL08)(uint8_t* p, const uint8_t* m, uint8_t o, bool twoLevel, size_t n);
    void (*ApplyAlphaL12)(uint16_t* p, const uint8_t* m, uint8_t o, size_t n);
    void (*PostAlphaL08)(uint8_t* p, const uint8_t* m, size_t n);
    void (*PostAlphaL12)(uint16_t* p, const uint8_t* m, size_t n);
    void (*ToneL08)(uint8_t* p, const uint8_t* m, const ToneArgs& a, size_t n);
    void (*ToneL12)(uint16_t* p, const uint8_t* m, const ToneArgs& a, size_t n);
    void (*ToneTRC)(uint32_t* p, const uint8_t* m, const ToneArgs& a, size_t n);
    void (*TransferL08)(uint8_t* from, uint8_t* to, const uint8_t* b, const TransferArgs& a, size_t n);
    void (*TransferL08ToTRC)(uint8_t* from, uint32_t* to, const uint8_t* b, uint8_t o, bool copyOnly,
                             uint32_t colour, size_t n);
    void (*TransferTRCToL08)(const uint32_t* from, uint8_t* to, const uint8_t* b, uint8_t o, bool twoLevel,
                             size_t n);
};

extern const RowOps kScalarRows;
extern const RowOps kSse2Rows;
extern const RowOps kAvx2Rows;

// The table of the active path.
const RowOps& Rows();

// Whether two byte ranges are disjoint.
static inline bool Disjoint(const void* a, size_t aBytes, const void* b, size_t bBytes)
{
    const auto pa = reinterpret_cast<uintptr_t>(a);
    const auto pb = reinterpret_cast<uintptr_t>(b);
    return pa + aBytes <= pb || pb + bBytes <= pa;
}

// Whether a left-to-right row that writes n elements of dSize bytes at d and reads n elements
// of sSize bytes at s gives the same result in vector chunks as pixel by pixel: the rows are
// disjoint, or d starts at or before s with elements no larger, so that no write reaches a
// source element before it has been read.
static inline bool ForwardSafe(const void* d, size_t dSize, const void* s, size_t sSize, size_t n)
{
    if (s == nullptr) return true;
    if (Disjoint(d, dSize * n, s, sSize * n)) return true;
    return reinterpret_cast<uintptr_t>(d) <= reinterpret_cast<uintptr_t>(s) && dSize <= sSize;
}

// Whether a row gives the same result in any order: the rows are disjoint, or they are the
// same elements (each pixel then reads only what it writes).
static inline bool OrderFree(const void* d, size_t dSize, const void* s, size_t sSize, size_t n)
{
    if (s == nullptr) return true;
    return Disjoint(d, dSize * n, s, sSize * n) || (d == s && dSize == sSize);
}

}  // namespace mathkit::detail
