// The engraving board's emulation output: file names, tags, lines from bit and run-length rows,
// advance lines, completion of unfinished files, and bad sizes.
#include "Station/card7000/tests/CardTest.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "Station/hwconf32/Hwconf32.h"
#include "Station/card7000/RXA7000.h"
#include "testing/ports/TiffReader.h"

namespace card7000_test {
namespace {

using Line = std::vector<uint8_t>;
using testing_support::ReadTiff;
using testing_support::TiffImage;

// Passed to RXA7000_DoOneRow as its last argument in these tests. It ignores its arguments and
// answers 1 at once, so no result here depends on a movement.
int Move(int, int, int) { return 1; }

// Bit or run-length rows of R pixels, one revolution of F = R.
RXAEngraveParams Params(WORD rowCoding, DWORD pixels)
{
    RXAEngraveParams params{};
    params.rowCoding = rowCoding;
    params.outputRowLength = pixels;
    params.repeatRowLength = pixels;
    params.pulseParameter = 100e-6;
    params.speed = 2.0;
    return params;
}

// A line of n pixels: 255 everywhere but `set` (0).
Line LineWith(size_t n, std::initializer_list<std::pair<size_t, size_t>> setRanges)
{
    // Both ends of a range count, so {23, 24} clears two pixels. `to` must stay below n, because
    // the loop writes without a bounds check.
    Line line(n, 255);
    for (auto [from, to] : setRanges)
        for (size_t i = from; i <= to; ++i)
            line[i] = 0;
    return line;
}

// Emulation is switched on in the constructor, before a test body runs, so even a body's first
// open already goes to the emulation file.
class EmulationTiff : public CardTest {
protected:
    EmulationTiff() { Emulate(); }

