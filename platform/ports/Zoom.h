// The bounded core of the row zoom (ASM_Zoom of Trvasm32.h): destination pixel j is source
// pixel trunc(j x factor), for `count` destination pixels of `bytesPerPixel` bytes each. The
// core also takes the source's size in pixels and never reads past it: destination pixels whose
// source pixel lies beyond the source are set to 0. Pure; safe from any thread.
#pragma once

#include <cstddef>

#include "platform/win32/WinTypes.h"

namespace ports {

// Returns the destination pixels taken from the source (the rest were zeroed). A factor below 0
// or not finite, a pixel width of 0, or null pointers write nothing and give 0.
size_t ZoomRow(const BYTE* src, size_t srcPixels, BYTE* dst, size_t count, double factor, size_t bytesPerPixel);

}  // namespace ports
