// Share modes of open files, across the processes of one data root. Each open with data access
// holds shared locks on the record file of its file (FileLockRecord, under run/share, named by
// device and inode):
//   byte 0  the open may read        byte 3  the open denies reading to others
//   byte 1  the open may write       byte 4  the open denies writing to others
//   byte 2  the open may delete      byte 5  the open denies deleting to others
//   byte 7  the guard                from 16 the LockFile ranges (offset + 16)
// An open or a call by name that wants an access checks the deny byte of that access, and each of
// its denials checks the access byte it denies, all under the guard.
#pragma once

#include <sys/stat.h>

#include <memory>

#include "../WinTypes.h"
#include "FileLockRecord.h"

namespace win32::detail {

enum DataAccess : unsigned {
    kReadAccess = 1u,
    kWriteAccess = 2u,
    kDeleteAccess = 4u,
};

// The data accesses a CreateFile access mask asks for.
unsigned DataAccessOf(DWORD desiredAccess);

// Records an open of the file with these accesses and share mode. Returns the record the open
// keeps until it closes (LetGo), or null: with error 0 when there is nothing to record (no data
// access), else ERROR_SHARING_VIOLATION or the error of the record file.
std::unique_ptr<FileLockRecord> RecordOpen(const struct stat& file, unsigned access, DWORD shareMode, DWORD& error);

// Holds the guard of a file's record while a call by name (DeleteFile, MoveFile, a profile
// write) acts on the file, after checking that no open denies it `access`.
class ShareCheck {
public:
    ShareCheck(const struct stat& file, unsigned access);
    ~ShareCheck();
    ShareCheck(const ShareCheck&) = delete;
    ShareCheck& operator=(const ShareCheck&) = delete;

    // 0 when allowed, else ERROR_SHARING_VIOLATION or the error of the record file.
    DWORD Error() const { return error_; }

private:
    std::unique_ptr<FileLockRecord> record_;
    DWORD error_ = 0;
};

// The first byte of the record that stands for file offset 0 of LockFile ranges.
constexpr off_t kLockRangeBase = 16;

}  // namespace win32::detail
