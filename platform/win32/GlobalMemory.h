// Global memory blocks: the GlobalAlloc family, over one process-wide heap. A block is named by
// its handle: for a fixed block the handle is the block's address, for a moveable one a handle
// that GlobalLock turns into the address (the block never moves here; the lock count is kept).
// Every call checks its handle against the live blocks: an unknown or freed handle fails
// (GlobalLock null, GlobalSize 0, GlobalFree returns the handle) and never touches memory.
// Safe from any thread.
#pragma once

#include "platform/win32/WinTypes.h"

using HGLOBAL = HANDLE;

#define GMEM_FIXED 0x0000u
#define GMEM_MOVEABLE 0x0002u
#define GMEM_ZEROINIT 0x0040u
#define GMEM_DDESHARE 0x2000u
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)
#define GPTR (GMEM_FIXED | GMEM_ZEROINIT)

// A block of `bytes` bytes (zeroed with GMEM_ZEROINIT); null when it cannot be had.
HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes);
// The block's address (lock count + 1 for a moveable block); null for an unknown handle.
LPVOID GlobalLock(HGLOBAL block);
// Lock count - 1: TRUE while the block stays locked, FALSE when it is unlocked (or unknown).
BOOL GlobalUnlock(HGLOBAL block);
// Frees the block: null on success, the handle when it is not a live block.
HGLOBAL GlobalFree(HGLOBAL block);
// The block's size in bytes as it was allocated; 0 for an unknown handle.
SIZE_T GlobalSize(HGLOBAL block);
