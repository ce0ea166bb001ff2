// CcmBridge from several threads at once: conversions get the single-thread results, and a
// ReleaseAll in the middle waits for the running conversions, after which every call throws 4600.
#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>
#include <vector>

#include "Basic/APP/ccmbridge/tests/BridgeTestSupport.h"

namespace {

using bridgetest::BridgeScope;
using bridgetest::ErrorOf;

constexpr int kThreads = 8;
constexpr int kPixels = 4096;

// One thread's buffers: one word per TRC pixel, three per XYZ pixel and four bytes per RGB pixel.
struct Image {
    std::vector<unsigned int> trc;
    std::vector<unsigned short> xyz;
    std::vector<unsigned char> rgb;
};

// The same seed gives the same pixels, so a thread can rebuild its input and compare with a result
// computed elsewhere.
Image Tile(unsigned seed)
{
    Image image;
    std::mt19937 random(seed);
    image.trc.resize(kPixels);
    for (auto& pixel : image.trc)
        pixel = random();
    image.xyz.resize(3 * kPixels);
    image.rgb.resize(4 * kPixels);
    return image;
}

// The second step reads what the first wrote. If it throws, xyz is already new while rgb is still
// zero.
void Convert(Image& image)
{
    TRCToMultipliedXYZ(image.trc.data(), image.xyz.data(), kPixels);
    XYZToRGB(image.xyz.data(), image.rgb.data(), kPixels);
}

TEST(CcmBridgeThreads, EightThreadsGetTheSingleThreadResults)
{
    BridgeScope scope;
    ASSERT_EQ(CCcmBridgeApp::Initialize(), 1);
    std::vector<Image> expected;
    for (int t = 0; t < kThreads; ++t) {
        expected.push_back(Tile(t));
        Convert(expected.back());
    }
    // The vector has its full size before the threads start, so it never moves and each thread
    // writes only its own element.
    std::vector<Image> results(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The index is captured by value, because the loop changes t while the threads run.
        threads.emplace_back([&, t] {
            for (int round = 0; round < 20; ++round) {
                results[t] = Tile(t);
                Convert(results[t]);
                // Stopping at the first difference keeps the wrong image for the checks after the
                // join; another round would overwrite it.
                if (results[t].rgb != expected[t].rgb || results[t].xyz != expected[t].xyz)
                    return;
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(results[t].xyz, expected[t].xyz) << t;
        EXPECT_EQ(results[t].rgb, expected[t].rgb) << t;
    }
}

TEST(CcmBridgeThreads, ReleaseAllWaitsForRunningConversionsAndLaterCallsThrow4600)
{
    BridgeScope scope;
    ASSERT_EQ(CCcmBridgeApp::Initialize(), 1);
    Image reference = Tile(99);
    Convert(reference);

    std::atomic<int> started{0};
    std::atomic<bool> released{false};
    std::atomic<int> wrong{0};
    std::atomic<int> notRefused{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            bool counted = false;
            for (;;) {
                // The flag is read before the conversion. Only a conversion begun after ReleaseAll
                // returned must be refused; an earlier one may succeed or throw.
                const bool after = released.load();
                Image image = Tile(99);
                // ErrorOf gives −1 when nothing was thrown. Only then is the image complete and
                // comparable, since the release can fall between Convert's two steps.
                const int error = ErrorOf([&] { Convert(image); });
                if (error == -1 && (image.xyz != reference.xyz || image.rgb != reference.rgb))
                    ++wrong;
                if (error != -1 && error != kCcmConversionError)
                    ++wrong;
                if (!counted) {
                    counted = true;
                    ++started;
                }
                if (after) {
                    if (error != kCcmConversionError)
                        ++notRefused;
                    return;
                }
            }
        });
    }
    // Each thread has finished one round by now, so ReleaseAll meets threads that are busy
    // converting.
    while (started.load() < kThreads)
        std::this_thread::yield();
    EXPECT_EQ(CCcmBridgeApp::ReleaseAll(), 1);
    released = true;
    // The threads use this function's locals by reference and must end before the counters are
    // read.
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(notRefused.load(), 0);
}

}  // namespace
