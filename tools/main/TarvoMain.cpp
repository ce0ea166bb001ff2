// The main job. It runs in a data root of its own, "main-job" under the user's data root, emptied
// at each start, so an operator's setup is never touched. There it puts the default monitor
// profile in place, sets the device KO7000 with emulation in the setup store, makes a grey sample
// design "C:\PATT\SAMPLE.GRT" through the design file library and engraves it through the
// engraving job engine on the emulated machine, with a progress line; then it reads the engraving
// board's emulation TIFF back and compares it bit for bit with the design screened anew.
// Exit status 0 when they are equal, 1 when they differ, 2 when the job failed.
#include <lcms2.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <unistd.h>

#include "platform/win32/AtomicReplace.h"
#include "platform/win32/DataRoot.h"
#include "platform/win32/File.h"
#include "platform/win32/Path.h"
#include "platform/win32/Registry.h"
#include "platform/win32/WinError.h"
#include "tools/main/MainJob.h"

namespace {

// Little CMS's built-in sRGB as the profile file at that Windows path; an existing file (in any
// case) is left alone. Returns the file's host path, or empty on failure.
std::filesystem::path EnsureSrgbProfile(const std::string& windowsPath)
{
    win32::HostPath target = win32::ToHostPath(windowsPath);
    if (!target)
        return {};
    std::error_code error;
    if (std::filesystem::exists(target.path, error))
        return target.path;
    std::filesystem::create_directories(target.path.parent_path(), error);
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsUInt32Number size = 0;
    std::vector<unsigned char> bytes;
    if (srgb && cmsSaveProfileToMem(srgb, nullptr, &size) && size > 0) {
        bytes.resize(size);
        if (!cmsSaveProfileToMem(srgb, bytes.data(), &size))
            bytes.clear();
    }
    if (srgb)
        cmsCloseProfile(srgb);
    if (bytes.empty())
        return {};
    win32::AtomicReplace replace(target.path, GENERIC_WRITE, 0, FILE_ATTRIBUTE_NORMAL);
    if (replace.Error() || replace.Write(bytes.data(), bytes.size()) || replace.Commit())
        return {};
    return target.path;
}

// The colour code's default monitor profile is "Monitor.icm" in the system colour folder; on a
// fresh machine there is none, so sRGB is written there.
std::filesystem::path EnsureMonitorProfile()
{
    char folder[MAX_PATH] = {};
    UINT length = GetSystemDirectory(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return {};
    return EnsureSrgbProfile(std::string(folder, length) + "\\color\\Monitor.icm");
}

// The picture import's input profile "sRGB.icm" in the framework's data directory (the settings
// store's default "Data Dir", "C:\\").
constexpr const char* kImportInputProfile = "C:\\sRGB.icm";

// The written profile must open as an RGB display profile, or the colour code would refuse it.
bool MonitorProfileReads(const std::filesystem::path& path)
{
    cmsHPROFILE profile = cmsOpenProfileFromFile(path.c_str(), "r");
    if (!profile)
        return false;
    bool fits = cmsGetColorSpace(profile) == cmsSigRgbData &&
                cmsGetDeviceClass(profile) == cmsSigDisplayClass;
    cmsCloseProfile(profile);
    return fits;
}

// Empties (or makes) the job's own root and points the data root at it for the rest of the run.
bool EnterJobRoot(const std::filesystem::path& root)
{
    std::error_code error;
    std::filesystem::remove_all(root, error);
    if (error)
        return false;
    std::filesystem::create_directories(root, error);
    if (error)
        return false;
    return setenv("TARVO_HOME", root.c_str(), 1) == 0;
}

// The log of the station libraries goes to one file of the job's root: trace and error lines.
constexpr const char* kLogFile = "C:\\TEMP\\TRVSERV.TSC";

bool SendLogToFile()
{
    CreateDirectory("C:\\TEMP", nullptr);
    HKEY key = nullptr;
    DWORD disposition = 0;
    if (RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\TarvoTrv\\TraceScope\\LOGData", 0, nullptr, 0,
                       KEY_ALL_ACCESS, nullptr, &key, &disposition) != ERROR_SUCCESS)
        return false;
    auto set = [key](const char* name, const char* value) {
        return RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                             static_cast<DWORD>(std::string(value).size() + 1)) == ERROR_SUCCESS;
    };
    const bool written = set("File", kLogFile) && set("Level", "41");
    RegCloseKey(key);
    return written;
}

