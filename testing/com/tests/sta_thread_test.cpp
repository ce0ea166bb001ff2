// The shared apartment thread: where its work runs, and the order of posted work up to Stop.
#include <gtest/gtest.h>

#include <vector>

#include "platform/com/Apartment.h"
#include "platform/win32/Thread.h"
#include "testing/com/StaThread.h"

namespace {

using testing_support::StaThread;

TEST(StaThread, RunsWorkOnItsOwnThreadInASingleThreadedApartment)
{
    StaThread thread;
    EXPECT_EQ(thread.InitResult(), S_OK);
    EXPECT_NE(thread.ThreadId(), GetCurrentThreadId());
    EXPECT_EQ(thread.Run([] { return GetCurrentThreadId(); }), thread.ThreadId());
    APTTYPE type = APTTYPE_MTA;
    APTTYPEQUALIFIER qualifier = APTTYPEQUALIFIER_NONE;
    EXPECT_EQ(thread.Run([&] { return CoGetApartmentType(&type, &qualifier); }), S_OK);
    EXPECT_EQ(type, APTTYPE_STA);
}

TEST(StaThread, StopRunsPostedWorkInOrderFirstAndMayBeRepeated)
{
    std::vector<int> done;
    StaThread thread;
    for (int i = 1; i <= 3; ++i)
        thread.Post([&done, i] { done.push_back(i); });
    thread.Stop();
    EXPECT_EQ(done, (std::vector<int>{1, 2, 3}));
    thread.Stop();  // and once more from the destructor
}

}  // namespace
