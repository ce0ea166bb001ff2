// The file calls by name: delete, move, copy, folders and attributes.
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/win32/File.h"
#include "platform/win32/Handle.h"
#include "platform/win32/LastError.h"
#include "platform/win32/Path.h"
#include "platform/win32/WinError.h"
#include "platform/win32/detail/FileErrors.h"
#include "platform/win32/detail/FileObject.h"
#include "platform/win32/detail/FileShare.h"
#include "platform/win32/detail/FileInfo.h"

namespace {

using win32::detail::Fail;
using win32::detail::FailWithErrno;

// A file counts as read-only only when all three bits are clear.
constexpr mode_t kWriteBits = S_IWUSR | S_IWGRP | S_IWOTH;

// Inode numbers are unique only within one file system, so the device must match too.
bool SameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// lstat of a converted name; false with the Windows error of a missing name set.
bool StatName(const std::filesystem::path& host, struct stat& st)
{
    if (::lstat(host.c_str(), &st) == 0)
        return true;
    FailWithErrno(host);
    return false;
}

// Flushes the folder's entry for the name, not the file's data. It is best effort: a failure is
// not reported.
void SyncFolderOf(const std::filesystem::path& path)
{
    int fd = ::open(path.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Copies the data of one open file into another; false with the last error set.
bool CopyData(HANDLE from, HANDLE to)
{
    std::vector<char> buffer(1 << 20);
    for (;;) {
        DWORD read = 0;
        if (!ReadFile(from, buffer.data(), static_cast<DWORD>(buffer.size()), &read, nullptr))
            return false;
        // A successful read of zero bytes is the end of the file.
        if (read == 0)
            return true;
        DWORD written = 0;
        if (!WriteFile(to, buffer.data(), read, &written, nullptr))
            return false;
    }
}

// Copies through the file calls themselves, so both names go through CreateFile's own checks.
// `targetWasNew` tells whether this call created the target, and only such a target is removed
// after a failed copy.
BOOL CopyFileByHost(LPCSTR existingName, LPCSTR newName, BOOL failIfExists, bool& targetWasNew)
{
    targetWasNew = false;
    HANDLE from = CreateFile(existingName, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (from == INVALID_HANDLE_VALUE)
        return FALSE;
    auto source = win32::detail::FindFileObject(from);
    struct stat sourceStat;
    if (::fstat(source->fd, &sourceStat) != 0) {
        // The error is kept in a local before closing, because closing may change the last error.
        DWORD error = win32::detail::WindowsErrorOf(errno);
        CloseHandle(from);
        return Fail(error);
    }
    HANDLE to = CreateFile(newName, GENERIC_WRITE, 0, nullptr, failIfExists ? CREATE_NEW : CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (to == INVALID_HANDLE_VALUE) {
        DWORD error = GetLastError();
        CloseHandle(from);
        return Fail(error);
    }
    // Must directly follow the successful CreateFile: CREATE_ALWAYS reports an overwritten file by
    // setting ERROR_ALREADY_EXISTS even though it succeeds.
    targetWasNew = GetLastError() != ERROR_ALREADY_EXISTS;
    auto target = win32::detail::FindFileObject(to);
    bool ok = CopyData(from, to);
    DWORD error = ok ? 0 : GetLastError();
    if (ok) {
        // The times are set after the data, since each write would move the modification time
        // again. futimens takes the access time first.
        struct timespec times[2] = {sourceStat.st_atim, sourceStat.st_mtim};
        ::futimens(target->fd, times);
        // Only a read-only source passes on its mode; otherwise the target keeps the one it was
        // opened with.
        if (!(sourceStat.st_mode & kWriteBits))
            ::fchmod(target->fd, sourceStat.st_mode & 07777);
    }
    // The path is copied out because the unlink below still needs it after `target` is let go.
    // Both references are dropped first, so they do not keep the file objects in use past
    // CloseHandle.
    std::filesystem::path targetPath = target->hostPath;
    target.reset();
    source.reset();
    CloseHandle(to);
    CloseHandle(from);
    if (!ok) {
        // A half-copied new file is no copy: it goes.
        if (targetWasNew)
            ::unlink(targetPath.c_str());
        return Fail(error);
    }
    return TRUE;
}

}  // namespace

BOOL DeleteFile(LPCSTR fileName)
{
    std::filesystem::path host = win32::HostPathOrSetError(fileName);
    if (host.empty())
        return FALSE;
    struct stat st;
    if (!StatName(host, st))
        return FALSE;
    if (S_ISDIR(st.st_mode))
        return Fail(ERROR_ACCESS_DENIED);
    // unlink depends on the rights of the folder, not of the file, so the Windows rule that a
    // read-only file cannot be deleted has to be applied by hand.
    if (S_ISREG(st.st_mode) && !(st.st_mode & kWriteBits))
        return Fail(ERROR_ACCESS_DENIED);
    win32::detail::ShareCheck check(st, win32::detail::kDeleteAccess);
    if (check.Error())
        return Fail(check.Error());
    if (::unlink(host.c_str()) != 0)
        return FailWithErrno(host);
    return TRUE;
}

// Checks the names first, then the share rules, and only then moves. Without a target the rename
// itself refuses an existing name; with one, a replacing rename is used, and only if the flags
// permit it.
BOOL MoveFileEx(LPCSTR existingName, LPCSTR newName, DWORD flags)
{
    if (flags & MOVEFILE_DELAY_UNTIL_REBOOT)
        return Fail(ERROR_INVALID_PARAMETER);
    std::filesystem::path from = win32::HostPathOrSetError(existingName);
    if (from.empty())
        return FALSE;
    std::filesystem::path to = win32::HostPathOrSetError(newName);
    if (to.empty())
        return FALSE;
    struct stat fromStat;
    if (!StatName(from, fromStat))
        return FALSE;

    bool replace = false;
    struct stat toStat;
    if (::lstat(to.c_str(), &toStat) == 0) {
        if (SameFile(fromStat, toStat)) {
            // The same file under another spelling: a change of case renames it.
            std::filesystem::path spelled = win32::HostPathOrSetError(newName, win32::kPathKeepLastSpelling);
            if (spelled.empty())
                return FALSE;
            // Moving "a.txt" to "A.TXT" makes `spelled` end in "A.TXT", which differs from `from`,
            // so the rename runs. With equal spellings there is nothing to do.
            if (spelled == from)
                return TRUE;
            if (::rename(from.c_str(), spelled.c_str()) != 0)
                return FailWithErrno(spelled);
            return TRUE;
        }
        if (!(flags & MOVEFILE_REPLACE_EXISTING))
            return Fail(ERROR_ALREADY_EXISTS);
        // Replacement is for files only: a folder on either side is refused.
        if (S_ISDIR(toStat.st_mode) || S_ISDIR(fromStat.st_mode))
            return Fail(ERROR_ACCESS_DENIED);
        // Only the target's read-only state matters; a read-only source may be moved.
        if (S_ISREG(toStat.st_mode) && !(toStat.st_mode & kWriteBits))
            return Fail(ERROR_ACCESS_DENIED);
        replace = true;
    }

    // A file open without FILE_SHARE_DELETE can be neither moved nor replaced.
    win32::detail::ShareCheck fromCheck(fromStat, win32::detail::kDeleteAccess);
    if (fromCheck.Error())
        return Fail(fromCheck.Error());
    if (replace) {
        win32::detail::ShareCheck toCheck(toStat, win32::detail::kDeleteAccess);
        if (toCheck.Error())
            return Fail(toCheck.Error());
        if (::rename(from.c_str(), to.c_str()) != 0)
            return FailWithErrno(to);
    } else if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0) {
        // Saved at once, because the link tried below can overwrite errno.
        int error = errno;
        // The target was absent at the lstat above, so it appeared in between; it is kept and the
        // move fails as if it had been there all along.
        if (error == EEXIST)
            return Fail(ERROR_ALREADY_EXISTS);
        // link also refuses an existing name, so this way cannot overwrite a file either.
        if (error == EINVAL && ::link(from.c_str(), to.c_str()) == 0) {
            // A file system without RENAME_NOREPLACE: link, then drop the old name.
            ::unlink(from.c_str());
        } else if (error == EXDEV && (flags & MOVEFILE_COPY_ALLOWED) && S_ISREG(fromStat.st_mode)) {
            bool targetWasNew = false;
            // TRUE for failIfExists keeps the no-overwrite rule across file systems. The old name
            // is removed only after a complete copy, so a failed copy leaves the source in place.
            if (!CopyFileByHost(existingName, newName, TRUE, targetWasNew))
                return FALSE;
            if (::unlink(from.c_str()) != 0)
                return FailWithErrno(from);
        } else {
            // Restores the error of renameat2, which FailWithErrno reads from errno.
            errno = error;
            return FailWithErrno(to);
        }
    }
    if (flags & MOVEFILE_WRITE_THROUGH)
        SyncFolderOf(to);
    return TRUE;
}

BOOL MoveFile(LPCSTR existingName, LPCSTR newName)
{
    // Without MOVEFILE_REPLACE_EXISTING a different file at the new name makes the move fail with
    // ERROR_ALREADY_EXISTS.
    return MoveFileEx(existingName, newName, MOVEFILE_COPY_ALLOWED);
}

BOOL CopyFile(LPCSTR existingName, LPCSTR newName, BOOL failIfExists)
{
    bool targetWasNew = false;
    return CopyFileByHost(existingName, newName, failIfExists, targetWasNew);
}

BOOL CreateDirectory(LPCSTR pathName, LPSECURITY_ATTRIBUTES)
{
    std::filesystem::path host = win32::HostPathOrSetError(pathName);
    if (host.empty())
        return FALSE;
    if (::mkdir(host.c_str(), 0777) != 0) {
        // The general mapping gives ERROR_FILE_EXISTS for EEXIST, so folders need their own case.
        // ENOENT means the parent is missing, as mkdir creates one level only.
        if (errno == EEXIST)
            return Fail(ERROR_ALREADY_EXISTS);
        if (errno == ENOENT)
            return Fail(ERROR_PATH_NOT_FOUND);
        return FailWithErrno(host);
    }
    return TRUE;
}

BOOL RemoveDirectory(LPCSTR pathName)
{
    std::filesystem::path host = win32::HostPathOrSetError(pathName);
    if (host.empty())
        return FALSE;
    if (::rmdir(host.c_str()) != 0) {
        // ENOTDIR has two causes: the name itself is a file, or a part of the path before it is.
        // stat succeeds only in the first case.
        if (errno == ENOTDIR) {
            struct stat st;
            return Fail(::stat(host.c_str(), &st) == 0 ? ERROR_DIRECTORY : ERROR_PATH_NOT_FOUND);
        }
        // POSIX lets rmdir report a folder with contents by either value.
        if (errno == ENOTEMPTY || errno == EEXIST)
            return Fail(ERROR_DIR_NOT_EMPTY);
        return FailWithErrno(host);
    }
    return TRUE;
}

namespace win32::detail {

// Returns exactly one attribute, so a folder without write bits is still just a directory.
DWORD AttributesOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return FILE_ATTRIBUTE_DIRECTORY;
    if (!(mode & kWriteBits))
        return FILE_ATTRIBUTE_READONLY;
    return FILE_ATTRIBUTE_NORMAL;
}

bool FileInfoOf(const char* hostPath, WIN32_FILE_ATTRIBUTE_DATA& info)
{
    struct statx st;
    // On failure `info` is left untouched and errno is the caller's to translate.
    if (::statx(AT_FDCWD, hostPath, 0, STATX_BASIC_STATS | STATX_BTIME, &st) != 0)
        return false;
    auto timeOf = [](const struct statx_timestamp& t) {
        struct timespec ts = {};
        ts.tv_sec = t.tv_sec;
        ts.tv_nsec = t.tv_nsec;
        return FileTimeOf(ts);
    };
    info.dwFileAttributes = AttributesOf(st.stx_mode);
    // Not every file system records a creation time; the mask tells whether it was filled in, and
    // the modification time stands in when it was not.
    info.ftCreationTime = timeOf((st.stx_mask & STATX_BTIME) ? st.stx_btime : st.stx_mtime);
    info.ftLastAccessTime = timeOf(st.stx_atime);
    info.ftLastWriteTime = timeOf(st.stx_mtime);
    uint64_t size = S_ISDIR(st.stx_mode) ? 0 : st.stx_size;
    // The size is split into two 32-bit halves: 5 GiB (0x140000000) gives high 1 and low
    // 0x40000000.
    info.nFileSizeHigh = static_cast<DWORD>(size >> 32);
    info.nFileSizeLow = static_cast<DWORD>(size & 0xFFFFFFFFu);
    return true;
}

}  // namespace win32::detail

DWORD GetFileAttributes(LPCSTR fileName)
{
    std::filesystem::path host = win32::HostPathOrSetError(fileName);
    if (host.empty())
        return INVALID_FILE_ATTRIBUTES;
    struct stat st;
    // stat follows links, so the attributes are those of the target, whereas DeleteFile looks at
    // the link itself.
    if (::stat(host.c_str(), &st) != 0) {
        FailWithErrno(host);
        return INVALID_FILE_ATTRIBUTES;
    }
    return win32::detail::AttributesOf(st.st_mode);
}

BOOL SetFileAttributes(LPCSTR fileName, DWORD attributes)
{
    std::filesystem::path host = win32::HostPathOrSetError(fileName);
    if (host.empty())
        return FALSE;
    struct stat st;
    if (::stat(host.c_str(), &st) != 0)
        return FailWithErrno(host);
    // Folders keep their rights: read-only means nothing for a Windows folder's contents.
    if (S_ISDIR(st.st_mode))
        return TRUE;
    // Only the read-only attribute has an effect. Setting it turns 0664 into 0444; clearing it
    // gives write access back to the owner alone, so the file ends as 0644.
    mode_t mode = st.st_mode & 07777;
    if (attributes & FILE_ATTRIBUTE_READONLY)
        mode &= ~kWriteBits;
    else if (!(mode & kWriteBits))
        mode |= S_IWUSR;
    // An unchanged mode skips chmod, so a request that changes nothing succeeds even for a user
    // who does not own the file.
    if (mode != (st.st_mode & 07777) && ::chmod(host.c_str(), mode) != 0)
        return FailWithErrno(host);
    return TRUE;
}

BOOL GetFileAttributesEx(LPCSTR fileName, GET_FILEEX_INFO_LEVELS level, LPVOID information)
{
    if (level != GetFileExInfoStandard || !information)
        return Fail(ERROR_INVALID_PARAMETER);
    std::filesystem::path host = win32::HostPathOrSetError(fileName);
    if (host.empty())
        return FALSE;
    if (!win32::detail::FileInfoOf(host.c_str(), *static_cast<WIN32_FILE_ATTRIBUTE_DATA*>(information)))
        return FailWithErrno(host);
    return TRUE;
}
