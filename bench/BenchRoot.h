// A data root of the benchmark program's own: a fresh folder under the temporary directory,
// made TARVO_HOME (and its install folder TARVO_INSTALL) at the first call and removed when the
// program ends. Call UseBenchRoot() at the top of every benchmark that touches the data root.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace bench {

struct BenchRoot {
    BenchRoot()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "tarvo-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) {
            root = pattern;
            setenv("TARVO_HOME", root.c_str(), 1);
            setenv("TARVO_INSTALL", (root / "install").c_str(), 1);
        }
    }
    ~BenchRoot()
    {
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    std::filesystem::path root;
};

inline BenchRoot& UseBenchRoot()
{
    static BenchRoot root;
    return root;
}

}  // namespace bench
