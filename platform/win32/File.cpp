// CreateFile and the calls on file handles. The calls on names are in detail/FileNames.cpp,
// searches in detail/FileFind.cpp, the folders of the system in detail/FileFolders.cpp.
#include "platform/win32/File.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "platform/win32/LastError.h"
#include "platform/win32/Path.h"
#include "platform/win32/WinError.h"
#include "platform/win32/detail/FileErrors.h"
#include "platform/win32/detail/FileObject.h"
#include "platform/win32/detail/FileShare.h"
#include "platform/win32/detail/FileInfo.h"
#include "platform/win32/detail/WriteHook.h"

namespace win32::detail {

FileObject::~FileObject()
{
    if (deleteOnClose && !hostPath.empty()) {
        struct stat named;
        if (::lstat(hostPath.c_str(), &named) == 0 && named.st_dev == device && named.st_ino == inode)
            isDirectory ? ::rmdir(hostPath.c_str()) : ::unlink(hostPath.c_str());
    }
    if (fd >= 0)
        ::close(fd);
    if (ranges)
        ranges->LetGo();
    // Only the process that counted the ranges takes them off the count (a child may close
    // what it inherited).
    if (rangesCountedBy != 0 && rangesCountedBy == ::getpid())
        share->RangeHolders().Add(-1);
    share.reset();
}

std::shared_ptr<FileObject> FindFileObject(HANDLE handle)
{
    auto file = FindHandleAs<FileObject>(handle);
    if (!file)
        SetLastError(ERROR_INVALID_HANDLE);
    return file;
}

}  // namespace win32::detail

