// Hot paths of the 8000-series machines against yardsticks in the same run, each timed in
// alternating rounds of subject and yardstick (bench/Interleaved.h), the ratio being the figure:
//   (a) CHw8000::GetButtonLED with 20 entries on the controller model, against a bare
//       GVL8000_RepReceiveTxt("St") over the same model: the same exchange, so the ratio is the
//       cost of the command lookup and the decoding of the 16 bits;
//   (b) CHwKor91xx::CheckCoolingWaterTemperature with the limits already sent, against the
//       bare "Gt" exchange plus one ASM_GetLinearInterpoliertenWert over the same 39 points:
//       the exchange and the conversion the check cannot avoid, so the ratio is the cost of the
//       setup reads and the limit checks;
//   (c) KorLaserPower over a grid of inputs, against a plain loop doing the same arithmetic
//       inline over the same grid: the ratio is the cost of the refusal checks.
// Every wait runs on the simulator's virtual clock, so all three are timed on the thread's own
// time: on a loaded machine the time the core spends elsewhere falls on neither side.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

#include "Station/card7000/Card7000.h"
#include "Station/card7000/GVL7000.h"
#include "Station/hwconf32/Hwconf32.h"
#include "Station/trvdriver_pc/HwKor91xx.h"
#include "Station/trvdriver_pc/include/KorLaserPower.h"
#include "bench/BenchRoot.h"
#include "bench/Interleaved.h"
#include "platform/ports/Trvasm32.h"
#include "testing/ports/ControllerModel.h"
#include "testing/ports/PortSimulator.h"

namespace {

using testing_support::ControllerModel;

void BM_StatusRead(benchmark::State& state)
{
    bench::UseBenchRoot();
    testing_support::PortSimulator sim(0);
    CARD7000_CreateCardObjects();
    ControllerModel controller(sim, ControllerModel::Frames::k8000);
    controller.SetAnswer("St", std::string("\x44\x80", 2));
    CHwKo8000 machine;
    machine.SetEmulation(0);
    DWORD bits[20] = {};
    char answer[256] = {};
    bench::RunInterleaved<bench::ThreadClock>(
        state, 1, [&] { benchmark::DoNotOptimize(machine.GetCHw8000Ptr()->GetButtonLED(bits, 20)); },
        [&] { benchmark::DoNotOptimize(GVL8000_RepReceiveTxt("St", answer)); }, [&] { sim.ClearEvents(); });
    CARD7000_DeleteCardObjects();
}
BENCHMARK(BM_StatusRead)->UseManualTime();

void BM_TemperatureCheck(benchmark::State& state)
{
    bench::UseBenchRoot();
    testing_support::PortSimulator sim(0);
    CARD7000_CreateCardObjects();
    ControllerModel controller(sim, ControllerModel::Frames::k8000);
    controller.SetAnswer("Gt", std::string(1, static_cast<char>(117)));
    HDWSETUP_SetSetupValue(92, 15.0);
    HDWSETUP_SetSetupValue(93, 25.0);
    HDWSETUP_SetSetupValue(94, 0.0);
    CHwKor91xx machine;
    machine.SetEmulation(0);
    double value = 0;
    machine.CheckCoolingWaterTemperature(&value, 0);  // sends the limits once
    double raw[39];
    double celsius[39];
    const double points[39] = {24,  28,  32,  36,  40,  44,  48,  53,  58,  62,  67,  72,  78,
                               83,  88,  94,  100, 105, 111, 117, 123, 130, 136, 143, 149, 156,
                               163, 170, 177, 184, 191, 198, 206, 213, 221, 229, 236, 244, 252};
    for (int i = 0; i < 39; ++i) {
        raw[i] = points[i];
        celsius[i] = i;
    }
    char answer[256] = {};
    bench::RunInterleaved<bench::ThreadClock>(
        state, 1, [&] { benchmark::DoNotOptimize(machine.CheckCoolingWaterTemperature(&value, 0)); },
        [&] {
            GVL8000_RepReceiveTxt("Gt", answer);
            benchmark::DoNotOptimize(
                ASM_GetLinearInterpoliertenWert(raw, celsius, 39, static_cast<unsigned char>(answer[0])));
        },
        [&] { sim.ClearEvents(); });
    CARD7000_DeleteCardObjects();
    HDWSETUP_CleanUpDLL();
}
BENCHMARK(BM_TemperatureCheck)->UseManualTime();

void BM_LaserPower(benchmark::State& state)
{
    bench::RunInterleaved<bench::ThreadClock>(
        state, 1,
        [&] {
            double sum = 0;
            for (int file = 1; file <= 100; ++file)
                for (int days = 0; days < 400; days += 40)
                    sum += kor_laser_power::KorLaserPower(90, 80, days, 300, (file & 1) != 0, 10, file, false).output;
            benchmark::DoNotOptimize(sum);
        },
        [&] {
            double sum = 0;
            for (int file = 1; file <= 100; ++file)
                for (int days = 0; days < 400; days += 40) {
                    const double ramp = std::min(80.0 + 20.0 * days / 300.0, 100.0);
                    const double base = (file & 1) != 0 ? ramp - 10.0 : ramp;
                    sum += std::clamp(base * file * 0.01, 0.0, 100.0) * 90.0 * 0.01 * 0.1;
                }
            benchmark::DoNotOptimize(sum);
        });
}
BENCHMARK(BM_LaserPower)->UseManualTime();

}  // namespace
