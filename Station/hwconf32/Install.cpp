// The install routine of the setup sheet, the copy command list and the start of the copy
// program.
#include <cstring>
#include <string>

#include "Station/StationUIBase/INIData.h"
#include "Station/hwconf32/Hwconf32.h"
#include "Station/hwconf32/InstallPropertySheet.h"
#include "Station/hwconf32/Setup.h"
#include "Station/hwconf32/detail/Library.h"
#include "Station/hwconf32/detail/SetupState.h"
#include "Station/hwconf32/detail/Sheet.h"
#include "Station/trverr32/Trverr32.h"
#include "platform/helpkit/HelpKit32.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/DataRoot.h"
#include "platform/win32/Handle.h"
#include "platform/win32/LastError.h"
#include "platform/win32/Process.h"
#include "platform/win32/ShellFileOperation.h"

namespace {

// The copy command list: "Number" and "Command0", "Command1", ... under the profile
// "filerelay.ini", section "Commands".
constexpr const char* kCommandProfile = "filerelay.ini";
constexpr const char* kCommandSection = "Commands";
constexpr const char* kLanguageFolders[] = {"ENGLISH", "GERMAN", "FRENCH", "ITALIAN", "SPANISH"};
constexpr int kEntryConfig9000Path = 76;
// A joined source or target fills a zero-filled field of 256 bytes and ends in two zero bytes.
constexpr size_t kJoinedLimit = 254;

void WriteCommand(LPCTSTR key, LPCTSTR text)
{
    CINIData entry(kCommandProfile, kCommandSection, key, "", FALSE);
    entry.SetString(text);
    hwconf32::WriteEntry(entry, kCommandProfile, kCommandSection, key);
    entry.SetWriteBack(FALSE);
}

void ShowCopyFailure(const std::string& source)
{
    TRVERROR_ShowErrorEx(4890, std::string(win32::CutUtf8(source, kJoinedLimit)).c_str());
}

// Copies <path>DeviceType\<device>\*.* into <path>DeviceType\Current\; message 4890 names the
// source when the device folder is missing, a text is too long or the copy fails.
void CopyDeviceFiles(const std::string& path, const std::string& device, HWND owner)
{
    const std::string folder = path + "DeviceType\\" + device;
    const std::string source = folder + "\\*.*";
    const std::string target = path + "DeviceType\\Current\\";
    // A text past the field would be cut into another folder's name: nothing is copied.
    if (source.size() > kJoinedLimit || target.size() > kJoinedLimit) {
        ShowCopyFailure(source);
        return;
    }
    if (!HELPER_IsPathAvailable(folder.c_str())) {
        ShowCopyFailure(source);
        return;
    }
    char from[256] = {};
    char to[256] = {};
    std::memcpy(from, source.data(), source.size());
    std::memcpy(to, target.data(), target.size());
    SHFILEOPSTRUCT operation{};
    operation.hwnd = owner;
    operation.wFunc = FO_COPY;
    operation.pFrom = from;
    operation.pTo = to;
    operation.fFlags = FOF_NOCONFIRMATION | FOF_NOCONFIRMMKDIR;
    operation.lpszProgressTitle = "CAM9000-Files";
    if (SHFileOperation(&operation) != 0)
        ShowCopyFailure(source);
}

}  // namespace

namespace hwconf32 {

void RunInstall(CInstallPropertySheet& sheet)
{
    if (HDWSETUP_GetSetupValue(0) == 0.0) {
        char name[256] = {};
        HDWSETUP_GetSetupEntry(0, name, sizeof name);
        TRVERROR_ShowErrorEx(4870, name);
        return;
    }
    CSetup* first = sheet.FirstPage();
    const BOOL previous = first != nullptr ? SetWriteBackSwitch(TRUE) : GetWriteBackSwitch();

    WriteCommand("Number", "1");
    CString command = kLanguageFolders[HDWSETUP_GetLanguage()];
    command += "\\*.*";
    WriteCommand("Command0", command);

    char path[256] = {};
    HDWSETUP_GetSetupValueEx(kEntryConfig9000Path, path, sizeof path);
    if (path[0] != '\0') {
        HWND owner = nullptr;
        if (sheet.Context() != nullptr) {
            if (ui::PropertyPageContext* page = sheet.Context()->Page(0))
                owner = ui::HandleOf(page->Wnd());
        }
        char device[32] = {};
        HDWSETUP_GetDevice(device, sizeof device - 1);
        CopyDeviceFiles(path, device, owner);
    }
    SetWriteBackSwitch(previous);
}

int PendingCopyCommands()
{
    CINIData number(kCommandProfile, kCommandSection, "Number", "0", FALSE);
    number.SetWriteBack(FALSE);
    return number.GetInt();
}

void StartCopyProgram()
{
    char commandLine[] = "filerelay.exe";
    STARTUPINFO startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOW;
    PROCESS_INFORMATION process{};
    if (!CreateProcess(nullptr, commandLine, nullptr, nullptr, FALSE, CREATE_NEW_PROCESS_GROUP, nullptr, nullptr,
                       &startup, &process)) {
        Log(8, "HWCONF32: the copy program filerelay.exe could not be started (error %u)\n",
            static_cast<unsigned>(GetLastError()));
        return;
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
}

}  // namespace hwconf32
