// Share modes of open files, across the processes of one data root. Each open with data access
// holds shared locks in the share table of its file's device: run/share-table/<device>.<n>, a
// file that is kept (its bytes are never written, only locked), where the file's inode has the
// 8 bytes from (inode mod 2^60) × 8 and n is inode / 2^60:
//   byte 0  the open may write       byte 3  the open denies writing to others
//   byte 1  the open may read        byte 4  the open denies reading to others
//   byte 2  the open denies deleting byte 5  the open may delete
//   byte 6  the open holds LockFile ranges (which live in a FileLockRecord of the file)
//   byte 7  the guard
// Beside the tables, run/share-table/ranges counts the handles of the data root that hold
// LockFile ranges (a SharedCounter), so that reads and writes look for ranges only when some
// handle has them.
// The order puts the bytes of the usual opens side by side, so one call takes them. An open takes
// its bytes first and then checks the deny byte of each access it wants and the access byte of
// each access it denies: of two opens that race, at least one sees the other, so both cannot
// succeed. An open that meets a conflict or a racer tries once more under the guard, which
// serialises those retries and the calls by name (which hold it, and the access they need, while
// they act). The system drops the locks of a process that ends, so a killed process never blocks
// a file.
//
// Each holder has an open file description of its own, so holders in one process see each other
// as holders in different processes do. Descriptions that no holder uses are kept for the next
// open (a process-wide pool, emptied in a child after fork), which saves opening the table.
#pragma once

#include <sys/stat.h>

#include <memory>
#include <string>

#include "platform/win32/WinTypes.h"
#include "platform/win32/detail/FileLockRecord.h"
#include "platform/win32/detail/SharedCounter.h"

namespace win32::detail {

enum DataAccess : unsigned {
    kReadAccess = 1u,
    kWriteAccess = 2u,
    kDeleteAccess = 4u,
};

// The data accesses a CreateFile access mask asks for.
unsigned DataAccessOf(DWORD desiredAccess);

// The slot of one file in its share table, for one holder.
class ShareSlot {
public:
    // Releases whatever the holder took and keeps the description for a later holder.
    ~ShareSlot();
    ShareSlot(const ShareSlot&) = delete;
    ShareSlot& operator=(const ShareSlot&) = delete;

    // The slot of `file`, holding nothing yet. Null with the Windows error on failure; with
    // `create` false, null and ERROR_FILE_NOT_FOUND when the table does not exist (nobody has a
    // file of that device open).
    static std::unique_ptr<ShareSlot> Open(const struct stat& file, bool create, DWORD& error);

    // Bytes are given as a mask of slot bytes (bit i = byte i).
    // True when another holder has a lock on one of the bytes.
    bool OthersHoldAny(unsigned bytes) const;
    // Takes shared locks on the bytes (never the guard); false when one could not be taken.
    bool Take(unsigned bytes);
    void Release(unsigned bytes);
    void TakeGuard();
    void ReleaseGuard();

    // The count of handles with LockFile ranges in the slot's data root.
    SharedCounter& RangeHolders() const { return *rangeHolders_; }

    static constexpr unsigned kRangesByte = 6;
    static constexpr unsigned kGuardByte = 7;

private:
    ShareSlot(int fd, std::string table, off_t base, std::shared_ptr<SharedCounter> rangeHolders)
        : fd_(fd), table_(std::move(table)), base_(base), rangeHolders_(std::move(rangeHolders))
    {
    }

    int fd_;
    std::string table_;
    off_t base_;
    std::shared_ptr<SharedCounter> rangeHolders_;
    unsigned held_ = 0;
};

// Records an open of the file with these accesses and share mode. Returns the slot the open
// keeps until it closes, or null: with error 0 when there is nothing to record (no data access),
// else ERROR_SHARING_VIOLATION or the error of the table.
std::unique_ptr<ShareSlot> RecordOpen(const struct stat& file, unsigned access, DWORD shareMode, DWORD& error);

// Holds the guard of a file's slot while a call by name (DeleteFile, MoveFile, a profile write)
// acts on the file, after checking that no open denies it `access`.
class ShareCheck {
public:
    ShareCheck(const struct stat& file, unsigned access);
    ~ShareCheck();
    ShareCheck(const ShareCheck&) = delete;
    ShareCheck& operator=(const ShareCheck&) = delete;

    // 0 when allowed, else ERROR_SHARING_VIOLATION or the error of the table.
    DWORD Error() const { return error_; }

private:
    std::unique_ptr<ShareSlot> slot_;
    DWORD error_ = 0;
};

// The record that holds the LockFile ranges of a file, opened (created when missing) with a
// presence lock taken, so that it stays while this holder has it. Null with the Windows error.
std::unique_ptr<FileLockRecord> OpenRangeRecord(const struct stat& file, DWORD& error);

// The first byte of a range record that stands for file offset 0 of LockFile ranges.
constexpr off_t kLockRangeBase = 16;

}  // namespace win32::detail
