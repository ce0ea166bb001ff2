// The byte links of the GVL and YKF units and the YKF download, on the real clock against the
// controller and processor models, each against a yardstick in the same run.
//
// (a) SendString8000 of 253 bytes against a bare loop making the same register accesses through
//     the same two ports (per byte: busy polls each with a shadow write, the strobe write, the
//     polls until busy clears, the closing write; then the reply byte's handshake). The bare loop
//     is the floor of any driver of this link: it leaves out only the driver's own work (lock,
//     shadow, timers, checks). Target: ratio at most 1.3.
// (b) SendString of a 79-byte piece on the processor link against the same kind of bare loop (the
//     opening word, per byte the data word until acknowledged and 0x100 until released, the final
//     word). Target: ratio at most 1.3.
// (c) Building, checksumming and checking a 104-byte datagram and its answer, against memcpy of
//     the 208 bytes; reported only.
// (d) The download of a 1 MiB S-record file through the thread to the processor model: the time
//     from start to the last line taken; the link's bus cycles set its floor.
// Rounds alternate (bench/Interleaved.h) on the thread's own clock, so load on the machine falls
// on both sides alike; the figure is the "ratio" counter.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <thread>

#include "Driver/VELDDrv/SmartPort.h"
#include "Driver/VELDDrv/VELDDrvDevice_GVL.h"
#include "Driver/VELDDrv/VELDDrvDevice_YKF.h"
#include "Driver/VELDDrv/VELDDrvProtocol.h"
#include "bench/BenchRoot.h"
#include "bench/Interleaved.h"
#include "platform/kernel/Kernel.h"
#include "platform/kernel/board/models/GvlModel.h"
#include "platform/kernel/board/models/YkfModel.h"
#include "platform/win32/Path.h"
#include "testing/kernel/KernelTestBed.h"

extern "C" kernel::NTSTATUS DriverEntry(kernel::DriverObject* driver, const char* registryPath);