    // A failed ASSERT in a helper leaves the helper and not the test: the caller carries on and
    // reports its own failures as well.
    void Prepare(WORD rowCoding, DWORD pixels) { ASSERT_EQ(1, RXA7000_GravurVorbereiten(Params(rowCoding, pixels))); }
};

TEST_F(EmulationTiff, ABitRowMakesALineAndTheFileIsCompletedAtClose)
{
    Prepare(0, 32);
    RXA7000_OpenTIFFFiles(3, 32, 2, 10.0, 10.0);
    // The low byte of a word comes first, its most significant bit leading. 0x00FF sets pixels
    // 0-7. In 0x8001 the low byte 0x01 ends at pixel 23 and the high byte 0x80 begins at pixel 24,
    // so the two set bits become neighbours.
    WORD row[2] = {0x00FF, 0x8001};
    EXPECT_EQ(1, RXA7000_DoOneRow(row, 2, 0, 8, 0, Move));
    EXPECT_EQ(0, RXA7000_CloseTIFFFiles(0));

    const TiffImage image = ReadTiff("C:\\_Emulate_01.tif");
    ASSERT_TRUE(image.opened);
    EXPECT_FALSE(image.bigEndian);
    EXPECT_FALSE(image.bigTiff);
    EXPECT_EQ(1, image.directories);
    // 32 pixels a copy times 2 copies.
    EXPECT_EQ(64u, image.width);
    EXPECT_EQ(3u, image.length);
    EXPECT_EQ(8, image.bitsPerSample);
    EXPECT_EQ(1, image.samplesPerPixel);
    EXPECT_EQ(1, image.sampleFormat);
    // PackBits in the TIFF standard.
    EXPECT_EQ(32773, image.compression);
    // Black is zero, so the engraved pixels, stored as 0, show dark.
    EXPECT_EQ(1, image.photometric);
    EXPECT_EQ(1, image.fillOrder);
    EXPECT_EQ(1, image.orientation);
    EXPECT_EQ(1, image.planarConfig);
    // The largest 32-bit value is TIFF's way of putting the whole image into a single strip.
    EXPECT_EQ(4294967295u, image.rowsPerStrip);
    // The open takes 10 pixels per mm; the file states 100 per centimetre, and resolution unit 3
    // is the centimetre.
    EXPECT_FLOAT_EQ(100.0f, image.xResolution);
    EXPECT_FLOAT_EQ(100.0f, image.yResolution);
    EXPECT_EQ(3, image.resolutionUnit);
    EXPECT_EQ(2u, image.subfileType);
    EXPECT_EQ(1, image.page);
    EXPECT_EQ(1, image.pages);
    EXPECT_EQ("Page 1", image.pageName);
    EXPECT_EQ("TARVO TRV", image.make);
    EXPECT_EQ("Version 4.50", image.software);

    ASSERT_TRUE(image.linesReadWhole);
    ASSERT_EQ(3u, image.lines.size());
    // Both copies: pixels 0-7 and 23-24 of each set.
    EXPECT_EQ(LineWith(64, {{0, 7}, {23, 24}, {32, 39}, {55, 56}}), image.lines[0]);
    EXPECT_EQ(Line(64, 255), image.lines[1]);
    EXPECT_EQ(Line(64, 255), image.lines[2]);
}

TEST_F(EmulationTiff, RunLengthRowsDecodeWithZeroRunsAsTwo)
{
    // This empty file uses up number 01, so the rows below must turn up in _Emulate_02.tif.
    RXA7000_OpenTIFFFiles(2, 20, 1, 10.0, 10.0);
    RXA7000_CloseTIFFFiles(0);
    Prepare(1, 20);
    RXA7000_OpenTIFFFiles(2, 20, 1, 10.0, 10.0);
    // The top bit says engrave, the lower seven give the length: 0x85 engraves pixels 0-4, 0x03
    // passes over 5-7 and 0x82 engraves 8-9. The last byte has no top bit and adds no engraved
    // pixel.
    BYTE bytes[4] = {0x85, 0x03, 0x82, 0x00};
    WORD row[2];
    // Copying bytes keeps the runs in memory in the order listed, whatever the byte order of a
    // WORD.
    std::memcpy(row, bytes, 4);
    EXPECT_EQ(1, RXA7000_DoOneRow(row, 2, 0, 8, 0, Move));
    // Runs far beyond the line (127 pixels a byte) end at the line.
    WORD full[64];
    // 128 bytes of 127 pixels ask for 16256 pixels in a line of 20.
    std::memset(full, 0xFF, sizeof full);
    EXPECT_EQ(1, RXA7000_DoOneRow(full, 64, 0, 8, 0, Move));
    RXA7000_CloseTIFFFiles(0);

    const TiffImage image = ReadTiff("C:\\_Emulate_02.tif");
    ASSERT_EQ(2u, image.lines.size());
    EXPECT_EQ(LineWith(20, {{0, 4}, {8, 9}}), image.lines[0]);
    EXPECT_EQ(Line(20, 0), image.lines[1]);
}

TEST_F(EmulationTiff, BitRowsFitTheirCopy)
{
    // With 24 pixels a copy the cases engrave min(40, 32, 24) = 24, min(10, 32, 24) = 10 and
    // min(40, 16, 24) = 16 pixels. The rest of the line must stay 255.
    struct Case {
        DWORD repeat;
        int count;
        Line expected;
    };
    // Row of all-set words; each copy takes min(R, 16 x count, pixels per copy) pixels.
    const Case cases[] = {
        {40, 2, LineWith(24, {{0, 23}})},   // the copy is shorter than R
        {10, 2, LineWith(24, {{0, 9}})},    // R is shorter than the copy
        {40, 1, LineWith(24, {{0, 15}})},   // the data end first
    };
    // Follows the file number: closing with 0 lets the count run on, so case n is found in file n.
    // The name built below has a fixed leading zero and holds up to nine cases.
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.repeat);
        Prepare(0, c.repeat);
        RXA7000_OpenTIFFFiles(1, 24, 1, 10.0, 10.0);
        ++number;
        WORD row[2] = {0xFFFF, 0xFFFF};
        RXA7000_DoOneRow(row, c.count, 0, 8, 0, Move);
        RXA7000_CloseTIFFFiles(0);
        const TiffImage image = ReadTiff(("C:\\_Emulate_0" + std::to_string(number) + ".tif").c_str());
        ASSERT_EQ(1u, image.lines.size());
        EXPECT_EQ(c.expected, image.lines[0]);
    }
}

