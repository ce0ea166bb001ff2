// Broadcasts between the listeners of one data root, and the data-root lock.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "testing/TestHome.h"
#include "platform/win32/DataRoot.h"
#include "platform/win32/DataRootLock.h"
#include "platform/win32/PeerBroadcast.h"

namespace {

struct Received {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// Handlers run on another thread than the sender, as the hung-listener test depends on, so one
// lock guards both the writing and the reading of the list.
class Recorder {
public:
    // The returned function holds a plain pointer to this recorder, which must therefore outlive
    // the listener. The tests declare the recorder first, and locals are destroyed in reverse
    // order.
    win32::BroadcastListener::Handler Handler()
    {
        return [this](UINT m, WPARAM w, LPARAM l) {
            std::lock_guard<std::mutex> guard(lock_);
            got_.push_back({m, w, l});
        };
    }
    std::vector<Received> Got()
    {
        std::lock_guard<std::mutex> guard(lock_);
        return got_;
    }

private:
    std::mutex lock_;
    std::vector<Received> got_;
};

TEST(PeerBroadcastTest, EveryListenerGetsTheMessageBeforeTheSenderGoesOn)
{
    Recorder first, second;
    win32::BroadcastListener a(first.Handler());
    win32::BroadcastListener b(second.Handler());
    ASSERT_TRUE(a.IsListening());
    ASSERT_TRUE(b.IsListening());

    // The result counts acknowledgements. The negative value checks that the sign of lParam
    // survives the trip.
    EXPECT_EQ(2, win32::BroadcastToPeers(0xC123, 7, -9, 1000));
    // The acknowledgement comes after the handler returned, so both have it already.
    for (Recorder* r : {&first, &second}) {
        const auto got = r->Got();
        ASSERT_EQ(1u, got.size());
        EXPECT_EQ(0xC123u, got[0].message);
        EXPECT_EQ(7u, got[0].wParam);
        EXPECT_EQ(-9, got[0].lParam);
    }
}

TEST(PeerBroadcastTest, NoListenersIsNoAcknowledgement)
{
    EXPECT_EQ(0, win32::BroadcastToPeers(1, 0, 0, 1000));
}

TEST(PeerBroadcastTest, AStaleAnnouncementIsSkippedAndRemoved)
{
    // The file is planted by hand with no listener behind it, so the count below stays at 1 for
    // the real listener.
    const auto folder = win32::DataFolder("run") / "broadcast";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "999999-1").put('\n');
    Recorder recorder;
    win32::BroadcastListener listener(recorder.Handler());

    EXPECT_EQ(1, win32::BroadcastToPeers(5, 0, 0, 1000));
    EXPECT_FALSE(std::filesystem::exists(folder / "999999-1"));
    EXPECT_EQ(1u, recorder.Got().size());
}

TEST(PeerBroadcastTest, AHungListenerHoldsTheSenderOnlyForItsBound)
{
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    win32::BroadcastListener hung([released](UINT, WPARAM, LPARAM) { released.wait(); });
    Recorder recorder;
    win32::BroadcastListener fine(recorder.Handler());

    // The hung one does not acknowledge; the other still gets the message and does.
    EXPECT_EQ(1, win32::BroadcastToPeers(5, 0, 0, 100));
    EXPECT_EQ(1u, recorder.Got().size());
    // The blocked handler has to be let go before the listeners are destroyed at the end of the
    // scope, since it would otherwise still be waiting then.
    release.set_value();
}

TEST(PeerBroadcastTest, ListenersOfAnotherDataRootDoNotMeet)
{
    Recorder recorder;
    win32::BroadcastListener listener(recorder.Handler());
    {
        // The second home is in force only inside this block, while the listener set up under the
        // first one stays alive.
        testing_support::TestHome other;
        EXPECT_EQ(0, win32::BroadcastToPeers(5, 0, 0, 1000));
    }
    EXPECT_TRUE(recorder.Got().empty());
}

TEST(DataRootLockTest, ASecondHolderWaitsForTheFirst)
{
    std::atomic<bool> secondHeld{false};
    auto first = std::make_unique<win32::DataRootLock>("exchange");
    ASSERT_TRUE(first->IsHeld());
    std::thread other([&] {
        win32::DataRootLock second("exchange");
        secondHeld = second.IsHeld();
    });
    // The pause gives the thread time to reach the lock and block there.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(secondHeld.load());
    // The first lock must be released before the join: the thread cannot finish while it waits for
    // that lock, so the other order would hang.
    first.reset();
    other.join();
    EXPECT_TRUE(secondHeld.load());
}

}  // namespace
