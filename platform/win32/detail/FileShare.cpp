#include "platform/win32/detail/FileShare.h"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/win32/DataRoot.h"
#include "platform/win32/File.h"
#include "platform/win32/WinError.h"
#include "platform/win32/detail/FileErrors.h"

namespace win32::detail {
namespace {

// The slot bytes of each kind of access (see FileShare.h).
struct AccessKind {
    unsigned access;
    DWORD share;
    unsigned mayByte;
    unsigned deniesByte;
};
constexpr AccessKind kKinds[3] = {
    {kReadAccess, FILE_SHARE_READ, 1, 4},
    {kWriteAccess, FILE_SHARE_WRITE, 0, 3},
    {kDeleteAccess, FILE_SHARE_DELETE, 5, 2},
};

constexpr unsigned Bit(unsigned byte)
{
    return 1u << byte;
}

constexpr unsigned kModeBytes = 0x3Fu;  // bytes 0 to 5
constexpr off_t kSlotSize = 8;
constexpr unsigned kInodeBits = 60;      // inodes per table; the rest of an inode picks the table
constexpr size_t kMaxIdle = 16;

int Control(int fd, int command, struct flock& lock)
{
    int result;
    do {
        result = ::fcntl(fd, command, &lock);
    } while (result < 0 && errno == EINTR);
    return result;
}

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

// Calls `each(first, count)` for every run of set bits of `bytes`.
template <class Each>
bool ForEachRun(unsigned bytes, Each each)
{
    for (unsigned i = 0; i < kSlotSize; ++i) {
        if (!(bytes & Bit(i)))
            continue;
        unsigned end = i;
        while (end + 1 < kSlotSize && (bytes & Bit(end + 1)))
            ++end;
        if (!each(i, end - i + 1))
            return false;
        i = end;
    }
    return true;
}

unsigned RunCount(unsigned bytes)
{
    unsigned runs = 0;
    ForEachRun(bytes, [&runs](unsigned, unsigned) {
        ++runs;
        return true;
    });
    return runs;
}

// Appends `value` in lower-case hexadecimal without leading zeros, as printf's %llx writes it.
void AppendHex(std::string& text, uint64_t value)
{
    char digits[16];
    int count = 0;
    do {
        digits[count++] = "0123456789abcdef"[value & 0xF];
        value >>= 4;
    } while (value != 0);
    while (count > 0)
        text += digits[--count];
}

struct RootShares {
    std::string folder;                          // of the share tables
    std::shared_ptr<SharedCounter> rangeHolders;
};

// The share tables of the current data root. The environment that names the data root is
// compared on every call; the rest is worked out again only when it changed.
RootShares CurrentShares()
{
    static std::mutex mutex;
    static std::string seenEnvironment;
    static RootShares current;
    // HOME names the data root only where TARVO_HOME is unset or empty.
    std::string now;
    if (const char* home = std::getenv("TARVO_HOME"); home && *home) {
        now = 'T';
        now += home;
    } else {
        const char* user = std::getenv("HOME");
        now = 'H';
        now += user ? user : "";
    }
    std::lock_guard<std::mutex> lock(mutex);
    if (current.folder.empty() || now != seenEnvironment) {
        current.folder = (DataRoot() / "run" / "share-table").string();
        std::error_code ec;
        std::filesystem::create_directories(current.folder, ec);
        current.rangeHolders = std::make_shared<SharedCounter>(current.folder + "/ranges");
        seenEnvironment = std::move(now);
    }
    return current;
}

// Descriptions of share tables that no holder uses, kept for the next holder of this process.
struct IdleTables {
    std::mutex mutex;
    std::vector<std::pair<std::string, int>> idle;  // table, descriptor
};

IdleTables& Idle();

void BeforeFork()
{
    Idle().mutex.lock();
}

void AfterForkParent()
{
    Idle().mutex.unlock();
}

void AfterForkChild()
{
    // The child's copies share their descriptions with the parent's: a holder here using one
    // would be the same lock owner as a holder there.
    IdleTables& tables = Idle();
    for (auto& entry : tables.idle)
        ::close(entry.second);
    tables.idle.clear();
    tables.mutex.unlock();
}

IdleTables& Idle()
{
    static IdleTables* tables = [] {
        auto* t = new IdleTables;  // never destroyed: files may close from static destructors
        pthread_atfork(BeforeFork, AfterForkParent, AfterForkChild);
        return t;
    }();
    return *tables;
}

int TakeIdle(const std::string& table)
{
    IdleTables& tables = Idle();
    std::lock_guard<std::mutex> lock(tables.mutex);
    for (auto it = tables.idle.rbegin(); it != tables.idle.rend(); ++it) {
        if (it->first == table) {
            int fd = it->second;
            tables.idle.erase(std::next(it).base());
            return fd;
        }
    }
    return -1;
}

void PutIdle(std::string table, int fd)
{
    IdleTables& tables = Idle();
    std::lock_guard<std::mutex> lock(tables.mutex);
    if (tables.idle.size() >= kMaxIdle) {
        ::close(tables.idle.front().second);
        tables.idle.erase(tables.idle.begin());
    }
    tables.idle.emplace_back(std::move(table), fd);
}

}  // namespace

unsigned DataAccessOf(DWORD desiredAccess)
{
    unsigned access = 0;
    if (desiredAccess & (GENERIC_READ | GENERIC_ALL | GENERIC_EXECUTE | FILE_READ_DATA | FILE_EXECUTE))
        access |= kReadAccess;
    if (desiredAccess & (GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA | FILE_APPEND_DATA))
        access |= kWriteAccess;
    if (desiredAccess & (GENERIC_ALL | DELETE))
        access |= kDeleteAccess;
    return access;
}

// ---- ShareSlot

std::unique_ptr<ShareSlot> ShareSlot::Open(const struct stat& file, bool create, DWORD& error)
{
    RootShares shares = CurrentShares();
    const std::string& folder = shares.folder;
    std::string table = folder;
    table += '/';
    AppendHex(table, static_cast<uint64_t>(file.st_dev));
    table += '.';
    AppendHex(table, static_cast<uint64_t>(file.st_ino) >> kInodeBits);
    const auto inode = static_cast<uint64_t>(file.st_ino) & ((uint64_t{1} << kInodeBits) - 1);
    const auto base = static_cast<off_t>(inode) * kSlotSize;

    int fd = TakeIdle(table);
    if (fd < 0) {
        int flags = O_RDWR | O_CLOEXEC | (create ? O_CREAT : 0);
        fd = ::open(table.c_str(), flags, 0666);
        if (fd < 0 && errno == ENOENT && create) {
            std::error_code ec;
            std::filesystem::create_directories(folder, ec);
            fd = ::open(table.c_str(), flags, 0666);
        }
        if (fd < 0) {
            error = WindowsErrorOf(errno);
            return nullptr;
        }
    }
    error = 0;
    return std::unique_ptr<ShareSlot>(new ShareSlot(fd, std::move(table), base, std::move(shares.rangeHolders)));
}

ShareSlot::~ShareSlot()
{
    if (held_) {
        struct flock lock = Range(F_UNLCK, base_, kSlotSize);
        if (Control(fd_, F_OFD_SETLK, lock) != 0) {
            ::close(fd_);  // drops every lock of the description
            return;
        }
    }
    PutIdle(std::move(table_), fd_);
}

bool ShareSlot::OthersHoldAny(unsigned bytes) const
{
    bool held = false;
    ForEachRun(bytes, [&](unsigned first, unsigned count) {
        struct flock lock = Range(F_WRLCK, base_ + first, count);
        held = Control(fd_, F_OFD_GETLK, lock) < 0 || lock.l_type != F_UNLCK;
        return !held;
    });
    return held;
}

bool ShareSlot::Take(unsigned bytes)
{
    bytes &= ~Bit(kGuardByte);
    bool taken = ForEachRun(bytes & ~held_, [&](unsigned first, unsigned count) {
        struct flock lock = Range(F_RDLCK, base_ + first, count);
        return Control(fd_, F_OFD_SETLK, lock) == 0;
    });
    if (taken)
        held_ |= bytes;
    return taken;
}

void ShareSlot::Release(unsigned bytes)
{
    ForEachRun(bytes & held_, [&](unsigned first, unsigned count) {
        struct flock lock = Range(F_UNLCK, base_ + first, count);
        Control(fd_, F_OFD_SETLK, lock);
        return true;
    });
    held_ &= ~bytes;
}

void ShareSlot::TakeGuard()
{
    struct flock lock = Range(F_WRLCK, base_ + kGuardByte, 1);
    Control(fd_, F_OFD_SETLKW, lock);
    held_ |= Bit(kGuardByte);
}

void ShareSlot::ReleaseGuard()
{
    Release(Bit(kGuardByte));
}

// ---- opens and calls by name

namespace {

// Takes the bytes of a holder, then looks for the bytes of others that conflict with them. Two
// holders that do this at once cannot both miss the other, so they cannot both succeed.
bool TakeAndCheck(ShareSlot& slot, unsigned mine, unsigned conflicts)
{
    if (!slot.Take(mine))
        return false;
    // Mostly nobody else has the file open: one look at every byte settles it.
    if (RunCount(conflicts) > 1 && !slot.OthersHoldAny(kModeBytes))
        return true;
    return !slot.OthersHoldAny(conflicts);
}

}  // namespace

std::unique_ptr<ShareSlot> RecordOpen(const struct stat& file, unsigned access, DWORD shareMode, DWORD& error)
{
    error = 0;
    if (access == 0)
        return nullptr;  // an open for attributes only takes part in no share check
    unsigned mine = 0, conflicts = 0;
    for (const AccessKind& kind : kKinds) {
        if (access & kind.access) {
            mine |= Bit(kind.mayByte);
            conflicts |= Bit(kind.deniesByte);
        }
        if (!(shareMode & kind.share)) {
            mine |= Bit(kind.deniesByte);
            conflicts |= Bit(kind.mayByte);
        }
    }
    std::unique_ptr<ShareSlot> slot = ShareSlot::Open(file, true, error);
    if (!slot)
        return nullptr;
    if (TakeAndCheck(*slot, mine, conflicts))
        return slot;
    // A conflict, or another opener racing this one: once more under the guard, which the
    // openers that met and the calls by name take one at a time.
    slot->Release(mine);
    slot->TakeGuard();
    if (TakeAndCheck(*slot, mine, conflicts)) {
        slot->ReleaseGuard();
        return slot;
    }
    error = ERROR_SHARING_VIOLATION;
    return nullptr;  // the slot's end releases its bytes and the guard
}

ShareCheck::ShareCheck(const struct stat& file, unsigned access)
{
    DWORD error = 0;
    slot_ = ShareSlot::Open(file, false, error);
    if (!slot_) {
        // No table: nobody has a file of that device open.
        error_ = error == ERROR_FILE_NOT_FOUND ? 0 : error;
        return;
    }
    // The call holds the access it needs while it acts, so an open that would deny it waits.
    unsigned mine = 0, conflicts = 0;
    for (const AccessKind& kind : kKinds) {
        if (access & kind.access) {
            mine |= Bit(kind.mayByte);
            conflicts |= Bit(kind.deniesByte);
        }
    }
    slot_->TakeGuard();
    if (!TakeAndCheck(*slot_, mine, conflicts))
        error_ = ERROR_SHARING_VIOLATION;
}

ShareCheck::~ShareCheck() = default;

std::unique_ptr<FileLockRecord> OpenRangeRecord(const struct stat& file, DWORD& error)
{
    std::filesystem::path folder = DataFolder("run") / "share";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    char name[64];
    std::snprintf(name, sizeof name, "%llx-%llx", static_cast<unsigned long long>(file.st_dev),
                  static_cast<unsigned long long>(file.st_ino));
    std::unique_ptr<FileLockRecord> record = FileLockRecord::OpenGuarded(folder / name, true, error);
    if (!record)
        return nullptr;
    // A lock below the guard keeps the record while this holder has it.
    record->Take(0, 1, false);
    record->ReleaseGuard();
    return record;
}

}  // namespace win32::detail
