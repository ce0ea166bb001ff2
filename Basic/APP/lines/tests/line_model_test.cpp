// The line methods against the plain-array model, for every width, the edge lengths and every
// content kind: random edits in place, parts taken out and copied in (whole and part, into
// both forms, in every tidying mode), and tidying over random ranges. Every line they leave
// passes LineKit's validation and Check.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "Basic/APP/lines/tests/LinesTestSupport.h"
#include "testing/lines/LineContent.h"
#include "testing/lines/LineModel.h"

using namespace linestest;
using lines::LineContent;

namespace {

template <class T>
class LinesLineModel : public ::testing::Test {
protected:
    // Constructed before each test body and destroyed after it, so it outlives the lines a test
    // creates.
    LinesScope scope_;
};
TYPED_TEST_SUITE(LinesLineModel, UnitTypes);

// 0, 1, 2, M, M + 1, 2M + 1 and a row of 185,000; M of 32-bit units is beyond any test buffer.
template <class T>
std::vector<uint32_t> EdgeLengths()
{
    std::vector<uint32_t> out{0, 1, 2};
    // With 8-bit units these are 127, 128 and 255 pixels: the longest single segment, the first
    // length that needs two, and the first that needs three.
    if constexpr (sizeof(T) < 4) {
        out.push_back(kMaxCount<T>);
        out.push_back(kMaxCount<T> + 1);
        out.push_back(2 * kMaxCount<T> + 1);
    }
    out.push_back(185000);
    return out;
}

// Returns 0 for a bound of 0, so a line without pixels can use the same calls; its position 0 is
// then already behind the end.
uint32_t Below(lines::LineRandom& random, uint64_t bound)
{
    return bound == 0 ? 0 : uint32_t(random.Below(bound));
}

// Pixels are installed expanded and compressed by the line itself, so both forms start from the
// same data. A failed assertion here leaves only this helper; the calling test goes on.
template <class T>
void Load(ILineData* line, const std::vector<T>& pixels, bool compressed)
{
    Install(line, pixels, uint32_t(pixels.size()), false);
    if (compressed) {
        ASSERT_EQ(line->Compress(), S_OK);
    }
}

TYPED_TEST(LinesLineModel, EditsGiveTheModelsPixels)
{
    using T = TypeParam;
    // The fixed seed gives the same edits in each run, so a failing step can be repeated.
    lines::LineRandom random(20240612);
    const _EOptimizeMode modes[] = {OptimizeMode_None, OptimizeMode_Joinings, OptimizeMode_Complete,
                                    OptimizeMode_UniColored};
    for (uint32_t length : EdgeLengths<T>()) {
        for (LineContent kind : lines::kAllLineContents) {
            SCOPED_TRACE(testing::Message() << length << " " << lines::LineContentName(kind));
            CComPtr<IQueryLine> object = MakeLineData(int(sizeof(T)), 3);
            CComPtr<ILineData> line = LineAt(object, 0);
            CComPtr<ILineData> other = LineAt(object, 1);
            lines::LineModel<T> model(lines::MakeLineContent<T>(kind, length, random.Next()));
            Load(line.p, model.Pixels(), true);
            ASSERT_TRUE(IsValidLine<T>(line));
            ASSERT_EQ(PixelsOf<T>(line), model.Pixels());

            for (int step = 0; step < 16; ++step) {
                const uint32_t op = Below(random, 5);
                SCOPED_TRACE(testing::Message() << "step " << step << " op " << op);
                // On a line without pixels op 0 fails this condition and falls through to the last
                // branch, which tidies the empty line.
                if (op == 0 && length > 0) {
                    const uint32_t at = Below(random, length);
                    const T value = T(random.Next() & 0xFFF);
                    ASSERT_EQ(line->SetPixel(at, value), S_OK);
                    model.Set(at, value);
                } else if (op == 1) {
                    // A part taken out matches the model's part.
                    const uint32_t from = Below(random, length + 1);
                    const uint32_t count = Below(random, length + 2);
                    void* buffer = nullptr;
                    unsigned int used = 0, alloc = 0;
                    ASSERT_EQ(line->GetCompressedPart(from, &buffer, &used, &alloc, count), S_OK);
                    const uint32_t got = from < length ? std::min(count, length - from) : 0;
                    // An empty part has nothing to decode; its buffer is still passed to
                    // ::operator delete, which accepts null.
                    if (got > 0) {
                        EXPECT_EQ(lines::DecodeReference(static_cast<T*>(buffer), used, got), model.Part(from, got));
                    }
                    ::operator delete(buffer);
                } else if (op == 2) {
                    // Another line's pixels copied in: whole or part of source and target, the
                    // source in either form, every mode.
                    const uint32_t sourceLength = 1 + Below(random, uint64_t(length) + 20);
                    const auto sourceKind = lines::kAllLineContents[Below(random, 4)];
                    const std::vector<T> source = lines::MakeLineContent<T>(sourceKind, sourceLength, random.Next());
                    Load(other.p, source, Below(random, 2) == 1);
                    uint32_t from = Below(random, sourceLength);
                    uint32_t to = Below(random, length);
                    uint32_t size = Below(random, uint64_t(length) + 2);
                    // Purely random ranges would seldom cover a whole line, so two of three draws
                    // force one: the target from 0 over its full length, or the source from 0 over
                    // its full length. The source may be shorter than the target, so even these
                    // ranges can be clipped.
                    switch (Below(random, 3)) {
                    case 0: from = 0, to = 0, size = length; break;  // whole target
                    case 1: from = 0, size = sourceLength; break;    // whole source
                    default: break;
                    }
                    const _EOptimizeMode mode = modes[Below(random, 4)];
                    ASSERT_EQ(other->CopyPart(from, line, to, size, mode), S_OK);
                    // The model follows the clipping rule: a start behind either end copies
                    // nothing, otherwise the smallest of the size, the room in the target and the
                    // rest of the source counts. With size 50, 30 pixels of room and 40 left in
                    // the source, 30 are copied.
                    if (to < length && from < sourceLength) {
                        const size_t copied = std::min<size_t>({size, length - to, sourceLength - from});
                        model.Put(to, std::vector<T>(source.begin() + from, source.begin() + from + copied));
                    }
                } else if (op == 3) {
                    // This line's pixels into an expanded line.
                    const uint32_t targetLength = 1 + Below(random, uint64_t(length) + 20);
                    // The target is filled with 3 beforehand, so a pixel written outside the
                    // copied range shows up in the comparison, unless it is itself a 3.
                    std::vector<T> target(targetLength, T(3));
                    Load(other.p, target, false);
                    const uint32_t from = Below(random, length + 1);
                    const uint32_t to = Below(random, targetLength);
                    const uint32_t size = Below(random, uint64_t(length) + 2);
                    ASSERT_EQ(line->CopyPart(from, other, to, size, OptimizeMode_Complete), S_OK);
                    if (from < length) {
                        const size_t copied = std::min<size_t>({size, targetLength - to, length - from});
                        std::copy_n(model.Pixels().begin() + from, copied, target.begin() + to);
                    }
                    EXPECT_EQ(PixelsOf<T>(other), target);
                } else {
                    // About one tidy in five uses the value 7, which is none of the four modes in
                    // the array; the call must still succeed and keep the pixels.
                    const _EOptimizeMode mode = Below(random, 5) == 4 ? _EOptimizeMode(7) : modes[Below(random, 4)];
                    // A quarter of the calls start at 0xFFFFFFFF, the others anywhere up to and
                    // including the end of the line.
                    const uint32_t start = Below(random, 4) == 0 ? 0xFFFFFFFFu : Below(random, length + 1);
                    const uint32_t size = Below(random, uint64_t(length) + 1);
                    ASSERT_EQ(line->Optimize(mode, start, size), S_OK);
                }
                // Checked after each step, so that the trace names the first edit that damaged the
                // line and later steps never build on a broken one.
                ASSERT_TRUE(IsValidLine<T>(line));
                ASSERT_EQ(PixelsOf<T>(line), model.Pixels());
            }
            // Tidied whole, the line still holds the model's pixels.
            ASSERT_EQ(line->Optimize(OptimizeMode_Complete, 0xFFFFFFFF, 0), S_OK);
            EXPECT_TRUE(IsValidLine<T>(line));
            EXPECT_EQ(PixelsOf<T>(line), model.Pixels());
        }
    }
}

}  // namespace
