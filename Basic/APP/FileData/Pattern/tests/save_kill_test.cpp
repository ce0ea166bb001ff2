// Saves killed at each numbered step of their commit: a child process opens the saved design,
// changes it (its image data and colour info, or its colour info alone) and saves, and kills
// itself when the save reaches the step. The design then opens, and its lines and colour info are
// those before the save or those after it: after it, once the commit has marked or replaced the
// main file. No commit marker outlives that open.
#include <gtest/gtest.h>

#include "Basic/APP/FileData/Pattern/detail/SaveCommit.h"
#include "Basic/APP/FileData/Pattern/tests/SaveKillTesting.h"

using namespace savecrash;

namespace {

struct Edit {
    std::vector<std::string> edits;
    int firstCommittedStep;  // from this step on the design must open as after the save
};

TEST(DesignDocKilledSave, EveryCommitStepLeavesTheDesignBeforeOrAfterTheSave)
{
    filestest::FilesHost host;
    KillRig rig;
    ASSERT_TRUE(rig.made);
    const Edit cases[] = {
        {{"lines", "name"}, designdoc::kSaveStepTagFileMarked},  // the image data changes
        {{"name"}, designdoc::kSaveStepMainFileReplaced},        // only the colour info changes
    };
    for (const Edit& c : cases) {
        rig.Record(c.edits);
        for (int step = designdoc::kSaveStepSideFileWritten; step <= designdoc::kSaveStepMainFileReopened; ++step) {
            SCOPED_TRACE(testing::Message() << c.edits.size() << " edits, step " << step);
            rig.Restore();
            const int status = WaitChild(StartChild(step, c.edits));
            // A step the save does not take (no marker without new image data) lets it finish.
            EXPECT_TRUE(KilledBySigkill(status) || ExitedWell(status)) << status;
            bool markerLeft = true;
            const State state = rig.Open(&markerLeft);
            EXPECT_FALSE(markerLeft);
            if (step >= c.firstCommittedStep || ExitedWell(status))
                EXPECT_TRUE(state == rig.after);
            else
                EXPECT_TRUE(state == rig.before || state == rig.after)
                    << "lines as after: " << (state.lines == rig.after.lines)
                    << ", as before: " << (state.lines == rig.before.lines)
                    << "; colour info as after: " << (state.colorInfo == rig.after.colorInfo)
                    << ", as before: " << (state.colorInfo == rig.before.colorInfo);
        }
    }
}

}  // namespace
