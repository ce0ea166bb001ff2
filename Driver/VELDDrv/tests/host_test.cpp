// End to end, as a new user would: the built host with the built driver module on one board of
// DeviceMask 0, and clients in this process and in a child that dies while it holds the port.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "Driver/VELDDrv/tests/ClientSteps.h"
#include "platform/win32/DataRoot.h"
#include "platform/win32/WinError.h"

namespace velddrv_test {
namespace {

using namespace velddrv;

void WriteDword(const std::string& path, const char* name, DWORD value)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueEx(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4);
    RegCloseKey(key);
}

class Host : public ::testing::Test {
protected:
    void SetUp() override
    {
        WriteDword("HARDWARE\\SimulatedPci\\Board0", "Units", 0x19E);
        WriteDword("SYSTEM\\CurrentControlSet\\Enum\\PCI\\SIMBOARD\\0\\Device Parameters", "DeviceMask", 0);
        busLog_ = (win32::DataRoot() / "bus.log").string();
        int out[2];
        ASSERT_EQ(pipe(out), 0);
        host_ = fork();
        if (host_ == 0) {
            dup2(out[1], 1);
            execl(TARVO_KERNEL_HOST, TARVO_KERNEL_HOST, "--driver", VELDDRV_MODULE, "--bus-log", busLog_.c_str(),
                  "--exit-with-parent", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(out[1]);
        // The host says when it serves.
        char line[256] = {};
        FILE* stream = fdopen(out[0], "r");
        ASSERT_NE(fgets(line, sizeof line, stream), nullptr);
        fclose(stream);
        ASSERT_NE(std::string(line).find("tarvo-kernel: serving"), std::string::npos) << line;
    }
    void TearDown() override
    {
        if (host_ > 0) {
            kill(host_, SIGTERM);
            int status = 0;
            waitpid(host_, &status, 0);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
    }
    std::vector<std::string> BusLogLines(const std::string& needle)
    {
        std::ifstream log(busLog_);
        std::vector<std::string> lines;
        for (std::string line; std::getline(log, line);)
            if (line.find(needle) != std::string::npos)
                lines.push_back(line);
        return lines;
    }
    pid_t host_ = -1;
    std::string busLog_;
};

TEST_F(Host, ANewUserFindsTheBoardReadsItWritesItAndRestartsIt)
{
    const auto paths = FindInterfaces();
    ASSERT_EQ(paths.size(), 1u);
    HANDLE device = setupapi::OpenDeviceInterface(paths[0], 0xC0000000u, 0);
    ASSERT_NE(device, INVALID_HANDLE_VALUE);
    std::vector<uint8_t> info(135);
    DWORD returned = 0;
    ASSERT_TRUE(setupapi::DeviceIoControl(device, IOCTL_GET_HARDWARE_INFO, nullptr, 0, info.data(), 135, &returned));
    EXPECT_EQ(returned, 135u);
    ASSERT_TRUE(ArmedWrite(device, 0x8300, {0x0011, 0x0022, 0x0033, 0x0044}));
    EXPECT_EQ(BusLogLines("BUS W 0x8000").size(), 4u);

    // A refused request, and its entry in the event log with its text.
    setupapi::EventLogReader reader;
    const int64_t newest = reader.Newest();
    EXPECT_FALSE(setupapi::DeviceIoControl(device, IOCTL_GET_HARDWARE_INFO, nullptr, 0, info.data(), 134, &returned));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    const auto entries = reader.After(newest);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].id, 0xE0070005u);
    EXPECT_NE(entries[0].text.find("VELDDrvDevice1: (File: VELDDrvDevice.cpp, Line: "), std::string::npos);
    CloseHandle(device);

    // A client killed while it holds the armed port frees it.
    const pid_t child = fork();
    if (child == 0) {
        auto own = setupapi::MakeSocketTransport();
        setupapi::SetTransport(own.get());
        HANDLE held = OpenFirst();
        uint8_t arm[5];
        codec::Encode(_PortWrite{0x8300, 0, 1}, arm);
        DWORD n = 0;
        const bool armed = setupapi::DeviceIoControl(held, IOCTL_WRITE_PORT, arm, 5, nullptr, 0, &n);
        raise(armed ? SIGKILL : SIGABRT);
        _exit(1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    HANDLE next = OpenFirst();
    ASSERT_NE(next, INVALID_HANDLE_VALUE);
    uint8_t port[2];
    codec::EncodeU16(0x8300, port);
    uint8_t value[2];
    EXPECT_TRUE(setupapi::DeviceIoControl(next, IOCTL_READ_PORT, port, 2, value, 2, &returned))
        << "last error " << GetLastError();
    CloseHandle(next);

    // A restart after a new mask: RXA over the base device, as board 2.
    ASSERT_TRUE(RestartWithMask(0x10));
    HANDLE fresh = OpenFirst();
    ASSERT_NE(fresh, INVALID_HANDLE_VALUE);
    const int64_t before = reader.Newest();
    EXPECT_FALSE(setupapi::DeviceIoControl(fresh, IOCTL_GET_HARDWARE_INFO, nullptr, 0, info.data(), 134, &returned));
    // The RXA device on top checks the size itself: its event and the one that names the code.
    const auto after = reader.After(before);
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[0].id, 0xE0070005u);
    EXPECT_EQ(after[0].device, "VELDDrvDevice_RXA2");
    EXPECT_EQ(after[1].id, 0xE0070002u);
    ASSERT_TRUE(setupapi::DeviceIoControl(fresh, IOCTL_GET_HARDWARE_INFO, nullptr, 0, info.data(), 135, &returned));
    EXPECT_EQ(win32::ReadLittleEndian<uint32_t>(info.data() + 12), 0x10u);
    CloseHandle(fresh);
}

TEST_F(Host, AFrameThatBreaksTheFormClosesOnlyItsOwnConnection)
{
    // A connection of its own sends an oversized header; the host drops it.
    auto bad = setupapi::MakeSocketTransport();
    setupapi::FrameRequest oversized;
    oversized.kind = setupapi::FrameKind::DeviceControl;
    oversized.outputLength = setupapi::kFrameLimit + 1;
    setupapi::FrameAnswer answer;
    EXPECT_FALSE(bad->Call(oversized, answer));
    // This process's own connection goes on.
    EXPECT_EQ(FindInterfaces().size(), 1u);
}

}  // namespace
}  // namespace velddrv_test
