// The golden files of the older design files, archives and publication files: each built field
// by field with the fixture writers of testing/designfiles, and the pixels their lines hold. The
// tests import them, the seed test rebuilds the fuzz seeds from them. Test code only; one thread.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "testing/designfiles/ArvFixture.h"
#include "testing/designfiles/Col7000Fixture.h"
#include "testing/designfiles/PubFixture.h"
#include "testing/designfiles/SepFixture.h"

namespace import_goldens {

using namespace testing_support;

// Values wrap modulo 256, so long ramps repeat: with step 7 from 0, element 37 is 259 and is
// stored as 3.
inline std::vector<uint8_t> Ramp(size_t n, int step, int start = 0)
{
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = static_cast<uint8_t>(start + step * static_cast<int>(i));
    return v;
}

// The entries are not grey: entry 100 is 100, 155, 50. The first two channels run in opposite
// directions, so a reader that swaps them gives a different colour.
inline std::vector<uint8_t> GreyPalette()
{
    std::vector<uint8_t> p(768);
    for (int i = 0; i < 256; ++i) {
        p[3 * i] = static_cast<uint8_t>(i);
        p[3 * i + 1] = static_cast<uint8_t>(255 - i);
        p[3 * i + 2] = static_cast<uint8_t>(i / 2);
    }
    return p;
}

// A design file of the Col7000 writer with the comment block written where the format keeps it.
inline std::vector<uint8_t> WithComment(const Col7000Fixture& f, const std::string& comment)
{
    // The comment overwrites bytes of the finished file, so its length does not change and the
    // file must already reach past the comment's end. Text beyond 1024 bytes is dropped, and the
    // place depends on the layout flag.
    std::vector<uint8_t> b = f.Bytes();
    const size_t at = f.layout ? 1024 + f.OverviewBytes() : f.OverviewBytes() + 868;
    for (size_t i = 0; i < comment.size() && i < 1024; ++i)
        b[at + i] = static_cast<uint8_t>(comment[i]);
    return b;
}

// Byte p of row r is 16p + r, so row 3 ends in 115. A swapped row or a shifted pixel therefore
// shows up in the expected values.
inline Col7000Fixture GrtFixture(bool layout)
{
    Col7000Fixture f;
    f.extension = ".GRT";
    f.layout = layout;
    f.rows = 4;
    f.pixels = 8;
    f.drop = 20;
    f.resX = 10000;
    f.resY = 20000;
    f.random[0] = 3;
    f.random[1] = 5;
    f.random[2] = -2;
    f.overview = Ramp(22500, 7);
    f.palette = GreyPalette();
    for (uint32_t r = 0; r < f.rows; ++r)
        f.rowData.push_back(Ramp(f.pixels, 16, static_cast<int>(r)));
    return f;
}

// A .grt with the layout flag, its raster record and an engraver's output record.
inline std::vector<uint8_t> GrtWithRecords()
{
    Col7000Fixture f = GrtFixture(true);
    RasterBlockFixture raster;
    raster.kindField = 3;  // the mode code
    raster.number = 127;   // the level
    raster.first = 60.0f;  // size
    raster.second = 45.0f; // angle
    raster.resX = 12.5f;
    raster.resY = 25.0f;
    // A straight line from 0 to 254 in whole numbers, rounded down: k = 33 gives 83.
    for (int k = 0; k <= 100; ++k)
        raster.graph[k] = static_cast<int16_t>(k * 254 / 100);
    raster.graph[50] = 127;
    f.raster = raster;
    SepFixture output;
    output.engraverValid = 1;
    output.repeats = 3;
    output.circumference = 640.0f;
    output.engravedWidth = 100.0f;
    output.engravedHeight = 200.0f;
    output.engravingResolution = 40.0f;
    output.printWidth = 1600.0f;
    output.engravingStart = 5.0f;
    output.cutSpeed = 7.0f;
    output.engravingFocus = 8.0f;
    output.laserPower = 9.0f;
    output.engravingMode = 9;
    output.drop = 30;
    output.resY = 10.0f;
    output.pulseLengthening = 2.5f;
    f.separation = output;
    // The comment goes in last because it works on the serialised bytes; every record has to be
    // set on the fixture before this call.
    return WithComment(f, "ab#cd$xy");
}

// `runLength` changes the flags and the row coding together, and the two have to agree. The
// variants share the header values but are not the same picture.
inline std::vector<uint8_t> SepFile(bool runLength)
{
    SepFixture f;
    f.pixelX = 4;
    f.pixelY = 10;
    f.drop = 5;
    f.resX = 20.0f;
    f.resY = 40.0f;
    // The escapes store single bytes above 0x7F, which are not valid UTF-8 here. Typing the
    // accented letter in a UTF-8 source would store two bytes instead.
    f.customer = "Caf\xE9 \x80";
    f.date = "2026-12-18";
    f.remark = "chart \xE9";
    f.flags = runLength ? 3 : 2;
    f.engraverValid = 1;
    f.repeats = 2;
    f.circumference = 500.0f;
    f.engravingMode = 4;
    f.overview = Ramp(22500, 3);
    if (runLength) {
        // The low seven bits of each row's bytes add up to pixelY: 3 + 2 + 5 = 10 in the first
        // row. Changing pixelY means reworking every row.
        f.rows = {{0x83, 0x02, 0x85}, {0x8A}, {0x05, 0x85}, {0x81, 0x01, 0x81, 0x01, 0x81, 0x05}};
    } else {
        // Ten pixels at one bit each take two bytes; the last row carries a third byte beyond
        // them.
        f.rows = {{0xA0, 0x40}, {0xFF, 0xC0}, {0x00, 0x00}, {0x81, 0x80, 0x77}};
    }
    return f.Bytes();
}

// The third row is given directly as coded bytes, so it does not depend on the encoder; the others
// are encoded from 12 values each. The last one mixes single values with a run of five 5s.
inline ArvFixture ArvGrey()
{
    ArvFixture f;
    f.rows = 4;
    f.pixels = 12;
    f.imageKind = 2;
    f.overview = Ramp(22500, 5);
    f.palette = GreyPalette();
    f.comment = "arch#ive$";
    f.coded = {EncodeArchiveLine(Ramp(12, 20, 1)), EncodeArchiveLine(std::vector<uint8_t>(12, 100)),
               {254, 3, 2, 250, 7}, EncodeArchiveLine({1, 2, 238, 239, 240, 0, 5, 5, 5, 5, 5, 9})};
    return f;
}

// Twenty pixels at one bit each fill two and a half bytes, so the first row passes three bytes to
// the encoder. The other two rows are written already coded.
inline ArvFixture ArvSep()
{
    ArvFixture f;
    f.rows = 3;
    f.pixels = 20;
    f.imageKind = 3;
    f.coded = {EncodeArchiveBits({0xFF, 0x00, 0xA0}), {255, 9}, {0x81, 0, 1, 0x0F}};
    return f;
}

// The palette count matches the 768 bytes of GreyPalette, three for each of 256 entries. Only the
// last row bypasses the encoder.
inline ArvFixture ArvColour()
{
    ArvFixture f;
    f.rows = 3;
    f.pixels = 6;
    f.imageKind = 0;
    f.paletteCount = 256;
    f.palette = GreyPalette();
    f.coded = {EncodeArchiveLine({0, 1, 2, 3, 4, 5}), EncodeArchiveLine(std::vector<uint8_t>(6, 9)), {253, 9, 6, 0}};
    return f;
}

// Type and pixels are set before RowBytes is asked for the length of a row. Rows start at 16, 56
// and 96, so they differ from each other; from row 6 on the start wraps past 255. Type 2 alone
// gets a palette.
inline PubFixture Pub(uint16_t type, uint32_t rows = 3, uint32_t pixels = 9)
{
    PubFixture f;
    f.type = type;
    f.rows = rows;
    f.pixels = pixels;
    f.drop = 10;
    for (uint32_t r = 0; r < rows; ++r)
        f.rowData.push_back(Ramp(f.RowBytes(), 13, static_cast<int>(r * 40 + 16)));
    if (type == 2)
        f.palette = GreyPalette();
    return f;
}

}  // namespace import_goldens

