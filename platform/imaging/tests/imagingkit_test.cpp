// The imaging kit: its limits before allocation, the picture operations on every depth, TIFF
// orientation and tags, PNG rows read a band at a time, and the committed fuzz seeds, which are the pictures of the writers here
// (TARVO_REWRITE_SEEDS=1 writes them again) and must still decode to their pixels.
#include <gtest/gtest.h>
#include <png.h>
#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/imaging/ImagingKit.h"
#include "platform/imaging/PictureRows.h"
#include "platform/imaging/detail/Readers.h"
#include "platform/win32/Path.h"
#include "testing/trvfle32/PictureWriters.h"

namespace {

using testing_support::MakeTestPicture;
using testing_support::TestPicture;

// The host path for the writers and for readers that open files directly; LBitmapBase and LFile
// are given the Windows name instead. Missing parent directories are made on the way.
std::string Host(const char* windowsPath)
{
    const std::filesystem::path path = win32::ToHostPath(windowsPath).path;
    std::filesystem::create_directories(path.parent_path());
    return path.string();
}

TEST(ImagingKitLimits, APictureAboveTheLimitIsDescribedButNotAllocated)
{
    ASSERT_TRUE(testing_support::WritePng(Host("C:\\BIG.PNG"), MakeTestPicture(1000, 1000, 8, 3),
                                          {PNG_COLOR_TYPE_RGB, 0, {}, false}));
    // The picture needs 1000 * 1000 * 3 = 3,000,000 bytes, well over the 1,048,576 allowed here.
    // The call answers the limit it replaces, which is put back below; the checks between are
    // EXPECT, so a failed one still reaches that line.
    const uint64_t before = imagingkit::SetPictureLimitForTesting(1u << 20);
    LBitmapBase bitmap;
    bitmap.SetFileName("C:\\BIG.PNG");
    LFile file;
    file.SetBitmap(&bitmap);
    struct_file_information info;
    // The information is read without allocating pixels, so the limit that stops the load does not
    // stop this.
    EXPECT_EQ(file.GetInfo(&info, 1), imagingkit::kSuccess);
    EXPECT_EQ(info.Width, 1000);
    EXPECT_EQ(info.Height, 1000);
    EXPECT_EQ(info.BitsPerPixel, 24);
    EXPECT_EQ(bitmap.Load(0, 0, 1), imagingkit::kErrorTooLarge);
    EXPECT_FALSE(bitmap.IsAllocated());
    imagingkit::SetPictureLimitForTesting(before);
    // The same object is used again: a refused load must not keep it from loading once the limit
    // allows.
    EXPECT_EQ(bitmap.Load(0, 0, 1), imagingkit::kSuccess);
    EXPECT_TRUE(bitmap.IsAllocated());
    EXPECT_EQ(bitmap.GetWidth(), 1000);
}

// The pixel (r, c) of a picture as bytes.
std::vector<uint8_t> PixelAt(const imagingkit::Picture& p, uint32_t r, uint32_t c)
{
    // The leftmost pixel is the highest bit of its byte. Column 10 is in byte 10 >> 3 = 1, shifted
    // right by 7 - (10 & 7) = 5.
    if (p.bitsPerPixel == 1)
        return {static_cast<uint8_t>((p.Row(r)[c >> 3] >> (7 - (c & 7))) & 1)};
    // Depths other than 1 must be whole bytes here, as the division would drop the rest.
    const size_t bytes = static_cast<size_t>(p.bitsPerPixel / 8);
    return std::vector<uint8_t>(p.Row(r) + c * bytes, p.Row(r) + (c + 1) * bytes);
}

// A picture whose bytes tell their position: 11, 48, 85 and so on, modulo 256. As 37 is odd, 256
// bytes in a row are all different, so a misplaced pixel shows up. The fill runs over the whole
// stride, not just the bits in use.
imagingkit::Picture Numbered(uint32_t w, uint32_t h, int bits)
{
    imagingkit::Picture p;
    p.width = w;
    p.height = h;
    p.bitsPerPixel = bits;
    // Stride works from the width and depth, so both are set before it is asked.
    p.pixels.resize(p.Stride() * h);
    for (size_t i = 0; i < p.pixels.size(); ++i)
        p.pixels[i] = static_cast<uint8_t>(i * 37 + 11);
    return p;
}

TEST(ImagingKitOperations, TurnsFlipsAndReversesMoveEveryPixelOfEveryDepth)
{
    for (int bits : {1, 8, 16, 24, 32}) {
        SCOPED_TRACE(bits);
        // Unequal sides reveal a turn that forgets to swap them, and 13 columns leave the last
        // byte of a one-bit row partly used, where shifting mistakes show.
        const imagingkit::Picture in = Numbered(13, 7, bits);
        const uint32_t w = in.width, h = in.height;
        struct Case {
            std::function<int(imagingkit::Picture&)> op;
            uint32_t outW, outH;
            // Gives, for a row and column of the result, the row and column of the source that
            // must appear there.
            std::function<void(uint32_t, uint32_t, uint32_t&, uint32_t&)> from;
        };
        // With h = 7 and w = 13, the result's pixel (0, 0) comes from (6, 0) for 90, a clockwise
        // turn, from (6, 12) for 180 and from (0, 12) for -90. A flip exchanges rows and a reverse
        // exchanges columns.
        const Case cases[] = {
            {[](auto& p) { return imagingkit::detail::RotatePicture(p, 90, nullptr, nullptr); }, h, w,
             [&](uint32_t r, uint32_t c, uint32_t& sr, uint32_t& sc) { sr = h - 1 - c; sc = r; }},
            {[](auto& p) { return imagingkit::detail::RotatePicture(p, 180, nullptr, nullptr); }, w, h,
             [&](uint32_t r, uint32_t c, uint32_t& sr, uint32_t& sc) { sr = h - 1 - r; sc = w - 1 - c; }},
            {[](auto& p) { return imagingkit::detail::RotatePicture(p, -90, nullptr, nullptr); }, h, w,
             [&](uint32_t r, uint32_t c, uint32_t& sr, uint32_t& sc) { sr = c; sc = w - 1 - r; }},
            {[](auto& p) { return imagingkit::detail::FlipPicture(p, nullptr, nullptr); }, w, h,
             [&](uint32_t r, uint32_t c, uint32_t& sr, uint32_t& sc) { sr = h - 1 - r; sc = c; }},
            {[](auto& p) { return imagingkit::detail::ReversePicture(p, nullptr, nullptr); }, w, h,
             [&](uint32_t r, uint32_t c, uint32_t& sr, uint32_t& sc) { sr = r; sc = w - 1 - c; }},
        };
        for (const Case& c : cases) {
            // The operation works in place, so it gets a copy and the source stays whole for the
            // comparison.
            imagingkit::Picture out = in;
            ASSERT_EQ(c.op(out), imagingkit::kSuccess);
            ASSERT_EQ(out.width, c.outW);
            ASSERT_EQ(out.height, c.outH);
            for (uint32_t r = 0; r < out.height; ++r)
                for (uint32_t col = 0; col < out.width; ++col) {
                    uint32_t sr = 0, sc = 0;
                    c.from(r, col, sr, sc);
                    ASSERT_EQ(PixelAt(out, r, col), PixelAt(in, sr, sc)) << r << "," << col;
                }
        }
        // An angle that is no quarter turn must be refused with the pixels untouched.
        imagingkit::Picture odd = in;
        EXPECT_EQ(imagingkit::detail::RotatePicture(odd, 45, nullptr, nullptr), imagingkit::kErrorInvalidParameter);
        EXPECT_EQ(odd.pixels, in.pixels);
    }
}

TEST(ImagingKitOperations, AStoppedOperationLeavesThePictureAsItWas)
{
    // Turned by 90 degrees, 40 columns become 40 rows of 300 pixels, so a width still at 40 shows
    // that the turned picture was not swapped in.
    const imagingkit::Picture in = Numbered(40, 300, 8);
    // 41 reports for 40 rows: the first, one in between and the last.
    for (int stopAt : {0, 20, 40}) {
        imagingkit::Picture p = in;
        // The callback is a plain function pointer and can capture nothing, so its count and its
        // stopping point travel through the context pointer.
        struct Stop {
            int calls = 0;
            int at;
        } stop{0, stopAt};
        const int answer = imagingkit::detail::RotatePicture(
            p, 90,
            [](void* c, uint64_t, uint64_t) {
                auto* s = static_cast<Stop*>(c);
                // The count rises after the comparison, so at = 0 stops the first report and at =
                // 40 the forty-first, when the rows are done but the picture must still be the old
                // one.
                return s->calls++ == s->at ? imagingkit::kUserAbort : imagingkit::kSuccess;
            },
            &stop);
        EXPECT_EQ(answer, imagingkit::kUserAbort);
        EXPECT_EQ(p.width, 40u);
        EXPECT_EQ(p.pixels, in.pixels);
    }
}

TEST(ImagingKitTiff, AnOrientationOtherThanTopLeftIsPutRightAtLoad)
{
    const TestPicture grey = MakeTestPicture(6, 4, 8, 1);
    const std::string path = Host("C:\\O.TIF");
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    ASSERT_NE(tif, nullptr);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, 6);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 4);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    // Says that the first stored row is the bottom of the picture, although the rows below are
    // written in the order of the test picture.
    TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_BOTLEFT);
    for (uint32_t r = 0; r < 4; ++r)
        TIFFWriteScanline(tif, const_cast<uint8_t*>(grey.pixels.data() + r * 6), r, 0);
    // Closing writes out the directory, so the file is complete before the kit opens it.
    TIFFClose(tif);
    LBitmapBase bitmap;
    bitmap.SetFileName("C:\\O.TIF");
    ASSERT_EQ(bitmap.Load(0, 0, 1), imagingkit::kSuccess);
    for (uint32_t r = 0; r < 4; ++r)
        EXPECT_EQ(std::memcmp(bitmap.GetPicture().Row(r), grey.pixels.data() + (3 - r) * 6, 6), 0) << r;
}

