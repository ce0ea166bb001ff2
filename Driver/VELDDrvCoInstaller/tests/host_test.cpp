// End to end through the kernel host, as a new user would: the built tarvo-kernel with the built
// driver module on one base-only board, and this library as a program outside the system uses it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "Driver/VELDDrvCoInstaller/VELDDriver.h"
#include "Driver/VELDDrvCoInstaller/VELDDrvApi.h"
#include "Driver/VELDDrvCoInstaller/tests/PageFixture.h"
#include "Station/hwconf32/tests/PageContext.h"
#include "platform/kernel/setupapi/SetupApi.h"
#include "platform/win32/DataRoot.h"
#include "platform/win32/LastError.h"
#include "platform/win32/Registry.h"
#include "platform/win32/WinError.h"

namespace velddrv_test {
namespace {

using namespace velddrv;

// Creates the key if it is absent and stores one DWORD. The ASSERT returns from this function
// alone, so after a failure the caller goes on.
void WriteDword(const std::string& path, const char* name, DWORD value)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueEx(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4);
    RegCloseKey(key);
}

const char kHardwareKey[] = "SYSTEM\\CurrentControlSet\\Enum\\PCI\\SIMBOARD\\0\\Device Parameters";

class PortDriver : public CVELDDriver {
public:
    using CVELDDriver::WritePortBuffer;
};

// Runs the kernel host as a child process for each test, with the registry prepared beforehand and
// the bus log in the test's own data root. Test and host share no memory: they meet through the
// driver interface, the registry and the log file.
class CoInstHost : public ::testing::Test {
protected:
    void SetUp() override
    {
        WriteDword("HARDWARE\\SimulatedPci\\Board0", "Units", 0x19E);
        WriteDword(kHardwareKey, "DeviceMask", 0);
        busLog_ = (win32::DataRoot() / "bus.log").string();
        // The child's standard output comes through this pipe. SetUp blocks on its first line
        // until the host says it is serving, so no test opens a card before the host is ready.
        int out[2];
        ASSERT_EQ(pipe(out), 0);
        host_ = fork();
        if (host_ == 0) {
            dup2(out[1], 1);
            execl(TARVO_KERNEL_HOST, TARVO_KERNEL_HOST, "--driver", VELDDRV_MODULE, "--bus-log", busLog_.c_str(),
                  "--exit-with-parent", static_cast<char*>(nullptr));
            // Reached only if execl failed. _exit leaves without running the exit handlers and
            // stream buffers copied from the test process.
            _exit(127);
        }
        // The parent must drop its copy of the write end. Otherwise a host that dies without
        // printing would leave fgets waiting for an end of file that cannot come.
        close(out[1]);
        char line[256] = {};
        FILE* stream = fdopen(out[0], "r");
        ASSERT_NE(fgets(line, sizeof line, stream), nullptr);
        fclose(stream);
        ASSERT_NE(std::string(line).find("tarvo-kernel: serving"), std::string::npos) << line;
    }
    void TearDown() override
    {
        // host_ is still -1 if SetUp failed before the fork or the fork itself failed, and kill
        // with -1 would signal every process the user may reach. SIGTERM must lead to an ordinary
        // exit with code 0, not to death by the signal.
        if (host_ > 0) {
            kill(host_, SIGTERM);
            int status = 0;
            waitpid(host_, &status, 0);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
    }
    // Opens the log anew on each call, so it sees what the host has written up to then. A line
    // counts once however often it holds the text.
    size_t BusLogLines(const std::string& needle)
    {
        std::ifstream log(busLog_);
        size_t lines = 0;
        for (std::string line; std::getline(log, line);)
            lines += line.find(needle) != std::string::npos;
        return lines;
    }
    pid_t host_ = -1;
    std::string busLog_;
};

TEST_F(CoInstHost, ANewUserCountsOpensReadsWritesAndRestartsTheBoard)
{
    PortDriver driver;
    ASSERT_EQ(CVELDDriver::GetNumberOfCards(), 1u);
    ASSERT_TRUE(driver.Open(0));
    _HardwareInfo info;
    // Preset to a value the board does not have, so that the 0 below can only have come from the
    // driver.
    info.deviceMask = 0xFFFF;
    ASSERT_TRUE(driver.GetHardwareInfo(&info));
    EXPECT_EQ(+info.deviceMask, 0u);
    const WORD words[4] = {0x0011, 0x0022, 0x0033, 0x0044};
    ASSERT_TRUE(driver.WritePortBuffer(0x8300, words, 4));
    EXPECT_EQ(BusLogLines("BUS W 0x8000"), 4u);

    // A refused request on a handle of VELDDRV_Open, and its entry in the event log.
    HANDLE handle = VELDDRV_Open(0);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    setupapi::EventLogReader reader;
    // The newest entry is noted before the request is refused, so that After returns the entries
    // of that request alone. The request fails because 134 bytes are one short of the 135-byte
    // record.
    const int64_t newest = reader.Newest();
    uint8_t bytes[135] = {};
    DWORD returned = 0;
    EXPECT_FALSE(VELDDRV_DeviceIoControl(handle, IOCTL_GET_HARDWARE_INFO, nullptr, 0, bytes, 134, &returned));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    const auto entries = reader.After(newest);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].id, 0xE0070005u);
    EXPECT_EQ(entries[0].device, "VELDDrvDevice1");
    EXPECT_NE(entries[0].text.find("Error invalid arguments for ioctl call!"), std::string::npos) << entries[0].text;
    EXPECT_TRUE(VELDDRV_Close(handle));