namespace import_goldens {

// The name is a bare pointer that the seed does not own, so it has to point at text that outlives
// it, such as a literal.
struct Seed {
    const char* name;
    std::vector<uint8_t> bytes;  // as the fuzz target takes it
};

// The file is taken by value, so inserting the byte leaves the caller's vector alone. The 7000
// target takes the byte modulo 6, so 0 to 5 select their extension directly.
inline std::vector<uint8_t> Picked(uint8_t pick, std::vector<uint8_t> file)
{
    file.insert(file.begin(), pick);
    return file;
}

// importkit_7000: byte 0 picks .grt, .sep, .c08, .c15, .c24 or .x24.
inline std::vector<Seed> Seeds7000()
{
    // Rows and pixels stay at the fixture's defaults here, unlike in the two fixtures below.
    Col7000Fixture c08;
    c08.extension = ".C08";
    c08.palette = GreyPalette();
    c08.rowData = {Ramp(8, 9), Ramp(8, 3)};
    Col7000Fixture c15;
    c15.extension = ".C15";
    c15.rows = 2;
    c15.pixels = 4;
    c15.rowData = {Ramp(8, 31), Ramp(8, 17)};
    Col7000Fixture c24;
    c24.extension = ".C24";
    c24.rows = 2;
    c24.pixels = 3;
    c24.rowData = {Ramp(12, 21), Ramp(12, 5)};
    // Copied once c24 is complete, so the two seeds differ only in extension and pick byte.
    Col7000Fixture x24 = c24;
    x24.extension = ".X24";
    return {
        {"grt_records", Picked(0, GrtWithRecords())},
        {"grt_older", Picked(0, WithComment(GrtFixture(false), "old#one$"))},
        {"sep_bitmap", Picked(1, SepFile(false))},
        {"sep_runs", Picked(1, SepFile(true))},
        {"c08_palette", Picked(2, WithComment(c08, "c#8$"))},
        {"c15_words", Picked(3, c15.Bytes())},
        {"c24_values", Picked(4, c24.Bytes())},
        {"x24_values", Picked(5, x24.Bytes())},
    };
}

// No pick byte is added, because the archive target passes its whole input on as the file.
inline std::vector<Seed> SeedsArchive()
{
    return {{"arv_grey", ArvGrey().Bytes()}, {"arv_separation", ArvSep().Bytes()}, {"arv_colour", ArvColour().Bytes()}};
}

inline std::vector<Seed> SeedsPub()
{
    // Names are filled in afterwards by position, so the name table needs an entry for each type
    // of the loop, in the same order. The files go in without a pick byte, as the publication
    // target expects.
    std::vector<Seed> seeds;
    for (uint16_t type = 0; type <= 4; ++type)
        seeds.push_back({nullptr, Pub(type).Bytes()});
    static const char* const kNames[] = {"pub_type0", "pub_type1", "pub_type2", "pub_type3", "pub_type4"};
    for (size_t i = 0; i < seeds.size(); ++i)
        seeds[i].name = kNames[i];
    return seeds;
}

}  // namespace import_goldens
