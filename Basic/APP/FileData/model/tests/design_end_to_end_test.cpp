// End to end in a design: a pattern with real raw data, colour info and the colour info's screen
// and mask info headers, a package created through its creation block as the header creates
// one, two screens, a mask and a picture written by three threads at once, the lines and the
// record saved into the tag file, a save with bitmaps into a new main file that is committed
// before the temporary file is emptied, and a fresh package that loads the main file's record
// with every property, counter and line. Nothing is left alive afterwards. And an old 32-bit
// record of XYZ pixels read through a package with the colour module running.
//
// One framework host per process: the program runs each case in a process of its own.
#include <gtest/gtest.h>

#include <cstdio>
#include <thread>
#include <vector>

#include "Basic/APP/FileData/model/LegacyPixels.h"
#include "Basic/APP/FileData/model/ModelContainer.h"
#include "Basic/APP/FileData/model/tests/ModelTestSupport.h"
#include "Basic/APP/FileData/rawdata/tests/RawDataTestSupport.h"
#include "Basic/APP/ccmbridge/CcmBridge.h"
#include "Basic/APP/coreio/BinFileArchiver.h"
#include "Defines/AtlExt.h"
#include "Defines/FinalDestroy.h"
#include "Includes/ColorInfoCreateInfo.h"
#include "Includes/ColorInfoItf.h"
#include "Includes/MaskInfoItf.h"
#include "Includes/OmbraGlobals.h"
#include "Includes/ScreenInfoItf.h"
#include "platform/com/Activation.h"
#include "platform/com/TaskMem.h"
#include "testing/fwhost/DesignDoubles.h"
#include "testing/fwhost/FakeClassObject.h"
#include "testing/fwhost/FakePattern.h"
#include "testing/colour/ProfileWriter.h"
#include "testing/colour/SystemColourFolder.h"
#include "testing/fwhost/LiveObjects.h"

namespace modeltest {
namespace {

constexpr uint32_t kLines = 60;   // the design's width: lines of every model
constexpr uint32_t kPixels = 16;  // its height: pixels per line
constexpr uint32_t kCache = 12;   // fewer than the lines: lines go through the temporary file

// Replaces a file by an empty one and opens its archiver on it.
void Empty(CBinFileArchiver& archiver, const char* path)
{
    archiver.Close();
    std::FILE* f = std::fopen(path, "wb");
    std::fclose(f);
    archiver.Open(path, FileService_File64, 0x0002);
}

class DesignPackage : public testing::Test {
protected:
    void SetUp() override
    {
        for (const char* module : {TARVO_LINES_SERVER, TARVO_LINEWORKS_SERVER, TARVO_COLORINFO_SERVER,
                                   TARVO_SCREENINFO_SERVER}) {
            ASSERT_EQ(com::RegisterServerModule(module), S_OK) << module;
        }
        ASSERT_EQ(CComObject<FakeClassObject<FakeColorwayHeader>>::CreateInstance(&colorways), S_OK);
        colorways->AddRef();
        ASSERT_EQ(colorways->Register(CLSID_ColorwayHeader), S_OK);
        liveBefore = FwLiveObjects();

        files = std::make_unique<TestModelContainerRoot>(1, 1, PixmapType_L08Compressed);
        files->OpenFiles();
        pattern = FakePattern::Make(1);
        pattern->rawData = rawdatatest::MakeRawData(kLines, kPixels, 10.0);
        pattern->archiver = &files->mainFile;
        pattern->tmpArchiver = &files->tmpFile;
        pattern->tagArchiver = &files->tagFile;
        pattern->handsOutTagArchiver = true;
        ColorInfoCreateInfo info{static_cast<IPattern*>(pattern.p)};
        CreateTemplateComponent(pattern->colorInfo, CLSID_ColorInfo, &info);
        ASSERT_TRUE(pattern->colorInfo);
        CComPtr<IScreenInfoHeader> screens;
        ASSERT_EQ(pattern->colorInfo->GetScreenInfoHeader(&screens), S_OK);
        pattern->screenInfoHeader = screens;  // held by the colour info
        ASSERT_EQ(pattern->colorInfo->GetMaskInfoHeader(&pattern->maskInfoHeader), S_OK);
        ASSERT_EQ(GetGITNoAddRef()->RegisterInterfaceInGlobal(static_cast<IPattern*>(pattern), IID_IPattern,
                                                              &patternCookie),
                  S_OK);
        header = FakeImageModelContainerHeader::Make();
        headerCookie = header->RegisterInGit();
    }
    void TearDown() override
    {
        for (auto& p : made) {
            DestroyAndFinalRelease(p);
        }
        made.clear();
        GetGITNoAddRef()->RevokeInterfaceFromGlobal(patternCookie);
        header->RevokeFromGit();
        header.Release();
        pattern->screenInfoHeader = nullptr;
        pattern->maskInfoHeader.Release();
        DestroyAndFinalRelease(pattern->colorInfo);
        rawdatatest::End(pattern->rawData);
        pattern.Release();
        files.reset();
        colorways->Revoke();
        colorways->Release();
        FakeColorwayHeader::Created().clear();
        EXPECT_EQ(FwLiveObjects(), liveBefore) << "an object of the design is still alive";
    }

