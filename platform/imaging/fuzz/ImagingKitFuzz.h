// The body of the imaging kit's fuzz targets: the input is written as a picture of the
// target's extension and read through the kit as the design file library reads it: GetInfo,
// Load, every row, the tags 282, 283, 296 and 43981, GrayScale, Rotate(90), Flip, Reverse, with
// the picture limit lowered to 64 MiB. Any bytes must be refused or read without reading or
// writing outside a buffer, and without a hang.
#pragma once

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>

#include "platform/imaging/ImagingKit.h"
#include "platform/win32/Path.h"
#include "testing/TestHome.h"

inline int ImagingKitFuzzOne(const char* name, const uint8_t* data, size_t size)
{
    static const auto home = std::make_unique<testing_support::TestHome>();
    static const uint64_t limit = imagingkit::SetPictureLimitForTesting(uint64_t{64} << 20);
    (void)limit;
    {
        std::ofstream out(win32::ToHostPath(name).path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    LBitmapBase bitmap;
    bitmap.SetFileName(name);
    LFile file;
    file.SetBitmap(&bitmap);
    struct_file_information info;
    file.GetInfo(&info, 1);
    for (uint16_t tag : {282, 283, 296, 43981}) {
        uint16_t type = 0;
        uint32_t count = 0;
        uint8_t buffer[64];
        file.ReadTag(tag, &type, &count, buffer, sizeof buffer);
    }
    if (bitmap.Load(0, 0, 1) == imagingkit::kSuccess) {
        LBuffer row;
        for (int r = 0; r < bitmap.GetHeight(); ++r)
            bitmap.GetRow(&row, r);
        bitmap.GrayScale(8);
        bitmap.Rotate(90, 1);
        bitmap.Flip();
        bitmap.Reverse();
    }
    return 0;
}
