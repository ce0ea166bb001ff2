// Edits of compressed lines against the reference model: random parts taken and put in every
// mode, single pixels set, ranges tidied, whole and partial sources and targets in every form;
// after each step the line must be valid and hold the model's pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "Basic/APP/Modifier/linekit/tests/LineTestSupport.h"

using lines::LineContent;
using lines::LineModel;
using lines::OwnedLine;
using linetest::HoldsPixels;
using linetest::kMaxCount;

namespace {

template <class T>
class LineKitEditModel : public ::testing::Test {};
TYPED_TEST_SUITE(LineKitEditModel, linetest::UnitTypes);

template <class T>
T* SegmentOf(OwnedLine<T>& line, uint32_t length, uint32_t pos)
{
    if (pos >= length)
        return line.units + line.used;
    T* segment = nullptr;
    uint32_t index = 0;
    uint32_t offset = 0;
    GetCompressionSegmentOffsets(line.units, length, line.used, pos, &segment, &index, &offset);
    return segment;
}

// Content of a kind; with a palette, its values folded onto three, so that boundaries between
// segments often meet equal pixels.
template <class T>
std::vector<T> Content(LineContent kind, size_t n, uint64_t seed, bool palette)
{
    std::vector<T> v = lines::MakeLineContent<T>(kind, n, seed);
    if (palette)
        for (T& p : v)
            p = T(p % 3);
    return v;
}

// The edit sequence over one target line; each source is a fresh line of a random kind.
template <class T>
void RunEdits(uint32_t length, LineContent startKind, uint64_t seed, int steps, bool palette)
{
    lines::LineRandom rng(seed);
    LineModel<T> model(Content<T>(startKind, length, seed, palette));
    OwnedLine<T> line;
    linetest::CompressInto(line, model.Pixels());
    ASSERT_TRUE(HoldsPixels(line, model.Pixels()));

    for (int step = 0; step < steps; ++step) {
        const int op = int(rng.Below(7));
        const auto mode = _EOptimizeMode(rng.Below(4));
        SCOPED_TRACE(::testing::Message() << "step " << step << " op " << op << " mode " << int(mode));
        if (op <= 2) {
            // A part of a source line put at a random place: from a whole source line (its units
            // unchanged, maybe a whole-line form) or a cut part.
            const uint32_t count = 1 + uint32_t(rng.Below(std::min<uint32_t>(length, op == 0 ? 400 : 40)));
            const auto kind = lines::kAllLineContents[rng.Below(4)];
            const std::vector<T> source = Content<T>(kind, count + 50, rng.Next(), palette);
            OwnedLine<T> src;
            linetest::CompressInto(src, source);
            OwnedLine<T> part;
            uint32_t from = 0;
            if (op == 1 && rng.Below(2) == 0) {
                linetest::CompressInto(part, std::vector<T>(source.begin(), source.begin() + count));
            } else {
                from = uint32_t(rng.Below(51));
                GetCompressedPart(src.units, count + 50, src.used, from, count, &part.units, &part.used,
                                  &part.capacity);
            }
            const uint32_t to = uint32_t(rng.Below(length - count + 1));
            PutCompressedPart(part.units, part.used, &line.units, length, &line.used, &line.capacity, to, count,
                              mode);
            model.Put(to, std::vector<T>(source.begin() + from, source.begin() + from + count));
        } else if (op == 3) {
            const uint32_t pos = uint32_t(rng.Below(length));
            const T v = T(palette ? rng.Below(3) : rng.Next());
            const T run[] = {T(1), v};
            PutCompressedPart(run, 2, &line.units, length, &line.used, &line.capacity, pos, 1, OptimizeMode_None);
            model.Set(pos, v);
        } else if (op == 4) {
            // Joinings over a random range, as the line object would pass it.
            const uint32_t a = uint32_t(rng.Below(length));
            const uint32_t b = a + uint32_t(rng.Below(length - a + 1));
            OptimizeCompressedLine(&line.units, SegmentOf(line, length, a), SegmentOf(line, length, b), length,
                                   &line.used, &line.capacity);
        } else if (op == 5) {
            const uint32_t before = line.used;
            const uint32_t a = uint32_t(rng.Below(length));
            const uint32_t b = a + uint32_t(rng.Below(length - a + 1));
            OptimizeCompressionSegments(&line.units, SegmentOf(line, length, a), SegmentOf(line, length, b), length,
                                        &line.used, &line.capacity);
            EXPECT_LE(line.used, before);
        } else {
            // A whole target replaced by a part of another line, then tidied whole.
            const std::vector<T> source =
                Content<T>(lines::kAllLineContents[rng.Below(4)], length + 30, rng.Next(), palette);
            OwnedLine<T> src;
            linetest::CompressInto(src, source);
            const uint32_t from = uint32_t(rng.Below(31));
            GetCompressedPart(src.units, length + 30, src.used, from, length, &line.units, &line.used,
                              &line.capacity);
            model.Put(0, std::vector<T>(source.begin() + from, source.begin() + from + length));
            if (mode == OptimizeMode_Complete) {
                OptimizeCompressionSegments(&line.units, line.units, line.units + line.used, length, &line.used,
                                            &line.capacity);
                OptimizeCompressedLine(&line.units, line.units, line.units + line.used, length, &line.used,
                                       &line.capacity);
            }
        }
        ASSERT_TRUE(HoldsPixels(line, model.Pixels()));
        if (rng.Below(10) == 0) {
            // A look at a random part, and now and then the whole line tidied.
            const uint32_t first = uint32_t(rng.Below(length));
            const uint32_t count = 1 + uint32_t(rng.Below(length - first));
            OwnedLine<T> part;
            GetCompressedPart(line.units, length, line.used, first, count, &part.units, &part.used,
                              &part.capacity);
            ASSERT_TRUE(HoldsPixels(part, model.Part(first, count)));
            OptimizeCompressedLine(&line.units, line.units, line.units + line.used, length, &line.used,
                                   &line.capacity);
            ASSERT_TRUE(HoldsPixels(line, model.Pixels()));
        }
    }
    // Tidying the whole line completely changes no pixel; a line of one colour ends uniform.
    OptimizeCompressionSegments(&line.units, line.units, line.units + line.used, length, &line.used,
                                &line.capacity);
    OptimizeCompressedLine(&line.units, line.units, line.units + line.used, length, &line.used, &line.capacity);
    ASSERT_TRUE(HoldsPixels(line, model.Pixels()));
    OptimizeUniColored(line.units, length, &line.used);
    ASSERT_TRUE(HoldsPixels(line, model.Pixels()));
}

TYPED_TEST(LineKitEditModel, RandomEditsKeepTheModelsPixels)
{
    using T = TypeParam;
    const uint32_t lengths[] = {1, 2, 7, kMaxCount<uint8_t> + 1, 3000};
    uint64_t seed = 77;
    for (const uint32_t length : lengths)
        for (const LineContent kind : lines::kAllLineContents) {
            SCOPED_TRACE(::testing::Message() << "length " << length << " " << lines::LineContentName(kind));
            RunEdits<T>(length, kind, ++seed, 150, false);
            RunEdits<T>(length, kind, ++seed, 150, true);
        }
}

TYPED_TEST(LineKitEditModel, EditsOfARealRow)
{
    using T = TypeParam;
    RunEdits<T>(185000, LineContent::DesignLike, 5, 60, false);
    RunEdits<T>(185000, LineContent::Uniform, 6, 20, true);
}

TEST(LineKitEditModel, SixteenBitRunsAroundTheMaximumCount)
{
    // Lines of a few maximal runs: edits near the boundaries split and rejoin runs of M.
    constexpr uint32_t M = kMaxCount<uint16_t>;
    for (const uint32_t length : {M, M + 1, 2 * M + 1}) {
        SCOPED_TRACE(length);
        RunEdits<uint16_t>(length, LineContent::Uniform, length, 40, true);
    }
}

TEST(LineKitEditModel, HugeThirtyTwoBitLinesWithoutExpanding)
{
    // A uniform 32-bit line of 2^32 - 1 pixels exists only compressed; parts and puts beyond M
    // pixels take the whole-line headers and runs of M.
    constexpr uint32_t M = kMaxCount<uint32_t>;
    constexpr uint32_t length = 0xFFFFFFFFu;
    OwnedLine<uint32_t> line(std::vector<uint32_t>{0, 0x11223344});

    OwnedLine<uint32_t> part;
    GetCompressedPart(line.units, length, line.used, 10, 0x90000000u, &part.units, &part.used, &part.capacity);
    EXPECT_EQ(part.Units(), (std::vector<uint32_t>{0, 0x11223344}));
    GetCompressedPart(line.units, length, line.used, 10, 100, &part.units, &part.used, &part.capacity);
    EXPECT_EQ(part.Units(), (std::vector<uint32_t>{100, 0x11223344}));

    const uint32_t pos = M + 6;
    const uint32_t pixel[] = {1, 9};
    PutCompressedPart(pixel, 2, &line.units, length, &line.used, &line.capacity, pos, 1, OptimizeMode_Joinings);
    EXPECT_EQ(line.Units(),
              (std::vector<uint32_t>{M, 0x11223344, 6, 0x11223344, 0x80000001u, 9, length - pos - 1, 0x11223344}));
    EXPECT_EQ(ValidateCompressedLine(line.units, line.used, length), LineFault::Ok);

    uint32_t value = 0;
    UncompressPart(line.units, line.used, pos, &value, 0, 1);
    EXPECT_EQ(value, 9u);
    UncompressPart(line.units, line.used, length - 1, &value, 0, 1);
    EXPECT_EQ(value, 0x11223344u);

    // Putting the uniform colour back and joining gives runs of M that cannot merge further.
    const uint32_t back[] = {1, 0x11223344};
    PutCompressedPart(back, 2, &line.units, length, &line.used, &line.capacity, pos, 1, OptimizeMode_Joinings);
    OptimizeCompressedLine(&line.units, line.units, line.units + line.used, length, &line.used, &line.capacity);
    EXPECT_EQ(line.Units(), (std::vector<uint32_t>{0, 0x11223344}));

    uint32_t* split = nullptr;
    uint32_t splitUsed = 0;
    SplitCompressedLine(line.units, length, &split, &splitUsed);
    EXPECT_EQ(std::vector<uint32_t>(split, split + splitUsed),
              (std::vector<uint32_t>{M, 0x11223344, M, 0x11223344, 1, 0x11223344}));
    ::operator delete(split);

    // A raw 32-bit line that long cannot exist: its used length would not fit.
    EXPECT_EQ(ValidateCompressedLine(std::vector<uint32_t>{0x80000000u, 1}.data(), 2, length),
              LineFault::WholeFormSize);
}

}  // namespace
