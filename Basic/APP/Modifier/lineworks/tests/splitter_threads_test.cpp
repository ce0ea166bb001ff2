// Sixteen threads make the first splitter calls of the process at once, each on its own object
// and lines: every one must read the whole under-colour table and get the same pixels.
#include <gtest/gtest.h>

#include <thread>

#include "Basic/APP/Modifier/lineworks/tests/LineWorksTestSupport.h"

using namespace lineworkstest;

namespace {

TEST(LineWorksSplitterThreads, ConcurrentFirstCallsAgree)
{
    LineWorksScope scope;
    constexpr int kThreads = 16;
    std::vector<uint32_t> pixels(256);
    for (uint32_t m = 0; m < 256; ++m)
        pixels[m] = (m << 16) | ((m / 3) << 8) | (m / 5);
    std::vector<CComPtr<IChannelSplitter>> splitters;
    std::vector<CComPtr<ILineData>> sources, targets;
    for (int t = 0; t < kThreads; ++t) {
        splitters.push_back(MakeOperation<IChannelSplitter>(CLSID_ChannelSplitter, PixmapType_L08Expanded));
        ASSERT_NE(splitters.back().p, nullptr);
        sources.push_back(ExpandedLine<uint32_t>(pixels));
        targets.push_back(ExpandedLine<uint8_t>(std::vector<uint8_t>(256, 0)));
    }
    std::vector<HRESULT> results(kThreads, E_FAIL);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            // The objects are free-threaded and the lines agile; each thread has its own.
            results[size_t(t)] = splitters[size_t(t)]->Do(sources[size_t(t)], 0, nullptr, 0, targets[size_t(t)], 0,
                                                         256, t % 2 ? ChannelSplitMode_Black : ChannelSplitMode_Cyan,
                                                         FALSE, FALSE, 100, 100, OptimizeMode_None, FALSE);
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < kThreads; ++t) {
        SCOPED_TRACE(t);
        EXPECT_EQ(results[size_t(t)], S_OK);
        EXPECT_EQ(PixelsOf<uint8_t>(targets[size_t(t)]), PixelsOf<uint8_t>(targets[size_t(t % 2)]));
    }
    // Black of m = 0, 1, 128, 255.
    const std::vector<uint8_t> black = PixelsOf<uint8_t>(targets[1]);
    EXPECT_EQ(black[0], 255);
    EXPECT_EQ(black[1], 207);
    EXPECT_EQ(black[128], 48);
    EXPECT_EQ(black[255], 1);
}

}  // namespace
