// The limits every picture reader checks before it allocates: width and height 1 to 1,000,000,
// and a decoded size of at most 4 GiB (lowered by tests and the fuzz target through the seam).
// The byte limit is process-wide; set it before any import runs.
#pragma once

#include <cstdint>

namespace importkit::detail {

inline constexpr uint32_t kMaxPictureExtent = 1000000;
inline constexpr uint64_t kDefaultPictureByteLimit = uint64_t{4} << 30;

// The largest decoded picture (or single decoded block) a reader allocates.
uint64_t PictureByteLimit();
// The seam: a lower limit for a test or a fuzz target; 0 restores the default.
void SetPictureByteLimit(uint64_t bytes);

// True when width and height lie in 1 to 1,000,000 and width x height x bytesPerPixel stays within
// the byte limit.
bool PictureFits(uint64_t width, uint64_t height, uint64_t bytesPerPixel);

}  // namespace importkit::detail
