// Loading the shared library: nothing happens until the first export call, which starts the
// facade and, at its first call of the driver, the driver; the host hooks run the library's
// application object.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Station/StationUIBase/IdleLoop.h"
#include "Station/TrvDevice/TrvDev32.h"
#include "testing/ports/LibraryLoading.h"
#include "testing/ports/LogLines.h"
#include "testing/ports/PortSimulator.h"

namespace {

using testing_support::DataRootSnapshot;
using testing_support::FindExport;

size_t Count(const std::vector<std::string>& lines, const std::string& line)
{
    return static_cast<size_t>(std::count(lines.begin(), lines.end(), line));
}

TEST(TrvDev32Library, LoadingTouchesNothingUntilTheFirstExportCall)
{
    testing_support::SendLogToFile();
    testing_support::PortSimulator sim;
    const auto before = DataRootSnapshot();
    const size_t linesBefore = testing_support::LogLines().size();
    void* library = dlopen(TRVDEV32_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(nullptr, library) << dlerror();
    auto type = FindExport<WORD (*)()>(library, "TRVDEVIC_GetMaschinenType");
    auto idle = FindExport<BOOL (*)()>(library, "TRVDEVIC_OnIdle");
    auto filter = FindExport<BOOL (*)(MSG*)>(library, "TRVDEVIC_PreTranslateMessage");
    ASSERT_NE(nullptr, type);
    ASSERT_NE(nullptr, idle);
    ASSERT_NE(nullptr, filter);
    EXPECT_EQ(before, DataRootSnapshot());
    EXPECT_EQ(linesBefore, testing_support::LogLines().size());

    // The default device of a fresh setup store is no machine.
    EXPECT_EQ(0, type());
    auto lines = testing_support::LogLines();
    lines.erase(lines.begin(), lines.begin() + static_cast<long>(linesBefore));
    ASSERT_EQ(1u, Count(lines, "TRVDEV32.DLL InitInstance "));
    ASSERT_EQ(1u, Count(lines, "TRVDRIVER.DLL InitInstance "));
    EXPECT_LT(std::find(lines.begin(), lines.end(), "TRVDEV32.DLL InitInstance "),
              std::find(lines.begin(), lines.end(), "TRVDRIVER.DLL InitInstance "));
    EXPECT_EQ(0, type());
    EXPECT_EQ(1u, Count(testing_support::LogLines(), "TRVDEV32.DLL InitInstance "));

    EXPECT_EQ(0, idle());
    MSG message{};
    EXPECT_EQ(0, filter(&message));
    ASSERT_EQ(0, dlclose(library));
}

// An application object that asks for idle time twice.
class IdleTwice : public CWinApp {
public:
    IdleTwice() : CWinApp("IDLETWICE") {}
    BOOL OnIdle(LONG count) override
    {
        counts.push_back(count);
        return count < 2;
    }
    std::vector<LONG> counts;
};

TEST(TrvDev32Library, TheIdleHookLoopsUntilTheApplicationAsksNoMore)
{
    IdleTwice app;
    EXPECT_EQ(0, station_ui_base::RunIdleLoop(app));
    EXPECT_EQ((std::vector<LONG>{0, 1, 2}), app.counts);
}

}  // namespace
