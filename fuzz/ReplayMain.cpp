// Replays every file of a fuzz target's corpus folder, and of its regressions folder when there is
// one, through the target's entry point, so that CI checks the corpus and the inputs that once broke
// a parser without fuzzing against the clock.
//
//   <target>_replay CORPUS [REGRESSIONS]
//
// A missing or empty corpus folder is an error: a target whose corpus was moved or misnamed would
// otherwise pass without running a single input.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

// Runs each regular file below `folder` through the target; returns the number run, or -1 when a
// file cannot be read.
int ReplayFolder(const std::filesystem::path& folder)
{
    int replayed = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file())
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "cannot read %s\n", entry.path().c_str());
            return -1;
        }
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
        ++replayed;
    }
    return replayed;
}

}  // namespace

int main(int argc, char** argv)
{
    namespace fs = std::filesystem;
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: %s CORPUS [REGRESSIONS]\n", argv[0]);
        return 2;
    }
    std::error_code ec;
    if (!fs::is_directory(argv[1], ec)) {
        std::fprintf(stderr, "corpus folder %s does not exist\n", argv[1]);
        return 1;
    }
    const int corpus = ReplayFolder(argv[1]);
    if (corpus < 0)
        return 1;
    if (corpus == 0) {
        std::fprintf(stderr, "corpus folder %s holds no inputs\n", argv[1]);
        return 1;
    }
    int regressions = 0;
    if (argc == 3 && fs::is_directory(argv[2], ec)) {
        regressions = ReplayFolder(argv[2]);
        if (regressions < 0)
            return 1;
    }
    std::printf("replayed %d corpus and %d regression inputs\n", corpus, regressions);
    return 0;
}
