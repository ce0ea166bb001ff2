/*
 * Holds the process-wide byte limit for decoded pictures and tests a picture's extent and size
 * against it, handing each new limit on to the imaging kit as well.
 */
#include "PlugIns/Import/ImportKit/detail/PictureLimits.h"

#include <atomic>

#include "platform/imaging/ImagingKit.h"

namespace importkit::detail {

namespace {

std::atomic<uint64_t> g_byteLimit{kDefaultPictureByteLimit};

}  // namespace

uint64_t PictureByteLimit()
{
    return g_byteLimit.load(std::memory_order_relaxed);
}

void SetPictureByteLimit(uint64_t bytes)
{
    g_byteLimit.store(bytes == 0 ? kDefaultPictureByteLimit : bytes, std::memory_order_relaxed);
    // The imaging kit, which decodes the bitmap formats, keeps the same limit.
    imagingkit::SetPictureLimitForTesting(bytes == 0 ? kDefaultPictureByteLimit : bytes);
}

bool PictureFits(uint64_t width, uint64_t height, uint64_t bytesPerPixel)
{
    if (width < 1 || height < 1 || width > kMaxPictureExtent || height > kMaxPictureExtent)
        return false;
    // Both extents are at most 1,000,000 here, so their product stays within 10^12 and the 64-bit
    // multiplication cannot wrap for ordinary pixel sizes.
    return width * height * bytesPerPixel <= PictureByteLimit();
}

}  // namespace importkit::detail
