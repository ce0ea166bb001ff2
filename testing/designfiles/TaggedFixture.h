// TaggedFixture: writes tagged design files (.D08, .G08, .D16, .G16) byte by byte from the
// format's layout, without the design file library, in either byte order ("II" or "MM"): the
// 112-byte file header, then the designs, the colour record, the screen record, each screen's
// parameter records followed by the screen, the overlays, the overview, the additional design
// texts, the row table record (the first tag of main ID 500) and last the designs' mask colours
// and images. Links are filled in from the positions the records get; Build() reports them so
// that a test can patch a link (PutS32) into a hostile file. 16-bit pixels and the 16-bit
// units of compressed rows are most significant byte first in both orders. Test code only.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace testing_support {

// An engraver, exposer (sub 20, 30; 668 bytes) or plotter (sub 10; 672 bytes) record.
struct TaggedParameterFixture {
    int16_t subId = 20;
    int16_t version = 101;
    std::vector<std::pair<size_t, double>> doubles;  // body offset, value
    std::vector<std::pair<size_t, int32_t>> ints;
    int32_t rasterType = 1;     // stored code of KGV 71
    int16_t kgv72Stored = 325;  // stored KGV 72
    std::vector<int16_t> graph = std::vector<int16_t>(255, 0);
    size_t GraphAt() const { return subId == 10 ? 118 : 114; }
};

struct TaggedScreenFixture {
    int16_t number = 1;
    int16_t first = 0;
    std::vector<int16_t> values;  // stored as 255 - value
    int16_t outputKind = 1;
    std::string name = "S";
    std::optional<TaggedParameterFixture> plotter, engraver, exposer;
};

struct TaggedOverlayFixture {
    std::vector<int16_t> screens;  // a
    std::vector<int16_t> indexes;  // b
    std::vector<int16_t> mixing;   // a x b values, stored as 255 - value
    std::vector<int16_t> raw;      // a x b
};

struct TaggedDesignFixture {
    int16_t version = 102;
    double width = 10, height = 20, drop = 0, resY = 1, resX = 1;  // mm, pixels per mm
    int16_t imageSubId = 0;
    bool image = false;  // marker 10 and an image of `imageRows` (compressed for sub 10, 30, 50)
    std::vector<std::vector<uint16_t>> imageRows;
    std::optional<std::pair<int32_t, std::vector<int16_t>>> maskColor;  // mask bits, screens
};

// A colour of a colourway: CIE XYZ in hundredths.
struct TaggedColourFixture {
    int16_t x = 0, y = 0, z = 0;
    std::string name;
};

// A colourway of the framework pattern's older records, which the design file library carries
// without reading them: a header record (600/10) and a chain of colour records (100/50), each
// followed by its base colour (100/10). One colour per screen (screen 0 first), and the blotch
// colour last.
struct TaggedColourwayFixture {
    std::string name;
    bool blotch = false;
    std::vector<TaggedColourFixture> colours;
};

struct TaggedPositions {
    std::vector<uint32_t> designs, screenInfos, overlays, parameters;
    uint32_t colour = 0, screen = 0, overview = 0, moreDesign = 0, rowTable = 0;
    std::vector<uint32_t> colourways;
};

struct TaggedFixture {
    std::string extension = ".D08";  // 8 or 16 bits a pixel
    bool bigEndian = false;
    std::vector<TaggedDesignFixture> designs = std::vector<TaggedDesignFixture>(1);
    int16_t colourVersion = 101;
    int16_t colours = 256;
    bool withScreen = true;
    int16_t screenVersion = 101;
    std::vector<TaggedScreenFixture> screens;  // element 0 is the whole design
    std::vector<TaggedOverlayFixture> overlays;
    std::optional<std::pair<int32_t, std::vector<uint8_t>>> overview;  // n, 4n^2 picture bytes top down
    std::optional<std::pair<int16_t, std::string>> moreDesign;          // version, KGV 12 text
    int16_t rowSubId = 0;  // 10, 30, 50: compressed rows
    std::vector<std::vector<uint16_t>> rows;  // pixel values of the whole design
    // Instead of `rows` for large images: `rowCount` rows, each filled by the source.
    std::function<void(size_t row, std::vector<uint16_t>& pixels)> rowSource;
    size_t rowCount = 0;
    // With colourways the file is one the framework pattern reads too: the colour record's carried
    // words at 0 and 2 hold the colourway count and the current colourway, its carried position
    // at 10 the first colourway, and the screen record's carried word at 2 the overlay count. The
    // colourway records come last.
    std::vector<TaggedColourwayFixture> colourways;
    int16_t currentColourway = 0;
    // A framework true-colour file (.T32): rows of 32-bit pixels as stored, in the file's byte
    // order, under the row record of sub ID `rowSubId` (40: uncompressed), in place of `rows`.
    std::vector<std::vector<uint32_t>> trueColourRows;
    int16_t colourSubId = 10;  // 30: the colour information is XYZ

    bool Wide() const { return extension == ".D16" || extension == ".G16"; }
    std::vector<uint8_t> Bytes() const { return Build(nullptr); }
    std::vector<uint8_t> Build(TaggedPositions* positions) const;
    // Stores a value in the fixture's byte order.
    void PutS16(std::vector<uint8_t>& bytes, size_t at, int16_t value) const;
    void PutS32(std::vector<uint8_t>& bytes, size_t at, int32_t value) const;
    void PutF64(std::vector<uint8_t>& bytes, size_t at, double value) const;
};

// The run-length form of a row (the format's packets: runs and literals, or one value for a
// uniform row), in elements of 8 or 16 bits.
std::vector<uint16_t> CompressTaggedRow(const std::vector<uint16_t>& pixels, bool wide);

}  // namespace testing_support
