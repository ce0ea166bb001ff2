// Costs of the driver's hot paths, each against a yardstick measured in the same run, in
// alternating rounds (bench/Interleaved.h), so that machine load falls on both alike:
//  (a) IOCTL_READ_PORT through tarvo-kernel's socket on a base-only board, against a bare
//      AF_UNIX stream ping-pong of the same byte counts (26 bytes out, 14 back) between two
//      processes: the yardstick is the transport alone, so the ratio is what the frame codec,
//      the I/O manager, the driver and the nine register accesses add;
//  (b) IOCTL_GET_HARDWARE_INFO through the eight unit filters (mask 0x1BE), against the same
//      kind of ping-pong with its byte counts (24 out, 147 back);
//  (c) an in-process IOCTL_READ_PORT, against a bare loop making the same nine register
//      accesses on the simulated board: the ratio is the request path's own cost;
//  (d) a burst outwBuffer of 1 Mi words, against a bare loop of the same 32-bit register writes
//      on the board: the ratio is what CSmartPort adds per word.
// Every figure runs on the real clock (no virtual register cost). Report the "ratio" counter's
// median and spread over --benchmark_repetitions=5, pinned with taskset.
#include <benchmark/benchmark.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <memory>
#include <vector>

#include "Driver/VELDDrv/SmartPort.h"
#include "Driver/VELDDrv/VELDDrvProtocol.h"
#include "bench/Interleaved.h"
#include "platform/kernel/Kernel.h"
#include "platform/kernel/host/HostServer.h"
#include "platform/kernel/setupapi/SetupApi.h"
#include "platform/win32/Registry.h"
#include "platform/win32/WinError.h"
#include "testing/TestHome.h"

extern "C" kernel::NTSTATUS DriverEntry(kernel::DriverObject* driver, const char* registryPath);

