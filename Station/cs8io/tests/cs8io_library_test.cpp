// Loading the shared library: nothing happens until the first export call, which starts the
// library's application object once; the host hooks run on it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Station/cs8io/TrvCs8io.h"
#include "testing/ports/LibraryLoading.h"
#include "testing/ports/LogLines.h"
#include "testing/ports/PortSimulator.h"

namespace {

using testing_support::DataRootSnapshot;
using testing_support::FindExport;

TEST(Trvcs832Library, TheFirstExportCallStartsTheLibraryOnce)
{
    testing_support::SendLogToFile();
    testing_support::PortSimulator sim;
    const auto before = DataRootSnapshot();
    const size_t linesBefore = testing_support::LogLines().size();
    void* library = dlopen(TRVCS832_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(nullptr, library) << dlerror();
    auto linework = FindExport<int (*)(LONG)>(library, "TRVCS8IO_SetLinework");
    auto idle = FindExport<int (*)()>(library, "TRVCS8IO_OnIdle");
    auto filter = FindExport<int (*)(MSG*)>(library, "TRVCS8IO_PreTranslateMessage");
    ASSERT_NE(nullptr, linework);
    ASSERT_NE(nullptr, idle);
    ASSERT_NE(nullptr, filter);
    EXPECT_EQ(before, DataRootSnapshot());
    EXPECT_EQ(linesBefore, testing_support::LogLines().size());

    // Without a scanning object the line-work switch answers 1.
    EXPECT_EQ(1, linework(1));
    EXPECT_EQ(1, linework(0));
    const auto lines = testing_support::LogLines();
    EXPECT_EQ(1, std::count(lines.begin() + static_cast<long>(linesBefore), lines.end(), "TRVCS832.DLL InitInstance "));
    EXPECT_EQ(0, idle());
    MSG message{};
    EXPECT_EQ(0, filter(&message));
    ASSERT_EQ(0, dlclose(library));
}

}  // namespace
