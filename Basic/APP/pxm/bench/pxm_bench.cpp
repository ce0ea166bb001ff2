// The overlay simulation's area conversion over a whole 4096 × 4096 design against lcms2's own
// cmsDoTransform from TYPE_XYZ_16 to TYPE_BGRA_8 on as many pixels, with the same profile
// (colord's sRGB), intent (perceptual) and flags (no precalculation) as CcmBridge's
// XYZ-to-monitor transform, interleaved round by round (bench/Interleaved.h). Every row of the
// simulation goes through that transform anyway, so the counter "rate" (lcms2's time over the
// simulation's, the simulation's pixel rate as a fraction of lcms2's) shows what the simulation
// adds. Targets: four layers, plain sum, continuous tone >= 0.8; four screened (0/255) layers
// >= 2; four layers with one of white pigment (property-aware sum, white correction) >= 0.5.
//
// Reported without a target: the same plain run against lcms2 with flags 0 (optimised); setXYZ
// (a 256-row rebuild); the first build of the overlay-factor table; getMattWhiteFactor after
// its load. Run pinned (taskset), with --benchmark_repetitions=3.
#include <benchmark/benchmark.h>

#include <lcms2.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "Basic/APP/ccmbridge/CcmBridge.h"
#include "Basic/APP/pxm/OverlayFactors.h"
#include "Includes/OmbraGlobals.h"
#include "Includes/SimulationItf.h"
#include "bench/Interleaved.h"
#include "platform/ado/AdoTesting.h"
#include "testing/TestHome.h"
#include "testing/colour/ProfileFinder.h"
#include "testing/colour/SystemColourFolder.h"
#include "testing/com/StaThread.h"
#include "testing/fwhost/FwSettingsStore.h"
#include "platform/com/Activation.h"
#include "platform/com/Apartment.h"

