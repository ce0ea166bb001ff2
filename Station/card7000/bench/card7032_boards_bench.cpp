// Hot paths of the boards behind the controller link, the multi-beam memory board and the pulse
// generator, each against a yardstick in the same run. Subject and yardstick rounds alternate
// inside every iteration, in ABBA order as bench/Interleaved.h does, so that a drift falls on
// both alike; both are timed on the thread's own clock (bench/ThreadTime.h), so that the time the
// shared core spends on other processes counts on neither side. The figure is the "ratio"
// counter, the subject's time over the yardstick's:
//   (a) GVL8000_RepReceiveTxt of a 5-character command with a 248-character answer on the
//       controller model, against a bare loop replaying the backend calls (ASM_Hout, ASM_Hin and
//       delays, same addresses and values, same order) that one such exchange made, recorded
//       beforehand. The model answers both alike, so the yardstick pays for the simulator and
//       the model as the exchange does, and the ratio is what the handshakes, polls and frame
//       work of the library add to the port traffic they cannot do without;
//   (b) TQD7000_WriteBlock of a 1 MiB block on the simulator, the bank writable, against
//       ASM_WriteBlock of the same words to the same port: the block write must cost no more
//       than the transfer itself plus its bank test;
//   (d) the memory board's emulation play-out of a 4-channel block of 128 000 drum pixels and of
//       a 160-channel block of 12 800 (write, trigger, one line a head position into the
//       emulation file), against libtiff's TIFFWriteScanline of the same lines into a PackBits
//       file;
//   (c) IPG7000_SetIPGPulses over 10 000 pulse counts from 10 to 640 000, against the bare
//       register writes of each count (index and data, the same values, worked out beforehand by
//       recording one call each): the ratio is what the period arithmetic adds to the writes.
// Every benchmark empties the simulator's record between iterations, untimed, so that neither
// side pays for its growth.
#include <benchmark/benchmark.h>
#include <tiffio.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/BenchRoot.h"
#include "Station/card7000/Card7000.h"
#include "Station/card7000/GVL7000.h"
#include "Station/card7000/IPG7000.h"
#include "Station/card7000/TQD7000.h"
#include "Station/card7000/detail/Ports.h"
#include "bench/ThreadTime.h"
#include "platform/ports/Rtime32.h"
#include "platform/ports/Trvasm32.h"
#include "platform/win32/Path.h"
#include "testing/ports/ControllerModel.h"
#include "testing/ports/PortSimulator.h"

