// Loading the shared library: nothing happens until the first export call, which starts the
// library; the exports then work.
#include <gtest/gtest.h>

#include <string>

#include "Station/trvdriver_pc/TrvDriver.h"
#include "testing/ports/LibraryLoading.h"
#include "testing/ports/LogLines.h"
#include "testing/ports/PortSimulator.h"

namespace {

using testing_support::DataRootSnapshot;
using testing_support::FindExport;

TEST(TrvDriverLibrary, LoadingTouchesNothingUntilTheFirstExportCall)
{
    testing_support::SendLogToFile();
    testing_support::PortSimulator sim;
    // The data root and the log length are taken before dlopen, so anything the library's static
    // initialisation wrote would show as a difference in the two comparisons below.
    const auto before = DataRootSnapshot();
    const size_t linesBefore = testing_support::LogLines().size();
    // RTLD_NOW resolves every undefined symbol here, so a missing one fails the load and not a
    // later call. RTLD_LOCAL means the exports must be looked up through this handle.
    void* library = dlopen(TRVDRIVER_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(nullptr, library) << dlerror();
    auto getKommando = FindExport<char* (*)(char*, WORD)>(library, "TRVDRIVER_GetKommando");
    auto receive = FindExport<BOOL (*)(char*)>(library, "TRVDRIVER_GetReceiveNecessary");
    ASSERT_NE(nullptr, getKommando);
    ASSERT_NE(nullptr, receive);
    EXPECT_EQ(nullptr, FindExport<void*>(library, "_ZN9trvdriver5StateEv"));  // the state stays inside
    EXPECT_EQ(before, DataRootSnapshot());
    EXPECT_EQ(linesBefore, testing_support::LogLines().size());

    char word[8] = {};
    EXPECT_STREQ("Ws", getKommando(word, 83));
    // The buffer must be writable: the call strips the leading @ in place, turning "@So" into
    // "So", and returns 1.
    char command[] = "@So";
    EXPECT_EQ(1, receive(command));
    EXPECT_STREQ("So", command);
    EXPECT_EQ(nullptr, getKommando(word, 84));
    EXPECT_EQ("CKommandoHelp::GetKommandoOrReceive wrong number  ", testing_support::LogLines().back());
    ASSERT_EQ(0, dlclose(library));
}

}  // namespace