TEST(ImagingKitTiff, TagsComeWithTheirSizeAndRationalsAsTheirTwoParts)
{
    const struct {
        // 300 is a whole number, 118.11 needs a real fraction, and the zero case asks for a
        // rational whose two parts are both 0.
        float value;
        bool zero;
    } cases[] = {{300, false}, {118.11f, false}, {0, true}};
    for (const auto& c : cases) {
        testing_support::TiffOptions o;
        o.xResolution = o.yResolution = c.value;
        o.zeroResolution = c.zero;
        o.resolutionUnit = 3;
        ASSERT_TRUE(testing_support::WriteTiff(Host("C:\\TAG.TIF"), MakeTestPicture(4, 4, 8, 1), o));
        LFile file;
        file.SetFileName("C:\\TAG.TIF");
        uint16_t type = 0;
        uint32_t count = 0;
        uint32_t parts[2] = {};
        // A rational is two 32-bit numbers, numerator first, hence 8 bytes, type 5 and a count of
        // 1.
        ASSERT_EQ(file.ReadTag(282, &type, &count, parts, sizeof parts), 8);
        EXPECT_EQ(type, 5);
        EXPECT_EQ(count, 1u);
        if (c.zero) {
            EXPECT_EQ(parts[0], 0u);
            EXPECT_EQ(parts[1], 0u);
        } else {
            // The quotient is taken in double and then narrowed, so it is compared at the
            // precision of the float that was written. The zero case is kept out, as it would
            // divide 0 by 0.
            EXPECT_EQ(static_cast<float>(static_cast<double>(parts[0]) / parts[1]), c.value);
        }
        uint16_t unit = 0;
        // The unit is one 16-bit number, so the answer is 2 bytes.
        EXPECT_EQ(file.ReadTag(296, &type, &count, &unit, sizeof unit), 2);
        EXPECT_EQ(unit, 3);
        // A tag the file does not hold answers 0.
        EXPECT_EQ(file.ReadTag(43981, &type, &count, nullptr, 0), 0);
        // At most the buffer's size is copied.
        uint8_t one[1] = {0xEE};
        // The answer is still the full 8 bytes of the tag, so a caller can tell that its buffer
        // was too small.
        EXPECT_EQ(file.ReadTag(282, &type, &count, one, sizeof one), 8);
    }
}

