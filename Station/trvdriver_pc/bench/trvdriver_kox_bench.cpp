// The focus of the multi-head and multi-beam machines against their yardsticks in the same run.
//
// The multi-head engraver:
// CHwKox8000::SetEngrFokus on the optics model, the lens at the engraving position and the
// focus giving a defocus of 400 steps, against the bare BLQ7000_SetDefokusPosition(400) from
// the same position. Both make the same lens moves (550 steps back, 150 forward), so the ratio
// is the cost of what the focus adds: the log line, the focus-row steps of the setup, the
// table handed to the board and its interpolation.
//
// Each call must start with the lens at the engraving position, so the lens is brought back
// untimed before every call; the calls alternate in ABBA order as in bench/Interleaved.h, and
// the counters are the same (subject_ns, yardstick_ns, ratio). Every wait runs on the
// simulator's virtual clock, so the calls are timed on the thread's own time.
#include <benchmark/benchmark.h>

#include "Station/card7000/BLQ7000.h"
#include "Station/card7000/Card7000.h"
#include "Station/card7000/GVL7000.h"
#include "Station/hwconf32/Hwconf32.h"
#include "Station/trvdriver_pc/HwKox8000.h"
#include "Station/trvdriver_pc/HwKor91xxR.h"
#include "Station/trvdriver_pc/HwMultibeam.h"
#include "Station/trvdriver_pc/detail/DriverState.h"
#include "bench/BenchRoot.h"
#include "bench/Interleaved.h"
#include "platform/ports/Rtime32.h"
#include "platform/ports/Trvasm32.h"
#include "testing/ports/ControllerModel.h"
#include "testing/ports/HwViewRecorder.h"
#include "testing/ports/OpticsModel.h"
#include "testing/ports/PortSimulator.h"

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kEngravingPosition = 2000;
constexpr int kDefocus = 400;
constexpr int kPoints = 11;
// The machine's wait before it first looks whether the lens stands.
constexpr DWORD kLensStartDelayMs = 1000;

// Times subject and yardstick in ABBA order, each call from the state reset() leaves (reset
// untimed), on the thread's own time; the counters subject_ns, yardstick_ns and ratio.
template <class Subject, class Yardstick, class Reset>
void Alternate(benchmark::State& state, Subject&& subject, Yardstick&& yardstick, Reset&& reset)
{
    auto timed = [&reset](auto&& call) {
        reset();
        const double start = bench::ThreadClock::Now();
        call();
        return bench::ThreadClock::Now() - start;
    };
    double subjectSeconds = 0;
    double yardstickSeconds = 0;
    bool subjectFirst = true;
    for (auto _ : state) {
        double mine;
        double theirs;
        if (subjectFirst) {
            mine = timed(subject);
            theirs = timed(yardstick);
        } else {
            theirs = timed(yardstick);
            mine = timed(subject);
        }
        subjectFirst = !subjectFirst;
        subjectSeconds += mine;
        yardstickSeconds += theirs;
        state.SetIterationTime(mine + theirs);
    }
    const double calls = static_cast<double>(state.iterations());
    if (calls > 0 && yardstickSeconds > 0) {
        state.counters["subject_ns"] = subjectSeconds * 1e9 / calls;
        state.counters["yardstick_ns"] = yardstickSeconds * 1e9 / calls;
        state.counters["ratio"] = subjectSeconds / yardstickSeconds;
    }
}

void BM_KoxFocus(benchmark::State& state)
{
    bench::UseBenchRoot();
    testing_support::PortSimulator sim(0);
    CARD7000_CreateCardObjects();
    testing_support::OpticsModel lens(sim);
    HDWSETUP_SetSetupValue(44, 50.0);  // focus rows 50 steps apart
    CHwKox8000 machine;
    machine.SetEmulation(0);
    lens.SetLens(100);
    machine.SetCalibParam(640.0, 640.0, kEngravingPosition);
    machine.SetRapportPos(0);

    // Row steps 0, 50, ... 500 against defocus 0, 100, ... 1000: focus 200 is 400 steps.
    double defocus[kPoints];
    double rowSteps[kPoints];
    for (int i = 0; i < kPoints; ++i)
        defocus[i] = 100.0 * i;
    const double focus = 200.0;

    auto backToEngravingPosition = [&] {
        BLQ7000_SetDefokusPosition(0);
        lens.ClearSteps();
        sim.ClearEvents();
    };
    auto subject = [&] { benchmark::DoNotOptimize(machine.SetEngrFokus(focus, defocus, rowSteps, kPoints)); };
    auto yardstick = [&] { benchmark::DoNotOptimize(BLQ7000_SetDefokusPosition(kDefocus)); };

    // Both must end where the other does.
    backToEngravingPosition();
    subject();
    const long subjectEnd = lens.Lens();
    backToEngravingPosition();
    yardstick();
    if (lens.Lens() != subjectEnd)
        state.SkipWithError("the focus and the bare defocus end at different lens positions");

    Alternate(state, subject, yardstick, backToEngravingPosition);
    CARD7000_DeleteCardObjects();
    HDWSETUP_CleanUpDLL();
}
BENCHMARK(BM_KoxFocus)->UseManualTime();

