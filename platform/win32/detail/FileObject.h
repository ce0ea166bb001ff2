// The kernel object behind a file handle of CreateFile. FileMapping.cpp maps its descriptor.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <vector>

#include "../Handle.h"
#include "FileLockRecord.h"

namespace win32::detail {

class FileObject : public KernelObject {
public:
    ~FileObject() override;

    int fd = -1;
    bool canRead = false;
    bool canWrite = false;
    bool isDirectory = false;
    bool seekable = true;  // false for devices, pipes and sockets: no file pointer, no ranges
    bool deleteOnClose = false;
    dev_t device = 0;
    ino_t inode = 0;
    std::filesystem::path hostPath;
    // The share record of the open (null for an open without data access); its LockFile ranges
    // live there too.
    std::unique_ptr<FileLockRecord> share;

    // LockFile ranges of this handle (offset, length), which never overlap.
    std::mutex rangesMutex;
    std::vector<std::pair<uint64_t, uint64_t>> lockedRanges;
};

// The file object of a handle; null with ERROR_INVALID_HANDLE when it is none.
std::shared_ptr<FileObject> FindFileObject(HANDLE handle);

}  // namespace win32::detail
