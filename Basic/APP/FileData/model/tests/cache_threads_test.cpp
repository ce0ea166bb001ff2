// The line cache under threads: a reader of a held line waits for its release and sees what was
// written; every waiter wakes for its own line; a full cache makes a reader wait for a free
// block; overlapping ranges from opposite ends never deadlock. Every wait is bounded by a 10 s
// deadline and synchronised on the package's waiter count, never on sleeps.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <thread>
#include <vector>

#include "Basic/APP/FileData/model/tests/Deadline.h"
#include "Basic/APP/FileData/model/tests/ModelTestSupport.h"

namespace modeltest {
namespace {

// Reads a line's pixel 0 on its own thread (which waits while the line is held).
std::future<uint8_t> ReadPixelElsewhere(IImageModel* model, int line)
{
    return std::async(std::launch::async, [model, line] {
        ThreadApartment apartment;
        return GetPixel<uint8_t>(model, line, 0);
    });
}

TEST_F(ModelTest, ASecondReaderGetsTheLineOnlyAfterItIsWritten)
{
    auto model = Make<uint8_t>(100, 4, PixmapType_L08Compressed, 10);
    ILineData* line = nullptr;
    ASSERT_EQ(model->ReadLines(7, 1, &line), S_OK);
    auto reader = ReadPixelElsewhere(model.get(), 7);
    Await([&] { return package->GetWaiterCount() == 1; }, "the second reader to wait");
    ASSERT_EQ(line->SetPixel(0, 77), S_OK);
    line->Release();
    ASSERT_EQ(model->WriteLines(7, 1), S_OK);
    EXPECT_EQ(AwaitFuture(reader, "the second reader"), 77);
}

TEST_F(ModelTest, ARangeOfCachedLinesWithOneHeldWaitsForItAndGetsTheWholeRange)
{
    // Lines 4 and 6 are free hits; 5 is held: the range must not keep 4 from others while it
    // is not waiting, must wait for 5, and must come back with all three.
    auto model = Make<uint8_t>(100, 4, PixmapType_L08Compressed, 100);
    ILineData* line = nullptr;
    ASSERT_EQ(model->ReadLines(5, 1, &line), S_OK);
    auto reader = std::async(std::launch::async, [&] {
        ThreadApartment apartment;
        std::vector<ILineData*> lines(3, nullptr);
        EXPECT_EQ(model->ReadLines(4, 3, lines.data()), S_OK);
        std::vector<uint8_t> pixels;
        for (ILineData* l : lines) {
            pixels.push_back(l ? PixelOf<uint8_t>(l, 0) : 0xEE);
            if (l) {
                l->Release();
            }
        }
        EXPECT_EQ(model->DiscardLines(4, 3), S_OK);
        return pixels;
    });
    Await([&] { return package->GetWaiterCount() == 1; }, "the range reader to wait");
    ASSERT_EQ(line->SetPixel(0, 55), S_OK);
    line->Release();
    ASSERT_EQ(model->WriteLines(5, 1), S_OK);
    EXPECT_EQ(AwaitFuture(reader, "the range reader"), (std::vector<uint8_t>{0, 55, 0}));
    CModelLock lock(package.get());
    for (int l = 4; l <= 6; ++l) {
        EXPECT_EQ(model->GetLineLockCount(l), 0u) << l;
    }
}

TEST_F(ModelTest, FourWaitersForFourLinesAllWakeWhenTheLinesComeBackInReverse)
{
    auto model = Make<uint8_t>(100, 4, PixmapType_L08Expanded, 10);
    std::vector<ILineData*> held(4, nullptr);
    ASSERT_EQ(model->ReadLines(0, 4, held.data()), S_OK);
    std::vector<std::future<uint8_t>> readers;
    for (int i = 0; i < 4; ++i) {
        readers.push_back(ReadPixelElsewhere(model.get(), i));
    }
    Await([&] { return package->GetWaiterCount() == 4; }, "four waiters");
    for (int i = 3; i >= 0; --i) {
        ASSERT_EQ(held[static_cast<size_t>(i)]->SetPixel(0, static_cast<unsigned>(10 + i)), S_OK);
        held[static_cast<size_t>(i)]->Release();
        ASSERT_EQ(model->WriteLines(i, 1), S_OK);
        EXPECT_EQ(AwaitFuture(readers[static_cast<size_t>(i)], "the reader of the line given back"), 10 + i);
    }
}

TEST_F(ModelTest, AReaderWaitsForAFreeBlockWhenEveryBlockHoldsALockedLine)
{
    auto model = Make<uint8_t>(1000, 4, PixmapType_L08Expanded, 64);  // 64 blocks of one line
    std::vector<ILineData*> held(64, nullptr);
    ASSERT_EQ(model->ReadLines(0, 64, held.data()), S_OK);
    auto reader = ReadPixelElsewhere(model.get(), 500);
    Await([&] { return package->GetWaiterCount() == 1; }, "the reader of a 65th block to wait");
    held[20]->Release();
    ASSERT_EQ(model->DiscardLines(20, 1), S_OK);
    EXPECT_EQ(AwaitFuture(reader, "the reader of a 65th block"), 0);
    for (size_t i = 0; i < held.size(); ++i) {
        if (i != 20) {
            held[i]->Release();
            ASSERT_EQ(model->DiscardLines(static_cast<int>(i), 1), S_OK);
        }
    }
    EXPECT_EQ(model->IsModelLocked(), 0);
}

TEST_F(ModelTest, OverlappingRangesFromOppositeEndsNeverDeadlock)
{
    constexpr int n = 100;
    auto model = Make<uint8_t>(n, 4, PixmapType_L08Compressed, n);  // every line cached
    auto reader = [&](int start, int width) {
        return std::async(std::launch::async, [&model, start, width] {
            ThreadApartment apartment;
            std::vector<ILineData*> lines(static_cast<size_t>(width), nullptr);
            for (int round = 0; round < 1000; ++round) {
                EXPECT_EQ(model->ReadLines(start, width, lines.data()), S_OK);
                for (ILineData* l : lines) {
                    l->Release();
                }
                EXPECT_EQ(model->DiscardLines(start, width), S_OK);
            }
        });
    };
    auto a = reader(5, 10);
    auto b = reader(12, n - 5);  // wraps round onto 0..6
    AwaitFuture(a, "the first range");
    AwaitFuture(b, "the second range");
    EXPECT_EQ(model->IsModelLocked(), 0);
}

TEST_F(ModelTest, AColourOfALineAnotherThreadHoldsIsTheWrittenOne)
{
    auto model = Make<uint8_t>(100, 4, PixmapType_L08Expanded, 10);
    ILineData* line = nullptr;
    ASSERT_EQ(model->ReadLines(9, 1, &line), S_OK);
    auto colour = std::async(std::launch::async, [&model] {
        ThreadApartment apartment;
        unsigned int value = 0;
        EXPECT_EQ(model->GetColorFromPosition(9, 2, &value), S_OK);
        return value;
    });
    Await([&] { return package->GetWaiterCount() == 1; }, "the colour reader to wait");
    ASSERT_EQ(line->SetPixel(2, 42), S_OK);
    line->Release();
    ASSERT_EQ(model->WriteLines(9, 1), S_OK);
    EXPECT_EQ(AwaitFuture(colour, "the colour reader"), 42u);
}

}  // namespace
}  // namespace modeltest
