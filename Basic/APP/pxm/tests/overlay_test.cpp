// The overlay simulation: the overlay-factor table, the energy sums and the white correction
// against the reference model and lcms2, the area conversion, the single combinations and the
// calculators' lifetimes.
#include <gtest/gtest.h>

#include <cmath>

#include "Basic/APP/pxm/detail/EnergySum.h"
#include "Basic/APP/pxm/tests/OverlayFixture.h"

namespace {

using namespace pxmtest;

// Index 256 stands for a density sum of 100 percent, and the factors are interpolated between
// whole hundreds. Percent is cut to an integer first: 200 gives 78.125, taken as 78, so the factor
// is 1 - 0.78 * 0.6 = 0.532.
TEST(OverlaySimple, OverlayFactorTableFromTheSettings)
{
    PxmHost pxm;
    const float* t = pxm::OverlayFactorTable();
    ASSERT_NE(t, nullptr);
    const std::pair<int, double> defaults[] = {{0, 1.0},    {1, 1.0},        {128, 0.70}, {256, 0.40},
                                               {640, 0.112}, {1000, 0.02944}, {16895, 0.0016}, {200, 0.532}};
    for (auto [i, value] : defaults)
        EXPECT_NEAR(t[i], value, 1e-6) << i;

    double factors[2] = {50, 10};
    ASSERT_EQ(pxm.host.settings->SetOverlayFactors(2, factors), S_OK);
    // The table has to be freed before the new settings can show. With 50 and 10, index 128 is
    // halfway, 0.5 + 0.5 * (0.1 - 0.5) = 0.30, and index 256 already has the last factor.
    pxm::FreeOverlayFactorTable();
    t = pxm::OverlayFactorTable();
    EXPECT_NEAR(t[128], 0.30, 1e-6);
    EXPECT_NEAR(t[256], 0.10, 1e-6);
}

TEST(OverlaySimple, WithoutSettingsStoreTheAreaFailsAndWorksOnceItIsBack)
{
    PxmHost pxm;
    OverlayFixture o(pxm);
    o.Setup(kWhiteGround, {kCyan});
    // Holds a reference across the release of the registry, so that the same settings object can
    // be put back afterwards.
    CComPtr<IGeneralSettings> settings = pxm.host.settings;
    DllReleaseOmbraRegistry();
    const std::array<int, 4> untouched = o.Pixel({100}, E_FAIL);
    EXPECT_EQ(ErrorOf(o.overlay), OMBRA_E_NULLPOINTER);
    // A byte of 7 is what the pixel holds before the call, so it shows that a failed call wrote
    // nothing.
    EXPECT_EQ(untouched[0], 7);
    DllSetOmbraRegistry(settings);
    EXPECT_NE(o.Pixel({100})[0], 7);
}

// One print to compare: inks and densities run in parallel and in print order, the first being
// printed first on the ground.
struct SumCase {
    const char* name;
    Ink ground;
    std::vector<Ink> inks;
    std::vector<int> densities;  // -1: a null plane
};

// Takes the ink by value, so the shared colour constants keep their own property and the same ink
// can appear in both plain and property cases.
Ink Opaque(Ink ink)
{
    ink.property = BCP_Opaque;
    return ink;
}
Ink White(Ink ink)
{
    ink.property = BCP_PigmentWhite150gPerKg;
    return ink;
}

TEST(OverlaySimple, EnergySumsAgreeWithTheReferenceAndLcms2)
{
    PxmHost pxm;
    pxmref::MonitorTransform lcms(pxm.profile, TYPE_BGR_8);
    const Ink kMatt{{96, 0, 2}};
    const SumCase cases[] = {
        {"plain, two layers over white", kWhiteGround, {Opaque(kCyan), Opaque(kMagenta)}, {200, 100}},
        {"plain, three layers over a coloured ground", kColouredGround,
         {Opaque(kCyan), Opaque(kMagenta), Opaque(kYellow)}, {255, 128, 64}},
        {"plain, four layers", kWhiteGround, {Opaque(kCyan), Opaque(kMagenta), Opaque(kYellow), Opaque(kBlack)},
         {10, 255, 255, 30}},
        {"opaque layer with ink drops what lies under it", kWhiteGround, {kCyan, Opaque(kYellow), kMagenta},
         {200, 150, 50}},
        {"opaque layer without ink weighs normally", kColouredGround, {kCyan, Opaque(kYellow)}, {200, 0}},
        {"white printed last takes the upper set", kWhiteGround, {kCyan, White(kMatt)}, {180, 200}},
        {"white under other inks takes the lower set", kWhiteGround, {White(kMatt), kMagenta}, {200, 100}},
        {"a null plane reads as 254", kWhiteGround, {Opaque(kCyan), Opaque(kMagenta)}, {60, -1}},
    };
    for (const SumCase& c : cases) {
        SCOPED_TRACE(c.name);
        OverlayFixture o(pxm);
        o.Setup(c.ground, c.inks);
        // One ink that is not BCP_Opaque is enough to make the whole print property-aware. When
        // all are opaque, the reference takes the plain weighted sum, in which no layer drops
        // those under it.
        bool propertyAware = false;
        for (const Ink& ink : c.inks)
            propertyAware = propertyAware || ink.property != BCP_Opaque;
        // The reference has no null planes, so it gets 254 in place of -1, while Pixel still
        // receives the original list and passes the null plane on.
        std::vector<int> d = c.densities;
        for (int& density : d)
            density = density < 0 ? 254 : density;
        const pxmref::Triple triple = o.Reference(d, propertyAware);
        const std::array<int, 3> expected = lcms.Bgr(triple);
        const std::array<int, 4> pixel = o.Pixel(c.densities);
        for (int ch = 0; ch < 3; ++ch)
            EXPECT_NEAR(pixel[ch], expected[ch], 1) << "channel " << ch;
        // The conversion writes three bytes per pixel; the fourth must keep the value it had
        // before.
        EXPECT_EQ(pixel[3], 0xA5);
        // The encoded triple is compared for plain prints only. There it isolates the energy sum
        // from the monitor transform, so a deviation can be traced to one of the two.
        if (!propertyAware) {
            unsigned short ours[3] = {};
            ASSERT_EQ(o.overlay->pxmDensityToMultipliedXYZ(d.data(), static_cast<int>(d.size()), ours), S_OK);
            for (int ch = 0; ch < 3; ++ch)
                EXPECT_NEAR(ours[ch], triple[ch], 1) << "triple " << ch;
        }
    }
}

TEST(OverlaySimple, WhiteCorrectionOfLightnessAndChroma)
{
    PxmHost pxm;
    struct Case {
        bool upper;
        float L;
        int w;
        // Upper set at L 50: the gain is 0.52 + 25.8 / (0.6 * 50 + 1) = 1.35226, so full white
        // gives 67.613. White 128 mixes by 128/255: 0.49804 * 50 + 0.50196 * 67.613 = 58.841. At L
        // 96 the gain would be 0.960 and is raised to 1, so lightness stays, and chroma is divided
        // by 2. An expectC of -1 means that chroma is not checked against a number.
        double expectL, expectC;
    } cases[] = {{true, 50, 255, 67.613, 17.374}, {true, 50, 128, 58.841, -1}, {false, 50, 255, 69.065, 8.371},
                 {true, 96, 255, 96, 15}};
    // These values must stay equal to the reference's kUpper and kLower, because the expected
    // results below are computed from those sets.
    const pxm::detail::WhiteParameters upper = {0.52f, 25.8f, 0.6f, 1.55f, 0.106f, -0.008f, 2.0f};
    const pxm::detail::WhiteParameters lower = {0.62f, 23.6f, 0.6f, 1.38f, 1.102f, -0.01f, 2.66f};
    for (const Case& c : cases) {
        const std::array<double, 2> lc = pxmref::Model::CorrectLC(c.L, 30, c.upper ? pxmref::kUpper : pxmref::kLower,
                                                                  c.w);
        EXPECT_NEAR(lc[0], c.expectL, 1e-3);
        if (c.expectC >= 0) {
            EXPECT_NEAR(lc[1], c.expectC, 1e-3);
        }
        for (float hue : {10.0f, 135.0f, 250.0f}) {
            float xyz[3];
            LchToXYZ({c.L, 30.0f, hue}, xyz);
            // The triple codes XYZ on a 0 to 100 scale, with X and Y times 327.68 and Z times 256,
            // so a Y of 100 becomes 32768.
            unsigned short triple[3] = {static_cast<unsigned short>(std::lround(xyz[0] * 327.68)),
                                        static_cast<unsigned short>(std::lround(xyz[1] * 327.68)),
                                        static_cast<unsigned short>(std::lround(xyz[2] * 256.0))};
            // Decodes the rounded triple again, so the expected values start from the colour that
            // WhiteCorrect really receives and not from the unrounded one.
            float inLch[3];
            XYZToLch({triple[0] / 327.68f, triple[1] / 327.68f, triple[2] / 256.0f}, inLch);
            // Corrects the triple in place, so the input's lightness, chroma and hue had to be
            // read before this call.
            pxm::detail::WhiteCorrect(triple, c.upper ? upper : lower, c.w);
            float lch[3];
            XYZToLch({triple[0] / 327.68f, triple[1] / 327.68f, triple[2] / 256.0f}, lch);
            const std::array<double, 2> expected =
                pxmref::Model::CorrectLC(inLch[0], inLch[1], c.upper ? pxmref::kUpper : pxmref::kLower, c.w);
            EXPECT_NEAR(lch[0], expected[0], 0.02) << hue;
            EXPECT_NEAR(lch[1], expected[1], 0.05) << hue;
            // Only lightness and chroma are corrected. Hue has to survive, apart from the loss
            // through the integer triple.
            EXPECT_NEAR(lch[2], inLch[2], 0.3) << hue;
        }
    }
}

TEST(OverlaySimple, AreaIsClippedToBothBuffersAndKeepsTheFourthBytes)
{
    PxmHost pxm;
    OverlayFixture o(pxm);
    o.Setup(kWhiteGround, {Opaque(kCyan)});
    std::vector<uint8_t> plane(100 * 4, 200);
    void* planes[1] = {plane.data()};
    // The low three bytes are the unwritten value and the top byte is the fourth one, so one word
    // can show both a missed write and a damaged fourth byte.
    const uint32_t sentinel = 0xA5070707;
    // A width of 20 from source x 90 of a 100-wide source: 10 columns.
    std::vector<uint32_t> wide(200 * 3, sentinel);
    // A null pattern with colourway -100 prints with the calculators as they stand and loads no
    // colours.
    ASSERT_EQ(o.overlay->pxmL08ToTRC(planes, 1, 100, 4, 90, 1, wide.data(), 200, 3, 7, 1, 0, 20, 20, nullptr, -100),
              S_OK);
    for (int r = 0; r < 3; ++r)
        for (int x = 0; x < 200; ++x) {
            // The area starts at column 7 and row 1. Columns end at 17 because the source has 10
            // left; rows end with the destination, which has 2 left although the source still has
            // 3.
            const bool written = r >= 1 && x >= 7 && x < 17;
            EXPECT_EQ(wide[r * 200 + x] != sentinel, written) << r << "," << x;
            EXPECT_EQ(wide[r * 200 + x] >> 24, 0xA5u);
        }
    // With a 100-wide destination at x 95: 5 columns; the source height limits the rows to 3.
    std::vector<uint32_t> narrow(100 * 5, sentinel);
    ASSERT_EQ(o.overlay->pxmL08ToTRC(planes, 1, 100, 4, 0, 1, narrow.data(), 100, 5, 95, 2, 0, 50, 50, nullptr, -100),
              S_OK);
    int written = 0;
    for (int r = 0; r < 5; ++r)
        for (int x = 0; x < 100; ++x)
            if (narrow[r * 100 + x] != sentinel) {
                ++written;
                EXPECT_TRUE(r >= 2 && x >= 95) << r << "," << x;
            }
    EXPECT_EQ(written, 5 * 3);
    // Nothing to do: S_OK and nothing written, even without a destination.
    EXPECT_EQ(o.overlay->pxmL08ToTRC(planes, 1, 100, 4, 100, 0, nullptr, 100, 5, 0, 0, 0, 10, 10, nullptr, -100), S_OK);
    // Bad arguments.
    EXPECT_EQ(o.overlay->pxmL08ToTRC(planes, 0, 100, 4, 0, 0, narrow.data(), 100, 5, 0, 0, 0, 1, 1, nullptr, -100),
              E_FAIL);
    EXPECT_EQ(ErrorOf(o.overlay), OMBRA_E_INVALIDVALUE);
    // Here one pixel would have to be written, so the null destination is an error, unlike in the
    // empty area above.
    EXPECT_EQ(o.overlay->pxmL08ToTRC(planes, 1, 100, 4, 0, 0, nullptr, 100, 5, 0, 0, 0, 1, 1, nullptr, -100), E_FAIL);
    EXPECT_EQ(ErrorOf(o.overlay), OMBRA_E_NULLPOINTER);
}

TEST(OverlaySimple, PrintOrderIsCheckedWhole)
{
    PxmHost pxm;
    OverlayFixture o(pxm);
    o.Setup(kWhiteGround, {kCyan});
    int order[67] = {};
    // The count is refused before the entries matter: all of these are slot 0, and the error is
    // OMBRA_E_INVALIDVALUE and not OMBRA_E_INDEX.
    EXPECT_EQ(o.overlay->prepareLayers(67, order), E_FAIL);
    EXPECT_EQ(ErrorOf(o.overlay), OMBRA_E_INVALIDVALUE);
    // Slot 66 is just past the end; setHalftoneCalculator refuses the same number below.
    int outside[2] = {1, 66};
    EXPECT_EQ(o.overlay->prepareLayers(2, outside), E_FAIL);
    EXPECT_EQ(ErrorOf(o.overlay), OMBRA_E_INDEX);
    // An empty slot in the order is refused where it is printed, with nothing written.
    int empty[2] = {1, 5};
    EXPECT_EQ(o.overlay->prepareLayers(2, empty), S_OK);
    const std::array<int, 4> pixel = o.Pixel({10, 10}, E_FAIL);
    EXPECT_EQ(ErrorOf(o.overlay), OMBRA_E_NULLPOINTER);
    EXPECT_EQ(pixel[0], 7);
    EXPECT_EQ(o.overlay->setHalftoneCalculator(66, o.calcs[0]), E_FAIL);
    EXPECT_EQ(ErrorOf(o.overlay), OMBRA_E_INDEX);
}

// Counts the change events of the calculators.
int ChangeEvents(FakeObserver& observer)
{
    // Each comparison adds 0 or 1. The reason is tested as well as the operation, so destroy
    // events and other notices do not count.
    int count = 0;
    for (const FakeObserver::Call& call : observer.Calls())
        count += call.op == FakeObserver::Op::Inform && call.reason == ObserverEvent_HalftoneXYZChanged;
    return count;
}

TEST(OverlaySimple, ColourwayIsLoadedOnceAndOutsideChangesShow)
{
    PxmHost pxm;
    pxmref::MonitorTransform lcms(pxm.profile, TYPE_BGR_8);
    Design design(3, true);
    design.SetColour(0, XyzOfLab(100, 0, 0));
    design.SetColour(1, XyzOfLab(55, -37, -50));
    design.SetColour(2, XyzOfLab(48, 74, -3), BCP_Opaque);
    OverlayFixture o(pxm);
    // Every colour of the design needs a calculator in its slot, even slot 0, which is not in the
    // print order. The white set here is replaced when the colourway is loaded.
    for (int slot = 0; slot < 3; ++slot)
        o.SetSlot(slot, kWhiteGround);
    int order[2] = {1, 2};
    ASSERT_EQ(o.overlay->prepareLayers(2, order), S_OK);
    uint8_t d[2] = {120, 0};
    void* planes[2] = {&d[0], &d[1]};
    uint32_t pixel = 0;
    FakeObserver& observer = *pxm.host.observer;
    observer.ClearCalls();
    // The same colourway is asked for twice. Three events in total, one per colour, show that the
    // second call loaded nothing.
    for (int call = 0; call < 2; ++call)
        ASSERT_EQ(o.overlay->pxmL08ToTRC(planes, 2, 1, 1, 0, 0, &pixel, 1, 1, 0, 0, 0, 1, 1, design.pattern, 0), S_OK);
    EXPECT_EQ(ChangeEvents(observer), 3);
    // The property of a design colour must reach its calculator together with the colour.
    _EBaseColorProperties property = BCP_None;
    o.calcs[2]->getProperty(&property);
    EXPECT_EQ(property, BCP_Opaque);

    // A setXYZ from outside between calls shows in the next call.
    const pxmref::Vec3 yellow = XyzOfLab(89, -5, 93);
    float values[3] = {float(yellow[0]), float(yellow[1]), float(yellow[2])};
    ASSERT_EQ(o.calcs[1]->setXYZ(values), S_OK);
    // The design's colours were loaded behind the fixture's back, so the reference layers and the
    // order are brought up to date by hand. Slot 1 gets the outside colour, not the design's.
    o.layers[1].energy = pxm.model->EnergyRows({values[0], values[1], values[2]});
    o.layers[2].energy = pxm.model->EnergyRows(XyzOfLab(48, 74, -3));
    o.layers[0].energy = pxm.model->EnergyRows(XyzOfLab(100, 0, 0));
    o.order_ = {1, 2};
    ASSERT_EQ(o.overlay->pxmL08ToTRC(planes, 2, 1, 1, 0, 0, &pixel, 1, 1, 0, 0, 0, 1, 1, design.pattern, 0), S_OK);
    // The plain sum is right even with an opaque second layer: at density 0 it drops nothing, and
    // its own row is that of bare paper.
    const std::array<int, 3> expected = lcms.Bgr(o.Reference({120, 0}, false));
    // Blue is in the lowest byte, so shifting by 8 * c gives the order that Bgr returns.
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(int((pixel >> (8 * c)) & 0xFF), expected[c], 1) << c;
}

TEST(OverlaySimple, CurrentColourwayIsLoadedOnceAndKept)
{
    PxmHost pxm;
    Design design(2, false);  // no blotch: one screen, and one colour more is loaded
    USHORT screens = 0;
    char blotch = 1;
    ASSERT_EQ(design.header->GetNrOfScreens(&screens, &blotch), S_OK);
    OverlayFixture o(pxm);
    o.Setup(kWhiteGround, {kCyan});
    uint8_t d = 40;
    void* planes[1] = {&d};
    uint32_t pixel = 0;
    FakeObserver& observer = *pxm.host.observer;
    observer.ClearCalls();
    // Colourway -1 asks for the design's current one.
    ASSERT_EQ(o.overlay->pxmL08ToTRC(planes, 1, 1, 1, 0, 0, &pixel, 1, 1, 0, 0, 0, 1, 1, design.pattern, -1), S_OK);
    EXPECT_EQ(ChangeEvents(observer), screens + 1);
    // With -1 the colours already loaded stay in use even when the current colourway changes, so
    // this call succeeds and raises no further event.
    design.colorInfo->currentColorway = 1;  // a colourway the design does not have
    ASSERT_EQ(o.overlay->pxmL08ToTRC(planes, 1, 1, 1, 0, 0, &pixel, 1, 1, 0, 0, 0, 1, 1, design.pattern, -1), S_OK);
    EXPECT_EQ(ChangeEvents(observer), screens + 1);
}

TEST(OverlaySimple, ColourWithoutCalculatorWritesNothing)
{
    PxmHost pxm;
    Design design(3, true);
    OverlayFixture o(pxm);
    // The design has a third colour but slot 2 has no calculator. The call must fail although the
    // print itself uses slot 1 alone.
    o.Setup(kWhiteGround, {kCyan});  // slots 0 and 1 only
    uint8_t d = 40;
    void* planes[1] = {&d};
    uint32_t pixel = 0x01020304;
    EXPECT_EQ(o.overlay->pxmL08ToTRC(planes, 1, 1, 1, 0, 0, &pixel, 1, 1, 0, 0, 0, 1, 1, design.pattern, 0), E_FAIL);
    EXPECT_EQ(ErrorOf(o.overlay), OMBRA_E_NULLPOINTER);
    EXPECT_EQ(pixel, 0x01020304u);
}

TEST(OverlaySimple, SingleCombinations)
{
    PxmHost pxm;
    pxmref::MonitorTransform lcms16(pxm.profile, TYPE_RGB_16);
    OverlayFixture o(pxm);
    o.Setup(kColouredGround, {kCyan, kMagenta});
    int one[1] = {150};
    float bgr[3] = {};
    ASSERT_EQ(o.overlay->pxmDensityToFloatRGB(one, 1, bgr), S_OK);
    float rgb[3] = {};
    float* place = rgb;
    ASSERT_EQ(o.calcs[1]->toRGB(150, &place), S_OK);
    // A single density gives exactly the calculator's own RGB row, only with blue first and still
    // on the 0 to 255 scale.
    EXPECT_EQ(bgr[0], rgb[2]);
    EXPECT_EQ(bgr[1], rgb[1]);
    EXPECT_EQ(bgr[2], rgb[0]);

    int two[2] = {150, 90};
    float out16[3] = {};
    // Two or more densities go through the sum and a 16-bit transform, so the result is red first
    // and runs to 65535. The tolerance of 257 is one step of an 8-bit channel.
    ASSERT_EQ(o.overlay->pxmDensityToFloatRGB(two, 2, out16), S_OK);
    const pxmref::Triple triple = o.Reference({150, 90}, false);
    const unsigned short in[3] = {static_cast<unsigned short>(triple[0]), static_cast<unsigned short>(triple[1]),
                                  static_cast<unsigned short>(triple[2])};
    unsigned short expected[3] = {};
    lcms16.Run(in, expected, 1);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(out16[c], expected[c], 65535.0 / 255.0) << c;

    // One model: its energy over the ground, not weighted.
    unsigned short xyz[3] = {};
    ASSERT_EQ(o.overlay->pxmDensityToMultipliedXYZ(one, 1, xyz), S_OK);
    pxmref::Vec3 sum;
    // The ground is slot 0 at full tone, row 255, and it is added to the ink's own row for density
    // 150.
    for (int c = 0; c < 3; ++c)
        sum[c] = o.layers[1].energy[150][c] + o.layers[0].energy[255][c];
    const pxmref::Triple single = pxmref::Model::Encode(sum);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(xyz[c], single[c], 1) << c;
    EXPECT_EQ(o.overlay->pxmDensityToMultipliedXYZ(one, 0, xyz), E_FAIL);
    EXPECT_EQ(ErrorOf(o.overlay), OMBRA_E_INVALIDVALUE);
}

TEST(OverlaySimple, CalculatorLifetimes)
{
    PxmHost pxm;
    OverlayFixture o(pxm);
    o.Setup(kWhiteGround, {kCyan, kMagenta});
    // Setting the calculator that is already in the slot must be harmless to its references, so it
    // is done twice before printing.
    EXPECT_EQ(o.overlay->setHalftoneCalculator(1, o.calcs[1]), S_OK);
    EXPECT_EQ(o.overlay->setHalftoneCalculator(1, o.calcs[1]), S_OK);
    const std::array<int, 4> before = o.Pixel({100, 100});

    // The clone takes slots 0 … up to the first empty one, the identity order and no colourway.
    CComPtr<ICOMHalftone> far;
    ASSERT_EQ(o.simulation->createHalftone(&far), S_OK);
    // Slots 3 and 4 stay empty, so slot 5 lies beyond the first gap and must not reach the clone.
    ASSERT_EQ(o.overlay->setHalftoneCalculator(5, far), S_OK);
    CComPtr<ICOMOverlay> clone;
    ASSERT_EQ(o.overlay->CloneButUseSameHTCalculator(&clone), S_OK);
    int identity[3] = {0, 1, 2};
    // The clone already has this order. The original prints slots in the fixture's order until it
    // is told otherwise, and both must use the same one to be comparable.
    ASSERT_EQ(o.overlay->prepareLayers(3, identity), S_OK);
    int d[3] = {30, 100, 100};
    unsigned short ours[3], theirs[3];
    ASSERT_EQ(o.overlay->pxmDensityToMultipliedXYZ(d, 3, ours), S_OK);
    ASSERT_EQ(clone->pxmDensityToMultipliedXYZ(d, 3, theirs), S_OK);
    EXPECT_EQ(std::vector<unsigned short>(ours, ours + 3), std::vector<unsigned short>(theirs, theirs + 3));
    int fifth[1] = {5};
    ASSERT_EQ(clone->prepareLayers(1, fifth), S_OK);
    // Preparing slot 5 succeeds on the clone, but printing fails because that slot was not taken
    // over.
    EXPECT_EQ(clone->pxmDensityToMultipliedXYZ(d, 1, theirs), E_FAIL);
    uint32_t pixel = 0;
    uint8_t plane = 0;
    void* planes[1] = {&plane};
    EXPECT_EQ(clone->pxmL08ToTRC(planes, 1, 1, 1, 0, 0, &pixel, 1, 1, 0, 0, 0, 1, 1, nullptr, 0), E_FAIL);
    EXPECT_EQ(ErrorOf(clone), OMBRA_E_NULLPOINTER);  // colourway 0 is not loaded: no pattern to load it from
    ASSERT_EQ(clone->Destroy(), S_OK);
    clone.Release();
    o.simulation->destroyHalftone(far);
    far.Release();

    // Destroying a calculator empties the overlay's slot; printing it then writes nothing.
    int order[2] = {1, 2};
    // Puts back the order that the identity test above replaced, so the pixel can be compared with
    // the one taken at the start.
    ASSERT_EQ(o.overlay->prepareLayers(2, order), S_OK);
    EXPECT_EQ(o.Pixel({100, 100})[0], before[0]);
    // The fixture still holds its own reference to this calculator, so the slot is emptied by
    // destroyHalftone and not by the object's end.
    ASSERT_EQ(o.simulation->destroyHalftone(o.calcs[2]), S_OK);
    const std::array<int, 4> after = o.Pixel({100, 100}, E_FAIL);
    EXPECT_EQ(ErrorOf(o.overlay), OMBRA_E_NULLPOINTER);
    EXPECT_EQ(after[0], 7);
}

TEST(OverlaySimple, SimulationHoldsItsObjects)
{
    PxmHost pxm;
    CComPtr<ICOMSimulation> simulation = pxm.NewSimulation();
    float lab[3] = {-1, -2, -3};
    float* place = lab;
    // Before the first calculator exists the call succeeds but leaves the buffer alone; once one
    // has been made it gives the paper, 100, 0, 0.
    ASSERT_EQ(simulation->getSubstrateColor(&place), S_OK);
    EXPECT_EQ(lab[0], -1);
    EXPECT_EQ(lab[2], -3);
    ICOMHalftone* raw = nullptr;
    ASSERT_EQ(simulation->createHalftone(&raw), S_OK);
    ASSERT_EQ(simulation->getSubstrateColor(&place), S_OK);
    EXPECT_EQ(lab[0], 100);
    EXPECT_EQ(lab[1], 0);
    EXPECT_EQ(lab[2], 0);
    // Gives up the reference that createHalftone returned. From here raw is a borrowed pointer,
    // valid only while the simulation or the overlay holds the object.
    raw->Release();
    // Still alive: the simulation holds it.
    EXPECT_EQ(raw->getEnergy(0, 0), 0.0f);
    CComPtr<ICOMHalftone> other;
    ASSERT_EQ(simulation->createHalftone(&other), S_OK);
    ICOMOverlay* overlay = nullptr;
    ASSERT_EQ(simulation->createOverlay(&overlay), S_OK);
    ASSERT_EQ(overlay->setHalftoneCalculator(0, raw), S_OK);
    overlay->Release();
    // An address that is no object at all: it may only be compared with the known calculators,
    // never called through.
    EXPECT_EQ(simulation->destroyHalftone(reinterpret_cast<ICOMHalftone*>(0x10)), S_OK);

    FakeObserver& observer = *pxm.host.observer;
    observer.ClearCalls();
    // The test's own reference to the second calculator must go first, or that one would outlive
    // the simulation and its event would be missing from the count.
    other.Release();
    simulation.Release();
    // Both calculators ended, the one the overlay held too.
    EXPECT_EQ(observer.CountOf(FakeObserver::Op::Inform), 2);
}

}  // namespace
