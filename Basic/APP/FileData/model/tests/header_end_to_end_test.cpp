// A design end to end through its header: a wrapping picture package and a screen package over
// the whole design, lines written into every model from four threads, the order changed, the
// record saved with the bitmaps into a new Motorola main file and committed, the header ended,
// and a new header loading the file under memory matching with everything granted.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "Basic/APP/FileData/model/tests/HeaderTestSupport.h"
#include "platform/win32/Messages.h"

namespace modeltest {
namespace {

using HeaderEndToEnd = HeaderTest;

// Whether the design pixel (line x, pixel y) of 1000 x 800 lies in the package's shape (which wraps).
bool InShape(const CImageModelContainerHeader::PackageEntry& e, int x, int y)
{
    const auto within = [](int v, unsigned from, unsigned size, int period) {
        return static_cast<unsigned>((v - static_cast<int>(from) + period) % period) < size;
    };
    return within(x, e.shapeX, e.shapeWidth, 1000) && within(y, e.shapeY, e.shapeHeight, 800);
}

uint32_t ValueAt(int package, int model, int line, uint32_t pixel)
{
    return static_cast<uint32_t>(package * 31 + model * 7 + line * 3 + pixel) & 0xFF;
}

TEST_F(HeaderEndToEnd, ADesignSavedWithItsBitmapsLoadsBackWhole)
{
    SetDesign(1000, 800);
    memMgr->grantAll = true;
    CImageModelContainerHeader* h = Make(LoadModelMode_MatchToMemory);
    colorInfo->onAddScreen = [&](USHORT p) {
        USHORT index = 0;
        ASSERT_EQ(Package(h, p)->AddModel(PixmapType_L08Compressed, ModelType_Screen, 0, &index), S_OK);
    };
    USHORT index = 0;
    ASSERT_EQ(Package(h, 0)->AddModel(PixmapType_L08Compressed, ModelType_Screen, 0, &index), S_OK);
    AddPicture(h, "Picture", 900, 100, 300, 400);
    CComBSTR screen("Screen");
    ASSERT_EQ(h->AddImageModelContainerWithOneScreen(screen, 0, 0, 0, 0, HalftoneMode_256, nullptr, 1, 1, 0), S_OK)
        << Error(h);

    struct Target {
        int package;
        int model;
        CComPtr<IImageModel> itf;
        int lines;   // the models' lines and pixels are the design's, whatever the shape
        int height;
        bool wide;  // 32-bit pixels
    };
    std::vector<Target> targets;
    for (USHORT p = 0; p < 3; ++p) {
        USHORT models = 0;
        Package(h, p)->GetNrOfModels(&models);
        for (USHORT m = 0; m < models; ++m) {
            Target t{p, m, nullptr, 1000, 800, false};
            ASSERT_EQ(Package(h, p)->GetImageModel(&t.itf, m), S_OK);
            int bytes = 0;
            t.itf->GetBytesPerPixel(&bytes);
            t.wide = bytes == 4;
            targets.push_back(t);
        }
    }
    ASSERT_EQ(targets.size(), 3u);
    // The pattern lives in this thread's apartment: the workers' writes call into it, so this
    // thread pumps its messages until all four are done.
    std::atomic<int> finished{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < 4; ++w) {
        workers.emplace_back([&, w] {
            struct Done {
                std::atomic<int>& count;
                ~Done() { ++count; }
            } done{finished};
            ThreadApartment apartment;
            for (const Target& t : targets) {
                for (int x = w; x < t.lines; x += 4) {
                    ILineData* line = nullptr;
                    if (t.itf->ReadLines(x, 1, &line) != S_OK) {
                        ADD_FAILURE() << "line " << x;
                        return;
                    }
                    for (uint32_t y = 0; y < static_cast<uint32_t>(t.height); y += 37) {
                        if (line->SetPixel(y, ValueAt(t.package, t.model, x, y)) != S_OK) {
                            ADD_FAILURE() << "pixel " << y;
                        }
                    }
                    line->Release();
                    if (t.itf->WriteLines(x, 1) != S_OK) {
                        ADD_FAILURE() << "write " << x;
                    }
                }
            }
        });
    }
    while (finished.load() < 4) {
        MSG message;
        while (PeekMessage(&message, nullptr, 0, 0, PM_REMOVE)) {
            DispatchMessage(&message);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    for (std::thread& w : workers) {
        w.join();
    }
    ASSERT_EQ(h->ChangePackageSequence(2, 1), S_OK);

    // The new main file is empty and Motorola; the commit keeps no temporary line.
    files->mainFile.SetIntel(false);
    Save(h, false, 0, true, false);
    ASSERT_EQ(h->ResetFreeListInTmpFile(), S_OK);
    std::vector<CImageModelContainerHeader::PackageEntry> table;
    std::vector<std::string> names;
    for (USHORT p = 0; p < 3; ++p) {
        table.push_back(h->Entry(p));
        names.push_back(Name(h, p));
    }
    const std::vector<int> positions = Positions(h);
    for (Target& t : targets) {
        t.itf.Release();
    }
    pattern->packageHeader.Release();
    pattern->packageZero.Release();
    CComPtr<IImageModelContainerHeader> ended = made.back();
    made.pop_back();
    DestroyAndFinalRelease(ended);

    CImageModelContainerHeader* loaded = Make(LoadModelMode_MatchToMemory);
    files->mainFile.SetIntel(false);
    ASSERT_EQ(LoadInto(loaded, files->mainFile, 0), 0);
    Sync(loaded);
    EXPECT_EQ(Positions(loaded), positions);
    for (USHORT p = 0; p < 3; ++p) {
        const auto& a = loaded->Entry(p);
        const auto& e = table[p];
        EXPECT_EQ(std::tie(a.shapeX, a.shapeY, a.shapeWidth, a.shapeHeight, a.background, a.models),
                  std::tie(e.shapeX, e.shapeY, e.shapeWidth, e.shapeHeight, e.background, e.models))
            << p;
        EXPECT_EQ(Name(loaded, p), names[p]);
    }
    unsigned cache = 0;
    loaded->GetMemCacheSize(&cache);
    EXPECT_EQ(cache, 1000u);
    for (const Target& t : targets) {
        CComPtr<IImageModel> model;
        ASSERT_EQ(Package(loaded, static_cast<USHORT>(t.package))->GetImageModel(&model, static_cast<USHORT>(t.model)), S_OK);
        for (int x = 0; x < t.lines; x += 13) {
            for (uint32_t y = 0; y < static_cast<uint32_t>(t.height); y += 37 * 5) {
                const uint32_t value =
                    t.wide ? GetPixel<uint32_t>(model, x, y) : uint32_t{GetPixel<uint8_t>(model, x, y)};
                if (InShape(table[t.package], x, y)) {
                    ASSERT_EQ(value, ValueAt(t.package, t.model, x, y)) << t.package << " " << x << " " << y;
                }
            }
        }
    }
}

}  // namespace
}  // namespace modeltest
