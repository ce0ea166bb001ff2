// The design file library reads a design that the pattern saved (.LYR) through the pattern's
// own layer-file reader, which the module installs when it is loaded: its screens, their
// sizes, resolutions, rows, overview and remarks come back as the pattern holds them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "Basic/APP/FileData/Pattern/tests/FilesTesting.h"
#include "Includes/ColorInfoItf.h"
#include "Includes/ColorwayItf.h"
#include "Includes/DesignInfoItf.h"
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

// A new 8-bit design of kWidth lines under the name, with a second screen of the halftone mode.
void NewDesignOfTwoScreens(IPattern* pattern, const char* name, _EHalftoneMode second)
{
    ASSERT_EQ(pattern->SetName(Bstr(name)), S_OK);
    ASSERT_EQ(pattern->NewFile(kWidth, kHeight, 0.0, DropKind_None, 4.0, 5.0, 0x00FFFFFF, HalftoneMode_256,
                               CompressMode_Expanded),
              S_OK)
        << ErrorOf(pattern);
    CComPtr<IColorInfo> colorInfo;
    ASSERT_EQ(pattern->GetColorInfo(&colorInfo), S_OK);
    CComPtr<IBaseColor> colour;
    ASSERT_EQ(CoCreateInstance(CLSID_BaseColor, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseColor,
                               reinterpret_cast<void**>(&colour)),
              S_OK);
    ASSERT_EQ(colorInfo->AddScreen(second, colour, 0, 0, TRUE, 0, -1, TRUE, FALSE), S_OK);
}

// The pattern's overview picture, n x n pixels.
std::vector<unsigned int> OverviewOf(IPattern* pattern)
{
    CComPtr<IOverview> overview;
    EXPECT_EQ(pattern->GetOverview(&overview), S_OK);
    unsigned int count = 0;
    unsigned int* pixels = nullptr;
    if (!overview || FAILED(overview->GetOverviewTRC(&count, &pixels)) || pixels == nullptr)
        return {};
    std::vector<unsigned int> copy(pixels, pixels + count);
    CoTaskMemFree(pixels);
    return copy;
}

