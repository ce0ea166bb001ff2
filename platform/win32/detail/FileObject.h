// The kernel object behind a file handle of CreateFile. FileMapping.cpp maps its descriptor.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/win32/Handle.h"
#include "platform/win32/detail/FileLockRecord.h"
#include "platform/win32/detail/FileShare.h"

namespace win32::detail {

class FileObject : public KernelObject {
public:
    ~FileObject() override;

    int fd = -1;
    bool canRead = false;
    bool canWrite = false;
    bool isDirectory = false;
    bool seekable = true;  // false for devices, pipes and sockets: no file pointer, no ranges
    bool isRegular = false;  // a regular file: its end is where lseek puts it
    bool deleteOnClose = false;
    bool appendOnly = false;  // opened to append only: every write lands at the current end
    dev_t device = 0;
    ino_t inode = 0;
    std::string hostPath;
    // The file pointer of a seekable file (the descriptor's own offset is not used: reads and
    // writes go to explicit offsets).
    std::atomic<int64_t> position{0};
    // The share slot of the open (null for an open without data access).
    std::unique_ptr<ShareSlot> share;

    // LockFile ranges of this handle (offset, length), which never overlap. They are held in
    // `ranges`, opened by the first LockFile, or by the first read or write that finds another
    // handle holding ranges of the file; `holdsRanges` says that this handle's slot shows it.
    std::mutex rangesMutex;
    std::vector<std::pair<uint64_t, uint64_t>> lockedRanges;
    std::unique_ptr<FileLockRecord> ranges;
    bool holdsRanges = false;
    pid_t rangesCountedBy = 0;  // the process that counted this handle among the range holders
};

// The file object of a handle; null with ERROR_INVALID_HANDLE when it is none.
std::shared_ptr<FileObject> FindFileObject(HANDLE handle);

}  // namespace win32::detail
