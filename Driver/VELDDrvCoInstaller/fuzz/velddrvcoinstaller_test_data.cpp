// Fuzz target: the data files of the output tests. Any input is read or refused whole; what is
// read holds only words within the count.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "Driver/VELDDrvCoInstaller/TestDataFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    constexpr size_t kMaxCount = 120000;
    std::vector<WORD> words;
    std::string error;
    const bool ok = velddrv::ParseTestData(reinterpret_cast<const char*>(data), size, kMaxCount, words, error);
    if (ok != error.empty() || (ok && (words.empty() || words.size() > kMaxCount)) || (!ok && !words.empty()))
        std::abort();
    return 0;
}
