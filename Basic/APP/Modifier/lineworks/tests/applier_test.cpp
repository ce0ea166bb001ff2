// The line applier's pixels against MathKit's kernels called directly pixel by pixel on flat
// copies of the same lines (all eight operations, all three widths, both modes), fixed values of
// each operation, the storage forms it leaves, and its refusals.
#include <gtest/gtest.h>

#include <vector>

#include "Basic/APP/MathKit/MathKitKernels.h"
#include "Basic/APP/Modifier/lineworks/tests/LineWorksTestSupport.h"
#include "testing/lines/LineContent.h"

using namespace lineworkstest;

namespace {

// Runs the line applier through its COM interface and checks the pixels, the storage forms and the
// error codes it leaves. Apply maps an Op to the applier's method and DirectPixel maps the same Op
// to a MathKit call, so one value drives both sides of a comparison. ExpectPixelsOfMathKit joins
// the two over random runs, and OnePixel serves the hand-worked values. The later tests cover form
// changes and refusals, and compare lines before and after a call. The fixture's scope has to be
// alive while appliers are created, since they are made by CLSID.
enum class Op { Blend, BlendDensity, BlendDensityFlat, Lighter, Darker, TwoLevel, Rubber, AlphaRubber };
// The loops over operations walk this list, so a new Op also has to be added here, in Apply and in
// DirectPixel; an entry left out is silently not tested.
const Op kOps[] = {Op::Blend, Op::BlendDensity, Op::BlendDensityFlat, Op::Lighter,
                   Op::Darker, Op::TwoLevel, Op::Rubber, Op::AlphaRubber};

// Gives the eight methods one shape so that a loop can choose the operation by value. The HRESULT
// comes back untouched, because some callers expect E_FAIL.
HRESULT Apply(ILineApplier* applier, Op op, ILineData* src, int srcStart, ILineData* dst, int dstStart, int pixels,
              const _LineApplyData* record)
{
    switch (op) {
    case Op::Blend: return applier->DoBlend(src, srcStart, dst, dstStart, pixels, record);
    case Op::BlendDensity: return applier->DoBlendDensity(src, srcStart, dst, dstStart, pixels, record);
    case Op::BlendDensityFlat: return applier->DoBlendDensityFlat(src, srcStart, dst, dstStart, pixels, record);
    case Op::Lighter: return applier->DoLighter(src, srcStart, dst, dstStart, pixels, record);
    case Op::Darker: return applier->DoDarker(src, srcStart, dst, dstStart, pixels, record);
    case Op::TwoLevel: return applier->Do2Level(src, srcStart, dst, dstStart, pixels, record);
    case Op::Rubber: return applier->DoRubber(src, srcStart, dst, dstStart, pixels, record);
    case Op::AlphaRubber: return applier->DoAlphaRubber(src, srcStart, dst, dstStart, pixels, record);
    }
    // Reached only for a value outside the enum. E_UNEXPECTED equals neither S_OK nor E_FAIL, so
    // the assertions on the result fail.
    return E_UNEXPECTED;
}

// Tells callers which source line to build: Blend and TwoLevel read pixels of the destination's
// own width, the other six read an 8-bit mask. A source of the wrong width is refused with
// LINEWORKS_E_LINEFORM.
bool TakesPixels(Op op)
{
    return op == Op::Blend || op == Op::TwoLevel;
}

// MathKit on one pixel: destination pixel d of the D-pixel buffer with source (or mask) pixel s of
// the S-pixel one, as a 1 x 1 rectangle.
template <class T>
void DirectPixel(Op op, const T* src, const uint8_t* mask, uint32_t S, uint32_t s, T* dst, uint32_t D, uint32_t d,
                 const _LineApplyData& r)
{
    // Order is lights, mid tones, darks. The mid-tone switch has no field of its own: it is on
    // when the opacity is not 0, so opacity 190 gives true and 0 gives false.
    const bool ranges[3] = {r.byLights != 0, r.byOpacity != 0, r.byDarks != 0};
    const uint8_t op8 = r.byOpacity;
    // The branch has to be chosen at compile time: each one passes T pointers to kernels of a
    // single width, and the other two would not compile for that T.
    if constexpr (sizeof(T) == 1) {
        switch (op) {
        // After the destination geometry come opacity, 1 for everywhere, false for two-level, the
        // 1 x 1 size and the exact flag. The null is the alpha buffer, which a line does not have.
        case Op::Blend: AlphaBlendL08ToL08(src, nullptr, S, 1, s, 0, dst, D, 1, d, 0, op8, 1, false, 1, 1, true); break;
        case Op::BlendDensity:
            // The cast keeps the low byte of the value, as the applier must: 0x1234 becomes 0x34.
            AlphaBlendDensityToL08(uint8_t(r.uiValue), mask, S, 1, s, 0, dst, D, 1, d, 0, op8, 1, 1, true);
            break;
        case Op::BlendDensityFlat:
            // The grey flat kernel takes no opacity, so the two trailing ones are the width and
            // height.
            AlphaBlendDensityToL08Flat(uint8_t(r.uiValue), mask, S, 1, s, 0, dst, D, 1, d, 0, 1, 1);
            break;
        case Op::Lighter: LighterL08WithAlpha(mask, S, 1, s, 0, dst, D, 1, d, 0, op8, 1, 1, ranges); break;
        case Op::Darker: DarkerL08WithAlpha(mask, S, 1, s, 0, dst, D, 1, d, 0, op8, 1, 1, ranges); break;
        case Op::TwoLevel: ConvertL08To2LevelL08(src, S, 1, s, 0, dst, D, 1, d, 0, 1, 1); break;
        case Op::Rubber:
        // A density line has no alpha channel, so both rubbers are the same blend toward density
        // 0.
        case Op::AlphaRubber: AlphaBlendDensityToL08(0, mask, S, 1, s, 0, dst, D, 1, d, 0, op8, 1, 1, true); break;
        }
    } else if constexpr (sizeof(T) == 2) {
        switch (op) {
        case Op::Blend: AlphaBlendL12ToL12(src, nullptr, S, 1, s, 0, dst, D, 1, d, 0, op8, 1, false, 1, 1, true); break;
        case Op::BlendDensity:
            // The cast cuts to 16 bits, not to 12; the random test masks its value to 0xFFF before
            // it gets here.
            AlphaBlendDensityToL12(uint16_t(r.uiValue), mask, S, 1, s, 0, dst, D, 1, d, 0, op8, 1, 1, true);
            break;
        case Op::BlendDensityFlat:
            AlphaBlendDensityToL12Flat(uint16_t(r.uiValue), mask, S, 1, s, 0, dst, D, 1, d, 0, 1, 1);
            break;
        case Op::Lighter: LighterL12WithAlpha(mask, S, 1, s, 0, dst, D, 1, d, 0, op8, 1, 1, ranges); break;
        case Op::Darker: DarkerL12WithAlpha(mask, S, 1, s, 0, dst, D, 1, d, 0, op8, 1, 1, ranges); break;
        case Op::TwoLevel: ConvertL12To2LevelL12(src, S, 1, s, 0, dst, D, 1, d, 0, 1, 1); break;
        case Op::Rubber:
        case Op::AlphaRubber: AlphaBlendDensityToL12(0, mask, S, 1, s, 0, dst, D, 1, d, 0, op8, 1, 1, true); break;
        }
    } else {
        switch (op) {
        case Op::Blend: AlphaBlendTRCToTRC(src, S, 1, s, 0, dst, D, 1, d, 0, op8, 1, 1, true); break;
        case Op::BlendDensity:
            AlphaBlendColorToTRC(r.uiValue, mask, S, 1, s, 0, dst, D, 1, d, 0, op8, 1, 1, true);
            break;
        case Op::BlendDensityFlat:
            // Unlike the grey flat kernels, the colour one takes the opacity and the exact flag.
            AlphaBlendColorToTRCFlat(r.uiValue, mask, S, 1, s, 0, dst, D, 1, d, 0, op8, 1, 1, true);
            break;
        case Op::Lighter: LighterTRCWithAlpha(mask, S, 1, s, 0, dst, D, 1, d, 0, op8, 1, 1, ranges); break;
        case Op::Darker: DarkerTRCWithAlpha(mask, S, 1, s, 0, dst, D, 1, d, 0, op8, 1, 1, ranges); break;
        // Colour has no two-level operation. The random test skips this pair, and
        // RefusalsBeforeAnyChange checks that the applier refuses it.
        case Op::TwoLevel: break;
        case Op::Rubber:
            // Blends toward white while the destination keeps its alpha: at full mask and opacity
            // 0x80102030 becomes 0x80FFFFFF.
            AlphaBlendColorToTRC(0xFFFFFFFFu, mask, S, 1, s, 0, dst, D, 1, d, 0, op8, 1, 1, true);
            break;
        // Moves only the alpha byte toward 0 and leaves the colour: at full mask and opacity
        // 0x80102030 becomes 0x00102030.
        case Op::AlphaRubber: AlphaBlendAlphaToTRC(0, mask, S, 1, s, 0, dst, D, 1, d, 0, op8, 1, 1, true); break;
        }
    }
}

// Brings a start of either sign into 0..m-1; m must not be 0.
int64_t Mod(int64_t a, int64_t m)
{
    // In C++ the remainder takes the sign of the dividend, hence the added m. For a = -1 and m =
    // 701: -1, then 700, then 700. For a = 705: 4, then 705, then 4.
    return ((a % m) + m) % m;
}

class LineWorksApplier : public ::testing::Test {
protected:
    // A member, so it outlives the smart pointers local to a test body, and the objects are
    // released while the apartment still exists.
    LineWorksScope scope_;
};

// Builds the same pixels in either storage form, so a test can vary the form without changing the
// expected result.
template <class T>
CComPtr<ILineData> LineIn(const std::vector<T>& pixels, bool compressed)
{
    return compressed ? CompressedLine<T>(pixels) : ExpandedLine<T>(pixels);
}

// For each applier mode and operation, runs the applier on lines of random content and form, then
// rebuilds the result from flat vectors with one DirectPixel call per pixel. The two must agree
// exactly.
template <class T>
void ExpectPixelsOfMathKit()
{
    // The lengths differ so that source and destination wrap at different places within one run.
    constexpr uint32_t S = 701;
    constexpr uint32_t D = 1000;
    // Each width gets its own fixed seed: 1005, 2005 and 4005 for one, two and four bytes.
    lines::LineRandom random(sizeof(T) * 1000 + 5);
    struct Run {
        int srcStart, dstStart, pixels;
    };
    for (bool compressed : {false, true}) {
        // The flag sets the form the applier leaves its destination in. It says nothing about the
        // form of the lines passed in, which is drawn separately below.
        CComPtr<ILineApplier> applier = MakeOperation<ILineApplier>(CLSID_LineApplier, PixmapTypeFor<T>(compressed));
        ASSERT_NE(applier.p, nullptr);
        for (Op op : kOps) {
            // Do2Level is refused for colour with OMBRA_E_NOTIMPL, so there are no pixels to
            // compare.
            if (sizeof(T) == 4 && op == Op::TwoLevel)
                continue;
            // The first run asks for more pixels than the destination has and wraps both lines:
            // the source starts at its last pixel, 700, and the destination five pixels before its
            // end. The second wraps neither line. The third draws starts from -1500 to 1499 and a
            // count below 1500, 0 included.
            const Run runs[] = {{-1, 995, 2500},
                                {3, 10, 50},
                                {int(random.Below(3000)) - 1500, int(random.Below(3000)) - 1500, int(random.Below(1500))}};
            for (const Run& run : runs) {
                SCOPED_TRACE(testing::Message() << sizeof(T) * 8 << " bits, " << (compressed ? "compressed" : "expanded")
                                                << ", op " << int(op) << ", run " << run.srcStart << "/"
                                                << run.dstStart << "/" << run.pixels);
                // One draw seeds all three contents; the offsets 1 and 2 keep mask and target from
                // repeating the source's seed.
                const uint64_t seed = random.Next();
                const std::vector<T> source = lines::MakeLineContent<T>(lines::LineContent::DesignLike, S, seed);
                const std::vector<uint8_t> mask = lines::MakeLineContent<uint8_t>(lines::LineContent::Raw, S, seed + 1);
                const std::vector<T> target = lines::MakeLineContent<T>(lines::LineContent::Raw, D, seed + 2);
                _LineApplyData record{};
                record.byLights = uint8_t(random.Below(2));
                // Full opacity is forced in about a quarter of the runs, because a plain draw from
                // 0 to 255 would seldom hit the case where a blend copies.
                record.byOpacity = uint8_t(random.Below(4) == 0 ? 255 : random.Below(256));
                record.byDarks = uint8_t(random.Below(2));
                record.uiValue = uint32_t(random.Next());
                // Pixels of 16-bit lines hold 12-bit densities, at most 4095, so the blend value
                // is kept in that range too.
                if (sizeof(T) == 2)
                    record.uiValue &= 0xFFF;
                // The form is drawn apart from the applier's mode, so both modes meet compressed
                // and expanded sources, and likewise destinations in the next statement.
                CComPtr<ILineData> src =
                    TakesPixels(op) ? LineIn<T>(source, random.Below(2) == 1) : LineIn<uint8_t>(mask, random.Below(2) == 1);
                CComPtr<ILineData> dst = LineIn<T>(target, random.Below(2) == 1);
                ASSERT_EQ(Apply(applier, op, src, run.srcStart, dst, run.dstStart, run.pixels, &record), S_OK);

                std::vector<T> expected = target;
                // The applier does at most one lap of the destination: 2500 pixels asked on a line
                // of 1000 gives 1000. In the first run k = 0 pairs source 700 with destination
                // 995, and k = 5 pairs source 4 with destination 0.
                for (int64_t k = 0; k < std::min<int64_t>(run.pixels, D); ++k)
                    DirectPixel<T>(op, source.data(), mask.data(), S, uint32_t(Mod(run.srcStart + k, S)),
                                   expected.data(), D, uint32_t(Mod(run.dstStart + k, D)), record);
                ASSERT_EQ(PixelsOf<T>(dst), expected);
                if (compressed) {
                    // Equal pixels do not prove sound storage, so the segments of the packed
                    // result are checked as well.
                    EXPECT_TRUE(IsSoundCompressed<T>(dst));
                }
            }
        }
    }
}

TEST_F(LineWorksApplier, PixelsAreMathKitsOnEveryWidth)
{
    // An ASSERT inside the helper leaves only that helper, so a failure at one width still lets
    // the next widths run.
    ExpectPixelsOfMathKit<uint8_t>();
    ExpectPixelsOfMathKit<uint16_t>();
    ExpectPixelsOfMathKit<uint32_t>();
}

// One operation on a destination of one pixel with a source of one pixel.
template <class T>
T OnePixel(int32_t type, Op op, uint32_t source, T target, uint8_t opacity, uint32_t value = 0, uint8_t lights = 0,
           uint8_t darks = 0)
{
    // The type must match T, since the applier refuses 16-bit work on a line of another width.
    CComPtr<ILineApplier> applier = MakeOperation<ILineApplier>(CLSID_LineApplier, type);
    // The source number is cut to T for operations that read pixels and to a byte for those that
    // read a mask.
    CComPtr<ILineData> src = TakesPixels(op) ? ExpandedLine<T>({T(source)}) : ExpandedLine<uint8_t>({uint8_t(source)});
    CComPtr<ILineData> dst = ExpandedLine<T>({target});
    _LineApplyData record{};
    record.byOpacity = opacity;
    record.byLights = lights;
    record.byDarks = darks;
    record.uiValue = value;
    // An EXPECT, because the ASSERT macros need a function returning void and this one returns the
    // pixel.
    EXPECT_EQ(Apply(applier, op, src, 0, dst, 0, 1, &record), S_OK);
    return PixelsOf<T>(dst).at(0);
}

TEST_F(LineWorksApplier, FixedValues)
{
    constexpr int32_t k8 = PixmapType_L08Expanded;
    constexpr int32_t k16 = PixmapType_L12Expanded;
    constexpr int32_t k32 = PixmapType_TrCExpanded;
    // DoBlend: 200 + trunc((0 - 200) * 128 / 255); full opacity copies, none keeps.
    EXPECT_EQ(OnePixel<uint8_t>(k8, Op::Blend, 0, 200, 128), 100);
    // Full opacity: 200 + (37 - 200) * 255 / 255 = 37, so nothing of the old pixel remains.
    EXPECT_EQ(OnePixel<uint8_t>(k8, Op::Blend, 37, 200, 255), 37);
    EXPECT_EQ(OnePixel<uint8_t>(k8, Op::Blend, 37, 200, 0), 200);
    EXPECT_EQ(OnePixel<uint16_t>(k16, Op::Blend, 4000, 9, 255), 4000);
    // Only the colour is copied: the source's alpha 0xFF is ignored and the destination keeps
    // 0x80.
    EXPECT_EQ(OnePixel<uint32_t>(k32, Op::Blend, 0xFF123456u, 0x80ABCDEFu, 255), 0x80123456u);

    // Mask 255 at full opacity sets the value, on 16-bit lines as on 8-bit ones; the value is cut
    // to the unit.
    EXPECT_EQ(OnePixel<uint8_t>(k8, Op::BlendDensity, 255, 10, 255, 0x1234), 0x34);
    // 0xF0ABC does not fit in 16 bits; the cut drops the leading F and leaves 0x0ABC.
    EXPECT_EQ(OnePixel<uint16_t>(k16, Op::BlendDensity, 255, 10, 255, 0xF0ABC), 0x0ABC);
    // Mask 0 keeps the old pixel even at full opacity.
    EXPECT_EQ(OnePixel<uint16_t>(k16, Op::BlendDensity, 0, 10, 255, 0x0ABC), 10);

    // Flat: grey lines ignore the opacity; colour lines blend at full opacity where m = 1.
    EXPECT_EQ(OnePixel<uint8_t>(k8, Op::BlendDensityFlat, 3, 10, 0, 77), 77);
    // Opacity 255 does not help where the mask is 0. With the mask at 3 above and at 1 below the
    // value is set in full, so a grey flat mask acts as a switch and not as a strength.
    EXPECT_EQ(OnePixel<uint8_t>(k8, Op::BlendDensityFlat, 0, 10, 255, 77), 10);
    EXPECT_EQ(OnePixel<uint16_t>(k16, Op::BlendDensityFlat, 1, 10, 0, 4000), 4000);
    // Mask 1 already gives the full colour A0B0C0, while the destination's alpha 0x40 stays.
    EXPECT_EQ(OnePixel<uint32_t>(k32, Op::BlendDensityFlat, 1, 0x40000000u, 255, 0x00A0B0C0u), 0x40A0B0C0u);
    EXPECT_EQ(OnePixel<uint32_t>(k32, Op::BlendDensityFlat, 0, 0x40000000u, 255, 0x00A0B0C0u), 0x40000000u);

    // Colour rubbers: toward white keeping alpha, or only alpha toward 0.
    EXPECT_EQ(OnePixel<uint32_t>(k32, Op::Rubber, 255, 0x80102030u, 255), 0x80FFFFFFu);
    EXPECT_EQ(OnePixel<uint32_t>(k32, Op::AlphaRubber, 255, 0x80102030u, 255), 0x00102030u);

    // Darker keeps 8-bit 0; lighter and darker at opacity 0 change nothing.
    EXPECT_EQ(OnePixel<uint8_t>(k8, Op::Darker, 255, 0, 255, 0, 1, 1), 0);
    // Only the direction is checked: on a density line darker means a larger number.
    EXPECT_GT(OnePixel<uint8_t>(k8, Op::Darker, 255, 100, 255, 0, 1, 1), 100);
    // Lights and darks are switched on here, so the unchanged pixel is due to the opacity of 0
    // alone.
    for (Op op : {Op::Lighter, Op::Darker}) {
        EXPECT_EQ(OnePixel<uint8_t>(k8, op, 255, 100, 0, 0, 1, 1), 100);
        EXPECT_EQ(OnePixel<uint16_t>(k16, op, 255, 2000, 0, 0, 1, 1), 2000);
        EXPECT_EQ(OnePixel<uint32_t>(k32, op, 255, 0xFF405060u, 0, 0, 1, 1), 0xFF405060u);
    }

    // Two levels.
    EXPECT_EQ(OnePixel<uint8_t>(k8, Op::TwoLevel, 1, 50, 0), 255);
    // The top level is the 12-bit maximum 4095, not 65535. The record's opacity is 0 in these
    // calls and has no effect, as Do2Level does not read it.
    EXPECT_EQ(OnePixel<uint16_t>(k16, Op::TwoLevel, 1, 50, 0), 4095);
    EXPECT_EQ(OnePixel<uint16_t>(k16, Op::TwoLevel, 0, 50, 0), 0);
}

TEST_F(LineWorksApplier, RubbersAgreeOnDensityLines)
{
    // One type of each width and each mode, so two passes cover 8-bit packing and 16-bit expanded
    // output.
    for (int32_t type : {PixmapType_L08Compressed, PixmapType_L12Expanded}) {
        SCOPED_TRACE(type);
        CComPtr<ILineApplier> applier = MakeOperation<ILineApplier>(CLSID_LineApplier, type);
        const bool eight = type == PixmapType_L08Compressed;
        // The mask is shorter than the destination and the run of 600 is longer than both, so the
        // mask wraps and the run is capped at 500 pixels.
        CComPtr<ILineData> mask = ExpandedLine<uint8_t>(lines::MakeLineContent<uint8_t>(lines::LineContent::Raw, 300, 4));
        _LineApplyData record{};
        record.byOpacity = 190;
        if (eight) {
            const std::vector<uint8_t> pixels = lines::MakeLineContent<uint8_t>(lines::LineContent::Raw, 500, 5);
            // Two lines from the same pixels, one for each rubber, since the operations change
            // their destination in place.
            CComPtr<ILineData> a = ExpandedLine<uint8_t>(pixels);
            CComPtr<ILineData> b = ExpandedLine<uint8_t>(pixels);
            ASSERT_EQ(applier->DoRubber(mask, 7, a, -3, 600, &record), S_OK);
            ASSERT_EQ(applier->DoAlphaRubber(mask, 7, b, -3, 600, &record), S_OK);
            EXPECT_EQ(PixelsOf<uint8_t>(a), PixelsOf<uint8_t>(b));
            // Without this check two rubbers that did nothing would also agree.
            EXPECT_NE(PixelsOf<uint8_t>(a), pixels);
        } else {
            const std::vector<uint16_t> pixels = lines::MakeLineContent<uint16_t>(lines::LineContent::Raw, 500, 5);
            CComPtr<ILineData> a = ExpandedLine<uint16_t>(pixels);
            CComPtr<ILineData> b = ExpandedLine<uint16_t>(pixels);
            ASSERT_EQ(applier->DoRubber(mask, 7, a, -3, 600, &record), S_OK);
            ASSERT_EQ(applier->DoAlphaRubber(mask, 7, b, -3, 600, &record), S_OK);
            EXPECT_EQ(PixelsOf<uint16_t>(a), PixelsOf<uint16_t>(b));
            EXPECT_NE(PixelsOf<uint16_t>(a), pixels);
        }
    }
}

// ---- Forms and refusals ----------------------------------------------------------------------

TEST_F(LineWorksApplier, FormsOfBothModes)
{
    const std::vector<uint8_t> pixels(40, 9);
    _LineApplyData record{};
    record.byOpacity = 255;
    // 0 and negative counts do no pixels but must still succeed and still bring the lines into the
    // mode's form.
    for (int count : {5, 0, -3}) {
        SCOPED_TRACE(count);
        CComPtr<ILineApplier> packing = MakeOperation<ILineApplier>(CLSID_LineApplier, PixmapType_L08Compressed);
        CComPtr<ILineApplier> flat = MakeOperation<ILineApplier>(CLSID_LineApplier, PixmapType_L08Expanded);
        for (bool sourceCompressed : {false, true}) {
            CComPtr<ILineData> src = LineIn<uint8_t>(std::vector<uint8_t>(10, 255), sourceCompressed);
            CComPtr<ILineData> dst = ExpandedLine<uint8_t>(pixels);
            ASSERT_EQ(packing->DoBlend(src, 0, dst, 0, count, &record), S_OK);
            EXPECT_EQ(SizesOf(src).compressed, sourceCompressed);  // the source's form kept
            EXPECT_TRUE(IsSoundCompressed<uint8_t>(dst));
            // At opacity 255 the blend copies the source's 255; with no pixel to do the first
            // pixel stays 9.
            EXPECT_EQ(PixelsOf<uint8_t>(dst)[0], count > 0 ? 255 : 9);

            // A fresh pair for the other mode: the destination above is already changed, and this
            // mode expands its source in place.
            CComPtr<ILineData> src2 = LineIn<uint8_t>(std::vector<uint8_t>(10, 255), sourceCompressed);
            CComPtr<ILineData> dst2 = CompressedLine<uint8_t>(pixels);
            ASSERT_EQ(flat->DoBlendDensity(src2, 0, dst2, 0, count, &record), S_OK);
            // The expanded mode leaves the source expanded too, even when the count is 0 or
            // negative.
            EXPECT_FALSE(SizesOf(src2).compressed);
            EXPECT_FALSE(SizesOf(dst2).compressed);
            // The record's value is 0 and the mask is 255, so the blended pixels become 0.
            EXPECT_EQ(PixelsOf<uint8_t>(dst2)[0], count > 0 ? 0 : 9);
        }
    }
}

TEST_F(LineWorksApplier, SameLineAsSourceAndDestination)
{
    CComPtr<ILineApplier> applier = MakeOperation<ILineApplier>(CLSID_LineApplier, PixmapType_L08Compressed);
    CComPtr<ILineData> line = CompressedLine<uint8_t>({0, 0, 5, 5, 0, 0});
    // Both starts are 0, so each pixel is its own source. The applier has to cope with the
    // destination's form changing while the same object is also being read. The record may be null
    // here.
    ASSERT_EQ(applier->Do2Level(line, 0, line, 0, 6, nullptr), S_OK);
    EXPECT_EQ(PixelsOf<uint8_t>(line), (std::vector<uint8_t>{0, 0, 255, 255, 0, 0}));
    EXPECT_TRUE(IsSoundCompressed<uint8_t>(line));
}

// Refusals once both lines are expanded: an empty source with pixels to do, a null record.
TEST_F(LineWorksApplier, RefusalsAfterExpanding)
{
    CComPtr<ILineApplier> applier = MakeOperation<ILineApplier>(CLSID_LineApplier, PixmapType_L08Compressed);
    const std::vector<uint8_t> pixels{1, 1, 2, 2, 3, 3};
    _LineApplyData record{};
    record.byOpacity = 255;
    {
        // (An empty line has no buffer, so it keeps its form flag through Uncompress.)
        CComPtr<ILineData> empty = ExpandedLine<uint8_t>({});
        CComPtr<ILineData> dst = CompressedLine<uint8_t>(pixels);
        // Three pixels are wanted and the source has none to repeat, so the call fails; it does
        // not write a default.
        EXPECT_EQ(applier->DoBlend(empty, 0, dst, 0, 3, &record), E_FAIL);
        EXPECT_EQ(ErrorOf(applier), OMBRA_E_EXCEPTION);
        // The refusal comes after the destination was expanded, and it is not packed again. The
        // caller gets the same pixels in another form.
        EXPECT_FALSE(SizesOf(dst).compressed);
        EXPECT_EQ(PixelsOf<uint8_t>(dst), pixels);
        // No pixel to do: no refusal.
        EXPECT_EQ(applier->DoBlend(empty, 0, dst, 0, 0, &record), S_OK);
    }
    // A null record: the destination is left expanded, a compressed source in its form for the
    // compressed mode (it is read without being expanded in place) and expanded for the other.
    CComPtr<ILineApplier> flat = MakeOperation<ILineApplier>(CLSID_LineApplier, PixmapType_L08Expanded);
    // Plain pointers borrowed from the two smart pointers, which outlive the loop.
    for (ILineApplier* mode : {applier.p, flat.p}) {
        for (Op op : kOps) {
            if (op == Op::TwoLevel)
                continue;  // reads no record
            SCOPED_TRACE(int(op));
            // New lines for each operation, because a refused call leaves the destination expanded
            // and would spoil the next check of the form.
            CComPtr<ILineData> src = CompressedLine<uint8_t>(pixels);
            CComPtr<ILineData> dst = CompressedLine<uint8_t>(pixels);
            EXPECT_EQ(Apply(mode, op, src, 0, dst, 0, 6, nullptr), E_FAIL);
            EXPECT_EQ(ErrorOf(mode), OMBRA_E_EXCEPTION);
            // True only for the compressed mode; the other mode has expanded the source before it
            // finds the record missing.
            EXPECT_EQ(SizesOf(src).compressed, mode == applier.p);
            EXPECT_FALSE(SizesOf(dst).compressed);
            EXPECT_EQ(PixelsOf<uint8_t>(src), pixels);
            EXPECT_EQ(PixelsOf<uint8_t>(dst), pixels);
        }
    }
}

// Refusals before anything changes: null lines, lines of another width, two levels of colour.
TEST_F(LineWorksApplier, RefusalsBeforeAnyChange)
{
    _LineApplyData record{};
    record.byOpacity = 255;
    // A 16-bit applier, so 8-bit lines are right as masks but wrong as blend sources or
    // destinations.
    CComPtr<ILineApplier> grey = MakeOperation<ILineApplier>(CLSID_LineApplier, PixmapType_L12Compressed);
    const std::vector<uint16_t> words{7, 7, 7, 9};
    struct Case {
        const char* name;
        Op op;
        bool wideMask;    // a 16-bit mask or source
        bool narrowDst;   // an 8-bit destination
        int error;
    };
    // Each case has exactly one line of the wrong width, so the error can be traced to it. In the
    // third the 8-bit line would be valid as a mask, but DoBlend needs a source of the
    // destination's width.
    const Case cases[] = {
        {"16-bit mask", Op::BlendDensity, true, false, LINEWORKS_E_LINEFORM},
        {"16-bit mask, lighter", Op::Lighter, true, false, LINEWORKS_E_LINEFORM},
        {"8-bit blend source", Op::Blend, false, false, LINEWORKS_E_LINEFORM},
        {"8-bit destination", Op::Rubber, false, true, LINEWORKS_E_LINEFORM},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CComPtr<ILineData> src = c.wideMask ? CompressedLine<uint16_t>(words) : CompressedLine<uint8_t>({1, 2, 3});
        CComPtr<ILineData> dst = c.narrowDst ? CompressedLine<uint8_t>({4, 4}) : CompressedLine<uint16_t>(words);
        EXPECT_EQ(Apply(grey, c.op, src, 0, dst, 0, 2, &record), E_FAIL);
        EXPECT_EQ(ErrorOf(grey), c.error);
        // Both lines were built compressed, so a width check made only after expanding would show
        // up here.
        EXPECT_TRUE(SizesOf(src).compressed);
        EXPECT_TRUE(SizesOf(dst).compressed);
    }
    CComPtr<ILineData> line = CompressedLine<uint16_t>(words);
    // Null source and null destination give the same error, and the line that was passed keeps its
    // form.
    EXPECT_EQ(grey->DoBlend(nullptr, 0, line, 0, 1, &record), E_FAIL);
    EXPECT_EQ(ErrorOf(grey), OMBRA_E_EXCEPTION);
    EXPECT_EQ(grey->DoBlend(line, 0, nullptr, 0, 1, &record), E_FAIL);
    EXPECT_EQ(ErrorOf(grey), OMBRA_E_EXCEPTION);
    EXPECT_TRUE(SizesOf(line).compressed);

    for (int32_t type : {PixmapType_TrCCompressed, PixmapType_TrCExpanded}) {
        SCOPED_TRACE(type);
        CComPtr<ILineApplier> colour = MakeOperation<ILineApplier>(CLSID_LineApplier, type);
        const std::vector<uint32_t> pixels{0x01020304u, 0x01020304u, 0xFF000000u};
        // Source and destination start in different forms, so a change in either direction would
        // be noticed.
        CComPtr<ILineData> src = CompressedLine<uint32_t>(pixels);
        CComPtr<ILineData> dst = ExpandedLine<uint32_t>(pixels);
        // The null record is not the reason for the refusal: the error is OMBRA_E_NOTIMPL, while a
        // missing record gives OMBRA_E_EXCEPTION.
        EXPECT_EQ(colour->Do2Level(src, 0, dst, 0, 3, nullptr), E_FAIL);
        EXPECT_EQ(ErrorOf(colour), OMBRA_E_NOTIMPL);
        EXPECT_TRUE(SizesOf(src).compressed);
        EXPECT_FALSE(SizesOf(dst).compressed);
        EXPECT_EQ(PixelsOf<uint32_t>(dst), pixels);
    }
}

// A broken compressed line (the last run past the used size) as the mask of either mode: 4242
// and neither line changed.
TEST_F(LineWorksApplier, MalformedCompressedSource)
{
    _LineApplyData record{};
    record.byOpacity = 255;
    for (int32_t type : {PixmapType_L08Compressed, PixmapType_L08Expanded}) {
        SCOPED_TRACE(type);
        CComPtr<ILineApplier> applier = MakeOperation<ILineApplier>(CLSID_LineApplier, type);
        CComPtr<ILineData> mask = LineOf<uint8_t>({0x03, 0x07, 0x82, 0x05, 0x06, 0x02, 0x09}, 7, true);
        // Seven units were installed; cutting the used size to 6 leaves the last one outside the
        // line while the segments still count on it.
        mask->SetUsedSize(6);
        // Raw units are kept instead of pixels, because a broken line cannot be expanded for a
        // comparison.
        const std::vector<uint8_t> before = UnitsOf<uint8_t>(mask);
        CComPtr<ILineData> dst = CompressedLine<uint8_t>(std::vector<uint8_t>(7, 3));
        const std::vector<uint8_t> dstBefore = UnitsOf<uint8_t>(dst);
        EXPECT_EQ(applier->DoBlendDensity(mask, 0, dst, 0, 7, &record), E_FAIL);
        // The code is one of Lines' own: the applier passes on the error of the line and does not
        // replace it.
        EXPECT_EQ(ErrorOf(applier), LINES_E_SEGMENTS);
        EXPECT_EQ(UnitsOf<uint8_t>(mask), before);
        EXPECT_TRUE(SizesOf(mask).compressed);
        // The destination is still in its first form, so the mask must be checked before the
        // destination is expanded.
        EXPECT_EQ(UnitsOf<uint8_t>(dst), dstBefore);
        EXPECT_TRUE(SizesOf(dst).compressed);
    }
}

TEST_F(LineWorksApplier, PixmapTypeOfCreate)
{
    // Walks the types as integers, which relies on the enum values between these two being
    // consecutive.
    for (int32_t type = PixmapType_L08Compressed; type <= PixmapType_TrCExpanded; ++type) {
        CComPtr<ILineApplier> applier = MakeOperation<ILineApplier>(CLSID_LineApplier, type);
        ASSERT_NE(applier.p, nullptr);
        // Starts at None so that a call which returned S_OK without writing would fail the
        // comparison below.
        _EPixmapType got = PixmapType_None;
        EXPECT_EQ(applier->GetPixmapType(&got), S_OK);
        EXPECT_EQ(got, type);
        // A null result pointer is refused with an error of its own and no crash.
        EXPECT_EQ(applier->GetPixmapType(nullptr), E_FAIL);
        EXPECT_EQ(ErrorOf(applier), OMBRA_E_NULLPOINTER);
    }
}

}  // namespace