namespace {

using testing_support::PortEvent;
using testing_support::PortSimulator;

// The board objects on the hardware path, for one benchmark.
struct Boards {
    Boards()
    {
        bench::UseBenchRoot();
        card7000::ResetPortShadows();
        ASM_SetEmulation(0);
        CARD7000_CreateCardObjects();
    }
    ~Boards() { CARD7000_DeleteCardObjects(); }
};

// Runs `round` calls of the subject and of the yardstick in every iteration, alternately first,
// each timed on the thread's clock, with `between` untimed before each iteration. The iteration
// time is both rounds (manual time); the counters are the time per call of each side and the
// ratio.
template <class Subject, class Yardstick, class Between>
void Interleave(benchmark::State& state, int round, Subject&& subject, Yardstick&& yardstick, Between&& between)
{
    auto timeRound = [round](auto& call) {
        const double start = bench::ThreadSeconds();
        for (int i = 0; i < round; ++i)
            call();
        return bench::ThreadSeconds() - start;
    };
    double subjectSeconds = 0;
    double yardstickSeconds = 0;
    bool subjectFirst = true;
    for (auto _ : state) {
        between();
        double mine;
        double theirs;
        if (subjectFirst) {
            mine = timeRound(subject);
            theirs = timeRound(yardstick);
        } else {
            theirs = timeRound(yardstick);
            mine = timeRound(subject);
        }
        subjectFirst = !subjectFirst;
        subjectSeconds += mine;
        yardstickSeconds += theirs;
        state.SetIterationTime(mine + theirs);
    }
    const double calls = static_cast<double>(state.iterations()) * round;
    if (calls > 0 && yardstickSeconds > 0) {
        state.counters["subject_ns"] = subjectSeconds * 1e9 / calls;
        state.counters["yardstick_ns"] = yardstickSeconds * 1e9 / calls;
        state.counters["ratio"] = subjectSeconds / yardstickSeconds;
    }
}

// Makes the backend calls of a record again, in order.
void Replay(const std::vector<PortEvent>& events)
{
    for (const PortEvent& event : events) {
        switch (event.kind) {
        case PortEvent::Kind::kOut:
            ASM_Hout(event.address, event.value);
            break;
        case PortEvent::Kind::kIn:
            benchmark::DoNotOptimize(ASM_Hin(event.address));
            break;
        case PortEvent::Kind::kDelay:
            REALTIME_DelayUS(static_cast<DWORD>(event.duration / 1000));
            break;
        case PortEvent::Kind::kBlockWord:
            ASM_Hout(event.address, event.value);
            break;
        }
    }
}

void BM_ControllerExchange(benchmark::State& state)
{
    PortSimulator sim(0);
    Boards boards;
    testing_support::ControllerModel controller(sim, testing_support::ControllerModel::Frames::k8000);
    controller.SetAnswer("ZS", "ZS12" + std::string(244, 'a'));
    char answer[249];
    sim.ClearEvents();
    if (GVL8000_RepReceiveTxt("ZS?01", answer) != 1 || std::string(answer).size() != 248) {
        state.SkipWithError("the exchange failed on the controller model");
        return;
    }
    const std::vector<PortEvent> exchange = sim.Events();
    Interleave(
        state, 8, [&] { benchmark::DoNotOptimize(GVL8000_RepReceiveTxt("ZS?01", answer)); },
        [&] { Replay(exchange); }, [&] { sim.ClearEvents(); });
    state.counters["backend_calls"] = static_cast<double>(exchange.size());
}
BENCHMARK(BM_ControllerExchange)->UseManualTime();

constexpr DWORD kBlockWords = 1u << 19;  // 1 MiB

void BM_MultiBeamBlock(benchmark::State& state)
{
    PortSimulator sim(0);
    Boards boards;
    sim.SetDefaultRead(0xA700, 0);  // bank 0 accessible: the first block's bank
    std::vector<WORD> words(kBlockWords);
    for (size_t i = 0; i < words.size(); ++i)
        words[i] = static_cast<WORD>(i * 40503u);
    TQDBlockParams params{};
    params.data = words.data();
    params.pixelsX = 1024;
    params.lines = kBlockWords * 16 / 1024;
    sim.ClearEvents();
    if (TQD7000_WriteBlock(params) != 1 || sim.WritesTo(0xA300).size() != kBlockWords) {
        state.SkipWithError("the block write failed on the simulator");
        return;
    }
    // Grows the record to both rounds once, untimed.
    ASM_WriteBlock(0xA300, words.data(), static_cast<int>(words.size()));
    Interleave(
        state, 1, [&] { benchmark::DoNotOptimize(TQD7000_WriteBlock(params)); },
        [&] { ASM_WriteBlock(0xA300, words.data(), static_cast<int>(words.size())); }, [&] { sim.ClearEvents(); });
}
BENCHMARK(BM_MultiBeamBlock)->UseManualTime();

// Arguments: head positions, drum pixels.
void BM_MultiBeamPlayOut(benchmark::State& state)
{
    const DWORD positions = static_cast<DWORD>(state.range(0));
    const DWORD drumPixels = static_cast<DWORD>(state.range(1));
    PortSimulator sim(0);
    Boards boards;
    CARD7000_SetEmulation(1);
    std::vector<WORD> words(positions == 4 ? ((4 * drumPixels + 7) / 8 + 1) / 2 : positions * drumPixels / 16);
    for (size_t i = 0; i < words.size(); ++i)
        words[i] = static_cast<WORD>(i * 40503u);
    TQDBlockParams params{};
    params.data = words.data();
    params.pixelsX = positions;
    params.lines = drumPixels;
    params.countFromPixels = 1;
    TQD7000_OpenTIFFFiles(1, 31.7, 20.0);
    const win32::HostPath host = win32::ToHostPath("C:\\_Yardstick.tif");
    TIFF* yardstick = host ? TIFFOpen(host.path.c_str(), "w") : nullptr;
    if (yardstick == nullptr) {
        state.SkipWithError("no yardstick file");
        return;
    }
    TIFFSetField(yardstick, TIFFTAG_IMAGEWIDTH, drumPixels);
    TIFFSetField(yardstick, TIFFTAG_IMAGELENGTH, positions);
    TIFFSetField(yardstick, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(yardstick, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(yardstick, TIFFTAG_COMPRESSION, COMPRESSION_PACKBITS);
    TIFFSetField(yardstick, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(yardstick, TIFFTAG_ROWSPERSTRIP, 0xFFFFFFFFu);
    std::vector<BYTE> lines(size_t{positions} * drumPixels);
    for (size_t i = 0; i < lines.size(); ++i)
        lines[i] = (i * 7) % 3 == 0 ? 0 : 255;
    uint32_t row = 0;
    Interleave(
        state, 4,
        [&] {
            benchmark::DoNotOptimize(TQD7000_WriteBlock(params));
            benchmark::DoNotOptimize(TQD7000_TriggerBlock(params));
        },
        [&] {
            for (DWORD k = 0; k < positions; ++k)
                TIFFWriteScanline(yardstick, lines.data() + size_t{drumPixels} * k, row++, 0);
        },
        [&] { sim.ClearEvents(); });
    TQD7000_CloseTIFFFiles(1);
    TIFFClose(yardstick);
}
BENCHMARK(BM_MultiBeamPlayOut)->Args({4, 128000})->Args({160, 12800})->UseManualTime();

constexpr int kPulseCounts = 10000;

DWORD PulseCount(int i)
{
    return 10 + static_cast<DWORD>(static_cast<uint64_t>(i) * (640000 - 10) / (kPulseCounts - 1));
}

void BM_PulseGenerator(benchmark::State& state)
{
    PortSimulator sim(0);
    Boards boards;
    // The register writes of every count, as (address, value) in order.
    std::vector<std::vector<PortEvent>> writes(kPulseCounts);
    for (int i = 0; i < kPulseCounts; ++i) {
        sim.ClearEvents();
        if (IPG7000_SetIPGPulses(PulseCount(i)) != 1) {
            state.SkipWithError("a pulse count was refused");
            return;
        }
        writes[static_cast<size_t>(i)] = sim.Events();
    }
    Interleave(
        state, 1,
        [&] {
            for (int i = 0; i < kPulseCounts; ++i)
                benchmark::DoNotOptimize(IPG7000_SetIPGPulses(PulseCount(i)));
        },
        [&] {
            for (const std::vector<PortEvent>& one : writes)
                for (const PortEvent& event : one)
                    ASM_Hout(event.address, event.value);
        },
        [&] { sim.ClearEvents(); });
}
BENCHMARK(BM_PulseGenerator)->UseManualTime();

}  // namespace
