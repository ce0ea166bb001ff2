// Hot paths of the machine driver library against yardsticks in the same run, each timed in
// alternating rounds of subject and yardstick (bench/Interleaved.h), the ratio being the figure:
//   (a) a 100 000-step dry CStepperMotor7000::RampMove of an engraver on the port simulator
//       (sensor and quit checks on, no waits), against a bare loop making the same backend reads
//       (the front switch word 0x5300 and the controller input 0xC300 once a step) through the
//       port routines: the yardstick is the cost the checks cannot avoid, so the ratio is the
//       machine layers' own overhead per step, which the calibration subtracts;
//   (b) CHw7000::RXA_DoOneRow of an emulated 128 000-pixel bit row into the emulation TIFF,
//       against RXA7000_DoOneRow called directly with the same row into the same file and a
//       move callback that does nothing: the same board work, so the ratio is the cost of the
//       machine layer and the driver's move function (stepper, move state) on the way;
//   (c) TRVDRIVER_GetReceiveNecessary over the 84 command words, against strncmp of the same
//       words' first two characters over the same table: the same search, done by hand.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Station/card7000/Card7000.h"
#include "Station/card7000/RXA7000.h"
#include "Station/trvdriver_pc/HwKo7000.h"
#include "Station/trvdriver_pc/StepperMotor7000.h"
#include "Station/trvdriver_pc/TrvDriver.h"
#include "Station/trvdriver_pc/detail/DriverState.h"
#include "bench/BenchRoot.h"
#include "bench/Interleaved.h"
#include "platform/ports/Trvasm32.h"
#include "testing/ports/PortSimulator.h"

namespace {

constexpr DWORD kRampSteps = 100000;

void BM_DryRampMove(benchmark::State& state)
{
    bench::UseBenchRoot();
    testing_support::PortSimulator sim(0);
    CARD7000_CreateCardObjects();
    CHwKo7000 machine;
    machine.SetMaschinenType({1, 2, 2});
    machine.SetEmulation(0);
    CStepperMotor7000 stepper(&machine);
    stepper.SetEmulation(0);
    sim.SetDefaultRead(0x5300, 0xFFFF);  // no switch active
    bench::RunInterleaved(
        state, 1,
        [&] {
            benchmark::DoNotOptimize(stepper.RampMove(kRampSteps, 1, 1, 1));
            sim.ClearEvents();
        },
        [&] {
            WORD sum = 0;
            for (DWORD i = 0; i < kRampSteps; ++i) {
                sum = static_cast<WORD>(sum + ASM_Hin(0x5300));
                sum = static_cast<WORD>(sum + ASM_Hin(0xC300));
            }
            benchmark::DoNotOptimize(sum);
            sim.ClearEvents();
        });
    CARD7000_DeleteCardObjects();
}
BENCHMARK(BM_DryRampMove)->UseManualTime();

constexpr int kPixels = 128000;
constexpr int kWords = kPixels / 16;

int NoMove(int, int, int) { return 1; }

void BM_MachineRow(benchmark::State& state)
{
    bench::UseBenchRoot();
    testing_support::PortSimulator sim;
    auto& driver = trvdriver::State();
    driver.device = std::make_unique<CHwKo7000>();
    CDevice& machine = *driver.device;
    machine.CreateCards();
    machine.SetEmulation(1);
    driver.stepper = std::make_unique<CStepperMotor7000>(&machine);
    RXAEngraveParams params{};
    params.outputRowLength = kPixels;
    params.repeatRowLength = kPixels;
    params.pulseParameter = 100e-6;
    params.speed = 2.0;
    machine.GravurVorbereiten(params);
    std::vector<WORD> row(kWords);
    for (int i = 0; i < kWords; ++i)
        row[static_cast<size_t>(i)] = static_cast<WORD>(i * 2654435761u >> 16);
    // Both sides write their rows into the same emulation file, reopened before it is full.
    constexpr int kRound = 16;
    constexpr int kLinesPerFile = 256;
    int lines = 0;
    RXA7000_OpenTIFFFiles(kLinesPerFile, kPixels, 1, 10.0, 10.0);
    bench::RunInterleaved(
        state, kRound, [&] { benchmark::DoNotOptimize(machine.RXA_DoOneRow(row.data(), kWords, 0, 8, 0)); },
        [&] { benchmark::DoNotOptimize(RXA7000_DoOneRow(row.data(), kWords, 0, 8, 0, NoMove)); },
        [&] {
            if (lines + 2 * kRound > kLinesPerFile) {
                RXA7000_CloseTIFFFiles(1);
                RXA7000_OpenTIFFFiles(kLinesPerFile, kPixels, 1, 10.0, 10.0);
                lines = 0;
            }
            lines += 2 * kRound;
            sim.ClearEvents();
        });
    RXA7000_CloseTIFFFiles(1);
    driver.Clear();
    CARD7000_DeleteCardObjects();
    ASM_SetEmulation(0);
}
BENCHMARK(BM_MachineRow)->UseManualTime();

void BM_ReceiveNecessary(benchmark::State& state)
{
    bench::UseBenchRoot();
    std::vector<std::string> words;
    for (WORD i = 0; i < 84; ++i) {
        char word[8] = {};
        TRVDRIVER_GetKommando(word, i);
        words.emplace_back(word);
    }
    std::vector<std::string> answered;
    for (const std::string& word : words)
        answered.push_back(TRVDRIVER_GetReceiveNecessary(std::string(word).data()) ? "y" : "n");
    bench::RunInterleaved(
        state, 64,
        [&] {
            int yes = 0;
            for (const std::string& word : words) {
                char text[8];
                std::memcpy(text, word.c_str(), word.size() + 1);
                yes += TRVDRIVER_GetReceiveNecessary(text);
            }
            benchmark::DoNotOptimize(yes);
        },
        [&] {
            int yes = 0;
            for (const std::string& word : words) {
                char text[8];
                std::memcpy(text, word.c_str(), word.size() + 1);
                for (size_t i = 0; i < words.size(); ++i) {
                    if (std::strncmp(text, words[i].c_str(), 2) == 0 && words[i].size() == 2) {
                        yes += answered[i] == "y";
                        break;
                    }
                }
            }
            benchmark::DoNotOptimize(yes);
        });
}
BENCHMARK(BM_ReceiveNecessary)->UseManualTime();

}  // namespace
