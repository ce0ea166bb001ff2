// Fuzz target of the publication filter: the input is the .pub file (FormatFuzzing.h).
#include "PlugIns/Import/ImportKit/fuzz/FormatFuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    import_fuzzing::ImportFile("C:\\F\\in.pub", data, size);
    return 0;
}
