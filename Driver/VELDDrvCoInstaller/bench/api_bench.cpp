// Costs of the driver's user-mode interface, each against a yardstick measured in the same run,
// in alternating rounds (bench/Interleaved.h), so that machine load falls on both alike:
//  (a) VELDDRV_GetHardwareStatus against PlatformSetupApi's DeviceIoControl of the same request
//      (no input, 9 bytes back), in-process and through tarvo-kernel's socket: the yardstick is
//      the very call the function makes, so the ratio is what the function adds (its checks and
//      the record's decoding);
//  (b) VELDDRV_Write of 2 MiB through tarvo-kernel on a base-only board, armed before each write
//      as the board needs it, against a bare AF_UNIX stream transfer of the same 2 MiB (and a
//      12-byte answer) between two processes: the yardstick is the transport alone, so the ratio
//      is what the frame, the arming request, the I/O manager and the driver add.
// Every figure runs on the real clock. Report the "ratio" counter's median and spread over
// --benchmark_repetitions=5, pinned with taskset.
#include <benchmark/benchmark.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <memory>
#include <vector>

#include "Driver/VELDDrv/VELDDrvProtocol.h"
#include "Driver/VELDDrvCoInstaller/VELDDrvApi.h"
#include "bench/Interleaved.h"
#include "platform/kernel/FrameServer.h"
#include "platform/kernel/Kernel.h"
#include "platform/kernel/host/HostServer.h"
#include "platform/kernel/setupapi/SetupApi.h"
#include "platform/win32/Registry.h"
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

// The bench's own data root with one base-only board.
struct Root {
    Root()
    {
        WriteDword("HARDWARE\\SimulatedPci\\Board0", "Units", 0x19E);
        WriteDword("SYSTEM\\CurrentControlSet\\Enum\\PCI\\SIMBOARD\\0\\Device Parameters", "DeviceMask", 0);
    }
    testing_support::TestHome home;
};

Root& TheRoot()
{
    static Root root;
    return root;
}

// A host process serving the root's board, for the life of the bench.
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

// An in-process kernel on the real clock with the board, reached through the transport seam.
struct InProcess {
    InProcess()
    {
        TheRoot();
        kernel::KernelOptions options;
        options.boards = std::vector<kernel::board::BoardConfig>{kernel::board::BoardConfig{}};
        k = std::make_unique<kernel::Kernel>(options);
        k->LoadDriver(&DriverEntry);
        transport = std::make_unique<kernel::InProcessTransport>(*k);
        previous = setupapi::SetTransport(transport.get());
    }
    ~InProcess() { setupapi::SetTransport(previous); }
    std::unique_ptr<kernel::Kernel> k;
    std::unique_ptr<kernel::InProcessTransport> transport;
    setupapi::Transport* previous = nullptr;
};

void StatusAgainstDeviceIoControl(benchmark::State& state)
{
    HANDLE device = VELDDRV_Open(0);
    if (device == INVALID_HANDLE_VALUE) {
        state.SkipWithError("no board");
        return;
    }
    _HardwareStatus status;
    uint8_t bytes[9];
    DWORD returned = 0;
    bench::RunInterleaved(
        state, 200, [&] { benchmark::DoNotOptimize(VELDDRV_GetHardwareStatus(device, &status)); },
        [&] {
            benchmark::DoNotOptimize(
                setupapi::DeviceIoControl(device, IOCTL_GET_HARDWARE_STATUS, nullptr, 0, bytes, 9, &returned));
        });
    VELDDRV_Close(device);
}

void BM_HardwareStatusInProcess(benchmark::State& state)
{
    InProcess p;
    StatusAgainstDeviceIoControl(state);
}
BENCHMARK(BM_HardwareStatusInProcess)->UseManualTime();

void BM_HardwareStatusThroughHost(benchmark::State& state)
{
    static HostProcess host;
    StatusAgainstDeviceIoControl(state);
}
BENCHMARK(BM_HardwareStatusThroughHost)->UseManualTime();

// A sink process: reads `in` bytes, answers `out` bytes.
struct Transfer {
    Transfer(size_t in, size_t out) : in_(in), out_(out), request(in, 1), answer(out)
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
    ~Transfer()
    {
        close(fd);
        waitpid(pid, nullptr, 0);
    }
    void Round()
    {
        size_t sent = 0;
        while (sent < in_) {
            const ssize_t n = send(fd, request.data() + sent, in_ - sent, MSG_NOSIGNAL);
            if (n <= 0)
                return;
            sent += static_cast<size_t>(n);
        }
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

void BM_Write2MiBThroughHost(benchmark::State& state)
{
    static HostProcess host;
    HANDLE device = VELDDRV_Open(0);
    if (device == INVALID_HANDLE_VALUE) {
        state.SkipWithError("no board");
        return;
    }
    constexpr DWORD kBytes = 2u << 20;
    std::vector<WORD> words(kBytes / 2, 0x1234);
    uint8_t arm[5];
    codec::Encode(_PortWrite{0x8300, 0, 1}, arm);
    DWORD returned = 0;
    Transfer yardstick(24 + kBytes, 12);
    bench::RunInterleaved(
        state, 4,
        [&] {
            setupapi::DeviceIoControl(device, IOCTL_WRITE_PORT, arm, 5, nullptr, 0, &returned);
            benchmark::DoNotOptimize(VELDDRV_Write(device, words.data(), kBytes));
        },
        [&] { yardstick.Round(); });
    VELDDRV_Close(device);
}
BENCHMARK(BM_Write2MiBThroughHost)->UseManualTime();

}  // namespace