    // The settings page, driven headless, writes the RXA unit into the mask and restarts the
    // board at release; the driver then reports the new mask.
    HDEVINFO list = SetupDiGetClassDevs(&GUID_VELDDRV_INTERFACE, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    ASSERT_NE(list, INVALID_HANDLE_VALUE);
    SP_DEVICE_INTERFACE_DATA data{sizeof(SP_DEVICE_INTERFACE_DATA), {}, 0, 0};
    ASSERT_TRUE(SetupDiEnumDeviceInterfaces(list, nullptr, &GUID_VELDDRV_INTERFACE, 0, &data));
    SP_DEVINFO_DATA device{sizeof(SP_DEVINFO_DATA), {}, 0, 0};
    DWORD required = 0;
    // Called with no buffer for the path: what is wanted is the device element it fills in, which
    // the next call needs to open the hardware key. Its result is not checked, since asking
    // without a buffer reports failure by design.
    SetupDiGetDeviceInterfaceDetail(list, &data, nullptr, 0, &required, &device);
    const HKEY key = SetupDiOpenDevRegKey(list, &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_ALL_ACCESS);
    ASSERT_NE(key, reinterpret_cast<HKEY>(INVALID_HANDLE_VALUE));
    SetupDiDestroyDeviceInfoList(list);
    {
        SettingsPage page(key);
        testing_support::FakeWindow window;
        AddSettingsControls(window);
        hwconf32_test::FakePageContext context(page, window);
        ASSERT_TRUE(context.UpdateData(FALSE));
        window.Child(IDC_OUTPUT_NONE)->SetCheck(0);
        window.Child(IDC_OUTPUT_RXA)->SetCheck(1);
        ASSERT_TRUE(page.OnApply(context));
        page.OnRelease(&context);
    }
    // The handle was opened before the board restarted, so the driver closes it and opens the card
    // again before it asks for the mask.
    ASSERT_TRUE(driver.Close());
    ASSERT_TRUE(driver.Open(0));
    ASSERT_TRUE(driver.GetHardwareInfo(&info));
    EXPECT_EQ(+info.deviceMask, 0x10u);
}

TEST_F(CoInstHost, ThePropertiesToolListsTheBoard)
{
    FILE* tool = popen(VELDDRV_PROPERTIES_PATH, "r");
    ASSERT_NE(tool, nullptr);
    char line[256] = {};
    std::string output;
    while (std::fgets(line, sizeof line, tool))
        output += line;
    EXPECT_EQ(pclose(tool), 0);
    // The whole output is compared, so one board must give exactly one line: its index, a blank
    // and its instance path.
    EXPECT_EQ(output, "0 PCI\\SIMBOARD\\0\n");
}

}  // namespace
}  // namespace velddrv_test
