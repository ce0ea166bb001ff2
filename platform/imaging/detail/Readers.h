// The kit's readers, one file per format, each over its library: the file information without
// the pixels, and the whole picture decoded into the kit's layout (ImagingKit.h). Each checks
// the sizes against the kit's limits before it allocates, and answers kSuccess or a kit code.
#pragma once

#include <cstdint>
#include <string>

#include "platform/imaging/ImagingKit.h"

namespace imagingkit::detail {

// Whether a picture of these sizes may be decoded: sizes 1 to 1,000,000 and its bytes within
// the picture limit.
bool SizesAllowed(uint64_t width, uint64_t height, int bitsPerPixel);

// The format by the file's first bytes: a kit format code, or kErrorUnsupportedFormat (PSD and
// the other pictures the kit knows but does not read), kErrorFileFormat (none), kErrorFileOpen.
int FormatOf(const std::string& path);

int TiffInfo(const std::string& path, struct_file_information& info);
int TiffDecode(const std::string& path, Picture& picture);
// A tag of the first page (see LFile::ReadTag).
long TiffReadTag(const std::string& path, uint16_t tag, uint16_t* type, uint32_t* count, void* buffer,
                 size_t size);
// The same-file save with the tag set on the first page (LBitmapBase::Save).
int TiffSaveWithTag(const std::string& path, uint16_t tag, uint16_t type, const std::vector<uint8_t>& data);

int PngInfo(const std::string& path, struct_file_information& info);
int PngDecode(const std::string& path, Picture& picture);
int JpegInfo(const std::string& path, struct_file_information& info);
int JpegDecode(const std::string& path, Picture& picture);
int GifInfo(const std::string& path, struct_file_information& info);
int GifDecode(const std::string& path, Picture& picture);
int BmpInfo(const std::string& path, struct_file_information& info);
int BmpDecode(const std::string& path, Picture& picture);

// The picture operations on a picture (the result built aside and swapped in). `progress` is
// called with work done and total; an answer other than kSuccess stops with it. Exported for
// the kit's tests.
using ProgressFn = int (*)(void* context, uint64_t done, uint64_t total);
IMAGINGKIT_API int RotatePicture(Picture& picture, int angle, ProgressFn progress, void* context);
IMAGINGKIT_API int FlipPicture(Picture& picture, ProgressFn progress, void* context);
IMAGINGKIT_API int ReversePicture(Picture& picture, ProgressFn progress, void* context);
IMAGINGKIT_API int GrayPicture(Picture& picture, ProgressFn progress, void* context);

}  // namespace imagingkit::detail