TEST_F(EmulationTiff, AdvancesAddUnengravedLines)
{
    // A line is 0.1 mm high, and 0.1 / 0.0125 gives the 8 steps. The step counts 16, 8 and 7 below
    // are chosen around this value.
    HDWSETUP_SetSetupValue(47, 0.0125);  // 8 steps a line at 10 pixels per mm
    Prepare(0, 16);
    RXA7000_OpenTIFFFiles(1, 16, 1, 10.0, 10.0);
    WORD row[1] = {0xFFFF};
    RXA7000_DoOneRow(row, 1, 0, 8, 0, Move);
    // With 3 as the third argument the set bits of the row are not engraved: the lines it adds
    // read back as 255.
    RXA7000_DoOneRow(row, 1, 3, 16, 0, Move);  // two lines
    RXA7000_DoOneRow(row, 1, 3, 8, 0, Move);   // exactly one line
    RXA7000_DoOneRow(row, 1, 3, 7, 0, Move);   // less than a line: none
    RXA7000_DoOneRow(row, 1, 0, 0, 0, Move);   // a counter row without steps: no line
    RXA7000_DoOneRow(nullptr, 1, 3, 16, 0, Move);  // no data: no line
    RXA7000_DoOneRow(row, 1, 0, 8, 0, Move);
    RXA7000_CloseTIFFFiles(0);

    const TiffImage image = ReadTiff("C:\\_Emulate_01.tif");
    EXPECT_EQ(5u, image.length);  // more lines than rows: ImageLength grows
    ASSERT_EQ(5u, image.lines.size());
    EXPECT_EQ(Line(16, 0), image.lines[0]);
    EXPECT_EQ(Line(16, 255), image.lines[1]);
    EXPECT_EQ(Line(16, 255), image.lines[2]);
    EXPECT_EQ(Line(16, 255), image.lines[3]);
    EXPECT_EQ(Line(16, 0), image.lines[4]);
}

TEST_F(EmulationTiff, NoAdvanceLinesWithoutAStepLength)
{
    // Setup value 47 is 0 by default: no division by zero, one log line.
    Prepare(0, 16);
    RXA7000_OpenTIFFFiles(4, 16, 1, 10.0, 10.0);
    WORD row[1] = {0xFFFF};
    RXA7000_DoOneRow(row, 1, 0, 8, 0, Move);
    RXA7000_DoOneRow(row, 1, 3, 800, 0, Move);
    RXA7000_DoOneRow(row, 1, 3, 800, 0, Move);
    RXA7000_DoOneRow(row, 1, 0, 8, 0, Move);
    RXA7000_CloseTIFFFiles(0);
    const TiffImage image = ReadTiff("C:\\_Emulate_01.tif");
    ASSERT_EQ(4u, image.lines.size());
    EXPECT_EQ(Line(16, 0), image.lines[1]);
    EXPECT_EQ(Line(16, 255), image.lines[2]);
    const auto lines = LogLines();
    // rfind with position 0 matches at the start of a log line only. Two advances must leave a
    // single such line.
    EXPECT_EQ(1, std::count_if(lines.begin(), lines.end(),
                               [](const std::string& l) { return l.rfind("Emulation TIFF: no advance lines", 0) == 0; }));
}

