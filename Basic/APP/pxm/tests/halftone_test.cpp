// The halftone simulation: the Lab ramp, toDensity, the tables against the reference model and
// lcms2, the fast energy table, the property and the events, and the table size.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Basic/APP/pxm/tests/PxmTestSupport.h"
#include "platform/com/TaskMem.h"

namespace {

using pxmtest::Monitor;
using pxmtest::PxmHost;

// Pairs one simulation with one calculator made by it. The simulation keeps a reference of its
// own, so the destructor first has it give that up and then drops the fixture's. A test may
// release calc early; the destructor then passes a null pointer and its Release does nothing.
struct Halftone {
    explicit Halftone(PxmHost& pxm) : simulation(pxm.NewSimulation())
    {
        EXPECT_EQ(simulation->createHalftone(&calc), S_OK);
    }
    ~Halftone()
    {
        simulation->destroyHalftone(calc);
        calc.Release();
    }
    std::array<float, 3> Lab(int density)
    {
        // The -1 start values make a component that toCIELab leaves unwritten fail the comparison.
        float lab[3] = {-1, -1, -1};
        float* place = lab;
        EXPECT_EQ(calc->toCIELab(density, &place), S_OK);
        return {lab[0], lab[1], lab[2]};
    }
    void Set(const pxmref::Vec3& xyz)
    {
        // Narrowing to float happens here, so the calculator sees float values even though the
        // reference colours are doubles. A failing ASSERT leaves only Set, and the calling test
        // runs on.
        float values[3] = {float(xyz[0]), float(xyz[1]), float(xyz[2])};
        ASSERT_EQ(calc->setXYZ(values), S_OK);
    }
    CComPtr<ICOMSimulation> simulation;
    CComPtr<ICOMHalftone> calc;
};

void ExpectLab(const std::array<float, 3>& lab, double L, double a, double b)
{
    EXPECT_NEAR(lab[0], L, 1e-3);
    EXPECT_NEAR(lab[1], a, 1e-3);
    EXPECT_NEAR(lab[2], b, 1e-3);
}

TEST(HalftoneSimple, LabRampAndDensityOfLightness)
{
    PxmHost pxm;
    Halftone h(pxm);
    h.Set(pxmtest::XyzOfLab(50, 60, -40));
    ExpectLab(h.Lab(0), 100, 0, 0);
    // With k = 128/255 = 0.50196, lightness runs linearly from paper to ink: 50 + 0.49804 * 50 =
    // 74.902. Chroma follows 1 - exp(-5k) = 0.91872, which gives 60 * 0.91872 = 55.123 and -40 *
    // 0.91872 = -36.749.
    ExpectLab(h.Lab(128), 74.902, 55.123, -36.749);
    // Densities outside 0 to 255, negative ones included, count as full tone. Even there chroma
    // reaches only 1 - exp(-5) = 0.99326 of the ink's, hence 59.596 instead of 60.
    for (int density : {255, 300, -1})
        ExpectLab(h.Lab(density), 50, 59.596, -39.730);

    float density = -1;
    // A lightness darker than the ink's 50 is held at 255, and one above the paper's 100 is held
    // at 0. Between them the result is linear: (100 - 75) / (100 - 50) * 255 = 127.5.
    EXPECT_EQ(h.calc->toDensity(50, 40, &density), S_OK);
    EXPECT_EQ(density, 255.0f);
    EXPECT_EQ(h.calc->toDensity(50, 101, &density), S_OK);
    EXPECT_EQ(density, 0.0f);
    EXPECT_EQ(h.calc->toDensity(50, 75, &density), S_OK);
    EXPECT_FLOAT_EQ(density, 127.5f);

    // An ink at or beyond the paper's lightness is paper at every density.
    h.Set({94.811, 100.0, 107.325});
    for (int d : {0, 128, 255})
        ExpectLab(h.Lab(d), 100, 0, 0);
    h.Set({120, 130, 140});
    ExpectLab(h.Lab(255), 100, 0, 0);
}

TEST(HalftoneSimple, NewCalculatorEventsAndProperty)
{
    PxmHost pxm;
    Halftone h(pxm);
    for (int d : {0, 100, 255})
        for (int w : {0, 1, 2, 3})
            EXPECT_EQ(h.calc->getEnergy(d, w), 0.0f);
    // Starts from a value other than the expected one, so that a call which writes nothing is
    // noticed.
    _EBaseColorProperties property = BCP_Opaque;
    EXPECT_EQ(h.calc->getProperty(&property), S_OK);
    EXPECT_EQ(property, BCP_None);

    // The observer records the sender as an IObserving pointer, so the calculator's events are
    // counted by that interface.
    CComPtr<IObserving> observing;
    h.calc->QueryInterface(IID_IObserving, reinterpret_cast<void**>(&observing));
    FakeObserver& observer = *pxm.host.observer;
    observer.ClearCalls();
    EXPECT_EQ(h.calc->setProperty(BCP_PigmentWhite150gPerKg), S_OK);
    // A null colour is accepted with S_OK, but it raises no change event, and the property still
    // reads BCP_None afterwards.
    EXPECT_EQ(h.calc->setXYZ(nullptr), S_OK);
    EXPECT_EQ(h.calc->getProperty(&property), S_OK);
    EXPECT_EQ(property, BCP_None);
    EXPECT_EQ(observer.CountOf(FakeObserver::Op::Inform, observing), 0);

    h.Set(pxmtest::XyzOfLab(50, 60, -40));
    EXPECT_EQ(observer.CountOf(FakeObserver::Op::Inform, observing), 1);
    EXPECT_EQ(observer.Calls().back().reason, ObserverEvent_HalftoneXYZChanged);
    // Components run from 0 to 2; index 3 gives zero even when the table is filled, as the nonzero
    // component 1 in the next check shows.
    EXPECT_EQ(h.calc->getEnergy(255, 3), 0.0f);
    EXPECT_GT(h.calc->getEnergy(255, 1), 0.0f);

    // The final release (after the simulation gave its reference up) sends the destroy event.
    IObserving* observed = observing;
    // Gives up this extra reference so that h.calc holds the last one later. The raw pointer kept
    // above is only compared with the recorded sender.
    observing.Release();
    observer.ClearCalls();
    h.simulation->destroyHalftone(h.calc);
    // Drops whatever destroyHalftone raised, so the one event counted below can only come from the
    // final Release.
    observer.ClearCalls();
    h.calc.Release();
    ASSERT_EQ(observer.CountOf(FakeObserver::Op::Inform, observed), 1);
    EXPECT_EQ(observer.Calls().front().reason, ObserverEvent_Destroy);
}

TEST(HalftoneSimple, TableSizeIsWhatWasAskedFor)
{
    PxmHost pxm;
    Halftone h(pxm);
    // 4096 is the largest size accepted, as 4097 fails below. The size is set before the colour
    // because setXYZ is what fills the rows.
    ASSERT_EQ(h.calc->setSize(4096), S_OK);
    h.Set(pxmtest::XyzOfLab(40, 10, 10));
    void* table = nullptr;
    h.calc->getFastEnergyTable(&table);
    ASSERT_NE(table, nullptr);
    // Row 4095 is full tone (densities beyond 255 are full tone), and the last row.
    EXPECT_EQ(h.calc->getEnergy(4095, 1), h.calc->getEnergy(255, 1));
    // A row past the end reads as the last row.
    EXPECT_EQ(h.calc->getEnergy(5000, 1), h.calc->getEnergy(4095, 1));
    // The table is handed over as COM task memory, and the caller has to free it.
    CoTaskMemFree(table);
    for (int bad : {0, -1, 4097}) {
        EXPECT_EQ(h.calc->setSize(bad), E_FAIL) << bad;
        EXPECT_EQ(pxmtest::ErrorOf(h.calc), OMBRA_E_INVALIDVALUE);
    }
    ASSERT_EQ(h.calc->setSize(2), S_OK);
    EXPECT_EQ(h.calc->getEnergy(1, 1), 0.0f);  // zero until the next setXYZ
}

// Rows of the RGB and energy tables against the reference model and lcms2's transform.
void CheckTables(Monitor monitor)
{
    PxmHost pxm(monitor);
    ASSERT_FALSE(pxm.profile.empty());
    // The output is blue first, while toRGB gives red first, so channel c is compared with bgr[2 -
    // c] below.
    pxmref::MonitorTransform lcms(pxm.profile, TYPE_BGR_8);
    ASSERT_TRUE(lcms.Valid());
    Halftone h(pxm);
    const pxmref::Vec3 inks[] = {pxmtest::XyzOfLab(50, 60, -40), pxmtest::XyzOfLab(85, -10, 80),
                                 pxmtest::XyzOfLab(20, 5, -30)};
    for (const pxmref::Vec3& ink : inks) {
        h.Set(ink);
        // The model gets the ink after the same rounding to float that Set applies, so that
        // rounding cannot show up as a difference.
        const float in[3] = {float(ink[0]), float(ink[1]), float(ink[2])};
        const pxmref::Vec3 used = {in[0], in[1], in[2]};
        const std::vector<pxmref::Vec3> energy = pxm.model->EnergyRows(used);
        void* fast = nullptr;
        h.calc->getFastEnergyTable(&fast);
        ASSERT_NE(fast, nullptr);
        const float* rows = static_cast<const float*>(fast);
        int misses = 0;
        for (int i = 0; i < 256; ++i) {
            const std::array<int, 3> bgr = lcms.Bgr(pxmref::Model::Encode(energy[i]));
            float rgb[3];
            float* place = rgb;
            ASSERT_EQ(h.calc->toRGB(i, &place), S_OK);
            for (int c = 0; c < 3; ++c) {
                // Each deviation raises misses, but only the first four are printed. The check
                // after the loop fails on the total, so later ones still count.
                if (std::abs(rgb[c] - bgr[2 - c]) > 1 && ++misses < 5)
                    ADD_FAILURE() << "row " << i << " channel " << c << ": " << rgb[c] << " vs " << bgr[2 - c];
                // The absolute part covers energies near zero, the relative part large ones: an
                // energy of 100 may differ by 0.0101.
                const double tolerance = 1e-4 + 1e-4 * energy[i][c];
                if (std::abs(h.calc->getEnergy(i, c) - energy[i][c]) > tolerance && ++misses < 5)
                    ADD_FAILURE() << "energy " << i << " " << c << ": " << h.calc->getEnergy(i, c) << " vs "
                                  << energy[i][c];
                // The fast table holds three floats per row without gaps and must match getEnergy
                // exactly, not just within the tolerance.
                EXPECT_EQ(rows[3 * i + c], h.calc->getEnergy(i, c));
            }
        }
        EXPECT_EQ(misses, 0);
        CoTaskMemFree(fast);
    }
}

TEST(HalftoneSimple, TablesAgreeWithLcms2OnColordSrgb) { CheckTables(Monitor::ColordSrgb); }
TEST(HalftoneSimple, TablesAgreeWithLcms2OnColordAdobeRgb) { CheckTables(Monitor::ColordAdobeRgb); }

}  // namespace

