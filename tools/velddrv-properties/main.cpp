// velddrv-properties: a small stand-in for the Device Manager's property sheet of a board.
//
//   velddrv-properties            lists the boards of the running kernel host: index and
//                                 instance id, one a line
//   velddrv-properties <index>    shows the property sheet of that board, with the pages the
//                                 co-installer adds to it
//
// The host (tarvo-kernel) of the same data root must be running. Exit status 0 on success, 1
// when the host or the board cannot be reached, 2 for a wrong command line.
#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Driver/VELDDrv/VELDDrvProtocol.h"
#include "Driver/VELDDrvCoInstaller/CoInstaller.h"
#include "Driver/VELDDrvCoInstaller/PropertySheet.h"
#include "Driver/VELDDrvCoInstaller/qt/VELDDrvCoInstallerQt.h"
#include "platform/ui/qt/QtMessageBox.h"

namespace {

struct Board {
    std::string instance;
    SP_DEVINFO_DATA device;
};

std::vector<Board> ListBoards(HDEVINFO info)
{
    std::vector<Board> boards;
    for (DWORD i = 0;; ++i) {
        SP_DEVICE_INTERFACE_DATA data{sizeof(SP_DEVICE_INTERFACE_DATA), {}, 0, 0};
        if (!SetupDiEnumDeviceInterfaces(info, nullptr, &velddrv::GUID_VELDDRV_INTERFACE, i, &data))
            break;
        DWORD required = 0;
        SP_DEVINFO_DATA device{sizeof(SP_DEVINFO_DATA), {}, 0, 0};
        SetupDiGetDeviceInterfaceDetail(info, &data, nullptr, 0, &required, &device);
        char id[512] = {};
        if (SetupDiGetDeviceInstanceId(info, &device, id, sizeof id, nullptr))
            boards.push_back({id, device});
    }
    return boards;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc > 2) {
        std::fputs("usage: velddrv-properties [board index]\n", stderr);
        return 2;
    }
    HDEVINFO info = SetupDiGetClassDevs(&velddrv::GUID_VELDDRV_INTERFACE, nullptr, nullptr,
                                        DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    if (info == INVALID_HANDLE_VALUE) {
        std::fputs("velddrv-properties: the kernel host is not running\n", stderr);
        return 1;
    }
    std::vector<Board> boards = ListBoards(info);
    if (argc == 1) {
        for (size_t i = 0; i < boards.size(); ++i)
            std::printf("%zu %s\n", i, boards[i].instance.c_str());
        SetupDiDestroyDeviceInfoList(info);
        return 0;
    }
    char* end = nullptr;
    const unsigned long index = std::strtoul(argv[1], &end, 10);
    if (end == argv[1] || *end != '\0') {
        std::fputs("usage: velddrv-properties [board index]\n", stderr);
        SetupDiDestroyDeviceInfoList(info);
        return 2;
    }
    if (index >= boards.size()) {
        std::fprintf(stderr, "velddrv-properties: there is no board %lu\n", index);
        SetupDiDestroyDeviceInfoList(info);
        return 1;
    }

    QApplication application(argc, argv);
    velddrvqt::InstallPropertyPages();
    ui::InstallQtMessageBoxHandler();
    Board& board = boards[index];
    // As the Device Manager: the add-page request with no page yet, then the sheet.
    SP_ADDPROPERTYPAGE_DATA data{};
    data.ClassInstallHeader = {sizeof(SP_CLASSINSTALL_HEADER), DIF_ADDPROPERTYPAGE_ADVANCED};
    SetupDiSetClassInstallParams(info, &board.device, &data.ClassInstallHeader, sizeof data);
    CallbackDeviceCoInstaller(DIF_ADDPROPERTYPAGE_ADVANCED, info, &board.device, nullptr);
    SetupDiGetClassInstallParams(info, &board.device, &data.ClassInstallHeader, sizeof data, nullptr);
    const std::string caption = board.instance + " Properties";
    velddrv::ShowPropertySheet(nullptr, caption.c_str(), data.DynamicPages, data.NumDynamicPages);
    SetupDiDestroyDeviceInfoList(info);
    return 0;
}
