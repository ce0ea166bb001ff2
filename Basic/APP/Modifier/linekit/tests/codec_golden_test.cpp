// Exact encodings: what the codec writes for known pixels and edits, byte for byte.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Basic/APP/Modifier/linekit/LineKit.h"
#include "testing/lines/LineModel.h"

using lines::LineErrorOf;
using lines::OwnedLine;

namespace {

// Starts from an empty OwnedLine and returns just the used units. An empty vector may have a null
// data pointer, and CompressLine raises error 7 for null pixels even at length 0, so an empty
// input is passed as the address of a dummy pixel.
template <class T>
std::vector<T> Compressed(const std::vector<T>& pixels)
{
    OwnedLine<T> line;
    static const T none = 0;
    CompressLine(pixels.empty() ? &none : pixels.data(), uint32_t(pixels.size()), &line.units, &line.used,
                 &line.capacity);
    return line.Units();
}

// Copies the units in memory order, so the result depends on the byte order of the host. The lists
// compared with it are little-endian: unit 0x8001 gives the bytes 0x01, 0x80.
template <class T>
std::vector<uint8_t> Bytes(const std::vector<T>& units)
{
    std::vector<uint8_t> out(units.size() * sizeof(T));
    std::memcpy(out.data(), units.data(), out.size());
    return out;
}

// The parentheses matter: with braces the vector would take n and v as its two elements.
std::vector<uint8_t> Repeat(size_t n, uint8_t v)
{
    return std::vector<uint8_t>(n, v);
}

std::vector<uint8_t> Concat(std::initializer_list<std::vector<uint8_t>> parts)
{
    std::vector<uint8_t> out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Neighbours differ at every step, also where the value wraps from 255 to 0, so a ramp holds no
// run at any length.
std::vector<uint8_t> Ramp(size_t n)
{
    std::vector<uint8_t> out(n);
    for (size_t i = 0; i < n; ++i)
        out[i] = uint8_t(i);
    return out;
}

// For bytes, a header of 0x01 to 0x7F is a run of that many pixels followed by one value, and 0x81
// to 0xFF a literal group of header minus 0x80 pixels. 0x00 and 0x80 cover a whole line, uniform
// or without equal neighbours, and carry no count, so a decoder has to be told the length.
TEST(LineKitCompressLineGolden, EightBit)
{
    struct Case {
        std::vector<uint8_t> pixels;
        std::vector<uint8_t> units;
    };
    // 100 pixels without an equal pair fit behind a single whole-line header, which makes 101
    // units.
    const std::vector<uint8_t> rampUnits = [] {
        std::vector<uint8_t> u{0x80};
        const auto r = Ramp(100);
        u.insert(u.end(), r.begin(), r.end());
        return u;
    }();
    // A single pixel has no neighbour to compare with and gets the counted group 0x81, not a
    // whole-line header. The 200 fives exceed the longest byte run and split into 0x7F and 0x49,
    // that is 127 + 73. One run anywhere rules out both whole-line forms: 1 1 2 3 becomes a run of
    // two and a group of two. An empty line has no units at all, not even a header.
    const Case cases[] = {
        {{1, 2, 3}, {0x80, 1, 2, 3}},
        {{4, 4, 4, 4}, {0x00, 4}},
        {{9}, {0x81, 9}},
        {{1, 1, 2}, {0x02, 1, 0x81, 2}},
        {{5, 5, 5, 9, 7, 7, 4}, {0x03, 5, 0x81, 9, 0x02, 7, 0x81, 4}},
        {Concat({{1}, Repeat(200, 5), {2}}), {0x81, 1, 0x7F, 5, 0x49, 5, 0x81, 2}},
        {Repeat(100, 9), {0x00, 9}},
        {Ramp(100), rampUnits},
        {{1, 1, 2, 3}, {0x02, 1, 0x82, 2, 3}},
        {{}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Compressed(c.pixels), c.units) << "pixels " << ::testing::PrintToString(c.pixels);
}

// Wider units keep the same layout, with the literal flag in the top bit of the unit: a group of
// one is 0x8001 or 0x80000001.
TEST(LineKitCompressLineGolden, SixteenAndThirtyTwoBit)
{
    const std::vector<uint16_t> p16{5, 5, 5, 9, 7, 7, 4};
    EXPECT_EQ(Bytes(Compressed(p16)),
              (std::vector<uint8_t>{0x03, 0, 0x05, 0, 0x01, 0x80, 0x09, 0, 0x02, 0, 0x07, 0, 0x01, 0x80, 0x04, 0}));

    std::vector<uint16_t> longRun{1};
    longRun.insert(longRun.end(), 200, 5);
    longRun.push_back(2);
    // The run of 200 that needs two segments in bytes is one segment here, since a 16-bit header
    // can count up to 0x7FFF.
    EXPECT_EQ(Compressed(longRun), (std::vector<uint16_t>{0x8001, 1, 200, 5, 0x8001, 2}));

    const std::vector<uint32_t> p32{5, 5, 5, 9, 7, 7, 4};
    const auto units = Compressed(p32);
    // Fatal on a mismatch, because the next check slices bytes 8 to 11, the third unit, out of the
    // result.
    ASSERT_EQ(units, (std::vector<uint32_t>{3, 5, 0x80000001u, 9, 2, 7, 0x80000001u, 4}));
    const auto bytes = Bytes(units);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 8, bytes.begin() + 12), (std::vector<uint8_t>{1, 0, 0, 0x80}));
}

// Three pixels without equal neighbours need four units. A buffer of ten is kept, with its address
// and capacity unchanged; a buffer of one is replaced by one of exactly four, without spare units.
TEST(LineKitCompressLineGolden, ReusesALargeEnoughBufferAndReplacesASmallOne)
{
    const std::vector<uint8_t> pixels{1, 2, 3};
    OwnedLine<uint8_t> roomy(std::vector<uint8_t>(10, 0xEE));
    uint8_t* const before = roomy.units;
    CompressLine(pixels.data(), 3, &roomy.units, &roomy.used, &roomy.capacity);
    EXPECT_EQ(roomy.units, before);
    EXPECT_EQ(roomy.capacity, 10u);
    EXPECT_EQ(roomy.Units(), (std::vector<uint8_t>{0x80, 1, 2, 3}));

    OwnedLine<uint8_t> small(std::vector<uint8_t>{0xEE});
    CompressLine(pixels.data(), 3, &small.units, &small.used, &small.capacity);
    EXPECT_EQ(small.capacity, 4u);
    EXPECT_EQ(small.Units(), (std::vector<uint8_t>{0x80, 1, 2, 3}));
}

// The pointer check does not depend on the count: null pixels raise the error even when no pixel
// is to be read. A null address for the output buffer and null arguments to UncompressLine give
// the same number.
TEST(LineKitCompressLineGolden, NullPointersRaiseSeven)
{
    const uint8_t pixel = 1;
    OwnedLine<uint8_t> line;
    EXPECT_EQ(LineErrorOf([&] { CompressLine(static_cast<const uint8_t*>(nullptr), 0, &line.units, &line.used,
                                             &line.capacity); }),
              7);
    EXPECT_EQ(LineErrorOf([&] { CompressLine(&pixel, 1, static_cast<uint8_t**>(nullptr), &line.used,
                                             &line.capacity); }),
              7);
    EXPECT_EQ(LineErrorOf([&] { UncompressLine(static_cast<const uint16_t*>(nullptr),
                                               static_cast<uint16_t*>(nullptr), 1); }),
              7);
}

// The spare follows the gap between the units needed and the line length. A gap of 11 gives 5, a
// gap of zero or less still gives 1, and 10000 stops at 1000.
TEST(LineKitAllocOversize, Table)
{
    EXPECT_EQ(CompressedLineAllocOversize(500, 400), 1);
    EXPECT_EQ(CompressedLineAllocOversize(0, 10000), 1000);
    EXPECT_EQ(CompressedLineAllocOversize(100, 111), 5);
    EXPECT_EQ(CompressedLineAllocOversize(100, 100), 1);
    // This gap does not fit in an int, so a plain int subtraction would overflow. The minimum is
    // spelled as a difference because 2147483648 is itself no int literal.
    EXPECT_EQ(CompressedLineAllocOversize(-2147483647 - 1, 2147483647), 1000);
}

// The line is 7 7 1 2 3 4 5 6, and the part puts 7 7 7 over the 1 2 3. The cut group keeps 4 5 6
// under a new header, 0x83. Joinings and Complete merge the runs of two and three into 0x05. None
// leaves them side by side, and so does UniColored, because the line as a whole is not uniform.
TEST(LineKitPutCompressedPartGolden, ModesOneAndZero)
{
    const std::vector<uint8_t> start{0x02, 7, 0x86, 1, 2, 3, 4, 5, 6};
    const uint8_t part[] = {0x03, 7};
    struct Case {
        _EOptimizeMode mode;
        std::vector<uint8_t> units;
    };
    const Case cases[] = {
        {OptimizeMode_Joinings, {0x05, 7, 0x83, 4, 5, 6}},
        {OptimizeMode_None, {0x02, 7, 0x03, 7, 0x83, 4, 5, 6}},
        {OptimizeMode_UniColored, {0x02, 7, 0x03, 7, 0x83, 4, 5, 6}},
        {OptimizeMode_Complete, {0x05, 7, 0x83, 4, 5, 6}},
    };
    for (const Case& c : cases) {
        // The edit changes the line in place, so each mode needs a fresh copy of the start.
        OwnedLine<uint8_t> line(start);
        PutCompressedPart(part, 2, &line.units, 8, &line.used, &line.capacity, 2, 3, c.mode);
        EXPECT_EQ(line.Units(), c.units) << "mode " << int(c.mode);
    }
}

// Joinings merges the sevens but leaves the remaining group 3 3 3 6 literal, five units with its
// header. Complete also recodes that group as a run of three and a group of one, four units.
TEST(LineKitPutCompressedPartGolden, CompleteRecodesTheSegmentBehindThePart)
{
    // 7 7 1 2 3 3 3 3 6 with 7 7 7 at pixels 2..4: the rest of the literal group behind the part
    // holds three equal pixels.
    const std::vector<uint8_t> start{0x02, 7, 0x87, 1, 2, 3, 3, 3, 3, 6};
    const uint8_t part[] = {0x03, 7};
    struct Case {
        _EOptimizeMode mode;
        std::vector<uint8_t> units;
    };
    const Case cases[] = {
        {OptimizeMode_Joinings, {0x05, 7, 0x84, 3, 3, 3, 6}},
        {OptimizeMode_Complete, {0x05, 7, 0x03, 3, 0x81, 6}},
    };
    for (const Case& c : cases) {
        OwnedLine<uint8_t> line(start);
        PutCompressedPart(part, 2, &line.units, 9, &line.used, &line.capacity, 2, 3, c.mode);
        EXPECT_EQ(line.Units(), c.units) << "mode " << int(c.mode);
    }
}

TEST(LineKitPutCompressedPartGolden, RunBehindARunOfTheSameValueJoins)
{
    // 7 7 | 1 2 3 4 5 6 with 7 7 7 put at pixels 2..4: one run of five 7s.
    OwnedLine<uint8_t> line(std::vector<uint8_t>{0x02, 7, 0x86, 1, 2, 3, 4, 5, 6});
    const uint8_t part[] = {0x03, 7};
    PutCompressedPart(part, 2, &line.units, 8, &line.used, &line.capacity, 2, 3, OptimizeMode_Joinings);
    // Fatal, so that the two reads below stay within the used units.
    ASSERT_GE(line.used, 2u);
    EXPECT_EQ(line.units[0], 0x05);
    EXPECT_EQ(line.units[1], 7);
}

// The header 0x00 speaks for the whole line, so it cannot stay once one pixel differs. The 130
// pixels in front become 127 + 3, and the 169 behind become 127 + 42 (0x2A).
TEST(LineKitPutCompressedPartGolden, IntoAUniformLine)
{
    // A one-pixel run into a uniform 300-pixel line: runs of M around it, nothing joined.
    OwnedLine<uint8_t> line(std::vector<uint8_t>{0x00, 5});
    const uint8_t part[] = {0x01, 9};
    PutCompressedPart(part, 2, &line.units, 300, &line.used, &line.capacity, 130, 1, OptimizeMode_None);
    EXPECT_EQ(line.Units(), (std::vector<uint8_t>{0x7F, 5, 0x03, 5, 0x01, 9, 0x7F, 5, 0x2A, 5}));
    // The line had to grow from two units to ten, and the new buffer holds no spare.
    EXPECT_EQ(line.capacity, line.used);
}

// Segments cut by the range keep their kind and get a smaller count: pixels 1 to 4 of 5 5 5 9 7 7
// 4 end in a run of one, 0x01 7, not in a literal. From a uniform or raw line, a part that fits
// one segment gets a counted header (10 pixels give 0x0A), while 200 pixels exceed 127 and keep
// 0x00.
TEST(LineKitGetCompressedPartGolden, Table)
{
    struct Case {
        std::vector<uint8_t> line;
        uint32_t length, first, count;
        std::vector<uint8_t> part;
    };
    const Case cases[] = {
        {{0x03, 5, 0x81, 9, 0x02, 7, 0x81, 4}, 7, 1, 4, {0x02, 5, 0x81, 9, 0x01, 7}},
        {{0x03, 5, 0x81, 9, 0x02, 7, 0x81, 4}, 7, 0, 7, {0x03, 5, 0x81, 9, 0x02, 7, 0x81, 4}},
        {{0x03, 5, 0x84, 1, 2, 3, 4}, 7, 4, 2, {0x82, 2, 3}},
        {{0x00, 0x33}, 1000, 10, 200, {0x00, 0x33}},
        {{0x00, 0x33}, 1000, 10, 10, {0x0A, 0x33}},
        {{0x80, 1, 2, 3, 4}, 4, 1, 2, {0x82, 2, 3}},
    };
    for (const Case& c : cases) {
        OwnedLine<uint8_t> line(c.line);
        OwnedLine<uint8_t> part;
        GetCompressedPart(line.units, c.length, line.used, c.first, c.count, &part.units, &part.used, &part.capacity);
        EXPECT_EQ(part.Units(), c.part) << "first " << c.first << " count " << c.count;
        EXPECT_EQ(part.capacity, part.used);
    }
}

// 200 pixels are too many for one literal group, so the part is header 0x80 plus 200 pixels, 201
// units. Its first pixel is pixel 5 of the line, which is raw[6] because raw[0] is the header.
TEST(LineKitGetCompressedPartGolden, RawPartLongerThanMKeepsTheRawHeader)
{
    std::vector<uint8_t> raw{0x80};
    for (int i = 0; i < 300; ++i)
        raw.push_back(uint8_t(i % 2 ? 1 : 2));
    OwnedLine<uint8_t> line(raw);
    OwnedLine<uint8_t> part;
    GetCompressedPart(line.units, 300, line.used, 5, 200, &part.units, &part.used, &part.capacity);
    ASSERT_EQ(part.used, 201u);
    EXPECT_EQ(part.units[0], 0x80);
    EXPECT_EQ(part.units[1], raw[6]);
}

// Joining works across segment borders. Runs of 127 + 127 + 46 fives fill all 300 pixels and
// collapse to 0x00, and literal groups that fill the line collapse to 0x80. In 1 7 7 | 7 2 the
// three sevens at the border become a run, but the pair in 5 | 5 2 3 stays literal.
TEST(LineKitOptimizeGolden, JoiningsOverTheWholeLine)
{
    struct Case {
        std::vector<uint8_t> line;
        uint32_t length;
        std::vector<uint8_t> optimised;
    };
    const Case cases[] = {
        {{0x7F, 5, 0x7F, 5, 0x2E, 5}, 300, {0x00, 5}},
        {{0x83, 1, 2, 3, 0x82, 4, 5}, 5, {0x80, 1, 2, 3, 4, 5}},
        {{0x03, 1, 0x82, 2, 3, 0x82, 4, 5, 0x03, 6}, 10, {0x03, 1, 0x84, 2, 3, 4, 5, 0x03, 6}},
        {{0x03, 5, 0x83, 1, 7, 7, 0x82, 7, 2, 0x03, 9}, 11, {0x03, 5, 0x81, 1, 0x03, 7, 0x81, 2, 0x03, 9}},
        // A literal group in front of a full run leaves its last pixel behind the run: the line
        // grows by one unit.
        {{0x82, 1, 5, 0x7F, 5, 0x02, 6}, 131, {0x81, 1, 0x7F, 5, 0x81, 5, 0x02, 6}},
        // Equal pixels where two literal groups meet gather into a run between them.
        {{0x82, 1, 5, 0x82, 5, 5}, 4, {0x81, 1, 0x03, 5}},
        {{0x81, 5, 0x83, 5, 2, 3}, 4, {0x80, 5, 5, 2, 3}},
        {{0x00, 5}, 40, {0x00, 5}},
    };
    for (const Case& c : cases) {
        OwnedLine<uint8_t> line(c.line);
        // The two middle pointers bound the range to optimise, here all used units.
        OptimizeCompressedLine(&line.units, line.units, line.units + line.used, c.length, &line.used, &line.capacity);
        EXPECT_EQ(line.Units(), c.optimised) << ::testing::PrintToString(c.line);
    }
}

// Recoding looks inside literal groups, where at least three equal pixels are turned into a run.
// It also rewrites a run of one, 0x01 2, as the literal 0x81 2. A whole-line raw header is
// replaced when a run is found, becomes 0x00 when all pixels match, and stays when there is
// nothing to gain.
TEST(LineKitOptimizeGolden, RecodingSegments)
{
    struct Case {
        std::vector<uint8_t> line;
        uint32_t length;
        std::vector<uint8_t> recoded;
    };
    const Case cases[] = {
        // Three equal pixels inside a literal group become a run; the last two stay literal.
        {{0x87, 1, 4, 4, 4, 2, 3, 3}, 7, {0x81, 1, 0x03, 4, 0x83, 2, 3, 3}},
        {{0x84, 6, 6, 6, 6, 0x01, 2}, 5, {0x04, 6, 0x81, 2}},
        {{0x80, 1, 2, 2, 2}, 4, {0x81, 1, 0x03, 2}},
        {{0x80, 4, 4, 4}, 3, {0x00, 4}},
        {{0x80, 1, 2, 3}, 3, {0x80, 1, 2, 3}},
    };
    for (const Case& c : cases) {
        OwnedLine<uint8_t> line(c.line);
        OptimizeCompressionSegments(&line.units, line.units, line.units + line.used, c.length, &line.used,
                                    &line.capacity);
        EXPECT_EQ(line.Units(), c.recoded) << ::testing::PrintToString(c.line);
    }
}

// The group is recoded inside its own nine units, so the result must never need more room than the
// input. Here it shrinks to six, and `last` points at the header of the final segment, 0x04 at
// offset 4.
TEST(LineKitOptimizeGolden, CompressSegmentNeverGrows)
{
    uint8_t group[] = {0x88, 9, 9, 9, 1, 2, 2, 2, 2};
    uint8_t* last = nullptr;
    uint32_t written = 0;
    CompressSegment(group, &last, &written);
    EXPECT_EQ(written, 6u);
    EXPECT_EQ(std::vector<uint8_t>(group, group + written), (std::vector<uint8_t>{0x03, 9, 0x81, 1, 0x04, 2}));
    EXPECT_EQ(last, group + 4);
}

// Runs and literal groups of one value collapse together: 3 + 2 + 1 sevens become 0x00 7. The
// buffer pointer is passed by value, so the buffer cannot be replaced and the capacity stays at 6.
// A line with a second value is left alone.
TEST(LineKitOptimizeGolden, UniColored)
{
    OwnedLine<uint8_t> line(std::vector<uint8_t>{0x03, 7, 0x02, 7, 0x81, 7});
    OptimizeUniColored(line.units, 6, &line.used);
    EXPECT_EQ(line.Units(), (std::vector<uint8_t>{0x00, 7}));
    EXPECT_EQ(line.capacity, 6u);

    OwnedLine<uint8_t> mixed(std::vector<uint8_t>{0x03, 7, 0x81, 8});
    OptimizeUniColored(mixed.units, 4, &mixed.used);
    EXPECT_EQ(mixed.used, 4u);
}

TEST(LineKitSegmentOffsetsGolden, Table)
{
    OwnedLine<uint8_t> line(std::vector<uint8_t>{0x03, 5, 0x81, 9, 0x02, 7, 0x81, 4});
    struct Case {
        uint32_t pos;
        ptrdiff_t segment;  // unit offset, -1 for null
        uint32_t index, unitOffset;
    };
    // Index counts pixels within the segment, unitOffset counts units from its header. In a run
    // the offset stays 1 whatever the index, since the value is stored once. Position 7 equals the
    // length and finds no segment.
    const Case cases[] = {{0, 0, 0, 1}, {2, 0, 2, 1}, {3, 2, 0, 1}, {5, 4, 1, 1}, {6, 6, 0, 1}, {7, -1, 0, 0}};
    for (const Case& c : cases) {
        uint8_t* segment = nullptr;
        // Preset to 99 so that the zeros expected for position 7 must really have been written.
        uint32_t index = 99;
        uint32_t offset = 99;
        GetCompressionSegmentOffsets(line.units, 7, c.pos, &segment, &index, &offset);
        EXPECT_EQ(segment ? segment - line.units : -1, c.segment) << "pos " << c.pos;
        EXPECT_EQ(index, c.index) << "pos " << c.pos;
        EXPECT_EQ(offset, c.unitOffset) << "pos " << c.pos;
    }

    // The whole-line forms, and a walk that starts at an inner segment.
    uint8_t raw[] = {0x80, 1, 2, 3};
    uint8_t* segment = nullptr;
    uint32_t index = 0;
    uint32_t offset = 0;
    GetCompressionSegmentOffsets(raw, 3, 2, &segment, &index, &offset);
    EXPECT_EQ(segment, raw);
    EXPECT_EQ(index, 2u);
    // In a literal form each pixel has its own unit, so the offset is the index plus one for the
    // header.
    EXPECT_EQ(offset, 3u);
    // Positions count from the segment passed in: the four pixels from there are 9 7 7 4, and
    // position 2 is the second 7.
    GetCompressionSegmentOffsets(line.units + 2, 4, 2, &segment, &index, &offset);
    EXPECT_EQ(segment, line.units + 4);
    EXPECT_EQ(index, 1u);
}

// A uniform line has the same value everywhere, so first pixel 900 reads nothing beyond the two
// units. The fourth argument is the offset in the destination: units 1 to 3 are written, and the
// zeros around them stay.
TEST(LineKitUncompressGolden, UniformIgnoresTheFirstPixelAndRawStartsThere)
{
    const uint8_t uniform[] = {0x00, 6};
    uint8_t out[5] = {};
    UncompressPart(uniform, 900, out, 1, 3);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 5), (std::vector<uint8_t>{0, 6, 6, 6, 0}));
    const uint8_t raw[] = {0x80, 1, 2, 3, 4};
    UncompressPart(raw, 2, out, 0, 2);
    EXPECT_EQ(out[0], 3);
    EXPECT_EQ(out[1], 4);
}

