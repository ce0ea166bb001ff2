// Foreign pictures through the imaging kit (CForeign, LTRVBitmapBase): header and resolutions,
// every picture format the kit reads, the turns, flips and grey of LoadImage with their marks
// and progress, the parameter block in TIFF tag 43981, the kit's error report, bad files.
#include <png.h>
#include <tiffio.h>

#include <cmath>
#include <functional>
#include <filesystem>
#include <string>
#include <vector>

#include "Station/TrvFle32/Foreign.h"
#include "Station/TrvFle32/KGVParameter.h"
#include "Station/TrvFle32/TRVBitmapBase.h"
#include "Station/TrvFle32/buffer/Buffer.h"
#include "Station/TrvFle32/tests/FileTest.h"
#include "testing/trvfle32/KitDisplayRecorder.h"
#include "testing/trvfle32/PictureWriters.h"
#include "testing/trvfle32/ProgressRecorder.h"

namespace {

using namespace trvfle_test;
using testing_support::CountLines;
using testing_support::TestPicture;

// Writes small pictures with known pixels, opens them through the exported handle calls and
// compares header values, pixel rows, log lines and error codes. The usual path is GetHandle,
// OpenTRV, ReadHeader and HeaderToKGV, then LoadImage before pixels are read. Host gives the path
// on disk and creates its folders, because the picture writers work on host files while the
// exports take the Windows name. The setup entries steer turning, flipping and saving, so a test
// that needs other values sets them before the call that uses them.
std::string Host(const char* windowsPath)
{
    const std::filesystem::path path = win32::ToHostPath(windowsPath).path;
    std::filesystem::create_directories(path.parent_path());
    return path.string();
}

// Gives every test the same start: no turn, no flip and no saving into picture files. The helpers
// take a picture from its name to a filled KGV block and read rows back.
class ForeignTest : public FileTest {
protected:
    void SetUp() override
    {
        FileTest::SetUp();
        // The rotation entry at -90: external angle 0, no turn at load.
        HDWSETUP_SetSetupValue(28, -90);
        // With 26 and 27 at 0 a load neither flips nor reverses, and with 29 at 0 WriteHeader
        // leaves the picture file as it is.
        HDWSETUP_SetSetupValue(26, 0);
        HDWSETUP_SetSetupValue(27, 0);
        HDWSETUP_SetSetupValue(29, 0);
    }

    // Opens, reads the header and the KGV block of set 0.
    static HTRV Open(const char* name, int readOnly = 1)
    {
        // A helper that returns a value can't use ASSERT, so a failed step is reported here and
        // the later ones still run.
        HTRV h = TRVFILE_GetHandle(name);
        EXPECT_EQ(TRVFILE_OpenTRV(h, readOnly), 1);
        EXPECT_EQ(TRVFILE_ReadHeader(h, 0), 1);
        EXPECT_EQ(TRVFILE_HeaderToKGV(h, 0), 1);
        return h;
    }
    // The cast is unchecked: h must be a live handle of a picture file, and the reference must not
    // be used after DeleteHandle.
    static CForeign& Object(HTRV h) { return *static_cast<CForeign*>(trvfle::FindFile(h)); }