// The seeds of the kit's fuzz targets: one small picture per format.
struct Seed {
    // The directory under IMAGINGKIT_CORPUS, named after the fuzz target that starts from it.
    const char* corpus;
    const char* file;
    // Called only when the seeds are being rewritten; a normal run reads the committed file.
    std::function<bool(const std::string&)> write;
    // Left without pixels for a lossy format, where the source picture is not what the decode
    // gives.
    TestPicture expected;
};

std::vector<Seed> Seeds()
{
    const TestPicture grey = MakeTestPicture(16, 8, 8, 1);
    const TestPicture rgb = MakeTestPicture(16, 8, 8, 3);
    // The colour BMP is both written from and compared with a picture whose first and third
    // samples are exchanged, so its loaded bytes are expected in that order.
    TestPicture bgr = rgb;
    for (size_t i = 0; i + 2 < bgr.pixels.size(); i += 3)
        std::swap(bgr.pixels[i], bgr.pixels[i + 2]);
    // The writers hold their pictures by value, because they are called after this function's own
    // have gone.
    return {
        {"imagingkit_tiff", "lzw_grey.tif",
         [grey](const std::string& p) {
             testing_support::TiffOptions o;
             o.compression = COMPRESSION_LZW;
             o.xResolution = o.yResolution = 300;
             return testing_support::WriteTiff(p, grey, o);
         },
         grey},
        {"imagingkit_png", "rgb.png",
         [rgb](const std::string& p) { return testing_support::WritePng(p, rgb, {PNG_COLOR_TYPE_RGB, 10000, {}, false}); },
         rgb},
        {"imagingkit_jpeg", "grey.jpg", [grey](const std::string& p) { return testing_support::WriteJpeg(p, grey, false, 100); },
         {}},
        {"imagingkit_gif", "interlaced.gif", [grey](const std::string& p) { return testing_support::WriteGif(p, grey, true); },
         grey},
        {"imagingkit_bmp", "rle8.bmp",
         [grey](const std::string& p) {
             testing_support::BmpOptions o;
             o.rle = true;
             return testing_support::WriteBmp(p, grey, o);
         },
         grey},
        {"imagingkit_bmp", "bgr24.bmp", [bgr](const std::string& p) { return testing_support::WriteBmp(p, bgr, {}); }, bgr},
    };
}