namespace {

using win32::detail::Fail;
using win32::detail::FailWithErrno;
using win32::detail::FileObject;
using win32::detail::FindFileObject;

constexpr DWORD kValidShareBits = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The record range of a LockFile range; false for an empty range. Ranges that reach beyond what
// the host's lock offsets hold run to the end of every range.
bool LockRangeOf(uint64_t offset, uint64_t length, off_t& start, off_t& count)
{
    if (length == 0)
        return false;
    const uint64_t limit = static_cast<uint64_t>(LLONG_MAX) - win32::detail::kLockRangeBase;
    start = win32::detail::kLockRangeBase + static_cast<off_t>(offset < limit ? offset : limit);
    bool fits = offset < limit && length <= limit - offset;
    count = fits ? static_cast<off_t>(length) : 0;
    return true;
}

// The record of the file's LockFile ranges, opened for this handle when needed; null when it
// cannot be made. Call with the ranges mutex held.
win32::detail::FileLockRecord* RangesOf(FileObject& file)
{
    if (!file.ranges) {
        struct stat st = {};
        st.st_dev = file.device;
        st.st_ino = file.inode;
        DWORD error = 0;
        file.ranges = win32::detail::OpenRangeRecord(st, error);
    }
    return file.ranges.get();
}

// True when another handle holds a LockFile range over [offset, offset + length). Mostly no
// handle of the data root holds ranges, which the count says without a call to the system;
// else a look at the slot tells whether another handle of this file does.
bool LockedByOthers(FileObject& file, uint64_t offset, uint64_t length)
{
    off_t start, count;
    if (!file.share || !LockRangeOf(offset, length, start, count))
        return false;
    win32::detail::SharedCounter& holders = file.share->RangeHolders();
    if (holders.Available() && holders.Load() == 0)
        return false;
    if (!file.share->OthersHoldAny(1u << win32::detail::ShareSlot::kRangesByte))
        return false;
    std::lock_guard<std::mutex> lock(file.rangesMutex);
    win32::detail::FileLockRecord* ranges = RangesOf(file);
    return ranges && ranges->OthersHoldExclusive(start, count);
}

int64_t CurrentPosition(const FileObject& file)
{
    return file.position.load(std::memory_order_relaxed);
}

void SetPosition(FileObject& file, int64_t position)
{
    file.position.store(position, std::memory_order_relaxed);
}

HANDLE FailOpen(DWORD error)
{
    SetLastError(error);
    return INVALID_HANDLE_VALUE;
}

bool HasWriteBits(const struct stat& st)
{
    return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
}

// A device or pipe: a read returns what the first read gives (a serial port or pipe delivers
// what has arrived), a write writes everything.
BOOL ReadStream(FileObject& file, LPVOID buffer, DWORD toRead, LPDWORD read)
{
    ssize_t n;
    do {
        n = toRead ? ::read(file.fd, buffer, toRead) : 0;
    } while (n < 0 && errno == EINTR);
    if (n < 0)
        return FailWithErrno();
    if (read)
        *read = static_cast<DWORD>(n);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

BOOL WriteStream(FileObject& file, LPCVOID buffer, DWORD toWrite, LPDWORD written)
{
    DWORD done = 0;
    while (done < toWrite) {
        ssize_t n = ::write(file.fd, static_cast<const char*>(buffer) + done, toWrite - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            if (written)
                *written = done;
            return FailWithErrno();
        }
        done += static_cast<DWORD>(n);
    }
    if (written)
        *written = done;
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

}  // namespace

HANDLE CreateFile(LPCSTR fileName, DWORD desiredAccess, DWORD shareMode, LPSECURITY_ATTRIBUTES, DWORD creationDisposition,
                  DWORD flagsAndAttributes, HANDLE)
{
    if (creationDisposition < CREATE_NEW || creationDisposition > TRUNCATE_EXISTING || (shareMode & ~kValidShareBits))
        return FailOpen(ERROR_INVALID_PARAMETER);
    unsigned access = win32::detail::DataAccessOf(desiredAccess);
    bool wantsWrite = (access & win32::detail::kWriteAccess) != 0;
    if (creationDisposition == TRUNCATE_EXISTING && !wantsWrite)
        return FailOpen(ERROR_INVALID_PARAMETER);
    if (!fileName)
        return FailOpen(ERROR_INVALID_PARAMETER);

    bool truncates = creationDisposition == CREATE_ALWAYS || creationDisposition == TRUNCATE_EXISTING;
    bool backup = (flagsAndAttributes & FILE_FLAG_BACKUP_SEMANTICS) != 0;

    bool canRead = (access & win32::detail::kReadAccess) != 0;
    int flags = O_CLOEXEC | O_NOCTTY;
    if (canRead && wantsWrite)
        flags |= O_RDWR;
    else if (wantsWrite)
        flags |= O_WRONLY;
    else
        flags |= O_RDONLY;
    if (flagsAndAttributes & FILE_FLAG_WRITE_THROUGH)
        flags |= O_DSYNC;
    // A handle that may only append writes every call at the file's current end, whatever its
    // pointer says, so writers that share the file never overwrite each other's data.
    if ((desiredAccess & FILE_APPEND_DATA) && !(desiredAccess & (FILE_WRITE_DATA | GENERIC_WRITE | GENERIC_ALL)))
        flags |= O_APPEND;
    mode_t mode = (flagsAndAttributes & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;

    // The file is opened first and looked at afterwards (nothing that could change it happens
    // before the checks below); an existing file is opened without trying to create it.
    int fd = -1;
    bool created = false;
    // Most names are spelled as they exist: an open of the spelled path settles them without a
    // look at each folder on the way. Only an open that found nothing asks what the path names
    // (a name in another case, a file to make); an exclusive create always asks, so that it never
    // makes a second name for an existing file.
    std::string host;
    DWORD spelledError = 0;
    if (creationDisposition != CREATE_NEW && win32::SpelledHostPath(fileName, host, spelledError))
        fd = ::open(host.c_str(), flags);
    if (fd < 0) {
        host = win32::HostPathOrSetError(fileName).native();
        if (host.empty())
            return INVALID_HANDLE_VALUE;
        if (creationDisposition == CREATE_NEW) {
            fd = ::open(host.c_str(), flags | O_CREAT | O_EXCL, mode);
            created = fd >= 0;
        } else if (creationDisposition == CREATE_ALWAYS || creationDisposition == OPEN_ALWAYS) {
            for (int attempt = 0; attempt < 8; ++attempt) {
                fd = ::open(host.c_str(), flags);
                if (fd >= 0 || errno != ENOENT)
                    break;
                fd = ::open(host.c_str(), flags | O_CREAT | O_EXCL, mode);
                if (fd >= 0) {
                    created = true;
                    break;
                }
                if (errno != EEXIST)
                    break;
            }
        } else {
            fd = ::open(host.c_str(), flags);
        }
    }
    if (fd < 0 && errno == EACCES && access == 0) {
        // An open for attributes only needs no right to the data.
        fd = ::open(host.c_str(), O_PATH | O_CLOEXEC);
    }
    if (fd < 0) {
        int error = errno;
        if (error == EEXIST)
            return FailOpen(ERROR_FILE_EXISTS);
        if (error == EISDIR)
            return FailOpen(ERROR_ACCESS_DENIED);
        return FailOpen(win32::detail::WindowsErrorOf(error, host));
    }

    auto file = std::make_shared<FileObject>();
    file->fd = fd;
    file->hostPath = host;
    file->canRead = canRead;
    file->canWrite = wantsWrite;
    file->appendOnly = (flags & O_APPEND) != 0;
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return FailOpen(win32::detail::WindowsErrorOf(errno));
    file->device = st.st_dev;
    file->inode = st.st_ino;
    file->isDirectory = S_ISDIR(st.st_mode);
    file->seekable = S_ISREG(st.st_mode) || S_ISBLK(st.st_mode) || S_ISDIR(st.st_mode);
    file->isRegular = S_ISREG(st.st_mode);
    if (file->isDirectory && (!backup || truncates))
        return FailOpen(ERROR_ACCESS_DENIED);
    // Read-only is the absence of write bits, and it holds for every user, root included (whom
    // the open itself does not refuse). A file this open made read-only may still be written.
    if (S_ISREG(st.st_mode) && !created && !HasWriteBits(st) && (wantsWrite || truncates))
        return FailOpen(ERROR_ACCESS_DENIED);

    DWORD error = 0;
    file->share = win32::detail::RecordOpen(st, access, shareMode, error);
    if (error)
        return FailOpen(error);
    // Only now, with the share mode granted, may an existing file lose its contents.
    if (truncates && !created && st.st_size != 0) {
        int result = wantsWrite ? ::ftruncate(fd, 0) : ::truncate(host.c_str(), 0);
        if (result != 0)
            return FailOpen(win32::detail::WindowsErrorOf(errno));
    }
    file->deleteOnClose = (flagsAndAttributes & FILE_FLAG_DELETE_ON_CLOSE) != 0;

    HANDLE handle = win32::MakeHandle(file);
    if (!handle)
        return FailOpen(ERROR_TOO_MANY_OPEN_FILES);
    bool foundExisting = !created && (creationDisposition == CREATE_ALWAYS || creationDisposition == OPEN_ALWAYS);
    SetLastError(foundExisting ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return handle;
}

BOOL ReadFile(HANDLE handle, LPVOID buffer, DWORD toRead, LPDWORD read, LPOVERLAPPED overlapped)
{
    if (read)
        *read = 0;
    auto file = FindFileObject(handle);
    if (!file)
        return FALSE;
    if (!file->canRead || file->isDirectory)
        return Fail(ERROR_ACCESS_DENIED);
    if (!buffer && toRead)
        return Fail(ERROR_NOACCESS);
    if (!file->seekable)
        return ReadStream(*file, buffer, toRead, read);
    int64_t position = overlapped ? static_cast<int64_t>((static_cast<uint64_t>(overlapped->OffsetHigh) << 32) |
                                                         overlapped->Offset)
                                  : CurrentPosition(*file);
    if (position < 0)
        return FailWithErrno();
    if (toRead && LockedByOthers(*file, static_cast<uint64_t>(position), toRead))
        return Fail(ERROR_LOCK_VIOLATION);
    DWORD done = 0;
    auto* bytes = static_cast<char*>(buffer);
    while (done < toRead) {
        ssize_t n = ::pread(file->fd, bytes + done, toRead - done, position + done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return FailWithErrno();
        }
        if (n == 0)
            break;
        done += static_cast<DWORD>(n);
    }
    SetPosition(*file, position + done);
    if (read)
        *read = done;
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

namespace {

// A write through an append-only handle: one write call puts the bytes at the end as it is at
// that moment (other handles' appends included), and the handle's pointer follows to the new end.
BOOL WriteAppending(win32::detail::FileObject& file, LPCVOID buffer, DWORD toWrite, LPDWORD written)
{
    struct stat st;
    if (::fstat(file.fd, &st) != 0)
        return FailWithErrno();
    if (toWrite && LockedByOthers(file, static_cast<uint64_t>(st.st_size), toWrite))
        return Fail(ERROR_LOCK_VIOLATION);
    DWORD done = 0;
    const auto* bytes = static_cast<const char*>(buffer);
    BOOL ok = TRUE;
    while (done < toWrite) {
        ssize_t n = ::write(file.fd, bytes + done, toWrite - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ok = FailWithErrno();
            break;
        }
        done += static_cast<DWORD>(n);
    }
    const off_t end = ::lseek(file.fd, 0, SEEK_CUR);
    if (end >= 0)
        SetPosition(file, end);
    if (written)
        *written = done;
    if (ok)
        SetLastError(ERROR_SUCCESS);
    return ok;
}

}  // namespace

BOOL WriteFile(HANDLE handle, LPCVOID buffer, DWORD toWrite, LPDWORD written, LPOVERLAPPED overlapped)
{
    if (written)
        *written = 0;
    auto file = FindFileObject(handle);
    if (!file)
        return FALSE;
    if (!file->canWrite || file->isDirectory)
        return Fail(ERROR_ACCESS_DENIED);
    if (!buffer && toWrite)
        return Fail(ERROR_NOACCESS);
    if (DWORD injected = win32::detail::CheckWrite(win32::detail::WriteStep::Data))
        return Fail(injected);
    if (!file->seekable)
        return WriteStream(*file, buffer, toWrite, written);
    if (file->appendOnly)
        return WriteAppending(*file, buffer, toWrite, written);
    int64_t position = overlapped ? static_cast<int64_t>((static_cast<uint64_t>(overlapped->OffsetHigh) << 32) |
                                                         overlapped->Offset)
                                  : CurrentPosition(*file);
    if (position < 0)
        return FailWithErrno();
    if (toWrite && LockedByOthers(*file, static_cast<uint64_t>(position), toWrite))
        return Fail(ERROR_LOCK_VIOLATION);
    DWORD done = 0;
    const auto* bytes = static_cast<const char*>(buffer);
    BOOL ok = TRUE;
    while (done < toWrite) {
        ssize_t n = ::pwrite(file->fd, bytes + done, toWrite - done, position + done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ok = FailWithErrno();
            break;
        }
        done += static_cast<DWORD>(n);
    }
    SetPosition(*file, position + done);
    if (written)
        *written = done;
    if (ok)
        SetLastError(ERROR_SUCCESS);
    return ok;
}

namespace {

// Moves the pointer of `file`; false with the last error set.
bool MoveFilePointer(FileObject& file, int64_t distance, DWORD moveMethod, int64_t& newPosition)
{
    if (!file.seekable) {
        // A device or pipe has no file pointer.
        errno = ESPIPE;
        return FailWithErrno();
    }
    int64_t base;
    switch (moveMethod) {
    case FILE_BEGIN:
        base = 0;
        break;
    case FILE_CURRENT:
        base = CurrentPosition(file);
        break;
    case FILE_END: {
        // A regular file's length in the cheaper call; the others as fstat gives it.
        if (file.isRegular) {
            base = ::lseek(file.fd, 0, SEEK_END);
            if (base < 0)
                return FailWithErrno();
            break;
        }
        struct stat st;
        if (::fstat(file.fd, &st) != 0)
            return FailWithErrno();
        base = st.st_size;
        break;
    }
    default:
        return Fail(ERROR_INVALID_PARAMETER);
    }
    if (base < 0)
        return FailWithErrno();
    if (__builtin_add_overflow(base, distance, &newPosition) || newPosition < 0)
        return Fail(ERROR_NEGATIVE_SEEK);
    SetPosition(file, newPosition);
    return true;
}

}  // namespace

DWORD SetFilePointer(HANDLE handle, LONG distance, PLONG distanceHigh, DWORD moveMethod)
{
    auto file = FindFileObject(handle);
    if (!file)
        return INVALID_SET_FILE_POINTER;
    int64_t move = distanceHigh ? static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(*distanceHigh)) << 32) |
                                                       static_cast<uint32_t>(distance))
                                : static_cast<int64_t>(distance);
    int64_t position;
    if (!distanceHigh) {
        // Without a high part the result must fit 32 bits; check before moving.
        int64_t old = CurrentPosition(*file);
        if (!MoveFilePointer(*file, move, moveMethod, position))
            return INVALID_SET_FILE_POINTER;
        if (position > 0xFFFFFFFFll) {
            SetPosition(*file, old);
            SetLastError(ERROR_INVALID_PARAMETER);
            return INVALID_SET_FILE_POINTER;
        }
    } else if (!MoveFilePointer(*file, move, moveMethod, position)) {
        return INVALID_SET_FILE_POINTER;
    } else {
        *distanceHigh = static_cast<LONG>(static_cast<uint64_t>(position) >> 32);
    }
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(static_cast<uint64_t>(position) & 0xFFFFFFFFu);
}

BOOL SetFilePointerEx(HANDLE handle, LARGE_INTEGER distance, LARGE_INTEGER* newPosition, DWORD moveMethod)
{
    auto file = FindFileObject(handle);
    if (!file)
        return FALSE;
    int64_t position;
    if (!MoveFilePointer(*file, distance.QuadPart, moveMethod, position))
        return FALSE;
    if (newPosition)
        newPosition->QuadPart = position;
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

DWORD GetFileSize(HANDLE handle, LPDWORD sizeHigh)
{
    LARGE_INTEGER size;
    if (!GetFileSizeEx(handle, &size))
        return INVALID_FILE_SIZE;
    if (sizeHigh)
        *sizeHigh = static_cast<DWORD>(static_cast<uint64_t>(size.QuadPart) >> 32);
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(static_cast<uint64_t>(size.QuadPart) & 0xFFFFFFFFu);
}

BOOL GetFileSizeEx(HANDLE handle, LARGE_INTEGER* size)
{
    auto file = FindFileObject(handle);
    if (!file)
        return FALSE;
    if (!size)
        return Fail(ERROR_INVALID_PARAMETER);
    struct stat st;
    if (::fstat(file->fd, &st) != 0)
        return FailWithErrno();
    size->QuadPart = file->isDirectory ? 0 : st.st_size;
    return TRUE;
}

BOOL SetEndOfFile(HANDLE handle)
{
    auto file = FindFileObject(handle);
    if (!file)
        return FALSE;
    if (!file->canWrite || file->isDirectory)
        return Fail(ERROR_ACCESS_DENIED);
    int64_t position = CurrentPosition(*file);
    if (position < 0 || ::ftruncate(file->fd, position) != 0)
        return FailWithErrno();
    return TRUE;
}

BOOL FlushFileBuffers(HANDLE handle)
{
    auto file = FindFileObject(handle);
    if (!file)
        return FALSE;
    if (!file->canWrite)
        return Fail(ERROR_ACCESS_DENIED);
    if (DWORD injected = win32::detail::CheckWrite(win32::detail::WriteStep::Flush))
        return Fail(injected);
    if (::fsync(file->fd) != 0)
        return FailWithErrno();
    return TRUE;
}

BOOL LockFile(HANDLE handle, DWORD offsetLow, DWORD offsetHigh, DWORD bytesLow, DWORD bytesHigh)
{
    auto file = FindFileObject(handle);
    if (!file)
        return FALSE;
    if (!file->share)
        return Fail(ERROR_ACCESS_DENIED);
    uint64_t offset = (static_cast<uint64_t>(offsetHigh) << 32) | offsetLow;
    uint64_t length = (static_cast<uint64_t>(bytesHigh) << 32) | bytesLow;
    std::lock_guard<std::mutex> lock(file->rangesMutex);
    // A handle's own ranges do not merge: an overlap fails as it would for another handle.
    for (const auto& [start, count] : file->lockedRanges)
        if (length && count && offset < start + count && start < offset + length)
            return Fail(ERROR_LOCK_VIOLATION);
    off_t start, count;
    if (LockRangeOf(offset, length, start, count)) {
        win32::detail::FileLockRecord* ranges = RangesOf(*file);
        if (!ranges)
            return Fail(ERROR_LOCK_VIOLATION);
        // The count and the slot show the ranges before the first is taken, so a reader that
        // finds no sign of them finds no range either.
        if (file->rangesCountedBy == 0) {
            file->share->RangeHolders().Add(1);
            file->rangesCountedBy = ::getpid();
        }
        if (!file->holdsRanges)
            file->holdsRanges = file->share->Take(1u << win32::detail::ShareSlot::kRangesByte);
        if (!file->holdsRanges || !ranges->Take(start, count, true))
            return Fail(ERROR_LOCK_VIOLATION);
    }
    file->lockedRanges.emplace_back(offset, length);
    return TRUE;
}

BOOL UnlockFile(HANDLE handle, DWORD offsetLow, DWORD offsetHigh, DWORD bytesLow, DWORD bytesHigh)
{
    auto file = FindFileObject(handle);
    if (!file)
        return FALSE;
    uint64_t offset = (static_cast<uint64_t>(offsetHigh) << 32) | offsetLow;
    uint64_t length = (static_cast<uint64_t>(bytesHigh) << 32) | bytesLow;
    std::lock_guard<std::mutex> lock(file->rangesMutex);
    for (auto it = file->lockedRanges.begin(); it != file->lockedRanges.end(); ++it) {
        if (it->first != offset || it->second != length)
            continue;
        file->lockedRanges.erase(it);
        off_t start, count;
        if (file->ranges && LockRangeOf(offset, length, start, count))
            file->ranges->Release(start, count);
        return TRUE;
    }
    return Fail(ERROR_NOT_LOCKED);
}

DWORD GetFileType(HANDLE handle)
{
    auto file = FindFileObject(handle);
    if (!file)
        return FILE_TYPE_UNKNOWN;
    struct stat st;
    if (::fstat(file->fd, &st) != 0)
        return FILE_TYPE_UNKNOWN;
    SetLastError(ERROR_SUCCESS);
    if (S_ISCHR(st.st_mode))
        return FILE_TYPE_CHAR;
    if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode))
        return FILE_TYPE_PIPE;
    return FILE_TYPE_DISK;
}

BOOL GetFileTime(HANDLE handle, FILETIME* creation, FILETIME* lastAccess, FILETIME* lastWrite)
{
    auto file = FindFileObject(handle);
    if (!file)
        return FALSE;
    struct statx st;
    if (::statx(file->fd, "", AT_EMPTY_PATH, STATX_BASIC_STATS | STATX_BTIME, &st) != 0)
        return FailWithErrno();
    auto timeOf = [](const struct statx_timestamp& t) {
        struct timespec ts = {};
        ts.tv_sec = t.tv_sec;
        ts.tv_nsec = t.tv_nsec;
        return win32::detail::FileTimeOf(ts);
    };
    if (creation)
        *creation = timeOf((st.stx_mask & STATX_BTIME) ? st.stx_btime : st.stx_mtime);
    if (lastAccess)
        *lastAccess = timeOf(st.stx_atime);
    if (lastWrite)
        *lastWrite = timeOf(st.stx_mtime);
    return TRUE;
}

BOOL SetFileTime(HANDLE handle, const FILETIME*, const FILETIME* lastAccess, const FILETIME* lastWrite)
{
    auto file = FindFileObject(handle);
    if (!file)
        return FALSE;
    // A FILETIME of all ones asks Windows to stop updating that time; here it leaves the time as it is.
    auto timeOf = [](const FILETIME* time) {
        struct timespec ts = {};
        if (!time || (time->dwLowDateTime == 0xFFFFFFFFu && time->dwHighDateTime == 0xFFFFFFFFu) ||
            (time->dwLowDateTime == 0 && time->dwHighDateTime == 0)) {
            ts.tv_nsec = UTIME_OMIT;
            return ts;
        }
        return win32::detail::TimespecOf(*time);
    };
    struct timespec times[2] = {timeOf(lastAccess), timeOf(lastWrite)};
    if (::futimens(file->fd, times) == 0)
        return TRUE;
    // A descriptor opened for attributes only cannot take futimens; its name can.
    std::string self = "/proc/self/fd/" + std::to_string(file->fd);
    if (::utimensat(AT_FDCWD, self.c_str(), times, 0) == 0)
        return TRUE;
    return FailWithErrno();
}
