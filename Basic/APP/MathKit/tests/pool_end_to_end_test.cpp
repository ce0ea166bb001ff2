// A host's job on the process pool: 1,024 rows of view points, split into 64 tasks, each
// mapped to file positions and placed into the repeat; the result equals a single-threaded run.
// The pool is built for 4 processors whatever the machine has, and is stopped at unload.
#include <gtest/gtest.h>

#include <vector>

#include "Basic/APP/MathKit/MathKitRepeat.h"
#include "Basic/APP/MathKit/tests/PoolCaller.h"
#include "platform/win32/SystemInfo.h"

namespace {

constexpr int kRows = 1024, kColumns = 333, kTasks = 64;
constexpr unsigned kW = 101, kH = 57, kDrop = 13;
constexpr double kZoom = 1.5;

void MapRows(int firstRow, int rows, std::vector<int>& out)
{
    for (int r = firstRow; r < firstRow + rows; ++r) {
        for (int c = 0; c < kColumns; ++c) {
            int fx = 0, fy = 0, px = 0, py = 0;
            VPToFP(c * 7 - 900, r * 3 - 1500, &fx, &fy, kW, kH, kDrop, DropKind_Side, kZoom, kZoom, false);
            SetInRapp(fx, fy, kW, kH, kDrop, DropKind_Side, &px, &py);
            const size_t at = (static_cast<size_t>(r) * kColumns + static_cast<size_t>(c)) * 2;
            out[at] = px;
            out[at + 1] = py;
        }
    }
}

class RowsTask : public CSynchTask {
public:
    RowsTask(int first, int rows, std::vector<int>* out) : first_(first), rows_(rows), out_(out) {}
    void Run() override { MapRows(first_, rows_, *out_); }

private:
    int first_, rows_;
    std::vector<int>* out_;
};

TEST(WorkerPoolEndToEnd, SplitJobEqualsSingleThreadedRun)
{
    SetProcessorCountOverride(4);
    SynchStruct* pool = GetSynchStruct();
    SetProcessorCountOverride(0);
    ASSERT_EQ(pool->processors, 4);

    std::vector<int> single(static_cast<size_t>(kRows) * kColumns * 2, -1);
    MapRows(0, kRows, single);

    std::vector<int> parallel(single.size(), -1);
    std::vector<RowsTask> tasks;
    for (int t = 0; t < kTasks; ++t)
        tasks.emplace_back(t * (kRows / kTasks), kRows / kTasks, &parallel);
    mktest::PoolCaller caller(pool);
    std::vector<mktest::PoolCaller::Ticket> running;
    for (auto& task : tasks) {
        mktest::PoolCaller::Ticket t;
        // All workers busy: wait for the oldest task before starting the next.
        while (!(t = caller.Start(&task)).worker) {
            ASSERT_FALSE(running.empty());
            EXPECT_EQ(caller.Wait(running.front()), WAIT_OBJECT_0);
            running.erase(running.begin());
        }
        running.push_back(t);
    }
    for (const auto& t : running)
        EXPECT_EQ(caller.Wait(t), WAIT_OBJECT_0);
    EXPECT_EQ(parallel, single);
}

}  // namespace
