// The pictures the kit reads through a named ImageMagick coder ("PCX", "TGA", "PICT", "WMF"):
// the caller names the coder by the file's extension, never the content. The picture comes as
// 24-bit rows (B, G, R), top first, alpha dropped; sizes are checked against the kit's limits
// before the pixels are decoded, a file the coder warns about is refused, and no delegate
// program runs. Answers kSuccess or a kit code (ImagingKit.h). Any thread; one picture a call.
#pragma once

#include <string>

#include "platform/imaging/ImagingKit.h"

namespace imagingkit {

IMAGINGKIT_API int DecodeWithCoder(const std::string& hostPath, const std::string& coder, Picture& picture);

}  // namespace imagingkit
