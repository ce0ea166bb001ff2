// Helpers every line operation uses on the lines it is given: the cyclic reduction of a start
// position, bringing a line into the object's form, the width and form check (4245), and a typed
// view of a line's buffer and sizes, checked once (4242) before any direct walk of its units.
// Stateless; they work on the caller's lines on the caller's thread and throw COmbraException.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Basic/APP/Modifier/linekit/LineKit.h"
#include "Basic/APP/Modifier/lineworks/detail/LineOperation.h"
#include "Basic/APP/lines/LineDataItf.h"

namespace lineworks_detail {

// The start position taken modulo the length into [0, length), -1 being the last pixel; 0 for an
// empty line. 64-bit, so that any int32 start and any length reduce without overflow.
constexpr uint32_t CyclicStart(int64_t start, uint32_t length)
{
    if (length == 0)
        return 0;
    const int64_t rest = start % int64_t(length);
    return uint32_t(rest < 0 ? rest + int64_t(length) : rest);
}

inline uint32_t LengthOf(ILineData* line)
{
    unsigned int length = 0;
    ThrowIfFailed(line->GetUncompressedSize(&length), line);
    return length;
}

// Compress or Uncompress, as the object's form says.
inline void BringIntoForm(ILineData* line, bool compressed)
{
    ThrowIfFailed(compressed ? line->Compress() : line->Uncompress(), line);
}

inline short WidthOf(ILineData* line)
{
    short bytesPerPixel = 0;
    ThrowIfFailed(line->GetBytesPerPixel(&bytesPerPixel), line);
    return bytesPerPixel;
}

inline bool IsCompressedLine(ILineData* line)
{
    char compressed = 0;
    ThrowIfFailed(line->IsCompressed(&compressed), line);
    return compressed != 0;
}

// 5 unless the stretch [start, start + count) lies within the line (for operations whose
// stretches are not cyclic).
inline void RequireStretch(ILineData* line, int64_t start, int64_t count)
{
    if (start < 0 || count < 0 || start + count > int64_t(LengthOf(line)))
        Raise(OMBRA_E_INDEX);
}

// 4245 unless the line has units of T.
template <class T>
void RequireWidth(ILineData* line)
{
    if (WidthOf(line) != short(sizeof(T)))
        Raise(LINEWORKS_E_LINEFORM);
}

// 4245 unless the line has units of T and the form.
template <class T>
void RequireWidthAndForm(ILineData* line, bool compressed)
{
    RequireWidth<T>(line);
    if (IsCompressedLine(line) != compressed)
        Raise(LINEWORKS_E_LINEFORM);
}

// A line's buffer and sizes as it holds them now.
template <class T>
struct LineUnits {
    T* units = nullptr;
    uint32_t used = 0;    // units in use (compressed form)
    uint32_t length = 0;  // pixels
    bool compressed = false;
};

// Fetches buffer and sizes and checks that they fit together before anything walks the units:
// a compressed line must pass ValidateCompressedLine within its allocated units, an expanded one
// must hold its pixels; 4242 otherwise. The sizes are set by whoever filled the line (a loader of
// lines from files among them), so they are not trusted.
template <class T>
LineUnits<T> CheckedUnits(ILineData* line)
{
    LineUnits<T> view;
    void* buffer = nullptr;
    unsigned int alloc = 0;
    ThrowIfFailed(line->GetLine(&buffer), line);
    ThrowIfFailed(line->GetAllocSize(&alloc), line);
    ThrowIfFailed(line->GetUsedSize(&view.used), line);
    view.length = LengthOf(line);
    view.compressed = IsCompressedLine(line);
    view.units = static_cast<T*>(buffer);
    if (view.compressed) {
        if (view.used > alloc || (!view.units && (view.used > 0 || view.length > 0)))
            Raise(LINES_E_SEGMENTS);
        if (view.units && ValidateCompressedLine(view.units, view.used, view.length) != LineFault::Ok)
            Raise(LINES_E_SEGMENTS);
    } else if (view.length > alloc || (!view.units && view.length > 0)) {
        Raise(LINES_E_SEGMENTS);
    }
    return view;
}

// Buffer and used size of a line made by the line object itself (valid by construction), without
// the check.
template <class T>
LineUnits<T> TrustedUnits(ILineData* line)
{
    LineUnits<T> view;
    void* buffer = nullptr;
    ThrowIfFailed(line->GetLine(&buffer), line);
    ThrowIfFailed(line->GetUsedSize(&view.used), line);
    view.units = static_cast<T*>(buffer);
    view.compressed = true;
    return view;
}

// Copies `count` units from `from` to `to` in reverse order (the two do not overlap), eight bytes
// at a time: a byte swap of a 64-bit word reverses 8-bit units, and a swap of its halves, quarters
// or bytes within them reverses 16- and 32-bit ones.
template <class T>
void ReverseCopy(const T* from, size_t count, T* to)
{
    constexpr size_t kPerWord = sizeof(uint64_t) / sizeof(T);
    size_t done = 0;
    for (; done + kPerWord <= count; done += kPerWord) {
        uint64_t word;
        std::memcpy(&word, from + count - done - kPerWord, sizeof(word));
        if constexpr (sizeof(T) == 1) {
            word = __builtin_bswap64(word);
        } else if constexpr (sizeof(T) == 2) {
            word = __builtin_bswap64(word);
            word = ((word >> 8) & 0x00FF00FF00FF00FFull) | ((word & 0x00FF00FF00FF00FFull) << 8);
        } else {
            word = (word >> 32) | (word << 32);
        }
        std::memcpy(to + done, &word, sizeof(word));
    }
    for (; done < count; ++done)
        to[done] = from[count - 1 - done];
}

}  // namespace lineworks_detail
