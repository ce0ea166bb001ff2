// Saves killed at random moments: the child of the killed-save tests is killed from outside
// after a random share of the time an unkilled run takes (the same draws every run), until 200
// kills have landed for each kind of save. A child that ends before its moment shows the run is
// shorter than that (the machine got faster than when the run was timed), so the later moments
// are drawn below it. Each time the design opens as it was kept (a moment before the
// child's edits), or as before or after the save, and no commit marker outlives the open; where
// a kill tore the tag file while it was written in place (which fails a read-write open), the
// read-only open gives one of those states.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <thread>

#include "Basic/APP/FileData/Pattern/tests/SaveKillTesting.h"

using namespace savecrash;

namespace {

TEST(DesignDocKilledSave, RandomMomentsLeaveTheDesignBeforeOrAfterTheSave)
{
    filestest::FilesHost host;
    KillRig rig;
    ASSERT_TRUE(rig.made);
    std::mt19937 random(20261218);
    for (const std::vector<std::string>& edits :
         {std::vector<std::string>{"lines", "name"}, std::vector<std::string>{"name"}}) {
        const std::chrono::microseconds run = rig.Record(edits);
        long long range = run.count();
        int killed = 0;
        for (int attempt = 0; attempt < 400 && killed < 200; ++attempt) {
            const long long delay = std::uniform_int_distribution<long long>(0, range)(random);
            SCOPED_TRACE(testing::Message() << edits.size() << " edits, killed after " << delay << " us");
            rig.Restore();
            const pid_t child = StartChild(0, edits);
            ASSERT_GT(child, 0);
            std::this_thread::sleep_for(std::chrono::microseconds(delay));
            kill(child, SIGKILL);
            const int status = WaitChild(child);
            if (KilledBySigkill(status))
                ++killed;
            else
                range = std::max<long long>(1, delay);
            bool markerLeft = true;
            bool readOnly = false;
            const State state = rig.Open(&markerLeft, true, &readOnly);
            EXPECT_FALSE(markerLeft);
            // A moment before the edits leaves the design as kept.
            EXPECT_TRUE(state == rig.kept || state == rig.before || state == rig.after)
                << (readOnly ? "read-only; " : "") << "lines as after: " << (state.lines == rig.after.lines)
                << ", as before: " << (state.lines == rig.before.lines)
                << "; colour info as after: " << (state.colorInfo == rig.after.colorInfo)
                << ", as before: " << (state.colorInfo == rig.before.colorInfo);
        }
        EXPECT_GE(killed, 100);  // the moments fall inside the run once it is known
    }
}

}  // namespace
