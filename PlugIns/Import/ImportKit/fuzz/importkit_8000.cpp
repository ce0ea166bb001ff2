// Fuzz target of the framework pattern file filter: byte 0 picks the extension (.t32, .g08, .d08,
// .d16), the rest is the file (FormatFuzzing.h). The source pattern is real, so the framework's
// modules that read it are registered as well (FrameworkModules.h).
#include "PlugIns/Import/ImportKit/fuzz/FormatFuzzing.h"
#include "PlugIns/Import/ImportKit/fuzz/FrameworkModules.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!import_fuzzing::RegisterFrameworkModules())
        std::abort();
    if (size < 1)
        return 0;
    static const char* const kNames[] = {"C:\\F\\in.t32", "C:\\F\\in.g08", "C:\\F\\in.d08", "C:\\F\\in.d16"};
    import_fuzzing::ImportFile(kNames[data[0] % 4], data + 1, size - 1);
    return 0;
}
