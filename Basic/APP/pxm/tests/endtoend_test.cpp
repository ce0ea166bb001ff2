// A new user's way through the colour simulation: the framework host with the real settings
// store, PXM and ColorTransform registered in the data root and lcms2's sRGB as the monitor
// profile; the simulation from the service locator; an overlay with four calculators over a
// real colourway of four colours; a 256 × 256 design whose planes are x, y and (x + y) / 2;
// every pixel against the reference model through lcms2; and nothing left alive at the end.
#include <gtest/gtest.h>

#include <vector>

#include "Basic/APP/pxm/tests/PxmTestSupport.h"
#include "Includes/OmbraGlobals.h"

namespace {

using namespace pxmtest;

// Runs a whole design through the simulation and compares each screen pixel with an independent
// computation. The colourway supplies the colours, three byte planes supply the densities, and one
// pxmL08ToTRC call fills the screen. The expected pixels come from the reference model's energies,
// the host's stored overlay factors and an lcms2 transform to the same monitor profile. The
// overlay and calculators are destroyed only after the comparison, inside the block where the
// design and the host are still alive.
TEST(PXMEndToEnd, DesignThroughTheSimulationMatchesTheReference)
{
    PxmHost pxm;
    // Blue-first output matches the byte order of the screen pixels, so channel c is compared
    // directly with byte c.
    pxmref::MonitorTransform lcms(pxm.profile, TYPE_BGR_8);
    ASSERT_TRUE(lcms.Valid());
    {
        const pxmref::Vec3 colours[4] = {XyzOfLab(100, 0, 0), XyzOfLab(55, -37, -50), XyzOfLab(48, 74, -3),
                                         XyzOfLab(89, -5, 93)};
        Design design(4, true);
        for (int i = 0; i < 4; ++i)
            design.SetColour(i, colours[i]);

        ICOMSimulation* simulation = DllGetSimulation(OverlayCalcMethod_Complex);
        ASSERT_NE(simulation, nullptr);
        ICOMOverlay* overlay = nullptr;
        ASSERT_EQ(simulation->createOverlay(&overlay), S_OK);
        std::vector<ICOMHalftone*> calcs(4, nullptr);
        // No calculator is given a colour here. The colours have to arrive from the design's
        // colourway during the conversion call.
        for (int slot = 0; slot < 4; ++slot) {
            ASSERT_EQ(simulation->createHalftone(&calcs[slot]), S_OK);
            ASSERT_EQ(overlay->setHalftoneCalculator(slot, calcs[slot]), S_OK);
        }
        // Slot 0 is the ground and is not printed, so plane i drives slot i + 1.
        int order[3] = {1, 2, 3};
        ASSERT_EQ(overlay->prepareLayers(3, order), S_OK);

        const int n = 256;
        std::vector<uint8_t> planes[3] = {std::vector<uint8_t>(n * n), std::vector<uint8_t>(n * n),
                                          std::vector<uint8_t>(n * n)};
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                planes[0][y * n + x] = static_cast<uint8_t>(x);
                planes[1][y * n + x] = static_cast<uint8_t>(y);
                // The largest sum, 255 + 255 = 510, halves to 255 and still fits a byte. Each (x,
                // y) gives a different combination, 65536 in all, well beyond the 2048 entries
                // ConversionScratch keeps in one call.
                planes[2][y * n + x] = static_cast<uint8_t>((x + y) / 2);
            }
        void* sources[3] = {planes[0].data(), planes[1].data(), planes[2].data()};
        std::vector<uint32_t> screen(n * n, 0);
        // The last argument selects colourway 0, the one the design filed.
        ASSERT_EQ(overlay->pxmL08ToTRC(sources, 3, n, n, 0, 0, screen.data(), n, n, 0, 0, 255, n, n, design.pattern,
                                       0),
                  S_OK);

        std::vector<pxmref::Layer> layers(4);
        for (int i = 0; i < 4; ++i) {
            const float in[3] = {float(colours[i][0]), float(colours[i][1]), float(colours[i][2])};
            layers[i].energy = pxm.model->EnergyRows({in[0], in[1], in[2]});
        }
        double factors[100];
        int count = 0;
        ASSERT_EQ(pxm.host.settings->GetOverlayFactors(100, &count, factors), S_OK);
        const std::vector<double> table(factors, factors + count);
        const std::vector<const pxmref::Layer*> printed = {&layers[1], &layers[2], &layers[3]};
        int misses = 0;
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                const std::vector<int> d = {x, y, (x + y) / 2};
                // No colour has a white or opaque property, so the white outputs are not needed
                // and the triple is encoded without a white correction.
                const pxmref::Vec3 sum =
                    pxmref::Model::Sum(printed, d, layers[0].energy[255], table, true, nullptr, nullptr);
                const std::array<int, 3> expected = lcms.Bgr(pxmref::Model::Encode(sum));
                const uint32_t pixel = screen[y * n + x];
                for (int c = 0; c < 3; ++c)
                    if (std::abs(int((pixel >> (8 * c)) & 0xFF) - expected[c]) > 1 && ++misses < 10)
                        ADD_FAILURE() << x << "," << y << " channel " << c << ": " << ((pixel >> (8 * c)) & 0xFF)
                                      << " vs " << expected[c];
            }
        EXPECT_EQ(misses, 0);
        // Pixel (0, 0) has density 0 in all three planes and shows the bare ground, so it must
        // match exactly.
        const std::array<int, 3> paper = lcms.Bgr({31067, 32768, 27469});
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(int((screen[0] >> (8 * c)) & 0xFF), paper[c]);

        // The destroy call comes before the test's own Release, which keeps the pointer valid
        // while the simulation works on it.
        ASSERT_EQ(simulation->destroyOverlay(overlay), S_OK);
        overlay->Release();
        for (ICOMHalftone* calc : calcs) {
            ASSERT_EQ(simulation->destroyHalftone(calc), S_OK);
            calc->Release();
        }
    }

}

}  // namespace
