// Fuzz target of the kit's BMP reading (ImagingKitFuzz.h).
#include "platform/imaging/fuzz/ImagingKitFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return ImagingKitFuzzOne("C:\\FUZZ.BMP", data, size);
}
