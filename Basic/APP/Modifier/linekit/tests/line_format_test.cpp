// The format header on its own: where the segment walk stops and what it found, its fast path
// agreeing with it on every corruption of a real line, and the segments WritePixelSegments writes
// at the count limits.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "Basic/APP/Modifier/linekit/LineFormat.h"
#include "Basic/APP/Modifier/linekit/tests/LineTestSupport.h"

using linekit::SegmentPoint;
using linekit::SegmentWalk;
using linetest::kMaxCount;

namespace {

// The suite runs once for each type in UnitTypes, so expectations are given relative to the type's
// maximum count and not as fixed header values.
template <class T>
class LineKitFormat : public ::testing::Test {};
TYPED_TEST_SUITE(LineKitFormat, linetest::UnitTypes);

// Header of a literal group of n pixels. With 8-bit units the maximum count is 127, so Lit(3) is
// 128 + 3 = 0x83. An n above the maximum would wrap, and Lit(0) is a whole-line header, not a
// group.
template <class T>
T Lit(uint32_t n)
{
    return T(kMaxCount<T> + 1 + n);
}

TYPED_TEST(LineKitFormat, ConstantsAndUnits)
{
    using T = TypeParam;
    using F = linekit::LineFormat<T>;
    EXPECT_EQ(uint64_t(F::kMaxCount), kMaxCount<T>);
    EXPECT_EQ(uint64_t(F::kLiteralFlag), uint64_t(kMaxCount<T>) + 1);
    EXPECT_TRUE(linekit::IsWholeLineHeader(T(0)));
    EXPECT_TRUE(linekit::IsWholeLineHeader(Lit<T>(0)));
    EXPECT_FALSE(linekit::IsWholeLineHeader(T(1)));
    EXPECT_FALSE(linekit::IsWholeLineHeader(Lit<T>(1)));
    EXPECT_EQ(linekit::SegmentUnits(T(kMaxCount<T>)), 2u);
    EXPECT_EQ(linekit::SegmentUnits(Lit<T>(3)), 4u);
    const uint64_t m = kMaxCount<T>;
    // The sizes need 64 bits: with 32-bit units 2 * m + 4 is already 2^32 + 2.
    struct Case {
        uint64_t pixels, runs, groups;
    };
    // A run costs two units per started block of m pixels, a literal group one header per block
    // plus its pixels. With 8-bit units 255 pixels split into 127 + 127 + 1, giving 6 units as
    // runs and 3 + 255 = 258 as groups.
    const Case cases[] = {{0, 0, 0}, {1, 2, 2}, {m, 2, m + 1}, {m + 1, 4, m + 3}, {2 * m + 1, 6, 2 * m + 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pixels);
        EXPECT_EQ(linekit::RunsUnits<T>(c.pixels), c.runs);
        EXPECT_EQ(linekit::GroupsUnits<T>(c.pixels), c.groups);
    }
}

TYPED_TEST(LineKitFormat, WalkStopsAtTheFaultAndKeepsTheLastAcceptedSegment)
{
    using T = TypeParam;
    struct Case {
        const char* name;
        std::vector<T> units;  // exactly the used units
        uint64_t length;
        LineFault fault;
        // Both are pairs of unit and pixel: stop is where the walk ended, last is the start of the
        // last accepted segment. last stays {0, 0} when none was accepted.
        SegmentPoint stop, last;
    };
    // A segment with a bad header or too few units is not accepted, so stop stays on its header.
    // One that crosses the line's end is accepted first: {2, 5, 2, 6} at length 3 stops at unit 4,
    // pixel 4. At length 2 the first run already ends the line, so the walk stops at unit 2 and
    // reports the rest as trailing.
    const Case cases[] = {
        {"valid", {2, 5, Lit<T>(2), 1, 2}, 4, LineFault::Ok, {5, 4}, {2, 2}},
        {"first header 0", {0, 5}, 3, LineFault::BadHeader, {0, 0}, {0, 0}},
        {"header 0 mid-line", {2, 5, 0, 5}, 4, LineFault::BadHeader, {2, 2}, {0, 0}},
        {"header T mid-line", {2, 5, Lit<T>(0), 5}, 3, LineFault::BadHeader, {2, 2}, {0, 0}},
        {"run past the used units", {2, 5, 3}, 5, LineFault::Overrun, {2, 2}, {0, 0}},
        {"literal past the used units", {2, 5, Lit<T>(3), 1, 2}, 5, LineFault::Overrun, {2, 2}, {0, 0}},
        {"too few pixels", {2, 5, 2, 6}, 6, LineFault::TooFewPixels, {4, 4}, {2, 2}},
        {"too many pixels", {2, 5, 2, 6}, 3, LineFault::TooManyPixels, {4, 4}, {2, 2}},
        {"units behind the end", {2, 5, 2, 6}, 2, LineFault::TrailingUnits, {2, 2}, {0, 0}},
        // A fault behind the last pixel is not walked to.
        {"broken tail", {2, 5, 0, 0}, 2, LineFault::TrailingUnits, {2, 2}, {0, 0}},
        {"all segments of a line without length", {2, 5, 1, 6, 0}, UINT64_MAX, LineFault::BadHeader, {4, 3}, {2, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SegmentWalk walk = linekit::JudgeSegments(c.units.data(), c.units.size(), c.length);
        EXPECT_EQ(walk.fault, c.fault);
        EXPECT_EQ(walk.stop.unit, c.stop.unit);
        EXPECT_EQ(walk.stop.pixel, c.stop.pixel);
        EXPECT_EQ(walk.last.unit, c.last.unit);
        EXPECT_EQ(walk.last.pixel, c.last.pixel);
        EXPECT_EQ(linekit::SegmentsValid(c.units.data(), c.units.size(), c.length), c.fault == LineFault::Ok);
        EXPECT_EQ(linekit::CheckSegments(c.units.data(), c.units.size(), c.length), c.fault);
    }
    // From an inner segment start: counted on from there.
    const std::vector<T> units{2, 5, 3, 6, 0};
    // The start point supplies the two pixels already passed. The run of 3 brings the count to 5,
    // still short of 6, so the walk must go on to the header 0 at unit 4.
    const SegmentWalk inner = linekit::JudgeSegments(units.data(), units.size(), 6, SegmentPoint{2, 2});
    EXPECT_EQ(inner.fault, LineFault::BadHeader);
    EXPECT_EQ(inner.stop.unit, 4u);
    EXPECT_EQ(inner.stop.pixel, 5u);
    EXPECT_EQ(inner.last.unit, 2u);

    // The core walk visits each accepted segment once, and stops behind the one its visit
    // refuses to go on from.
    std::vector<size_t> visited;
    // No pixel length is passed here, so only the bad header ends this walk. The refused header
    // itself is not visited.
    const linekit::SegmentStop all = linekit::ForEachSegment(units.data(), units.size(), 0, [&](size_t at, T h) {
        EXPECT_EQ(h, units[at]);
        visited.push_back(at);
        return true;
    });
    EXPECT_EQ(all.fault, LineFault::BadHeader);
    EXPECT_EQ(all.unit, 4u);
    EXPECT_EQ(visited, (std::vector<size_t>{0, 2}));
    // Stopping on request is no fault, and the bad header at unit 4 is not reached.
    const linekit::SegmentStop first =
        linekit::ForEachSegment(units.data(), units.size(), 0, [](size_t, T) { return false; });
    EXPECT_EQ(first.fault, LineFault::Ok);
    EXPECT_EQ(first.unit, 2u);
}

// Every unit of a real line set to each value that breaks it or not: the fast path says valid
// exactly when the walk finds no fault.
TYPED_TEST(LineKitFormat, FastPathAgreesWithTheWalk)
{
    using T = TypeParam;
    const uint32_t length = 600;
    const std::vector<T> pixels = lines::MakeLineContent<T>(lines::LineContent::DesignLike, length, 7);
    lines::OwnedLine<T> line;
    CompressPart(pixels.data(), length, &line.units, &line.used, &line.capacity);
    const std::vector<T> units = line.Units();
    // This also rules out a whole-line form, whose first header the walk would refuse.
    ASSERT_EQ(linekit::JudgeSegments(units.data(), units.size(), length).fault, LineFault::Ok);
    // These are both whole-line headers, short and maximal runs, and short and maximal literal
    // groups; all bits set is the group of the maximum count.
    const T values[] = {0, 1, 2, T(kMaxCount<T>), Lit<T>(0), Lit<T>(1), Lit<T>(5), T(~T(0))};
    for (size_t at = 0; at < units.size(); ++at)
        for (const T v : values) {
            std::vector<T> u = units;
            u[at] = v;
            // The neighbouring lengths matter because a changed count can move the line's end by
            // one: a run header changed from 2 to 1 makes a line of 599 pixels.
            for (const uint64_t len : {uint64_t(length) - 1, uint64_t(length), uint64_t(length) + 1}) {
                const LineFault fault = linekit::JudgeSegments(u.data(), u.size(), len).fault;
                ASSERT_EQ(linekit::SegmentsValid(u.data(), u.size(), len), fault == LineFault::Ok)
                    << "unit " << at << " value " << uint64_t(v) << " length " << len;
                ASSERT_EQ(linekit::CheckSegments(u.data(), u.size(), len), fault);
            }
        }
}

TYPED_TEST(LineKitFormat, WritePixelSegmentsAtTheCountLimits)
{
    using T = TypeParam;
    const uint32_t m = kMaxCount<T>;
    // 32-bit counts of M pixels are beyond a test's buffers.
    std::vector<uint32_t> counts{1, 2, 300};
    // With 8-bit units these are 127, 128 and 255; there the 300 above also needs three segments.
    if constexpr (sizeof(T) < 4)
        counts.insert(counts.end(), {m, m + 1, 2 * m + 1});
    for (const uint32_t count : counts) {
        for (const bool runs : {true, false}) {
            SCOPED_TRACE(testing::Message() << count << (runs ? " as runs" : " as literals"));
            std::vector<T> pixels(count);
            for (uint32_t i = 0; i < count; ++i)
                pixels[i] = T(i * 7 + 3);
            const uint64_t units = runs ? linekit::RunsUnits<T>(count) : linekit::GroupsUnits<T>(count);
            // One spare unit behind the expected size shows a write that goes too far.
            std::vector<T> out(units + 1, T(0x5A));
            ASSERT_EQ(linekit::WritePixelSegments(out.data(), pixels.data(), count, runs) - out.data(),
                      ptrdiff_t(units));
            EXPECT_EQ(out.back(), T(0x5A)) << "a unit written behind";
            std::vector<T> expected;
            // The pixels differ, yet each run repeats only the first one, since the writer takes
            // the caller's word that they are equal. For 300 pixels of 8 bits the runs are {127,
            // 3, 127, 3, 46, 3}; the literals take three headers and 300 pixels.
            for (uint32_t left = count, from = 0; left > 0;) {
                const uint32_t n = std::min(left, m);
                if (runs) {
                    expected.insert(expected.end(), {T(n), pixels[0]});
                } else {
                    expected.push_back(Lit<T>(n));
                    expected.insert(expected.end(), pixels.begin() + from, pixels.begin() + from + n);
                }
                left -= n;
                from += n;
            }
            // The guard unit goes first, so that the comparison and the check see exactly the
            // written segments.
            out.pop_back();
            EXPECT_EQ(out, expected);
            EXPECT_EQ(linekit::CheckSegments(out.data(), out.size(), count), LineFault::Ok);
        }
    }
    T none = 0;
    // Without pixels the returned end is the start of the output.
    EXPECT_EQ(linekit::WritePixelSegments(&none, &none, 0, true), &none);
}

}  // namespace
