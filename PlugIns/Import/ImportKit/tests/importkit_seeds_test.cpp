// The fuzz target's seeds are the tests' pictures: each committed seed is rebuilt here with the
// picture writers (byte 0 the format, byte 1 the flags, then the file) and must match. With
// TARVO_IMPORTKIT_WRITE_SEEDS set, the seeds are written instead.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "testing/import/PictureWriters.h"

namespace {

using namespace import_testing;

// Gives the whole file as bytes. A file that cannot be opened gives an empty vector, which cannot
// equal a seed, as a seed holds at least its two leading bytes.
std::vector<uint8_t> ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// `name` is both the seed's file name in the folder and the trace label; `write` writes the bare
// picture, without the two leading bytes.
struct Seed {
    const char* name;
    uint8_t format;  // 0 tif, 1 png, 2 jpg, 3 gif, 4 bmp
    uint8_t flags;
    std::function<bool(const std::filesystem::path&)> write;
};

std::vector<Seed> Seeds()
{
    auto grey = [](uint16_t compression, uint32_t rows) {
        // Captured by value, because the writer runs after Seeds() has returned.
        return [compression, rows](const std::filesystem::path& p) {
            TiffPicture t;
            t.width = 24;
            t.height = 16;
            t.compression = compression;
            t.rowsPerStrip = rows;
            t.pixels.resize(24 * 16);
            for (size_t i = 0; i < t.pixels.size(); ++i)
                t.pixels[i] = static_cast<uint8_t>(i * 5);
            return WriteTiff(p, t);
        };
    };
    return {
        {"tif_grey_lzw", 0, 0, grey(5, 4)},
        {"tif_grey_turned_inverted", 0, 3, grey(1, 0)},
        {"tif_bilevel", 0, 0,
         [](const std::filesystem::path& p) {
             TiffPicture t;
             t.width = 16;
             t.height = 4;
             t.bitsPerSample = 1;
             t.photometric = 0;
             // 16 pixels of 1 bit are 2 bytes a row, so the 4 rows take 8 bytes.
             t.pixels = {0xA0, 0x0F, 0xFF, 0x00, 0x12, 0x34, 0x56, 0x78};
             return WriteTiff(p, t);
         }},
        {"tif_rgb_tiled", 0, 0,
         [](const std::filesystem::path& p) {
             TiffPicture t;
             t.width = 20;
             t.height = 18;
             t.photometric = 2;
             t.samplesPerPixel = 3;
             // 20 x 18 is no multiple of 16, so the picture needs 2 x 2 tiles, of which only the
             // first is full.
             t.tileWidth = 16;
             t.tileLength = 16;
             t.pixels.resize(20 * 18 * 3);
             for (size_t i = 0; i < t.pixels.size(); ++i)
                 t.pixels[i] = static_cast<uint8_t>(i * 3);
             return WriteTiff(p, t);
         }},
        {"png_grey", 1, 0, [](const std::filesystem::path& p) { return WritePng(p, 4, 3, 0, 8, std::vector<uint8_t>(12, 50)); }},
        {"png_rgb16", 1, 2,
         [](const std::filesystem::path& p) { return WritePng(p, 2, 2, 2, 16, std::vector<uint8_t>(24, 0x81)); }},
        {"jpg_rgb", 2, 0,
         [](const std::filesystem::path& p) {
             std::vector<uint8_t> pixels(16 * 16 * 3);
             for (size_t i = 0; i < pixels.size(); ++i)
                 pixels[i] = static_cast<uint8_t>(i * 7);
             return WriteJpeg(p, 16, 16, 3, pixels, 1, 300, 150, 90);
         }},
        {"gif_two_frames", 3, 0,
         [](const std::filesystem::path& p) {
             return WriteGif(p, 4, 2, {255, 0, 0, 0, 0, 255}, {{0, 1, 0, 1, 1, 0, 1, 0}, {1, 1, 1, 1, 1, 1, 1, 1}});
         }},
        {"bmp_bytes", 4, 0,
         [](const std::filesystem::path& p) { return WriteBytes(p, {'B', 'M', 0x3A, 0, 0, 0, 0, 0, 0, 0, 0x36, 0}); }},
    };
}

TEST(ImportFuzzSeeds, AreTheTestsPictures)
{
    const std::filesystem::path folder = TARVO_IMPORTKIT_SEEDS;
    // Only the presence of the variable counts; a value of "0" also turns writing on.
    const bool write = std::getenv("TARVO_IMPORTKIT_WRITE_SEEDS") != nullptr;
    for (const Seed& seed : Seeds()) {
        SCOPED_TRACE(seed.name);
        const std::filesystem::path picture = std::filesystem::current_path() / "picture";
        // The seeds share one scratch file without an extension. Stopping here on a failed write
        // keeps the previous seed's picture from being read as this one's.
        ASSERT_TRUE(seed.write(picture));
        std::vector<uint8_t> bytes = {seed.format, seed.flags};
        const std::vector<uint8_t> file = ReadFile(picture);
        bytes.insert(bytes.end(), file.begin(), file.end());
        if (write) {
            ASSERT_TRUE(WriteBytes(folder / seed.name, bytes));
        } else {
            // A mismatch does not stop the loop, so one run names all the seeds that differ. The
            // comparison is byte for byte: an encoder that compresses differently can change a
            // seed although its pixels stay the same.
            EXPECT_EQ(ReadFile(folder / seed.name), bytes);
        }
    }
}

}  // namespace
