// The log written from several threads at once while its target fails: the box is shown once and
// every line reaches stderr.
#include <gtest/gtest.h>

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

}  // namespace