// One progress line: rewritten in place on a terminal, else a line per 10 %.
class ProgressLine {
public:
    ProgressLine() : terminal_(isatty(STDOUT_FILENO) == 1) {}
    void Show(double share)
    {
        const int percent = static_cast<int>(share * 100.0);
        if (terminal_) {
            if (percent != shown_)
                std::printf("\rEngraving: %3d %%", percent);
            std::fflush(stdout);
        } else if (percent / 10 > shown_ / 10 || shown_ < 0) {
            std::printf("Engraving: %3d %%\n", percent / 10 * 10);
            std::fflush(stdout);
        }
        shown_ = percent;
    }
    void End()
    {
        if (terminal_ && shown_ >= 0)
            std::printf("\n");
    }

private:
    bool terminal_;
    int shown_ = -1;
};

std::string HostOf(const char* path)
{
    const win32::HostPath host = win32::ToHostPath(path);
    return host ? host.path.string() : std::string("?");
}

}  // namespace

int main()
{
    const std::filesystem::path userRoot = win32::DataRoot();
    const std::filesystem::path jobRoot = userRoot / "main-job";
    std::printf("Tarvo data root: %s\n", userRoot.c_str());
    if (!EnterJobRoot(jobRoot)) {
        std::printf("The main job's root %s could not be emptied.\n", jobRoot.c_str());
        return mainjob::kJobFailed;
    }
    std::printf("Main job root: %s\n", jobRoot.c_str());
    std::filesystem::path monitor = EnsureMonitorProfile();
    if (monitor.empty() || !MonitorProfileReads(monitor)) {
        std::printf("The monitor profile could not be written.\n");
        return mainjob::kJobFailed;
    }
    std::printf("Monitor profile: %s\n", monitor.c_str());
    const std::filesystem::path importProfile = EnsureSrgbProfile(kImportInputProfile);
    if (importProfile.empty() || !MonitorProfileReads(importProfile)) {
        std::printf("The import profile could not be written.\n");
        return mainjob::kJobFailed;
    }
    std::printf("Import profile: %s\n", importProfile.c_str());
    if (!SendLogToFile()) {
        std::printf("The log settings could not be written.\n");
        return mainjob::kJobFailed;
    }
    if (!mainjob::SetUpDevice()) {
        std::printf("The device could not be set.\n");
        return mainjob::kJobFailed;
    }
    std::printf("Device set to %s\n", mainjob::kDevice);
    std::printf("Design file: %s (%s)\n", mainjob::kSampleDesign, HostOf(mainjob::kSampleDesign).c_str());
    ProgressLine progress;
    const mainjob::Result result =
        mainjob::RunMainJob(mainjob::kSampleRows, [&progress](double share) { progress.Show(share); });
    progress.End();
    std::printf("Emulation TIFF: %s (%s)\n", mainjob::kEmulationTiff, HostOf(mainjob::kEmulationTiff).c_str());
    std::printf("Log: %s (%s)\n", kLogFile, HostOf(kLogFile).c_str());
    if (result.status == mainjob::kJobFailed) {
        std::printf("The main job failed at %s; last error %u: %s\n", result.failedStep.c_str(),
                    static_cast<unsigned>(result.lastError), result.errorText.c_str());
        return mainjob::kJobFailed;
    }
    std::printf("Rows: %u lines of %u pixels\n", static_cast<unsigned>(result.lines),
                static_cast<unsigned>(result.linePixels));
    if (result.status == mainjob::kDiffers) {
        std::printf("The emulation TIFF differs from the screened design: %s (row %ld, column %ld).\n",
                    result.difference.c_str(), result.differentRow, result.differentColumn);
        return mainjob::kDiffers;
    }
    std::printf("Coverage: %.2f %%\n", result.coverage);
    std::printf("Rows per second: %.0f\n", result.rowsPerSecond);
    std::printf("The emulation TIFF equals the screened design bit for bit.\n");
    return mainjob::kEqual;
}
