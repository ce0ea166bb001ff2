// Run-length (LL) decoding with a bound on the output, for callers whose target buffer has a
// fixed size (the engraving board's emulation output). The code is the one of Trvasm32.h.
// Pure; safe from any thread.
#pragma once

#include <cstddef>

#include "platform/win32/WinTypes.h"

namespace ports {

// Decodes count coded bytes into dst, set pixels as `set`, the others 0, and stops at capacity
// pixels. Returns the pixels written (at most capacity).
size_t DecodeRunLengths(const BYTE* src, size_t count, BYTE* dst, size_t capacity, BYTE set);

}  // namespace ports
