// The pixel widths and storage forms of the image models' pixmap types. Header only.
#pragma once

#include "Defines/TypeLibEnums.h"

namespace model {

// Bytes per pixel of a pixmap type, 0 for none.
inline unsigned BytesPerPixel(unsigned type)
{
    switch (type) {
    case PixmapType_L08Compressed:
    case PixmapType_L08Expanded:
        return 1;
    case PixmapType_L12Compressed:
    case PixmapType_L12Expanded:
        return 2;
    case PixmapType_TrCCompressed:
    case PixmapType_TrCExpanded:
        return 4;
    default:
        return 0;
    }
}

inline bool IsCompressed(unsigned type)
{
    return type == PixmapType_L08Compressed || type == PixmapType_L12Compressed || type == PixmapType_TrCCompressed;
}

}  // namespace model