    static std::vector<uint8_t> Row(HTRV h, DWORD r, ROWTYPE type = 1)
    {
        // Far above the longest row read in these tests, 40 colour pixels or 120 bytes. Only the
        // length that ReadRowEx reports is copied out.
        CBuffer buffer(64000);
        DWORD length = 0;
        EXPECT_EQ(TRVFILE_ReadRowEx(h, r, buffer, length, type), 1) << r;
        return std::vector<uint8_t>(buffer.GetData(), buffer.GetData() + length);
    }
};

// A 100 x 50 grey TIFF at the resolution given.
void WriteGreyTiff(const char* name, float resolution, int unit, bool zero = false)
{
    testing_support::TiffOptions o;
    o.xResolution = o.yResolution = resolution;
    o.resolutionUnit = unit;
    o.zeroResolution = zero;
    // A failing ASSERT leaves only this helper; the calling test goes on.
    ASSERT_TRUE(testing_support::WriteTiff(Host(name), testing_support::MakeTestPicture(100, 50, 8, 1), o));
}

// 254 dots per inch are 254 / 25.4 = 10 pixels per millimetre. The 100 x 50 picture is entered as
// 50 by 100, so the sizes in values 7 and 8 are 50 / 10 = 5 and 100 / 10 = 10.
TEST_F(ForeignTest, HeaderSwapsTheAxesAtTheDefaultAngleAndTakesTheResolution)
{
    WriteGreyTiff("C:\\PATT\\R.TIF", 254, 2);
    HTRV h = Open("C:\\PATT\\R.TIF");
    EXPECT_EQ(TRVFILE_GetFiletype(h), 18);
    EXPECT_EQ(Kgv(h, 2), 50);
    EXPECT_EQ(Kgv(h, 3), 100);
    EXPECT_DOUBLE_EQ(Kgv(h, 5), 10);
    EXPECT_DOUBLE_EQ(Kgv(h, 6), 10);
    EXPECT_DOUBLE_EQ(Kgv(h, 7), 5);
    EXPECT_DOUBLE_EQ(Kgv(h, 8), 10);

    // With 0 handed to the writer the header still gets 10 pixels per millimetre on both axes, not
    // 0.
    WriteGreyTiff("C:\\PATT\\N.TIF", 0, 2);
    HTRV none = Open("C:\\PATT\\N.TIF");
    EXPECT_DOUBLE_EQ(Kgv(none, 5), 10);
    EXPECT_DOUBLE_EQ(Kgv(none, 6), 10);
}

// Value 5 is in pixels per millimetre, the bitmap's own resolution in dots per inch. 118.11 per
// centimetre gives 11.811 per millimetre, and times 25.4 about 300 dots per inch.
TEST_F(ForeignTest, ResolutionsPreferTheTiffTagsByTheirUnit)
{
    const struct {
        float value;
        // The TIFF resolution unit: 2 is inch, 3 is centimetre.
        int unit;
        bool zero;
        double dpi;
        double kgv5;
    } cases[] = {
        {300, 2, false, 300, 300 * 0.03937007874015748},
        {118.11f, 3, false, 118.11f * 0.1 * 25.4, 118.11f * 0.1},
        {10, 2, false, 25.4, 1.0},
        // A rational read as 0 leaves the preset 12.34, taken by its unit.
        {0, 2, true, 25.4, 1.0},
        {0, 3, true, 1.234 * 25.4, 1.234},
    };
    for (const auto& c : cases) {
        // The same file is written anew for each case, so the handle is deleted at the end of the
        // pass.
        WriteGreyTiff("C:\\PATT\\D.TIF", c.value, c.unit, c.zero);
        HTRV h = Open("C:\\PATT\\D.TIF");
        // The result doesn't fall below 1 pixel per millimetre, which is 25.4 dots per inch: 10
        // per inch would be 0.39 and is raised to 1. The preset 12.34 per inch, 0.49, is raised
        // too, while 12.34 per centimetre gives 1.234 and stays.
        EXPECT_NEAR(Object(h).Bitmap().GetXResolution(), c.dpi, 1e-3) << c.value << " unit " << c.unit;
        EXPECT_NEAR(Kgv(h, 5), c.kgv5, 1e-6) << c.value << " unit " << c.unit;
        TRVFILE_DeleteHandle(h);
    }
}

// Rows are rounded up to whole bytes: 10 pixels of one bit take (10 + 7) / 8 = 2 bytes.
TEST_F(ForeignTest, RowLengthAndPatternLengthOfABilevelPicture)
{
    testing_support::TiffOptions o;
    o.photometric = PHOTOMETRIC_MINISWHITE;
    ASSERT_TRUE(testing_support::WriteTiff(Host("C:\\PATT\\B10.TIF"), testing_support::MakeTestPicture(10, 4, 1, 1), o));
    HTRV h = Open("C:\\PATT\\B10.TIF");
    ASSERT_EQ(TRVFILE_LoadImage(h, 0, false, false), 1);
    EXPECT_EQ(Object(h).GetRowlen(0), 2u);
    ASSERT_TRUE(testing_support::WriteTiff(Host("C:\\PATT\\B100.TIF"), testing_support::MakeTestPicture(100, 100, 1, 1), o));
    HTRV square = Open("C:\\PATT\\B100.TIF");
    // Known from the header, without a LoadImage. The expected value counts the bits of the whole
    // picture, 100 * 100 / 8 = 1250, plus 7; 100 rows of 13 bytes each would be 1300.
    EXPECT_EQ(Object(square).GetRealPatternLength(), 1257u);
}

// Each picture format as the kit reads it: FILETYPE, depth and the design rows (row type 1).
TEST_F(ForeignTest, EveryPictureFormatReadsItsPixelsAsWritten)
{
    using testing_support::MakeTestPicture;
    const TestPicture grey = MakeTestPicture(24, 10, 8, 1);
    const TestPicture rgb = MakeTestPicture(24, 10, 8, 3);
    const TestPicture grey16 = MakeTestPicture(24, 10, 16, 1);
    // 24 pixels fill exactly 3 bytes, so inverting whole bytes below touches pixels only and no
    // padding bits.
    const TestPicture bits = MakeTestPicture(24, 10, 1, 1);
    TestPicture inverted = bits;
    for (uint8_t& b : inverted.pixels)
        b = static_cast<uint8_t>(~b);
    // A min-is-white file stores 0 for white. Writing 255 - v must therefore read back as v, the
    // same rows as the plain grey picture.
    auto invertedGrey = grey;
    for (uint8_t& v : invertedGrey.pixels)
        v = static_cast<uint8_t>(255 - v);
    // The colours run red up and green down, yet the expected rows are the grey picture's bytes: a
    // palette picture hands out its indexes, not its colours. TIFF keeps all reds, then all
    // greens, then all blues, while PNG keeps triples.
    std::vector<uint16_t> colormap(3 * 256);
    std::vector<uint8_t> palette(3 * 256);
    for (int i = 0; i < 256; ++i) {
        // TIFF colours have 16 bits. The factor 257 spreads 0 to 255 over the full range, as 255 *
        // 257 = 65535.
        colormap[i] = static_cast<uint16_t>(i * 257);
        colormap[256 + i] = static_cast<uint16_t>((255 - i) * 257);
        colormap[512 + i] = 0;
        palette[i * 3] = static_cast<uint8_t>(i);
        palette[i * 3 + 1] = static_cast<uint8_t>(255 - i);
    }
    TestPicture bgr = rgb;
    for (size_t i = 0; i + 2 < bgr.pixels.size(); i += 3)
        std::swap(bgr.pixels[i], bgr.pixels[i + 2]);

    struct Case {
        const char* name;
        // Gets the host path and gives false if the file couldn't be written.
        std::function<bool(const std::string&)> write;
        // Follows the depth in this table: 17 for 1 bit, 18 for 8, 19 for 16 and 20 for 24.
        FILETYPE type;
        int bits;
        std::vector<uint8_t> rows;  // expected, top first
        double pixelsPerMm;         // 0: not checked
    };
    // The writers hold references to the pictures and palettes above, so the table must not
    // outlive them.
    const std::vector<Case> cases = {
        {"C:\\PATT\\W1.TIF",
         [&](const std::string& p) {
             testing_support::TiffOptions o;
             o.photometric = PHOTOMETRIC_MINISWHITE;
             return testing_support::WriteTiff(p, bits, o);
         },
         17, 1, bits.pixels, 0},
        // The min-is-black twin stores the other bit values: the design rows are the same.
        {"C:\\PATT\\B1.TIF",
         [&](const std::string& p) {
             testing_support::TiffOptions o;
             o.photometric = PHOTOMETRIC_MINISBLACK;
             return testing_support::WriteTiff(p, inverted, o);
         },
         17, 1, bits.pixels, 0},
        {"C:\\PATT\\W8.TIF",
         [&](const std::string& p) {
             testing_support::TiffOptions o;
             o.photometric = PHOTOMETRIC_MINISWHITE;
             return testing_support::WriteTiff(p, invertedGrey, o);
         },
         18, 8, grey.pixels, 0},
        {"C:\\PATT\\P8.TIF",
         [&](const std::string& p) {
             testing_support::TiffOptions o;
             o.photometric = PHOTOMETRIC_PALETTE;
             o.colormap = colormap;
             o.compression = COMPRESSION_LZW;
             return testing_support::WriteTiff(p, grey, o);
         },
         18, 8, grey.pixels, 0},
        {"C:\\PATT\\G16.PNG",
         [&](const std::string& p) { return testing_support::WritePng(p, grey16, {}); }, 19, 16, grey16.pixels, 0},
        {"C:\\PATT\\RGB.PNG",
         [&](const std::string& p) {
             testing_support::PngOptions o;
             o.colourType = PNG_COLOR_TYPE_RGB;
             // 10000 pixels per metre are 10 per millimetre, the last value of this case.
             o.pixelsPerMetre = 10000;
             return testing_support::WritePng(p, rgb, o);
         },
         20, 24, rgb.pixels, 10},
        {"C:\\PATT\\PAL.PNG",
         [&](const std::string& p) {
             testing_support::PngOptions o;
             o.colourType = PNG_COLOR_TYPE_PALETTE;
             o.palette = palette;
             // The rows are stored in several passes but must come out complete and in order.
             o.interlaced = true;
             return testing_support::WritePng(p, grey, o);
         },
         18, 8, grey.pixels, 0},
        {"C:\\PATT\\I.GIF", [&](const std::string& p) { return testing_support::WriteGif(p, grey, true, 2); }, 18, 8,
         grey.pixels, 0},
        {"C:\\PATT\\U8.BMP",
         [&](const std::string& p) {
             testing_support::BmpOptions o;
             o.pixelsPerMetre = 20000;
             return testing_support::WriteBmp(p, grey, o);
         },
         18, 8, grey.pixels, 20},
        {"C:\\PATT\\U24.BMP", [&](const std::string& p) { return testing_support::WriteBmp(p, bgr, {}); }, 20, 24,
         bgr.pixels, 0},
        {"C:\\PATT\\R8.BMP",
         [&](const std::string& p) {
             testing_support::BmpOptions o;
             // The packed runs must unpack to the same rows as the plain picture.
             o.rle = true;
             return testing_support::WriteBmp(p, grey, o);
         },
         18, 8, grey.pixels, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.write(Host(c.name)));
        HTRV h = Open(c.name);
        EXPECT_EQ(TRVFILE_GetFiletype(h), c.type);
        ASSERT_EQ(TRVFILE_LoadImage(h, 0, false, false), 1);
        EXPECT_EQ(Object(h).GetBitsPerPixel(), c.bits);
        if (c.pixelsPerMm != 0) {
            EXPECT_NEAR(Kgv(h, 5), c.pixelsPerMm, 1e-9);
        }
        // Bytes a row, rounded up: 3 at 1 bit, 24 at 8 bits and 72 at 24 bits.
        const size_t stride = (24u * c.bits + 7) / 8;
        for (DWORD r = 0; r < 10; ++r) {
            const std::vector<uint8_t> expected(c.rows.begin() + r * stride, c.rows.begin() + (r + 1) * stride);
            ASSERT_EQ(Row(h, r), expected) << "row " << r;
        }
        TRVFILE_DeleteHandle(h);
    }
}

// JPEG loses detail, so the source pixels can't serve as expected rows. The same file decoded by
// libjpeg does instead, for a baseline and a progressive picture.
TEST_F(ForeignTest, JpegRowsAreLibjpegsOwnDecode)
{
    const TestPicture rgb = testing_support::MakeTestPicture(40, 16, 8, 3);
    for (bool progressive : {false, true}) {
        const std::string path = Host("C:\\PATT\\J.JPG");
        ASSERT_TRUE(testing_support::WriteJpeg(path, rgb, progressive));
        const std::vector<uint8_t> decoded = testing_support::DecodeJpeg(path);
        HTRV h = Open("C:\\PATT\\J.JPG");
        EXPECT_EQ(TRVFILE_GetFiletype(h), 20);
        ASSERT_EQ(TRVFILE_LoadImage(h, 0, false, false), 1);
        // 40 pixels of 3 bytes make rows of 120 bytes.
        for (DWORD r = 0; r < 16; ++r)
            ASSERT_EQ(Row(h, r), std::vector<uint8_t>(decoded.begin() + r * 120, decoded.begin() + (r + 1) * 120));
        TRVFILE_DeleteHandle(h);
    }
}

TEST_F(ForeignTest, APhotoshopFileIsRefusedWithTheKitsText)
{
    // The signature of the PSD format and a few header bytes: enough to be recognised, but no
    // picture.
    ASSERT_TRUE(testing_support::WriteFileBytes(Host("C:\\PATT\\X.PSD"), {'8', 'B', 'P', 'S', 0, 1, 0, 0, 0, 0}));
    HTRV h = TRVFILE_GetHandle("C:\\PATT\\X.PSD");
    // Opening succeeds because it doesn't depend on the picture's format; the refusal comes with
    // ReadHeader.
    ASSERT_EQ(TRVFILE_OpenTRV(h, 1), 1);
    ClearError();
    EXPECT_EQ(TRVFILE_ReadHeader(h, 0), 0);
    EXPECT_EQ(LastError(), 4793u);
    EXPECT_EQ(CountLines("TRVFILE_GetLeadToolsErrorInformation: ErrorNr: -5  Text:' The picture format is not "
                         "supported ' "),
              1u);
    EXPECT_EQ(CountLines("CForeign::ReadHeader could not GetInfo() "), 1u);
}

// A 100 x 50 grey picture with pixel (r, c) = (r * 7 + c * 3) % 256.
uint8_t Pixel(uint32_t r, uint32_t c) { return static_cast<uint8_t>((r * 7 + c * 3) % 256); }

// The object marks what a load has done to the bitmap. A repeated load looks at the marks and does
// nothing more, and FreeImage clears them together with the picture.
TEST_F(ForeignTest, LoadImageTurnsReversesAndFlipsOncePerPicture)
{
    WriteGreyTiff("C:\\PATT\\T.TIF", 254, 2);
    {
        // Rotation entry 0: the external angle is 90, turned once clockwise.
        HDWSETUP_SetSetupValue(28, 0);
        HTRV h = Open("C:\\PATT\\T.TIF");
        // At external angle 90 the header keeps the picture's own width, 100, where angle 0 enters
        // 50.
        EXPECT_EQ(Kgv(h, 2), 100);
        ASSERT_EQ(TRVFILE_LoadImage(h, 0, false, false), 1);
        CForeign& f = Object(h);
        EXPECT_TRUE(f.Rotated());
        EXPECT_EQ(f.GetRowlen(0), 50u);
        EXPECT_EQ(f.Bitmap().GetHeight(), 100);
        // Clockwise: output (r, c) is input (49 - c, r).
        for (uint32_t r : {0u, 37u, 99u})
            for (uint32_t c : {0u, 13u, 49u})
                EXPECT_EQ(Row(h, r)[c], Pixel(49 - c, r)) << r << "," << c;
        // A second load changes nothing; with the use-angle flag it turns again.
        ASSERT_EQ(TRVFILE_LoadImage(h, 0, false, false), 1);
        EXPECT_EQ(f.Bitmap().GetWidth(), 50);
        // The turn is added to the one already made. Pixel (0, 0) is now (99, 49) of the turned
        // picture, which by the rule above is input (0, 99). A half turn of the unturned picture
        // would give input (49, 99).
        ASSERT_EQ(TRVFILE_LoadImage(h, 180, false, true), 1);
        EXPECT_EQ(f.RotationAngle(), 180);
        EXPECT_EQ(Row(h, 0)[0], Pixel(49 - 49, 99));
        // Without clearing the marks here, a later load would leave a fresh picture unturned.
        EXPECT_EQ(TRVFILE_FreeImage(h), 1);
        EXPECT_FALSE(f.Rotated());
        TRVFILE_DeleteHandle(h);
    }
    {
        HDWSETUP_SetSetupValue(28, -90);
        // Entries 26 and 27 together switch on the flip and the reversal; both are set before the
        // header is read.
        HDWSETUP_SetSetupValue(26, 1);
        HDWSETUP_SetSetupValue(27, 1);
        HTRV h = Open("C:\\PATT\\T.TIF");
        ASSERT_EQ(TRVFILE_LoadImage(h, 0, false, false), 1);
        CForeign& f = Object(h);
        EXPECT_FALSE(f.Rotated());
        EXPECT_TRUE(f.Flipped());
        EXPECT_TRUE(f.Reversed());
        // Flip and reversal together bring the last pixel of the last row to the front.
        EXPECT_EQ(Row(h, 0)[0], Pixel(49, 99));
        // Done a second time, the two would cancel out and bring Pixel(0, 0) = 0 back to the front
        // instead of Pixel(49, 99) = 640 % 256 = 128.
        ASSERT_EQ(TRVFILE_LoadImage(h, 0, false, false), 1);
        EXPECT_EQ(Row(h, 0)[0], Pixel(49, 99));
        EXPECT_EQ(TRVFILE_FreeImage(h), 1);
        EXPECT_FALSE(f.Flipped());
        EXPECT_FALSE(f.Reversed());
    }
}

// The third argument of LoadImage asks for grey. It brings 24 bits a pixel down to 8 but doesn't
// widen a picture of 1 bit.
TEST_F(ForeignTest, TheGreyFlagReducesColourAndLeavesBilevel)
{
    ASSERT_TRUE(testing_support::WriteBmp(Host("C:\\PATT\\C.BMP"), testing_support::MakeTestPicture(8, 4, 8, 3), {}));
    HTRV h = Open("C:\\PATT\\C.BMP");
    ASSERT_EQ(TRVFILE_LoadImage(h, 0, true, false), 1);
    EXPECT_EQ(Object(h).Bitmap().GetBitsPerPixel(), 8);
    testing_support::TiffOptions o;
    o.photometric = PHOTOMETRIC_MINISWHITE;
    ASSERT_TRUE(testing_support::WriteTiff(Host("C:\\PATT\\G1.TIF"), testing_support::MakeTestPicture(16, 4, 1, 1), o));
    HTRV bilevel = Open("C:\\PATT\\G1.TIF");
    ASSERT_EQ(TRVFILE_LoadImage(bilevel, 0, true, false), 1);
    EXPECT_EQ(Object(bilevel).Bitmap().GetBitsPerPixel(), 1);
}

// A cancelled turn counts as a failed load, yet the picture that was read stays allocated in its
// old shape. The mark must stay off too, or the object would claim a turn that was never finished.
TEST_F(ForeignTest, CancelDuringTheTurnStopsTheLoadWithThePictureUnturned)
{
    WriteGreyTiff("C:\\PATT\\T.TIF", 254, 2);
    HDWSETUP_SetSetupValue(28, 0);
    HTRV h = Open("C:\\PATT\\T.TIF");
    testing_support::ProgressRecorder recorder;
    // Two values are let through, so the recorded calls must be init, value, value and delete.
    recorder.cancelAfterValues = 2;
    ClearError();
    EXPECT_EQ(TRVFILE_LoadImage(h, 0, false, false), 0);
    CForeign& f = Object(h);
    EXPECT_TRUE(f.Bitmap().IsAllocated());
    EXPECT_FALSE(f.Rotated());
    // A finished turn would have left a width of 50.
    EXPECT_EQ(f.Bitmap().GetWidth(), 100);
    // The cancel outlives the load: a later report on the same bitmap still gives the cancel code.
    EXPECT_EQ(f.Bitmap().ReportProgress(50), -1059);
    // Guards the indexes 0 to 3 used below.
    ASSERT_GE(recorder.calls.size(), 4u);
    using Kind = testing_support::ProgressRecorder::Kind;
    EXPECT_EQ(recorder.calls.front().kind, Kind::kInit);
    EXPECT_EQ(recorder.calls.front().text, "Rotating...");
    EXPECT_EQ(recorder.calls[1].kind, Kind::kValue);
    EXPECT_EQ(recorder.calls[2].kind, Kind::kValue);
    // The progress display is taken down after a cancel as well.
    EXPECT_EQ(recorder.calls[3].kind, Kind::kDelete);
    EXPECT_EQ(CountLines("CForeign::LoadImage could not rotate the bitmap "), 1u);
    EXPECT_EQ(LastError(), 4793u);
}

// The two-page LZW TIFF of the tag tests, with the block's fields at their offsets.
void WriteTwoPages(const char* name, std::vector<uint8_t> tag = {}, bool exif = false)
{
    testing_support::TiffOptions o;
    o.compression = COMPRESSION_LZW;
    o.pages = 2;
    o.xResolution = o.yResolution = 254;
    o.parameterTag = std::move(tag);
    o.exifDirectory = exif;
    // 50 rows in strips of 8 make 7 strips a page, so a save has many separate pieces of data to
    // keep intact.
    o.rowsPerStrip = 8;
    ASSERT_TRUE(testing_support::WriteTiff(Host(name), testing_support::MakeTestPicture(100, 50, 8, 1), o));
}

// A changed value has to travel from the KGV values into the block, from there into the file, and
// back through a new handle. The picture data must not move on the way.
TEST_F(ForeignTest, TheParameterBlockIsSavedInItsTagAndTheFileKeptOtherwise)
{
    WriteTwoPages("C:\\PATT\\TAG.TIF");
    const std::vector<uint8_t> before = testing_support::ReadFileBytes(Host("C:\\PATT\\TAG.TIF"));
    // Opened for writing, as WriteHeader has to change the file later.
    HTRV h = Open("C:\\PATT\\TAG.TIF", 0);
    // The object has a block although the file held none; BlockRead tells whether it came from the
    // tag.
    EXPECT_TRUE(Object(h).HasBlock());
    EXPECT_FALSE(Object(h).BlockRead());
    TRVFILE_SetParameter(h, 23, 1234.5, 1);
    // Carries the new value 23 into the block. WriteHeader saves the block, so without this step
    // the value would stay behind in memory.
    ASSERT_EQ(TRVFILE_KGVToHeader(h, 0), 1);
    // AutoSaveExternalFiles 0: nothing written.
    ASSERT_EQ(TRVFILE_WriteHeader(h), 1);
    EXPECT_EQ(testing_support::ReadFileBytes(Host("C:\\PATT\\TAG.TIF")), before);
    // The entry is looked up when writing, so the handle that is already open follows the change.
    HDWSETUP_SetSetupValue(29, 1);
    ASSERT_EQ(TRVFILE_WriteHeader(h), 1);
    const std::vector<uint8_t> after = testing_support::ReadFileBytes(Host("C:\\PATT\\TAG.TIF"));
    // The old file stays whole in front (only the first directory's offset changes): every
    // strip of both pages and every other tag is byte-identical.
    ASSERT_GT(after.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i) {
        // Bytes 4 to 7 of the TIFF header are that offset, the one place in the old data that may
        // differ.
        if (i < 4 || i >= 8) {
            ASSERT_EQ(after[i], before[i]) << i;
        }
    }
    // libtiff reads the result independently. Two directories, not three: the new first directory
    // takes the place of the old one in the chain and still leads to the second page.
    TIFF* tif = TIFFOpen(Host("C:\\PATT\\TAG.TIF").c_str(), "r");
    ASSERT_NE(tif, nullptr);
    EXPECT_EQ(TIFFNumberOfDirectories(tif), 2);
    TIFFClose(tif);
    TRVFILE_DeleteHandle(h);

    // A new handle, so that the value must come from the file and not from the old object's
    // memory.
    HTRV again = Open("C:\\PATT\\TAG.TIF");
    EXPECT_TRUE(Object(again).BlockRead());
    EXPECT_DOUBLE_EQ(Kgv(again, 23), 1234.5);
    ASSERT_EQ(TRVFILE_LoadImage(again, 0, false, false), 1);
    EXPECT_EQ(Row(again, 3)[5], Pixel(3, 5));
}

// Two ways to make a save fail: a file cut short after its header was read, and a file with an
// Exif directory. In both the file must stay byte for byte as it was.
TEST_F(ForeignTest, ASaveThatCannotBeMadeLeavesTheFileAndKeepsTheBlock)
{
    // With entry 29 at 0 WriteHeader would give 1 without trying, and the failure would never be
    // reached.
    HDWSETUP_SetSetupValue(29, 1);
    const struct {
        const char* name;
        bool exif;
        bool spoil;
    } cases[] = {{"C:\\PATT\\SP.TIF", false, true}, {"C:\\PATT\\EX.TIF", true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteTwoPages(c.name, {}, c.exif);
        HTRV h = Open(c.name, 0);
        ASSERT_EQ(TRVFILE_KGVToHeader(h, 0), 1);
        // Cut only now: Open needs the whole file, and the damage has to meet WriteHeader alone.
        if (c.spoil) {
            std::vector<uint8_t> bytes = testing_support::ReadFileBytes(Host(c.name));
            bytes.resize(bytes.size() / 3);
            ASSERT_TRUE(testing_support::WriteFileBytes(Host(c.name), bytes));
        }
        // Taken after the cut, so the comparison is with the file as the failed save found it.
        const std::vector<uint8_t> before = testing_support::ReadFileBytes(Host(c.name));
        ClearError();
        EXPECT_EQ(TRVFILE_WriteHeader(h), 0);
        EXPECT_EQ(LastError(), 4793u);
        EXPECT_EQ(testing_support::ReadFileBytes(Host(c.name)), before);
        // The parameters stay in memory after the failure.
        EXPECT_TRUE(Object(h).HasBlock());
        TRVFILE_DeleteHandle(h);
    }
}

// A tag of the wrong length doesn't make the picture unreadable: Open still expects every step to
// succeed, and only the block is left unread.
TEST_F(ForeignTest, ATagOfAnotherSizeIsIgnored)
{
    WriteTwoPages("C:\\PATT\\T100.TIF", std::vector<uint8_t>(100, 7));
    HTRV h = Open("C:\\PATT\\T100.TIF");
    EXPECT_FALSE(Object(h).BlockRead());
    // The type 7 in the text is the TIFF type for undefined bytes, not the value the tag was
    // filled with.
    EXPECT_EQ(CountLines("CForeign::ReadHeader: tag 43981 of 100 bytes, type 7, ignored "), 1u);
}

TEST_F(ForeignTest, TheKitsErrorsAreLoggedRecordedAndShownWhileABitmapLives)
{
    testing_support::KitDisplayRecorder display;
    ClearError();
    // Code 1 is the kit's success: it leaves neither a log line nor an error.
    EXPECT_EQ(TRVFILE_GetLeadToolsErrorInformation(1), 1);
    for (const std::string& line : testing_support::LogLines())
        EXPECT_EQ(line.find("TRVFILE_GetLeadToolsErrorInformation"), std::string::npos) << line;
    EXPECT_FALSE(TRVERROR_IsError());
    EXPECT_EQ(TRVFILE_GetLeadToolsErrorInformation(-6), 1);
    EXPECT_EQ(LastError(), 4793u);
    // No LTRVBitmapBase exists yet, so the error is logged and recorded but not shown.
    EXPECT_TRUE(display.shown.empty());
    EXPECT_EQ(CountLines("TRVFILE_GetLeadToolsErrorInformation: ErrorNr: -6  Text:' The picture is too large ' "), 1u);
    {
        // Its mere existence turns the display on; the block ends its life before the count is
        // checked.
        LTRVBitmapBase bitmap;
        EXPECT_EQ(TRVFILE_GetLeadToolsErrorInformation(-3), 1);
    }
    // One entry, for -3: the earlier -6 isn't shown afterwards.
    ASSERT_EQ(display.shown.size(), 1u);
    EXPECT_EQ(display.shown[0].code, -3);
    EXPECT_EQ(display.shown[0].text, "The file is truncated or damaged");

    // The counters run on from earlier handles, so only the differences count. Of the three names
    // below, the two pictures load the kit and the .SEP doesn't, which makes 2.
    const imagingkit::LoadRecord before = imagingkit::GetLoadRecord();
    TRVFILE_GetHandle("C:\\PATT\\ANY.TIF");
    TRVFILE_GetHandle("C:\\PATT\\ANY.PNG");
    TRVFILE_GetHandle("C:\\PATT\\ANY.SEP");
    const imagingkit::LoadRecord after = imagingkit::GetLoadRecord();
    EXPECT_EQ(after.loadLibrariesCalls - before.loadLibrariesCalls, 2);
    EXPECT_EQ(after.preloadCalls - before.preloadCalls, 2);
    EXPECT_EQ(after.libraries, 0x1FFFu);
    // One for each of the five names in the filter list.
    EXPECT_EQ(after.fixedFilters, 5);
    EXPECT_EQ(after.cachedFilters, 0);
    EXPECT_EQ(after.filters, "TIF,CMP,PCD,BMP,PSD");
}

// Bad pictures: ReadHeader or LoadImage gives 0 with 4793, nothing is handed out half loaded.
TEST_F(ForeignTest, BadPicturesAreRefusedWithTheKitsError)
{
    const TestPicture grey = testing_support::MakeTestPicture(64, 64, 8, 1);
    struct Case {
        const char* name;
        std::function<bool(const std::string&)> write;
    };
    const std::vector<Case> cases = {
        {"C:\\PATT\\CUT.TIF",
         [&](const std::string& p) {
             testing_support::TiffOptions o;
             o.compression = COMPRESSION_LZW;
             if (!testing_support::WriteTiff(p, grey, o))
                 return false;
             // The directory sits behind the strips: cut into the strips' bytes by zeroing them out.
             std::vector<uint8_t> b = testing_support::ReadFileBytes(p);
             // Starts behind the 8 bytes of the TIFF header, so the file is still taken for a
             // TIFF. The 0xFF bytes then spoil the start of the packed data.
             for (size_t i = 8; i < 200 && i < b.size(); ++i)
                 b[i] = 0xFF;
             return testing_support::WriteFileBytes(p, b);
         }},
        {"C:\\PATT\\WIDE.TIF",
         [&](const std::string& p) {
             testing_support::TestPicture wide;
             // One row of 2000000 bits is only 250000 bytes, so the width is what gets refused,
             // not the amount of data.
             wide.width = 2000000;
             wide.height = 1;
             wide.bitsPerSample = 1;
             wide.pixels.assign(wide.Stride(), 0);
             testing_support::TiffOptions o;
             o.photometric = PHOTOMETRIC_MINISWHITE;
             return testing_support::WriteTiff(p, wide, o);
         }},
        {"C:\\PATT\\PAL.BMP",
         [&](const std::string& p) {
             testing_support::BmpOptions o;
             // More colours than the 256 that 8 bits can address.
             o.coloursUsed = 300;
             return testing_support::WriteBmp(p, grey, o);
         }},
        {"C:\\PATT\\RUN.BMP",
         [&](const std::string& p) {
             testing_support::BmpOptions o;
             o.rle = true;
             if (!testing_support::WriteBmp(p, grey, o))
                 return false;
             // A run of 255 pixels in a row of 64.
             std::vector<uint8_t> b = testing_support::ReadFileBytes(p);
             // The pixel data follows the 14 byte file header, the 40 byte info header and 256
             // palette entries of 4 bytes, at 1078. Its first byte is the length of the first run.
             const size_t data = 14 + 40 + 256 * 4;
             b[data] = 255;
             return testing_support::WriteFileBytes(p, b);
         }},
        {"C:\\PATT\\CMYK.JPG",
         [&](const std::string& p) {
             // Four samples a pixel make the CMYK picture.
             return testing_support::WriteJpeg(p, testing_support::MakeTestPicture(16, 16, 8, 4));
         }},
        {"C:\\PATT\\SHORT.PNG",
         [&](const std::string& p) {
             if (!testing_support::WritePng(p, grey, {}))
                 return false;
             std::vector<uint8_t> b = testing_support::ReadFileBytes(p);
             // Takes away the closing IEND chunk of 12 bytes and 28 bytes of what stands before
             // it.
             b.resize(b.size() - 40);
             return testing_support::WriteFileBytes(p, b);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.write(Host(c.name)));
        HTRV h = TRVFILE_GetHandle(c.name);
        ASSERT_EQ(TRVFILE_OpenTRV(h, 1), 1);
        ClearError();
        int result = TRVFILE_ReadHeader(h, 0);
        // Some damage shows in the header and some only in the pixels. The load is tried only
        // after a good header, and whichever step fails must leave result at 0.
        if (result == 1) {
            TRVFILE_HeaderToKGV(h, 0);
            result = TRVFILE_LoadImage(h, 0, false, false);
            EXPECT_FALSE(Object(h).Bitmap().IsAllocated());
        }
        EXPECT_EQ(result, 0);
        EXPECT_EQ(LastError(), 4793u);
        TRVFILE_DeleteHandle(h);
    }
}

TEST_F(ForeignTest, ARowIntoASmallBufferIsRefused)
{
    WriteGreyTiff("C:\\PATT\\S.TIF", 254, 2);
    HTRV h = Open("C:\\PATT\\S.TIF");
    ASSERT_EQ(TRVFILE_LoadImage(h, 0, false, false), 1);
    // A row of the 100 pixel wide grey picture takes 100 bytes, ten times this size.
    CBuffer small(10);
    small.Fill(10, 0x5A);
    DWORD length = 0;
    ClearError();
    EXPECT_EQ(TRVFILE_ReadRowEx(h, 0, small, length, 1), 0);
    EXPECT_EQ(LastError(), 1021u);
    // The needed length is reported even though nothing is copied, so a caller can tell how large
    // the buffer must be.
    EXPECT_EQ(length, 100u);
    for (DWORD i = 0; i < 10; ++i)
        EXPECT_EQ(small.GetData()[i], 0x5A);
}

TEST_F(ForeignTest, TheTranslationTableOfAThreshold)
{
    WriteGreyTiff("C:\\PATT\\S.TIF", 254, 2);
    HTRV h = Open("C:\\PATT\\S.TIF");
    CForeign& f = Object(h);
    f.SetParameter(71, WORD{0}, 1, 0);
    f.SetParameter(72, WORD{128}, 1, 0);
    // Builds the table from the two parameters, so it has to come after them. No picture needs to
    // be loaded.
    f.SetGraphValues();
    // The step lies at the value of parameter 72: entry 127 is 255 and entry 128 is 0.
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(f.GraphTranslationTable()[i], i < 128 ? 255 : 0) << i;
}

}  // namespace
