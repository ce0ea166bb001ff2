// The histogram analysers: counting from the segments of compressed lines must give what counting
// the expanded pixels gives, the filled region of each compressed form, values beyond a 12-bit
// histogram, the colour analyser's 24-bit index, and the forms the lines are left in.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "Basic/APP/Modifier/lineworks/tests/LineWorksTestSupport.h"
#include "testing/lines/LineContent.h"

using namespace lineworkstest;

namespace {

// Compares the histogram analysers with simple reference counts over plain pixel vectors. The same
// pixels are put into lines of either form, an analyser adds them to counters owned by the caller,
// and a separate scan reports the first and last non-zero position. Each call also converts the
// line to the analyser's form, so tests that compare forms build a fresh line for each analyser.
// Grey lines have 256 counters for 8-bit units and 4096 for 16-bit ones, with larger values
// counted in the last; the colour analyser has one for each 24-bit value.
template <class T>
constexpr size_t kCounters = sizeof(T) == 1 ? 256 : 4096;

template <class T>
std::vector<uint64_t> ReferenceCounts(const std::vector<T>& pixels)
{
    std::vector<uint64_t> counts(kCounters<T>, 0);
    // Values past the last counter are clamped to it, so 0x1000 counts at 4095. With 8-bit pixels
    // the clamp has no effect, as 255 is the last index.
    for (T p : pixels)
        ++counts[std::min<size_t>(p, kCounters<T> - 1)];
    return counts;
}

// First and last non-zero pixel, (0xFFFFFFFF, 0) when none.
template <class T>
std::pair<unsigned, unsigned> ReferenceRegion(const std::vector<T>& pixels)
{
    auto first = std::find_if(pixels.begin(), pixels.end(), [](T p) { return p != 0; });
    if (first == pixels.end())
        return {0xFFFFFFFFu, 0u};
    // This search needs no check for failure, since the first one found a non-zero pixel. For 0 3
    // 3 3 9 0 it stops one step from the back, and rend - last - 1 turns that into index 4.
    auto last = std::find_if(pixels.rbegin(), pixels.rend(), [](T p) { return p != 0; });
    return {unsigned(first - pixels.begin()), unsigned(pixels.rend() - last - 1)};
}

std::pair<unsigned, unsigned> RegionOf(IHistogramAnalyzer* analyzer, ILineData* line)
{
    // Starting both at 7 keeps outputs that were never written from passing for the "no region"
    // answer of 0xFFFFFFFF and 0.
    unsigned lower = 7, upper = 7;
    EXPECT_EQ(analyzer->ScanForFilledRegion(line, &lower, &upper), S_OK);
    return {lower, upper};
}

template <class T>
class LineWorksHistogram : public ::testing::Test {
protected:
    LineWorksScope scope_;
};
using GreyTypes = ::testing::Types<uint8_t, uint16_t>;
TYPED_TEST_SUITE(LineWorksHistogram, GreyTypes);

TYPED_TEST(LineWorksHistogram, CompressedCountsEqualExpandedOverEveryForm)
{
    using T = TypeParam;
    CComPtr<IHistogramAnalyzer> compressed = MakeOperation<IHistogramAnalyzer>(CLSID_HistogramAnalyzer,
                                                                               PixmapTypeFor<T>(true));
    CComPtr<IHistogramAnalyzer> expanded = MakeOperation<IHistogramAnalyzer>(CLSID_HistogramAnalyzer,
                                                                             PixmapTypeFor<T>(false));
    ASSERT_NE(compressed.p, nullptr);
    ASSERT_NE(expanded.p, nullptr);
    uint64_t seed = 1;
    for (lines::LineContent kind : lines::kAllLineContents) {
        for (size_t length : {size_t(1), size_t(2), size_t(77), size_t(5000)}) {
            SCOPED_TRACE(testing::Message() << lines::LineContentName(kind) << " " << length);
            std::vector<T> pixels = lines::MakeLineContent<T>(kind, length, seed++);
            // Zero margins, so that the scan has a region inside the line to find.
            if (length > 10)
                std::fill(pixels.begin(), pixels.begin() + 3, T(0)), std::fill(pixels.end() - 4, pixels.end(), T(0));
            // Two equal lines, because each analyser leaves its line in its own form. With a
            // shared line the second analyser would work on the output of the first one's
            // conversion.
            CComPtr<ILineData> a = CompressedLine<T>(pixels);
            CComPtr<ILineData> b = CompressedLine<T>(pixels);
            std::vector<uint64_t> fromRuns(kCounters<T>, 0);
            std::vector<uint64_t> fromPixels(kCounters<T>, 0);
            ASSERT_EQ(compressed->Do(a, fromRuns.data()), S_OK);
            ASSERT_EQ(expanded->Do(b, fromPixels.data()), S_OK);
            EXPECT_EQ(fromRuns, ReferenceCounts(pixels));
            EXPECT_EQ(fromPixels, ReferenceCounts(pixels));
            EXPECT_TRUE(SizesOf(a).compressed);
            EXPECT_FALSE(SizesOf(b).compressed);
            EXPECT_EQ(RegionOf(compressed, a), ReferenceRegion(pixels));
            EXPECT_EQ(RegionOf(expanded, b), ReferenceRegion(pixels));
            // A second call adds again: the analyser never clears.
            ASSERT_EQ(compressed->Do(a, fromRuns.data()), S_OK);
            // fromRuns has now been filled twice and fromPixels once. ASSERT stops at the first
            // wrong counter, where up to 4096 failures could follow.
            for (size_t v = 0; v < fromRuns.size(); ++v)
                ASSERT_EQ(fromRuns[v], 2 * fromPixels[v]) << v;
        }
    }
}

TYPED_TEST(LineWorksHistogram, FormsOfTheLineAfterEachAnalyser)
{
    using T = TypeParam;
    // A run, a single value and zeros at both ends: the non-zero pixels reach from position 1 to
    // 4.
    const std::vector<T> pixels{0, 3, 3, 3, 9, 0};
    for (bool analyserCompressed : {false, true}) {
        for (bool lineCompressed : {false, true}) {
            CComPtr<IHistogramAnalyzer> analyzer = MakeOperation<IHistogramAnalyzer>(
                CLSID_HistogramAnalyzer, PixmapTypeFor<T>(analyserCompressed));
            CComPtr<ILineData> line = lineCompressed ? CompressedLine<T>(pixels) : ExpandedLine<T>(pixels);
            std::vector<uint64_t> counts(kCounters<T>, 0);
            ASSERT_EQ(analyzer->Do(line, counts.data()), S_OK);
            EXPECT_EQ(SizesOf(line).compressed, analyserCompressed);
            EXPECT_EQ(PixelsOf<T>(line), pixels);
            // Do has already converted the first line, so the scan gets a new one in the starting
            // form to show that it converts by itself.
            CComPtr<ILineData> scanned = lineCompressed ? CompressedLine<T>(pixels) : ExpandedLine<T>(pixels);
            EXPECT_EQ(RegionOf(analyzer, scanned), (std::pair<unsigned, unsigned>{1, 4}));
            EXPECT_EQ(SizesOf(scanned).compressed, analyserCompressed);
            char flag = 7;
            EXPECT_EQ(analyzer->IsCompressed(&flag), S_OK);
            EXPECT_EQ(flag, analyserCompressed ? 1 : 0);
        }
    }
}

TYPED_TEST(LineWorksHistogram, EmptyLineLeavesTheCountsAndHasNoRegion)
{
    using T = TypeParam;
    for (bool compressed : {false, true}) {
        CComPtr<IHistogramAnalyzer> analyzer = MakeOperation<IHistogramAnalyzer>(CLSID_HistogramAnalyzer,
                                                                                 PixmapTypeFor<T>(compressed));
        CComPtr<ILineData> line = LineOf<T>({}, 0, compressed);
        // Counters starting at 5 reveal both a stray count and a clearing of the array, which
        // zeros would hide.
        std::vector<uint64_t> counts(kCounters<T>, 5);
        EXPECT_EQ(analyzer->Do(line, counts.data()), S_OK);
        EXPECT_EQ(counts, std::vector<uint64_t>(kCounters<T>, 5));
        EXPECT_EQ(RegionOf(analyzer, line), (std::pair<unsigned, unsigned>{0xFFFFFFFFu, 0u}));
    }
}

TEST(LineWorksHistogramCases, WholeLineFormsAndRefusals)
{
    LineWorksScope scope;
    CComPtr<IHistogramAnalyzer> analyzer = MakeOperation<IHistogramAnalyzer>(CLSID_HistogramAnalyzer,
                                                                             PixmapType_L08Compressed);
    // A uniform line of 1000 x 7.
    CComPtr<ILineData> sevens = LineOf<uint8_t>({0, 7}, 1000, true);
    std::vector<uint64_t> counts(256, 0);
    ASSERT_EQ(analyzer->Do(sevens, counts.data()), S_OK);
    std::vector<uint64_t> expected(256, 0);
    expected[7] = 1000;
    EXPECT_EQ(counts, expected);
    EXPECT_EQ(RegionOf(analyzer, sevens), (std::pair<unsigned, unsigned>{0, 999}));
    // A line of nothing but zeros has no region in either whole-line form: here the single value
    // is 0, further down each raw pixel is.
    EXPECT_EQ(RegionOf(analyzer, LineOf<uint8_t>({0, 0}, 1000, true)),
              (std::pair<unsigned, unsigned>{0xFFFFFFFFu, 0u}));
    // A raw line of five pixels.
    CComPtr<ILineData> raw = LineOf<uint8_t>({0x80, 0, 5, 0, 9, 0}, 5, true);
    EXPECT_EQ(RegionOf(analyzer, raw), (std::pair<unsigned, unsigned>{1, 3}));
    EXPECT_EQ(RegionOf(analyzer, LineOf<uint8_t>({0x80, 0, 0, 0}, 3, true)),
              (std::pair<unsigned, unsigned>{0xFFFFFFFFu, 0u}));

    // A line of another width, a null line and null counters.
    CComPtr<ILineData> wide = CompressedLine<uint16_t>({1, 2, 3});
    EXPECT_EQ(analyzer->Do(wide, counts.data()), E_FAIL);
    EXPECT_EQ(ErrorOf(analyzer), LINEWORKS_E_LINEFORM);
    EXPECT_EQ(analyzer->Do(nullptr, counts.data()), E_FAIL);
    EXPECT_EQ(ErrorOf(analyzer), OMBRA_E_EXCEPTION);
    EXPECT_EQ(analyzer->Do(sevens, nullptr), E_FAIL);
    EXPECT_EQ(ErrorOf(analyzer), OMBRA_E_NULLPOINTER);
    // None of the three refused calls may have added anything. The scans in between do not count
    // either, so the array still shows only the first Do.
    EXPECT_EQ(counts, expected);
}

// A 16-bit value beyond 4095, as a file may hold, counts in the last of the 4096 counters in every
// walk (the sanitizer build catches a count outside them).
TEST(LineWorksHistogramCases, TwelveBitValuesBeyondTheHistogramCountLast)
{
    LineWorksScope scope;
    struct Case {
        const char* name;
        std::vector<uint16_t> units;
        uint32_t length;
        bool compressed;
    };
    // 0x1000 is the first value past the 4096 counters and 0xFFFF the largest a unit can hold. The
    // "segments" case reads as a run of two 0x1000 and a group of two literals, 0xFFFF and 1.
    const Case cases[] = {
        {"uniform", {0, 0x1000}, 4, true},
        {"raw", {0x8000, 0x1000, 0xFFFF, 1, 0x1000}, 4, true},
        {"segments", {2, 0x1000, 0x8002, 0xFFFF, 1}, 4, true},
        {"expanded", {0x1000, 0xFFFF, 1, 0x1000}, 4, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CComPtr<IHistogramAnalyzer> analyzer = MakeOperation<IHistogramAnalyzer>(
            CLSID_HistogramAnalyzer, c.compressed ? PixmapType_L12Compressed : PixmapType_L12Expanded);
        CComPtr<ILineData> line = LineOf<uint16_t>(c.units, c.length, c.compressed);
        std::vector<uint64_t> counts(4096, 0);
        ASSERT_EQ(analyzer->Do(line, counts.data()), S_OK);
        // Only the uniform line starts with a 0 unit and holds no pixel of value 1, so all four of
        // its pixels count at 4095. The other three cases have one such pixel and count three
        // there.
        const uint64_t ones = c.units[0] == 0 ? 0 : 1;
        EXPECT_EQ(counts[4095], 4 - ones);
        EXPECT_EQ(counts[1], ones);
    }
}

TEST(LineWorksHistogramCases, ColourAnalyserIndexesByTheLow24Bits)
{
    LineWorksScope scope;
    CComPtr<ITRCHistogramAnalyzer> analyzer;
    ASSERT_EQ(CoCreateInstance(CLSID_TRCHistogramAnalyzer, nullptr, CLSCTX_INPROC_SERVER, IID_ITRCHistogramAnalyzer,
                               reinterpret_cast<void**>(&analyzer)),
              S_OK);
    std::vector<unsigned int> counts(size_t(1) << 24, 0);
    // The counters are 32 bits wide. Two pixels map to this index, so the value goes from
    // 0xFFFFFFFF to 0 and then to 1.
    counts[0x123456] = 0xFFFFFFFFu;  // wraps
    // The top byte is ignored: 0x00123456 and 0xFF123456 share one counter, and 0x80FFFFFF falls
    // on the last one.
    CComPtr<ILineData> line = CompressedLine<uint32_t>({0x00123456, 0xFF123456, 0x80FFFFFF, 0x80FFFFFF});
    ASSERT_EQ(analyzer->Do(line, counts.data()), S_OK);
    EXPECT_EQ(counts[0x123456], 1u);
    EXPECT_EQ(counts[0xFFFFFF], 2u);
    // This analyser has no pixmap type to choose a form; it leaves the compressed line expanded.
    EXPECT_FALSE(SizesOf(line).compressed);
    // Exactly two counters are non-zero, so no pixel was counted at another index.
    EXPECT_EQ(std::count(counts.begin(), counts.end(), 0u), std::ptrdiff_t(counts.size() - 2));

    EXPECT_EQ(analyzer->Do(CompressedLine<uint8_t>({1, 2}), counts.data()), E_FAIL);
    EXPECT_EQ(ErrorOf(analyzer), LINEWORKS_E_LINEFORM);
    EXPECT_EQ(analyzer->Do(line, nullptr), E_FAIL);
    EXPECT_EQ(ErrorOf(analyzer), OMBRA_E_NULLPOINTER);
}

// As the image model container builds a 12-bit model's histogram: one analyser by CLSID, 4096
// zeroed counters, every line of one line data object.
TEST(LineWorksHistogramCases, ContainerBuildsAModelHistogram)
{
    LineWorksScope scope;
    constexpr int kLines = 100;
    CComPtr<IQueryLine> lines = MakeLineData<IQueryLine>(2, kLines);
    ASSERT_NE(lines.p, nullptr);
    CComPtr<IHistogramAnalyzer> analyzer = MakeOperation<IHistogramAnalyzer>(CLSID_HistogramAnalyzer,
                                                                             PixmapType_L12Compressed);
    std::vector<uint64_t> counts(4096, 0);
    std::vector<uint64_t> reference(4096, 0);
    uint64_t total = 0;
    // The local variable named lines does not hide the namespace here, because a name before :: is
    // looked up only among namespaces, types and templates.
    lines::LineRandom random(99);
    for (int i = 0; i < kLines; ++i) {
        // Adding 1 keeps every line at one pixel or more.
        const size_t length = 1 + random.Below(3000);
        const auto kind = lines::kAllLineContents[random.Below(4)];
        const std::vector<uint16_t> pixels = lines::MakeLineContent<uint16_t>(kind, length, 1000 + i);
        CComPtr<ILineData> line = LineAt(lines, i);
        // The pixels go in expanded and the line then compresses itself, so the analyser reads
        // units made by the line data object.
        Install<uint16_t>(line, pixels, uint32_t(pixels.size()), false);
        ASSERT_EQ(line->Compress(), S_OK);
        // There is no clamp here, unlike in ReferenceCounts, so this relies on the generated
        // 16-bit pixels staying below 4096.
        for (uint16_t p : pixels)
            ++reference[p];
        total += length;
        // The same counters are passed for all 100 lines without clearing, since the model's
        // histogram is the sum over its lines.
        ASSERT_EQ(analyzer->Do(line, counts.data()), S_OK);
    }
    EXPECT_EQ(counts, reference);
    uint64_t sum = 0;
    for (uint64_t c : counts)
        sum += c;
    // The counters must add up to the number of pixels in all the lines, so none was dropped or
    // counted twice.
    EXPECT_EQ(sum, total);
}

}  // namespace
