// A host's whole import of a grey TIFF into a real Pattern, as a new user's first import runs: the
// pattern lives in the pattern apartment and every call of the filter and of the host's line loop
// reaches it through ImportKit's pattern proxies across apartments.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Basic/APP/ccmbridge/CcmBridge.h"
#include "Defines/AtlExt.h"
#include "Defines/FinalDestroy.h"
#include "Includes/ColorInfoItf.h"
#include "Includes/ColorwayItf.h"
#include "Includes/ImageModelItf.h"
#include "Includes/PatternItf.h"
#include "Includes/PatternProxyItf.h"
#include "Includes/ScreenInfoItf.h"
#include "testing/fwhost/LiveObjects.h"
#include "PlugIns/Import/ImportKit/tests/PatternImportScope.h"
#include "testing/import/ImportTestHost.h"
#include "testing/import/PictureWriters.h"

namespace importkit_e2e_test {
namespace {

using namespace import_testing;

// Creates a pattern proxy and binds it to `pattern`, whose pointer travels as a plain integer
// through SetData. The checks are EXPECTs because a gtest ASSERT can only leave a function that
// returns void; a failed creation therefore comes back as an empty pointer.
CComPtr<IPatternProxy> MakeProxy(IPattern* pattern)
{
    CComPtr<IPatternProxy> proxy;
    EXPECT_EQ(CoCreateInstance(CLSID_PatternProxy, nullptr, CLSCTX_INPROC_SERVER, IID_IPatternProxy,
                               reinterpret_cast<void**>(&proxy)),
              S_OK);
    if (proxy) {
        EXPECT_EQ(proxy->SetData(reinterpret_cast<UINT_PTR>(pattern)), S_OK);
    }
    return proxy;
}

// Reads line x straight from the image model, without a proxy. A failed read gives an empty
// vector, which can never equal a 640-byte expected line, so the caller counts it as a wrong line.
std::vector<uint8_t> LineOf(IImageModel* model, int x)
{
    ILineData* line = nullptr;
    if (FAILED(model->ReadLines(x, 1, &line)) || !line)
        return {};
    std::vector<uint8_t> pixels = PixelsOf<uint8_t>(line);
    // ReadLines hands out a raw pointer, so the reference is given back by hand, and only after
    // the pixels are in the vector. DiscardLines then ends the read of the same single line.
    line->Release();
    model->DiscardLines(x, 1);
    return pixels;
}

void ImportRoseIntoANewPattern()
{
    // The host's real settings store: data directory "C:\Data\" with "sRGB.icm", and
    // "Monitor.icm" as the monitor profile.
    PatternImportScope scope;

    // The design: a new pattern with its background screen 0 only.
    CComPtr<IPattern> pattern;
    ASSERT_EQ(CoCreateInstance(CLSID_Pattern, nullptr, CLSCTX_INPROC_SERVER, IID_IPattern,
                               reinterpret_cast<void**>(&pattern)),
              S_OK);
    ASSERT_EQ(pattern->SetName(COmbraBSTR("C:\\IMPORT\\ROSE.lyr")), S_OK);
    ASSERT_EQ(
        pattern->NewFile(480, 640, 0.0, DropKind_None, 10.0, 10.0, 0xFFFFFF, HalftoneMode_0, CompressMode_Default),
        S_OK)
        << RecordOf(pattern).error;

    TiffPicture rose;
    rose.width = 640;
    rose.height = 480;
    rose.compression = 5;
    rose.rowsPerStrip = 16;
    rose.resolutionUnit = 2;
    rose.xResolution = 254;
    rose.yResolution = 254;
    // The count is multiplied as size_t. The value below depends on column, row and running index,
    // and wraps at 256, so shifted or swapped lines show up: i = 1000 is row 1, column 360, giving
    // 1080 + 5 + 1 = 1086, stored as 62.
    rose.pixels.resize(size_t{640} * 480);
    for (size_t i = 0; i < rose.pixels.size(); ++i)
        rose.pixels[i] = static_cast<uint8_t>((i % 640) * 3 + (i / 640) * 5 + i / 997);
    ASSERT_TRUE(WriteTiff(HostOf("C:\\IMPORT\\ROSE.TIF"), rose));

    {
        // The inner block bounds the lifetime of the filter, its interfaces and the line proxy:
        // they are released at its end, before the pattern is read back and ended.
        CLSID byProgId{};
        ASSERT_EQ(CLSIDFromProgID(u"ImportKit.ImportFilter", &byProgId), S_OK);
        CComPtr<IOmbraCreate> filter;
        ASSERT_EQ(CoCreateInstance(byProgId, nullptr, CLSCTX_INPROC_SERVER, IID_IOmbraCreate,
                                   reinterpret_cast<void**>(&filter)),
                  S_OK);
        ImportCreateInfo info{"C:\\IMPORT\\ROSE.TIF", false, 0, 0, 0};
        ASSERT_EQ(filter->Create(reinterpret_cast<BYTE*>(&info), sizeof(info)), S_OK);
        CComPtr<IImportFilter> inner = InnerOf(filter);
        ASSERT_TRUE(inner);
        ASSERT_EQ(inner->ReadImportHeader(), S_OK) << RecordOf(filter).text;
        // The getters' results are not checked, so the start values have to expose a getter that
        // writes nothing: zero sizes and resolutions, true colour and HalftoneMode_0 all differ
        // from what is expected below.
        unsigned int width = 0, height = 0;
        double resX = 0, resY = 0;
        _EColorMode colorMode = ColorMode_TrueColor;
        _EHalftoneMode halftone = HalftoneMode_0;
        _ECompressMode compress = CompressMode_Default;
        inner->GetWidthPixel(&width);
        inner->GetHeightPixel(&height);
        inner->GetResX(&resX);
        inner->GetResY(&resY);
        inner->GetColorMode(&colorMode);
        inner->GetCreationModeForFirstModel(&halftone, &compress);
        // Width and height are swapped against the TIFF: each of its 480 rows becomes one pattern
        // line of 640 pixels. The 254 pixels per inch become 254 / 25.4 = 10 per millimetre.
        EXPECT_EQ(width, 480u);
        EXPECT_EQ(height, 640u);
        EXPECT_NEAR(resX, 10.0, 1e-5);
        EXPECT_NEAR(resY, 10.0, 1e-5);
        EXPECT_EQ(colorMode, ColorMode_GreyShade);
        EXPECT_EQ(halftone, HalftoneMode_256);

        CComPtr<IPatternProxy> sizing = MakeProxy(pattern);
        ASSERT_EQ(sizing->SetPixel(width, height, 0.0, resX, resY), S_OK);
        sizing.Release();

        CComPtr<IImportFilterOmbra> ombra;
        ASSERT_EQ(filter->QueryInterface(IID_IImportFilterOmbra, reinterpret_cast<void**>(&ombra)), S_OK);
        ASSERT_EQ(ombra->SetPattern(pattern), S_OK);
        // SetPattern has to come first, and screen 1 must exist once this returns: the new pattern
        // had screen 0 only, and the loop below asks for lines of screen 1 at once.
        ASSERT_EQ(inner->PreImportLines(), S_OK) << RecordOf(filter).error << " " << RecordOf(filter).text;

        CComPtr<IPatternProxy> lines = MakeProxy(pattern);
        // Each line goes through read, import and write in this order. WriteLines gets only a
        // position and a count, so the imported pixels reach the pattern through the buffer that
        // ReadLines handed out. `line` lives inside the loop and is released before the next read.
        for (unsigned int x = 0; x < width; ++x) {
            CComPtr<ILineData> line;
            ASSERT_EQ(lines->ReadLines(static_cast<int>(x), 1, 1, &line), S_OK) << x;
            ASSERT_EQ(inner->ImportLine(x, line, 0, 0, 1), S_OK) << x << ": " << RecordOf(filter).text;
            ASSERT_EQ(lines->WriteLines(static_cast<int>(x), 1), S_OK) << x;
        }
        EXPECT_EQ(inner->PostImportLines(), S_OK);
        EXPECT_EQ(inner->CleanUp(), S_OK);
    }

    // Screen 1 was added with 256 shades; screen 0 is white and screen 1 black.
    CComPtr<IColorInfo> colorInfo;
    ASSERT_EQ(pattern->GetColorInfo(&colorInfo), S_OK);
    USHORT count = 0, shades = 0;
    ASSERT_EQ(colorInfo->GetNumberOfScreens(0, &count), S_OK);
    EXPECT_EQ(count, 2u);
    // This pointer and the later ones at function level are released by hand, because their
    // destructors would run only after DestroyAndFinalRelease has ended the pattern.
    colorInfo.Release();
    CComPtr<IScreenInfo> screens;
    ASSERT_EQ(pattern->GetScreenInfo(&screens), S_OK);
    ASSERT_EQ(screens->GetNrOfShades(1, &shades), S_OK);
    EXPECT_EQ(shades, 256u);
    short modelNr = -1;
    ASSERT_EQ(screens->GetImageModelPosition(1, 0, &modelNr), S_OK);
    // Keeps the cast to USHORT further down from turning a leftover -1 into 65535.
    ASSERT_GE(modelNr, 0);
    screens.Release();

    CComPtr<IColorwayColor> colors;
    ASSERT_EQ(pattern->GetColorwayColor(&colors), S_OK);
    // L = 100 with a = b = 0 is the white point, so the expected XYZ is computed with the same
    // conversion instead of being written out.
    const float lab[3] = {100.0f, 0.0f, 0.0f};
    float white[3] = {};
    LabToXYZ(lab, white);
    float xyz[3] = {-1, -1, -1};
    ASSERT_EQ(colors->GetXYZColor(0, &xyz[0], &xyz[1], &xyz[2]), S_OK);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(xyz[i], white[i], 1e-3) << i;
    // xyz still holds white from the first call, so a call that writes nothing fails here too.
    // Black is compared exactly, white only within 1e-3.
    ASSERT_EQ(colors->GetXYZColor(1, &xyz[0], &xyz[1], &xyz[2]), S_OK);
    EXPECT_EQ(std::vector<float>(xyz, xyz + 3), std::vector<float>(3, 0.0f));
    colors.Release();
    USHORT opacity = 0;
    ASSERT_EQ(pattern->GetBlendOpacity(&opacity), S_OK);
    EXPECT_EQ(opacity, 10u);

    // Every line of screen 1's model holds the ink of its TIFF row.
    {
        CComPtr<IImageModelContainer> container;
        ASSERT_EQ(pattern->GetImageModelContainer(0, &container), S_OK);
        CComPtr<IImageModel> model;
        ASSERT_EQ(container->GetImageModel(&model, static_cast<USHORT>(modelNr)), S_OK);
        int wrong = 0;
        for (int x = 0; x < 480; ++x) {
            std::vector<uint8_t> expected(640);
            for (int y = 0; y < 640; ++y)
                expected[y] = static_cast<uint8_t>(255 - rose.pixels[size_t(x) * 640 + y]);
            const std::vector<uint8_t> got = LineOf(model, x);
            // `wrong` counts every differing line, but only the first three are reported one by
            // one; the check after the loop shows the total.
            if (got != expected && ++wrong <= 3)
                ADD_FAILURE() << "line " << x << " differs";
        }
        EXPECT_EQ(wrong, 0);
    }

    try {
        // The exception arrives as a pointer and has to be disposed of with Delete. In that case
        // the reference is dropped by hand, so that the checks after it still run.
        DestroyAndFinalRelease(pattern);
    } catch (COmbraException* e) {
        ADD_FAILURE() << "ending the pattern failed with error " << e->GetError();
        e->Delete();
        pattern.Release();
    }
    EXPECT_EQ(ImportKitCanUnloadNow(), S_OK);
}

TEST(ImportIntoAPattern, AGreyTiffFillsANewScreenOfARealPatternLineByLine)
{
    // The process's framework host keeps its own test objects; none of the import's may stay.
    ImportHostEnvironment::Host();
    const int hostObjects = FwLiveObjects();
    // The import is a function of its own so that its locals, the scope among them, are gone
    // before objects are counted. A failed ASSERT in it leaves only that function, so the count is
    // still made.
    ImportRoseIntoANewPattern();
    EXPECT_EQ(LiveObjectsSettledAt(hostObjects) - hostObjects, 0);
}

}  // namespace
}  // namespace importkit_e2e_test
