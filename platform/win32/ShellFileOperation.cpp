// The shell's copy of files and folders into a folder.
#include "platform/win32/ShellFileOperation.h"

#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "platform/win32/File.h"
#include "platform/win32/LastError.h"
#include "platform/win32/Path.h"
#include "platform/win32/WinError.h"

namespace {

namespace fs = std::filesystem;

// The two bits make 0x0210. Flags of 0x0014 leave 0x0004 (FOF_SILENT) after masking, so
// SHFileOperation refuses them.
constexpr WORD kAllowedFlags = FOF_NOCONFIRMATION | FOF_NOCONFIRMMKDIR;

// Steps over each text and its NUL until it meets an empty one: "A\0B\0\0" gives A and B. Without
// the second NUL the loop would read past the buffer. A null list gives no items.
std::vector<std::string> SplitList(LPCSTR list)
{
    std::vector<std::string> items;
    for (const char* item = list; item != nullptr && *item != '\0'; item += std::strlen(item) + 1)
        items.emplace_back(item);
    return items;
}

// Creates the folder and its parents.
int MakeFolder(const fs::path& folder)
{
    std::error_code error;
    fs::create_directories(folder, error);
    // A folder that already exists is no error for create_directories, so the outcome is judged by
    // whether a folder is there afterwards.
    return error || !fs::is_directory(folder) ? ERROR_PATH_NOT_FOUND : 0;
}

// Copies one file or folder (recursively) to `target` (host paths), replacing files.
int CopyEntry(const fs::path& source, const fs::path& target)
{
    std::error_code error;
    if (fs::is_directory(source, error)) {
        if (const int result = MakeFolder(target))
            return result;
        // If the source folder cannot be opened, the loop runs zero times and error is set, which
        // the return below reports. The first entry that fails ends the whole recursion, and what
        // was copied before it stays.
        for (const fs::directory_entry& entry : fs::directory_iterator(source, error)) {
            if (const int result = CopyEntry(entry.path(), target / entry.path().filename()))
                return result;
        }
        return error ? ERROR_ACCESS_DENIED : 0;
    }
    const std::string from = win32::ToWindowsPath(source);
    const std::string to = win32::ToWindowsPath(target);
    if (!CopyFile(from.c_str(), to.c_str(), FALSE)) {
        const DWORD last = GetLastError();
        // A failed copy must not return 0, which callers take as success, so a missing last error
        // becomes ERROR_ACCESS_DENIED.
        return last != 0 ? static_cast<int>(last) : ERROR_ACCESS_DENIED;
    }
    return 0;
}

// Copies what one source path or pattern names into the folder.
int CopySource(const std::string& source, const fs::path& folder)
{
    const size_t cut = source.find_last_of("\\/");
    // The separator stays with the directory, so "C:\*.*" searches "C:\" and not "C:". "P\D\*.*"
    // splits into "P\D\" and "*.*", and a bare name is looked up in the current folder.
    const std::string directory = cut == std::string::npos ? std::string(".") : source.substr(0, cut + 1);
    const std::string pattern = cut == std::string::npos ? source : source.substr(cut + 1);
    const win32::HostPath host = win32::ToHostPath(directory);
    if (!host)
        return static_cast<int>(host.error);
    std::error_code error;
    if (!fs::is_directory(host.path, error))
        return ERROR_PATH_NOT_FOUND;
    // Matches are gathered before anything is copied, so entries that the copy adds to this same
    // folder are not picked up by the listing.
    std::vector<fs::path> matches;
    for (const fs::directory_entry& entry : fs::directory_iterator(host.path, error)) {
        if (win32::MatchesWildcard(pattern, entry.path().filename().string()))
            matches.push_back(entry.path());
    }
    if (error)
        return ERROR_ACCESS_DENIED;
    // A plain name must exist, but a pattern with '*' or '?' that matches nothing is a success
    // with nothing copied.
    if (matches.empty() && pattern.find_first_of("*?") == std::string::npos)
        return ERROR_FILE_NOT_FOUND;
    for (const fs::path& match : matches) {
        if (const int result = CopyEntry(match, folder / match.filename()))
            return result;
    }
    return 0;
}

}  // namespace

int SHFileOperation(LPSHFILEOPSTRUCT operation)
{
    if (operation == nullptr || operation->wFunc != FO_COPY || (operation->fFlags & ~kAllowedFlags) != 0)
        return ERROR_INVALID_PARAMETER;
    operation->fAnyOperationsAborted = FALSE;
    const std::vector<std::string> sources = SplitList(operation->pFrom);
    const std::vector<std::string> targets = SplitList(operation->pTo);
    // Checked before anything touches the disk: an empty source list, or a target list of none or
    // several folders, creates nothing.
    if (sources.empty() || targets.size() != 1)
        return ERROR_INVALID_PARAMETER;
    const win32::HostPath folder = win32::ToHostPath(targets.front());
    if (!folder)
        return static_cast<int>(folder.error);
    // The target is made before any source is looked at, so it remains even when the first source
    // turns out to be missing.
    if (const int result = MakeFolder(folder.path))
        return result;
    for (const std::string& source : sources) {
        if (const int result = CopySource(source, folder.path)) {
            // Sources are handled in list order; those copied before the failing one stay in the
            // target, and the later ones are not tried.
            operation->fAnyOperationsAborted = TRUE;
            return result;
        }
    }
    return 0;
}
