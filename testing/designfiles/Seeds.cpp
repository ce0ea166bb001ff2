/*
 * Hands a test the bytes a seed file holds on disk, optionally replacing the file with the rebuilt
 * bytes beforehand.
 */
#include "testing/designfiles/Seeds.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace testing_support {

std::vector<uint8_t> CommittedSeed(const std::filesystem::path& file, const std::vector<uint8_t>& rebuilt)
{
    if (std::getenv("TRVFLE32_WRITE_SEEDS") != nullptr) {
        std::filesystem::create_directories(file.parent_path());
        // The temporary stream closes when this statement ends, so the bytes are flushed before
        // the read below.
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(rebuilt.data()), static_cast<std::streamsize>(rebuilt.size()));
    }
    std::ifstream in(file, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace testing_support
