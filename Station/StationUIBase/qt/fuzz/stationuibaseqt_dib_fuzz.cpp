// A DIB block checked and decoded as the bitmap static draws it: any bytes, never a read past them.
#include <cstddef>
#include <cstdint>

#include "Station/StationUIBase/qt/detail/PackedDib.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QImage image = station_ui::detail::DecodePackedDib(data, size);
    if (!image.isNull() && (image.width() <= 0 || image.height() <= 0))
        __builtin_trap();
    return 0;
}
