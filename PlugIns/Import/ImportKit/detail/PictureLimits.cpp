#include "PlugIns/Import/ImportKit/detail/PictureLimits.h"

#include <atomic>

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
}

bool PictureFits(uint64_t width, uint64_t height, uint64_t bytesPerPixel)
{
    if (width < 1 || height < 1 || width > kMaxPictureExtent || height > kMaxPictureExtent)
        return false;
    return width * height * bytesPerPixel <= PictureByteLimit();
}

}  // namespace importkit::detail
