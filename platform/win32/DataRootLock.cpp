// Named data-root locks over open file description locks.
#include "platform/win32/DataRootLock.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "platform/win32/DataRoot.h"

namespace win32 {

DataRootLock::DataRootLock(const char* name)
{
    const std::filesystem::path folder = DataFolder("run") / "locks";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    const int fd = ::open((folder / name).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        return;
    // An open-file-description lock belongs to this descriptor, so two holders in one process
    // exclude each other as two processes do.
    struct flock range = {};
    range.l_type = F_WRLCK;
    range.l_whence = SEEK_SET;
    while (::fcntl(fd, F_OFD_SETLKW, &range) != 0) {
        if (errno != EINTR) {
            ::close(fd);
            return;
        }
    }
    fd_ = fd;
}

DataRootLock::~DataRootLock()
{
    if (fd_ >= 0)
        ::close(fd_);  // closing the description releases its lock
}

}  // namespace win32
