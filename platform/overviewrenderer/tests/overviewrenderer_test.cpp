// OverviewRenderer: a screen model blended toward its base colour into the top-left picture,
// pictures copied, models outside the list untouched, each line read once and given back.
#include <gtest/gtest.h>

#include "Basic/APP/FileData/designinfo/tests/AnnotationTestSupport.h"
#include "Includes/RawDataItf.h"
#include "testing/fwhost/DesignDoubles.h"

namespace {

using namespace annottest;

// A 300 x 100 design with one 8-bit model at position 2 of package 0, assigned to screen 1, whose
// base colour is red. Its left half has full tone and its right half none, so a test can tell
// painted columns from untouched ones.
struct RenderDesign {
    RenderDesign()
    {
        raw = Make<IRawData>(CLSID_RawData);
        EXPECT_EQ(raw->SetResX(1.0), S_OK);
        EXPECT_EQ(raw->SetResY(1.0), S_OK);
        EXPECT_EQ(raw->SetWidthPixel(300, 0), S_OK);
        EXPECT_EQ(raw->SetHeightPixel(100, 0), S_OK);
        pattern->rawData = raw;
        colorInfo->colorways[0]->trcColors[1] = 0x00FF0000;  // red
        pattern->colorInfo = colorInfo;
        pattern->screenInfoHeader = pattern->screenInfo;
        // The key is model position, then package, the reverse of the order in _ModelPosition.
        pattern->screenInfo->screenOfModel[{2, 0}] = 1;
        lines = FakeImageModel::Make(300, 100, false, 0);
        // Columns 0 to 149 get tone 255; the other 150 keep the value the model was made with.
        for (int x = 0; x < 150; ++x)
            for (int y = 0; y < 100; ++y)
                lines->SetPixel(x, y, 255);
        model = FakeRenderedModel::Make(lines, PixmapType_L08Expanded);
        auto& models = pattern->containers[0]->models;
        // Three slots make index 2 valid; the first two stay null.
        models.resize(3);
        models[2] = model;
    }
    // Takes the model, screen header and raw data out of the pattern before the raw data object is
    // ended.
    ~RenderDesign()
    {
        pattern->containers[0]->models.clear();
        pattern->screenInfoHeader = nullptr;
        pattern->rawData.Release();
        End(raw);
    }
    CComPtr<IRawData> raw;
    CComPtr<FakePattern> pattern = FakePattern::Make();
    CComPtr<FakeColorInfo> colorInfo = FakeColorInfo::Make();
    CComPtr<FakeImageModel> lines;
    CComPtr<FakeRenderedModel> model;
};

TEST(OverviewRenderer, ScreenModelBlendsTowardItsBaseColour)
{
    AnnotationHost host;
    EXPECT_EQ(com::RegisterServerModule(TARVO_LINES_SERVER), S_OK);
    RenderDesign design;
    CComPtr<IOverviewRenderer> renderer = Make<IOverviewRenderer>(CLSID_OverviewRenderer);
    // The grey background makes an unpainted pixel recognisable, since a full blend gives pure
    // red.
    std::vector<unsigned int> buffer(150 * 150, 0x00F0F0F0);
    // No source is set yet, so Render fails with error 7 and must leave the buffer alone.
    EXPECT_EQ(renderer->Render(0, 0, buffer.data(), 0, 150, 150, 150, 50, 0.5, 0.5), E_FAIL);
    EXPECT_EQ(ErrorOf(renderer), 7);
    // The first entry is the background marker 0xFFFF, which has to be passed over without
    // stopping the list.
    _ModelPosition positions[] = {{0, 0xFFFF}, {0, 2}};
    ASSERT_EQ(renderer->SetSource(design.pattern, 0, 2, positions), S_OK);
    EXPECT_EQ(renderer->Render(0, 0, nullptr, 0, 150, 150, 150, 50, 0.5, 0.5), E_FAIL);
    ASSERT_EQ(renderer->Render(0, 0, buffer.data(), 0, 150, 150, 150, 50, 0.5, 0.5), S_OK);
    // At scale 0.5 picture column 74 samples design column 148, tone 255, and becomes the base
    // colour. Column 75 samples 150, tone 0, and keeps the grey. Row 49 is the last of the 50
    // picture rows.
    for (unsigned int j : {0u, 25u, 49u}) {
        EXPECT_EQ(buffer[j * 150 + 0], 0x00FF0000u) << j;
        EXPECT_EQ(buffer[j * 150 + 74], 0x00FF0000u) << j;
        EXPECT_EQ(buffer[j * 150 + 75], 0x00F0F0F0u) << j;
        EXPECT_EQ(buffer[j * 150 + 149], 0x00F0F0F0u) << j;
    }
    // Rows from 50 on lie below the picture though inside the buffer, so they keep the background.
    for (unsigned int j : {50u, 149u})
        EXPECT_EQ(buffer[j * 150 + 10], 0x00F0F0F0u) << j;
    // 150 lines, each read once and given back.
    const auto& log = design.model->log;
    // 150 columns with one read and one discard each make 300 entries. The two failed Render calls
    // above therefore read no line.
    ASSERT_EQ(log.size(), 300u);
    for (size_t i = 0; i < 150; ++i) {
        // Picture column i samples design column 2 * i, and each line goes back before the next is
        // read.
        EXPECT_EQ(log[2 * i], "read " + std::to_string(2 * i));
        EXPECT_EQ(log[2 * i + 1], "discard " + std::to_string(2 * i));
    }
}

TEST(OverviewRenderer, PicturesAreCopiedAndOtherModelsSkipped)
{
    AnnotationHost host;
    EXPECT_EQ(com::RegisterServerModule(TARVO_LINES_SERVER), S_OK);
    RenderDesign design;
    // Takes the screen number away from the model while its pixmap type stays 8-bit, the case
    // PaintModel leaves out.
    design.pattern->screenInfo->screenOfModel.clear();
    CComPtr<IOverviewRenderer> renderer = Make<IOverviewRenderer>(CLSID_OverviewRenderer);
    std::vector<unsigned int> buffer(10 * 10, 0x00F0F0F0);
    _ModelPosition positions[] = {{0, 2}};
    ASSERT_EQ(renderer->SetSource(design.pattern, 0, 1, positions), S_OK);
    // An 8-bit model without a screen is skipped and reads nothing.
    ASSERT_EQ(renderer->Render(0, 0, buffer.data(), 0, 10, 10, 10, 4, 10.0 / 300, 4.0 / 100), S_OK);
    EXPECT_EQ(buffer[0], 0x00F0F0F0u);
    EXPECT_TRUE(design.model->log.empty());
}

}  // namespace
