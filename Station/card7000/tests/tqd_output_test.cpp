// The memory board's emulation output: the kept bank blocks played into the emulation file at
// their triggers, for the three block layouts, both byte orders, a second width, and no file
// without emulation.
#include "Station/card7000/tests/CardTest.h"

#include <vector>

#include "Station/card7000/TQD7000.h"
#include "testing/ports/TiffReader.h"

namespace card7000_test {
namespace {

using Line = std::vector<uint8_t>;
using testing_support::ReadTiff;

class MemoryBoardOutput : public CardTest {
protected:
    MemoryBoardOutput() { Emulate(); }

    // Writes and fires one block; the words live only for the call.
    void Fire(std::vector<WORD> words, DWORD pixelsX, DWORD lines, DWORD byteCount = 0, DWORD countFromPixels = 1)
    {
        TQDBlockParams params{};
        params.data = words.data();
        params.pixelsX = pixelsX;
        params.lines = lines;
        params.byteCount = byteCount;
        params.countFromPixels = countFromPixels;
        ASSERT_EQ(1, TQD7000_WriteBlock(params));
        words.assign(words.size(), 0xFFFF);
        ASSERT_EQ(1, TQD7000_TriggerBlock(params));
    }
};

TEST_F(MemoryBoardOutput, A160ChannelBlockGivesOneLineAHeadPosition)
{
    // Drum pixel l at head position k is bit l x 160 + k: position k fires at pixel l when
    // (k + l) % 3 == 0.
    const DWORD lines = 6;
    std::vector<WORD> words(160 * lines / 16, 0);
    for (DWORD l = 0; l < lines; ++l)
        for (DWORD k = 0; k < 160; ++k)
            if ((k + l) % 3 == 0) {
                const DWORD bit = l * 160 + k;
                const DWORD byte = bit / 8;
                // High byte first: byte 2w is the word's high byte.
                const int shift = (byte % 2 == 0 ? 8 : 0) + 7 - static_cast<int>(bit % 8);
                words[byte / 2] = static_cast<WORD>(words[byte / 2] | (1u << shift));
            }
    TQD7000_OpenTIFFFiles(1, 31.7, 10.0);
    Fire(words, 160, lines);
    EXPECT_EQ(0, TQD7000_CloseTIFFFiles(1));
    const auto image = ReadTiff("C:\\_Emulate_01.tif");
    ASSERT_TRUE(image.opened);
    EXPECT_EQ(lines, image.width);
    ASSERT_EQ(160u, image.lines.size());
    for (DWORD k = 0; k < 160; ++k)
        for (DWORD l = 0; l < lines; ++l)
            EXPECT_EQ((k + l) % 3 == 0 ? 0 : 255, image.lines[k][l]) << k << " " << l;
    EXPECT_EQ("TARVO TRV", image.make);
    EXPECT_EQ(317u, static_cast<unsigned>(image.xResolution + 0.5f));
}

TEST_F(MemoryBoardOutput, FourChannelBlocksTakeEachNibbleAsAPosition)
{
    struct Case {
        int highByteFirst;
        WORD word;
    };
    // 0x1234 high byte first: position 0 nibble 1, 1 nibble 2, 2 nibble 3, 3 nibble 4.
    const Case cases[] = {{1, 0x1234}, {0, 0x3412}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.highByteFirst);
        TQD7000_OpenTIFFFiles(c.highByteFirst, 10.0, 10.0);
        Fire({c.word, c.word}, 4, 8);
        TQD7000_CloseTIFFFiles(1);
        const auto image = ReadTiff("C:\\_Emulate_01.tif");
        ASSERT_EQ(4u, image.lines.size());
        ASSERT_EQ(8u, image.width);
        const int nibbles[4] = {1, 2, 3, 4};
        for (int k = 0; k < 4; ++k)
            for (int l = 0; l < 8; ++l)
                EXPECT_EQ(nibbles[k] & (8 >> (l % 4)) ? 0 : 255, image.lines[k][l]) << k << " " << l;
    }
}

// Larger blocks of arbitrary bits against a plain bit-by-bit reading of the layout: the head
// takes the block's bytes in order (each word high byte first or not), most significant bit
// first; drum pixel l at head position k is bit l x pixelsX + k, with four positions bit
// 16 (l / 4) + 4k + l % 4. Widths that end inside a group of drum pixels included.
TEST_F(MemoryBoardOutput, EveryBitOfABlockFiresItsHeadPositionAndDrumPixel)
{
    struct Case {
        DWORD pixelsX;
        DWORD lines;
        int highByteFirst;
    };
    const Case cases[] = {{160, 37, 1}, {256, 50, 0}, {16, 5, 1}, {32, 77, 0}, {4, 133, 1}, {4, 256, 0}};
    uint32_t seed = 12345;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pixelsX << " x " << c.lines << " high first " << c.highByteFirst);
        const size_t count = c.pixelsX == 4 ? ((4 * c.lines + 7) / 8 + 1) / 2 : c.pixelsX * c.lines / 16;
        std::vector<WORD> words(count);
        for (WORD& w : words) {
            seed = seed * 1103515245u + 12345u;
            w = static_cast<WORD>(seed >> 13);
        }
        const auto bit = [&](size_t n) {
            const size_t byte = n / 8;
            if (byte / 2 >= words.size())
                return false;
            const bool high = (byte % 2 == 0) == (c.highByteFirst != 0);
            const unsigned value = high ? words[byte / 2] >> 8 : words[byte / 2] & 0xFFu;
            return ((value >> (7 - n % 8)) & 1) != 0;
        };
        TQD7000_OpenTIFFFiles(c.highByteFirst, 10.0, 10.0);
        Fire(words, c.pixelsX, c.lines);
        TQD7000_CloseTIFFFiles(1);
        const auto image = ReadTiff("C:\\_Emulate_01.tif");
        ASSERT_EQ(c.pixelsX, image.lines.size());
        ASSERT_EQ(c.lines, image.width);
        size_t wrong = 0;
        for (DWORD k = 0; k < c.pixelsX; ++k)
            for (DWORD l = 0; l < c.lines && wrong < 4; ++l) {
                const size_t n = c.pixelsX == 4 ? 16 * (l / 4) + 4 * k + l % 4 : size_t{l} * c.pixelsX + k;
                if (image.lines[k][l] != (bit(n) ? 0 : 255)) {
                    ++wrong;
                    ADD_FAILURE() << "position " << k << " drum pixel " << l;
                }
            }
    }
}

