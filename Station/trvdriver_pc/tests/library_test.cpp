// Loading the shared library: nothing happens until the first export call, which starts the
// library; the exports then work.
#include <dlfcn.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "Station/trvdriver_pc/TrvDriver.h"
#include "platform/win32/DataRoot.h"
#include "testing/ports/LogLines.h"
#include "testing/ports/PortSimulator.h"

namespace {

template <class Function>
Function Find(void* library, const char* name)
{
    return reinterpret_cast<Function>(dlsym(library, name));
}

// Every file of the data root with its size and time of change.
std::map<std::string, std::pair<uintmax_t, std::filesystem::file_time_type>> Snapshot()
{
    std::map<std::string, std::pair<uintmax_t, std::filesystem::file_time_type>> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(win32::DataRoot()))
        if (entry.is_regular_file())
            files[entry.path().string()] = {entry.file_size(), entry.last_write_time()};
    return files;
}

TEST(TrvDriverLibrary, LoadingTouchesNothingUntilTheFirstExportCall)
{
    testing_support::SendLogToFile();
    testing_support::PortSimulator sim;
    const auto before = Snapshot();
    const size_t linesBefore = testing_support::LogLines().size();
    void* library = dlopen(TRVDRIVER_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(nullptr, library) << dlerror();
    auto getKommando = Find<char* (*)(char*, WORD)>(library, "TRVDRIVER_GetKommando");
    auto receive = Find<BOOL (*)(char*)>(library, "TRVDRIVER_GetReceiveNecessary");
    ASSERT_NE(nullptr, getKommando);
    ASSERT_NE(nullptr, receive);
    EXPECT_EQ(nullptr, Find<void*>(library, "_ZN9trvdriver5StateEv"));  // the state stays inside
    EXPECT_EQ(before, Snapshot());
    EXPECT_EQ(linesBefore, testing_support::LogLines().size());

    char word[8] = {};
    EXPECT_STREQ("Ws", getKommando(word, 83));
    char command[] = "@So";
    EXPECT_EQ(1, receive(command));
    EXPECT_STREQ("So", command);
    EXPECT_EQ(nullptr, getKommando(word, 84));
    EXPECT_EQ("CKommandoHelp::GetKommandoOrReceive wrong number  ", testing_support::LogLines().back());
    ASSERT_EQ(0, dlclose(library));
}

}  // namespace