namespace {

using namespace velddrv;

void WriteDword(const std::string& path, const char* name, DWORD value)
{
    HKEY key = nullptr;
    RegCreateKeyEx(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    RegSetValueEx(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4);
    RegCloseKey(key);
}

std::string KeyOf(int board)
{
    return "SYSTEM\\CurrentControlSet\\Enum\\PCI\\SIMBOARD\\" + std::to_string(board) + "\\Device Parameters";
}

// The bench's own data root, with board 0 base-only and board 1 carrying every unit.
struct Root {
    Root()
    {
        WriteDword("HARDWARE\\SimulatedPci\\Board0", "Units", 0x19E);
        WriteDword("HARDWARE\\SimulatedPci\\Board1", "Units", 0x19E);
        WriteDword(KeyOf(0), "DeviceMask", 0);
        WriteDword(KeyOf(1), "DeviceMask", 0x1BE);
    }
    testing_support::TestHome home;
};

Root& TheRoot()
{
    static Root root;
    return root;
}

// A host process serving the root's boards, for the life of the bench.
struct HostProcess {
    HostProcess()
    {
        TheRoot();
        int ready[2];
        if (pipe(ready) != 0)
            return;
        pid = fork();
        if (pid == 0) {
            kernel::Kernel k;
            k.LoadDriver(&DriverEntry);
            kernel::HostServer server(k);
            server.Start();
            char c = 1;
            (void)!write(ready[1], &c, 1);
            pause();
            _exit(0);
        }
        char c;
        (void)!read(ready[0], &c, 1);
        close(ready[0]);
        close(ready[1]);
    }
    ~HostProcess()
    {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    pid_t pid = -1;
};

HANDLE OpenBoard(int board)
{
    HDEVINFO info = SetupDiGetClassDevs(&GUID_VELDDRV_INTERFACE, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    HANDLE handle = INVALID_HANDLE_VALUE;
    SP_DEVICE_INTERFACE_DATA data{sizeof data, {}, 0, 0};
    if (SetupDiEnumDeviceInterfaces(info, nullptr, &GUID_VELDDRV_INTERFACE, static_cast<DWORD>(board), &data)) {
        DWORD required = 0;
        SetupDiGetDeviceInterfaceDetail(info, &data, nullptr, 0, &required, nullptr);
        std::vector<char> buffer(required);
        auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_A*>(buffer.data());
        detail->cbSize = sizeof *detail;
        if (SetupDiGetDeviceInterfaceDetail(info, &data, detail, required, nullptr, nullptr))
            handle = setupapi::OpenDeviceInterface(detail->DevicePath, 0xC0000000u, 0);
    }
    SetupDiDestroyDeviceInfoList(info);
    return handle;
}

// An echo process: answers every `in`-byte message with `out` bytes.
struct PingPong {
    PingPong(size_t in, size_t out) : in_(in), out_(out), request(in, 1), answer(out)
    {
        int fds[2];
        socketpair(AF_UNIX, SOCK_STREAM, 0, fds);
        pid = fork();
        if (pid == 0) {
            close(fds[0]);
            std::vector<uint8_t> buffer(in > out ? in : out);
            for (;;) {
                size_t got = 0;
                while (got < in) {
                    const ssize_t n = recv(fds[1], buffer.data() + got, in - got, 0);
                    if (n <= 0)
                        _exit(0);
                    got += static_cast<size_t>(n);
                }
                if (send(fds[1], buffer.data(), out, MSG_NOSIGNAL) != static_cast<ssize_t>(out))
                    _exit(0);
            }
        }
        close(fds[1]);
        fd = fds[0];
    }
    ~PingPong()
    {
        close(fd);
        waitpid(pid, nullptr, 0);
    }
    void Round()
    {
        send(fd, request.data(), in_, MSG_NOSIGNAL);
        size_t got = 0;
        while (got < out_) {
            const ssize_t n = recv(fd, answer.data() + got, out_ - got, 0);
            if (n <= 0)
                return;
            got += static_cast<size_t>(n);
        }
    }
    size_t in_, out_;
    std::vector<uint8_t> request, answer;
    int fd = -1;
    pid_t pid = -1;
};

void BM_ReadPortThroughHost(benchmark::State& state)
{
    static HostProcess host;
    HANDLE device = OpenBoard(0);
    PingPong yardstick(24 + 2, 12 + 2);
    uint8_t port[2];
    codec::EncodeU16(0x8300, port);
    uint8_t value[2];
    DWORD returned = 0;
    bench::RunInterleaved(
        state, 200, [&] { setupapi::DeviceIoControl(device, IOCTL_READ_PORT, port, 2, value, 2, &returned); },
        [&] { yardstick.Round(); });
    CloseHandle(device);
}
BENCHMARK(BM_ReadPortThroughHost)->UseManualTime();

void BM_HardwareInfoThroughEightFilters(benchmark::State& state)
{
    static HostProcess host;
    HANDLE device = OpenBoard(1);
    PingPong yardstick(24, 12 + 135);
    uint8_t info[135];
    DWORD returned = 0;
    bench::RunInterleaved(
        state, 200,
        [&] { setupapi::DeviceIoControl(device, IOCTL_GET_HARDWARE_INFO, nullptr, 0, info, 135, &returned); },
        [&] { yardstick.Round(); });
    CloseHandle(device);
}
BENCHMARK(BM_HardwareInfoThroughEightFilters)->UseManualTime();

// An in-process kernel on the real clock with one base-only board.
struct InProcess {
    InProcess()
    {
        TheRoot();
        kernel::KernelOptions options;
        kernel::board::BoardConfig board;
        options.boards = std::vector<kernel::board::BoardConfig>{board};
        k = std::make_unique<kernel::Kernel>(options);
        k->LoadDriver(&DriverEntry);
        const auto paths = k->DeviceInterfaces(GUID_VELDDRV_INTERFACE);
        for (const auto& p : paths)
            if (p.find("#0#") != std::string::npos)
                k->Open(p, &file);
    }
    std::unique_ptr<kernel::Kernel> k;
    std::shared_ptr<kernel::FileObject> file;
};

void BM_ReadPortInProcess(benchmark::State& state)
{
    InProcess p;
    auto& board = p.k->Bus().Board(0);
    uint8_t port[2];
    codec::EncodeU16(0x8300, port);
    uint8_t value[2];
    uint32_t returned = 0;
    uint32_t sink = 0;
    bench::RunInterleaved(
        state, 2000,
        [&] { p.k->DeviceIoControl(*p.file, IOCTL_READ_PORT, port, 2, value, 2, &returned); },
        [&] {
            board.Write(248, 8, 2);
            board.Write(253, 8, 0xE0);
            sink += board.Read(240, 8);
            board.Write(253, 8, 0xA0);
            sink += board.Read(240, 8);
            sink += board.Read(254, 16);
            board.Write(253, 8, 0xE0);
            board.Write(248, 8, 0x0E);
            sink += board.Read(240, 8);
        });
    benchmark::DoNotOptimize(sink);
}
BENCHMARK(BM_ReadPortInProcess)->UseManualTime();

void BM_BurstOneMebiword(benchmark::State& state)
{
    InProcess p;
    auto& board = p.k->Bus().Board(0);
    kernel::ResourceList resources = p.k->Bus().Resources(0);
    CSmartPort port;
    port.Initialize(&resources, &resources, 0x8300, 99, true, true, false);
    std::vector<uint16_t> words(1u << 20);
    for (size_t i = 0; i < words.size(); ++i)
        words[i] = static_cast<uint16_t>(i * 2654435761u);
    bench::RunInterleaved(
        state, 1, [&] { port.outwBuffer(words.data(), static_cast<uint32_t>(words.size()), nullptr, true); },
        [&] {
            for (size_t i = 0; i < words.size(); ++i)
                board.Write(252, 32, (uint32_t{words[i]} << 16) | ((i & 1) ? 0xE000u : 0x6000u));
        });
}
BENCHMARK(BM_BurstOneMebiword)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