TEST_F(MemoryBoardOutput, AByteCountBlockGivesLevels)
{
    TQD7000_OpenTIFFFiles(1, 10.0, 10.0);
    // Drum pixel 0: bytes 0x3F, 0x80; pixel 1: 0xF0, 0x00.
    Fire({0x3F80, 0xF000}, 4, 1, 4, 0);
    TQD7000_CloseTIFFFiles(1);
    const auto image = ReadTiff("C:\\_Emulate_01.tif");
    ASSERT_EQ(4u, image.lines.size());
    ASSERT_EQ(2u, image.width);
    EXPECT_EQ((Line{255 - 3 * 17, 0}), image.lines[0]);
    EXPECT_EQ((Line{0, 255}), image.lines[1]);
    EXPECT_EQ((Line{255 - 0x80, 255}), image.lines[2]);
    EXPECT_EQ((Line{255, 255}), image.lines[3]);
}

TEST_F(MemoryBoardOutput, ASecondWidthIsPaddedAndLoggedOnce)
{
    TQD7000_OpenTIFFFiles(1, 10.0, 10.0);
    Fire({0xFFFF}, 4, 4);
    Fire({0xFFFF, 0xFFFF}, 4, 8);
    Fire({0x0000}, 4, 4);
    Fire({0xFFFF, 0xFFFF}, 4, 8);
    TQD7000_CloseTIFFFiles(1);
    const auto image = ReadTiff("C:\\_Emulate_01.tif");
    ASSERT_EQ(16u, image.lines.size());
    ASSERT_EQ(4u, image.width);
    EXPECT_EQ((Line{0, 0, 0, 0}), image.lines[4]);
    EXPECT_EQ((Line{255, 255, 255, 255}), image.lines[8]);
    EXPECT_EQ(1u, CountLines("CTQDCard emulation output: block of 8 pixels in a file of 4 "));
}

TEST_F(MemoryBoardOutput, FilesAreNumberedAndNothingIsKeptWithoutAFileOrEmulation)
{
    Fire({0xFFFF}, 4, 4);  // no file open: nothing kept
    TQD7000_OpenTIFFFiles(1, 10.0, 10.0);
    TQD7000_CloseTIFFFiles(0);
    TQD7000_OpenTIFFFiles(1, 10.0, 10.0);
    Fire({0xFFFF}, 4, 4);
    TQD7000_CloseTIFFFiles(1);
    EXPECT_EQ(1u, ReadTiff("C:\\_Emulate_01.tif").lines.size());
    EXPECT_EQ(4u, ReadTiff("C:\\_Emulate_02.tif").lines.size());

    CARD7000_SetEmulation(0);
    TQD7000_OpenTIFFFiles(1, 10.0, 10.0);
    EXPECT_EQ(0, TQD7000_CloseTIFFFiles(1));
    EXPECT_FALSE(ReadTiff("C:\\_Emulate_03.tif").opened);
}

}  // namespace
}  // namespace card7000_test
