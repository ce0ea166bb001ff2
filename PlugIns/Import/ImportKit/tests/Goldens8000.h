// The golden files of the framework pattern file filter: tagged design files built field by field
// by testing/designfiles' TaggedFixture, with the colourway records a framework pattern reads.
// Header-only; test code.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "testing/designfiles/TaggedFixture.h"

namespace import_goldens {

using testing_support::TaggedColourFixture;
using testing_support::TaggedColourwayFixture;
using testing_support::TaggedFixture;
using testing_support::TaggedOverlayFixture;
using testing_support::TaggedScreenFixture;

// A colourway of `screens` screens (screen 0 included) and the blotch colour, each colour distinct.
inline TaggedColourwayFixture Colourway(const std::string& name, size_t screens, int16_t seed, bool blotch)
{
    TaggedColourwayFixture w;
    w.name = name;
    w.blotch = blotch;
    for (size_t c = 0; c <= screens; ++c) {
        const auto v = static_cast<int16_t>(seed + 100 * c);
        w.colours.push_back({v, static_cast<int16_t>(v + 11), static_cast<int16_t>(v + 22), "C" + std::to_string(c)});
    }
    return w;
}

// A two-screen defined-colour file of 4 rows of 6 pixels: screen 1 bilevel, screen 2 with three
// shades (halftone values 20 and 200 as stored), one overlay of both screens at pixel values 5
// and 7, two colourways (the second with its blotch set), an overview of side 2 and the
// additional design texts. Pixels of row r: r, r + 1, ... (mod 8), 16-bit files adding 0x4000
// to the odd ones (a bit the value mask drops).
inline TaggedFixture D08Fixture(const std::string& extension = ".D08", bool bigEndian = false, int16_t rowSub = 0)
{
    TaggedFixture f;
    f.extension = extension;
    f.bigEndian = bigEndian;
    f.designs[0].width = 4;
    f.designs[0].height = 6;
    f.designs[0].resX = 1;
    f.designs[0].resY = 1;
    f.colourVersion = 100;
    f.screenVersion = 100;
    TaggedScreenFixture whole;
    whole.number = 0;
    whole.name = "ALL";
    TaggedScreenFixture one;
    one.number = 1;
    one.values = {255 - 255};
    one.name = "RED";
    TaggedScreenFixture two;
    two.number = 2;
    two.values = {255 - 20, 255 - 200};
    two.name = "BLUE";
    f.screens = {whole, one, two};
    TaggedOverlayFixture overlay;
    overlay.screens = {1, 2};
    overlay.indexes = {5, 7};
    overlay.mixing = {255 - 40, 255 - 60, 255 - 80, 255 - 100};
    overlay.raw = {1, 2, 3, 4};
    f.overlays = {overlay};
    f.overview = {{2, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}}};
    f.moreDesign = {{100, "chart remark"}};
    const bool wide = extension == ".D16" || extension == ".G16";
    // The row record's sub ID tells 16-bit rows (20, 30) from 8-bit ones (0, 10).
    f.rowSubId = static_cast<int16_t>(wide ? rowSub + 20 : rowSub);
    for (int r = 0; r < 4; ++r) {
        std::vector<uint16_t> row;
        for (int y = 0; y < 6; ++y)
            row.push_back(static_cast<uint16_t>(((r + y) % 8) | (wide && y % 2 ? 0x4000 : 0)));
        f.rows.push_back(row);
    }
    f.colourways = {Colourway("FIRST", 3, 1000, false), Colourway("SECOND", 3, 2000, true)};
    return f;
}

