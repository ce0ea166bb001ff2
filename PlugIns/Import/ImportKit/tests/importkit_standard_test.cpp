// The standard picture filter over test-written pictures: the geometry and colour mode of the
// header, the pixels of each kind of picture with and without byInvert, and the refusal of
// malformed pictures before the pattern proxy sees any call.
#include <gtest/gtest.h>

#include <lcms2.h>
#include <tiffio.h>

#include <cmath>
#include <cctype>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "Basic/APP/ccmbridge/CcmBridge.h"
#include "testing/colour/ProfileFinder.h"
#include "testing/import/ImportTestHost.h"
#include "testing/import/CoderPictureWriters.h"
#include "testing/import/PictureWriters.h"
#include "testing/trvfle32/PictureWriters.h"

namespace {

using namespace import_testing;

// What one header reading gave. The starting values are ones the tests do not expect from a
// working filter: E_UNEXPECTED stays when there was no filter to ask, and `combine` is expected to
// be 0 or 1, so -1 shows a call that left it alone.
struct Header {
    HRESULT hr = E_UNEXPECTED;
    unsigned int width = 0;
    unsigned int height = 0;
    double resX = 0;
    double resY = 0;
    _EColorMode mode = ColorMode_None;
    _EHalftoneMode halftone = HalftoneMode_0;
    char combine = -1;
    Record record;
};

// Makes a filter for the host's path `name` and runs only the header step. The getters are called
// even after a failed ReadImportHeader and their results are not checked, so a test looks at `hr`
// before it relies on the rest.
Header ReadHeader(const std::string& name, uint8_t rotate = 0)
{
    Header header;
    CComPtr<IOmbraCreate> filter = MakeImportFilter(name, rotate);
    CComPtr<IImportFilter> inner = InnerOf(filter);
    if (!inner)
        return header;
    header.hr = inner->ReadImportHeader();
    inner->GetWidthPixel(&header.width);
    inner->GetHeightPixel(&header.height);
    inner->GetResX(&header.resX);
    inner->GetResY(&header.resY);
    inner->GetColorMode(&header.mode);
    _ECompressMode compress = CompressMode_Default;
    inner->GetCreationModeForFirstModel(&header.halftone, &compress);
    inner->SupportCombineFiles(&header.combine);
    header.record = RecordOf(filter);
    return header;
}

// The host's sequence over the fake proxy; the lines of 1 or 4 bytes a pixel, or the failure.
struct Imported {
    HRESULT hr = E_UNEXPECTED;
    std::string step;
    Record record;
    // Indexed by line number. When ImportLine fails there are still as many entries as the width,
    // and the lines not yet delivered are empty.
    std::vector<std::vector<uint32_t>> lines;
};

// Lines are asked for in order, or with `step` coprime to the width in the order 0, step,
// 2 step, ... modulo the width; they come back in line order.
Imported Import(ImportScope& scope, const std::string& name, uint8_t rotate = 0, uint8_t invert = 0,
                unsigned int step = 1)
{
    Imported result;
    CComPtr<IOmbraCreate> filter = MakeImportFilter(name, rotate, invert);
    CComPtr<IImportFilter> inner = InnerOf(filter);
    CComPtr<IImportFilterOmbra> ombra;
    filter->QueryInterface(IID_IImportFilterOmbra, reinterpret_cast<void**>(&ombra));
    if (!inner || !ombra)
        return result;
    // Notes where the sequence stopped and returns a copy of the result. Its `step` is the name of
    // the call and hides the outer `step`, the stride between lines.
    auto fail = [&](const char* step, HRESULT hr) {
        result.hr = hr;
        result.step = step;
        result.record = RecordOf(filter);
        return result;
    };
    HRESULT hr = inner->ReadImportHeader();
    if (FAILED(hr))
        return fail("ReadImportHeader", hr);
    unsigned int width = 0;
    unsigned int height = 0;
    _EColorMode mode = ColorMode_None;
    inner->GetWidthPixel(&width);
    inner->GetHeightPixel(&height);
    inner->GetColorMode(&mode);
    const bool grey = mode == ColorMode_GreyShade || mode == ColorMode_BiLevel;
    scope.proxy->calls.clear();
    // The filter is given its pattern only after the header has been read. The reference the fake
    // proxy holds in `pattern` is dropped again at once.
    ombra->SetPattern(reinterpret_cast<IPattern*>(scope.registrar->GetUnknown()));
    scope.proxy->pattern.Release();
    // Setting the pattern may itself leave calls in the list. Clearing them here makes the list
    // start at PreImportLines, so a test can index the calls by position and can tell that a
    // failed PreImportLines made none.
    scope.proxy->calls.clear();
    hr = inner->PreImportLines();
    if (FAILED(hr))
        return fail("PreImportLines", hr);
    result.lines.resize(width);
    for (unsigned int k = 0; k < width; ++k) {
        // A stride with no common factor with the width visits each line once: with width 37 and
        // step 7 the order is 0, 7, ... 35, 5, 12. A common factor would repeat some lines and
        // leave others empty. The product is formed in 64 bits so that it cannot wrap before the
        // modulo.
        const unsigned int x = static_cast<unsigned int>(uint64_t{k} * step % width);
        CComPtr<ILineData> line = MakeLine(grey ? 1 : 4, height);
        hr = inner->ImportLine(x, line, 0, 0, 1);
        if (FAILED(hr))
            return fail("ImportLine", hr);
        std::vector<uint32_t> pixels;
        if (grey) {
            for (uint8_t v : PixelsOf<uint8_t>(line))
                pixels.push_back(v);
        } else {
            pixels = PixelsOf<uint32_t>(line);
        }
        result.lines[x] = pixels;
    }
    hr = inner->PostImportLines();
    if (FAILED(hr))
        return fail("PostImportLines", hr);
    // CleanUp runs only when all the lines came. Its failure shows in `hr` alone; `step` stays
    // empty.
    result.hr = inner->CleanUp();
    return result;
}

// Sets the value of a one-value SHORT or LONG entry of the first directory of a little-endian TIFF.
bool SetTiffTag(const std::filesystem::path& path, uint16_t tag, uint32_t value)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    if (bytes.size() < 8)
        return false;
    auto u16 = [&](size_t at) { return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8); };
    // Bytes 4 to 7 of the TIFF header hold the offset of the first directory, low byte first. The
    // highest byte is widened before its shift, as a value of 0x80 or more would not fit an int.
    const size_t ifd = bytes[4] | bytes[5] << 8 | bytes[6] << 16 | static_cast<size_t>(bytes[7]) << 24;
    if (ifd + 2 > bytes.size())
        return false;
    const uint16_t entries = u16(ifd);
    for (uint16_t i = 0; i < entries; ++i) {
        // The directory is a 2-byte count followed by 12-byte entries: tag, type, count and value
        // at offsets 0, 2, 4 and 8. With the directory at 8, the second entry starts at 8 + 2 + 12
        // = 22.
        const size_t at = ifd + 2 + size_t{i} * 12;
        // The range test must come first, because u16 reads at that place without a check of its
        // own.
        if (at + 12 > bytes.size() || u16(at) != tag)
            continue;
        // The type becomes LONG whatever it was, so that values over 65535 fit: 100000 is stored
        // as A0 86 01 00. The count is kept, which is why the entry must have one value; with
        // more, these bytes could be an offset to them.
        bytes[at + 2] = 4;  // LONG
        bytes[at + 3] = 0;
        for (int b = 0; b < 4; ++b)
            bytes[at + 8 + b] = static_cast<uint8_t>(value >> (8 * b));
        return WriteBytes(path, bytes);
    }
    return false;
}

