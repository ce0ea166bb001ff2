// The co-installer: adding the settings and "Test" pages to a board's properties.
#include "Driver/VELDDrvCoInstaller/CoInstaller.h"

#include <vector>

#include "Driver/VELDDrv/VELDDrvProtocol.h"
#include "Driver/VELDDrvCoInstaller/ProgressWindow.h"
#include "Driver/VELDDrvCoInstaller/PropertySheet.h"
#include "Driver/VELDDrvCoInstaller/SettingsPage.h"
#include "Driver/VELDDrvCoInstaller/TestPage.h"
#include "Driver/VELDDrvCoInstaller/detail/Requests.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/TemplateModules.h"
#include "platform/win32/DebugOutput.h"
#include "platform/win32/WinError.h"

namespace velddrv {

namespace {

constexpr char kCaption[] = "VELDDrv";

void ShowError(const char* text) { MessageBox(nullptr, text, kCaption, MB_OK | MB_ICONERROR); }

// The release callback ends the page's logic with its page.
UINT ReleaseLogic(HWND, UINT message, PROPSHEETPAGE* page)
{
    // The page's stored description still holds the logic passed in by MakePage, so
    // DestroyPropertySheetPage frees it through this one place.
    if (message == PSPCB_RELEASE)
        delete page->pfnDlgProc;
    // The result matters for PSPCB_CREATE, where 0 would refuse the page; on release it is
    // ignored.
    return 1;
}

// A page for `logic` (owned by the page from here on); null after the failure box.
HPROPSHEETPAGE MakePage(ui::PropertyPageLogic* logic)
{
    // A local is enough because CreatePropertySheetPage copies the description. The default member
    // values supply dwSize, which that function checks.
    PROPSHEETPAGE description;
    description.dwFlags = PSP_USETITLE | PSP_USECALLBACK;
    description.pszTemplate = logic->TemplateId();
    description.pszTitle = logic->Caption();
    description.pfnDlgProc = logic;
    description.pfnCallback = &ReleaseLogic;
    HPROPSHEETPAGE page = CreatePropertySheetPage(&description);
    // A page that was refused has not run its release callback, so the logic must be deleted here.
    // Once a handle exists, only the callback may delete it.
    if (!page) {
        delete logic;
        ShowError("Error: CreatePropertySheetPage() returned with error");
    }
    return page;
}

// The device's own interface among the present ones (the matching instance), opened as
// VELDDRV_Open opens a board; INVALID_HANDLE_VALUE after its box. `failed` is set when a setup
// call fails (which ends the adding of pages).
HANDLE OpenOwnInterface(HDEVINFO info, SP_DEVINFO_DATA* device, bool& failed)
{
    // The first call only asks for the length of the instance id. The buffer gets one character
    // more, filled with zeros, so the text is terminated in any case.
    DWORD size = 0;
    SetupDiGetDeviceInstanceId(info, device, nullptr, 0, &size);
    std::vector<char> own(size + 1, '\0');
    if (!SetupDiGetDeviceInstanceId(info, device, own.data(), static_cast<DWORD>(own.size()), nullptr)) {
        ShowError("Error: SetupDiGetDeviceInterfaceDetail() returned with error");
        failed = true;
        return INVALID_HANDLE_VALUE;
    }
    // This is a second device list, holding the present interfaces of the board's class. It has to
    // be released separately from the caller's `info`.
    HDEVINFO present = SetupDiGetClassDevs(&GUID_VELDDRV_INTERFACE, nullptr, nullptr,
                                           DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    if (present == INVALID_HANDLE_VALUE) {
        ShowError("Error: SetupDiGetClassDevs() returned with error");
        failed = true;
        return INVALID_HANDLE_VALUE;
    }
    std::string path;
    // The loop ends at the matching instance or at the first failing call. Running out of
    // interfaces counts as a failure too, so a device without a present interface sets `failed`.
    for (DWORD index = 0;; ++index) {
        SP_DEVICE_INTERFACE_DATA data{sizeof(SP_DEVICE_INTERFACE_DATA), {}, 0, 0};
        if (!SetupDiEnumDeviceInterfaces(present, nullptr, &GUID_VELDDRV_INTERFACE, index, &data)) {
            ShowError("Error: SetupDiEnumDeviceInterfaces() returned with error");
            failed = true;
            break;
        }
        DWORD required = 0;
        SetupDiGetDeviceInterfaceDetail(present, &data, nullptr, 0, &required, nullptr);
        // The buffer is at least as large as the structure, so that writing cbSize stays inside it
        // even when the size query left `required` at 0.
        std::vector<char> buffer(std::max<size_t>(required, sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A)));
        auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_A*>(buffer.data());
        // cbSize is the size of the fixed structure, not of the buffer with the path behind it;
        // the setup call rejects other values.
        detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A);
        SP_DEVINFO_DATA candidate{sizeof(SP_DEVINFO_DATA), {}, 0, 0};
        if (!SetupDiGetDeviceInterfaceDetail(present, &data, detail, required, nullptr, &candidate)) {
            ShowError("Error: SetupDiGetDeviceInterfaceDetail() returned with error");
            failed = true;
            break;
        }
        DWORD idSize = 0;
        SetupDiGetDeviceInstanceId(present, &candidate, nullptr, 0, &idSize);
        std::vector<char> id(idSize + 1, '\0');
        // An id that cannot be read is passed over and the search goes on. The comparison stops at
        // the terminators, so the spare zeros in the two buffers do not count.
        if (SetupDiGetDeviceInstanceId(present, &candidate, id.data(), static_cast<DWORD>(id.size()), nullptr) &&
            std::string(id.data()) == own.data()) {
            path = detail->DevicePath;
            break;
        }
    }
    // Each way out of the loop passes here, so the list is released once. The path was copied out
    // of the detail buffer before.
    SetupDiDestroyDeviceInfoList(present);
    if (failed)
        return INVALID_HANDLE_VALUE;
    // A board that cannot be opened leaves `failed` alone: the caller still adds the "Test" page,
    // with INVALID_HANDLE_VALUE as its device.
    const HANDLE handle = detail::OpenPath(path);
    if (handle == INVALID_HANDLE_VALUE)
        MessageBox(nullptr, "Error: CreateFile() returned with error", kCaption, MB_OK | MB_ICONWARNING);
    return handle;
}

// Collects the new pages in `made` and passes them to the installer only at the end, in one step,
// so that a failure on the way leaves the installer's page list as it was.
void AddPages(HDEVINFO info, SP_DEVINFO_DATA* device)
{
    SP_ADDPROPERTYPAGE_DATA data{};
    data.ClassInstallHeader = {sizeof(SP_CLASSINSTALL_HEADER), DIF_ADDPROPERTYPAGE_ADVANCED};
    if (!SetupDiGetClassInstallParams(info, device, &data.ClassInstallHeader, sizeof data, nullptr)) {
        ShowError("Error: SetupDiGetClassInstallParams() returned with error");
        ShowError("Error: SetupDiSetClassInstallParams() returned with error");
        return;
    }
    if (data.NumDynamicPages >= MAX_INSTALLWIZARD_DYNAPAGES)
        return;
    std::vector<HPROPSHEETPAGE> made;
    bool failed = false;

    const HKEY key = SetupDiOpenDevRegKey(info, device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_ALL_ACCESS);
    // SetupDiOpenDevRegKey reports failure with INVALID_HANDLE_VALUE, not null. A missing key
    // costs only the settings page; `failed` stays false and the "Test" page is still tried.
    if (key == reinterpret_cast<HKEY>(INVALID_HANDLE_VALUE)) {
        ShowError("Error: Cannot open Registrykey for certain device");
    } else if (HPROPSHEETPAGE page = MakePage(new SettingsPage(key))) {
        made.push_back(page);
    } else {
        failed = true;
    }

    // The settings page is not yet counted in NumDynamicPages, so it is added here. With a limit
    // of 20 and 19 pages present, 19 + 1 leaves no room and the device is not even opened.
    if (!failed && data.NumDynamicPages + made.size() < MAX_INSTALLWIZARD_DYNAPAGES) {
        const HANDLE handle = OpenOwnInterface(info, device, failed);
        // While the board's processor software is still downloading, the page waits for it.
        if (!failed && handle != INVALID_HANDLE_VALUE && DownloadRunning(handle)) {
            // The modal window blocks until the download ends, the status cannot be read or the
            // user cancels. Its result is not looked at: the "Test" page follows in each case.
            ProgressWindow progress(handle);
            ui::DoModal(kCoInstallerModule, kProgressTemplate, progress, nullptr);
        }
        if (!failed) {
            if (HPROPSHEETPAGE page = MakePage(new TestPage(handle)))
                made.push_back(page);
            else
                failed = true;
        }
    }

    // This fills only the local copy of the parameters. The two limit checks above keep the index
    // inside DynamicPages.
    for (HPROPSHEETPAGE page : made)
        data.DynamicPages[data.NumDynamicPages++] = page;
    // After a failure the parameters are not written back, so the installer never learns of these
    // handles and they must be destroyed here, which also deletes their logic. After success the
    // pages must be left alone.
    if (failed || !SetupDiSetClassInstallParams(info, device, &data.ClassInstallHeader, sizeof data)) {
        for (HPROPSHEETPAGE page : made)
            DestroyPropertySheetPage(page);
        ShowError("Error: SetupDiSetClassInstallParams() returned with error");
    }
}

}  // namespace

}  // namespace velddrv

using namespace velddrv;

extern "C" {

DWORD CallbackDeviceCoInstaller(DI_FUNCTION function, HDEVINFO info, SP_DEVINFO_DATA* device, void*)
{
    // The null check has to come before ClassGuid is read. Other requests and other device classes
    // pass through with NO_ERROR.
    if (function != DIF_ADDPROPERTYPAGE_ADVANCED || !device || !(device->ClassGuid == GUID_VELDDRV_INTERFACE))
        return NO_ERROR;
    if (!ui::TemplatesInstalled(kCoInstallerModule)) {
        OutputDebugString("VELDDrvCoInstaller: the property pages' windows are not installed; no page added\n");
        return NO_ERROR;
    }
    AddPages(info, device);
    return NO_ERROR;
}

DWORD CallbackClassCoInstaller(DI_FUNCTION, HDEVINFO, SP_DEVINFO_DATA*, void*) { return ERROR_DI_DO_DEFAULT; }

}  // extern "C"
