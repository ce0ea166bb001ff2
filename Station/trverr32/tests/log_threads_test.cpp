// The log written from several threads at once: while its target fails the box is shown once and
// every line reaches stderr; a change of the settings reaches every thread.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "testing/ScriptedMessageBoxes.h"
#include "Station/trverr32/tests/Trverr32Fixture.h"

namespace {

using testing_support::ScriptedMessageBoxes;
using trverr32_test::SetLogSettings;

class LogThreadsTest : public trverr32_test::Trverr32Test {};

TEST_F(LogThreadsTest, AFailingTargetShowsOneBoxWhateverTheThreads)
{
    SetLogSettings("COM7", "33");  // a port without a device: every open fails
    ScriptedMessageBoxes boxes;
    boxes.Answer(IDOK);
    constexpr int kThreads = 8;
    constexpr int kLines = 200;
    testing::internal::CaptureStderr();
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t)
        writers.emplace_back([t] {
            for (int i = 0; i < kLines; ++i)
                TRVERROR_WriteToLOGFile("writer %d line %d\n", t, i);
        });
    for (std::thread& writer : writers)
        writer.join();
    const std::string stderrText = testing::internal::GetCapturedStderr();
    EXPECT_EQ(1u, boxes.Boxes().size());
    for (int t = 0; t < kThreads; ++t)
        EXPECT_NE(std::string::npos, stderrText.find("writer " + std::to_string(t) + " line 199\n")) << t;
}

// Lines filtered out on several threads while the settings change: once the change is stored,
// every thread's next line goes by it.
TEST_F(LogThreadsTest, AChangeReachesEveryThreadAtItsNextLine)
{
    SetLogSettings("C:\\LOGS\\THREADS.TSC", "0");
    constexpr int kThreads = 4;
    std::atomic<bool> changed{false};
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t)
        writers.emplace_back([t, &changed] {
            for (int i = 0; i < 300 || !changed.load(); ++i)
                TRVERROR_WriteToLOGFileEx(2, "background %d\n", i);  // filtered under both levels
            TRVERROR_WriteToLOGFile("writer %d after the change\n", t);
        });
    SetLogSettings(nullptr, "33");
    changed.store(true);
    for (std::thread& writer : writers)
        writer.join();
    const std::string texts = trverr32_test::LogTexts(station_test::DriveFile('c', "LOGS/THREADS.TSC"));
    for (int t = 0; t < kThreads; ++t)
        EXPECT_NE(std::string::npos, texts.find("writer " + std::to_string(t) + " after the change\n|")) << t;
    EXPECT_EQ(std::string::npos, texts.find("background")) << texts;
}


// Lines of several threads into one file all arrive whole: each lands at the end as it is when
// it is written, never over another thread's line.
TEST_F(LogThreadsTest, LinesOfManyThreadsIntoOneFileAllArrive)
{
    SetLogSettings("C:\\LOGS\\MANY.TSC", "33");
    TRVERROR_WriteToLOGFile("first\n");  // the file exists before the writers start
    constexpr int kThreads = 4;
    constexpr int kLines = 100;
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t)
        writers.emplace_back([t] {
            for (int i = 0; i < kLines; ++i)
                TRVERROR_WriteToLOGFile("writer %d line %d\n", t, i);
        });
    for (std::thread& writer : writers)
        writer.join();
    const std::string texts = trverr32_test::LogTexts(station_test::DriveFile('c', "LOGS/MANY.TSC"));
    for (int t = 0; t < kThreads; ++t)
        for (int i = 0; i < kLines; ++i) {
            const std::string line = "writer " + std::to_string(t) + " line " + std::to_string(i) + "\n|";
            EXPECT_NE(std::string::npos, texts.find(line)) << line;
        }
}

}  // namespace
