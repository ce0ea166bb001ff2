// Compressing plain pixels: whole lines, parts (runs and literal groups only) and the plain
// run-length form; IsSameColor and the growth spare.
//
// Growth. When the capacity runs short, a part grows step by step to the units needed plus
// CompressedLineAllocOversize(needed, count). Copying the buffer at every step would cost the
// square of the line's size over the spare of at most 1000 units, so the encoder writes into
// scratch space that holds any result (2 units a pixel), follows the capacity that the steps
// would reach, and allocates that once at the end. A buffer that already holds any result is
// written directly. Either way the caller's buffer is untouched until the result is whole.
#include <algorithm>

#include "Basic/APP/Modifier/linekit/detail/Codec.h"
#include "Basic/APP/Modifier/linekit/detail/Support.h"
#include "Basic/APP/Modifier/linekit/detail/Units.h"

namespace linekit::detail {

uint64_t OversizeUnits(uint64_t needed, uint64_t lineLength)
{
    if (lineLength <= needed)
        return 1;
    return std::clamp<uint64_t>((lineLength - needed) / 2, 1, 1000);
}

namespace {

// The capacity a step-by-step growth would have reached.
struct Growth {
    uint64_t capacity;
    uint64_t lineLength;
    void Need(uint64_t need)
    {
        if (need > capacity)
            capacity = need + OversizeUnits(need, lineLength);
    }
};

// Runs and literal groups of p[0, n) into out (room for 2n units); returns the units written.
template <class T, bool kTrackGrowth>
size_t EncodeSegments(const T* p, size_t n, T* out, Growth* growth)
{
    constexpr size_t M = LineFormat<T>::kMaxCount;
    size_t i = 0;
    size_t o = 0;
    while (i < n) {
        const size_t rest = n - i;
        if (rest > 1 && p[i] == p[i + 1]) {
            if constexpr (kTrackGrowth)
                growth->Need(o + 2);
            const size_t k = RunLength(p + i, std::min(M, rest));
            out[o] = T(k);
            out[o + 1] = p[i];
            o += 2;
            i += k;
            continue;
        }
        if constexpr (kTrackGrowth)
            growth->Need(o + std::min<size_t>(rest + 1, size_t(LineFormat<T>::kLiteralFlag)));
        // The group takes p[i] and then each pixel whose right neighbour differs; the last
        // pixel of the line is always taken. So it ends before the first equal pair.
        size_t k;
        if (rest <= M) {
            k = rest < 2 ? rest : FirstEqualNeighbours(p + i, 1, rest - 1);
            if (k == rest - 1)
                k = rest;
        } else {
            k = FirstEqualNeighbours(p + i, 1, M);
        }
        out[o] = T(LineFormat<T>::kLiteralFlag + k);
        CopyUnits(out + o + 1, p + i, k);
        o += k + 1;
        i += k;
    }
    return o;
}

// Plain run-length pairs of p[0, n) into out (room for 2n units).
template <class T, bool kTrackGrowth>
size_t EncodePairs(const T* p, size_t n, T* out, Growth* growth)
{
    constexpr size_t kMaxCount = T(~T(0));
    size_t i = 0;
    size_t o = 0;
    while (i < n) {
        if constexpr (kTrackGrowth)
            growth->Need(o + 2);
        const size_t k = RunLength(p + i, std::min(kMaxCount, n - i));
        out[o] = T(k);
        out[o + 1] = p[i];
        o += 2;
        i += k;
    }
    return o;
}

template <class T>
using Encoder = size_t (*)(const T*, size_t, T*, Growth*);

// Runs an encoder into the caller's buffer with the growth rule of the header.
template <class T>
void EncodeGrowing(const T* pixels, uint32_t count, T** buffer, uint32_t* used, uint32_t* capacity,
                   Encoder<T> direct, Encoder<T> tracked)
{
    if (count == 0) {
        *used = 0;
        return;
    }
    const uint64_t have = *buffer ? *capacity : 0;
    const uint64_t worst = uint64_t(count) * 2;
    if (have >= worst) {
        *used = uint32_t(direct(pixels, count, *buffer, nullptr));
        return;
    }
    Scratch scratch(size_t(worst) * sizeof(T));
    Growth growth{have, count};
    const size_t units = tracked(pixels, count, scratch.As<T>(), &growth);
    if (growth.capacity == have) {
        CopyUnits(*buffer, scratch.As<T>(), units);
    } else {
        T* grown = AllocateUnits<T>(growth.capacity);
        CopyUnits(grown, scratch.As<T>(), units);
        FreeUnits(*buffer);
        *buffer = grown;
        *capacity = uint32_t(growth.capacity);
    }
    *used = uint32_t(units);
}

}  // namespace

template <class T>
size_t EncodePart(const T* pixels, size_t n, T* out)
{
    return EncodeSegments<T, false>(pixels, n, out, nullptr);
}

template <class T>
bool IsSameColorT(const T* pixels, uint32_t count)
{
    if (count <= 1)
        return true;
    if (pixels[0] == pixels[1])
        return AllEqual(pixels, count, pixels[0]);
    return NoEqualNeighbours(pixels, count);
}

template <class T>
void CompressPartT(const T* pixels, uint32_t count, T** buffer, uint32_t* used, uint32_t* capacity)
{
    if (pixels == nullptr || buffer == nullptr || used == nullptr || capacity == nullptr)
        LINEKIT_RAISE(kLineKitNullPointer);
    EncodeGrowing<T>(pixels, count, buffer, used, capacity, &EncodeSegments<T, false>, &EncodeSegments<T, true>);
}

template <class T>
void CompressLineT(const T* pixels, uint32_t count, T** buffer, uint32_t* used, uint32_t* capacity)
{
    if (pixels == nullptr || buffer == nullptr || used == nullptr || capacity == nullptr)
        LINEKIT_RAISE(kLineKitNullPointer);
    if (count == 0) {
        *used = 0;
        return;
    }
    if (count == 1) {
        EnsureExactly(buffer, capacity, 2);
        (*buffer)[0] = T(LineFormat<T>::kLiteralFlag + 1);
        (*buffer)[1] = pixels[0];
        *used = 2;
        return;
    }
    if (!IsSameColorT(pixels, count)) {
        CompressPartT(pixels, count, buffer, used, capacity);
        return;
    }
    if (pixels[0] == pixels[1]) {
        EnsureExactly(buffer, capacity, 2);
        (*buffer)[0] = 0;
        (*buffer)[1] = pixels[0];
        *used = 2;
        return;
    }
    const uint64_t need = uint64_t(count) + 1;
    EnsureExactly(buffer, capacity, need);
    (*buffer)[0] = LineFormat<T>::kRawHeader;
    CopyUnits(*buffer + 1, pixels, count);
    *used = uint32_t(need);
}

template <class T>
void CompressRLET(const T* pixels, uint32_t count, T** buffer, uint32_t* used, uint32_t* capacity)
{
    if (pixels == nullptr || buffer == nullptr || used == nullptr || capacity == nullptr)
        LINEKIT_RAISE(kLineKitNullPointer);
    EncodeGrowing<T>(pixels, count, buffer, used, capacity, &EncodePairs<T, false>, &EncodePairs<T, true>);
}

template <class T>
void UncompressRLET(const T* rle, T* dst, uint32_t count)
{
    if (rle == nullptr || dst == nullptr)
        LINEKIT_RAISE(kLineKitNullPointer);
    size_t done = 0;
    for (const T* pair = rle; done < count; pair += 2) {
        const size_t k = std::min<size_t>(pair[0], count - done);
        FillUnits(dst + done, pair[1], k);
        done += k;
    }
}

#define LINEKIT_INSTANTIATE(T)                                                   \
    template bool IsSameColorT<T>(const T*, uint32_t);                          \
    template size_t EncodePart<T>(const T*, size_t, T*);                         \
    template void CompressPartT<T>(const T*, uint32_t, T**, uint32_t*, uint32_t*); \
    template void CompressLineT<T>(const T*, uint32_t, T**, uint32_t*, uint32_t*); \
    template void CompressRLET<T>(const T*, uint32_t, T**, uint32_t*, uint32_t*);  \
    template void UncompressRLET<T>(const T*, T*, uint32_t);
LINEKIT_FOR_EACH_UNIT(LINEKIT_INSTANTIATE)
#undef LINEKIT_INSTANTIATE

}  // namespace linekit::detail