namespace {

constexpr int kSide = 4096;
constexpr int64_t kPixels = int64_t(kSide) * kSide;

std::string ColordSrgb()
{
    std::string why;
    return colour_testing::FindDebianProfile(colour_testing::DebianProfile::ColordSrgb, why);
}

// The bench's data root, the modules, the real settings store (in an apartment of its own, as
// the bench thread is in the multithreaded one) and CcmBridge on colord's sRGB. The store takes
// the display's profile file as the monitor profile when it starts, so the file is there first.
ICOMSimulation* Simulation()
{
    static ICOMSimulation* simulation = [] {
        new testing_support::TestHome();
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        AdoRegisterStandIn();
        com::RegisterServerModule(TARVO_COLORTRANSFORM_SERVER);
        com::RegisterServerModule(TARVO_PXM_SERVER);
        std::filesystem::copy_file(ColordSrgb(), colour_testing::SystemColourFolder() / "Monitor.icm",
                                   std::filesystem::copy_options::overwrite_existing);
        auto* home = new testing_support::StaThread();
        home->Run([] {
            auto* store = new FwSettingsStore();
            store->SetDataDir("C:\\Data\\");
            DllSetOmbraRegistry(store->settings);
        });
        CCcmBridgeApp::Initialize();
        ICOMSimulation* made = nullptr;
        CoCreateInstance(CLSID_Simulation, nullptr, CLSCTX_INPROC_SERVER, IID_ICOMSimulation,
                         reinterpret_cast<void**>(&made));
        return made;
    }();
    return simulation;
}

void SetInk(ICOMHalftone* calc, float L, float a, float b, _EBaseColorProperties property)
{
    float xyz[3];
    LabToXYZ({L, a, b}, xyz);
    calc->setXYZ(xyz);
    calc->setProperty(property);
}

// An overlay with a white ground on slot 0 and four inks on slots 1 to 4, printed in that order.
struct Overlay {
    explicit Overlay(bool withWhite)
    {
        ICOMSimulation* simulation = Simulation();
        simulation->createOverlay(&overlay);
        const float inks[5][3] = {{100, 0, 0}, {55, -37, -50}, {48, 74, -3}, {89, -5, 93}, {96, 0, 2}};
        for (int slot = 0; slot < 5; ++slot) {
            simulation->createHalftone(&calcs[slot]);
            overlay->setHalftoneCalculator(slot, calcs[slot]);
            const bool white = withWhite && slot == 4;
            SetInk(calcs[slot], inks[slot][0], inks[slot][1], inks[slot][2],
                   white ? BCP_PigmentWhite150gPerKg : BCP_Opaque);
        }
        int order[4] = {1, 2, 3, 4};
        overlay->prepareLayers(4, order);
    }
    CComPtr<ICOMOverlay> overlay;
    CComPtr<ICOMHalftone> calcs[5];
};

struct Design {
    explicit Design(bool screened) : planes(4, std::vector<uint8_t>(kPixels)), screen(kPixels)
    {
        std::mt19937 random(4096);
        for (auto& plane : planes)
            for (auto& v : plane)
                v = screened ? ((random() & 1) ? 255 : 0) : static_cast<uint8_t>(random());
        for (int j = 0; j < 4; ++j)
            sources[j] = planes[j].data();
    }
    void Convert(ICOMOverlay* overlay)
    {
        overlay->pxmL08ToTRC(sources, 4, kSide, kSide, 0, 0, screen.data(), kSide, kSide, 0, 0, 255, kSide, kSide,
                             nullptr, -100);
    }
    std::vector<std::vector<uint8_t>> planes;
    void* sources[4];
    std::vector<uint32_t> screen;
};

// lcms2's transform over the same number of pixels.
struct Yardstick {
    explicit Yardstick(cmsUInt32Number flags) : xyz(3 * kPixels), out(kPixels)
    {
        cmsHPROFILE in = cmsCreateXYZProfile();
        cmsHPROFILE monitor = cmsOpenProfileFromFile(ColordSrgb().c_str(), "r");
        transform = cmsCreateTransform(in, TYPE_XYZ_16, monitor, TYPE_BGRA_8, INTENT_PERCEPTUAL, flags);
        cmsCloseProfile(in);
        cmsCloseProfile(monitor);
        std::mt19937 random(16);
        for (size_t i = 0; i < xyz.size(); ++i)
            xyz[i] = static_cast<unsigned short>(random() % (i % 3 == 2 ? 27469 : 32768));
    }
    ~Yardstick() { cmsDeleteTransform(transform); }
    void Run() { cmsDoTransform(transform, xyz.data(), out.data(), static_cast<cmsUInt32Number>(kPixels)); }
    cmsHTRANSFORM transform;
    std::vector<unsigned short> xyz;
    std::vector<uint32_t> out;
};

void Area(benchmark::State& state, bool screened, bool withWhite, cmsUInt32Number flags)
{
    Overlay overlay(withWhite);
    Design design(screened);
    Yardstick lcms(flags);
    bench::RunInterleaved<bench::ThreadClock>(
        state, 1, [&] { design.Convert(overlay.overlay); }, [&] { lcms.Run(); });
    if (state.counters.count("ratio"))
        state.counters["rate"] = 1.0 / state.counters["ratio"];
    state.SetItemsProcessed(state.iterations() * kPixels);
}

void BM_PlainContinuousTone(benchmark::State& state) { Area(state, false, false, cmsFLAGS_NOOPTIMIZE); }
void BM_PlainScreened(benchmark::State& state) { Area(state, true, false, cmsFLAGS_NOOPTIMIZE); }
void BM_WhiteLayer(benchmark::State& state) { Area(state, false, true, cmsFLAGS_NOOPTIMIZE); }
void BM_PlainAgainstOptimisedLcms2(benchmark::State& state) { Area(state, false, false, 0); }
BENCHMARK(BM_PlainContinuousTone)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainScreened)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WhiteLayer)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainAgainstOptimisedLcms2)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

void BM_SetXYZ(benchmark::State& state)
{
    CComPtr<ICOMHalftone> calc;
    Simulation()->createHalftone(&calc);
    float xyz[3] = {20, 30, 40};
    for (auto _ : state) {
        calc->setXYZ(xyz);
        xyz[0] = xyz[0] < 60 ? xyz[0] + 1 : 20;
    }
    Simulation()->destroyHalftone(calc);
}
BENCHMARK(BM_SetXYZ)->Unit(benchmark::kMicrosecond);

void BM_FirstOverlayFactorTable(benchmark::State& state)
{
    Simulation();
    for (auto _ : state) {
        pxm::FreeOverlayFactorTable();
        benchmark::DoNotOptimize(pxm::OverlayFactorTable());
    }
}
BENCHMARK(BM_FirstOverlayFactorTable)->Unit(benchmark::kMicrosecond);

void BM_MattWhiteFactorAfterLoad(benchmark::State& state)
{
    ICOMSimulation* simulation = Simulation();
    double value = 0;
    simulation->getMattWhiteFactor(5, UpperLCorr1, &value);
    for (auto _ : state) {
        simulation->getMattWhiteFactor(5, UpperLCorr1, &value);
        benchmark::DoNotOptimize(value);
    }
}
BENCHMARK(BM_MattWhiteFactorAfterLoad);

}  // namespace
