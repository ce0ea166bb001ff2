// The LUT appliers: tables from gradation graphs (rounding, the graph's last point, clamping and
// refusals), the compressed stretch mapped in its compressed form against the expanded mapping,
// the scratch line over changing lengths, stretches that leave the line, and the 32-bit index.
#include <gtest/gtest.h>

#include <numeric>

#include "Basic/APP/Modifier/lineworks/tests/LineWorksTestSupport.h"
#include "platform/com/TaskMem.h"
#include "testing/lines/LineContent.h"

using namespace lineworkstest;

namespace {

// Checks table mapping by doing it twice, once through the COM applier and once on a plain vector,
// and comparing the pixels. An applier is made for one pixmap type, which fixes the width of its
// table entries and the form it leaves a line in. Tables come from PrepareGraph, whose memory the
// caller frees with CoTaskMemFree, or from a vector of matching size. Refusals are checked by
// saving the line's units before the call, comparing them afterwards and reading the error from
// the applier. CheckLutToLut applies the same method to the classes that read one line and write
// another.
template <class T>
constexpr size_t kEntries = sizeof(T) == 1 ? 256 : 4096;

// The table made from the graph, or empty when PrepareGraph fails; the table is freed.
template <class T>
std::vector<T> TableFrom(ILutApplierLUT* applier, const std::vector<unsigned short>& graph, int maxValue)
{
    void* table = nullptr;
    // A refused graph gives an empty vector, so a caller that expects entries must check the size
    // before it indexes.
    if (applier->PrepareGraph(graph.data(), int(graph.size()), maxValue, &table) != S_OK)
        return {};
    const T* entries = static_cast<const T*>(table);
    // The copy reads exactly kEntries<T> elements, so T must match the applier's pixmap type:
    // uint8_t with 256 entries for lut8_, uint16_t with 4096 for lut12_. 16-bit pixels hold 12-bit
    // values here, which is why the table does not have 65536 entries.
    std::vector<T> out(entries, entries + kEntries<T>);
    CoTaskMemFree(table);
    return out;
}

// The identity graph: point i has the value i, so Ramp(4) is 0, 1, 2, 3. Any change in a table
// made from it comes from the scaling alone.
std::vector<unsigned short> Ramp(size_t points)
{
    std::vector<unsigned short> graph(points);
    std::iota(graph.begin(), graph.end(), 0);
    return graph;
}

// The scope is the first member, so it is built before the two appliers and destroyed after they
// are released.
class LineWorksLut : public ::testing::Test {
protected:
    LineWorksScope scope_;
    CComPtr<ILutApplierLUT> lut8_ = MakeOperation<ILutApplierLUT>(CLSID_LutApplierLUT, PixmapType_L08Expanded);
    CComPtr<ILutApplierLUT> lut12_ = MakeOperation<ILutApplierLUT>(CLSID_LutApplierLUT, PixmapType_L12Compressed);
};

TEST_F(LineWorksLut, GraphTables)
{
    ASSERT_NE(lut8_.p, nullptr);
    ASSERT_NE(lut12_.p, nullptr);
    // Entry v reads point v x 4096 / 256 and scales its value by 255 / 4095. Entry 1 reads point
    // 16 and gives 0.996, rounded to 1; entry 128 reads 2048 and gives 127.5, rounded to 128.
    // Entry 255 reads 4080, not the last point, and gives 254.07, so the table ends at 254.
    const std::vector<uint8_t> fromFine = TableFrom<uint8_t>(lut8_, Ramp(4096), 4095);
    ASSERT_EQ(fromFine.size(), 256u);
    EXPECT_EQ(fromFine[0], 0);
    EXPECT_EQ(fromFine[1], 1);
    EXPECT_EQ(fromFine[128], 128);
    EXPECT_EQ(fromFine[255], 254);

    std::vector<unsigned short> curve(256);
    for (size_t i = 0; i < curve.size(); ++i)
        curve[i] = (unsigned short)((i * 37 + 11) % 256);
    // With 256 points, 256 entries and a full scale of 255 both scalings are by one, so the table
    // must equal the curve. The factor 37 is odd, so the curve takes each value from 0 to 255 once
    // and a swapped or shifted entry shows.
    const std::vector<uint8_t> same = TableFrom<uint8_t>(lut8_, curve, 255);
    EXPECT_EQ(same, std::vector<uint8_t>(curve.begin(), curve.end()));

    // Here 16 entries share one point. Entry 8 lies at 8 / 16 = 0.5, which rounds up to point 1,
    // and 1 x 4095 / 255 = 16.06 gives 16.
    const std::vector<uint16_t> fromCoarse = TableFrom<uint16_t>(lut12_, Ramp(256), 255);
    ASSERT_EQ(fromCoarse.size(), 4096u);
    EXPECT_EQ(fromCoarse[8], 16);
    EXPECT_EQ(fromCoarse[4088], 4095);  // x = 255.5 reads the last point, not one past it
    EXPECT_EQ(fromCoarse[4095], 4095);

    // Half away from zero at both steps: x = 2.5 reads point 3; 255 x 255 / 510 = 127.5 is 128.
    std::vector<unsigned short> marked(640, 0);
    // 640 points over 256 entries put entry 1 at 640 / 256 = 2.5. Only point 3 is non-zero, so
    // rounding down to point 2 would give 0 instead of 200.
    marked[3] = 200;
    EXPECT_EQ(TableFrom<uint8_t>(lut8_, marked, 255)[1], 200);
    EXPECT_EQ(TableFrom<uint8_t>(lut8_, std::vector<unsigned short>(256, 255), 510)[0], 128);
    // A value above the full scale is held at the maximum, not wrapped.
    EXPECT_EQ(TableFrom<uint8_t>(lut8_, std::vector<unsigned short>(256, 600), 255)[7], 255);
    // 600 x 4095 / 255 is about 9635, which would come out as 1443 if it were merely cut to 12
    // bits.
    EXPECT_EQ(TableFrom<uint16_t>(lut12_, std::vector<unsigned short>(256, 600), 255)[7], 4095);
}

TEST_F(LineWorksLut, GraphRefusalsKeepTheOldTable)
{
    void* table = nullptr;
    const std::vector<unsigned short> graph = Ramp(256);
    ASSERT_EQ(lut8_->PrepareGraph(graph.data(), 256, 255, &table), S_OK);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(ErrorOf(lut8_), -1);  // success records nothing
    // Refused calls get the address of a variable that still holds a live table. It must keep this
    // pointer, or the caller would lose the only handle with which to free the table.
    void* const old = table;
    struct Case {
        const char* name;
        const unsigned short* graph;
        int size;
        int maxValue;
        int error;
    };
    // Each row breaks one argument and keeps the others valid, so the recorded error can be tied
    // to that argument.
    const Case cases[] = {
        {"size 0", graph.data(), 0, 255, OMBRA_E_INVALIDVALUE},
        {"size -1", graph.data(), -1, 255, OMBRA_E_INVALIDVALUE},
        {"full scale 0", graph.data(), 256, 0, OMBRA_E_INVALIDVALUE},
        {"null graph", nullptr, 256, 255, OMBRA_E_NULLPOINTER},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(lut8_->PrepareGraph(c.graph, c.size, c.maxValue, &table), E_FAIL);
        EXPECT_EQ(ErrorOf(lut8_), c.error);
        EXPECT_EQ(table, old);
    }
    EXPECT_EQ(lut8_->PrepareGraph(graph.data(), 256, 255, nullptr), E_FAIL);
    EXPECT_EQ(ErrorOf(lut8_), OMBRA_E_NULLPOINTER);
    // Handing the table back frees it (the sanitizer build holds the leak check).
    ASSERT_EQ(lut8_->PrepareGraph(graph.data(), 256, 255, &table), S_OK);
    // The call may have replaced the table, so from here on only the new pointer may be used or
    // freed, not the saved old one.
    ASSERT_NE(table, nullptr);
    CoTaskMemFree(table);
}

template <class T>
class LineWorksLutTyped : public ::testing::Test {
protected:
    LineWorksScope scope_;
};
using GreyTypes = ::testing::Types<uint8_t, uint16_t>;
TYPED_TEST_SUITE(LineWorksLutTyped, GreyTypes);

// Entries are drawn independently, so the table is not monotonic and different pixels can map to
// the same value. Neighbouring runs may then become equal, which gives the optimising mode
// something to merge.
template <class T>
std::vector<T> RandomTable(uint64_t seed)
{
    lines::LineRandom random(seed);
    std::vector<T> table(kEntries<T>);
    for (T& e : table)
        e = T(random.Below(kEntries<T>));
    return table;
}

// The expected result, worked out on plain pixels. The vector is taken by value, so the caller's
// pixels stay as they were, and positions outside start to start + count are returned unmapped. An
// index beyond the table reads its last entry: 0x1000 in a 4096-entry table reads entry 4095.
// Bytes cannot exceed their 256-entry table.
template <class T>
std::vector<T> MappedReference(std::vector<T> pixels, size_t start, size_t count, const std::vector<T>& table)
{
    for (size_t i = start; i < start + count; ++i)
        pixels[i] = table[std::min<size_t>(pixels[i], table.size() - 1)];
    return pixels;
}

TYPED_TEST(LineWorksLutTyped, CompressedStretchesEqualExpanded)
{
    using T = TypeParam;
    CComPtr<ILutApplierLUT> compressed = MakeOperation<ILutApplierLUT>(CLSID_LutApplierLUT, PixmapTypeFor<T>(true));
    CComPtr<ILutApplierLUT> expanded = MakeOperation<ILutApplierLUT>(CLSID_LutApplierLUT, PixmapTypeFor<T>(false));
    lines::LineRandom random(5);
    // Kept apart from the generator of the stretches, and raised for each line and each table, so
    // that no two of them share a seed.
    uint64_t seed = 10;
    for (lines::LineContent kind : lines::kAllLineContents) {
        for (int round = 0; round < 6; ++round) {
            const size_t length = 1 + random.Below(2000);
            // Round 0 a stretch to the end, round 1 the whole line (mapped in its own units).
            const size_t start = round == 1 ? 0 : random.Below(length);
            // From round 2 on the count may be anything from 0 to the rest of the line. For length
            // 10 and start 4 the bound is 7, so counts run from 0 to 6 and an empty stretch is
            // also covered.
            const size_t count = round <= 1 ? length - start : random.Below(length - start + 1);
            SCOPED_TRACE(testing::Message() << lines::LineContentName(kind) << " " << start << "+" << count << " of "
                                            << length);
            const std::vector<T> pixels = lines::MakeLineContent<T>(kind, length, seed++);
            const std::vector<T> table = RandomTable<T>(seed++);
            // One expected result serves both modes and both starting forms, since neither may
            // affect the pixels.
            const std::vector<T> expected = MappedReference(pixels, start, count, table);
            for (const _EOptimizeMode mode : {OptimizeMode_None, OptimizeMode_Complete}) {
                // Each applier on a line of each form.
                for (bool lineCompressed : {false, true}) {
                    // Do changes the line in place, so each applier gets its own copy of the same
                    // pixels.
                    CComPtr<ILineData> a = lineCompressed ? CompressedLine<T>(pixels) : ExpandedLine<T>(pixels);
                    CComPtr<ILineData> b = lineCompressed ? CompressedLine<T>(pixels) : ExpandedLine<T>(pixels);
                    ASSERT_EQ(compressed->Do(a, int(start), int(count), table.data(), mode), S_OK);
                    ASSERT_EQ(expanded->Do(b, int(start), int(count), table.data(), mode), S_OK);
                    EXPECT_EQ(PixelsOf<T>(a), expected);
                    EXPECT_EQ(PixelsOf<T>(b), expected);
                    // The applier's type decides the final form, whichever form the line came in:
                    // compressed here, expanded for the other line below.
                    EXPECT_TRUE(IsSoundCompressed<T>(a));
                    EXPECT_FALSE(SizesOf(b).compressed);
                }
            }
        }
    }
}

TYPED_TEST(LineWorksLutTyped, ScratchLineFollowsEveryLength)
{
    using T = TypeParam;
    CComPtr<ILutApplierLUT> applier = MakeOperation<ILutApplierLUT>(CLSID_LutApplierLUT, PixmapTypeFor<T>(true));
    const std::vector<T> table = RandomTable<T>(77);
    uint64_t seed = 3;
    // One applier takes all four lengths in turn. The drop from 185000 to 50 would show pixels or
    // sizes left over from the longer line, and the rise to 3000 a scratch line that was kept too
    // short.
    for (size_t length : {size_t(100), size_t(185000), size_t(50), size_t(3000)}) {
        SCOPED_TRACE(length);
        const std::vector<T> pixels = lines::MakeLineContent<T>(lines::LineContent::DesignLike, length, seed++);
        CComPtr<ILineData> line = CompressedLine<T>(pixels);
        // All but the first pixel: a whole line would not go through the scratch line.
        ASSERT_EQ(applier->Do(line, 1, int(length) - 1, table.data(), OptimizeMode_None), S_OK);
        EXPECT_EQ(PixelsOf<T>(line), MappedReference(pixels, 1, length - 1, table));
    }
}

TYPED_TEST(LineWorksLutTyped, OneColourLineMapsItsValue)
{
    using T = TypeParam;
    CComPtr<ILutApplierLUT> applier = MakeOperation<ILutApplierLUT>(CLSID_LutApplierLUT, PixmapTypeFor<T>(true));
    std::vector<T> table(kEntries<T>, 0);
    table[9] = 42;
    // A header of 0 followed by one value is a single run over the whole line, so these two units
    // stand for 500 pixels of 9.
    CComPtr<ILineData> line = LineOf<T>({0, 9}, 500, true);
    ASSERT_EQ(applier->Do(line, 0, 500, table.data(), OptimizeMode_Complete), S_OK);
    // The run is mapped through its one value and stays two units long; it is not spread out into
    // pixels.
    EXPECT_EQ(UnitsOf<T>(line), (std::vector<T>{0, 42}));
    // A part of it: the rest keeps its value.
    ASSERT_EQ(applier->Do(line, 100, 10, table.data(), OptimizeMode_Complete), S_OK);
    // After the first call the pixels are 42, and table[42] is 0. The second call therefore turns
    // positions 100 to 109 to 0 and has to split the single run.
    std::vector<T> expected(500, 42);
    std::fill(expected.begin() + 100, expected.begin() + 110, T(0));
    EXPECT_EQ(PixelsOf<T>(line), expected);
}

TYPED_TEST(LineWorksLutTyped, RefusalsLeaveTheLine)
{
    using T = TypeParam;
    const std::vector<T> table(kEntries<T>, 1);
    const std::vector<T> pixels{1, 2, 3, 4, 5};
    struct Case {
        const char* name;
        int start;
        int count;
        bool nullTable;
        int error;
    };
    // The first row asks for pixels 3 to 5 of a line whose last position is 4. The null table
    // comes with a valid stretch, so that the range check cannot answer first.
    const Case cases[] = {
        {"past the end", 3, 3, false, OMBRA_E_INDEX},
        {"negative start", -1, 2, false, OMBRA_E_INDEX},
        {"negative count", 0, -1, false, OMBRA_E_INDEX},
        {"null table", 0, 5, true, OMBRA_E_NULLPOINTER},
    };
    for (bool compressed : {false, true}) {
        CComPtr<ILutApplierLUT> applier = MakeOperation<ILutApplierLUT>(CLSID_LutApplierLUT,
                                                                        PixmapTypeFor<T>(compressed));
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << (compressed ? " compressed" : " expanded"));
            // The line in the other form, so that any change of form shows.
            CComPtr<ILineData> line = compressed ? ExpandedLine<T>(pixels) : CompressedLine<T>(pixels);
            const std::vector<T> units = UnitsOf<T>(line);
            EXPECT_EQ(applier->Do(line, c.start, c.count, c.nullTable ? nullptr : table.data(), OptimizeMode_None),
                      E_FAIL);
            EXPECT_EQ(ErrorOf(applier), c.error);
            // Units are compared rather than pixels, since a line that was expanded and compressed
            // again could have equal pixels in different units.
            EXPECT_EQ(UnitsOf<T>(line), units);
            EXPECT_EQ(SizesOf(line).compressed, !compressed);
        }
        using Other = std::conditional_t<sizeof(T) == 1, uint16_t, uint8_t>;
        // The element width is checked too: a 16-bit line for the 8-bit applier, and the reverse.
        CComPtr<ILineData> other = ExpandedLine<Other>({1, 2});
        EXPECT_EQ(applier->Do(other, 0, 2, table.data(), OptimizeMode_None), E_FAIL);
        EXPECT_EQ(ErrorOf(applier), LINEWORKS_E_LINEFORM);
        // No pixels: only the form changes.
        CComPtr<ILineData> line = compressed ? ExpandedLine<T>(pixels) : CompressedLine<T>(pixels);
        // Start 5 is one past the last pixel and is accepted because the count is 0.
        EXPECT_EQ(applier->Do(line, 5, 0, table.data(), OptimizeMode_None), S_OK);
        EXPECT_EQ(PixelsOf<T>(line), pixels);
        EXPECT_EQ(SizesOf(line).compressed, compressed);
    }
}