// The screen value table of screen s, worked out from the fixture: the shades of each screen are
// its stored values + 1, its halftone values the stored values; overlay densities as stored.
inline std::vector<uint8_t> ExpectedTable(const TaggedFixture& f, size_t s)
{
    std::vector<int> table(16384, 0);
    long total = 0, base = 0;
    for (size_t j = 0; j < f.screens.size(); ++j) {
        const long shades = static_cast<long>(f.screens[j].values.size()) + 1;
        total += shades - 1;
        if (j < s)
            base += shades - 1;
    }
    const std::vector<int16_t>& values = f.screens[s].values;
    if (values.size() + 1 == 2) {
        table[base] = 255;
    } else {
        for (size_t k = 0; k < values.size(); ++k)
            table[base + k] = std::min(255, (255 - values[k]) * 255 / 254);
    }
    table[total + s] = 255;
    for (const TaggedOverlayFixture& o : f.overlays) {
        const auto at = std::find(o.screens.begin(), o.screens.end(), static_cast<int16_t>(s));
        if (at == o.screens.end())
            continue;
        const size_t p = static_cast<size_t>(at - o.screens.begin());
        for (size_t k = 0; k < o.indexes.size(); ++k)
            table[o.indexes[k]] = 255 - o.mixing[k * o.screens.size() + p];
    }
    return std::vector<uint8_t>(table.begin(), table.end());
}

// A grey file of 3 rows of 5 pixels whose screen 1 has three shades of halftone values 0, 127
// and 254 (as stored); pixels run through 0 ... 4 and 253 ... 255.
inline TaggedFixture G08Fixture()
{
    TaggedFixture f;
    f.extension = ".G08";
    f.designs[0].width = 3;
    f.designs[0].height = 5;
    f.colourVersion = 100;
    f.screenVersion = 100;
    TaggedScreenFixture whole;
    whole.number = 0;
    TaggedScreenFixture grey;
    grey.number = 1;
    grey.values = {255 - 127, 255 - 254};
    grey.name = "GREY";
    f.screens = {whole, grey};
    f.moreDesign = {{100, "grey"}};
    f.rows = {{0, 1, 2, 3, 4}, {253, 254, 255, 0, 1}, {2, 2, 2, 2, 2}};
    f.colourways = {Colourway("ONLY", 2, 500, false)};
    return f;
}

// A framework true-colour file of 3 rows of 4 pixels, without screens; the stored pixels hold the
// colour in their upper three bytes. With `xyz` the colour record says XYZ.
inline TaggedFixture T32Fixture(bool xyz = false)
{
    TaggedFixture f;
    f.extension = ".T32";
    f.designs[0].width = 3;
    f.designs[0].height = 4;
    f.colourVersion = 100;
    f.colourSubId = xyz ? 30 : 10;
    f.withScreen = false;
    f.moreDesign = {{100, "true colour"}};
    f.rowSubId = 40;
    for (uint32_t r = 0; r < 3; ++r) {
        std::vector<uint32_t> row;
        for (uint32_t y = 0; y < 4; ++y)
            row.push_back(((r * 4 + y) * 0x010203u + 0x102030u) << 8);
        f.trueColourRows.push_back(row);
    }
    f.colourways = {Colourway("TRUE", 0, 300, false)};
    return f;
}

// importkit_8000: byte 0 picks .t32, .g08, .d08 or .d16.
inline std::vector<std::pair<const char*, std::vector<uint8_t>>> Seeds8000()
{
    const auto picked = [](uint8_t pick, std::vector<uint8_t> file) {
        file.insert(file.begin(), pick);
        return file;
    };
    return {{"t32_true_colour", picked(0, T32Fixture().Bytes())},
            {"g08_grey", picked(1, G08Fixture().Bytes())},
            {"d08_two_screens", picked(2, D08Fixture().Bytes())},
            {"d08_motorola", picked(2, D08Fixture(".D08", true).Bytes())},
            {"d08_compressed", picked(2, D08Fixture(".D08", false, 10).Bytes())},
            {"d16_motorola", picked(3, D08Fixture(".D16", true).Bytes())},
            {"d16_intel_compressed", picked(3, D08Fixture(".D16", false, 10).Bytes())}};
}

}  // namespace import_goldens
