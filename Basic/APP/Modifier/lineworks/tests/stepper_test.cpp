// LineStepper: reading lines pixel by pixel, run by run, forwards and backwards, on both forms and
// all three widths, against the plain pixels.
#include <gtest/gtest.h>

#include "Basic/APP/Modifier/lineworks/tests/LineWorksTestSupport.h"
#include "testing/lines/LineContent.h"

using namespace lineworkstest;

namespace {

class LineWorksStepper : public ::testing::Test {
protected:
    LineWorksScope scope_;
};

// 3 x 7, the literal group 5 6, 2 x 9: pixels 7 7 7 5 6 9 9.
const std::vector<uint8_t> kSegments = {0x03, 0x07, 0x82, 0x05, 0x06, 0x02, 0x09};

// Gives a stepper already attached to the line and standing on pixel at. The checks are non-fatal
// because the function returns a value, so a null pointer comes back if creation failed.
CComPtr<ILineStepper> StepperOn(int32_t type, ILineData* line, unsigned int at = 0)
{
    CComPtr<ILineStepper> stepper = MakeOperation<ILineStepper>(CLSID_LineStepper, type);
    EXPECT_NE(stepper.p, nullptr);
    if (stepper) {
        EXPECT_EQ(stepper->SetLine(line, at), S_OK);
    }
    return stepper;
}

TEST_F(LineWorksStepper, StepsForwardAndWrapsOnCompressedLines)
{
    CComPtr<ILineData> line = LineOf(kSegments, 7, true);
    CComPtr<ILineStepper> stepper = StepperOn(PixmapType_L08Compressed, line);
    std::vector<unsigned int> got;
    // One step more than the line has pixels: the eighth read must start again at pixel 0 and give
    // 7.
    for (int i = 0; i < 8; ++i) {
        unsigned int v = 0;
        ASSERT_EQ(stepper->GetPixelInc(&v), S_OK);
        got.push_back(v);
    }
    EXPECT_EQ(got, (std::vector<unsigned int>{7, 7, 7, 5, 6, 9, 9, 7}));
}

TEST_F(LineWorksStepper, RunsStopAtAnotherValueOrTheBound)
{
    CComPtr<ILineData> line = LineOf(kSegments, 7, true);
    struct Case {
        // The position at which the run must stop, not a length; 0 means no bound.
        unsigned int bound;
        unsigned int repeat;
        unsigned int next;  // the pixel the stepper stands on afterwards
    };
    // The run of 7s covers pixels 0 to 2. Bound 2 cuts it to two pixels and leaves the stepper on
    // the third 7; bounds 7 and 100 lie beyond the run, so the change of value ends it after
    // three.
    for (Case c : {Case{0, 3, 5}, Case{2, 2, 7}, Case{7, 3, 5}, Case{100, 3, 5}}) {
        SCOPED_TRACE(c.bound);
        // A new stepper for each row, since reading a run moves the place.
        CComPtr<ILineStepper> stepper = StepperOn(PixmapType_L08Compressed, line);
        unsigned int v = 0, n = 0;
        ASSERT_EQ(stepper->GetPixelIncEx(&n, c.bound, &v), S_OK);
        EXPECT_EQ(v, 7u);
        EXPECT_EQ(n, c.repeat);
        ASSERT_EQ(stepper->GetPixelInc(&v), S_OK);
        EXPECT_EQ(v, c.next);
    }
    // A bound at or before the position: 0 on a compressed line, 1 on an expanded one.
    CComPtr<ILineStepper> stepper = StepperOn(PixmapType_L08Compressed, line, 3);
    // The count starts at 9, so the 0 expected below must have been written by the call. A loop
    // that advances by this count makes no progress on a compressed line once its bound is
    // reached.
    unsigned int v = 0, n = 9;
    ASSERT_EQ(stepper->GetPixelIncEx(&n, 2, &v), S_OK);
    EXPECT_EQ(n, 0u);
    CComPtr<ILineData> expanded = ExpandedLine<uint8_t>({4, 4, 4, 4, 7});
    CComPtr<ILineStepper> flat = StepperOn(PixmapType_L08Expanded, expanded, 3);
    ASSERT_EQ(flat->GetPixelIncEx(&n, 2, &v), S_OK);
    EXPECT_EQ(n, 1u);
}

TEST_F(LineWorksStepper, GetPixelSearchesBothWays)
{
    CComPtr<ILineData> line = LineOf(kSegments, 7, true);
    CComPtr<ILineStepper> stepper = StepperOn(PixmapType_L08Compressed, line);
    std::vector<unsigned int> got;
    // The order jumps ahead and back, across segments and inside the literal group, so the search
    // can't rely on rising positions.
    for (unsigned int at : {5u, 1u, 6u, 3u, 4u, 0u}) {
        unsigned int v = 0;
        ASSERT_EQ(stepper->GetPixel(at, &v), S_OK);
        got.push_back(v);
    }
    EXPECT_EQ(got, (std::vector<unsigned int>{9, 7, 9, 5, 6, 7}));
    unsigned int v = 0;
    // Position 7 is one past the last pixel and must be refused; unlike GetPixelInc, GetPixel
    // doesn't wrap.
    EXPECT_EQ(stepper->GetPixel(7, &v), E_FAIL);
    EXPECT_EQ(ErrorOf(stepper), OMBRA_E_INDEX);
    ASSERT_EQ(stepper->GetPixelInc(&v), S_OK);  // the place did not move
    EXPECT_EQ(v, 7u);
}

TEST_F(LineWorksStepper, StepsBack)
{
    CComPtr<ILineData> line = LineOf(kSegments, 7, true);
    CComPtr<ILineStepper> stepper = StepperOn(PixmapType_L08Compressed, line, 5);
    unsigned int v = 0;
    // GetPixelDec reads the pixel it stands on and then moves back: from 5 it gives 9 and leaves
    // the stepper on 4, where the next forward read finds 6.
    ASSERT_EQ(stepper->GetPixelDec(&v), S_OK);
    EXPECT_EQ(v, 9u);
    ASSERT_EQ(stepper->GetPixelInc(&v), S_OK);
    EXPECT_EQ(v, 6u);
    // Down to pixel 0, which gives 5 for a further step back, on both forms.
    CComPtr<ILineStepper> back = StepperOn(PixmapType_L08Compressed, line, 6);
    std::vector<unsigned int> got;
    // Six steps from pixel 6 deliver pixels 6 to 1 and end on pixel 0. The next step back fails
    // instead of delivering that pixel, so a backward walk has to fetch it another way.
    for (int i = 0; i < 6; ++i) {
        ASSERT_EQ(back->GetPixelDec(&v), S_OK);
        got.push_back(v);
    }
    EXPECT_EQ(got, (std::vector<unsigned int>{9, 9, 6, 5, 7, 7}));
    EXPECT_EQ(back->GetPixelDec(&v), E_FAIL);
    EXPECT_EQ(ErrorOf(back), OMBRA_E_INDEX);
    CComPtr<ILineData> expanded = ExpandedLine<uint8_t>({1, 2});
    CComPtr<ILineStepper> flat = StepperOn(PixmapType_L08Expanded, expanded, 0);
    EXPECT_EQ(flat->GetPixelDec(&v), E_FAIL);
    EXPECT_EQ(ErrorOf(flat), OMBRA_E_INDEX);
}

TEST_F(LineWorksStepper, ExpandedAndUniformRuns)
{
    CComPtr<ILineData> expanded = ExpandedLine<uint8_t>({4, 4, 4, 4, 7});
    CComPtr<ILineStepper> flat = StepperOn(PixmapType_L08Expanded, expanded);
    unsigned int v = 0, n = 0;
    ASSERT_EQ(flat->GetPixelIncEx(&n, 0, &v), S_OK);
    EXPECT_EQ(v, 4u);
    EXPECT_EQ(n, 4u);
    // The last run ends with the line, so it counts one pixel although no other value follows.
    ASSERT_EQ(flat->GetPixelIncEx(&n, 0, &v), S_OK);
    EXPECT_EQ(v, 7u);
    EXPECT_EQ(n, 1u);
    EXPECT_EQ(flat->GetPixelInc(&v), E_FAIL);  // an expanded stepper does not wrap
    EXPECT_EQ(ErrorOf(flat), OMBRA_E_INDEX);

    CComPtr<ILineData> uniform = LineOf<uint8_t>({0x00, 0x05}, 1000, true);
    CComPtr<ILineStepper> stepper = StepperOn(PixmapType_L08Compressed, uniform, 500);
    // The run is counted from the stepper's place, not from the start of the line: 1000 - 500 =
    // 500.
    ASSERT_EQ(stepper->GetPixelIncEx(&n, 0, &v), S_OK);
    EXPECT_EQ(v, 5u);
    EXPECT_EQ(n, 500u);
}

TEST_F(LineWorksStepper, RefusesLinesOfAnotherWidthOrForm)
{
    CComPtr<ILineData> good = LineOf(kSegments, 7, true);
    // Starts on pixel 3, the only 5 in the line, so the read after the refusals shows both that
    // the line is still attached and that the place is unchanged.
    CComPtr<ILineStepper> stepper = StepperOn(PixmapType_L08Compressed, good, 3);
    CComPtr<ILineData> wide = CompressedLine<uint16_t>({1, 1, 2});
    CComPtr<ILineData> flat = ExpandedLine<uint8_t>({1, 2});
    EXPECT_EQ(stepper->SetLine(wide, 0), E_FAIL);
    EXPECT_EQ(ErrorOf(stepper), LINEWORKS_E_LINEFORM);
    EXPECT_EQ(stepper->SetLine(flat, 0), E_FAIL);
    EXPECT_EQ(ErrorOf(stepper), LINEWORKS_E_LINEFORM);
    EXPECT_EQ(stepper->SetLine(nullptr, 0), E_FAIL);
    EXPECT_EQ(ErrorOf(stepper), LINEWORKS_E_NULLLINE);
    unsigned int v = 0;
    ASSERT_EQ(stepper->GetPixelInc(&v), S_OK);  // the line attached before stays, in its place
    EXPECT_EQ(v, 5u);

    // Without a line: the compressed steppers refuse pixels, the expanded ones deliver 0.
    ASSERT_EQ(stepper->ReleaseLine(), S_OK);
    EXPECT_EQ(stepper->GetPixelInc(&v), E_FAIL);
    EXPECT_EQ(ErrorOf(stepper), LINEWORKS_E_NULLLINE);
    CComPtr<ILineStepper> none = MakeOperation<ILineStepper>(CLSID_LineStepper, PixmapType_L12Expanded);
    // Preset to 9 so that the 0 below must come from the call. With no line attached, position 3
    // isn't refused either.
    v = 9;
    EXPECT_EQ(none->GetPixel(3, &v), S_OK);
    EXPECT_EQ(v, 0u);
}

// Every walk of every width and form reads the line's pixels.
template <class T>
class LineWorksStepperTyped : public ::testing::Test {
protected:
    LineWorksScope scope_;
};
TYPED_TEST_SUITE(LineWorksStepperTyped, UnitTypes);

TYPED_TEST(LineWorksStepperTyped, WalksMatchThePixels)
{
    using T = TypeParam;
    for (lines::LineContent kind : lines::kAllLineContents) {
        SCOPED_TRACE(lines::LineContentName(kind));
        const std::vector<T> pixels = lines::MakeLineContent<T>(kind, 3000, 11);
        for (bool compressed : {false, true}) {
            SCOPED_TRACE(compressed);
            CComPtr<ILineData> line = compressed ? CompressedLine<T>(pixels) : ExpandedLine<T>(pixels);
            CComPtr<ILineStepper> stepper = StepperOn(PixmapTypeFor<T>(compressed), line);
            std::vector<T> stepped, byRuns, backwards;
            unsigned int v = 0, n = 0;
            for (size_t i = 0; i < pixels.size(); ++i) {
                ASSERT_EQ(stepper->GetPixelInc(&v), S_OK);
                stepped.push_back(T(v));
            }
            EXPECT_EQ(stepped, pixels);
            // Attaching the line again puts the stepper back on pixel 0; after the full walk an
            // expanded stepper stands past the end and would refuse the next read.
            ASSERT_EQ(stepper->SetLine(line, 0), S_OK);
            while (byRuns.size() < pixels.size()) {
                ASSERT_EQ(stepper->GetPixelIncEx(&n, 0, &v), S_OK);
                // A zero count would add nothing to byRuns and keep this loop running for ever, so
                // it ends the test.
                ASSERT_GT(n, 0u);
                byRuns.insert(byRuns.end(), n, T(v));
            }
            EXPECT_EQ(byRuns, pixels);
            ASSERT_EQ(stepper->SetLine(line, uint32_t(pixels.size() - 1)), S_OK);
            // Starts at 1 because stepping back never delivers pixel 0: 3000 pixels allow 2999
            // steps.
            for (size_t i = 1; i < pixels.size(); ++i) {
                ASSERT_EQ(stepper->GetPixelDec(&v), S_OK);
                // Inserting at the front restores forward order, so the result compares directly
                // with the line from pixel 1 on.
                backwards.insert(backwards.begin(), T(v));
            }
            EXPECT_EQ(backwards, std::vector<T>(pixels.begin() + 1, pixels.end()));
            lines::LineRandom random(3);
            // Random positions on the same stepper make it search both ways from wherever the last
            // read left it.
            for (int i = 0; i < 200; ++i) {
                const uint32_t at = uint32_t(random.Below(pixels.size()));
                ASSERT_EQ(stepper->GetPixel(at, &v), S_OK);
                ASSERT_EQ(T(v), pixels[at]) << at;
            }
        }
    }
}

}  // namespace
