#include "platform/win32/AtomicReplace.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/win32/File.h"
#include "platform/win32/WinError.h"
#include "platform/win32/detail/FileErrors.h"
#include "platform/win32/detail/FileShare.h"
#include "platform/win32/detail/WriteHook.h"

namespace win32 {
namespace {

constexpr std::string_view kMark = ".tmp-";
// The target's name is cut to this many bytes in the temporary's name, so that the mark, the
// process id and the counter still fit the 255 bytes of a name.
constexpr size_t kMaxNameInTemporary = 200;
// Names taken by other files (a stale temporary of a recycled process id) are skipped this often.
constexpr int kCreateAttempts = 64;

std::atomic<unsigned> g_counter{0};

bool AllDigits(std::string_view text)
{
    if (text.empty() || text.size() > 10)
        return false;
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// The process id in a temporary's name ".NAME.tmp-PID-N"; 0 for any other name.
pid_t OwnerOfTemporary(std::string_view name)
{
    size_t dash = name.rfind('-');
    if (name.size() < 2 || name[0] != '.' || dash == std::string_view::npos || !AllDigits(name.substr(dash + 1)))
        return 0;
    std::string_view head = name.substr(0, dash);
    size_t mark = head.rfind(kMark);
    if (mark == std::string_view::npos || mark < 2)
        return 0;
    std::string_view digits = head.substr(mark + kMark.size());
    if (!AllDigits(digits))
        return 0;
    unsigned long long pid = std::stoull(std::string(digits));
    return pid > 0 && pid <= 0x7FFFFFFFull ? static_cast<pid_t>(pid) : 0;
}

bool ProcessIsGone(pid_t pid)
{
    return ::kill(pid, 0) != 0 && errno == ESRCH;
}

// Removes the temporaries of this naming in `folder` whose process no longer exists.
void RemoveStaleTemporaries(const std::filesystem::path& folder)
{
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir)
        return;
    pid_t self = ::getpid();
    while (struct dirent* entry = ::readdir(dir)) {
        pid_t pid = OwnerOfTemporary(entry->d_name);
        if (pid == 0 || pid == self || !ProcessIsGone(pid))
            continue;
        struct stat st;
        if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
            ::unlinkat(::dirfd(dir), entry->d_name, 0);
    }
    ::closedir(dir);
}

// The target's name as the temporary's name carries it: cut to size on a UTF-8 character.
std::string NameInTemporary(const std::string& name)
{
    if (name.size() <= kMaxNameInTemporary)
        return name;
    size_t cut = kMaxNameInTemporary;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
        --cut;
    return name.substr(0, cut);
}

bool HasWriteBits(const struct stat& st)
{
    return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
}

// The file a symbolic link leads to; any other name as it is.
std::filesystem::path Followed(const std::filesystem::path& target)
{
    struct stat st;
    if (::lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
        return target;
    std::error_code ec;
    std::filesystem::path resolved = std::filesystem::weakly_canonical(target, ec);
    return ec ? target : resolved;
}

}  // namespace

AtomicReplace::AtomicReplace(const std::filesystem::path& target, DWORD desiredAccess, DWORD shareMode,
                             DWORD attributes)
    : target_(Followed(target)), owner_(::getpid())
{
    if (target_.empty() || !target_.has_filename()) {
        error_ = ERROR_INVALID_NAME;
        return;
    }
    struct stat old;
    bool exists = ::stat(target_.c_str(), &old) == 0;
    uid_t ownerId = 0;
    gid_t groupId = 0;
    if (exists) {
        // What CreateFile refuses before it would truncate the file.
        if (!S_ISREG(old.st_mode) || !HasWriteBits(old)) {
            error_ = ERROR_ACCESS_DENIED;
            return;
        }
        share_ = detail::RecordOpen(old, detail::DataAccessOf(desiredAccess), shareMode, error_);
        if (error_)
            return;
        mode_ = old.st_mode & 07777;
        ownerId = old.st_uid;
        groupId = old.st_gid;
    }

    std::filesystem::path folder = target_.parent_path();
    RemoveStaleTemporaries(folder);

    // A new name gets CreateFile's permissions (0666 or 0444, less the umask); the temporary
    // stays writable for its owner until Commit gives it the final ones.
    mode_t createMode = exists ? 0600 : (attributes & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;
    std::string prefix = "." + NameInTemporary(target_.filename().string()) + std::string(kMark) +
                         std::to_string(owner_) + "-";
    for (int attempt = 0; attempt < kCreateAttempts && fd_ < 0; ++attempt) {
        temporary_ = folder / (prefix + std::to_string(g_counter++));
        fd_ = ::open(temporary_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, createMode);
        if (fd_ < 0 && errno != EEXIST)
            break;
    }
    if (fd_ < 0) {
        error_ = detail::WindowsErrorOf(errno, temporary_);
        temporary_.clear();
        share_.reset();
        return;
    }
    if (!exists) {
        struct stat made;
        mode_ = ::fstat(fd_, &made) == 0 ? (made.st_mode & 07777) : 0644;
        if (!(mode_ & S_IWUSR))
            ::fchmod(fd_, mode_ | S_IWUSR);
    } else if (ownerId != ::geteuid() || groupId != ::getegid()) {
        // Only a privileged process may hand the file to its old owner; others keep their own.
        (void)::fchown(fd_, ownerId, groupId);
    }
}

AtomicReplace::~AtomicReplace()
{
    Abandon();
}

DWORD AtomicReplace::Fail(DWORD error)
{
    Abandon();
    error_ = error;
    return error;
}

DWORD AtomicReplace::Write(const void* bytes, size_t count)
{
    if (error_ || done_)
        return error_ ? error_ : ERROR_INVALID_HANDLE;
    if (DWORD injected = detail::CheckWrite(detail::WriteStep::Data))
        return Fail(injected);
    const auto* data = static_cast<const char*>(bytes);
    size_t written = 0;
    while (written < count) {
        ssize_t n = ::write(fd_, data + written, count - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return Fail(detail::WindowsErrorOf(errno));
        written += static_cast<size_t>(n);
    }
    return 0;
}

DWORD AtomicReplace::Commit()
{
    if (error_ || done_)
        return error_ ? error_ : ERROR_INVALID_HANDLE;
    if (DWORD injected = detail::CheckWrite(detail::WriteStep::Flush))
        return Fail(injected);
    // Permissions first: the flush then covers them with the data.
    struct stat st;
    if (::fstat(fd_, &st) != 0 || ((st.st_mode & 07777) != mode_ && ::fchmod(fd_, mode_) != 0))
        return Fail(detail::WindowsErrorOf(errno));
    if (::fsync(fd_) != 0)
        return Fail(detail::WindowsErrorOf(errno));
    int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0)
        return Fail(detail::WindowsErrorOf(errno));
    if (::rename(temporary_.c_str(), target_.c_str()) != 0)
        return Fail(detail::WindowsErrorOf(errno, target_));
    done_ = true;
    share_.reset();
    // The rename is made durable by flushing the folder that holds both names. The file is
    // already replaced at this point, so a folder that cannot be flushed does not fail the save.
    std::filesystem::path folder = target_.parent_path();
    int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return 0;
}

void AtomicReplace::Abandon()
{
    if (owner_ != ::getpid()) {
        // An inherited object: the temporary and the share record belong to the parent (the
        // record's locks live on a description shared with it).
        (void)share_.release();
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
        done_ = true;
        return;
    }
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    if (!done_ && !temporary_.empty())
        ::unlink(temporary_.c_str());
    done_ = true;
    share_.reset();
}

bool AtomicReplace::Replaces(const std::filesystem::path& target)
{
    struct stat st;
    if (::stat(target.c_str(), &st) != 0)
        return errno == ENOENT || errno == ENOTDIR;
    return S_ISREG(st.st_mode);
}

}  // namespace win32
