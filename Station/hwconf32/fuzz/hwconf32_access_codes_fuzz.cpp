// Fuzz target of the access-code file parser: any bytes are refused or parsed whole, and a
// parsed file formats back to one that parses to the same hashes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "Station/hwconf32/AccessCodes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    hwconf32::AccessCodeHashes hashes;
    if (!hwconf32::ParseAccessCodes(std::string_view(reinterpret_cast<const char*>(data), size), hashes))
        return 0;
    hwconf32::AccessCodeHashes again;
    if (!hwconf32::ParseAccessCodes(hwconf32::FormatAccessCodes(hashes), again) || again != hashes)
        std::abort();
    return 0;
}
