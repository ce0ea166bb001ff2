// Valid lines with random bits flipped, units cut or added and lengths shifted, through every
// bounded entry point. A line the check accepts behaves as the reference decoder reads it; one
// it refuses gets 4242 from every path that needs it whole and is left as it was; no path reads
// outside the used units (exact buffers under the address sanitizer) or writes outside its range.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "Basic/APP/Modifier/linekit/tests/LineTestSupport.h"

using lines::LineErrorOf;
using lines::OwnedLine;

namespace {

template <class T>
class LineKitMutation : public ::testing::Test {};
TYPED_TEST_SUITE(LineKitMutation, linetest::UnitTypes);

// True when a refused call left the caller's line alone: same buffer, same capacity and same used
// units. The used length is covered by the size of the compared vectors.
template <class T>
bool SameLine(const OwnedLine<T>& line, const T* units, const std::vector<T>& content, uint32_t capacity)
{
    return line.units == units && line.capacity == capacity && line.Units() == content;
}

TYPED_TEST(LineKitMutation, DamagedLinesStayInsideTheirUnits)
{
    using T = TypeParam;
    // The cast narrows the mark to the unit type, 0xC3 for 8-bit units.
    constexpr T mark = T(0xC3C3C3C3);
    lines::LineRandom rng(0xD1CE + sizeof(T));
    for (int round = 0; round < 600; ++round) {
        SCOPED_TRACE(round);
        const auto kind = lines::kAllLineContents[rng.Below(4)];
        const uint32_t original = 1 + uint32_t(rng.Below(400));
        std::vector<T> pixels = lines::MakeLineContent<T>(kind, original, rng.Next());
        // Folding half of the lines onto three values makes equal neighbours, and with them runs,
        // more frequent.
        if (rng.Below(2) == 0)
            for (T& p : pixels)
                p = T(p % 3);
        OwnedLine<T> good;
        linetest::CompressInto(good, pixels);
        std::vector<T> units = good.Units();
        uint32_t length = original;
        // One to three damages may add up or cancel out, so the result can still be a valid line.
        // Once the units are all cut away, a flip or another cut falls through to the length
        // change.
        for (int damage = 1 + int(rng.Below(3)); damage > 0; --damage) {
            const uint64_t what = rng.Below(8);
            if (what < 5 && !units.empty()) {
                units[rng.Below(units.size())] ^= T(T(1) << rng.Below(sizeof(T) * 8));
            } else if (what == 5 && !units.empty()) {
                // Cuts one to three units but never more than there are: with two units left,
                // Below(2) gives 0 or 1 and the new size is 1 or 0.
                units.resize(units.size() - 1 - rng.Below(std::min<size_t>(units.size(), 3)));
            } else if (what == 6) {
                units.push_back(T(rng.Next()));
            } else {
                // Shifts the length by -2 to 2. Signed 64-bit arithmetic lets a length of 1 minus
                // 2 be clamped to 0 instead of wrapping.
                length = uint32_t(std::max<int64_t>(0, int64_t(length) + int64_t(rng.Below(5)) - 2));
            }
        }

        OwnedLine<T> line(units);
        // The check and the reference decoder must agree on acceptance; from here on, the
        // reference decides what each call has to do.
        const LineFault fault = ValidateCompressedLine(line.units, line.used, length);
        const auto reference = lines::DecodeReference(line.units, line.used, length);
        ASSERT_EQ(fault == LineFault::Ok, reference.has_value()) << "fault " << int(fault);

        // One mark on each side of the output reveals a write before or behind the range.
        std::vector<T> whole(length + 2, mark);
        const int32_t wholeError =
            LineErrorOf([&] { UncompressLine(line.units, line.used, whole.data() + 1, length); });
        ASSERT_EQ(wholeError, fault == LineFault::Ok ? 0 : 4242);
        ASSERT_TRUE(whole.front() == mark && whole.back() == mark);
        if (reference) {
            ASSERT_EQ(std::vector<T>(whole.begin() + 1, whole.end() - 1), *reference);
        }

        if (length > 0) {
            const uint32_t first = uint32_t(rng.Below(length));
            // The part always lies within the line: for length 10 and first 7 the count is 1 to 3.
            const uint32_t count = 1 + uint32_t(rng.Below(length - first));
            std::vector<T> part(count + 2, mark);
            const int32_t partError =
                LineErrorOf([&] { UncompressPart(line.units, line.used, first, part.data(), 1, count); });
            // A damaged line may give either result here, because the fault can lie outside the
            // part, and the line's length is not even passed. Only the marks are checked then; a
            // valid line must succeed.
            ASSERT_TRUE(partError == 0 || partError == 4242);
            ASSERT_TRUE(part.front() == mark && part.back() == mark);
            if (reference) {
                ASSERT_EQ(partError, 0);
                ASSERT_TRUE(std::equal(part.begin() + 1, part.end() - 1, reference->begin() + first));
            }

            OwnedLine<T> cut;
            const int32_t cutError = LineErrorOf([&] {
                GetCompressedPart(line.units, length, line.used, first, count, &cut.units, &cut.used, &cut.capacity);
            });
            ASSERT_TRUE(cutError == 0 || cutError == 4242);
            // Even from a damaged line, a part that was handed out must itself be valid for its
            // count.
            if (cutError == 0) {
                ASSERT_EQ(ValidateCompressedLine(cut.units, cut.used, count), LineFault::Ok);
            }
            if (reference) {
                ASSERT_TRUE(linetest::HoldsPixels(
                    cut, std::vector<T>(reference->begin() + first, reference->begin() + first + count)));
            }

            T* segment = nullptr;
            uint32_t index = 0;
            uint32_t offset = 0;
            const int32_t seekError = LineErrorOf([&] {
                GetCompressionSegmentOffsets(line.units, length, line.used, first, &segment, &index, &offset);
            });
            ASSERT_TRUE(seekError == 0 || seekError == 4242);
            if (seekError == 0) {
                // Segment plus offset addresses the unit holding the pixel, so it must lie within
                // the used units even if the line is damaged elsewhere.
                ASSERT_TRUE(segment >= line.units && segment + offset < line.units + line.used);
                if (reference) {
                    ASSERT_EQ(segment[offset], (*reference)[first]);
                }
            }

            // A pixel put into the line: refused whole, or the reference with that pixel.
            const T* unitsBefore = line.units;
            const uint32_t capacityBefore = line.capacity;
            // A value below 3 often equals its neighbours in a folded line, which gives the
            // joining modes something to merge.
            const T run[] = {T(1), T(rng.Below(3))};
            const int32_t putError = LineErrorOf([&] {
                PutCompressedPart(run, 2, &line.units, length, &line.used, &line.capacity, first, 1,
                                  _EOptimizeMode(rng.Below(4)));
            });
            if (reference) {
                ASSERT_EQ(putError, 0);
                std::vector<T> expect = *reference;
                expect[first] = run[1];
                ASSERT_TRUE(linetest::HoldsPixels(line, expect));
                // The edit changed a pixel, so the units are put back; the checks below compare
                // with the reference again.
                line.Assign(units);
            } else {
                // Unlike the part reads, an edit needs the whole line to be valid, however far the
                // fault is from the changed pixel.
                ASSERT_EQ(putError, 4242);
                ASSERT_TRUE(SameLine(line, unitsBefore, units, capacityBefore));
            }
        }

        // Taken anew, since the put or the assignment above may have replaced the buffer.
        const T* unitsBefore = line.units;
        const int32_t joinError = LineErrorOf([&] {
            OptimizeCompressedLine(&line.units, line.units, line.units + line.used, length, &line.used,
                                   &line.capacity);
        });
        if (reference) {
            ASSERT_EQ(joinError, 0);
            ASSERT_TRUE(linetest::HoldsPixels(line, *reference));
        } else {
            ASSERT_EQ(joinError, 4242);
            ASSERT_TRUE(SameLine(line, unitsBefore, units, line.capacity));
        }

        // The damaged line as a part of a good line of its length.
        if (length == 0)
            continue;
        // Header 0 with one colour is a uniform line that fits any length, so the target is valid
        // whatever the damaged length is.
        OwnedLine<T> target(std::vector<T>{0, 2});
        const int32_t asPartError = LineErrorOf([&] {
            // The part covers the whole target, so on success nothing of colour 2 may remain
            // unless the reference has it.
            PutCompressedPart(line.units, line.used, &target.units, length, &target.used, &target.capacity, 0,
                              length, _EOptimizeMode(rng.Below(4)));
        });
        if (reference) {
            ASSERT_EQ(asPartError, 0);
            ASSERT_TRUE(linetest::HoldsPixels(target, *reference));
        } else {
            // The fault is in the source this time, and it must be found before the target is
            // changed.
            ASSERT_EQ(asPartError, 4242);
            ASSERT_EQ(target.Units(), (std::vector<T>{0, 2}));
        }
    }
}

}  // namespace
