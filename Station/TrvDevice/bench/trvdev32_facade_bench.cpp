// Hot paths of the device facade against yardsticks in the same run, each timed in alternating
// rounds of subject and yardstick (bench/Interleaved.h) on the thread's own time, the ratio
// being the figure:
//   (a) TRVDEVIC_RXA_DoOneRow of an emulated 128000-pixel bit row (no TIFF open) on a KO7000
//       made by TRVDEVIC_InitEngraver, against RXA7000_DoOneRow called directly with the same
//       row and the same move callback the machine hands the board: the board's work is the
//       same, so the ratio is the cost of facade, driver and machine object;
//   (b) TRVDEVIC_MaschineIstKOR91xx_EL8000 with no machine object, against a bare
//       HDWSETUP_GetDevice(name, 25): the device name read the predicate cannot avoid, so the
//       ratio is the cost of the driver's query and the table look-up;
//   (c) TRVDEVIC_GetButtonLED(states, 20) on a KOR8002 talking to the controller model, against
//       a bare GVL8000_RepReceiveTxt("St") over the same model: the same exchange, so the ratio
//       is the cost of facade, driver, command look-up and decoding.
// Every wait runs on the simulator's virtual clock.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Station/TrvDevice/TrvDev32.h"
#include "Station/card7000/Card7000.h"
#include "Station/card7000/GVL7000.h"
#include "Station/card7000/RXA7000.h"
#include "Station/hwconf32/Hwconf32.h"
#include "Station/trvdriver_pc/HwKo8000.h"
#include "Station/trvdriver_pc/detail/DriverState.h"
#include "bench/BenchRoot.h"
#include "bench/Interleaved.h"
#include "platform/ports/Trvasm32.h"
#include "testing/ports/ControllerModel.h"
#include "testing/ports/DeviceName.h"
#include "testing/ports/PortSimulator.h"

namespace {

constexpr int kPixels = 128000;
constexpr int kWords = kPixels / 16;

// The device the setup store names from its next use.
void SetDevice(const char* name)
{
    HDWSETUP_CleanUpDLL();
    testing_support::SetDeviceName(name);
}

// A bit row of runs of 1 to 31 pixels.
std::vector<WORD> BitRow()
{
    std::vector<BYTE> pixels(kPixels);
    unsigned seed = 7;
    bool set = false;
    for (size_t i = 0; i < pixels.size();) {
        seed = seed * 1103515245u + 12345u;
        const size_t run = 1 + (seed >> 16) % 31;
        for (size_t j = 0; j < run && i < pixels.size(); ++j)
            pixels[i++] = set ? 1 : 0;
        set = !set;
    }
    std::vector<BYTE> packed(kPixels / 8);
    ASM_ByteBitCodierungPX(pixels.data(), packed.data(), kPixels);
    std::vector<WORD> words(kWords);
    std::memcpy(words.data(), packed.data(), packed.size());
    return words;
}

void BM_DoOneRow(benchmark::State& state)
{
    bench::UseBenchRoot();
    testing_support::PortSimulator sim(0);
    CARD7000_CreateCardObjects();
    SetDevice("KO7000");
    if (TRVDEVIC_InitEngraver(1) != 1 || TRVDEVIC_InitHardware() != 1 ||
        TRVDEVIC_GravurVorbereiten(0, 0, 0, 0, kPixels, kPixels, 100e-6, 2.0, kPixels, 0, 0) != 1) {
        state.SkipWithError("the emulated KO7000 did not start");
        return;
    }
    TRVDEVIC_RXA_SetFirstRow();
    std::vector<WORD> row = BitRow();
    bench::RunInterleaved<bench::ThreadClock>(
        state, 4, [&] { benchmark::DoNotOptimize(TRVDEVIC_RXA_DoOneRow(row.data(), kWords, 0, 8, 0)); },
        [&] { benchmark::DoNotOptimize(RXA7000_DoOneRow(row.data(), kWords, 0, 8, 0, &TRVDRIVER_SmMoveUntilReady)); },
        [&] { sim.ClearEvents(); });
    TRVDEVIC_ClearMaschinenType();
    CARD7000_DeleteCardObjects();
    HDWSETUP_CleanUpDLL();
}
BENCHMARK(BM_DoOneRow)->UseManualTime();

void BM_Predicate(benchmark::State& state)
{
    bench::UseBenchRoot();
    SetDevice("KOR9312_EL8000");
    char name[26] = {};
    bench::RunInterleaved<bench::ThreadClock>(
        state, 256, [&] { benchmark::DoNotOptimize(TRVDEVIC_MaschineIstKOR91xx_EL8000()); },
        [&] {
            HDWSETUP_GetDevice(name, 25);
            benchmark::DoNotOptimize(name);
        });
    HDWSETUP_CleanUpDLL();
}
BENCHMARK(BM_Predicate)->UseManualTime();

void BM_ButtonLED(benchmark::State& state)
{
    bench::UseBenchRoot();
    testing_support::PortSimulator sim(0);
    CARD7000_CreateCardObjects();
    testing_support::ControllerModel controller(sim, testing_support::ControllerModel::Frames::k8000);
    controller.SetAnswer("St", std::string("\x44\x80", 2));
    trvdriver::State().device = std::make_unique<CHwKo8000>();
    trvdriver::State().device->SetEmulation(0);
    DWORD states[20] = {};
    char answer[256] = {};
    bench::RunInterleaved<bench::ThreadClock>(
        state, 1, [&] { benchmark::DoNotOptimize(TRVDEVIC_GetButtonLED(states, 20)); },
        [&] { benchmark::DoNotOptimize(GVL8000_RepReceiveTxt("St", answer)); }, [&] { sim.ClearEvents(); });
    trvdriver::State().Clear();
    CARD7000_DeleteCardObjects();
}
BENCHMARK(BM_ButtonLED)->UseManualTime();

}  // namespace
