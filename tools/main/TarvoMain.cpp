// The main job. It runs in a data root of its own, "main-job" under the user's data root, emptied
// at each start, so an operator's setup is never touched. The engraving job engine is not built
// yet, so today it only puts the default monitor profile in place there, checks it, and says that
// no job can run.
#include <lcms2.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "platform/win32/AtomicReplace.h"
#include "platform/win32/DataRoot.h"
#include "platform/win32/File.h"
#include "platform/win32/Path.h"

namespace {

// The colour code's default monitor profile is "Monitor.icm" in the system colour folder; on a
// fresh machine there is none, so Little CMS's built-in sRGB is written there. An existing file
// (in any case) is left alone. Returns the file's host path, or empty on failure.
std::filesystem::path EnsureMonitorProfile()
{
    char folder[MAX_PATH] = {};
    UINT length = GetSystemDirectory(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return {};
    win32::HostPath target = win32::ToHostPath(std::string(folder, length) + "\\color\\Monitor.icm");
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

}  // namespace

int main()
{
    const std::filesystem::path userRoot = win32::DataRoot();
    const std::filesystem::path jobRoot = userRoot / "main-job";
    std::printf("Tarvo data root: %s\n", userRoot.c_str());
    if (!EnterJobRoot(jobRoot)) {
        std::printf("The main job's root %s could not be emptied.\n", jobRoot.c_str());
        return 1;
    }
    std::printf("Main job root: %s\n", jobRoot.c_str());
    std::filesystem::path monitor = EnsureMonitorProfile();
    if (monitor.empty() || !MonitorProfileReads(monitor)) {
        std::printf("The monitor profile could not be written.\n");
        return 1;
    }
    std::printf("Monitor profile: %s\n", monitor.c_str());
    std::printf("The engraving job engine is not built yet: there is no job to run.\n");
    return 0;
}
