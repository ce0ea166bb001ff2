// Fuzz target of the older archive filter: the input is the .arv file (FormatFuzzing.h).
#include "PlugIns/Import/ImportKit/fuzz/FormatFuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    import_fuzzing::ImportFile("C:\\F\\in.arv", data, size);
    return 0;
}