    // A package made by its class and its creation block, as the header makes one.
    CImageModelContainer* Create()
    {
        CComObject<CImageModelContainer>* object = nullptr;
        EXPECT_EQ(CComObject<CImageModelContainer>::CreateInstance(&object), S_OK);
        made.emplace_back(object);
        ModelContainerCreateInfo info;
        info.uiCacheWidth = kCache;
        info.uiShapeWidth = kLines;
        info.uiShapeHeight = kPixels;
        info.dwPatternCookie = patternCookie;
        info.dwHeaderCookie = headerCookie;
        info.pFreeList = &files->freeList;
        EXPECT_EQ(object->Create(reinterpret_cast<BYTE*>(&info), sizeof info), S_OK) << Error(object);
        return object;
    }
    static int Error(CImageModelContainer* p)
    {
        const ITDErrorImpl* errors = p;
        return errors->m_pError ? errors->m_pError->inErrNumber : 0;
    }
    static IImageModel* Model(CImageModelContainer* p, USHORT index)
    {
        IImageModel* model = nullptr;
        EXPECT_EQ(p->GetImageModel(&model, index), S_OK);
        if (model) {
            model->Release();  // the package keeps it
        }
        return model;
    }
    static uint32_t Pixel(CImageModelContainer* p, USHORT m, uint32_t x, uint32_t i)
    {
        return m == 3 ? GetPixel<uint32_t>(Model(p, m), static_cast<int>(x), i)
                      : GetPixel<uint8_t>(Model(p, m), static_cast<int>(x), i);
    }
    static std::vector<_ModelProperties> Properties(CImageModelContainer* p)
    {
        USHORT n = 0;
        _ModelProperties* all = nullptr;
        EXPECT_EQ(p->GetModelsProperties(&n, &all), S_OK);
        std::vector<_ModelProperties> copy(all, all + n);
        CoTaskMemFree(all);
        return copy;
    }

