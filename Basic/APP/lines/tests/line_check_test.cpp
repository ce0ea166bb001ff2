// Check: each problem with and without repair and core, the counters it raises and the units it
// leaves.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Basic/APP/lines/tests/LinesTestSupport.h"

using namespace linestest;

namespace {

// Runs Check on lines whose sizes, segments or pixels disagree, and compares its result, error
// number, counters and the units it leaves. Each situation is a CheckCase row; RunCase builds the
// line at the chosen unit width, calls Check and measures the effect. The same fault is tried with
// different flags: with neither core nor repair it is an error, core alone lets some faults pass
// unchanged, and repair rewrites the units and raises a counter. Some repairs still report an
// error when core is off.
class LinesCheck : public ::testing::Test {
protected:
    LinesScope scope_;
};

// Same order as Check's counter parameters. It serves both for the values passed in and for the
// increases found afterwards.
struct Counters {
    unsigned int mem = 0, size = 0, rle = 0;
    LONG illegal = 0;
    bool operator==(const Counters&) const = default;
};

// The tables fill this by position, so inserting or moving a field shifts the values of every row.
struct CheckCase {
    const char* name;
    std::vector<uint32_t> units;
    uint32_t used;    // may differ from the units given
    uint32_t alloc;   // the buffer holds exactly this many units
    uint32_t length;
    bool compressed;
    bool core, repair;
    bool table;       // the table allowing only 0 and 255
    int error;        // 0: S_OK
    // Increases, not totals: {0, 0, 1, 0} means that only the rle counter went up, by one.
    Counters raised;
    // An empty optional says the units must stay as they were, which differs from an empty list of
    // units.
    std::optional<std::vector<uint32_t>> after;  // the used units afterwards, when they change
    // Equal to `length` in the rows here: a repair fits the units to the pixel count and leaves
    // the count alone.
    uint32_t lengthAfter;
};

// Builds the line of one row, calls Check once and compares everything it may change. The unit
// width comes from T, so the row's values are cut to that width.
template <class T>
void RunCase(const CheckCase& c)
{
    SCOPED_TRACE(c.name);
    CComPtr<ILineData> line = MakeLine<T>();
    std::vector<T> units(c.alloc, T(0));
    // Bounded by the buffer as well as by the list; units not given stay 0.
    for (size_t i = 0; i < c.units.size() && i < c.alloc; ++i)
        units[i] = T(c.units[i]);
    Install(line.p, units, c.length, c.compressed);
    // Install has set used to the full buffer size, so the row's value must follow it. This is how
    // a line comes to claim 6 units with only 4 in its buffer.
    line->SetUsedSize(c.used);
    std::vector<char> allowed(sizeof(T) == 1 ? 256 : 65536, 0);
    allowed[0] = allowed[255] = 1;

    // Different nonzero starts show that Check adds to the counters instead of overwriting them.
    Counters counters{10, 20, 30, 40};
    const HRESULT hr = line->Check(c.core, c.repair, &counters.mem, &counters.size, &counters.rle, &counters.illegal,
                                   c.table ? allowed.data() : nullptr);
    EXPECT_EQ(hr, c.error ? E_FAIL : S_OK);
    if (c.error) {
        EXPECT_EQ(ErrorOf(line), c.error);
    }
    const Counters raised{counters.mem - 10, counters.size - 20, counters.rle - 30, counters.illegal - 40};
    EXPECT_EQ(raised, c.raised);
    std::vector<T> expected;
    if (c.after) {
        for (uint32_t v : *c.after)
            expected.push_back(T(v));
    } else {
        // Clipped to the buffer in the same way as UnitsOf, since `used` may claim more than it
        // holds.
        expected.assign(units.begin(), units.begin() + std::min(c.used, c.alloc));
    }
    if (c.after || c.used <= c.alloc) {
        EXPECT_EQ(UnitsOf<T>(line), expected);
    }
    EXPECT_EQ(SizesOf(line).length, c.lengthAfter);
    // Holds even where Check repairs and still returns an error.
    if (c.repair) {
        EXPECT_GE(SizesOf(line).alloc, SizesOf(line).used);
    }
}

using V = std::vector<uint32_t>;
// A header below 0x80 repeats the next unit that many times; above 0x80 its low bits count the
// literals behind it. So 03 07 is 7 7 7, 82 05 06 is 5 6, and 02 09 is 9 9.
const V kBase{0x03, 0x07, 0x82, 0x05, 0x06, 0x02, 0x09};  // 7 7 7 5 6 9 9
// The same 7 pixels followed by a run of one more, so the units hold 8.
const V kTrailing{0x03, 0x07, 0x82, 0x05, 0x06, 0x02, 0x09, 0x01, 0x01};

TEST_F(LinesCheck, CompressedSegments)
{
    // Repair keeps the segments up to the fault and fits the last one to the pixel count. With 9
    // pixels wanted and 7 present, the run 02 09 repeats the last colour; with 6 wanted, the final
    // run shrinks to 01 09. A literal group promising 5 units with 2 present is dropped, and the
    // run before it grows to 08 07. If nothing was accepted, the line becomes uniform 0. Raw
    // lines, with header 80, are padded with 0 instead.
    const CheckCase cases[] = {
        {"consistent", kBase, 7, 7, 7, true, false, false, false, 0, {}, {}, 7},
        {"too few, repaired", kBase, 7, 7, 9, true, false, true, false, 0, {0, 0, 1, 0},
         V{0x03, 0x07, 0x82, 0x05, 0x06, 0x02, 0x09, 0x02, 0x09}, 9},
        {"too many, repaired", kBase, 7, 7, 6, true, false, true, false, 0, {0, 0, 1, 0},
         V{0x03, 0x07, 0x82, 0x05, 0x06, 0x01, 0x09}, 6},
        {"trailing, repaired", kTrailing, 9, 9, 7, true, false, true, false, 0, {0, 0, 1, 0}, kBase, 7},
        {"too few", kBase, 7, 7, 9, true, false, false, false, LINES_E_SEGMENTS, {}, {}, 9},
        {"too many", kBase, 7, 7, 6, true, false, false, false, LINES_E_SEGMENTS, {}, {}, 6},
        {"trailing", kTrailing, 9, 9, 7, true, false, false, false, LINES_E_SEGMENTS, {}, {}, 7},
        {"too few, core", kBase, 7, 7, 9, true, true, false, false, 0, {}, {}, 9},
        {"too many, core", kBase, 7, 7, 6, true, true, false, false, 0, {}, {}, 6},
        {"trailing, core", kTrailing, 9, 9, 7, true, true, false, false, 0, {}, {}, 7},
        {"overrun, nothing accepted", V{0x05}, 1, 1, 10, true, false, true, false, 0, {0, 0, 1, 0}, V{0x00, 0x00},
         10},
        {"overrun of a literal group", V{0x03, 0x07, 0x85, 0x01, 0x02}, 5, 5, 8, true, false, true, false, 0,
         {0, 0, 1, 0}, V{0x08, 0x07}, 8},
        {"header 0 inside", V{0x03, 0x07, 0x00, 0x05}, 4, 4, 5, true, false, true, false, 0, {0, 0, 1, 0},
         V{0x03, 0x07, 0x02, 0x07}, 5},
        {"uniform of 3 units, colour kept", V{0x00, 0x07, 0x44}, 3, 3, 50, true, false, true, false, 0, {0, 0, 1, 0},
         V{0x00, 0x07}, 50},
        {"uniform of 1 unit, colour 0", V{0x00}, 1, 1, 50, true, false, true, false, 0, {0, 0, 1, 0},
         V{0x00, 0x00}, 50},
        {"uniform of 3 units", V{0x00, 0x07, 0x44}, 3, 3, 50, true, false, false, false, LINES_E_SEGMENTS, {}, {}, 50},
        {"raw too short, repaired", V{0x80, 0x01, 0x02, 0x03}, 4, 4, 5, true, true, true, false, 0, {0, 0, 1, 0},
         V{0x80, 0x01, 0x02, 0x03, 0x00, 0x00}, 5},
        {"raw too short, repaired without core", V{0x80, 0x01, 0x02, 0x03}, 4, 4, 5, true, false, true, false,
         LINES_E_SEGMENTS, {0, 0, 1, 0}, V{0x80, 0x01, 0x02, 0x03, 0x00, 0x00}, 5},
    };
    // The headers in the rows are written for 8-bit units, so they run at this width only.
    for (const CheckCase& c : cases)
        RunCase<uint8_t>(c);
}

TEST_F(LinesCheck, SizesBufferAndPixels)
{
    // A size of zero on one side only is an error even with core and repair both set. A short
    // expanded line is padded with its last pixel, 4 5 6 becoming 4 5 6 6 6, while units missing
    // from the buffer become 0. An illegal run of two pixels counts once, because its colour is
    // stored once.
    const CheckCase cases[] = {
        {"empty", V{}, 0, 0, 0, false, false, false, false, 0, {}, {}, 0},
        {"used without pixels", V{1, 2, 3, 4, 5}, 5, 5, 0, false, true, true, false, LINES_E_SIZES, {}, {}, 0},
        {"pixels without used", V{}, 0, 0, 5, true, true, true, false, LINES_E_SIZES, {}, {}, 5},
        {"illegal pixel", V{0, 5, 255}, 3, 3, 3, false, false, false, true, LINES_E_PIXELS, {0, 0, 0, 1}, {}, 3},
        {"illegal pixel, repaired", V{0, 5, 255}, 3, 3, 3, false, false, true, true, 0, {0, 0, 0, 1}, V{0, 0, 255},
         3},
        {"illegal pixel of a run", V{0x02, 0x05, 0x81, 0xFF}, 4, 4, 3, true, false, true, true, 0, {0, 0, 0, 1},
         V{0x02, 0x00, 0x81, 0xFF}, 3},
        {"expanded too short, repaired", V{4, 5, 6}, 3, 3, 5, false, true, true, false, 0, {0, 1, 0, 0},
         V{4, 5, 6, 6, 6}, 5},
        {"expanded too short, repaired without core", V{4, 5, 6}, 3, 3, 5, false, false, true, false, LINES_E_SIZES,
         {0, 1, 0, 0}, V{4, 5, 6, 6, 6}, 5},
        {"expanded too long", V{4, 5, 6}, 3, 3, 2, false, false, false, false, LINES_E_SIZES, {}, {}, 2},
        {"buffer short, repaired", V{1, 2, 3, 4}, 6, 4, 6, false, false, true, false, 0, {1, 0, 0, 0},
         V{1, 2, 3, 4, 0, 0}, 6},
        {"buffer short", V{1, 2, 3, 4}, 6, 4, 6, false, false, false, false, LINES_E_BUFFER, {}, {}, 6},
        {"buffer short, core", V{1, 2, 3, 4}, 6, 4, 6, false, true, false, false, 0, {}, {}, 6},
        {"buffer short, compressed, core", V{0x03, 0x07, 0x82, 0x05}, 7, 4, 7, true, true, false, false, 0, {}, {},
         7},
    };
    for (const CheckCase& c : cases)
        RunCase<uint8_t>(c);
}

TEST_F(LinesCheck, PixelLimitsByWidth)
{
    // 16-bit grey values hold 12 bits; 32-bit lines get no pixel test.
    RunCase<uint16_t>({"above 12 bits", V{1, 0x1000, 0xFFF}, 3, 3, 3, false, false, false, false, LINES_E_PIXELS,
                       {0, 0, 0, 1}, {}, 3});
    // The table takes over from the 12-bit limit: 1 and 0x1000 are both disallowed and 0xFF is
    // allowed, which gives 2.
    RunCase<uint16_t>({"table", V{1, 0x1000, 0xFF}, 3, 3, 3, false, false, false, true, LINES_E_PIXELS,
                       {0, 0, 0, 2}, {}, 3});
    // The table is passed but has no effect here. It has 65536 entries, so 0xFFFFFFFF could not be
    // looked up in it.
    RunCase<uint32_t>({"no test", V{1, 0xFFFFFFFF, 5}, 3, 3, 3, false, false, false, true, 0, {}, {}, 3});
}

TEST_F(LinesCheck, NullCounterIsRefused)
{
    CComPtr<ILineData> line = MakeLine<uint8_t>();
    unsigned int a = 0, c = 0;
    LONG illegal = 0;
    // Only the size counter is null, which is enough to refuse the call although the line is empty
    // and has nothing to count.
    EXPECT_EQ(line->Check(0, 1, &a, nullptr, &c, &illegal, nullptr), E_FAIL);
    EXPECT_EQ(ErrorOf(line), OMBRA_E_NULLPOINTER);
}

}  // namespace