// The whole-line headers are turned into counted segments of at most 127 pixels: 300 becomes 127 +
// 127 + 46 (0x2E). The result is a new buffer that the caller must release with ::operator delete.
TEST(LineKitSplitGolden, WholeLineForms)
{
    const uint8_t uniform[] = {0x00, 4};
    uint8_t* split = nullptr;
    uint32_t used = 0;
    SplitCompressedLine(uniform, 300, &split, &used);
    EXPECT_EQ(std::vector<uint8_t>(split, split + used), (std::vector<uint8_t>{0x7F, 4, 0x7F, 4, 0x2E, 4}));
    ::operator delete(split);

    std::vector<uint8_t> raw{0x80};
    for (int i = 0; i < 128; ++i)
        raw.push_back(uint8_t(i));
    SplitCompressedLine(raw.data(), 128, &split, &used);
    // 128 pixels and two headers. The first group fills units 0 to 127, so the second header sits
    // at unit 128.
    ASSERT_EQ(used, 130u);
    EXPECT_EQ(split[0], 0xFF);
    EXPECT_EQ(split[128], 0x81);
    EXPECT_EQ(split[129], 127);
    ::operator delete(split);
}

// This format is plain pairs of count and value without literal groups, so a byte count can use
// all eight bits: 300 fours split into 255 + 45, and the single 9 still costs a pair.
TEST(LineKitRleGolden, RoundTripAndCounts)
{
    std::vector<uint8_t> pixels(300, 4);
    pixels.push_back(9);
    OwnedLine<uint8_t> rle;
    CompressRLE(pixels.data(), uint32_t(pixels.size()), &rle.units, &rle.used, &rle.capacity);
    EXPECT_EQ(rle.Units(), (std::vector<uint8_t>{255, 4, 45, 4, 1, 9}));
    std::vector<uint8_t> back(pixels.size());
    UncompressRLE(rle.units, back.data(), uint32_t(back.size()));
    EXPECT_EQ(back, pixels);
}

}  // namespace
