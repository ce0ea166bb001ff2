// A second station program for the tests: it loads HWCONF32 with an application object of its
// own and prints what the store gives it.
//   hwconf32_probe value <index>          prints HDWSETUP_GetSetupValue(index) with "%.5f"
//   hwconf32_probe set <index> <value>    HDWSETUP_SetSetupValue, then HDWSETUP_CleanUpDLL
//   hwconf32_probe device                 prints HDWSETUP_GetDevice
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Station/hwconf32/Hwconf32.h"
#include "platform/mfc/WinApp.h"

namespace {

class CProbeApp : public CWinApp {
public:
    CProbeApp() : CWinApp("PROBE") { SetRegistryKey("TarvoTrv"); }
};

CProbeApp theApp;

}  // namespace

int main(int argc, char** argv)
{
    int status = 0;
    if (argc == 3 && std::strcmp(argv[1], "value") == 0) {
        std::printf("%.5f\n", HDWSETUP_GetSetupValue(std::atoi(argv[2])));
    } else if (argc == 4 && std::strcmp(argv[1], "set") == 0) {
        HDWSETUP_SetSetupValue(std::atoi(argv[2]), std::atof(argv[3]));
    } else if (argc == 2 && std::strcmp(argv[1], "device") == 0) {
        char device[32] = {};
        HDWSETUP_GetDevice(device, sizeof device - 1);
        std::printf("%s\n", device);
    } else {
        std::fputs("usage: hwconf32_probe value <index> | set <index> <value> | device\n", stderr);
        status = 2;
    }
    HDWSETUP_CleanUpDLL();
    return status;
}
