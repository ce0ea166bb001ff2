// FindFirstFile / FindNextFile / FindClose: a search of one folder, taken at FindFirstFile and
// reported in name order (case-insensitive, as Windows' file systems keep names).
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform/win32/DataRoot.h"
#include "platform/win32/File.h"
#include "platform/win32/Handle.h"
#include "platform/win32/LastError.h"
#include "platform/win32/Path.h"
#include "platform/win32/WinError.h"
#include "platform/win32/detail/FileErrors.h"
#include "platform/win32/detail/FileInfo.h"

namespace {

using win32::detail::Fail;

// A search in progress: the matching names are collected once, and `next` is the index of the
// first one not yet tried. Files created later do not appear.
class FindObject : public win32::KernelObject {
public:
    std::filesystem::path folder;
    std::vector<std::string> names;
    size_t next = 0;
};

bool HasWildcard(const std::string& name)
{
    return name.find_first_of("*?") != std::string::npos;
}

// A drive's root folder and the host's root have no "." and ".." entries on Windows.
bool IsRootFolder(const std::filesystem::path& folder)
{
    std::filesystem::path normal = folder.lexically_normal();
    if (normal == "/")
        return true;
    return normal.parent_path() == (win32::DataRoot() / "drives").lexically_normal();
}

// Fills the find data of the next name; false when a name vanished since the search began.
bool Report(const FindObject& find, const std::string& name, LPWIN32_FIND_DATAA data)
{
    // The lookup follows links, so a link whose target is missing is skipped like a vanished name.
    WIN32_FILE_ATTRIBUTE_DATA info;
    if (!win32::detail::FileInfoOf((find.folder / name).c_str(), info))
        return false;
    std::memset(data, 0, sizeof *data);
    data->dwFileAttributes = info.dwFileAttributes;
    data->ftCreationTime = info.ftCreationTime;
    data->ftLastAccessTime = info.ftLastAccessTime;
    data->ftLastWriteTime = info.ftLastWriteTime;
    data->nFileSizeHigh = info.nFileSizeHigh;
    data->nFileSizeLow = info.nFileSizeLow;
    // The copy stops one byte short of the field, so the zero from memset stays as the terminator
    // even for a cut name.
    std::memcpy(data->cFileName, name.data(), std::min(name.size(), sizeof data->cFileName - 1));
    return true;
}

BOOL ReportNext(FindObject& find, LPWIN32_FIND_DATAA data)
{
    while (find.next < find.names.size()) {
        // The index moves on before the name is reported, so a name that fails is not tried again.
        // At the end it stays at the size, and further calls keep giving ERROR_NO_MORE_FILES.
        const std::string& name = find.names[find.next++];
        if (Report(find, name, data))
            return TRUE;
    }
    return Fail(ERROR_NO_MORE_FILES);
}

}  // namespace

HANDLE FindFirstFile(LPCSTR fileName, LPWIN32_FIND_DATAA findData)
{
    if (!findData) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    std::filesystem::path host = win32::HostPathOrSetError(fileName, win32::kPathAllowWildcards);
    if (host.empty())
        return INVALID_HANDLE_VALUE;
    auto find = std::make_shared<FindObject>();
    std::string pattern = host.filename().string();
    find->folder = host.parent_path();
    if (pattern.empty()) {
        // The host's root itself: nothing to find, as for a drive root on Windows.
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }

    DIR* dir = ::opendir(find->folder.c_str());
    if (!dir) {
        // ENOENT here means the searched folder itself is missing, which the general mapping would
        // report as a missing file.
        SetLastError(errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : win32::detail::WindowsErrorOf(errno));
        return INVALID_HANDLE_VALUE;
    }
    // A search for one exact name does not report the dot entries, nor does a search in a root
    // folder.
    bool dots = HasWildcard(pattern) && !IsRootFolder(find->folder);
    while (struct dirent* entry = ::readdir(dir)) {
        std::string name = entry->d_name;
        if ((name == "." || name == "..") && !dots)
            continue;
        if (win32::MatchesWildcard(pattern, name))
            find->names.push_back(std::move(name));
    }
    ::closedir(dir);
    // readdir gives no useful order. Names equal after folding, such as "README" and "readme", are
    // ordered by their bytes, so the result does not depend on the folder's layout.
    std::sort(find->names.begin(), find->names.end(), [](const std::string& a, const std::string& b) {
        std::string fa = win32::FoldNameCase(a), fb = win32::FoldNameCase(b);
        return fa != fb ? fa < fb : a < b;
    });

    // Covers both no match and matches that all vanished; the ERROR_NO_MORE_FILES set by
    // ReportNext is replaced, since a first search reports a missing file instead.
    if (!ReportNext(*find, findData)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    // The handle is made only after a first entry was reported, so the failures above have none to
    // close.
    HANDLE handle = win32::MakeHandle(find);
    if (!handle) {
        SetLastError(ERROR_TOO_MANY_OPEN_FILES);
        return INVALID_HANDLE_VALUE;
    }
    SetLastError(ERROR_SUCCESS);
    return handle;
}

BOOL FindNextFile(HANDLE handle, LPWIN32_FIND_DATAA findData)
{
    auto find = win32::FindHandleAs<FindObject>(handle);
    if (!find)
        return Fail(ERROR_INVALID_HANDLE);
    if (!findData)
        return Fail(ERROR_INVALID_PARAMETER);
    return ReportNext(*find, findData);
}

BOOL FindClose(HANDLE handle)
{
    // The type is checked first, so a handle of another kind is refused here instead of being
    // closed.
    if (!win32::FindHandleAs<FindObject>(handle))
        return Fail(ERROR_INVALID_HANDLE);
    return CloseHandle(handle);
}
