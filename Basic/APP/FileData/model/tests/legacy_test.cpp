// Lines of legacy records: tables in the record's byte order and 16-bit units most significant
// byte first, offsets from the body start, expanded lines by position, the 32-bit conversions of
// colour information types 20 and 30, and a legacy line written back in the normal form.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Basic/APP/FileData/model/LegacyPixels.h"
#include "Basic/APP/FileData/model/tests/ModelTestSupport.h"

namespace modeltest {
namespace {

constexpr uint16_t kLegacyId = 0x4200;

void AppendBE32(std::vector<uint8_t>& b, uint32_t v)
{
    for (int i = 3; i >= 0; --i) {
        b.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
}

void AppendBE16(std::vector<uint8_t>& b, uint16_t v)
{
    b.push_back(static_cast<uint8_t>(v >> 8));
    b.push_back(static_cast<uint8_t>(v));
}

class LegacyRecord : public ModelTest {
protected:
    // A package of a legacy record whose body starts at `body` of the main file; the main
    // archiver stands at `tableAt`, where LoadLineInfo reads the table.
    void Open(uint32_t lines, uint32_t length, _EPixmapType type, const std::vector<uint8_t>& main, uint64_t body,
              uint64_t tableAt, bool intel)
    {
        package = std::make_unique<TestModelContainerRoot>(lines, length, type);
        package->m_usMainId = kLegacyId;
        package->m_ui64RawBitmapPos = body;
        package->OpenFiles(main);
        package->mainFile.SetIntel(intel);
        package->mainFile.Seek(static_cast<LONGLONG>(tableAt), 0);
    }
};

void AppendU32InOrder(std::vector<uint8_t>& b, uint32_t v, bool intel)
{
    if (intel) {
        AppendU32(b, v);
    } else {
        AppendBE32(b, v);
    }
}

// The line table follows the record's byte order; the 16-bit units of the lines are most
// significant byte first in both orders.
TEST_F(LegacyRecord, CompressedSixteenBitUnitsAreMostSignificantByteFirstInBothOrders)
{
    constexpr uint32_t n = 3, h = 7;
    constexpr uint64_t body = 5;
    for (bool intel : {false, true}) {
        SCOPED_TRACE(intel ? "II" : "MM");
        std::vector<uint8_t> main(body, 0xAA);
        for (uint32_t i = 0; i < n; ++i) {
            AppendU32InOrder(main, 8 * n + 4 * i, intel);  // each line two 16-bit units
        }
        for (uint32_t i = 0; i < n; ++i) {
            AppendU32InOrder(main, 2, intel);
        }
        for (uint32_t i = 0; i < n; ++i) {
            AppendBE16(main, 0);
            AppendBE16(main, static_cast<uint16_t>(0x102 + i));
        }
        Open(n, h, PixmapType_L12Compressed, main, body, body, intel);
        CImageModel<uint16_t> model(package.get(), n, 1, 0, 0);
        model.LoadLineInfo();
        EXPECT_EQ(model.GetLineInfo(2).boLegacyForm, 1);
        for (uint32_t i = 0; i < n; ++i) {
            EXPECT_EQ(GetPixel<uint16_t>(&model, static_cast<int>(i), h - 1), 0x102 + i);
        }
        // After the record kind has become the normal one, the lines still read in their own form.
        package->m_usMainId = kModelPackageMainId;
        EXPECT_EQ(GetPixel<uint16_t>(&model, 1, 0), 0x103);
    }
}

TEST_F(LegacyRecord, ExpandedSixteenBitPixelsAreMostSignificantByteFirstInBothOrders)
{
    constexpr uint32_t n = 2, h = 3;
    constexpr uint64_t body = 3;
    for (bool intel : {false, true}) {
        SCOPED_TRACE(intel ? "II" : "MM");
        std::vector<uint8_t> main(body, 0xAA);
        for (uint32_t i = 0; i < n; ++i) {
            for (uint32_t p = 0; p < h; ++p) {
                AppendBE16(main, static_cast<uint16_t>(0x1200 + 0x10 * i + p));
            }
        }
        const uint64_t tableAt = main.size();
        for (uint32_t i = 0; i < 2 * n; ++i) {
            AppendU32InOrder(main, i < n ? 0 : h, intel);
        }
        Open(n, h, PixmapType_L12Expanded, main, body, tableAt, intel);
        CImageModel<uint16_t> model(package.get(), n, 1, 0, 0);
        model.LoadLineInfo();
        for (uint32_t i = 0; i < n; ++i) {
            for (uint32_t p = 0; p < h; ++p) {
                EXPECT_EQ(GetPixel<uint16_t>(&model, static_cast<int>(i), p), 0x1200 + 0x10 * i + p);
            }
        }
    }
}

TEST_F(LegacyRecord, ExpandedLinesLieByPositionFromTheBodyStart)
{
    constexpr uint32_t n = 4, h = 3;
    constexpr uint64_t body = 2;
    std::vector<uint8_t> main(body, 0xAA);
    for (uint32_t i = 0; i < n; ++i) {
        main.insert(main.end(), {static_cast<uint8_t>(10 * i), static_cast<uint8_t>(10 * i + 1),
                                 static_cast<uint8_t>(10 * i + 2)});
    }
    const uint64_t tableAt = main.size();
    for (uint32_t i = 0; i < 2 * n; ++i) {
        AppendU32(main, i < n ? 0 : h);  // the offsets are not used for expanded lines
    }
    Open(n, h, PixmapType_L08Expanded, main, body, tableAt, true);
    CImageModel<uint8_t> model(package.get(), 2, 1, 0, 0);
    model.LoadLineInfo();
    for (uint32_t i = 0; i < n; ++i) {
        for (uint32_t p = 0; p < h; ++p) {
            EXPECT_EQ(GetPixel<uint8_t>(&model, static_cast<int>(i), p), 10 * i + p);
        }
    }
}

class Legacy32 : public LegacyRecord {
protected:
    // Two expanded 32-bit lines of 2 pixels in an Intel record: 0x11223344 and 0x55667788.
    void SetUp() override
    {
        LegacyRecord::SetUp();
        std::vector<uint8_t> main = {0xAA};
        for (uint32_t v : {0x11223344u, 0x11223344u, 0x55667788u, 0x55667788u}) {
            AppendU32(main, v);
        }
        const uint64_t tableAt = main.size();
        for (uint32_t v : {0u, 8u, 2u, 2u}) {
            AppendU32(main, v);
        }
        Open(2, 2, PixmapType_TrCExpanded, main, 1, tableAt, true);
    }
};

TEST_F(Legacy32, Type20LinesAreShiftedRightByEightBits)
{
    CImageModel<uint32_t> model(package.get(), 1, 1, 0, 0xFFFFFF);
    model.LoadLineInfo();
    EXPECT_EQ(GetPixel<uint32_t>(&model, 0, 1), 0x00112233u);
    EXPECT_EQ(GetPixel<uint32_t>(&model, 1, 0), 0x00556677u);
}

TEST_F(Legacy32, AnUnknownColourInformationTypeFailsTheRead)
{
    package->m_sColorInfoType = 25;
    CImageModel<uint32_t> model(package.get(), 1, 1, 0, 0xFFFFFF);
    model.LoadLineInfo();
    ILineData* line = nullptr;
    EXPECT_EQ(model.ReadLines(0, 1, &line), E_FAIL);
    EXPECT_EQ(Error(), 4169);
    EXPECT_EQ(line, nullptr);
}

TEST_F(Legacy32, AWrittenLegacyLineComesBackUnconvertedInTheNormalForm)
{
    CImageModel<uint32_t> model(package.get(), 1, 1, 0, 0xFFFFFF);  // one block of one line
    model.LoadLineInfo();
    PutPixel<uint32_t>(&model, 0, 0, 0x00ABCDEF);
    EXPECT_EQ(GetPixel<uint32_t>(&model, 1, 0), 0x00556677u);  // reuses the block: line 0 is stored
    EXPECT_EQ(model.GetLineInfo(0).boLegacyForm, 0);
    EXPECT_EQ(model.GetLineInfo(0).boInTmpFile, 1);
    EXPECT_EQ(GetPixel<uint32_t>(&model, 0, 0), 0x00ABCDEFu);
    EXPECT_EQ(GetPixel<uint32_t>(&model, 0, 1), 0x00112233u);
}

TEST(LegacyPixels, XyzBytesScaleToAHundredAndChannelsClampToAByte)
{
    float xyz[3];
    XyzOfLegacyPixel(0x00FF8000, xyz);
    EXPECT_FLOAT_EQ(xyz[0], 100.0f);
    EXPECT_NEAR(xyz[1], 128.0f * 100.0f / 255.0f, 1e-4);
    EXPECT_FLOAT_EQ(xyz[2], 0.0f);
    struct Case {
        float r, g, b;
        uint32_t pixel;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const Case& c : {Case{300.0f, -5.0f, nan, 0xFF0000u}, Case{255.9f, 0.5f, 128.7f, 0xFF0080u},
                          Case{256.0f, -1.0f, 1.0f, 0xFF0001u}}) {
        const float rgb[3] = {c.r, c.g, c.b};
        EXPECT_EQ(PixelOfRgb(rgb), c.pixel) << c.r << " " << c.g << " " << c.b;
    }
}

}  // namespace
}  // namespace modeltest