TEST_F(LineWorksLut, TwelveBitValuesBeyondTheTableMapThroughTheLast)
{
    // The other entries are 0, so cutting the value instead of holding it at the last entry would
    // show: 0x1000 cut to 12 bits is 0 and would map to 0, not 77.
    std::vector<uint16_t> table(4096, 0);
    table[4095] = 77;
    table[1] = 11;
    for (bool compressed : {false, true}) {
        SCOPED_TRACE(compressed);
        CComPtr<ILutApplierLUT> applier = MakeOperation<ILutApplierLUT>(
            CLSID_LutApplierLUT, compressed ? PixmapType_L12Compressed : PixmapType_L12Expanded);
        CComPtr<ILineData> line = LineOf<uint16_t>({0x1000, 1, 0xFFFF}, 3, false);
        ASSERT_EQ(applier->Do(line, 0, 3, table.data(), OptimizeMode_None), S_OK);
        EXPECT_EQ(PixelsOf<uint16_t>(line), (std::vector<uint16_t>{77, 11, 77}));
    }
}

// Both 32-bit-index classes behave alike.
template <class Itf>
void CheckLutToLut(REFCLSID clsid)
{
    CComPtr<Itf> compressed = MakeOperation<Itf>(clsid, PixmapType_L08Compressed);
    ASSERT_NE(compressed.p, nullptr);
    // One entry for each value of the low 24 bits of a source pixel. The entry width follows the
    // destination, so this table serves 16-bit lines and table8 further down serves 8-bit ones.
    std::vector<uint16_t> table(size_t(1) << 24);
    for (size_t v = 0; v < table.size(); ++v)
        table[v] = uint16_t(v * 7 % 4096);
    CComPtr<ILineData> src = CompressedLine<uint32_t>({0xFF000005, 3, 3, 0x00FFFFFF});
    CComPtr<ILineData> dst8 = CompressedLine<uint8_t>({9, 9, 9, 9});
    const std::vector<uint32_t> srcUnits = UnitsOf<uint32_t>(src);
    const std::vector<uint8_t> dstUnits = UnitsOf<uint8_t>(dst8);
    // A compressed destination type is answered with E_NOTIMPL itself, not with E_FAIL and a
    // recorded error, and neither line is touched.
    EXPECT_EQ(compressed->Do(src, 0, dst8, 0, 4, table.data(), OptimizeMode_None), E_NOTIMPL);
    EXPECT_EQ(ErrorOf(compressed), -1);
    EXPECT_EQ(UnitsOf<uint32_t>(src), srcUnits);
    EXPECT_EQ(UnitsOf<uint8_t>(dst8), dstUnits);

    CComPtr<Itf> wide = MakeOperation<Itf>(clsid, PixmapType_L12Expanded);
    CComPtr<ILineData> dst = CompressedLine<uint16_t>({1, 1, 1, 1, 1, 1});
    ASSERT_EQ(wide->Do(src, 1, dst, 2, 3, table.data(), OptimizeMode_Complete), S_OK);
    // Source pixels 1 to 3 land on destination positions 2 to 4: 3 x 7 = 21 twice, then 0xFFFFFF x
    // 7 mod 4096 = 4089. The positions around them keep their 1.
    EXPECT_EQ(PixelsOf<uint16_t>(dst), (std::vector<uint16_t>{1, 1, 21, 21, uint16_t(0xFFFFFF * 7 % 4096), 1}));
    // Both lines end up expanded, even the source, whose pixels are only read. The calls below
    // therefore start from an expanded source.
    EXPECT_FALSE(SizesOf(src).compressed);
    EXPECT_FALSE(SizesOf(dst).compressed);
    // The alpha byte does not take part in the index.
    ASSERT_EQ(wide->Do(src, 0, dst, 0, 1, table.data(), OptimizeMode_None), S_OK);
    // The pixel is 0xFF000005; its low 24 bits are 5, and 5 x 7 = 35.
    EXPECT_EQ(PixelsOf<uint16_t>(dst)[0], 35);

    std::vector<uint8_t> table8(size_t(1) << 24, 0);
    table8[5] = 200;
    CComPtr<Itf> narrow = MakeOperation<Itf>(clsid, PixmapType_L08Expanded);
    CComPtr<ILineData> dst2 = ExpandedLine<uint8_t>({0, 0});
    ASSERT_EQ(narrow->Do(src, 0, dst2, 1, 1, table8.data(), OptimizeMode_None), S_OK);
    EXPECT_EQ(PixelsOf<uint8_t>(dst2), (std::vector<uint8_t>{0, 200}));

    // Stretches past either line, lines of the wrong width: refused before any change.
    CComPtr<ILineData> fresh = CompressedLine<uint32_t>({1, 2, 3});
    const std::vector<uint32_t> freshUnits = UnitsOf<uint32_t>(fresh);
    struct Case {
        const char* name;
        // Raw pointers without a reference of their own; the CComPtr variables outside the table
        // keep the lines alive through the loop.
        ILineData* src;
        int srcStart;
        ILineData* dst;
        int dstStart;
        int count;
        int error;
    };
    CComPtr<ILineData> target = CompressedLine<uint16_t>({4, 4});
    CComPtr<ILineData> narrowTarget = ExpandedLine<uint8_t>({4, 4});
    const Case cases[] = {
        {"source end", fresh, 2, target, 0, 2, OMBRA_E_INDEX},
        {"destination end", fresh, 0, target, 1, 2, OMBRA_E_INDEX},
        {"negative", fresh, -1, target, 0, 1, OMBRA_E_INDEX},
        {"grey source", target, 0, target, 0, 1, LINEWORKS_E_LINEFORM},
        {"narrow destination", fresh, 0, narrowTarget, 0, 1, LINEWORKS_E_LINEFORM},
        {"null line", fresh, 0, nullptr, 0, 1, OMBRA_E_EXCEPTION},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(wide->Do(c.src, c.srcStart, c.dst, c.dstStart, c.count, table.data(), OptimizeMode_None), E_FAIL);
        EXPECT_EQ(ErrorOf(wide), c.error);
        EXPECT_EQ(UnitsOf<uint32_t>(fresh), freshUnits);
        // A successful call expands both lines, so lines that are still compressed show that the
        // refusal came before any conversion.
        EXPECT_TRUE(SizesOf(fresh).compressed);
        EXPECT_TRUE(SizesOf(target).compressed);
    }
}