    rawdatatest::DesignHost design;
    CComObject<FakeClassObject<FakeColorwayHeader>>* colorways = nullptr;
    int liveBefore = 0;
    std::unique_ptr<TestModelContainerRoot> files;  // the design's three files and its free list
    CComPtr<FakePattern> pattern;
    CComPtr<FakeImageModelContainerHeader> header;
    DWORD patternCookie = 0;
    DWORD headerCookie = 0;
    std::vector<CComPtr<IImageModelContainer>> made;
};

TEST_F(DesignPackage, APackageSavedWithItsBitmapsLoadsWholeIntoAFreshOne)
{
    CImageModelContainer* p = Create();
    ASSERT_EQ(p->m_uiDesignWidth, kLines);  // from the raw data
    ASSERT_EQ(p->m_uiDesignHeight, kPixels);
    USHORT index = 0;
    ASSERT_EQ(p->AddModel(PixmapType_L08Compressed, ModelType_Screen, 0, &index), S_OK) << Error(p);
    ASSERT_EQ(p->AddModel(PixmapType_L08Expanded, ModelType_Screen, 0, &index), S_OK) << Error(p);
    ASSERT_EQ(p->AddModel(PixmapType_L08Compressed, ModelType_AlphaMask, 0, &index), S_OK) << Error(p);
    ASSERT_EQ(p->AddPicture(0xFFFFFF, CompressMode_Compressed), S_OK) << Error(p);
    USHORT pictures = 0;
    _UIModelProperties* entries = nullptr;
    ASSERT_EQ(pattern->colorInfo->GetPictureProperties(&pictures, &entries), S_OK);
    CoTaskMemFree(entries);
    EXPECT_EQ(pictures, 1);  // the colour info knows the package's picture

    // Three threads write lines of every model at once, in apartments of their own, while the
    // host's apartment serves the pattern's calls.
    design.host.RunInOtherApartment([&] {
        std::vector<std::thread> writers;
        for (uint32_t t = 0; t < 3; ++t) {
            writers.emplace_back([&, t] {
                ThreadApartment apartment;
                for (USHORT m = 0; m < 4; ++m) {
                    IImageModel* model = Model(p, m);
                    for (uint32_t x = t; x < kLines; x += 3) {
                        ILineData* line = nullptr;
                        if (model->ReadLines(static_cast<int>(x), 1, &line) != S_OK) {
                            ADD_FAILURE() << "read " << m << " " << x;
                            continue;
                        }
                        line->SetPixel(x % kPixels, (x * 3 + m + 1) & 0xFF);
                        line->Release();
                        EXPECT_EQ(model->WriteLines(static_cast<int>(x), 1), S_OK);
                    }
                }
            });
        }
        for (auto& w : writers) {
            w.join();
        }
    });
    EXPECT_FALSE(pattern->modifiedFlags.empty());  // told from the writers' apartments
    std::vector<uint32_t> before;
    for (USHORT m = 0; m < 4; ++m) {
        for (uint32_t x = 0; x < kLines; ++x) {
            for (uint32_t i = 0; i < kPixels; ++i) {
                before.push_back(Pixel(p, m, x, i));
            }
        }
    }
    EXPECT_EQ(before[1 * kPixels + 1], 4u);  // model 0, line 1, pixel 1
    const std::vector<_ModelProperties> properties = Properties(p);
    uint16_t screens = 0, masks = 0, pics = 0;
    p->GetCounters(screens, masks, pics);
    EXPECT_EQ(screens, 2);
    EXPECT_EQ(masks, 1);
    EXPECT_EQ(pics, 1);

    // The lines and the record into the tag file.
    ASSERT_EQ(p->SaveAllModels(), S_OK) << Error(p);
    p->SaveTagObj(&files->tagFile);
    // A save with bitmaps into a new main file, which then replaces the old one; the commit
    // comes before the temporary file is emptied.
    header->saveBitmap = 1;
    CBinFileArchiver next;
    Empty(next, "new.bin");
    p->SaveTagObj(&next);
    next.Close();
    files->mainFile.Close();
    ASSERT_EQ(std::rename("new.bin", "main.bin"), 0);
    files->mainFile.Open("main.bin", FileService_File64, 0x0002);
    bool keep = false;
    for (USHORT m = 0; m < 4; ++m) {
        keep = p->GetStorage(m)->CommitSavedLines() || keep;
    }
    EXPECT_FALSE(keep);
    Empty(files->tmpFile, "tmp.bin");
    files->freeList.Reset();
    Empty(files->tagFile, "tag.bin");
    header->saveBitmap = 0;
    for (uint32_t x = 0; x < kLines; x += 7) {  // the committed package reads from the new file
        ASSERT_EQ(Pixel(p, 0, x, x % kPixels), before[x * kPixels + x % kPixels]) << x;
    }

    CImageModelContainer* q = Create();
    ASSERT_EQ(q->SetNrOfModels(4), S_OK);  // the header's own record holds the number
    files->mainFile.Seek(0, 0);
    q->LoadTagObj(&files->mainFile);
    ASSERT_EQ(Error(q), 0);
    screens = masks = pics = 0;
    q->GetCounters(screens, masks, pics);
    EXPECT_EQ(screens, 2);
    EXPECT_EQ(masks, 1);
    EXPECT_EQ(pics, 1);
    const std::vector<_ModelProperties> loaded = Properties(q);
    ASSERT_EQ(loaded.size(), properties.size());
    for (size_t m = 0; m < loaded.size(); ++m) {
        EXPECT_EQ(loaded[m].usModelPosition, properties[m].usModelPosition) << m;
        EXPECT_EQ(loaded[m].usPixmapType, properties[m].usPixmapType) << m;
        EXPECT_EQ(loaded[m].usModelType, properties[m].usModelType) << m;
        EXPECT_EQ(loaded[m].usOpacity, properties[m].usOpacity) << m;
        EXPECT_EQ(loaded[m].boTemporary, properties[m].boTemporary) << m;
    }
    size_t k = 0;
    for (USHORT m = 0; m < 4; ++m) {
        for (uint32_t x = 0; x < kLines; ++x) {
            for (uint32_t i = 0; i < kPixels; ++i, ++k) {
                ASSERT_EQ(Pixel(q, m, x, i), before[k]) << m << " " << x << " " << i;
            }
        }
    }
}

TEST_F(DesignPackage, A32BitLegacyRecordOfXyzPixelsReadsAsClampedRgb)
{
    // The colour module with a monitor profile, as a host starts it.
    ASSERT_EQ(com::RegisterServerModule(TARVO_COLORTRANSFORM_SERVER), S_OK);
    ASSERT_EQ(design.host.store->SetDataDir("C:\\Data\\"), S_OK);
    ASSERT_EQ(design.host.store->settings->SetDefaultMonitorProfileString(), S_OK);
    ASSERT_TRUE(colour_testing::WriteProfile(colour_testing::SystemColourFolder() / "Monitor.icm",
                                             colour_testing::SrgbProfile()));
    ASSERT_EQ(CCcmBridgeApp::Initialize(), 1);
    struct Bridge {
        ~Bridge() { CCcmBridgeApp::ReleaseAll(); }
    } bridge;

    // As an import filter reads an old picture: colour information type 30, then the record.
    // Each stored pixel holds X, Y and Z as bytes above 8 unused bits.
    constexpr uint32_t w = 4, h = 6;
    const uint32_t xyz[w][2] = {{0xFF0000, 0x000000}, {0x808080, 0x204060}, {0x00FF00, 0x0000FF}, {0xFFFFFF, 0x102030}};
    auto expected = [](uint32_t stored) {
        float in[3];
        float rgb[3];
        XyzOfLegacyPixel(stored, in);
        XYZToRGB(in, rgb);
        return PixelOfRgb(rgb);
    };
    // X = 100 alone gives red above 255 and green below 0: both come out clamped.
    EXPECT_EQ(expected(0xFF0000) & 0xFFFF00u, 0xFF0000u);
    for (int16_t sub : {int16_t{40}, int16_t{50}}) {
        std::vector<uint8_t> body;
        if (sub == 50) {  // compressed: two runs a line, [2 × first][h − 2 × second]
            for (uint32_t i = 0; i < w; ++i) {
                AppendU32(body, 8 * w + 16 * i);
            }
            for (uint32_t i = 0; i < w; ++i) {
                AppendU32(body, 4);
            }
            for (uint32_t i = 0; i < w; ++i) {
                for (uint32_t u : {2u, xyz[i][0] << 8, h - 2, xyz[i][1] << 8}) {
                    AppendU32(body, u);
                }
            }
        } else {
            for (uint32_t i = 0; i < w; ++i) {
                for (uint32_t p = 0; p < h; ++p) {
                    AppendU32(body, xyz[i][p < 2 ? 0 : 1] << 8);
                }
            }
        }
        files->OpenFiles(LegacyRecordBytes(sub, body));
        CImageModelContainer* q = Create();
        q->m_uiShapeWidth = w;  // the filter's package has the record's shape
        q->m_uiShapeHeight = h;
        ASSERT_EQ(q->SetColorInfoType(30), S_OK);
        files->mainFile.Seek(0, 0);
        q->LoadTagObj(&files->mainFile);
        ASSERT_EQ(Error(q), 0) << sub;
        IImageModel* model = Model(q, 0);
        ASSERT_NE(model, nullptr);
        for (uint32_t i = 0; i < w; ++i) {
            for (uint32_t p = 0; p < h; ++p) {
                EXPECT_EQ(GetPixel<uint32_t>(model, static_cast<int>(i), p), expected(xyz[i][p < 2 ? 0 : 1]))
                    << sub << " line " << i << " pixel " << p;
            }
        }
    }
}

}  // namespace
}  // namespace modeltest
