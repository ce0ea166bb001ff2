#include "platform/win32/detail/FileLockRecord.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/win32/WinError.h"
#include "platform/win32/detail/FileErrors.h"

namespace win32::detail {
namespace {

struct flock Range(short type, off_t start, off_t length)
{
    struct flock lock = {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = start;
    lock.l_len = length;
    lock.l_pid = 0;  // open file description locks require 0
    return lock;
}

int Control(int fd, int command, struct flock& lock)
{
    int result;
    do {
        result = ::fcntl(fd, command, &lock);
    } while (result < 0 && errno == EINTR);
    return result;
}

// True when the lock of `type` on the range would conflict with another holder.
bool WouldConflict(int fd, short type, off_t start, off_t length)
{
    struct flock lock = Range(type, start, length);
    if (Control(fd, F_OFD_GETLK, lock) < 0)
        return true;
    return lock.l_type != F_UNLCK;
}

}  // namespace

FileLockRecord::~FileLockRecord()
{
    if (fd_ >= 0)
        ::close(fd_);
}

std::unique_ptr<FileLockRecord> FileLockRecord::OpenGuarded(const std::filesystem::path& file, bool create,
                                                            DWORD& error)
{
    for (int attempt = 0; attempt < 10000; ++attempt) {
        int flags = O_RDWR | O_CLOEXEC | (create ? O_CREAT : 0);
        int fd = ::open(file.c_str(), flags, 0666);
        if (fd < 0) {
            error = WindowsErrorOf(errno);
            return nullptr;
        }
        std::unique_ptr<FileLockRecord> record(new FileLockRecord(fd, file));
        // Waiting is announced on its own byte, so the last holder does not remove the file from
        // under those queued for the guard.
        record->Take(kWaitingByte, 1, false);
        record->TakeGuard();
        record->Release(kWaitingByte, 1);
        // The last holder may have removed the file between our open and our guard.
        struct stat opened, named;
        if (::fstat(fd, &opened) == 0 && ::stat(file.c_str(), &named) == 0 && opened.st_dev == named.st_dev &&
            opened.st_ino == named.st_ino) {
            error = 0;
            return record;
        }
        if (!create) {
            error = ERROR_FILE_NOT_FOUND;
            return nullptr;
        }
    }
    error = ERROR_GEN_FAILURE;
    return nullptr;
}

bool FileLockRecord::OthersHoldAny(off_t start, off_t length) const
{
    return WouldConflict(fd_, F_WRLCK, start, length);
}

bool FileLockRecord::OthersHoldExclusive(off_t start, off_t length) const
{
    return WouldConflict(fd_, F_RDLCK, start, length);
}

bool FileLockRecord::Take(off_t start, off_t length, bool exclusive)
{
    struct flock lock = Range(exclusive ? F_WRLCK : F_RDLCK, start, length);
    return Control(fd_, F_OFD_SETLK, lock) == 0;
}

void FileLockRecord::Release(off_t start, off_t length)
{
    struct flock lock = Range(F_UNLCK, start, length);
    Control(fd_, F_OFD_SETLK, lock);
}

void FileLockRecord::TakeGuard()
{
    struct flock lock = Range(F_WRLCK, kGuardByte, 1);
    Control(fd_, F_OFD_SETLKW, lock);
}

void FileLockRecord::ReleaseGuard()
{
    Release(kGuardByte, 1);
}

void FileLockRecord::LetGo()
{
    if (fd_ < 0)
        return;
    TakeGuard();
    Release(0, kGuardByte);
    Release(kGuardByte + 1, 0);  // length 0: to the end of every range
    if (!OthersHoldAny(0, kGuardByte)) {
        struct stat opened, named;
        if (::fstat(fd_, &opened) == 0 && ::stat(path_.c_str(), &named) == 0 && opened.st_dev == named.st_dev &&
            opened.st_ino == named.st_ino)
            ::unlink(path_.c_str());
    }
    ::close(fd_);  // drops the guard and every lock left
    fd_ = -1;
}

}  // namespace win32::detail
