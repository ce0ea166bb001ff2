// The range copy (see RangeCopy.h).
#include "platform/win32/RangeCopy.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/win32/WinError.h"
#include "platform/win32/detail/FileErrors.h"

namespace win32 {

namespace {

// Closes a descriptor at the end of a scope.
struct Descriptor {
    // -1 stands for no open file, so the destructor closes only what an open call really returned.
    int fd = -1;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// Copies with read and write from the current offsets; 0 or errno (ENODATA at a short source).
int CopyByReading(int from, int to, uint64_t remaining)
{
    std::vector<char> buffer(1u << 20);
    while (remaining > 0) {
        // Full buffers first, then the rest: 2,500,000 bytes go as 1,048,576, 1,048,576 and
        // 402,848, so no byte past the requested length is read.
        size_t want = remaining < buffer.size() ? static_cast<size_t>(remaining) : buffer.size();
        ssize_t got = ::read(from, buffer.data(), want);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (got == 0)
            return ENODATA;
        // A write may take fewer bytes than offered, so the inner loop offers the remainder until
        // the whole buffer is out; only then does `remaining` shrink.
        for (ssize_t done = 0; done < got;) {
            ssize_t put = ::write(to, buffer.data() + done, static_cast<size_t>(got - done));
            if (put < 0) {
                if (errno == EINTR)
                    continue;
                return errno;
            }
            done += put;
        }
        remaining -= static_cast<uint64_t>(got);
    }
    return 0;
}

// Null offsets make copy_file_range move both descriptors' own file positions, which is what lets
// CopyByReading carry on after a partial copy with just the remaining count.
int Copy(int from, int to, uint64_t length)
{
    uint64_t remaining = length;
    while (remaining > 0) {
        size_t want = remaining < (uint64_t{1} << 30) ? static_cast<size_t>(remaining) : size_t{1} << 30;
        ssize_t copied = ::copy_file_range(from, nullptr, to, nullptr, want, 0);
        if (copied < 0) {
            if (errno == EINTR)
                continue;
            // Not supported between these files: the same bytes by reading, from where the
            // copy stands.
            if (errno == EXDEV || errno == ENOSYS || errno == EOPNOTSUPP || errno == EINVAL)
                return CopyByReading(from, to, remaining);
            return errno;
        }
        // Zero means that the source ended before the requested length; without this exit the loop
        // would never finish.
        if (copied == 0)
            return ENODATA;
        remaining -= static_cast<uint64_t>(copied);
    }
    return 0;
}

}  // namespace

DWORD CopyFileRange(const std::filesystem::path& source, const std::filesystem::path& target, uint64_t length)
{
    Descriptor from;
    from.fd = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (from.fd < 0)
        return detail::WindowsErrorOf(errno, source);
    Descriptor to;
    to.fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (to.fd < 0) {
        if (errno == EEXIST)
            return ERROR_FILE_EXISTS;
        return detail::WindowsErrorOf(errno, target);
    }
    int failed = Copy(from.fd, to.fd, length);
    // Flushed only after a full copy, so the first error is the one reported. A length of 0 skips
    // the copying and leaves an empty, flushed file.
    if (!failed && ::fdatasync(to.fd) != 0)
        failed = errno;
    if (failed) {
        ::unlink(target.c_str());
        // ENODATA is the copy loops' marker for a short source, so it gets its own Windows error
        // here.
        return failed == ENODATA ? ERROR_HANDLE_EOF : detail::WindowsErrorOf(failed);
    }
    return 0;
}

DWORD FlushFileData(const std::filesystem::path& path)
{
    Descriptor file;
    file.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file.fd < 0)
        return detail::WindowsErrorOf(errno, path);
    if (::fdatasync(file.fd) != 0)
        return detail::WindowsErrorOf(errno);
    return 0;
}

}  // namespace win32
