// Helpers of the tests that load a station library with dlopen: an export looked up by name,
// and a picture of the data root's files, to see that loading alone writes nothing.
#pragma once

#include <dlfcn.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <utility>

#include "platform/win32/DataRoot.h"

namespace testing_support {

template <class Function>
Function FindExport(void* library, const char* name)
{
    return reinterpret_cast<Function>(dlsym(library, name));
}

// Every file of the data root with its size and time of change.
inline std::map<std::string, std::pair<uintmax_t, std::filesystem::file_time_type>> DataRootSnapshot()
{
    std::map<std::string, std::pair<uintmax_t, std::filesystem::file_time_type>> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(win32::DataRoot()))
        if (entry.is_regular_file())
            files[entry.path().string()] = {entry.file_size(), entry.last_write_time()};
    return files;
}

}  // namespace testing_support