namespace {

TEST(HalftoneSimple, ColoursOfAnyValueGiveFiniteTables)
{
    pxmtest::PxmHost pxm;
    CComPtr<ICOMSimulation> simulation = pxm.NewSimulation();
    CComPtr<ICOMHalftone> calc;
    ASSERT_EQ(simulation->createHalftone(&calc), S_OK);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Negative, far brighter than paper, not a number, and large enough to overflow once squared
    // or cubed in float.
    const float inks[][3] = {{-5, -10, -20}, {500, 600, 700}, {nan, 50, 20}, {1e30f, 0, 0}};
    for (const auto& ink : inks) {
        float xyz[3] = {ink[0], ink[1], ink[2]};
        const HRESULT hr = calc->setXYZ(xyz);
        if (FAILED(hr)) {
            // A colour CcmBridge refuses is the conversion's failure, recorded as such.
            EXPECT_EQ(pxmtest::ErrorOf(calc), 24);
            continue;
        }
        // Steps of 51 visit six rows, from 0 to 255, with both ends included.
        for (int d = 0; d < 256; d += 51)
            for (int c = 0; c < 3; ++c) {
                EXPECT_TRUE(std::isfinite(calc->getEnergy(d, c))) << ink[0] << " " << d;
                float rgb[3] = {-1, -1, -1};
                float* place = rgb;
                ASSERT_EQ(calc->toRGB(d, &place), S_OK);
                // These bounds also catch NaN, since a comparison with NaN is false.
                EXPECT_GE(rgb[c], 0.0f);
                EXPECT_LE(rgb[c], 255.0f);
            }
    }
    simulation->destroyHalftone(calc);
}

}  // namespace
