// UncompressLine and UncompressPart on each decoder the processor runs (16-byte and 32-byte
// vectors), over lines built segment by segment so that every short-segment size, either kind,
// meets the end of the line and the end of a part. The lines sit in buffers of exactly their used
// units, so that a read past the last segment would be seen by the sanitizers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Basic/APP/Modifier/linekit/LineFormat.h"
#include "Basic/APP/Modifier/linekit/detail/Codec.h"
#include "Basic/APP/Modifier/linekit/tests/LineTestSupport.h"

using lines::OwnedLine;

namespace {

template <class T>
class LineKitDecodePaths : public ::testing::Test {};
TYPED_TEST_SUITE(LineKitDecodePaths, linetest::UnitTypes);

// Puts the default decoder back when a test ends.
struct RestoreDecoder {
    ~RestoreDecoder()
    {
        if (!linekit::detail::SetWideDecode(true))
            linekit::detail::SetWideDecode(false);
    }
};

// A segment: `count` pixels, a literal group or a run.
struct Piece {
    uint32_t count;
    bool literal;
};

template <class T>
std::vector<T> BuildLine(const std::vector<Piece>& pieces, lines::LineRandom& rng, uint32_t* length)
{
    std::vector<T> units;
    *length = 0;
    for (const Piece& piece : pieces) {
        std::vector<T> pixels(piece.count);
        for (T& p : pixels)
            p = T(rng.Next());
        const size_t at = units.size();
        units.resize(at + size_t(piece.literal ? linekit::GroupsUnits<T>(piece.count)
                                               : linekit::RunsUnits<T>(piece.count)));
        if (piece.literal)
            linekit::WriteGroups(units.data() + at, pixels.data(), piece.count);
        else
            linekit::WriteRuns(units.data() + at, pixels[0], piece.count);
        *length += piece.count;
    }
    return units;
}

// Layouts: every size from 1 to past the longest short segment, alternating kinds; literal
// groups of odd sizes only; a random mix of short, boundary and long sizes; and stretches of
// one- to three-pixel segments, long enough for the decode to take its narrow window, each
// broken by one segment just past that window or longer, then every size again. Each ends with
// a last segment of every small size and both kinds.
std::vector<std::pair<std::string, std::vector<Piece>>> Layouts(lines::LineRandom& rng)
{
    std::vector<std::pair<std::string, std::vector<Piece>>> out;
    std::vector<Piece> rising, odd, mixed, dense;
    for (uint32_t stretch = 0; stretch < 6; ++stretch) {
        for (int n = 0; n < 150; ++n)
            dense.push_back({1 + uint32_t(rng.Below(3)), rng.Below(2) == 0});
        dense.push_back({stretch < 2 ? 17u : 9 + 11 * stretch, stretch % 2 == 0});
    }
    for (uint32_t k = 1; k <= 70; ++k)
        dense.push_back({k, k % 2 == 1});
    for (uint32_t k = 1; k <= 140; ++k)
        rising.push_back({k, k % 2 == 0});
    for (uint32_t k = 1; k <= 139; k += 2)
        odd.push_back({k, true});
    const uint32_t sizes[] = {1, 2, 3, 4, 7, 8, 9, 15, 16, 17, 31, 32, 33, 63, 64, 65, 128, 300};
    for (int n = 0; n < 3000; ++n)
        mixed.push_back({sizes[rng.Below(std::size(sizes))], rng.Below(2) == 0});
    for (uint32_t last = 1; last <= 9; ++last)
        for (const bool literal : {false, true}) {
            const std::string tail = " ending " + std::to_string(last) + (literal ? " literal" : " run");
            for (auto [name, pieces] : {std::pair{std::string("rising"), rising}, std::pair{std::string("odd"), odd},
                                        std::pair{std::string("mixed"), mixed},
                                        std::pair{std::string("dense"), dense}}) {
                pieces.push_back({last, literal});
                out.emplace_back(name + tail, pieces);
            }
        }
    return out;
}

template <class T>
bool SameInside(const std::vector<T>& all, size_t guard, const std::vector<T>& expect, T mark)
{
    for (size_t i = 0; i < guard; ++i)
        if (all[i] != mark || all[guard + expect.size() + i] != mark)
            return false;
    return std::equal(expect.begin(), expect.end(), all.begin() + guard);
}

TYPED_TEST(LineKitDecodePaths, EverySegmentSizeDecodesOnEveryDecoder)
{
    using T = TypeParam;
    constexpr size_t kGuard = 40;
    const T mark = T(0x5A5A5A5A);
    RestoreDecoder restore;
    for (const bool wide : {false, true}) {
        if (!linekit::detail::SetWideDecode(wide)) {
            ASSERT_TRUE(wide) << "the 16-byte decoder is always there";
            continue;
        }
        lines::LineRandom rng(7 + sizeof(T));
        for (const auto& [name, pieces] : Layouts(rng)) {
            SCOPED_TRACE(::testing::Message() << (wide ? "32-byte " : "16-byte ") << name);
            uint32_t length = 0;
            const OwnedLine<T> line(BuildLine<T>(pieces, rng, &length));
            const auto pixels = lines::DecodeReference(line.units, line.used, length);
            ASSERT_TRUE(pixels.has_value());

            std::vector<T> out(length + 2 * kGuard, mark);
            UncompressLine(line.units, out.data() + kGuard, length);
            EXPECT_TRUE(SameInside(out, kGuard, *pixels, mark));
            std::fill(out.begin(), out.end(), mark);
            UncompressLine(line.units, line.used, out.data() + kGuard, length);
            EXPECT_TRUE(SameInside(out, kGuard, *pixels, mark));

            // Parts ending just before the line's end and at random places inside it.
            for (int round = 0; round < 24; ++round) {
                const uint32_t first = round < 8 ? length - 1 - uint32_t(rng.Below(std::min<uint32_t>(length, 200)))
                                                 : uint32_t(rng.Below(length));
                const uint32_t count = round < 4 ? length - first
                                                 : 1 + uint32_t(rng.Below(std::min<uint32_t>(length - first, 400)));
                const std::vector<T> expect(pixels->begin() + first, pixels->begin() + first + count);
                std::vector<T> part(count + 2 * kGuard, mark);
                UncompressPart(line.units, first, part.data() + kGuard, 0, count);
                EXPECT_TRUE(SameInside(part, kGuard, expect, mark)) << "trusted part " << first << " + " << count;
                std::fill(part.begin(), part.end(), mark);
                UncompressPart(line.units, line.used, first, part.data() + kGuard, 0, count);
                EXPECT_TRUE(SameInside(part, kGuard, expect, mark)) << "bounded part " << first << " + " << count;
            }
        }
    }
}

}  // namespace
