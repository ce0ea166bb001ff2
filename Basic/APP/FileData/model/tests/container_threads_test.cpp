// The package's whole-model copy against a worker that holds a line of the destination: the copy
// waits for the worker's WriteLines and then completes, with the copied pixels in every line.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "Basic/APP/FileData/model/ModelContainer.h"
#include "Basic/APP/FileData/model/tests/Deadline.h"
#include "Basic/APP/FileData/model/tests/ModelTestSupport.h"
#include "testing/model/TestPackage.h"

namespace modeltest {
namespace {

TEST(PackageThreads, ACopyWaitsForAWorkerThatHoldsADestinationLine)
{
    ModelsScope scope;
    ASSERT_TRUE(scope.Ready());
    constexpr uint32_t w = 40, h = 6;
    TestModelContainerRoot files(1, 1, PixmapType_L08Compressed);
    files.OpenFiles();
    CComPtr<IImageModelContainer> package;
    CImageModelContainer* object = MakePackage(package, files, w, h, 1);
    ASSERT_NE(object, nullptr);
    object->m_uiDesignWidth = 100;
    object->m_uiShapeOffsetX = 80;  // the shape wraps past the repeat's right edge
    USHORT index = 0;
    ASSERT_EQ(object->AddModel(PixmapType_L08Compressed, ModelType_Screen, 7, &index), S_OK);
    ASSERT_EQ(object->AddModel(PixmapType_L08Compressed, ModelType_Screen, 0, &index), S_OK);
    IImageModel* destination = nullptr;
    ASSERT_EQ(object->GetImageModel(&destination, 1), S_OK);

    std::atomic<bool> holding{false};
    std::atomic<bool> release{false};
    std::atomic<bool> written{false};
    std::thread worker([&] {
        ThreadApartment apartment;
        ILineData* line = nullptr;
        ASSERT_EQ(destination->ReadLinesFromSecondaryPackages(25, 1, &line), S_OK);
        holding = true;
        Await([&] { return release.load(); }, "the copy to start");
        line->SetPixel(0, 1);
        line->Release();
        written = true;
        EXPECT_EQ(destination->WriteLinesIntoSecondaryPackages(25, 1), S_OK);
    });
    Await([&] { return holding.load(); }, "the worker to hold its line");
    std::future<HRESULT> copy = std::async(std::launch::async, [&] {
        ThreadApartment apartment;
        return object->CopyModel(0, 1, FALSE);
    });
    // The copy cannot pass line 25 while the worker holds it.
    Await([&] { return object->GetWaiterCount() > 0; }, "the copy to wait for line 25");
    release = true;
    EXPECT_EQ(AwaitFuture(copy, "the copy to complete"), S_OK);
    worker.join();
    EXPECT_TRUE(written.load());
    for (int x = 0; x < static_cast<int>(w); ++x) {
        ILineData* line = nullptr;
        ASSERT_EQ(destination->ReadLinesFromSecondaryPackages(x, 1, &line), S_OK);
        for (uint32_t i = 0; i < h; ++i) {
            EXPECT_EQ(PixelOf<uint8_t>(line, i), 7) << x;
        }
        line->Release();
        destination->DiscardLinesFromSecondaryPackages(x, 1);
    }
    destination->Release();
    DestroyAndFinalRelease(package);
}

}  // namespace
}  // namespace modeltest