// The focus of the multi-beam machine, whose lens moves by controller commands: from focus
// 100 um to 500 um (and back, untimed) on the controller model, against the bare exchanges of
// the commands that call sent ("Ro"/"Rd" moves, each with the wait for the lens to stand, and
// their "Ge" answers), in the same order.
void BM_MultibeamFocus(benchmark::State& state)
{
    bench::UseBenchRoot();
    testing_support::PortSimulator sim(0);
    testing_support::HwViewRecorder window;
    ASM_SetEmulation(0);
    CARD7000_CreateCardObjects();
    testing_support::ControllerModel controller(sim, testing_support::ControllerModel::Frames::k8000);
    controller.SetAnswer("Ge", "000000");
    HDWSETUP_SetSetupValue(44, 100.0);
    auto owned = std::make_unique<CHwMultibeam>();
    CHwMultibeam& machine = *owned;
    trvdriver::State().device = std::move(owned);
    machine.SetEmulation(0);
    machine.SetCalibParam(310.0, 300.0, 1800);

    double defocus[kPoints];
    double rowSteps[kPoints];
    for (int i = 0; i < kPoints; ++i)
        defocus[i] = 100.0 * i;
    auto focus = [&](double um) { return machine.SetEngrFokus(um, defocus, rowSteps, kPoints); };
    focus(100.0);

    // The commands of one call from 100 um to 500 um.
    const size_t before = controller.Received().size();
    focus(500.0);
    const std::vector<std::string> all = controller.Received();
    const std::vector<std::string> commands(all.begin() + static_cast<long>(before), all.end());
    focus(100.0);
    if (commands.empty())
        state.SkipWithError("the focus sent no command");

    auto subject = [&] { benchmark::DoNotOptimize(focus(500.0)); };
    // Each lens move is followed by the machine's own wait for the lens to stand: the fixed
    // delay before the first look and the reads of the controller's moving signal.
    auto yardstick = [&] {
        char answer[64] = {};
        for (const std::string& command : commands) {
            if (command == "Ge") {
                benchmark::DoNotOptimize(machine.SendKommandoWithAnswer(command.c_str(), answer));
                continue;
            }
            benchmark::DoNotOptimize(machine.SendKommando(command.c_str()));
            REALTIME_Delay(kLensStartDelayMs);
            while (GVL7000_TestRapportStand() != 1) {
            }
        }
    };
    auto back = [&] {
        focus(100.0);
        sim.ClearEvents();
    };

    Alternate(state, subject, yardstick, back);
    trvdriver::State().Clear();
    CARD7000_DeleteCardObjects();
    HDWSETUP_CleanUpDLL();
}
BENCHMARK(BM_MultibeamFocus)->UseManualTime();

// The focus of the lens-focus engraver: from the back end (reached untimed) to the calibrated
// focus position on the controller model, against the bare exchanges of the commands that call
// sent (the status reads, the "Rd" move and its "Ge" answer), in the same order. The port
// traffic of the two differs by the position wait's one poll and its start delay on the virtual
// clock; what the call adds besides is host work, most of it its ten log lines.
void BM_Kor91xxRFocus(benchmark::State& state)
{
    bench::UseBenchRoot();
    testing_support::PortSimulator sim(0);
    testing_support::HwViewRecorder window;
    ASM_SetEmulation(0);
    CARD7000_CreateCardObjects();
    testing_support::ControllerModel controller(sim, testing_support::ControllerModel::Frames::k8000);
    controller.SetAnswer("Ge", "00000");
    controller.SetAnswer("St", std::string(2, '\0'));
    auto owned = std::make_unique<CHwKor91xxR>();
    CHwKor91xxR& machine = *owned;
    trvdriver::State().device = std::move(owned);
    machine.SetEmulation(0);
    machine.SetCalibParam(310.0, 300.0, 1800);
    auto focus = [&] { return machine.SetEngrFokus(250.0, nullptr, nullptr, 0); };
    auto back = [&] {
        machine.LenseMove(65533, 0);
        sim.ClearEvents();
    };
    back();

    const size_t before = controller.Received().size();
    focus();
    const std::vector<std::string> all = controller.Received();
    const std::vector<std::string> commands(all.begin() + static_cast<long>(before), all.end());
    back();
    if (commands.empty())
        state.SkipWithError("the focus sent no command");

    auto subject = [&] { benchmark::DoNotOptimize(focus()); };
    auto yardstick = [&] {
        char answer[64] = {};
        for (const std::string& command : commands)
            benchmark::DoNotOptimize(command == "Ge" || command == "St"
                                         ? machine.SendKommandoWithAnswer(command.c_str(), answer)
                                         : machine.SendKommando(command.c_str()));
    };
    Alternate(state, subject, yardstick, back);
    trvdriver::State().Clear();
    CARD7000_DeleteCardObjects();
    HDWSETUP_CleanUpDLL();
}
BENCHMARK(BM_Kor91xxRFocus)->UseManualTime();

}  // namespace
