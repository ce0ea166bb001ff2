// FileLockRecord: state shared by the processes of one data root, kept as byte-range locks on a
// record file under $TARVO_HOME/run. Each holder opens the record file on its own (an open file
// description of its own), so holders in one process see each other like holders in different
// processes, and the system drops a holder's locks when its process ends: a killed process never
// leaves state behind.
//
// Byte 7 is the guard: every change of the record is made while holding it exclusively, so
// checking the other holders and taking one's own locks is one step. Byte 6 marks holders queued
// for the guard. The record file is removed when its last holder lets go (under the guard; an
// opener that finds the file replaced starts again). Bytes 0 to 5 and those after the guard are
// the users' to give a meaning.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <memory>

#include "platform/win32/WinTypes.h"

namespace win32::detail {

class FileLockRecord {
public:
    ~FileLockRecord();
    FileLockRecord(const FileLockRecord&) = delete;
    FileLockRecord& operator=(const FileLockRecord&) = delete;

    // Opens the record file (creating it when `create`) and takes the guard. Null on failure with
    // the Windows error in `error` (ERROR_FILE_NOT_FOUND when it does not exist and !create).
    static std::unique_ptr<FileLockRecord> OpenGuarded(const std::filesystem::path& file, bool create, DWORD& error);

    int Fd() const { return fd_; }

    // True when another holder has any lock on a byte of the range.
    bool OthersHoldAny(off_t start, off_t length) const;
    // True when another holder has an exclusive lock on a byte of the range.
    bool OthersHoldExclusive(off_t start, off_t length) const;
    // Takes a shared or exclusive lock on the range without waiting; false when another holder
    // has a conflicting one.
    bool Take(off_t start, off_t length, bool exclusive);
    void Release(off_t start, off_t length);

    void TakeGuard();
    void ReleaseGuard();

    // Under the guard: releases every lock of this holder and removes the record file when no
    // other holder has a lock below the guard (every holder keeps one there, and so does every
    // opener queued for the guard). Closes the record. Destroying a record without LetGo closes
    // it and keeps the file.
    void LetGo();

    static constexpr off_t kWaitingByte = 6;
    static constexpr off_t kGuardByte = 7;

private:
    FileLockRecord(int fd, std::filesystem::path path) : fd_(fd), path_(std::move(path)) {}

    int fd_;
    std::filesystem::path path_;
};

}  // namespace win32::detail