// ---- PNG rows a band at a time

TestPicture Counted(uint32_t w, uint32_t h, int bits, int samples)
{
    // The rows come from Numbered at the depth of a whole pixel, so 16 bits with 3 samples asks
    // for 48 bits and keeps the stride of the kit's Picture.
    TestPicture p;
    p.width = w;
    p.height = h;
    p.bitsPerSample = bits;
    p.samples = samples;
    p.pixels = Numbered(w, h, bits * samples).pixels;
    return p;
}

// Reads every row in bands of `band`, the last one shorter; the rows or the first failure.
int ReadInBands(imagingkit::PngRows& rows, uint32_t band, std::vector<uint8_t>& out)
{
    const imagingkit::Picture& shape = rows.Shape();
    // The buffer is sized for the whole picture whatever it held before, and after a failure it
    // keeps this size.
    out.assign(shape.Stride() * shape.height, 0);
    for (uint32_t first = 0; first < shape.height; first += band) {
        // 29 rows in bands of 8 are read as 8, 8, 8 and 5.
        const uint32_t count = std::min(band, shape.height - first);
        // Read is told how many rows but not where they start: it goes on from the last one given,
        // so the bands must be asked for from top to bottom.
        const int answer = rows.Read(count, out.data() + first * shape.Stride());
        if (answer != imagingkit::kSuccess)
            return answer;
    }
    return imagingkit::kSuccess;
}