TEST_F(EmulationTiff, FileNumbersCountUpAndRestart)
{
    // Ten files take the number from one digit to two: it is padded to two places, giving _09 and
    // then _10, not _010.
    for (int i = 1; i <= 10; ++i) {
        RXA7000_OpenTIFFFiles(1, 8, 1, 10.0, 10.0);
        RXA7000_CloseTIFFFiles(0);
    }
    EXPECT_TRUE(ReadTiff("C:\\_Emulate_09.tif").opened);
    EXPECT_TRUE(ReadTiff("C:\\_Emulate_10.tif").opened);
    EXPECT_FALSE(ReadTiff("C:\\_Emulate_010.tif").opened);
    // No file is open any more; the 1 makes the numbering start again at 01.
    RXA7000_CloseTIFFFiles(1);
    // Without the removal the last check would also pass on the file left by the loop.
    std::filesystem::remove(win32::ToHostPath("C:\\_Emulate_01.tif").path);
    RXA7000_OpenTIFFFiles(1, 8, 1, 10.0, 10.0);
    RXA7000_CloseTIFFFiles(0);
    EXPECT_TRUE(ReadTiff("C:\\_Emulate_01.tif").opened);
}

// There is no close in this test. The second open has to complete file 1, and deleting the card
// objects has to complete file 2, before either is read.
TEST_F(EmulationTiff, UnfinishedFilesAreCompletedWhenTheNextOpensOrTheBoardGoes)
{
    Prepare(0, 16);
    WORD row[1] = {0xFFFF};
    RXA7000_OpenTIFFFiles(3, 16, 1, 10.0, 10.0);
    RXA7000_DoOneRow(row, 1, 0, 8, 0, Move);
    RXA7000_OpenTIFFFiles(2, 16, 1, 10.0, 10.0);
    RXA7000_DoOneRow(row, 1, 0, 8, 0, Move);
    CARD7000_DeleteCardObjects();
    for (const char* name : {"C:\\_Emulate_01.tif", "C:\\_Emulate_02.tif"}) {
        SCOPED_TRACE(name);
        const TiffImage image = ReadTiff(name);
        ASSERT_TRUE(image.linesReadWhole);
        EXPECT_EQ(image.length, image.lines.size());
        EXPECT_EQ(Line(16, 0), image.lines[0]);
        // Each file got one row but was opened for more, so a last line of 255 shows that the
        // filling took place.
        EXPECT_EQ(Line(16, 255), image.lines.back());
    }
}

TEST_F(EmulationTiff, BadSizesOpenNothingAndEngravingGoesOn)
{
    Prepare(0, 16);
    struct Case {
        int rows, pixels, copies;
        double resX, resY;
    };
    // Each case spoils one thing: no rows, negative pixels, no copies, a width of 65536 x 65536 =
    // 2^32 that would wrap to 0 in 32 bits, and a resolution of zero, NaN or infinity. NaN needs
    // its own check, since a comparison such as x <= 0 is false for it.
    const Case cases[] = {{0, 16, 1, 10, 10},     {4, -16, 1, 10, 10},        {4, 16, 0, 10, 10},
                          {4, 65536, 65536, 10, 10}, {4, 16, 1, 0, 10},       {4, 16, 1, 10, std::nan("")},
                          {4, 16, 1, INFINITY, 10}};
    WORD row[1] = {0xFFFF};
    for (const Case& c : cases) {
        // The capture must start before the open that prints, and reading it ends it, so every
        // case begins a new one.
        testing::internal::CaptureStdout();
        RXA7000_OpenTIFFFiles(c.rows, c.pixels, c.copies, c.resX, c.resY);
        EXPECT_EQ("Could not open output.tif for writing\n", testing::internal::GetCapturedStdout());
        // A row without an open file still succeeds: a failed open costs the picture, not the
        // engraving.
        EXPECT_EQ(1, RXA7000_DoOneRow(row, 1, 0, 8, 0, Move));
        EXPECT_EQ(0, RXA7000_CloseTIFFFiles(0));
    }
    EXPECT_FALSE(std::filesystem::exists(win32::ToHostPath("C:\\_Emulate_01.tif").path));
}

}  // namespace
}  // namespace card7000_test
