/*
 * Turns errno values left by POSIX calls into Windows error numbers and hands them over through
 * the thread's last error. A plain switch does the mapping; the overload with a path refines only
 * ENOENT, and the two Fail helpers store the result and return FALSE, so a caller can fail in one
 * statement.
 */
#include "platform/win32/detail/FileErrors.h"

#include <sys/stat.h>

#include <cerrno>

#include "platform/win32/LastError.h"
#include "platform/win32/WinError.h"

namespace win32::detail {

DWORD WindowsErrorOf(int error)
{
    switch (error) {
    case 0:
        return ERROR_SUCCESS;
    case ENOENT:
        return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
        return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ETXTBSY:
        return ERROR_ACCESS_DENIED;
    case EEXIST:
        return ERROR_FILE_EXISTS;
    case ENOTEMPTY:
        return ERROR_DIR_NOT_EMPTY;
    case EMFILE:
    case ENFILE:
        return ERROR_TOO_MANY_OPEN_FILES;
    case ENAMETOOLONG:
        return ERROR_FILENAME_EXCED_RANGE;
    case ENOSPC:
    case EDQUOT:
        return ERROR_DISK_FULL;
    case EROFS:
        return ERROR_WRITE_PROTECT;
    case EXDEV:
        return ERROR_NOT_SAME_DEVICE;
    case EBADF:
        return ERROR_INVALID_HANDLE;
    case ENOMEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    case EFBIG:
        return ERROR_FILE_TOO_LARGE;
    case ELOOP:
        return ERROR_CANT_RESOLVE_FILENAME;
    case EINVAL:
    case EOVERFLOW:
        return ERROR_INVALID_PARAMETER;
    case EBUSY:
        return ERROR_BUSY;
    case EAGAIN:
        return ERROR_LOCK_VIOLATION;
    case ENOTSUP:
        return ERROR_NOT_SUPPORTED;
    default:
        return ERROR_GEN_FAILURE;
    }
}

DWORD WindowsErrorOf(int error, const std::filesystem::path& path)
{
    // With "/a/b/c.txt" and no folder "/a/b", the answer is ERROR_PATH_NOT_FOUND; with the folder
    // there, ENOENT keeps its usual mapping. A bare name has an empty parent and is not checked.
    if (error == ENOENT && !path.empty()) {
        struct stat st;
        std::filesystem::path parent = path.parent_path();
        if (!parent.empty() && (::stat(parent.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)))
            return ERROR_PATH_NOT_FOUND;
    }
    return WindowsErrorOf(error);
}

// Reads errno, so call it before anything else that may change it.
BOOL FailWithErrno(const std::filesystem::path& path)
{
    SetLastError(WindowsErrorOf(errno, path));
    return FALSE;
}

BOOL Fail(DWORD error)
{
    SetLastError(error);
    return FALSE;
}

}  // namespace win32::detail
