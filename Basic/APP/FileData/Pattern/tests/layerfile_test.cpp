// The design file library reads a design that the pattern saved (.LYR) through the pattern's
// own layer-file reader, which the module installs when it is loaded: its screens, their
// sizes, resolutions and rows come back as the pattern holds them.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Basic/APP/FileData/Pattern/tests/FilesTesting.h"
#include "Includes/ColorInfoItf.h"
#include "Includes/ColorwayItf.h"
#include "Includes/ImageModelItf.h"
#include "Includes/ScreenInfoItf.h"
#include "Station/TrvFle32/TrvFle32.h"
#include "Station/trverr32/Trverr32.h"

using namespace filestest;

namespace {

constexpr UINT kWidth = 40;   // lines of the design: the layer file's rows
constexpr UINT kHeight = 30;  // pixels of a line

BYTE PixelAt(size_t screen, UINT line, UINT pixel)
{
    return static_cast<BYTE>((screen * 90 + line * 7 + pixel * 3 + 1) & 0xFF);
}

// The image models of the pattern's screens in package 0, in screen order.
std::vector<CComPtr<IImageModel>> ScreenModels(IPattern* pattern)
{
    std::vector<CComPtr<IImageModel>> models;
    CComPtr<IScreenInfoHeader> header;
    CComPtr<IScreenInfo> screens;
    CComPtr<IImageModelContainer> container;
    USHORT count = 0;
    EXPECT_EQ(pattern->GetScreenInfoHeader(&header), S_OK);
    EXPECT_EQ(pattern->GetScreenInfo(&screens), S_OK);
    EXPECT_EQ(pattern->GetImageModelContainer(0, &container), S_OK);
    if (!header || !screens || !container || header->GetNrOfScreens(0, &count) != S_OK)
        return models;
    for (USHORT i = 0; i < count; ++i) {
        short position = -1;
        if (screens->GetImageModelPosition(i, 0, &position) != S_OK || position < 0)
            continue;
        CComPtr<IImageModel> model;
        EXPECT_EQ(container->GetImageModel(&model, static_cast<USHORT>(position)), S_OK);
        models.push_back(model);
    }
    return models;
}

// A saved design of two screens whose lines hold PixelAt, the second named "Zweite".
void SaveDesign(const char* name)
{
    CComPtr<IPattern> pattern = MakePattern(CLSID_PatternInAnySTA);
    ASSERT_TRUE(pattern);
    ASSERT_EQ(pattern->SetName(Bstr(name)), S_OK);
    ASSERT_EQ(pattern->NewFile(kWidth, kHeight, 0.0, DropKind_None, 4.0, 5.0, 0x00FFFFFF, HalftoneMode_256,
                               CompressMode_Expanded),
              S_OK)
        << ErrorOf(pattern);
    {
        CComPtr<IColorInfo> colorInfo;
        ASSERT_EQ(pattern->GetColorInfo(&colorInfo), S_OK);
        CComPtr<IBaseColor> colour;
        ASSERT_EQ(CoCreateInstance(CLSID_BaseColor, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseColor,
                                   reinterpret_cast<void**>(&colour)),
                  S_OK);
        ASSERT_EQ(colorInfo->AddScreen(HalftoneMode_256, colour, 0, 0, TRUE, 0, -1, TRUE, FALSE), S_OK);
        CComPtr<IScreenInfoHeader> header;
        CComPtr<IScreenInfo> screens;
        USHORT count = 0;
        ASSERT_EQ(pattern->GetScreenInfoHeader(&header), S_OK);
        ASSERT_EQ(pattern->GetScreenInfo(&screens), S_OK);
        ASSERT_EQ(header->GetNrOfScreens(0, &count), S_OK);
        ASSERT_EQ(screens->SetName(static_cast<USHORT>(count - 1), Bstr("Zweite")), S_OK);
    }
    std::vector<CComPtr<IImageModel>> models = ScreenModels(pattern);
    ASSERT_EQ(models.size(), 2u);
    for (size_t s = 0; s < models.size(); ++s) {
        for (UINT x = 0; x < kWidth; ++x) {
            ILineData* line = nullptr;
            ASSERT_EQ(models[s]->ReadLines(static_cast<int>(x), 1, &line), S_OK);
            for (UINT i = 0; i < kHeight; ++i)
                line->SetPixel(i, PixelAt(s, x, i));
            line->Release();
            ASSERT_EQ(models[s]->WriteLines(static_cast<int>(x), 1), S_OK);
        }
    }
    models.clear();
    ASSERT_EQ(pattern->SaveFile(Bstr(name)), S_OK) << ErrorOf(pattern);
    ASSERT_EQ(pattern->CloseFile(FALSE), S_OK);
    EndPattern(pattern);
}

TEST(DesignDocLayerFile, TheFileLibraryReadsASavedDesignsRowsBack)
{
    FilesHost host;
    SaveDesign("C:\\d\\layers.lyr");
    if (HasFatalFailure())
        return;
    const std::vector<uint8_t> saved = Bytes("C:\\d\\layers.lyr").value_or(std::vector<uint8_t>{});

    HTRV h = TRVFILE_GetHandle("C:\\d\\layers.lyr");
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(TRVFILE_OpenTRVEx(h, 1, 0), 1) << TRVERROR_GetLastError();
    ASSERT_EQ(TRVFILE_GetSchablonenanzahl(h), 2);
    EXPECT_STREQ(TRVFILE_GetScreenName(h, 2), "Zweite");
    DWORD rows = 0, pixels = 0;
    double resX = 0, resY = 0;
    TRVFILE_GetParameter(h, 2, rows);
    TRVFILE_GetParameter(h, 3, pixels);
    TRVFILE_GetParameter(h, 5, resX);
    TRVFILE_GetParameter(h, 6, resY);
    EXPECT_EQ(rows, kWidth);
    EXPECT_EQ(pixels, kHeight);
    EXPECT_DOUBLE_EQ(resX, 4.0);
    EXPECT_DOUBLE_EQ(resY, 5.0);

    CBuffer buffer(kHeight + 16);
    for (size_t s = 0; s < 2; ++s) {
        TRVFILE_SetSchablonenindexEx(h, 1u << s);
        EXPECT_EQ(TRVFILE_GetSchablonenindexEx(h), 1u << s);
        for (UINT x = 0; x < kWidth; ++x) {
            buffer.Fill(kHeight + 16, 0x77);
            DWORD length = 0;
            ASSERT_EQ(TRVFILE_ReadRowEx(h, x, buffer, length, 1), 1) << s << " " << x;
            ASSERT_EQ(length, kHeight);
            for (UINT i = 0; i < kHeight; ++i)
                ASSERT_EQ(buffer.GetByte(i), PixelAt(s, x, i)) << s << " " << x << " " << i;
            EXPECT_EQ(buffer.GetByte(kHeight), 0x77);  // nothing beyond the row
        }
    }
    // Past the last row.
    DWORD length = 0;
    EXPECT_EQ(TRVFILE_ReadRowEx(h, kWidth, buffer, length, 1), 0);
    EXPECT_EQ(TRVFILE_CloseTRV(h), 1);
    TRVFILE_DeleteHandle(h);

    // Reading wrote nothing, and left no companion beside the design.
    EXPECT_EQ(Bytes("C:\\d\\layers.lyr").value_or(std::vector<uint8_t>{}), saved);
    EXPECT_FALSE(Exists("C:\\d\\layers.lyr.tmp"));
    EXPECT_FALSE(Exists("C:\\d\\layers.lyr.tag"));
}

TEST(DesignDocLayerFile, AFileThatIsNoDesignIsRefused)
{
    FilesHost host;
    // The module is loaded (and its reader installed) by the first pattern a host makes.
    CComPtr<IPattern> pattern = MakePattern(CLSID_PatternInAnySTA);
    ASSERT_TRUE(pattern);
    EndPattern(pattern);
    for (const char* name : {"C:\\d\\missing.lyr", "C:\\d\\junk.lyr"}) {
        if (std::strstr(name, "junk")) {
            std::filesystem::create_directories(std::filesystem::path(HostPath(name)).parent_path());
            std::ofstream(HostPath(name), std::ios::binary) << "not a design at all";
        }
        HTRV h = TRVFILE_GetHandle(name);
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(TRVFILE_OpenTRV(h, 1), 0) << name;
        EXPECT_EQ(TRVERROR_GetLastError(), 1020u) << name;
        TRVFILE_DeleteHandle(h);
    }
    EXPECT_EQ(Bytes("C:\\d\\junk.lyr").value_or(std::vector<uint8_t>{}).size(), 19u);
}

}  // namespace
