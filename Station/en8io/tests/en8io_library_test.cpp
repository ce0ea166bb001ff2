// Loading the shared library: nothing happens until the first export call, which starts the
// library's application object once; the host hooks run on it; unloading frees the setup copy.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Station/en8io/TrvEn8io.h"
#include "testing/ports/LibraryLoading.h"
#include "testing/ports/LogLines.h"
#include "testing/ports/PortSimulator.h"

namespace {

using testing_support::DataRootSnapshot;
using testing_support::FindExport;

TEST(Trven832Library, TheFirstExportCallStartsTheLibraryOnce)
{
    testing_support::SendLogToFile();
    testing_support::PortSimulator sim;
    const auto before = DataRootSnapshot();
    const size_t linesBefore = testing_support::LogLines().size();
    void* library = dlopen(TRVEN832_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(nullptr, library) << dlerror();
    auto engraving = FindExport<int (*)()>(library, "TRVEN8IO_IsEngraving");
    auto idle = FindExport<int (*)()>(library, "TRVEN8IO_OnIdle");
    auto filter = FindExport<int (*)(MSG*)>(library, "TRVEN8IO_PreTranslateMessage");
    auto init = FindExport<int (*)(TRVJobInitRecord*)>(library, "TRVEN8IO_InitEn8ioSoftware");
    ASSERT_NE(nullptr, engraving);
    ASSERT_NE(nullptr, idle);
    ASSERT_NE(nullptr, filter);
    ASSERT_NE(nullptr, init);
    EXPECT_EQ(before, DataRootSnapshot());
    EXPECT_EQ(linesBefore, testing_support::LogLines().size());

    EXPECT_EQ(0, engraving());
    EXPECT_EQ(0, engraving());
    const auto lines = testing_support::LogLines();
    EXPECT_EQ(1, std::count(lines.begin() + static_cast<long>(linesBefore), lines.end(), "TRVEN832.DLL InitInstance "));
    EXPECT_EQ(0, idle());
    MSG message{};
    EXPECT_EQ(0, filter(&message));

    // The start-up makes the setup copy before the machine refuses (no device is set up); the
    // unload frees it (the leak check of the sanitizer pass sees it otherwise).
    TRVJobInitRecord record;
    EXPECT_EQ(0, init(&record));
    ASSERT_EQ(0, dlclose(library));
}

}  // namespace