// A saved design of two screens whose lines hold PixelAt, the second named "Zweite", with the
// remarks given; its overview as saved into *overview.
void SaveDesign(const char* name, const std::string& remarks, std::vector<unsigned int>* overview)
{
    CComPtr<IPattern> pattern = MakePattern(CLSID_PatternInAnySTA);
    ASSERT_TRUE(pattern);
    NewDesignOfTwoScreens(pattern, name, HalftoneMode_256);
    if (::testing::Test::HasFatalFailure())
        return;
    {
        CComPtr<IScreenInfoHeader> header;
        CComPtr<IScreenInfo> screens;
        USHORT count = 0;
        ASSERT_EQ(pattern->GetScreenInfoHeader(&header), S_OK);
        ASSERT_EQ(pattern->GetScreenInfo(&screens), S_OK);
        ASSERT_EQ(header->GetNrOfScreens(0, &count), S_OK);
        ASSERT_EQ(screens->SetName(static_cast<USHORT>(count - 1), Bstr("Zweite")), S_OK);
        CComPtr<IComments> comments;
        ASSERT_EQ(pattern->GetComments(&comments), S_OK);
        ASSERT_EQ(comments->SetRemarks(Bstr(remarks.c_str())), S_OK);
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
    *overview = OverviewOf(pattern);
    ASSERT_EQ(pattern->CloseFile(FALSE), S_OK);
    EndPattern(pattern);
}

TEST(DesignDocLayerFile, TheFileLibraryReadsASavedDesignsRowsBack)
{
    FilesHost host;
    // Longer than the record's text field, with a two-byte character across its end.
    const std::string remarks = std::string(1022, 'r') + "\xC3\xA4 and more";
    std::vector<unsigned int> overview;
    SaveDesign("C:\\d\\layers.lyr", remarks, &overview);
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

    // The design's remarks are the layer text, cut to whole characters; the design names no
    // raster definition.
    std::vector<char> text(2048, 'x');
    TRVFILE_GetParameter(h, 92, text.data());
    EXPECT_EQ(std::string(text.data()), remarks.substr(0, 1022));
    std::fill(text.begin(), text.end(), 'x');
    TRVFILE_GetParameter(h, 76, text.data());
    EXPECT_STREQ(text.data(), "");

    // The overview buffer holds the saved overview, the rest of it zero.
    ASSERT_FALSE(overview.empty());
    CBuffer* picture = TRVFILE_GetOverviewBuffer(h);
    ASSERT_NE(picture, nullptr);
    ASSERT_LE(overview.size() * 4, picture->GetSize());
    for (size_t i = 0; i < overview.size(); ++i)
        ASSERT_EQ(picture->GetDWord(static_cast<DWORD>(i)), overview[i]) << i;
    for (DWORD i = static_cast<DWORD>(overview.size()); i < picture->GetSize() / 4; ++i)
        ASSERT_EQ(picture->GetDWord(i), 0u) << i;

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

// The library's rows are a byte a pixel: a 12-bit screen's tones come by their top eight bits.
// Its overview buffer holds 150 x 150 pixels: a larger overview comes sampled down.
TEST(DesignDocLayerFile, TwelveBitScreensAndLargeOverviewsComeInTheLibrarysForm)
{
    struct Pixel {
        UINT stored;
        BYTE delivered;
    };
    const Pixel pixels[] = {{0, 0}, {4095, 255}, {15, 0}, {16, 1}, {2048, 128}, {1000, 62}, {0xFFFF, 255}};
    const auto at = [&](UINT x, UINT i) -> const Pixel& { return pixels[(x + i) % std::size(pixels)]; };
    FilesHost host;
    std::vector<unsigned int> overview;
    {
        CComPtr<IPattern> pattern = MakePattern(CLSID_PatternInAnySTA);
        ASSERT_TRUE(pattern);
        NewDesignOfTwoScreens(pattern, "C:\\d\\deep.lyr", HalftoneMode_4096);
        if (HasFatalFailure())
            return;
        std::vector<CComPtr<IImageModel>> models = ScreenModels(pattern);
        ASSERT_EQ(models.size(), 2u);
        int bytes = 0;
        ASSERT_EQ(models[1]->GetBytesPerPixel(&bytes), S_OK);
        ASSERT_EQ(bytes, 2);
        for (UINT x = 0; x < kWidth; ++x) {
            ILineData* line = nullptr;
            ASSERT_EQ(models[1]->ReadLines(static_cast<int>(x), 1, &line), S_OK);
            for (UINT i = 0; i < kHeight; ++i)
                line->SetPixel(i, at(x, i).stored);
            line->Release();
            ASSERT_EQ(models[1]->WriteLines(static_cast<int>(x), 1), S_OK);
        }
        models.clear();
        CComPtr<IOverview> picture;
        ASSERT_EQ(pattern->GetOverview(&picture), S_OK);
        ASSERT_EQ(picture->SetSizeAndClear(300), S_OK);
        ASSERT_EQ(pattern->SaveFile(Bstr("C:\\d\\deep.lyr")), S_OK) << ErrorOf(pattern);
        overview = OverviewOf(pattern);
        ASSERT_EQ(overview.size(), 300u * 300u);
        // Not one flat colour, so that the sampling shows.
        ASSERT_NE(std::adjacent_find(overview.begin(), overview.end(), std::not_equal_to<>()), overview.end());
        ASSERT_EQ(pattern->CloseFile(FALSE), S_OK);
        EndPattern(pattern);
    }
    HTRV h = TRVFILE_GetHandle("C:\\d\\deep.lyr");
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(TRVFILE_OpenTRVEx(h, 1, 0), 1) << TRVERROR_GetLastError();
    ASSERT_EQ(TRVFILE_GetSchablonenanzahl(h), 2);
    TRVFILE_SetSchablonenindexEx(h, 2);
    CBuffer* picture = TRVFILE_GetOverviewBuffer(h);
    ASSERT_NE(picture, nullptr);
    ASSERT_EQ(picture->GetSize(), 150u * 150u * 4u);
    for (DWORD y = 0; y < 150; ++y)
        for (DWORD x = 0; x < 150; ++x)
            ASSERT_EQ(picture->GetDWord(y * 150 + x), overview[(2 * y) * 300 + 2 * x]) << y << " " << x;
    CBuffer buffer(kHeight);
    for (UINT x = 0; x < kWidth; ++x) {
        DWORD length = 0;
        ASSERT_EQ(TRVFILE_ReadRowEx(h, x, buffer, length, 1), 1) << x;
        ASSERT_EQ(length, kHeight);
        for (UINT i = 0; i < kHeight; ++i)
            ASSERT_EQ(buffer.GetByte(i), at(x, i).delivered) << x << " " << i << " " << at(x, i).stored;
    }
    EXPECT_EQ(TRVFILE_CloseTRV(h), 1);
    TRVFILE_DeleteHandle(h);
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
