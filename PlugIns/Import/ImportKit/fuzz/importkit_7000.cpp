// Fuzz target of the older design file filter: byte 0 picks the extension (.grt, .sep, .c08,
// .c15, .c24, .x24), the rest is the file (FormatFuzzing.h).
#include "PlugIns/Import/ImportKit/fuzz/FormatFuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    static const char* const kNames[] = {"C:\\F\\in.grt", "C:\\F\\in.sep", "C:\\F\\in.c08",
                                         "C:\\F\\in.c15", "C:\\F\\in.c24", "C:\\F\\in.x24"};
    import_fuzzing::ImportFile(kNames[data[0] % 6], data + 1, size - 1);
    return 0;
}
