// Fuzz target of the kit's PNG reading (ImagingKitFuzz.h).
#include "platform/imaging/fuzz/ImagingKitFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return ImagingKitFuzzOne("C:\\FUZZ.PNG", data, size);
}