TEST(ImagingKitPngRows, BandsOfRowsAreTheRowsOfTheLoadedPicture)
{
    struct Case {
        const char* name;
        int bits;
        int samples;
        int colourType;
    };
    const Case cases[] = {
        {"grey 1", 1, 1, PNG_COLOR_TYPE_GRAY},       {"grey 2", 2, 1, PNG_COLOR_TYPE_GRAY},
        {"grey 8", 8, 1, PNG_COLOR_TYPE_GRAY},       {"grey 16", 16, 1, PNG_COLOR_TYPE_GRAY},
        {"grey alpha", 8, 2, PNG_COLOR_TYPE_GA},     {"palette 4", 4, 1, PNG_COLOR_TYPE_PALETTE},
        {"rgb 16", 16, 3, PNG_COLOR_TYPE_RGB},       {"rgba 8", 8, 4, PNG_COLOR_TYPE_RGBA},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::PngOptions options{c.colourType, 3937, {}, false};
        // Sixteen entries of three bytes cover the indices a 4-bit pixel can hold; the largest
        // value is 47 * 5 = 235, so none wraps.
        for (int i = 0; i < 16 * 3; ++i)
            options.palette.push_back(static_cast<uint8_t>(i * 5));
        ASSERT_TRUE(testing_support::WritePng(Host("C:\\ROWS.PNG"), Counted(37, 29, c.bits, c.samples), options));
        // The whole load is the reference: the bands must agree with it in layout as well as in
        // pixels.
        LBitmapBase whole;
        whole.SetFileName("C:\\ROWS.PNG");
        ASSERT_EQ(whole.Load(0, 0, 1), imagingkit::kSuccess);
        const imagingkit::Picture& loaded = whole.GetPicture();

        imagingkit::PngRows rows;
        // Takes a host path, unlike SetFileName above.
        ASSERT_EQ(rows.Open(Host("C:\\ROWS.PNG")), imagingkit::kSuccess);
        const imagingkit::Picture& shape = rows.Shape();
        EXPECT_EQ(shape.width, loaded.width);
        EXPECT_EQ(shape.height, loaded.height);
        EXPECT_EQ(shape.bitsPerPixel, loaded.bitsPerPixel);
        EXPECT_EQ(shape.order, loaded.order);
        EXPECT_EQ(shape.grayScale, loaded.grayScale);
        EXPECT_EQ(shape.xDpi, loaded.xDpi);
        EXPECT_EQ(shape.palette, loaded.palette);
        // The shape describes the picture and holds no pixels; the rows go straight to the
        // caller's buffer.
        EXPECT_TRUE(shape.pixels.empty());
        std::vector<uint8_t> pixels;
        ASSERT_EQ(ReadInBands(rows, 8, pixels), imagingkit::kSuccess);
        EXPECT_EQ(pixels, loaded.pixels);
        // Every row has been read: there is none to give.
        EXPECT_EQ(rows.Read(1, pixels.data()), imagingkit::kErrorInvalidParameter);
    }
}

