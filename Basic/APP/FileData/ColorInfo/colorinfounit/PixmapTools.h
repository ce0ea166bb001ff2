// The pixmap type of a new model of a screen or a mask. Header-only.
#pragma once

#include "Defines/TypeLibEnums.h"
#include "Includes/OmbraException.h"

namespace colorinfo {

constexpr int kBadHalftoneMode = 4330;

// Halftone modes 2 and 256 give 8-bit models, 4096 gives 12-bit ones, compressed or expanded;
// any other mode throws COmbraException 4330.
inline _EPixmapType PixmapTypeForHalftoneMode(int halftoneMode, bool compressed)
{
    switch (halftoneMode) {
    case 2:
    case 256:
        return compressed ? PixmapType_L08Compressed : PixmapType_L08Expanded;
    case 4096:
        return compressed ? PixmapType_L12Compressed : PixmapType_L12Expanded;
    default:
        throw new COmbraException(kBadHalftoneMode, "PixmapTools", __LINE__);
    }
}

}  // namespace colorinfo
