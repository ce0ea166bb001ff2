// Whole lines and plain parts against the reference model, for every width, the edge lengths
// and every content kind: round trips, parts, located pixels, and the encoder's choice of
// segments and growth against a step-by-step encoder written from the format's rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "Basic/APP/Modifier/linekit/tests/LineTestSupport.h"

using lines::LineContent;
using lines::OwnedLine;
using linetest::kMaxCount;

namespace {

// Fixed, so that a failing line comes back with the same pixels on the next run.
constexpr uint64_t kSeed = 20240611;

template <class T>
class LineKitCodecModel : public ::testing::Test {};
TYPED_TEST_SUITE(LineKitCodecModel, linetest::UnitTypes);

// Runs and literal groups, one pixel at a time, with the capacity grown step by step to the
// units needed plus the spare: the encoding rules as plainly as they can be written.
template <class T>
std::vector<T> StepByStepCompressPart(const std::vector<T>& p, uint64_t* capacity)
{
    // M is the longest segment. Top is the literal flag, which alone is the header of a whole raw
    // line and with a count added that of a group.
    constexpr size_t M = kMaxCount<T>;
    constexpr T top = T(M + 1);
    const size_t n = p.size();
    std::vector<T> out;
    // Capacity changes only when the units needed exceed it, and then it becomes the need plus the
    // spare. The order and size of these requests therefore decide the final capacity, not just
    // the final length.
    auto need = [&](uint64_t units) {
        if (units > *capacity)
            *capacity = units + uint64_t(CompressedLineAllocOversize(int(units), int(n)));
    };
    size_t i = 0;
    while (i < n) {
        // Two equal pixels are enough to start a run here.
        if (i + 1 < n && p[i] == p[i + 1]) {
            need(out.size() + 2);
            size_t count = 1;
            // A run stops at M even if the colour goes on. For bytes, 128 equal pixels give a run
            // of 127 and then a literal group of one.
            while (count < M && i + count < n && p[i + count] == p[i])
                ++count;
            out.push_back(T(count));
            out.push_back(p[i]);
            i += count;
            continue;
        }
        // Asks for the largest size the group could reach, not the size it will have: all
        // remaining pixels plus a header, at most M + 1 units. For 1 2 2 that is four units,
        // although the group takes two.
        need(out.size() + std::min<uint64_t>(n - i + 1, uint64_t(top)));
        const size_t header = out.size();
        out.push_back(0);
        out.push_back(p[i]);
        size_t count = 1;
        size_t j = i + 1;
        while (count < M && j < n) {
            // A pixel that starts an equal pair belongs to the next run, so the group ends before
            // it. In 5 5 5 9 7 7 4 the group holds only the 9.
            if (j + 1 < n && p[j] == p[j + 1])
                break;
            out.push_back(p[j++]);
            ++count;
        }
        // The header was pushed as a placeholder and gets its value now that the count is known.
        out[header] = T(top + count);
        i = j;
    }
    return out;
}

// True also for lines in which no two neighbours are equal, not just for uniform ones: every later
// pair must compare the way the first pair does. So 4 4 4 and 1 2 3 pass, while 1 1 2 and 1 2 2
// fail.
template <class T>
bool StepByStepIsSameColor(const std::vector<T>& p)
{
    if (p.size() <= 1)
        return true;
    for (size_t i = 1; i < p.size(); ++i) {
        const bool equal = p[i] == p[i - 1];
        if (equal != (p[0] == p[1]))
            return false;
    }
    return true;
}

// A destination with guard units on both sides, for writes that must stay in their range.
template <class T>
struct Guarded {
    static constexpr size_t kGuard = 24;
    // The cast keeps the low bits, so the mark is 0x5A for bytes and 0x5A5A for 16-bit units.
    static constexpr T kMark = T(0x5A5A5A5A);
    std::vector<T> all;
    explicit Guarded(size_t n) : all(n + 2 * kGuard, kMark) {}
    T* data() { return all.data() + kGuard; }
    std::vector<T> Inside(size_t n) const { return std::vector<T>(all.begin() + kGuard, all.begin() + kGuard + n); }
    // Expects the same n as the constructor, since the upper guard is found at kGuard + n.
    bool GuardsIntact(size_t n) const
    {
        for (size_t i = 0; i < kGuard; ++i)
            if (all[i] != kMark || all[kGuard + n + i] != kMark)
                return false;
        return true;
    }
};

// Each line goes through CompressLine, both forms of UncompressLine, CompressPart and the RLE
// pair, always compared with the same pixels.
TYPED_TEST(LineKitCodecModel, WholeLinesRoundTripAndMatchTheStepByStepEncoder)
{
    using T = TypeParam;
    for (const uint32_t length : linetest::EdgeLengths<T>()) {
        for (const LineContent kind : lines::kAllLineContents) {
            SCOPED_TRACE(::testing::Message() << "length " << length << " " << lines::LineContentName(kind));
            const std::vector<T> pixels = lines::MakeLineContent<T>(kind, length, kSeed + length);

            OwnedLine<T> line;
            linetest::CompressInto(line, pixels);
            ASSERT_TRUE(linetest::HoldsPixels(line, pixels));
            const bool sameColor = StepByStepIsSameColor(pixels);
            EXPECT_EQ(IsSameColor(linetest::Data(pixels), length), sameColor);
            // From two pixels on, such a line must use a whole-line form: two units if the first
            // pair is equal, otherwise one header plus every pixel. Shorter lines have no pair to
            // tell the forms apart.
            if (length >= 2 && sameColor) {
                EXPECT_EQ(line.used, pixels[0] == pixels[1] ? 2u : length + 1);
            }

            if (length > 0) {
                // From a buffer of exactly the used units, so that reading ahead past the last
                // segment would be seen.
                const OwnedLine<T> exact(line.Units());
                Guarded<T> out(length);
                UncompressLine(exact.units, out.data(), length);
                EXPECT_EQ(out.Inside(length), pixels);
                Guarded<T> bounded(length);
                UncompressLine(exact.units, exact.used, bounded.data(), length);
                EXPECT_EQ(bounded.Inside(length), pixels);
                EXPECT_TRUE(out.GuardsIntact(length) && bounded.GuardsIntact(length));
            }

            // CompressPart: the step-by-step encoder's segments and capacity, from an empty
            // buffer and from a small one.
            for (const uint32_t startCapacity : {0u, 3u}) {
                OwnedLine<T> part(std::vector<T>(startCapacity, T(1)));
                // The model starts from the same capacity as the buffer, because a buffer that is
                // already large enough must keep its size.
                uint64_t expectCapacity = startCapacity;
                const std::vector<T> expect = StepByStepCompressPart(pixels, &expectCapacity);
                CompressPart(linetest::Data(pixels), length, &part.units, &part.used, &part.capacity);
                ASSERT_EQ(part.Units(), expect);
                EXPECT_EQ(part.capacity, expectCapacity);
                if (length > 0) {
                    // A part may end up among other segments, so its first header must carry a
                    // count. The values 0 and M + 1 are reserved for whole lines.
                    EXPECT_TRUE(part.units[0] != 0 && part.units[0] != T(kMaxCount<T> + 1));
                }
                ASSERT_TRUE(linetest::HoldsPixels(part, pixels));
            }

            OwnedLine<T> rle;
            CompressRLE(linetest::Data(pixels), length, &rle.units, &rle.used, &rle.capacity);
            Guarded<T> back(length);
            if (length > 0)
                UncompressRLE(rle.units, back.data(), length);
            EXPECT_EQ(back.Inside(length), pixels);
        }
    }
}

// Random ranges of each line are read in several ways: decoded by both forms of UncompressPart,
// cut out by GetCompressedPart, and located through the segment offsets.
TYPED_TEST(LineKitCodecModel, PartsAndLocatedPixelsMatchTheModel)
{
    using T = TypeParam;
    lines::LineRandom rng(kSeed);
    for (const uint32_t length : linetest::EdgeLengths<T>()) {
        // An empty line has no pixel to choose as the first.
        if (length == 0)
            continue;
        for (const LineContent kind : lines::kAllLineContents) {
            SCOPED_TRACE(::testing::Message() << "length " << length << " " << lines::LineContentName(kind));
            const std::vector<T> pixels = lines::MakeLineContent<T>(kind, length, kSeed ^ length);
            OwnedLine<T> compressed;
            linetest::CompressInto(compressed, pixels);
            const OwnedLine<T> line(compressed.Units());  // exactly the used units
            for (int round = 0; round < 40; ++round) {
                const uint32_t first = uint32_t(rng.Below(length));
                // At least one pixel, at most 3000, and never past the end of the line as long as
                // Below stays under its argument.
                const uint32_t count = 1 + uint32_t(rng.Below(std::min<uint32_t>(length - first, 3000)));
                const uint32_t offset = uint32_t(rng.Below(5));
                const std::vector<T> expect(pixels.begin() + first, pixels.begin() + first + count);

                Guarded<T> out(offset + count);
                UncompressPart(line.units, first, out.data(), offset, count);
                // The units before the offset must still hold the mark: decoding may not touch the
                // destination ahead of its start.
                EXPECT_EQ(out.Inside(offset + count), [&] {
                    std::vector<T> v(offset, Guarded<T>::kMark);
                    v.insert(v.end(), expect.begin(), expect.end());
                    return v;
                }());
                Guarded<T> bounded(offset + count);
                UncompressPart(line.units, line.used, first, bounded.data(), offset, count);
                EXPECT_EQ(bounded.Inside(offset + count), out.Inside(offset + count));
                EXPECT_TRUE(out.GuardsIntact(offset + count) && bounded.GuardsIntact(offset + count));

                OwnedLine<T> part;
                GetCompressedPart(line.units, length, line.used, first, count, &part.units, &part.used,
                                  &part.capacity);
                ASSERT_TRUE(linetest::HoldsPixels(part, expect)) << "part " << first << " + " << count;

                T* segment = nullptr;
                uint32_t index = 0;
                uint32_t unitOffset = 0;
                GetCompressionSegmentOffsets(line.units, length, first, &segment, &index, &unitOffset);
                // Fatal, since the next line reads through the pointer.
                ASSERT_NE(segment, nullptr);
                EXPECT_EQ(segment[unitOffset], pixels[first]) << "pixel " << first;
                T* bSegment = nullptr;
                uint32_t bIndex = 0;
                uint32_t bOffset = 0;
                // The form that is also given the used units must find the same place as the one
                // without them.
                GetCompressionSegmentOffsets(line.units, length, line.used, first, &bSegment, &bIndex, &bOffset);
                EXPECT_EQ(bSegment, segment);
                EXPECT_EQ(bIndex, index);
                EXPECT_EQ(bOffset, unitOffset);
            }
        }
    }
}

// A raw header with all 5000 pixels behind it is valid for any content, so the recoding alone has
// to find the runs.
TYPED_TEST(LineKitCodecModel, RecodingARawLineCompressesItAsAPart)
{
    using T = TypeParam;
    for (const LineContent kind : lines::kAllLineContents) {
        const std::vector<T> pixels = lines::MakeLineContent<T>(kind, 5000, kSeed);
        std::vector<T> raw{T(kMaxCount<T> + 1)};
        raw.insert(raw.end(), pixels.begin(), pixels.end());
        OwnedLine<T> line(raw);
        OptimizeCompressionSegments(&line.units, line.units, line.units + line.used, 5000, &line.used,
                                    &line.capacity);
        ASSERT_TRUE(linetest::HoldsPixels(line, pixels)) << lines::LineContentName(kind);
        if (kind == LineContent::Uniform) {
            // Uniform stays a special case: CompressPart would need 40 byte runs, 80 units, where
            // the whole-line form takes two.
            EXPECT_EQ(line.used, 2u);
        } else if (kind == LineContent::Raw) {
            // Without runs the raw line is kept. Counted byte groups would need 40 headers instead
            // of one.
            EXPECT_EQ(line.used, 5001u);
        } else {
            OwnedLine<T> expect;
            CompressPart(pixels.data(), 5000, &expect.units, &expect.used, &expect.capacity);
            EXPECT_EQ(line.Units(), expect.Units());
        }
    }
}

}  // namespace