TEST_F(LineWorksLut, LutToLut)
{
    CheckLutToLut<ILutApplierLUTToLUT>(CLSID_LutApplierLUTToLUT);
}

TEST_F(LineWorksLut, TrcToLut)
{
    CheckLutToLut<ILutApplierTrcToLUT>(CLSID_LutApplierTrcToLUT);
}

// As the importers call it: whole 8-bit lines through a graph's table, optimised completely.
TEST_F(LineWorksLut, ImporterMapsWholeLines)
{
    CComPtr<ILutApplierLUT> applier = MakeOperation<ILutApplierLUT>(CLSID_LutApplierLUT, PixmapType_L08Compressed);
    std::vector<unsigned short> graph(4096);
    // A falling graph: entry 0 becomes 255, and entry 255 reads point 4080 with the value 15,
    // which scales to 0.93 and gives 1.
    for (size_t i = 0; i < graph.size(); ++i)
        graph[i] = (unsigned short)(4095 - i);
    void* table = nullptr;
    ASSERT_EQ(applier->PrepareGraph(graph.data(), 4096, 4095, &table), S_OK);
    const auto* entries = static_cast<const uint8_t*>(table);
    // The reference mapping needs a vector, while Do gets the allocated table itself, as a caller
    // of PrepareGraph would pass it.
    const std::vector<uint8_t> tableCopy(entries, entries + 256);
    uint64_t seed = 40;
    for (lines::LineContent kind : lines::kAllLineContents) {
        SCOPED_TRACE(lines::LineContentName(kind));
        const std::vector<uint8_t> pixels = lines::MakeLineContent<uint8_t>(kind, 4000, seed++);
        CComPtr<ILineData> line = CompressedLine<uint8_t>(pixels);
        ASSERT_EQ(applier->Do(line, 0, 4000, table, OptimizeMode_Complete), S_OK);
        EXPECT_EQ(PixelsOf<uint8_t>(line), MappedReference(pixels, 0, 4000, tableCopy));
        EXPECT_TRUE(PassesCheck(line));
    }
    // Freed only after the last Do, since each call in the loop reads the table.
    CoTaskMemFree(table);
}

}  // namespace