// A grey picture with a known value at each place: pixel i is i * 7 + 3 modulo 256, so pixels 0, 1
// and 37 are 3, 10 and 6. As 7 is odd, 256 pixels in a row are all different, and a shift by one
// pixel shows. Photometric is left at the default of TiffPicture; the tests expect 255 - value
// from it.
TiffPicture Grey8(uint32_t width, uint32_t height)
{
    TiffPicture p;
    p.width = width;
    p.height = height;
    p.pixels.resize(size_t{width} * height);
    for (size_t i = 0; i < p.pixels.size(); ++i)
        p.pixels[i] = static_cast<uint8_t>(i * 7 + 3);
    return p;
}

// ---- geometry ---------------------------------------------------------------------------------

TEST(ImportStandardGeometry, TiffResolutionsAndSizes)
{
    // An unturned TIFF is delivered row by row, so its 300 x 200 pixels become width 200 and
    // height 300, and resX comes from the file's y resolution. Turning swaps both pairs back.
    ImportScope scope;
    struct Case {
        const char* name;
        int unit;
        float x, y;
        uint8_t rotate;
        unsigned int width, height;
        double resX, resY;
    };
    // Resolutions are per millimetre: 300 per inch / 25.4 = 11.811024 and 100 per centimetre / 10
    // = 10. 6000 per inch would be about 236 and is held at 100. The last case has no usable unit
    // and gets the 12.5 of the scope's settings store.
    const Case cases[] = {
        {"inch", 2, 600, 300, 0, 200, 300, 11.811024, 23.622048},
        {"inch turned", 2, 600, 300, 1, 300, 200, 23.622048, 11.811024},
        {"limited above", 2, 6000, 6000, 0, 200, 300, 100, 100},
        {"centimetre", 3, 100, 100, 0, 200, 300, 10, 10},
        {"none", 1, 1, 1, 0, 200, 300, 72, 72},
        {"no unit", -1, 0, 0, 0, 200, 300, 12.5, 12.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TiffPicture p = Grey8(300, 200);
        p.resolutionUnit = c.unit;
        p.xResolution = c.x;
        p.yResolution = c.y;
        ASSERT_TRUE(WriteTiff(HostOf("C:\\P\\geo.tif"), p));
        const Header h = ReadHeader("C:\\P\\geo.tif", c.rotate);
        ASSERT_EQ(h.hr, S_OK) << h.record.text;
        EXPECT_EQ(h.width, c.width);
        EXPECT_EQ(h.height, c.height);
        EXPECT_NEAR(h.resX, c.resX, 1e-6);
        EXPECT_NEAR(h.resY, c.resY, 1e-6);
        EXPECT_EQ(h.mode, ColorMode_GreyShade);
        EXPECT_EQ(h.halftone, HalftoneMode_256);
        EXPECT_EQ(h.combine, 1);
    }
}

TEST(ImportStandardGeometry, JpegPngAndGifResolutions)
{
    ImportScope scope;
    std::vector<uint8_t> rgb(size_t{8} * 4 * 3, 128);
    // Density unit 1 is dots per inch in JFIF and unit 0 gives no unit, only an aspect ratio. A
    // bitmap format is delivered column by column, so width, height, resX and resY keep the file's
    // own x and y, unlike an unturned TIFF.
    ASSERT_TRUE(WriteJpeg(HostOf("C:\\P\\dpi.jpg"), 8, 4, 3, rgb, 1, 300, 150));
    ASSERT_TRUE(WriteJpeg(HostOf("C:\\P\\none.jpg"), 8, 4, 3, rgb, 0, 1, 1));
    ASSERT_TRUE(WritePng(HostOf("C:\\P\\grey.png"), 8, 4, 0, 8, std::vector<uint8_t>(32, 9)));
    ASSERT_TRUE(WriteGif(HostOf("C:\\P\\pal.gif"), 8, 4, {0, 0, 0, 255, 255, 255}, {std::vector<uint8_t>(32, 1)}));

    Header h = ReadHeader("C:\\P\\dpi.jpg");
    ASSERT_EQ(h.hr, S_OK) << h.record.text;
    EXPECT_EQ(h.width, 8u);
    EXPECT_EQ(h.height, 4u);
    EXPECT_NEAR(h.resX, 11.811024, 1e-6);
    EXPECT_NEAR(h.resY, 5.905512, 1e-6);
    EXPECT_EQ(h.mode, ColorMode_TrueColor);
    EXPECT_EQ(h.combine, 0);
    h = ReadHeader("C:\\P\\none.jpg");
    EXPECT_EQ(h.resX, 12.5);
    EXPECT_EQ(h.resY, 12.5);

    h = ReadHeader("C:\\P\\grey.png");
    ASSERT_EQ(h.hr, S_OK) << h.record.text;
    EXPECT_EQ(h.resX, 12.5);
    EXPECT_EQ(h.mode, ColorMode_GreyShade);
    EXPECT_EQ(h.combine, 0);
    // The fallback resolution is a setting, and a filter made after the change takes the new one.
    // The 150 lies above the 100 at which the TIFF case is held.
    ASSERT_EQ(scope.Store().settings->SetImportRes(150), S_OK);
    h = ReadHeader("C:\\P\\grey.png");
    EXPECT_EQ(h.resX, 150);  // not limited for the bitmap formats
    h = ReadHeader("C:\\P\\pal.gif");
    ASSERT_EQ(h.hr, S_OK) << h.record.text;
    EXPECT_EQ(h.mode, ColorMode_TrueColor);
    EXPECT_EQ(h.combine, 0);
    EXPECT_EQ(h.width, 8u);
}

TEST(ImportStandardGeometry, WithoutASettingsStoreTheBuiltInResolutionHolds)
{
    // No settings store in this scope: the fallback is then 10, not the 12.5 of the tests above.
    ImportScope scope(false);
    ASSERT_TRUE(WriteTiff(HostOf("C:\\P\\geo.tif"), Grey8(3, 2)));
    // The data directory falls back to "C:\", which holds no "sRGB.icm": grey pictures do not
    // need it without a transform.
    const Header h = ReadHeader("C:\\P\\geo.tif");
    ASSERT_EQ(h.hr, S_OK) << h.record.text;
    EXPECT_EQ(h.resX, 10.0);
    EXPECT_EQ(h.resY, 10.0);
}

// ---- pixels -----------------------------------------------------------------------------------

std::vector<uint32_t> FirstLine(ImportScope& scope, const TiffPicture& picture, uint8_t invert, uint8_t rotate = 0)
{
    // EXPECT rather than ASSERT, because ASSERT can only leave a function that returns void. A
    // failed import is therefore reported and an empty line may follow, which then fails the
    // caller's comparison too.
    EXPECT_TRUE(WriteTiff(HostOf("C:\\P\\pix.tif"), picture));
    Imported imported = Import(scope, "C:\\P\\pix.tif", rotate, invert);
    EXPECT_EQ(imported.hr, S_OK) << imported.step << ": " << imported.record.error << " " << imported.record.text;
    return imported.lines.empty() ? std::vector<uint32_t>() : imported.lines[0];
}

// One imported line is one row of the TIFF, and its values are ink: 0xFF is full ink. A
// min-is-white sample already counts ink and keeps its value; a min-is-black one is turned over,
// 10 to 245. byInvert turns the result over once more, so the two expectations of each case add up
// to 255.
TEST(ImportStandardPixels, GreyAndBilevelTiffRows)
{
    ImportScope scope;
    struct Case {
        const char* name;
        uint16_t bits;
        uint16_t photometric;
        uint32_t width;
        std::vector<uint8_t> row;
        std::vector<uint32_t> plain;
        std::vector<uint32_t> inverted;
    };
    // Copied in the machine's own byte order, so the 16-bit value is 0x8040 on either kind of
    // machine and the expected 0x80 is its high byte. Two hand-written bytes would tie the test to
    // one order.
    uint16_t sample = 0x8040;
    std::vector<uint8_t> sixteen(2);
    std::memcpy(sixteen.data(), &sample, 2);
    // Fewer than 8 bits are spread over the full range: 4 bits times 17 (3 gives 0x33), 2 bits
    // times 85 (2 gives 0xAA), 1 bit times 255. The left pixel sits in the highest bits of its
    // byte.
    const Case cases[] = {
        {"bilevel min-is-white", 1, 0, 3, {0xA0}, {0xFF, 0x00, 0xFF}, {0x00, 0xFF, 0x00}},
        {"bilevel min-is-black", 1, 1, 3, {0xA0}, {0x00, 0xFF, 0x00}, {0xFF, 0x00, 0xFF}},
        {"grey min-is-white", 8, 0, 2, {10, 200}, {10, 200}, {245, 55}},
        {"grey min-is-black", 8, 1, 2, {10, 200}, {245, 55}, {10, 200}},
        {"16 bits", 16, 0, 1, sixteen, {0x80}, {0x7F}},
        {"4 bits", 4, 0, 2, {0x3C}, {0x33, 0xCC}, {0xCC, 0x33}},
        {"2 bits", 2, 0, 4, {0x1B}, {0x00, 0x55, 0xAA, 0xFF}, {0xFF, 0xAA, 0x55, 0x00}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TiffPicture p;
        p.width = c.width;
        p.height = 1;
        p.bitsPerSample = c.bits;
        p.photometric = c.photometric;
        p.pixels = c.row;
        EXPECT_EQ(FirstLine(scope, p, 0), c.plain);
        EXPECT_EQ(FirstLine(scope, p, 1), c.inverted);
    }
}

TEST(ImportStandardPixels, PaletteCmykAndRgbTiffRows)
{
    ImportScope scope;
    TiffPicture palette;
    palette.width = 2;
    palette.height = 1;
    palette.photometric = 3;
    palette.red.assign(256, 0);
    palette.green.assign(256, 0);
    palette.blue.assign(256, 0);
    // Colour map entries have 16 bits and come out as their high byte: 65535 gives 0xFF and 32896,
    // which is 0x8080, gives 0x80. A colour pixel is red << 16 | green << 8 | blue, here 0xFF8000.
    palette.red[1] = 65535;
    palette.green[1] = 32896;
    palette.pixels = {1, 0};
    EXPECT_EQ(FirstLine(scope, palette, 0), (std::vector<uint32_t>{0xFF8000, 0}));
    // Entries below 256 are taken as they are.
    palette.red[1] = 200;
    palette.green[1] = 100;
    EXPECT_EQ(FirstLine(scope, palette, 0), (std::vector<uint32_t>{200u << 16 | 100u << 8, 0}));

    TiffPicture cmyk;
    cmyk.width = 1;
    cmyk.height = 1;
    cmyk.photometric = 5;
    cmyk.samplesPerPixel = 4;
    // Each channel is 255 less its ink and less the black: red 255 - 10 - 40 = 205, green 195,
    // blue 185.
    cmyk.pixels = {10, 20, 30, 40};
    // Monitor and input sRGB: the conversion keeps the values within 1.
    const std::vector<uint32_t> line = FirstLine(scope, cmyk, 0);
    ASSERT_EQ(line.size(), 1u);
    EXPECT_NEAR(static_cast<int>(line[0] >> 16 & 0xFF), 205, 1);
    EXPECT_NEAR(static_cast<int>(line[0] >> 8 & 0xFF), 195, 1);
    EXPECT_NEAR(static_cast<int>(line[0] & 0xFF), 185, 1);
    // With byInvert the pixel turns grey: 255 less the blue byte, repeated in all three channels
    // by the multiplication, so 185 gives 70 = 0x46 and 0x464646. It is worked out from the plain
    // line because the blue byte may be off by 1.
    EXPECT_EQ(FirstLine(scope, cmyk, 1), (std::vector<uint32_t>{(255 - (line[0] & 0xFF)) * 0x010101u}));
}

// The monitor profile is set to one that differs from sRGB, so a skipped conversion shows. The
// expected pixels come from lcms2 with the same two profiles, not from fixed numbers, which would
// depend on the installed profile.
TEST(ImportStandardPixels, RgbGoesThroughTheMonitorProfileInTheLinesOrder)
{
    ImportScope scope;
    std::string why;
    const std::string adobe = colour_testing::FindDebianProfile(colour_testing::DebianProfile::ColordAdobeRgb, why);
    ASSERT_FALSE(adobe.empty()) << why;
    // The setting holds a bare file name, so the profile has to lie in the system colour folder;
    // overwriting lets the test run again over a folder that has it.
    std::filesystem::copy_file(adobe, colour_testing::SystemColourFolder() / "Adobe.icm",
                               std::filesystem::copy_options::overwrite_existing);
    ASSERT_EQ(scope.Store().SetText(&IGeneralSettings::SetMonitorProfileString, "Adobe.icm"), S_OK);
    TiffPicture rgb;
    rgb.width = 3;
    rgb.height = 1;
    rgb.photometric = 2;
    rgb.samplesPerPixel = 3;
    // Each pixel has a different strong channel, so swapped channels or swapped pixels cannot give
    // the same values.
    rgb.pixels = {200, 30, 10, 10, 200, 30, 30, 10, 200};
    const std::vector<uint32_t> line = FirstLine(scope, rgb, 0);
    ASSERT_EQ(line.size(), 3u);

    // The same pixels through lcms2 itself, in B, G, R, fourth order.
    cmsHPROFILE in = cmsCreate_sRGBProfile();
    cmsHPROFILE out = cmsOpenProfileFromFile(adobe.c_str(), "r");
    ASSERT_TRUE(out);
    cmsHTRANSFORM transform = cmsCreateTransform(in, TYPE_BGRA_8, out, TYPE_BGRA_8, INTENT_PERCEPTUAL, 0);
    uint8_t pixels[12] = {10, 30, 200, 0, 30, 200, 10, 0, 200, 10, 30, 0};
    uint8_t expected[12] = {};
    cmsDoTransform(transform, pixels, expected, 3);
    cmsDeleteTransform(transform);
    cmsCloseProfile(in);
    cmsCloseProfile(out);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(static_cast<int>(line[i] & 0xFF), expected[i * 4], 1);
        EXPECT_NEAR(static_cast<int>(line[i] >> 8 & 0xFF), expected[i * 4 + 1], 1);
        EXPECT_NEAR(static_cast<int>(line[i] >> 16 & 0xFF), expected[i * 4 + 2], 1);
    }
}

// The rows are 1 2, 3 4 and 5 6. Turned, the picture gives one line for each column, and column 0
// read from the bottom is 5, 3, 1.
TEST(ImportStandardPixels, TurnedTiffLinesAreColumnsBottomToTop)
{
    ImportScope scope;
    TiffPicture p;
    p.width = 2;
    p.height = 3;
    p.photometric = 0;  // ink as stored
    p.pixels = {1, 2, 3, 4, 5, 6};
    EXPECT_TRUE(WriteTiff(HostOf("C:\\P\\turn.tif"), p));
    Imported imported = Import(scope, "C:\\P\\turn.tif", 1, 0);
    ASSERT_EQ(imported.hr, S_OK) << imported.step << ": " << imported.record.text;
    ASSERT_EQ(imported.lines.size(), 2u);
    EXPECT_EQ(imported.lines[0], (std::vector<uint32_t>{5, 3, 1}));
    EXPECT_EQ(imported.lines[1], (std::vector<uint32_t>{6, 4, 2}));
    // A turned bilevel picture gives the same ink as its rows.
    TiffPicture bilevel;
    bilevel.width = 3;
    bilevel.height = 1;
    bilevel.bitsPerSample = 1;
    bilevel.photometric = 0;
    bilevel.pixels = {0xA0};
    EXPECT_TRUE(WriteTiff(HostOf("C:\\P\\turn.tif"), bilevel));
    imported = Import(scope, "C:\\P\\turn.tif", 1, 0);
    ASSERT_EQ(imported.hr, S_OK) << imported.record.text;
    ASSERT_EQ(imported.lines.size(), 3u);
    EXPECT_EQ(imported.lines[0], (std::vector<uint32_t>{0xFF}));
    EXPECT_EQ(imported.lines[1], (std::vector<uint32_t>{0x00}));
}

// Pictures of sizes that are no multiple of the bitmap's strips and tiles: a turned TIFF's line x
// is column x of the row path's lines read bottom to top, a grey PNG's line is 255 - its column
// read bottom to top, and lines asked for out of order are the same lines.
TEST(ImportStandardPixels, TurnedAndBitmapColumnsOfEverySize)
{
    // The row path is checked against fixed values by the tests above, so here it serves as the
    // measure for the turned path.
    ImportScope scope;
    struct Case {
        const char* name;
        uint32_t width, height;
        uint16_t bits, samples, photometric;
    };
    // The widths share no factor with 7, so the stride of 7 below reaches all lines; a new case
    // has to keep to that.
    const Case tiffs[] = {
        {"grey min-is-black", 37, 53, 8, 1, 1}, {"grey min-is-white", 16, 67, 8, 1, 0},
        {"grey 4 bits", 22, 35, 4, 1, 1},       {"rgb", 37, 53, 8, 3, 2},
        {"bilevel", 45, 19, 1, 1, 0},
    };
    for (const Case& c : tiffs) {
        SCOPED_TRACE(c.name);
        TiffPicture p;
        p.width = c.width;
        p.height = c.height;
        p.bitsPerSample = c.bits;
        p.samplesPerPixel = c.samples;
        p.photometric = c.photometric;
        p.rowsPerStrip = 7;
        // Rows are padded to whole bytes: 45 pixels of 1 bit take (45 + 7) / 8 = 6 bytes, 22 of 4
        // bits take 11.
        p.pixels.resize((size_t{c.width} * c.bits * c.samples + 7) / 8 * c.height);
        // The term i / 11 drifts slowly, so the pattern does not simply repeat after 256 bytes and
        // distant rows differ.
        for (size_t i = 0; i < p.pixels.size(); ++i)
            p.pixels[i] = static_cast<uint8_t>(i * 37 + i / 11);
        ASSERT_TRUE(WriteTiff(HostOf("C:\\P\\odd.tif"), p));
        for (const uint8_t invert : {0, 1}) {
            const Imported rows = Import(scope, "C:\\P\\odd.tif", 0, invert);
            const Imported turned = Import(scope, "C:\\P\\odd.tif", 1, invert);
            // Its `hr` is not checked on its own; a line that did not come is empty and fails the
            // comparison with `turned`.
            const Imported shuffled = Import(scope, "C:\\P\\odd.tif", 1, invert, 7);
            ASSERT_EQ(rows.hr, S_OK) << rows.record.text;
            ASSERT_EQ(turned.hr, S_OK) << turned.record.text;
            ASSERT_EQ(turned.lines.size(), c.width);
            for (uint32_t x = 0; x < c.width; ++x) {
                ASSERT_EQ(turned.lines[x].size(), c.height);
                // Pixel j of turned line x is row height - 1 - j, place x: for height 53, pixel 0
                // comes from row 52.
                for (uint32_t j = 0; j < c.height; ++j)
                    ASSERT_EQ(turned.lines[x][j], rows.lines[c.height - 1 - j][x]) << x << ", " << j;
            }
            EXPECT_EQ(shuffled.lines, turned.lines);
        }
    }

    for (const int depth : {8, 16}) {
        SCOPED_TRACE(depth);
        const uint32_t width = 37;
        const uint32_t height = 150;  // more than a band of rows
        std::vector<uint8_t> samples(size_t{width} * height * (depth / 8));
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = static_cast<uint8_t>(i * 37 + i / 13);
        ASSERT_TRUE(WritePng(HostOf("C:\\P\\odd.png"), width, height, 0, depth, samples));
        const Imported png = Import(scope, "C:\\P\\odd.png");
        const Imported shuffled = Import(scope, "C:\\P\\odd.png", 0, 0, 7);
        ASSERT_EQ(png.hr, S_OK) << png.record.text;
        ASSERT_EQ(png.lines.size(), width);
        for (uint32_t x = 0; x < width; ++x) {
            for (uint32_t j = 0; j < height; ++j) {
                // The high byte of a 16-bit sample, stored big-endian.
                const uint8_t v = samples[(size_t{height - 1 - j} * width + x) * (depth / 8)];
                ASSERT_EQ(png.lines[x][j], 255u - v) << x << ", " << j;
            }
        }
        EXPECT_EQ(shuffled.lines, png.lines);
    }
}

// 37 rows make seven strips of 5 and one of 2; 40 x 37 makes 3 x 3 tiles, cut short at the right
// and the bottom. Both ways have to give the same rows, and the last loop holds them to the source
// as well, since two equal errors would pass the comparison.
TEST(ImportStandardPixels, StripsAndTilesGiveTheSameRows)
{
    ImportScope scope;
    TiffPicture strips = Grey8(40, 37);
    strips.rowsPerStrip = 5;
    strips.compression = 5;  // LZW
    TiffPicture tiles = Grey8(40, 37);
    tiles.tileWidth = 16;
    tiles.tileLength = 16;
    ASSERT_TRUE(WriteTiff(HostOf("C:\\P\\strips.tif"), strips));
    ASSERT_TRUE(WriteTiff(HostOf("C:\\P\\tiles.tif"), tiles));
    const Imported a = Import(scope, "C:\\P\\strips.tif");
    const Imported b = Import(scope, "C:\\P\\tiles.tif");
    ASSERT_EQ(a.hr, S_OK) << a.record.text;
    ASSERT_EQ(b.hr, S_OK) << b.record.text;
    ASSERT_EQ(a.lines.size(), 37u);
    EXPECT_EQ(a.lines, b.lines);
    for (uint32_t x = 0; x < 37; ++x) {
        for (uint32_t i = 0; i < 40; ++i)
            ASSERT_EQ(a.lines[x][i], 255u - strips.pixels[x * 40 + i]) << x << ", " << i;
    }
}

TEST(ImportStandardPixels, BitmapFormats)
{
    ImportScope scope;
    // A grey PNG: 255 - v, v itself with byInvert; a column read bottom to top.
    ASSERT_TRUE(WritePng(HostOf("C:\\P\\g.png"), 2, 2, 0, 8, {10, 20, 30, 40}));
    Imported imported = Import(scope, "C:\\P\\g.png");
    ASSERT_EQ(imported.hr, S_OK) << imported.record.text;
    // Column 0 holds 10 above 30; read from the bottom it is 30, 10, and 255 - v gives 225, 245.
    EXPECT_EQ(imported.lines, (std::vector<std::vector<uint32_t>>{{225, 245}, {215, 235}}));
    imported = Import(scope, "C:\\P\\g.png", 0, 1);
    EXPECT_EQ(imported.lines, (std::vector<std::vector<uint32_t>>{{30, 10}, {40, 20}}));
    // A 16-bit RGB PNG takes the high bytes.
    ASSERT_TRUE(WritePng(HostOf("C:\\P\\c.png"), 1, 1, 2, 16, {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC}));
    imported = Import(scope, "C:\\P\\c.png");
    ASSERT_EQ(imported.hr, S_OK) << imported.record.text;
    ASSERT_EQ(imported.lines.size(), 1u);
    EXPECT_NEAR(static_cast<int>(imported.lines[0][0] >> 16 & 0xFF), 0x12, 1);
    EXPECT_NEAR(static_cast<int>(imported.lines[0][0] >> 8 & 0xFF), 0x56, 1);
    EXPECT_NEAR(static_cast<int>(imported.lines[0][0] & 0xFF), 0x9A, 1);
    // A GIF gives its palette colours; an animated one its first image.
    ASSERT_TRUE(WriteGif(HostOf("C:\\P\\p.gif"), 2, 1, {255, 0, 0, 0, 0, 255}, {{0, 1}, {1, 1}}));
    imported = Import(scope, "C:\\P\\p.gif");
    ASSERT_EQ(imported.hr, S_OK) << imported.record.text;
    ASSERT_EQ(imported.lines.size(), 2u);
    EXPECT_NEAR(static_cast<int>(imported.lines[0][0] >> 16 & 0xFF), 255, 1);
    EXPECT_NEAR(static_cast<int>(imported.lines[1][0] & 0xFF), 255, 1);
    EXPECT_NEAR(static_cast<int>(imported.lines[1][0] >> 16 & 0xFF), 0, 1);
    // A JPEG of one flat colour comes back near it.
    ASSERT_TRUE(WriteJpeg(HostOf("C:\\P\\f.jpg"), 8, 8, 3, std::vector<uint8_t>(192, 100), 1, 72, 72));
    imported = Import(scope, "C:\\P\\f.jpg");
    ASSERT_EQ(imported.hr, S_OK) << imported.record.text;
    ASSERT_EQ(imported.lines.size(), 8u);
    EXPECT_NEAR(static_cast<int>(imported.lines[3][3] & 0xFF), 100, 2);
}

// Import clears the call list before PreImportLines, so the names and positions here are those of
// the calls from there on. A grey picture makes four calls, ending with AddScreen(256, 0) for
// black; a colour picture stops after SetColor(0, 0) and passes 0 instead of 10 for the opacity.
TEST(ImportStandardPixels, ColoursOfGreyPicturesAreWhiteAndBlack)
{
    ImportScope scope;
    ASSERT_TRUE(WriteTiff(HostOf("C:\\P\\pix.tif"), Grey8(2, 2)));
    Imported imported = Import(scope, "C:\\P\\pix.tif");
    ASSERT_EQ(imported.hr, S_OK);
    ASSERT_EQ(scope.proxy->Names(), (std::vector<std::string>{"SetPatternOpacity(10, 0)", "GetNrOfScreens()",
                                                              "SetColor(0, 0)", "AddScreen(256, 0)"}));
    float white[3] = {};
    LabToXYZ({100.0f, 0.0f, 0.0f}, white);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(scope.proxy->calls[2].xyz[i], white[i], 0.01);
        EXPECT_EQ(scope.proxy->calls[3].xyz[i], 0.0f);
    }
    // Colour pictures have no colours of their own and no opacity.
    TiffPicture rgb;
    rgb.photometric = 2;
    rgb.samplesPerPixel = 3;
    rgb.pixels = {1, 2, 3};
    ASSERT_TRUE(WriteTiff(HostOf("C:\\P\\pix.tif"), rgb));
    imported = Import(scope, "C:\\P\\pix.tif");
    ASSERT_EQ(imported.hr, S_OK);
    EXPECT_EQ(scope.proxy->Names(),
              (std::vector<std::string>{"SetPatternOpacity(0, 0)", "GetNrOfScreens()", "SetColor(0, 0)"}));
}

