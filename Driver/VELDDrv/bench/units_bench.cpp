// The unit devices' hot paths against yardsticks in the same run.
//
// (a) Coding: the run-length coding of one 64 KiB row (32 Ki pixel words) against memcpy of the same
// row into a yardstick buffer. Both read every byte of the row once and write their result to
// memory, so the copy is the floor of any pass over the row; the coding must stay within 4x its
// time (at least a quarter of its throughput) for rows of long runs. Rows of random bits (a run
// every two bits, the worst case for the code) are reported beside them. The two are timed in
// alternating rounds on the thread's own clock (bench/Interleaved.h), so load on the machine
// falls on both alike; the figure is the "ratio" counter (coding time over copy time).
//
// The devices on an in-process kernel with one simulated board, on the real clock (no virtual
// register cost), each against a yardstick that makes the same register accesses on the board
// directly, so the ratio is what the driver adds to the bus work it cannot avoid:
// (b) one write request of an 8 KiB row of long runs to the RXA unit with fast write on (coding,
//     the status polls, the data words and the end word), against a replay of the register
//     accesses that very request made, recorded once; the wall time of one row end to end is
//     reported as "row_wall_us";
// (c) a 2 MiB fill of the TQD unit's bank by burst writes (memory variant 7) with its running
//     sum, against a bare loop of the same 32-bit register writes between the same two writes
//     of the board's burst switch;
// (d) the RXA measurement of one revolution's laser and encoder pulses, against a bare loop of
//     status reads (the nine register accesses of a bus read): "ratio" is the time per status
//     read of the measurement over that of the loop.
// Report the "ratio" counters' medians and spreads over --benchmark_repetitions=5, pinned with
// taskset; (b) to (d) time on the thread's own clock.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Driver/VELDDrv/VELDDrvProtocol.h"
#include "Driver/VELDDrv/detail/RunLengthCoder.h"
#include "bench/BenchRoot.h"
#include "bench/Interleaved.h"
#include "bench/YardstickBuffers.h"
#include "platform/kernel/Kernel.h"
#include "platform/kernel/board/models/RxaModel.h"
#include "platform/kernel/board/models/TqdModel.h"
#include "platform/win32/Registry.h"

extern "C" kernel::NTSTATUS DriverEntry(kernel::DriverObject* driver, const char* registryPath);

