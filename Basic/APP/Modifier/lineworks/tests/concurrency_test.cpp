// Objects used from many threads: one stepper's reference count under eight threads, eight
// threads each driving their own setter, copier and flipper over their own lines, and one line
// applier shared by eight threads on their own lines, with the results of one thread. Run under
// ThreadSanitizer (label tsan).
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "Basic/APP/Modifier/lineworks/detail/LineWorksClasses.h"
#include "Basic/APP/Modifier/lineworks/tests/LineWorksTestSupport.h"
#include "platform/com/Marshal.h"
#include "testing/lines/LineContent.h"

using namespace lineworkstest;

namespace {

// Each test compares work done under eight threads with a known outcome. The reference-count test
// counts destructions, while the other two run the same seeded work first on the main thread and
// then on eight workers, and expect equal pixels. Workers write their results into vectors sized
// beforehand, each at its own index, and the main thread reads them after joining, so the tests
// need no lock of their own.
constexpr int kThreads = 8;

// A stepper that counts its destructions.
std::atomic<int> g_destroyed{0};
class CCountedStepper : public CLineStepper {
public:
    ~CCountedStepper() override { g_destroyed.fetch_add(1); }
};

TEST(LineWorksThreads, ReferenceCountOfOneStepper)
{
    // The counter is global and would carry over if the test were repeated in one process.
    g_destroyed = 0;
    CComObject<CCountedStepper>* object = nullptr;
    ASSERT_EQ(CComObject<CCountedStepper>::CreateInstance(&object), S_OK);
    // CreateInstance hands out the object with a count of zero. This reference keeps the count at
    // one or more while the threads run, so no Release of theirs can be the last.
    object->AddRef();
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([object] {
            for (int i = 0; i < 1000000; ++i) {
                object->AddRef();
                object->Release();
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(g_destroyed.load(), 0);
    // A lost decrement would leave a count above zero here; a lost increment could have destroyed
    // the object while threads still used it.
    EXPECT_EQ(object->Release(), 0u);
    EXPECT_EQ(g_destroyed.load(), 1);
}

// What one thread makes of its lines: a set range, a copy and a mirror.
struct Results {
    std::vector<uint8_t> set, copied, mirrored;
    bool operator==(const Results&) const = default;
};

Results Drive(uint64_t seed)
{
    const std::vector<uint8_t> pixels = lines::MakeLineContent<uint8_t>(lines::LineContent::DesignLike, 5000, seed);
    Results out;
    CComPtr<ILineSetter> setter = MakeOperation<ILineSetter>(CLSID_LineSetter, PixmapType_L08Compressed);
    CComPtr<ILineCopier> copier = MakeOperation<ILineCopier>(CLSID_LineCopier, PixmapType_L08Expanded);
    CComPtr<ILineFlipper> flipper = MakeOperation<ILineFlipper>(CLSID_LineFlipper, PixmapType_L08Compressed);
    // The empty result would compare equal to another empty one, which is why the test also checks
    // that set is not empty.
    if (!setter || !copier || !flipper)
        return out;
    // The three operations are reused over all rounds while the lines are new each time, so
    // anything an operation kept from one round could show up in the next. The last round's pixels
    // are returned.
    for (int round = 0; round < 20; ++round) {
        CComPtr<ILineData> a = CompressedLine<uint8_t>(pixels);
        CComPtr<ILineData> b = ExpandedLine<uint8_t>(std::vector<uint8_t>(3000, 0));
        CComPtr<ILineData> c = ExpandedLine<uint8_t>(std::vector<uint8_t>(3000, 0));
        setter->Do(a, 4000 + round, 5100, 0x55, TRUE);
        // The copy crosses the ends of both lines: target -10 is 2990, so 10 pixels go to
        // 2990..2999, the next 490 reach the source's end at 5000, and the last 2500 come from
        // source 0 on.
        copier->Do(a, 4500, b, -10, 3000, OptimizeMode_Complete);
        // Mirrors pixels 0..2899 of b into 100..2999 of c, so it reads what the copier has just
        // written.
        flipper->Do(b, c, 100, 2900, FALSE);
        out = {PixelsOf<uint8_t>(a), PixelsOf<uint8_t>(b), PixelsOf<uint8_t>(c)};
    }
    return out;
}

TEST(LineWorksThreads, EachThreadItsOwnObjectsAndLines)
{
    LineWorksScope scope;
    ASSERT_TRUE(scope.Registered());
    std::vector<Results> alone;
    for (int t = 0; t < kThreads; ++t)
        alone.push_back(Drive(uint64_t(t)));
    std::vector<Results> together(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The index is captured by value because the loop changes t while the threads run.
        threads.emplace_back([&together, t] {
            // COM is entered for each thread before Drive creates objects. Drive's smart pointers
            // are locals, released on its return and so before CoUninitialize.
            CoInitializeEx(nullptr, COINIT_MULTITHREADED);
            together[t] = Drive(uint64_t(t));
            CoUninitialize();
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_FALSE(alone[t].set.empty());
        EXPECT_EQ(together[t], alone[t]) << t;
    }
}

// One applier, which takes no lock and keeps nothing between calls, serving eight threads at once.
std::vector<uint8_t> Paint(ILineApplier* applier, uint64_t seed)
{
    const std::vector<uint8_t> mask = lines::MakeLineContent<uint8_t>(lines::LineContent::Raw, 700, seed);
    // Seeds differ by thread, so pixels that leaked from one thread's call into another's would
    // tend to show as a difference.
    const std::vector<uint8_t> pixels = lines::MakeLineContent<uint8_t>(lines::LineContent::DesignLike, 5000, seed + 1);
    CComPtr<ILineData> source = CompressedLine<uint8_t>(mask);
    CComPtr<ILineData> target = CompressedLine<uint8_t>(pixels);
    _LineApplyData record{};
    record.byOpacity = uint8_t(100 + seed);
    record.byLights = 1;
    record.uiValue = uint32_t(seed * 37);
    // All rounds paint on the same target, so each call works on the pixels left by the one before
    // and the order of the three calls is part of the result.
    for (int round = 0; round < 20; ++round) {
        applier->DoBlendDensity(source, round, target, -round, 4000, &record);
        applier->DoDarker(source, 3, target, 1000, 6000, &record);
        applier->DoRubber(source, -1, target, round * 7, 300, &record);
    }
    return PixelsOf<uint8_t>(target);
}

TEST(LineWorksThreads, OneApplierOverManyThreads)
{
    LineWorksScope scope;
    ASSERT_TRUE(scope.Registered());
    CComPtr<ILineApplier> applier = MakeOperation<ILineApplier>(CLSID_LineApplier, PixmapType_L08Compressed);
    ASSERT_NE(applier.p, nullptr);
    std::vector<std::vector<uint8_t>> alone;
    for (int t = 0; t < kThreads; ++t)
        alone.push_back(Paint(applier, uint64_t(t)));
    std::vector<std::vector<uint8_t>> together(kThreads);
    std::vector<LPSTREAM> streams(kThreads, nullptr);
    // Each thread gets a stream of its own, because CoGetInterfaceAndReleaseStream uses up the
    // stream it reads.
    for (LPSTREAM& stream : streams)
        ASSERT_EQ(CoMarshalInterThreadInterfaceInStream(IID_ILineApplier, applier, &stream), S_OK);
    // These raw pointers hold no reference and are compared, not called. The applier variable
    // keeps the object alive until then.
    std::vector<ILineApplier*> received(kThreads, nullptr);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            CoInitializeEx(nullptr, COINIT_MULTITHREADED);
            CComPtr<ILineApplier> mine;
            if (CoGetInterfaceAndReleaseStream(streams[t], IID_ILineApplier, reinterpret_cast<void**>(&mine)) == S_OK) {
                received[t] = mine;
                together[t] = Paint(mine, uint64_t(t));
            }
            // Released by hand because the destructor of mine would run at the end of the lambda,
            // after CoUninitialize.
            mine.Release();
            CoUninitialize();
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < kThreads; ++t) {
        // The free-threaded marshaler hands every thread the object itself, not a proxy.
        EXPECT_EQ(received[t], applier.p);
        // A thread that failed to unmarshal leaves its entry empty and is caught here.
        EXPECT_EQ(together[t].size(), 5000u);
        EXPECT_EQ(together[t], alone[t]) << t;
    }
}

}  // namespace
