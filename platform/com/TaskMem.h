// The task allocator: memory that one component allocates and another frees (out-parameter
// arrays, texts from StringFromCLSID and ProgIDFromCLSID). Safe from any thread, with or without
// an apartment.
#pragma once

#include "platform/win32/WinTypes.h"

// A block of `size` bytes (a request of 0 bytes still gives a block); null when memory is out.
LPVOID CoTaskMemAlloc(SIZE_T size);
// Resizes a block keeping its content (null `block` allocates; size 0 frees and returns null);
// null when memory is out, and the old block is then left as it was.
LPVOID CoTaskMemRealloc(LPVOID block, SIZE_T size);
// Frees a block; null is allowed.
void CoTaskMemFree(LPVOID block);
