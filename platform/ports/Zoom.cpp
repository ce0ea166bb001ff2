/*
 * Scales a pixel row by copying, for each destination pixel, the source pixel at the truncated
 * position, without blending. The C entry runs the same bounded core but passes a bound too large
 * to protect a real buffer, so there the caller must size the source.
 */
#include "platform/ports/Zoom.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "platform/ports/Trvasm32.h"

namespace ports {

size_t ZoomRow(const BYTE* src, size_t srcPixels, BYTE* dst, size_t count, double factor, size_t bytesPerPixel)
{
    if (src == nullptr || dst == nullptr || bytesPerPixel == 0 || !std::isfinite(factor) || factor < 0)
        return 0;
    size_t taken = 0;
    for (size_t j = 0; j < count; ++j) {
        const double at = static_cast<double>(j) * factor;
        BYTE* out = dst + j * bytesPerPixel;
        // Compared as doubles before the cast, since casting a double beyond the range of size_t
        // is undefined.
        if (at < static_cast<double>(srcPixels)) {
            const size_t i = static_cast<size_t>(at);
            if (bytesPerPixel == 1)
                *out = src[i];
            else
                std::memcpy(out, src + i * bytesPerPixel, bytesPerPixel);
            ++taken;
        } else {
            std::memset(out, 0, bytesPerPixel);
        }
    }
    return taken;
}

}  // namespace ports

extern "C" {

void ASM_Zoom(const BYTE* src, BYTE* dst, int count, double factor, int bytesPerPixel)
{
    if (count <= 0 || bytesPerPixel <= 0)
        return;
    // The largest pixel count whose byte offsets i * bytesPerPixel still fit in size_t.
    ports::ZoomRow(src, std::numeric_limits<size_t>::max() / static_cast<size_t>(bytesPerPixel), dst,
                   static_cast<size_t>(count), factor, static_cast<size_t>(bytesPerPixel));
}

void ASM_ClearReferenzZoomBuffer()
{
    // The zoom keeps no reference buffer between calls, so there is nothing to clear.
}

}  // extern "C"