int CompressedLineAllocOversize(int needed, int lineLength)
{
    const int64_t spare = (int64_t(lineLength) - int64_t(needed)) / 2;
    return int(std::clamp<int64_t>(spare, 1, 1000));
}

#define LINEKIT_EXPORT(T)                                                                        \
    void CompressLine(const T* pixels, uint32_t count, T** buffer, uint32_t* used, uint32_t* capacity) \
    {                                                                                            \
        linekit::detail::CompressLineT(pixels, count, buffer, used, capacity);                   \
    }                                                                                            \
    void CompressPart(const T* pixels, uint32_t count, T** buffer, uint32_t* used, uint32_t* capacity) \
    {                                                                                            \
        linekit::detail::CompressPartT(pixels, count, buffer, used, capacity);                   \
    }                                                                                            \
    void CompressRLE(const T* pixels, uint32_t count, T** buffer, uint32_t* used, uint32_t* capacity)  \
    {                                                                                            \
        linekit::detail::CompressRLET(pixels, count, buffer, used, capacity);                    \
    }                                                                                            \
    void UncompressRLE(const T* rle, T* dst, uint32_t count)                                     \
    {                                                                                            \
        linekit::detail::UncompressRLET(rle, dst, count);                                        \
    }                                                                                            \
    bool IsSameColor(const T* pixels, uint32_t count)                                            \
    {                                                                                            \
        return linekit::detail::IsSameColorT(pixels, count);                                     \
    }
LINEKIT_FOR_EACH_UNIT(LINEKIT_EXPORT)
#undef LINEKIT_EXPORT
