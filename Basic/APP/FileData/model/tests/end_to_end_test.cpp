// End to end, as an importer fills a screen: four threads write their quarters of a 2,000-line
// model of 3,000 pixels as stripes through a cache of five blocks, so that nearly every line goes
// out into the temporary file on the way; the table is saved into the tag file, and a fresh model
// over the same three files gives every pixel back.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <vector>

#include "Basic/APP/FileData/model/tests/Deadline.h"
#include "Basic/APP/FileData/model/tests/ModelTestSupport.h"

namespace modeltest {
namespace {

constexpr uint32_t kLines = 2000;
constexpr uint32_t kLength = 3000;

uint8_t StripeOf(uint32_t line, uint32_t row)
{
    return static_cast<uint8_t>(line * 7 + row / 100);
}

TEST_F(ModelTest, FourImporterThreadsFillAModelThatAFreshModelReadsBack)
{
    package = std::make_unique<TestModelContainerRoot>(kLines, kLength, PixmapType_L08Compressed);
    package->OpenFiles({}, {}, std::vector<uint8_t>(8, 0));
    auto model = std::make_unique<CImageModel<uint8_t>>(package.get(), 5, 2, 0, 0);
    std::vector<std::future<void>> writers;
    for (uint32_t quarter = 0; quarter < 4; ++quarter) {
        writers.push_back(std::async(std::launch::async, [&model, quarter] {
            ThreadApartment apartment;
            std::vector<uint8_t> pixels(kLength);
            for (uint32_t line = quarter * (kLines / 4); line < (quarter + 1) * (kLines / 4); ++line) {
                ILineData* l = nullptr;
                ASSERT_EQ(model->ReadLines(static_cast<int>(line), 1, &l), S_OK);
                ASSERT_EQ(l->Uncompress(), S_OK);
                void* buffer = nullptr;
                ASSERT_EQ(l->GetLine(&buffer), S_OK);
                for (uint32_t row = 0; row < kLength; ++row) {
                    static_cast<uint8_t*>(buffer)[row] = StripeOf(line, row);
                }
                l->Release();
                ASSERT_EQ(model->WriteLines(static_cast<int>(line), 1), S_OK);
            }
        }));
    }
    for (auto& w : writers) {
        AwaitFuture(w, "the writers", std::chrono::seconds(120));
    }
    for (int line = 0; line < 5; ++line) {  // pushes the last written lines out as well
        GetPixel<uint8_t>(model.get(), line, 0);
    }
    model->FlushDirtyLines();
    package->tagFile.Seek(8, 0);
    model->SaveLineInfo(&package->mainFile);
    model.reset();

    CImageModel<uint8_t> fresh(package.get(), 5, 1, 0, 0);
    package->tagFile.Seek(8, 0);
    fresh.LoadLineInfo();
    std::vector<uint8_t> pixels(kLength);
    for (uint32_t line = 0; line < kLines; ++line) {
        ILineData* l = nullptr;
        ASSERT_EQ(fresh.ReadLines(static_cast<int>(line), 1, &l), S_OK);
        ASSERT_EQ(l->GetUncompressedPart(0, pixels.data(), 0, kLength), S_OK);
        l->Release();
        ASSERT_EQ(fresh.DiscardLines(static_cast<int>(line), 1), S_OK);
        for (uint32_t row = 0; row < kLength; row += 97) {
            ASSERT_EQ(pixels[row], StripeOf(line, row)) << "line " << line << " row " << row;
        }
    }
}

}  // namespace
}  // namespace modeltest
