// The fuzz seeds of the design file formats are the tests' fixtures: a test rebuilds each seed
// from its writer and compares it with the committed file. With the environment variable
// TRVFLE32_WRITE_SEEDS set, the seed is written anew first. Test code only; one thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace testing_support {

// The committed seed's bytes (empty when it is missing), after writing it when asked to.
std::vector<uint8_t> CommittedSeed(const std::filesystem::path& file, const std::vector<uint8_t>& rebuilt);

}  // namespace testing_support