namespace {

using velddrv::CSmartPort;

template <class T>
T* Find(testing_support::KernelTestBed& bed)
{
    for (kernel::Device* d = bed.Kernel().StackTop(0); d; d = d->Lower())
        if (auto* t = dynamic_cast<T*>(d))
            return t;
    return nullptr;
}

struct Bed {
    explicit Bed(uint32_t mask, std::shared_ptr<kernel::board::BusUnit> unit, const std::string& software = "S9030000FC")
    {
        bench::UseBenchRoot();
        std::ofstream(win32::ToHostPath("C:\\nios.srec").path, std::ios::binary) << software << "\r\n";
        testing_support::TestBoard board;
        board.config.units = 0;
        board.config.extraUnits.push_back(std::move(unit));
        board.key["DeviceMask"] = mask;
        board.keyStrings["NIOSSrecFile"] = "C:\\nios.srec";
        bed = std::make_unique<testing_support::KernelTestBed>(std::vector<testing_support::TestBoard>{board}, false);
        bed->Load(&DriverEntry);
        resources = bed->Kernel().Bus().Resources(0);
    }
    std::unique_ptr<testing_support::KernelTestBed> bed;
    kernel::ResourceList resources;
};

void BM_GvlSendString253(benchmark::State& state)
{
    auto model = std::make_shared<kernel::board::GvlModel>();
    Bed b(velddrv::DeviceMask_GVL, model);
    auto* gvl = Find<velddrv::VELDDrvDevice_GVL>(*b.bed);
    CSmartPort out, in;
    out.Initialize(&b.resources, &b.resources, 0xC300, 0, true, false, false);
    in.Initialize(&b.resources, &b.resources, 0xC300, 0, true, false, false);
    std::vector<uint8_t> bytes(253);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(i * 7);
    bool ok = true;
    bench::RunInterleaved<bench::ThreadClock>(
        state, 4, [&] { ok = gvl->SendString8000(bytes.data(), 253, true) && ok; },
        [&] {
            uint16_t sum = 0;
            for (uint8_t b : bytes)
                sum = static_cast<uint16_t>(sum + b);
            auto send = [&](uint8_t ch) {
                uint16_t w;
                do {
                    w = in.inw();
                    out.outw(static_cast<uint16_t>(0x0300 | ((w & 0x0800) ? 0x0400 : 0)));
                } while (!(w & 0x0200));
                out.outw(static_cast<uint16_t>(0x0200 | ch));
                while (in.inw() & 0x0200) {
                }
                out.outw(0x0300);
            };
            send(255);
            for (uint8_t b : bytes)
                send(b);
            send(static_cast<uint8_t>(sum));
            send(static_cast<uint8_t>(sum >> 8));
            while (in.inw() & 0x0100) {
            }
            out.outw(0x0100);
            while (!(in.inw() & 0x0100)) {
            }
            out.outw(0x0300);
        });
    if (!ok)
        state.SkipWithError("the driver's exchange failed");
}
BENCHMARK(BM_GvlSendString253)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_YkfSendString79(benchmark::State& state)
{
    auto model = std::make_shared<kernel::board::YkfModel>(0);  // revision 0: the thread stays off the link
    Bed b(velddrv::DeviceMask_YKF, model);
    auto* ykf = Find<velddrv::VELDDrvDevice_YKF>(*b.bed);
    CSmartPort select, data, status;
    select.Initialize(&b.resources, &b.resources, 0xE300, 0, true, false, false);
    data.Initialize(&b.resources, &b.resources, 0xE700, 0, true, false, false);
    status.Initialize(&b.resources, &b.resources, 0xEB00, 0, true, false, false);
    std::vector<uint8_t> bytes(79);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>('0' + i % 40);
    bool ok = true;
    bench::RunInterleaved<bench::ThreadClock>(
        state, 8, [&] { ok = ykf->SendString(bytes.data(), 79, true) && ok; },
        [&] {
            select.outw(0);
            data.outw(0x400);
            while (status.inw() & 0x0700) {
            }
            uint8_t sum = 0;
            for (size_t i = 0; i <= bytes.size(); ++i) {
                const uint8_t b = i < bytes.size() ? bytes[i] : velddrv::YkfCheckNibble(sum);
                if (i < bytes.size())
                    sum = static_cast<uint8_t>(sum + b);
                const auto word = static_cast<uint16_t>(b | (velddrv::YkfCheckNibble(b) << 12) | 0x300);
                do
                    data.outw(word);
                while (!(status.inw() & 0x0200));
                do
                    data.outw(0x100);
                while (status.inw() & 0x0200);
            }
            do
                data.outw(0);
            while (!(status.inw() & 0x0100));
        });
    if (!ok)
        state.SkipWithError("the driver's exchange failed");
}
BENCHMARK(BM_YkfSendString79)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_DatagramBuildAndCheck(benchmark::State& state)
{
    uint8_t data[80];
    for (int i = 0; i < 80; ++i)
        data[i] = static_cast<uint8_t>(i);
    uint8_t request[104], answer[104], copy[208], source[208] = {};
    velddrv::YkfBuildDatagram(20, 19, data, 80, 1, answer);
    uint32_t stamp = 0;
    bool ok = true;
    bench::RunInterleaved<bench::ThreadClock>(
        state, 100000,
        [&] {
            velddrv::YkfBuildDatagram(20, 19, data, 80, ++stamp, request);
            ok = velddrv::YkfCheckAnswer(answer, 104, 20) == velddrv::YkfAnswerError::None && ok;
            benchmark::DoNotOptimize(request);
        },
        [&] {
            std::memcpy(copy, source, sizeof copy);
            benchmark::DoNotOptimize(copy);
            benchmark::ClobberMemory();
        });
    if (!ok)
        state.SkipWithError("the answer did not check");
}
BENCHMARK(BM_DatagramBuildAndCheck)->UseManualTime();

std::string MebibyteOfRecords()
{
    std::string file;
    char hex[3];
    for (uint32_t address = 0; file.size() < (1u << 20); address += 32) {
        std::string line = "S325";
        unsigned sum = 0x25;
        uint8_t bytes[36];
        bytes[0] = static_cast<uint8_t>(address >> 24);
        bytes[1] = static_cast<uint8_t>(address >> 16);
        bytes[2] = static_cast<uint8_t>(address >> 8);
        bytes[3] = static_cast<uint8_t>(address);
        for (int i = 0; i < 32; ++i)
            bytes[4 + i] = static_cast<uint8_t>(address + i * 13);
        for (uint8_t b : bytes) {
            std::snprintf(hex, sizeof hex, "%02X", b);
            line += hex;
            sum += b;
        }
        std::snprintf(hex, sizeof hex, "%02X", ~sum & 0xFF);
        file += line + hex + "\r\n";
    }
    return file + "S70500000000FA\r\n";
}

void BM_DownloadOneMebibyte(benchmark::State& state)
{
    const std::string file = MebibyteOfRecords();
    for (auto _ : state) {
        auto model = std::make_shared<kernel::board::YkfModel>();
        const auto start = std::chrono::steady_clock::now();
        Bed b(velddrv::DeviceMask_YKF, model, file);
        while (model->Condition() != 4)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        state.counters["lines"] = static_cast<double>(model->Lines().size());
    }
    state.counters["file_bytes"] = static_cast<double>(file.size());
}
BENCHMARK(BM_DownloadOneMebibyte)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