TEST(ImagingKitPngRows, RefusesWhatTheLoadRefuses)
{
    const std::string path = Host("C:\\ROWS.PNG");
    imagingkit::PngRows rows;
    std::vector<uint8_t> pixels(64);
    // Nothing has been opened yet, which has a code of its own, different from that of a failed
    // open.
    EXPECT_EQ(rows.Read(1, pixels.data()), imagingkit::kErrorNoBitmap);
    // An earlier test may have left a file of this name, and the open below needs it missing.
    std::filesystem::remove(path);
    EXPECT_EQ(rows.Open(path), imagingkit::kErrorFileOpen);
    // After a failed open the reader answers the code of that failure, not the one for a reader
    // that was not opened.
    EXPECT_EQ(rows.Read(1, pixels.data()), imagingkit::kErrorFileOpen);

    // Interlaced rows come only whole.
    ASSERT_TRUE(testing_support::WritePng(path, Counted(37, 29, 8, 1), {PNG_COLOR_TYPE_GRAY, 0, {}, true}));
    EXPECT_EQ(rows.Open(path), imagingkit::kErrorUnsupportedLayout);

    // Sizes over the limit are refused before a row is read.
    ASSERT_TRUE(testing_support::WritePng(path, Counted(300, 300, 8, 1), {PNG_COLOR_TYPE_GRAY, 0, {}, false}));
    // 300 * 300 pixels of one byte are 90,000 bytes, and the limit is set one byte below.
    const uint64_t before = imagingkit::SetPictureLimitForTesting(300 * 300 - 1);
    EXPECT_EQ(rows.Open(path), imagingkit::kErrorTooLarge);
    imagingkit::SetPictureLimitForTesting(before);

    // A file cut short in its pixels, and one cut short only in its closing chunk, fail at the
    // read that reaches the cut, and every read after it fails the same.
    for (const bool inPixels : {true, false}) {
        SCOPED_TRACE(inPixels);
        ASSERT_TRUE(testing_support::WritePng(path, Counted(300, 300, 8, 1), {PNG_COLOR_TYPE_GRAY, 0, {}, false}));
        const uintmax_t size = std::filesystem::file_size(path);
        // The closing chunk of a PNG is 12 bytes: length, type and checksum, with no data.
        // Dropping 6 leaves the pixels complete and cuts that chunk in half.
        std::filesystem::resize_file(path, inPixels ? size / 2 : size - 6);
        LBitmapBase whole;
        whole.SetFileName("C:\\ROWS.PNG");
        EXPECT_EQ(whole.Load(0, 0, 1), imagingkit::kErrorFileRead);
        // The header is intact, so the open succeeds, and it also clears the failure that the
        // reader kept from the round before.
        ASSERT_EQ(rows.Open(path), imagingkit::kSuccess);
        // With the second cut the rows are complete, yet the band holding the last row must fail,
        // because the file is followed to its end as the whole load does.
        EXPECT_EQ(ReadInBands(rows, 64, pixels), imagingkit::kErrorFileRead);
        // The buffer now has the size of the whole picture, so it has room for the row asked for.
        EXPECT_EQ(rows.Read(1, pixels.data()), imagingkit::kErrorFileRead);
    }
}

TEST(ImagingKitSeeds, EveryCommittedSeedStillDecodesToItsPixels)
{
    // Being set is enough, whatever the value. The files just written then go through the same
    // checks as committed ones.
    const bool rewrite = std::getenv("TARVO_REWRITE_SEEDS") != nullptr;
    for (const Seed& seed : Seeds()) {
        SCOPED_TRACE(seed.file);
        const std::string path = std::string(IMAGINGKIT_CORPUS) + "/" + seed.corpus + "/" + seed.file;
        if (rewrite) {
            std::filesystem::create_directories(std::filesystem::path(path).parent_path());
            ASSERT_TRUE(seed.write(path));
        }
        ASSERT_TRUE(std::filesystem::exists(path)) << path;
        // The extension names no picture format, so the load has to recognise each seed by its
        // content. The name is used again for the next seed, hence the overwriting copy.
        const std::string local = Host("C:\\SEED.BIN");
        std::filesystem::copy_file(path, local, std::filesystem::copy_options::overwrite_existing);
        LBitmapBase bitmap;
        bitmap.SetFileName("C:\\SEED.BIN");
        ASSERT_EQ(bitmap.Load(0, 0, 1), imagingkit::kSuccess);
        // The JPEG seed has no expected pixels, so the grey picture it was written from stands in,
        // for its sizes alone.
        const TestPicture expected =
            seed.expected.pixels.empty() ? MakeTestPicture(16, 8, 8, 1) : seed.expected;
        ASSERT_EQ(bitmap.GetWidth(), static_cast<int>(expected.width));
        ASSERT_EQ(bitmap.GetHeight(), static_cast<int>(expected.height));
        if (seed.expected.pixels.empty()) {
            // The lossy seed: libjpeg's own decode of it.
            EXPECT_EQ(bitmap.GetPicture().pixels, testing_support::DecodeJpeg(local));
        } else {
            EXPECT_EQ(bitmap.GetPicture().pixels, expected.pixels);
        }
    }
}

}  // namespace