// The picture has three lines of four pixels, numbered 0 to 2. The calls are made by hand instead
// of through Import, which shapes its own lines and stops at the first refusal.
TEST(ImportStandardPixels, AWrongLineIsRefusedAndLeftAsItWas)
{
    ImportScope scope;
    ASSERT_TRUE(WriteTiff(HostOf("C:\\P\\pix.tif"), Grey8(4, 3)));
    CComPtr<IOmbraCreate> filter = MakeImportFilter("C:\\P\\pix.tif");
    CComPtr<IImportFilter> inner = InnerOf(filter);
    CComPtr<IImportFilterOmbra> ombra;
    filter->QueryInterface(IID_IImportFilterOmbra, reinterpret_cast<void**>(&ombra));
    ASSERT_EQ(inner->ReadImportHeader(), S_OK);
    ombra->SetPattern(reinterpret_cast<IPattern*>(scope.registrar->GetUnknown()));
    scope.proxy->pattern.Release();
    ASSERT_EQ(inner->PreImportLines(), S_OK);
    struct Case {
        const char* name;
        int bytes;
        unsigned int pixels;
        unsigned int lineNr;
        int error;
    };
    // A line of the wrong shape gives error 6, whether the pixel count or the bytes a pixel are
    // wrong. The last case has the right shape and a line number out of range, which gives 5.
    const Case cases[] = {
        {"too short", 1, 3, 0, 6},
        {"too long", 1, 5, 0, 6},
        {"too wide", 4, 4, 0, 6},
        {"beyond the last line", 1, 4, 3, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CComPtr<ILineData> line = MakeLine(c.bytes, c.pixels);
        // A marker that shows whether a refused call wrote into the line.
        line->FillLine(0x11);
        EXPECT_EQ(inner->ImportLine(c.lineNr, line, 0, 0, 1), E_FAIL);
        EXPECT_EQ(RecordOf(filter).error, c.error);
        if (c.bytes == 1) {
            EXPECT_EQ(PixelsOf<uint8_t>(line), std::vector<uint8_t>(c.pixels, 0x11));
        }
    }
    // The last line itself is fine.
    CComPtr<ILineData> line = MakeLine(1, 4);
    EXPECT_EQ(inner->ImportLine(2, line, 0, 0, 1), S_OK);
}

// ---- bad input --------------------------------------------------------------------------------

TEST(ImportStandardBadInput, MalformedPicturesAreRefusedBeforeTheProxy)
{
    // Each case writes a file, runs the whole sequence and names the call that has to fail. Only
    // the cut JPEG gets past the header: enough of it is left for ReadImportHeader, and the
    // failure comes from PreImportLines.
    ImportScope scope;
    struct Case {
        const char* name;
        const char* file;
        std::function<bool(const std::filesystem::path&)> write;
        const char* step;
        int error;
    };
    // Starts from a plain grey picture of 8 x 8 and applies one change, so that the refusal comes
    // from that change.
    auto tiff = [](std::function<void(TiffPicture&)> change) {
        return [change](const std::filesystem::path& path) {
            TiffPicture p = Grey8(8, 8);
            change(p);
            return WriteTiff(path, p);
        };
    };
    // Writes the whole picture and then shortens the file to `bytes`. The writer is captured by
    // value, as it is called after this helper has returned.
    auto cut = [](std::function<bool(const std::filesystem::path&)> write, uint64_t bytes) {
        return [write, bytes](const std::filesystem::path& path) { return write(path) && ShrinkSize(path, bytes); };
    };
    const auto plainTiff = tiff([](TiffPicture&) {});
    // libtiff repairs an uncompressed single strip's byte count itself; a compressed one it takes.
    const auto lzwTiff = tiff([](TiffPicture& p) { p.compression = 5; });
    const auto png = [](const std::filesystem::path& path) {
        return WritePng(path, 16, 16, 2, 8, std::vector<uint8_t>(16 * 16 * 3, 77));
    };
    const auto jpeg = [](const std::filesystem::path& path) {
        std::vector<uint8_t> pixels(64 * 64 * 3);
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = static_cast<uint8_t>(i * 13);
        return WriteJpeg(path, 64, 64, 3, pixels, 1, 72, 72, 90);
    };
    const auto gif = [](const std::filesystem::path& path) {
        return WriteGif(path, 16, 16, {0, 0, 0, 255, 255, 255}, {std::vector<uint8_t>(256, 1)});
    };
    // The TIFF tags patched below are 256 (width), 259 (compression), 273 (strip offsets) and 279
    // (strip byte counts); they are changed in the finished file, after the picture was written
    // with values that agree. The width 1000001 is the first one over the limit. Error 3 is
    // expected throughout, except for the short PCX header.
    const Case cases[] = {
        {"not a TIFF", "x.tif", [](const std::filesystem::path& p) { return WriteBytes(p, {'h', 'e', 'l', 'l', 'o'}); },
         "ReadImportHeader", 3},
        {"TIFF header cut short", "x.tif",
         [](const std::filesystem::path& p) { return WriteBytes(p, {'I', 'I', 42, 0, 8, 0}); }, "ReadImportHeader", 3},
        {"TIFF directory cut short", "x.tif", cut(plainTiff, 20), "ReadImportHeader", 3},
        {"16 x 0 is no picture", "x.tif",
         [](const std::filesystem::path& p) { return WriteBytes(p, {'I', 'I', 42, 0, 8, 0, 0, 0, 0, 0}); },
         "ReadImportHeader", 3},
        {"3 bits per sample", "x.tif", tiff([](TiffPicture& p) { p.bitsPerSample = 3; p.pixels.resize(64); }),
         "ReadImportHeader", 3},
        {"separate planes", "x.tif",
         tiff([](TiffPicture& p) {
             p.photometric = 2;
             p.samplesPerPixel = 3;
             p.planar = 2;
             p.pixels.resize(64 * 3);
         }),
         "ReadImportHeader", 3},
        {"a mask", "x.tif", tiff([](TiffPicture& p) { p.photometric = 4; p.bitsPerSample = 1; }), "ReadImportHeader",
         3},
        {"a palette without a colour map", "x.tif",
         tiff([](TiffPicture& p) {
             p.photometric = 3;
             p.bitsPerSample = 4;
             p.pixels.resize(32);
         }),
         "ReadImportHeader", 3},
        {"a strip beyond the end", "x.tif",
         [lzwTiff](const std::filesystem::path& p) { return lzwTiff(p) && SetTiffTag(p, 279, 100000); },
         "ReadImportHeader", 3},
        {"a strip offset beyond the end", "x.tif",
         [plainTiff](const std::filesystem::path& p) { return plainTiff(p) && SetTiffTag(p, 273, 0x7FFFFF00); },
         "ReadImportHeader", 3},
        {"a width over 1,000,000", "x.tif",
         [plainTiff](const std::filesystem::path& p) { return plainTiff(p) && SetTiffTag(p, 256, 1000001); },
         "ReadImportHeader", 3},
        {"a compression libtiff lacks", "x.tif",
         [plainTiff](const std::filesystem::path& p) { return plainTiff(p) && SetTiffTag(p, 259, 34712); },
         "ReadImportHeader", 3},
        {"PNG cut short", "x.png", cut(png, 30), "ReadImportHeader", 3},
        {"PNG not a PNG", "x.png", [](const std::filesystem::path& p) { return WriteBytes(p, {0x89, 'P', 'N'}); },
         "ReadImportHeader", 3},
        {"GIF cut short", "x.gif", cut(gif, 12), "ReadImportHeader", 3},
        {"JPEG cut short", "x.jpg", cut(jpeg, 200), "PreImportLines", 3},
        {"JPEG not a JPEG", "x.jpg", [](const std::filesystem::path& p) { return WriteBytes(p, {1, 2, 3}); },
         "ReadImportHeader", 3},
        {"PCX with a wrong first byte", "x.pcx",
         [](const std::filesystem::path& p) { return WriteBytes(p, std::vector<uint8_t>(128, 0x41)); },
         "ReadImportHeader", 3},
        {"PCX header cut short", "x.pcx",
         [](const std::filesystem::path& p) { return WriteBytes(p, std::vector<uint8_t>(20, 10)); },
         "ReadImportHeader", 0x1044},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = std::string("C:\\P\\") + c.file;
        ASSERT_TRUE(c.write(HostOf(name)));
        // Import clears the list only after a successful header reading, so calls of an earlier
        // case are removed here.
        scope.proxy->calls.clear();
        const Imported imported = Import(scope, name);
        EXPECT_EQ(imported.hr, E_FAIL);
        EXPECT_EQ(imported.step, c.step);
        EXPECT_EQ(imported.record.error, c.error) << imported.record.text;
        EXPECT_TRUE(scope.proxy->calls.empty());
        // rfind with position 0 tests for a prefix. It picks the one case whose full text is
        // compared; "PCX header cut short" does not begin that way.
        if (std::string(c.name).rfind("PCX with", 0) == 0) {
            EXPECT_EQ(imported.record.text, "Error decoding pcx: Not a PCX file.");
        }
    }
}

TEST(ImportStandardBadInput, AStripThatFailsToDecodeFailsOnlyItsLines)
{
    ImportScope scope;
    TiffPicture p = Grey8(64, 8);
    p.rowsPerStrip = 4;
    p.compression = 8;  // deflate
    const std::filesystem::path path = HostOf("C:\\P\\bad.tif");
    ASSERT_TRUE(WriteTiff(path, p));
    // The second strip's deflate stream starts after the first; break its first bytes.
    const Imported good = Import(scope, "C:\\P\\bad.tif");
    ASSERT_EQ(good.hr, S_OK);
    std::error_code error;
    const uint64_t size = std::filesystem::file_size(path, error);
    (void)size;
    // Corrupt every byte of the data region of strip 1 (found by libtiff's own offsets).
    TIFF* tif = TIFFOpen(path.c_str(), "r");
    ASSERT_TRUE(tif);
    const uint64_t offset = TIFFGetStrileOffset(tif, 1);
    const uint64_t bytes = TIFFGetStrileByteCount(tif, 1);
    TIFFClose(tif);
    // A zlib stream cannot begin with 0xFF 0xFF: the low four bits of the first byte name the
    // method, and deflate is 8.
    for (uint64_t i = 0; i < bytes; ++i)
        ASSERT_TRUE(SetByte(path, offset + i, 0xFF));

    CComPtr<IOmbraCreate> filter = MakeImportFilter("C:\\P\\bad.tif");
    CComPtr<IImportFilter> inner = InnerOf(filter);
    CComPtr<IImportFilterOmbra> ombra;
    filter->QueryInterface(IID_IImportFilterOmbra, reinterpret_cast<void**>(&ombra));
    ASSERT_EQ(inner->ReadImportHeader(), S_OK);
    ombra->SetPattern(reinterpret_cast<IPattern*>(scope.registrar->GetUnknown()));
    scope.proxy->pattern.Release();
    ASSERT_EQ(inner->PreImportLines(), S_OK);
    for (unsigned int x = 0; x < 8; ++x) {
        SCOPED_TRACE(x);
        CComPtr<ILineData> line = MakeLine(1, 64);
        line->FillLine(0x11);
        const HRESULT hr = inner->ImportLine(x, line, 0, 0, 1);
        if (x >= 4) {
            EXPECT_EQ(hr, E_FAIL);
            const Record record = RecordOf(filter);
            EXPECT_EQ(record.error, 3);
            EXPECT_FALSE(record.text.empty());
            // The failed line keeps its marker: nothing half decoded reaches it.
            EXPECT_EQ(PixelsOf<uint8_t>(line), std::vector<uint8_t>(64, 0x11));
        } else {
            EXPECT_EQ(hr, S_OK);
            EXPECT_EQ(PixelsOf<uint8_t>(line)[0], 255 - p.pixels[x * 64]);
        }
    }
}

// 200 bytes of one value are to be refused by all four formats. The file name decides which reader
// is used, as the last case shows: a good PNG called .gif is refused.
TEST(ImportStandardBadInput, CorruptCoderAndBitmapPicturesAreRefused)
{
    ImportScope scope;
    for (const char* name : {"C:\\P\\x.bmp", "C:\\P\\x.tga", "C:\\P\\x.wmf", "C:\\P\\x.pict"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(WriteBytes(HostOf(name), std::vector<uint8_t>(200, 0x42)));
        scope.proxy->calls.clear();
        const Header h = ReadHeader(name);
        EXPECT_EQ(h.hr, E_FAIL);
        EXPECT_EQ(h.record.error, 3);
        // The text has to begin with "Error decoding ", the extension without its dot and a colon;
        // what follows is left open.
        EXPECT_EQ(h.record.text.rfind(std::string("Error decoding ") + (std::strrchr(name, '.') + 1) + ": ", 0), 0u)
            << h.record.text;
        EXPECT_TRUE(scope.proxy->calls.empty());
    }
    // A PNG under another format's extension is refused by that extension's reader.
    ASSERT_TRUE(WritePng(HostOf("C:\\P\\png.gif"), 2, 2, 0, 8, {10, 20, 30, 40}));
    const Header h = ReadHeader("C:\\P\\png.gif");
    EXPECT_EQ(h.hr, E_FAIL);
    EXPECT_EQ(h.record.error, 3);
}

// The coder formats and BMP give the geometry and pixels of a PNG of the same picture.
TEST(ImportStandardPixels, CoderFormatsAndBmpMatchTheirPngTwins)
{
    // The PNG is the measure, as PNG pixels are checked against fixed values above. The coder and
    // BMP lines are compared exactly, so only formats that keep the pixels exactly can be added to
    // them.
    ImportScope scope;
    const uint32_t width = 3, height = 2;
    const std::vector<uint8_t> rgb = {255, 0, 0,   0, 255, 0,   0, 0, 255,
                                      10, 20, 30,  200, 150, 100, 255, 255, 255};
    ASSERT_TRUE(WritePng(HostOf("C:\\P\\twin.png"), width, height, 2, 8, rgb));
    const Header twinHeader = ReadHeader("C:\\P\\twin.png");
    const Imported twin = Import(scope, "C:\\P\\twin.png");
    ASSERT_EQ(twin.hr, S_OK) << twin.record.text;

    for (const char* coder : {"PCX", "TGA", "PICT"}) {
        SCOPED_TRACE(coder);
        std::string extension = coder;
        // The coder's name in lower case is the extension. The cast matters, because tolower takes
        // no negative char.
        for (char& c : extension)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        const std::string name = "C:\\P\\twin." + extension;
        ASSERT_TRUE(WriteWithCoder(HostOf(name), coder, width, height, rgb));
        const Header h = ReadHeader(name);
        ASSERT_EQ(h.hr, S_OK) << h.record.text;
        EXPECT_EQ(std::vector<double>({double(h.width), double(h.height), h.resX, h.resY, double(h.mode)}),
                  std::vector<double>({double(twinHeader.width), double(twinHeader.height), twinHeader.resX,
                                       twinHeader.resY, double(twinHeader.mode)}));
        const Imported imported = Import(scope, name);
        ASSERT_EQ(imported.hr, S_OK) << imported.record.text;
        EXPECT_EQ(imported.lines, twin.lines);
    }

    // A bottom-up BMP of 24 bits (B, G, R) comes the right way up.
    testing_support::TestPicture bmp;
    bmp.width = width;
    bmp.height = height;
    bmp.samples = 3;
    for (size_t i = 0; i < rgb.size(); i += 3) {
        bmp.pixels.push_back(rgb[i + 2]);
        bmp.pixels.push_back(rgb[i + 1]);
        bmp.pixels.push_back(rgb[i]);
    }
    ASSERT_TRUE(testing_support::WriteBmp(HostOf("C:\\P\\twin.bmp").string(), bmp));
    const Imported fromBmp = Import(scope, "C:\\P\\twin.bmp");
    ASSERT_EQ(fromBmp.hr, S_OK) << fromBmp.record.text;
    EXPECT_EQ(fromBmp.lines, twin.lines);

    // A WMF of one filled rectangle: the size of its box, every pixel the brush's colour.
    ASSERT_TRUE(WriteWmfRectangle(HostOf("C:\\P\\box.wmf"), 16, 8, 200, 100, 50));
    const Header box = ReadHeader("C:\\P\\box.wmf");
    ASSERT_EQ(box.hr, S_OK) << box.record.text;
    EXPECT_EQ(box.width, 16u);
    EXPECT_EQ(box.height, 8u);
    const Imported fromWmf = Import(scope, "C:\\P\\box.wmf");
    ASSERT_EQ(fromWmf.hr, S_OK) << fromWmf.record.text;
    std::vector<uint8_t> flat;
    for (int i = 0; i < 16 * 8; ++i)
        flat.insert(flat.end(), {200, 100, 50});
    ASSERT_TRUE(WritePng(HostOf("C:\\P\\box.png"), 16, 8, 2, 8, flat));
    const Imported boxTwin = Import(scope, "C:\\P\\box.png");
    ASSERT_EQ(boxTwin.hr, S_OK) << boxTwin.record.text;
    // The renderer smooths the box's top and left edge; inside it the pixels are the twin's.
    ASSERT_EQ(fromWmf.lines.size(), boxTwin.lines.size());
    for (size_t x = 1; x < fromWmf.lines.size(); ++x) {
        ASSERT_EQ(fromWmf.lines[x].size(), 8u);
        EXPECT_EQ(std::vector<uint32_t>(fromWmf.lines[x].begin(), fromWmf.lines[x].end() - 1),
                  std::vector<uint32_t>(boxTwin.lines[x].begin(), boxTwin.lines[x].end() - 1));
    }
}

// ---- end to end -------------------------------------------------------------------------------

TEST(ImportStandardEndToEnd, AGreyLzwTiffImportsRowByRow)
{
    // 640 x 480 pixels stored in rows come as 480 lines of 640. 254 per inch is 10 per millimetre.
    // The upper-case .TIF has to be read just as .tif is.
    ImportScope scope;
    TiffPicture rose = Grey8(640, 480);
    rose.compression = 5;
    rose.rowsPerStrip = 16;
    rose.resolutionUnit = 2;
    rose.xResolution = 254;
    rose.yResolution = 254;
    ASSERT_TRUE(WriteTiff(HostOf("C:\\IMPORT\\ROSE.TIF"), rose));
    const Header h = ReadHeader("C:\\IMPORT\\ROSE.TIF");
    ASSERT_EQ(h.hr, S_OK) << h.record.text;
    EXPECT_EQ(h.width, 480u);
    EXPECT_EQ(h.height, 640u);
    EXPECT_NEAR(h.resX, 10.0, 1e-5);
    EXPECT_NEAR(h.resY, 10.0, 1e-5);
    EXPECT_EQ(h.mode, ColorMode_GreyShade);
    EXPECT_EQ(h.halftone, HalftoneMode_256);
    const Imported imported = Import(scope, "C:\\IMPORT\\ROSE.TIF");
    ASSERT_EQ(imported.hr, S_OK) << imported.record.text;
    ASSERT_EQ(imported.lines.size(), 480u);
    // All lines had to be delivered; the pixels are compared for 13 of them. As 37 has no common
    // factor with the 16 rows of a strip, these lie at different places in their strips.
    for (uint32_t x = 0; x < 480; x += 37) {
        for (uint32_t i = 0; i < 640; ++i)
            ASSERT_EQ(imported.lines[x][i], 255u - rose.pixels[x * 640 + i]) << x << ", " << i;
    }
}

}  // namespace

namespace {

using namespace import_testing;

// A Lab picture reports its own mode but delivers four bytes a pixel like the other colour
// pictures. White comes out as 255 in all three bytes although a and b are stored as 0, so the
// bytes are no longer L, a and b.
TEST(ImportStandardPixels, ACieLabTiffGoesThroughTheLabIdentity)
{
    ImportScope scope;
    TiffPicture lab;
    lab.width = 2;
    lab.height = 1;
    lab.photometric = 8;
    lab.samplesPerPixel = 3;
    // L 255, a 0, b 0 (white) and L 0 (black); a and b are stored signed.
    lab.pixels = {255, 0, 0, 0, 0, 0};
    ASSERT_TRUE(WriteTiff(HostOf("C:\\P\\lab.tif"), lab));
    CComPtr<IOmbraCreate> filter = MakeImportFilter("C:\\P\\lab.tif");
    CComPtr<IImportFilter> inner = InnerOf(filter);
    CComPtr<IImportFilterOmbra> ombra;
    filter->QueryInterface(IID_IImportFilterOmbra, reinterpret_cast<void**>(&ombra));
    ASSERT_EQ(inner->ReadImportHeader(), S_OK) << RecordOf(filter).text;
    _EColorMode mode = ColorMode_None;
    inner->GetColorMode(&mode);
    EXPECT_EQ(mode, ColorMode_LABColor);
    ombra->SetPattern(reinterpret_cast<IPattern*>(scope.registrar->GetUnknown()));
    scope.proxy->pattern.Release();
    ASSERT_EQ(inner->PreImportLines(), S_OK);
    CComPtr<ILineData> line = MakeLine(4, 2);
    ASSERT_EQ(inner->ImportLine(0, line, 0, 0, 1), S_OK) << RecordOf(filter).text;
    const std::vector<uint32_t> pixels = PixelsOf<uint32_t>(line);
    for (int shift : {0, 8, 16}) {
        EXPECT_NEAR(static_cast<int>(pixels[0] >> shift & 0xFF), 255, 1) << shift;
        EXPECT_NEAR(static_cast<int>(pixels[1] >> shift & 0xFF), 0, 1) << shift;
    }
}

// The profile has its effect in the header step already: one that cannot be used stops the import
// there, with 4600 instead of the 3 of a malformed picture.
TEST(ImportStandardPixels, AnEmbeddedProfileTheTransformRefusesFailsTheHeader)
{
    ImportScope scope;
    TiffPicture rgb;
    rgb.photometric = 2;
    rgb.samplesPerPixel = 3;
    rgb.pixels = {1, 2, 3};
    // Longer than the 128-byte header of an ICC profile, so it is the content that is refused, not
    // the length. The `acsp` signature is absent.
    rgb.icc = std::vector<uint8_t>(200, 0x5A);
    ASSERT_TRUE(WriteTiff(HostOf("C:\\P\\icc.tif"), rgb));
    CComPtr<IOmbraCreate> filter = MakeImportFilter("C:\\P\\icc.tif");
    CComPtr<IImportFilter> inner = InnerOf(filter);
    EXPECT_EQ(inner->ReadImportHeader(), E_FAIL);
    EXPECT_EQ(RecordOf(filter).error, 4600);
}

}  // namespace
