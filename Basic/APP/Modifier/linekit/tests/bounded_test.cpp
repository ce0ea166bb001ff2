// Broken lines through every entry point that takes a used length: each refuses with 4242 (or
// names its fault), reads nothing outside the used units (every line sits in a buffer of exactly
// its used length, so the address sanitizer sees any stray read), writes nothing outside the
// destination range, and leaves the line as it was.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Basic/APP/Modifier/linekit/tests/LineTestSupport.h"

using lines::LineErrorOf;
using lines::OwnedLine;
using linetest::kMaxCount;

namespace {

template <class T>
class LineKitBounded : public ::testing::Test {};
TYPED_TEST_SUITE(LineKitBounded, linetest::UnitTypes);

// Units written width-free: Lit(n) is a literal header of n, kRawHeader the header T alone.
constexpr uint64_t kLiteralMark = uint64_t(1) << 40;
constexpr uint64_t kRawHeader = uint64_t(1) << 41;
// The mark sits above any 32-bit unit, so a plain count or pixel value in a table is never taken
// for a literal header.
constexpr uint64_t Lit(uint64_t n)
{
    return kLiteralMark + n;
}

// Turns the width-free units into units of T, so one table serves all three widths. Lit(3) becomes
// 0x83 for 8-bit units and 0x8003 for 16-bit ones; kRawHeader becomes 0x80 and 0x8000.
template <class T>
std::vector<T> Units(const std::vector<uint64_t>& written)
{
    std::vector<T> out;
    for (const uint64_t u : written) {
        if (u == kRawHeader)
            out.push_back(T(kMaxCount<T> + 1));
        else if (u >= kLiteralMark)
            out.push_back(T(kMaxCount<T> + 1 + (u - kLiteralMark)));
        else
            out.push_back(T(u));
    }
    return out;
}

// One broken line with the fault the whole-line check must name. The two flags are separate
// because a bounded read can finish before it reaches the broken place.
struct BrokenLine {
    const char* name;
    std::vector<uint64_t> units;  // exactly the used units
    uint32_t length;
    LineFault fault;
    bool partRaises;  // the bounded part decode of [0, length) meets the fault
    bool seekRaises;  // the bounded search for pixel length - 1 meets it
};

// In "too many pixels" two runs of 2 give 4 pixels for a length of 3: the whole-line check
// refuses, while a part decode of 3 pixels is filled before the surplus matters. In "header 0
// mid-line" the first run covers only pixels 0 and 1, so any read up to pixel 3 meets the bad
// header.
const BrokenLine kBrokenLines[] = {
    {"header 0 mid-line", {2, 5, 0, 5}, 4, LineFault::BadHeader, true, true},
    {"header T mid-line", {2, 5, kRawHeader, 5}, 3, LineFault::BadHeader, true, true},
    {"run past the used units", {2, 5, 3}, 5, LineFault::Overrun, true, true},
    {"literal past the used units", {2, 5, Lit(3), 1, 2}, 5, LineFault::Overrun, true, true},
    {"too few pixels", {2, 5, 2, 6}, 6, LineFault::TooFewPixels, true, true},
    {"too many pixels", {2, 5, 2, 6}, 3, LineFault::TooManyPixels, false, false},
    {"literal longer than the line", {Lit(5), 1, 2, 3, 4, 5}, 3, LineFault::TooManyPixels, false, false},
    {"trailing units", {2, 5, 2, 6, 1}, 4, LineFault::TrailingUnits, false, false},
    {"uniform with used 3", {0, 5, 7}, 10, LineFault::WholeFormSize, true, true},
    {"uniform with used 1", {0}, 10, LineFault::WholeFormSize, true, true},
    {"raw longer than length + 1", {kRawHeader, 1, 2, 3}, 2, LineFault::WholeFormSize, false, true},
    {"raw shorter than length + 1", {kRawHeader, 1, 2, 3}, 4, LineFault::WholeFormSize, true, true},
    {"no units for the pixels", {}, 5, LineFault::TooFewPixels, true, true},
    {"units without pixels", {2, 5}, 0, LineFault::TrailingUnits, false, false},
};

// The state of a line before calls that must refuse it. Pointer and capacity are kept beside the
// content, so a reallocation that preserves the units still counts as a change.
template <class T>
struct Snapshot {
    const T* units;
    uint32_t used;
    uint32_t capacity;
    std::vector<T> content;
    explicit Snapshot(const OwnedLine<T>& l)
        : units(l.units), used(l.used), capacity(l.capacity), content(l.units, l.units + l.used)
    {
    }
    bool Same(const OwnedLine<T>& l) const
    {
        // The content comes last: when the pointer or the used length differs, the comparison ends
        // before it reads the units.
        return l.units == units && l.used == used && l.capacity == capacity &&
               std::vector<T>(l.units, l.units + l.used) == content;
    }
};

TYPED_TEST(LineKitBounded, EveryEntryPointRefusesEveryBrokenLine)
{
    using T = TypeParam;
    constexpr T mark = T(0xA5A5A5A5);
    for (const BrokenLine& c : kBrokenLines) {
        SCOPED_TRACE(c.name);
        OwnedLine<T> line(Units<T>(c.units));
        const Snapshot<T> before(line);
        EXPECT_EQ(ValidateCompressedLine(line.units, line.used, c.length), c.fault);
        EXPECT_FALSE(lines::DecodeReference(line.units, line.used, c.length).has_value());

        // Four guard units stand on each side of the pixels: for a length of 5 the pixels are
        // dst[4] to dst[8], and the guards dst[0] to dst[3] and dst[9] to dst[12].
        std::vector<T> dst(c.length + 8, mark);
        EXPECT_EQ(LineErrorOf([&] { UncompressLine(line.units, line.used, dst.data() + 4, c.length); }), 4242);
        // Marked afresh, so the guard check below judges the part decode alone, whatever the
        // whole-line decode wrote. The part decode gets the start of dst and the offset 4 instead
        // of a shifted pointer.
        std::fill(dst.begin(), dst.end(), mark);
        EXPECT_EQ(LineErrorOf([&] { UncompressPart(line.units, line.used, 0, dst.data(), 4, c.length); }),
                  c.partRaises ? 4242 : 0);
        for (size_t i = 0; i < 4; ++i)
            EXPECT_TRUE(dst[i] == mark && dst[c.length + 4 + i] == mark) << "guard " << i;
        // A line of 0 pixels has no last pixel, and length - 1 would wrap to 0xFFFFFFFF.
        if (c.length > 0) {
            T* segment = nullptr;
            uint32_t index = 0;
            uint32_t offset = 0;
            EXPECT_EQ(LineErrorOf([&] {
                          GetCompressionSegmentOffsets(line.units, c.length, line.used, c.length - 1, &segment,
                                                       &index, &offset);
                      }),
                      c.seekRaises ? 4242 : 0);
        }

        OwnedLine<T> part;
        // Stricter than UncompressPart: cutting out a part refuses even the lines whose fault lies
        // behind the requested pixels. With length 0 the request is for no pixels, and that
        // succeeds.
        EXPECT_EQ(LineErrorOf([&] {
                      GetCompressedPart(line.units, c.length, line.used, 0, c.length, &part.units, &part.used,
                                        &part.capacity);
                  }),
                  c.length > 0 ? 4242 : 0);

        // A valid part, a run of one pixel of value 9, so the refusal can only be due to the line
        // it is put into.
        const T pixel[] = {T(1), T(9)};
        if (c.length > 0) {
            EXPECT_EQ(LineErrorOf([&] {
                          PutCompressedPart(pixel, 2, &line.units, c.length, &line.used, &line.capacity, 0, 1,
                                            OptimizeMode_Joinings);
                      }),
                      4242);
        }
        EXPECT_EQ(LineErrorOf([&] {
                      OptimizeCompressedLine(&line.units, line.units, line.units + line.used, c.length, &line.used,
                                             &line.capacity);
                  }),
                  4242);
        EXPECT_EQ(LineErrorOf([&] {
                      OptimizeCompressionSegments(&line.units, line.units, line.units + line.used, c.length,
                                                  &line.used, &line.capacity);
                  }),
                  4242);
        EXPECT_EQ(LineErrorOf([&] { OptimizeUniColored(line.units, c.length, &line.used); }), 4242);
        // One comparison after all the calls is enough, since a change made by any of them would
        // still show here unless a later one undid it.
        EXPECT_TRUE(before.Same(line));

        // The broken line as a part put into a good line of its length.
        OwnedLine<T> target(std::vector<T>{0, 3});
        // The target {0, 3} is a uniform line, whose two units are valid for every length above 0,
        // so it fits each of those cases without being rebuilt.
        const Snapshot<T> targetBefore(target);
        EXPECT_EQ(LineErrorOf([&] {
                      PutCompressedPart(line.units, line.used, &target.units, c.length, &target.used,
                                        &target.capacity, 0, c.length, OptimizeMode_Complete);
                  }),
                  4242);
        EXPECT_TRUE(targetBefore.Same(target));
    }
}

// A real row, corrupted one way at a time; each gives its own fault, and the good row still
// reads afterwards.
TYPED_TEST(LineKitBounded, EachCorruptionOfARowNamesItsFault)
{
    using T = TypeParam;
    const uint32_t length = 5000;
    const std::vector<T> pixels = lines::MakeLineContent<T>(lines::LineContent::DesignLike, length, 3);
    OwnedLine<T> good;
    linetest::CompressInto(good, pixels);
    const std::vector<T> units = good.Units();
    // Collects the index of each segment header. A set top bit means a literal of count + 1 units,
    // otherwise a run of 2 units: with 8-bit units 0x83 steps 4 units and 0x03 steps 2.
    std::vector<size_t> starts;
    for (size_t i = 0; i < units.size(); i += (units[i] & T(kMaxCount<T> + 1)) ? (units[i] & kMaxCount<T>) + 1 : 2)
        starts.push_back(i);
    // With more than ten segments, mid lies well behind unit 0. That matters because 0 or T in the
    // first unit would select a whole-line form instead of being a bad header.
    ASSERT_GT(starts.size(), 10u);
    const size_t mid = starts[starts.size() / 2];
    const size_t lastStart = starts.back();

    struct Corruption {
        const char* name;
        std::vector<T> units;
        uint32_t length;
        LineFault fault;
    };
    // Works on a copy, so each case differs from the good row in a single unit.
    auto with = [&](size_t at, T value) {
        std::vector<T> u = units;
        u[at] = value;
        return u;
    };
    std::vector<T> longer = units;
    longer.push_back(units[1]);
    // Cutting one unit leaves a last header that claims more than is there, an overrun. Dropping
    // the whole last segment ends on a clean boundary, so only the pixel count is short. The extra
    // unit in `longer` comes after all 5000 pixels are covered and is therefore trailing, not a
    // header to judge.
    const Corruption cases[] = {
        {"header 0 mid-line", with(mid, 0), length, LineFault::BadHeader},
        {"header T mid-line", with(mid, T(kMaxCount<T> + 1)), length, LineFault::BadHeader},
        {"last segment cut", std::vector<T>(units.begin(), units.end() - 1), length, LineFault::Overrun},
        {"last segment missing", std::vector<T>(units.begin(), units.begin() + lastStart), length,
         LineFault::TooFewPixels},
        {"one pixel short", units, length - 1, LineFault::TooManyPixels},
        {"a unit behind the end", longer, length, LineFault::TrailingUnits},
    };
    for (const Corruption& c : cases) {
        SCOPED_TRACE(c.name);
        OwnedLine<T> line(c.units);
        EXPECT_EQ(ValidateCompressedLine(line.units, line.used, c.length), c.fault);
        std::vector<T> out(c.length);
        EXPECT_EQ(LineErrorOf([&] { UncompressLine(line.units, line.used, out.data(), c.length); }), 4242);

        // A refused decode must leave nothing behind that spoils the next one, so the good row is
        // decoded after every corruption.
        std::vector<T> back(length);
        UncompressLine(good.units, good.used, back.data(), length);
        EXPECT_EQ(back, pixels);
    }
}

TEST(LineKitBounded, ArgumentFaults)
{
    // A run of three 5s and a literal of 1 and 2: five pixels in five units, so pixel positions 0
    // to 4 are valid.
    OwnedLine<uint8_t> line(std::vector<uint8_t>{0x03, 5, 0x82, 1, 2});
    OwnedLine<uint8_t> part;
    uint8_t* segment = nullptr;
    uint32_t index = 0;
    uint32_t offset = 0;
    uint8_t out[8] = {};
    const uint8_t one[] = {0x01, 7};
    const uint8_t* const none = nullptr;
    uint8_t* noBuffer = nullptr;
    struct Case {
        const char* name;
        int32_t error;
        std::function<void()> call;
    };
    // Positions outside the line or off a segment start expect 5, sizes that contradict the units
    // 4242, and null pointers 7. The part at 3 with 3 pixels would end at 6 in a line of 5, and
    // units + 1 is the value of the first run, not a header. The last case passes 0 units and 0
    // pixels, which agree with each other, and the null pointer is still refused.
    const Case cases[] = {
        {"part beyond the line", 5,
         [&] { GetCompressedPart(line.units, 5, line.used, 3, 3, &part.units, &part.used, &part.capacity); }},
        {"put beyond the line", 5,
         [&] { PutCompressedPart(one, 2, &line.units, 5, &line.used, &line.capacity, 5, 1, OptimizeMode_None); }},
        {"optimise from inside a segment", 5,
         [&] { OptimizeCompressedLine(&line.units, line.units + 1, line.units + 5, 5, &line.used, &line.capacity); }},
        {"optimise to beyond the line", 5,
         [&] { OptimizeCompressedLine(&line.units, line.units, line.units + 8, 5, &line.used, &line.capacity); }},
        {"capacity below used", 4242,
         [&] {
             // The capacity goes in by address, so a local 3, below the 5 used units, stands in
             // for it and the line's own capacity stays intact for the later cases.
             uint32_t small = 3;
             PutCompressedPart(one, 2, &line.units, 5, &line.used, &small, 0, 1, OptimizeMode_None);
         }},
        {"part with fewer pixels than its count", 4242,
         [&] { PutCompressedPart(one, 2, &line.units, 5, &line.used, &line.capacity, 0, 2, OptimizeMode_None); }},
        {"null line", 7, [&] { UncompressPart(none, 5, 0, out, 0, 1); }},
        {"null destination", 7, [&] { UncompressLine(line.units, line.used, static_cast<uint8_t*>(nullptr), 5); }},
        {"null part", 7,
         [&] { PutCompressedPart(none, 2, &line.units, 5, &line.used, &line.capacity, 0, 1, OptimizeMode_None); }},
        {"null line buffer", 7,
         [&] { PutCompressedPart(one, 2, &noBuffer, 5, &line.used, &line.capacity, 0, 1, OptimizeMode_None); }},
        {"null segment out", 7,
         [&] { GetCompressionSegmentOffsets(line.units, 5, line.used, 0, nullptr, &index, &offset); }},
        {"null part buffer", 7,
         [&] { GetCompressedPart(line.units, 5, line.used, 0, 1, nullptr, &part.used, &part.capacity); }},
        {"null validate", 7, [&] { ValidateCompressedLine(none, 0, 0); }},
    };
    const std::vector<uint8_t> before = line.Units();
    // The cases share one line, so each must leave its units alone for the next to start from the
    // same state.
    for (const Case& c : cases) {
        EXPECT_EQ(LineErrorOf(c.call), c.error) << c.name;
        EXPECT_EQ(line.Units(), before) << c.name;
    }
    (void)segment;
}

TEST(LineKitBounded, HugeCountsInShortBuffersAllocateNothing)
{
    // A 32-bit header claiming two thousand million pixels, in a buffer of three units.
    OwnedLine<uint32_t> line(std::vector<uint32_t>{0xFFFFFFFFu, 1, 2});
    // The header is the literal flag plus a count of 0x7FFFFFFF, which equals the length given.
    // Only the bound on the units can refuse it, as two units follow where over two thousand
    // million are claimed.
    EXPECT_EQ(ValidateCompressedLine(line.units, line.used, 0x7FFFFFFFu), LineFault::Overrun);
    // Four pixels are requested but only two exist, and the literal is refused as a whole.
    uint32_t out[4];
    EXPECT_EQ(LineErrorOf([&] { UncompressPart(line.units, line.used, 0, out, 0, 4); }), 4242);
    // The raw form of the longest line needs more units than a used length can count: error 1.
    const uint32_t raw[] = {0x80000000u, 1};
    uint32_t* split = nullptr;
    uint32_t splitUsed = 0;
    // Literal groups hold at most 0x7FFFFFFF pixels, so 0xFFFFFFFF pixels take three groups and
    // 2^32 + 2 units. The array has a single pixel, so the refusal has to come before any pixels
    // are copied.
    EXPECT_EQ(LineErrorOf([&] { SplitCompressedLine(raw, 0xFFFFFFFFu, &split, &splitUsed); }), 1);
    EXPECT_EQ(split, nullptr);
}

TEST(LineKitBounded, APartInsideTheLinesOwnBuffer)
{
    // Units 0..1 of the line (a run of 3 of 5) put at pixels 4..6.
    OwnedLine<uint8_t> line(std::vector<uint8_t>{0x03, 5, 0x84, 1, 2, 3, 4});
    // The pixels 5 5 5 1 2 3 4 become 5 5 5 1 5 5 5, and the literal of 4 shrinks to a literal of
    // 1. The part lies in the very buffer being edited, so its units must survive until they have
    // been written to their new place.
    PutCompressedPart(line.units, 2, &line.units, 7, &line.used, &line.capacity, 4, 3, OptimizeMode_None);
    EXPECT_EQ(line.Units(), (std::vector<uint8_t>{0x03, 5, 0x81, 1, 0x03, 5}));
}

}  // namespace
