// Files of the driver framework: "\DosDevices\<path>" (or "\??\<path>") names through the
// platform's path rules (a drive letter is a folder of the data root): open, size, read, write,
// and create-replace, which writes beside the old file and renames the whole new one into place
// at Close (platform/win32's one file-replace helper), so a failed write leaves the old file
// whole. "\DosDevices\COM<n>" and other device links resolve in the kernel's object namespace,
// where their owners register a DeviceLink. Passive level only. One file belongs to one thread.
#pragma once

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>

#include "platform/kernel/Status.h"

namespace win32 {
class AtomicReplace;
}

namespace kernel {

// What the owner of a device link ("\DosDevices\COM1") offers to files opened on it.
class DeviceLink {
public:
    virtual ~DeviceLink() = default;
    virtual NTSTATUS Read(void* buffer, uint32_t size, uint32_t* read) = 0;
    virtual NTSTATUS Write(const void* buffer, uint32_t size) = 0;
};

// Registers (or with null removes) a device link of the process's kernel under `name`.
NTSTATUS RegisterDeviceLink(const std::string& name, std::shared_ptr<DeviceLink> link);

class KernelFile {
public:
    enum class Disposition { OpenExisting, OpenForWrite, CreateReplace };
    KernelFile();
    ~KernelFile();
    KernelFile(const KernelFile&) = delete;
    KernelFile& operator=(const KernelFile&) = delete;

    // STATUS_OBJECT_NAME_NOT_FOUND for a missing file or link, STATUS_INVALID_PARAMETER for a
    // name outside "\DosDevices\" or one the path rules refuse.
    NTSTATUS Open(const std::string& name, Disposition disposition);
    uint64_t Size();
    NTSTATUS Read(void* buffer, uint32_t size, uint32_t* read);
    NTSTATUS Write(const void* buffer, uint32_t size);
    // Ends the file; a create-replace is committed here (its status is returned).
    NTSTATUS Close();

private:
    std::fstream stream_;
    std::unique_ptr<win32::AtomicReplace> replace_;
    std::shared_ptr<DeviceLink> link_;
};

}  // namespace kernel
