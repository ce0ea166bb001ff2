// Registry text files come from operators: parse any bytes without crashing, and a file that
// parses writes back to text that parses to the same content.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "tools/regtool/RegFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    regtool::RegFile file;
    std::string error;
    if (!regtool::ParseRegFile(text, file, error))
        return 0;
    std::string written;
    if (!regtool::WriteRegFile(file, written, error))
        return 0;
    regtool::RegFile again;
    if (!regtool::ParseRegFile(written, again, error) || again.sections.size() != file.sections.size())
        std::abort();
    for (size_t i = 0; i < file.sections.size(); ++i) {
        const auto& a = file.sections[i];
        const auto& b = again.sections[i];
        if (a.path != b.path || a.root != b.root || a.values.size() != b.values.size())
            std::abort();
        for (size_t j = 0; j < a.values.size(); ++j) {
            if (a.values[j].name != b.values[j].name || a.values[j].type != b.values[j].type ||
                a.values[j].data != b.values[j].data)
                std::abort();
        }
    }
    return 0;
}