namespace {

constexpr size_t kRowWords = 32 * 1024;

std::vector<uint16_t> LongRuns(size_t words = kRowWords)
{
    std::vector<uint16_t> row(words);
    std::mt19937 rng(7);
    size_t k = 0;
    while (k < row.size()) {
        const size_t length = 8 + rng() % 56;  // runs of 128 to 1008 bits
        const uint16_t value = (rng() & 1) ? 0xFFFF : 0x0000;
        for (size_t j = 0; j < length && k < row.size(); ++j)
            row[k++] = value;
    }
    return row;
}

std::vector<uint16_t> RandomBits()
{
    std::vector<uint16_t> row(kRowWords);
    std::mt19937 rng(11);
    for (auto& w : row)
        w = static_cast<uint16_t>(rng());
    return row;
}

void CodeAgainstCopy(benchmark::State& state, const std::vector<uint16_t>& row)
{
    bench::YardstickPair<uint16_t> copy(row.size());
    std::memcpy(copy.source(), row.data(), row.size() * 2);
    std::vector<uint8_t> coded;
    coded.reserve(row.size() * 16);
    bench::RunInterleaved<bench::ThreadClock>(
        state, 16,
        [&] {
            velddrv::CodeRow(row.data(), row.size(), coded);
            benchmark::DoNotOptimize(coded.data());
        },
        [&] {
            std::memcpy(copy.destination(), copy.source(), row.size() * 2);
            benchmark::DoNotOptimize(copy.destination());
            benchmark::ClobberMemory();
        });
    state.counters["coded_bytes"] = static_cast<double>(coded.size());
}

void BM_CodeRowLongRuns(benchmark::State& state) { CodeAgainstCopy(state, LongRuns()); }
void BM_CodeRowRandomBits(benchmark::State& state) { CodeAgainstCopy(state, RandomBits()); }

BENCHMARK(BM_CodeRowLongRuns)->UseManualTime();
BENCHMARK(BM_CodeRowRandomBits)->UseManualTime();

// ---- the devices on a board ----

using namespace velddrv;

void WriteDword(const char* name, DWORD value)
{
    HKEY key = nullptr;
    RegCreateKeyEx(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Enum\\PCI\\SIMBOARD\\0\\Device Parameters", 0,
                   nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    RegSetValueEx(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4);
    RegCloseKey(key);
}

// An in-process kernel on the real clock with one board carrying `unit` and an open file.
struct Rig {
    Rig(uint32_t mask, std::shared_ptr<kernel::board::BusUnit> unit, uint32_t rpm)
    {
        bench::UseBenchRoot();
        WriteDword("DeviceMask", mask);
        WriteDword("EnableFastWrite", 1);
        kernel::KernelOptions options;
        kernel::board::BoardConfig board;
        board.units = 0;
        board.values["DrumRpm"] = rpm;
        board.extraUnits.push_back(std::move(unit));
        options.boards = std::vector<kernel::board::BoardConfig>{board};
        k = std::make_unique<kernel::Kernel>(options);
        k->LoadDriver(&DriverEntry);
        for (const auto& path : k->DeviceInterfaces(GUID_VELDDRV_INTERFACE))
            k->Open(path, &file);
    }
    kernel::board::SimulatedBoard& Board() { return k->Bus().Board(0); }
    template <class Record>
    bool Send(uint32_t code, const Record& record)
    {
        std::vector<uint8_t> bytes(sizeof(Record));
        codec::Encode(record, bytes.data());
        uint32_t returned = 0;
        return k->DeviceIoControl(*file, code, bytes.data(), static_cast<uint32_t>(bytes.size()), nullptr, 0,
                                  &returned) == kernel::STATUS_SUCCESS;
    }
    bool Write(const std::vector<uint8_t>& bytes)
    {
        uint32_t written = 0;
        return k->WriteFile(*file, bytes.data(), static_cast<uint32_t>(bytes.size()), &written) ==
               kernel::STATUS_SUCCESS;
    }
    std::unique_ptr<kernel::Kernel> k;
    std::shared_ptr<kernel::FileObject> file;
};

std::vector<uint8_t> Bytes(const std::vector<uint16_t>& words)
{
    std::vector<uint8_t> bytes(words.size() * 2);
    for (size_t i = 0; i < words.size(); ++i)
        codec::EncodeU16(words[i], bytes.data() + 2 * i);
    return bytes;
}

void Replay(kernel::board::SimulatedBoard& board, const std::vector<kernel::board::RegisterAccess>& accesses,
            uint32_t& sink)
{
    for (const auto& a : accesses) {
        if (a.op == 'W')
            board.Write(a.offset, a.width, a.value);
        else
            sink += board.Read(a.offset, a.width);
    }
}

void BM_RxaCodedRowOnTheBoard(benchmark::State& state)
{
    auto model = std::make_shared<kernel::board::RxaModel>();
    Rig rig(DeviceMask_RXA, model, 500);
    _OutputParams reinitialise;
    reinitialise.reinitialise = 1;
    _OutputParams params;
    const uint32_t p[7] = {20000, 10, 1000, 500, 100, 1000, 10};
    std::copy(std::begin(p), std::end(p), params.P);
    const std::vector<uint8_t> row = Bytes(LongRuns(4096));
    if (!rig.Send(IOCTL_SET_SIMMER_PARAMS, _SimmerParams{10000, 500, 0, 0, 0, 0}) ||
        !rig.Send(IOCTL_SET_OUTPUT_PARAMS, reinitialise) || !rig.Send(IOCTL_SET_OUTPUT_PARAMS, params) ||
        !rig.Write(row)) {
        state.SkipWithError("the unit did not take its first row");
        return;
    }
    auto& recorder = rig.Board().Recorder();
    recorder.Clear();
    recorder.SetRecording(true);
    const uint32_t before = model->DataWords();
    rig.Write(row);
    recorder.SetRecording(false);
    const auto accesses = recorder.Accesses();
    const uint32_t busWords = model->DataWords() - before;
    recorder.Clear();
    // One row end to end on the wall clock.
    constexpr int kWallRows = 50;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kWallRows; ++i)
        rig.Write(row);
    const double wallUs =
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() / kWallRows;
    uint32_t sink = 0;
    bool ok = true;
    bench::RunInterleaved<bench::ThreadClock>(
        state, 20, [&] { ok = rig.Write(row) && ok; }, [&] { Replay(rig.Board(), accesses, sink); });
    benchmark::DoNotOptimize(sink);
    if (!ok)
        state.SkipWithError("a row failed");
    state.counters["bus_words"] = busWords;
    state.counters["accesses"] = static_cast<double>(accesses.size());
    state.counters["row_wall_us"] = wallUs;
}
BENCHMARK(BM_RxaCodedRowOnTheBoard)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_TqdBurstFillTwoMebibytes(benchmark::State& state)
{
    Rig rig(DeviceMask_TQD, std::make_shared<kernel::board::TqdModel>(7), 500);
    std::vector<uint16_t> words(0x1FFFFE / 2);
    for (size_t i = 0; i < words.size(); ++i)
        words[i] = static_cast<uint16_t>(i * 2654435761u);
    const std::vector<uint8_t> bytes = Bytes(words);
    auto& board = rig.Board();
    bool ok = rig.Write(bytes);  // the model's banks are allocated outside the timing
    // RAM_WR at bus address 0xA300: bits 10 to 15 with the write strobe low, then high.
    constexpr uint32_t kActive = uint32_t{0x28 | 0x40} << 8, kRest = uint32_t{0x28 | 0xC0} << 8;
    bench::RunInterleaved<bench::ThreadClock>(
        state, 1, [&] { ok = rig.Write(bytes) && ok; },
        [&] {
            // The burst switch at bus address 0xA700 on and off around the words, as a fast write.
            auto burstSwitch = [&](uint16_t on) {
                board.Write(253, 8, 0x29 | 0xC0);
                board.Read(240, 8);
                board.Write(252, 32, (uint32_t{on} << 16) | (uint32_t{0x29 | 0x40} << 8));
                board.Write(253, 8, 0x29 | 0xC0);
                board.Read(240, 8);
            };
            burstSwitch(1);
            board.Write(253, 8, 0x28 | 0xC0);
            board.Read(240, 8);
            for (size_t i = 0; i < words.size(); ++i)
                board.Write(252, 32, (uint32_t{words[i]} << 16) | ((i & 1) ? kRest : kActive));
            board.Write(252, 32, kRest);
            board.Read(240, 8);
            burstSwitch(0);
        });
    if (!ok)
        state.SkipWithError("a fill failed");
}
BENCHMARK(BM_TqdBurstFillTwoMebibytes)->UseManualTime()->MinTime(2.0)->Unit(benchmark::kMillisecond);

void BM_RxaMeasurementPoll(benchmark::State& state)
{
    auto model = std::make_shared<kernel::board::RxaModel>();
    Rig rig(DeviceMask_RXA, model, 6000);  // a revolution of 10 ms
    auto& board = rig.Board();
    constexpr uint32_t kYardstickReads = 20000;
    uint8_t answer[sizeof(_IPGAndEncoderPulses)];
    uint32_t returned = 0;
    uint32_t sink = 0;
    double subjectSeconds = 0, yardstickSeconds = 0;
    uint64_t subjectReads = 0, yardstickReads = 0;
    auto subject = [&] {
        const uint64_t reads = model->StatusReads();
        const double t = bench::ThreadClock::Now();
        rig.k->DeviceIoControl(*rig.file, IOCTL_GET_IPG_ENCODER_PULSES, nullptr, 0, answer, sizeof answer, &returned);
        subjectSeconds += bench::ThreadClock::Now() - t;
        subjectReads += model->StatusReads() - reads;
    };
    // A bus read of RDPORT (bus address 0x8300): the nine accesses of the cycle.
    auto yardstick = [&] {
        const double t = bench::ThreadClock::Now();
        for (uint32_t i = 0; i < kYardstickReads; ++i) {
            board.Write(248, 8, 2);
            board.Write(253, 8, 0x20 | 0xC0);
            sink += board.Read(240, 8);
            board.Write(253, 8, 0x20 | 0x80);
            sink += board.Read(240, 8);
            sink += board.Read(254, 16);
            board.Write(253, 8, 0x20 | 0xC0);
            board.Write(248, 8, 0x0E);
            sink += board.Read(240, 8);
        }
        yardstickSeconds += bench::ThreadClock::Now() - t;
        yardstickReads += kYardstickReads;
    };
    bool subjectFirst = true;
    for (auto _ : state) {
        const double before = subjectSeconds + yardstickSeconds;
        if (subjectFirst) {
            subject();
            yardstick();
        } else {
            yardstick();
            subject();
        }
        subjectFirst = !subjectFirst;
        state.SetIterationTime(subjectSeconds + yardstickSeconds - before);
    }
    benchmark::DoNotOptimize(sink);
    if (subjectReads && yardstickReads) {
        state.counters["subject_ns"] = subjectSeconds * 1e9 / static_cast<double>(subjectReads);
        state.counters["yardstick_ns"] = yardstickSeconds * 1e9 / static_cast<double>(yardstickReads);
        state.counters["ratio"] = (subjectSeconds / static_cast<double>(subjectReads)) /
                                  (yardstickSeconds / static_cast<double>(yardstickReads));
        state.counters["laser_pulses"] = win32::ReadLittleEndian<uint32_t>(answer);
    }
}
BENCHMARK(BM_RxaMeasurementPoll)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
