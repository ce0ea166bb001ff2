// tarvo-kernel: the host of the board driver. Loads a driver module (--driver, its DriverEntry),
// builds the stacks of the simulated bus's boards on the real clock and serves the device
// interfaces over the data root's socket until SIGTERM, which removes every stack in order.
//   --bus-log FILE     writes every register access and bus cycle as a text line
//   --exit-with-parent ends the host when the process that started it ends
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>

#include "platform/kernel/Kernel.h"
#include "platform/kernel/host/HostServer.h"
#include "platform/win32/DataRoot.h"

namespace {

int Usage()
{
    std::fprintf(stderr, "usage: tarvo-kernel --driver MODULE [--bus-log FILE] [--exit-with-parent]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string module, busLog;
    bool exitWithParent = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--driver" && i + 1 < argc)
            module = argv[++i];
        else if (arg == "--bus-log" && i + 1 < argc)
            busLog = argv[++i];
        else if (arg == "--exit-with-parent")
            exitWithParent = true;
        else
            return Usage();
    }
    if (module.empty())
        return Usage();
    if (exitWithParent)
        prctl(PR_SET_PDEATHSIG, SIGTERM);

    // SIGTERM and SIGINT are taken by this thread alone, through sigwait.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    // One host per data root: the lock in run/ is held for the host's life.
    const std::string lockPath = (win32::DataFolder("run") / "tarvo-kernel.lock").string();
    const int lock = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lock < 0 || ::flock(lock, LOCK_EX | LOCK_NB) != 0) {
        std::fprintf(stderr, "tarvo-kernel: another host serves %s\n", win32::DataRoot().string().c_str());
        return 1;
    }

    void* handle = ::dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        std::fprintf(stderr, "tarvo-kernel: cannot load %s: %s\n", module.c_str(), ::dlerror());
        return 1;
    }
    auto entry = reinterpret_cast<kernel::DriverEntryRoutine>(::dlsym(handle, "DriverEntry"));
    if (!entry) {
        std::fprintf(stderr, "tarvo-kernel: %s exports no DriverEntry\n", module.c_str());
        return 1;
    }

    auto k = std::make_unique<kernel::Kernel>();
    std::ofstream log;
    std::mutex logMutex;
    if (!busLog.empty()) {
        log.open(busLog, std::ios::app);
        if (!log) {
            std::fprintf(stderr, "tarvo-kernel: cannot write %s\n", busLog.c_str());
            return 1;
        }
        for (size_t i = 0; i < k->Bus().BoardCount(); ++i)
            k->Bus().Board(i).Recorder().SetLineSink([&log, &logMutex, i](const std::string& line) {
                std::lock_guard guard(logMutex);
                log << "board " << i << ": " << line << '\n';
                log.flush();
            });
    }
    const kernel::NTSTATUS status = k->LoadDriver(entry);
    if (!kernel::NT_SUCCESS(status)) {
        std::fprintf(stderr, "tarvo-kernel: DriverEntry failed with 0x%08X\n", static_cast<unsigned>(status));
        return 1;
    }
    kernel::HostServer server(*k);
    if (!server.Start()) {
        std::fprintf(stderr, "tarvo-kernel: cannot open the host socket\n");
        return 1;
    }
    std::printf("tarvo-kernel: serving %s\n", win32::DataRoot().string().c_str());
    std::fflush(stdout);

    int signal = 0;
    sigwait(&signals, &signal);
    server.Stop();
    k->Shutdown();
    k.reset();
    return 0;
}
