// Profile opening of the colour-transform component; see Profiles.h.
#include "platform/colortransform/detail/Profiles.h"

#include <filesystem>
#include <string_view>
#include <system_error>

#include "Includes/OmbraException.h"
#include "platform/win32/File.h"
#include "platform/win32/Path.h"

namespace colortransform::detail {

namespace {

// Runs when the last shared pointer to the profile goes, be it the object's or that of a build
// still using it.
void CloseProfile(void* profile)
{
    Lcms().cmsCloseProfile(profile);
}

// Compares only the part after the last slash or backslash, so "x:\any\LcmsXyzI.icm" matches
// whether or not that folder exists.
bool IsIdentityName(std::string_view path)
{
    size_t slash = path.find_last_of("\\/");
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    return win32::NamesEqualNoCase(name, "lcmsxyzi.icm") || win32::NamesEqualNoCase(name, "lcmslabi.icm") ||
           win32::NamesEqualNoCase(name, "tifflab8spac.icm");
}

// The error_code overload reports a failed lookup as false instead of throwing; a directory is
// false as well.
bool FileExists(const std::string& path)
{
    win32::HostPath host = win32::ToHostPath(path);
    std::error_code error;
    return host && std::filesystem::is_regular_file(host.path, error);
}

[[noreturn]] void ThrowFileNotFound(const std::string& path, int line)
{
    // Thrown as a pointer to a heap object, so whoever catches it must dispose of it with Delete,
    // as ProfileOpens does.
    auto* e = new COmbraException(kErrorFileNotFound, kCauseFileNotFound, StripSourcePath(__FILE__), line);
    e->SetLangIndepString(path.c_str());
    throw e;
}

}  // namespace

const lcms1::Adapter& Lcms()
{
    // Never destroyed: objects still held when the process ends release their transforms from
    // other libraries' static destructors, after this one would have deleted the context.
    static const lcms1::Adapter& adapter = *new lcms1::Adapter;
    return adapter;
}

// With a system directory of "C:\Windows\System32", "Monitor.icm" becomes
// "C:\Windows\System32\color\Monitor.icm". A colon also counts as a location, so "C:x.icm" is left
// alone, and so is an empty path, which then fails as a missing file.
std::string ResolveProfilePath(const std::string& path)
{
    if (path.empty() || path.find_first_of("\\/:") != std::string::npos)
        return path;
    char folder[MAX_PATH] = {};
    UINT length = GetSystemDirectory(folder, MAX_PATH);
    // GetSystemDirectory returns 0 on failure and the needed size when the buffer is too small; in
    // both cases the folder text cannot be used.
    if (length == 0 || length >= MAX_PATH)
        return path;
    return std::string(folder, length) + "\\color\\" + path;
}

void ThrowColourError(const char* fallback, int line)
{
    // Taking the message also empties the slot, so it is reported once.
    auto error = Lcms().TakeError();
    auto* e = new COmbraException(kErrorColour, StripSourcePath(__FILE__), line);
    e->SetLangIndepString(error && !error->text.empty() ? error->text.c_str() : fallback);
    throw e;
}

std::shared_ptr<void> OpenProfileFile(const std::string& path)
{
    std::string file = ResolveProfilePath(path);
    // Identities skip the check because no file need exist. The record names the path as given,
    // not the resolved one.
    if (!IsIdentityName(file) && !FileExists(file))
        ThrowFileNotFound(path, __LINE__);
    // Clears what an earlier call left on this thread, so a failure below reports its own message.
    Lcms().ClearError();
    cmsHPROFILE profile = Lcms().cmsOpenProfileFromFile(file.c_str(), "r");
    if (!profile)
        ThrowColourError(("cannot read the profile " + path).c_str(), __LINE__);
    return std::shared_ptr<void>(profile, CloseProfile);
}

std::shared_ptr<void> OpenProfileData(const void* data, size_t size)
{
    Lcms().ClearError();
    cmsHPROFILE profile = ::cmsOpenProfileFromMemTHR(Lcms().Context(), data, cmsUInt32Number(size));
    if (!profile)
        ThrowColourError("cannot read the profile data", __LINE__);
    return std::shared_ptr<void>(profile, CloseProfile);
}

// The opened profile is discarded and thus closed at once; only the outcome is kept, and every
// exception becomes false.
bool ProfileOpens(const std::string& path) noexcept
{
    try {
        OpenProfileFile(path);
        return true;
    } catch (COmbraException* e) {
        e->Delete();
    } catch (...) {
    }
    return false;
}

}  // namespace colortransform::detail
