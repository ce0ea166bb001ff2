// Registry access of the driver framework: a device's hardware key, opened with given access,
// 32-bit values read by copying at most 4 stored bytes over a preset default whatever the stored
// type, and string values. Passive level only (a call at dispatch or above is a bug check). One
// key object belongs to one thread.
#pragma once

#include <cstdint>
#include <string>

#include "platform/kernel/Status.h"
#include "platform/win32/Registry.h"
#include "platform/win32/WinError.h"

namespace kernel {

class PhysicalDevice;

class RegistryKey {
public:
    RegistryKey() = default;
    ~RegistryKey() { Close(); }
    RegistryKey(const RegistryKey&) = delete;
    RegistryKey& operator=(const RegistryKey&) = delete;

    // Opens the device's hardware key. STATUS_UNSUCCESSFUL when it cannot be opened or the
    // registry-open fault fires.
    NTSTATUS OpenHardwareKey(PhysicalDevice& physical, uint32_t access);
    // Opens a key below HKEY_LOCAL_MACHINE.
    NTSTATUS Open(const std::string& path, uint32_t access);
    void Close();
    bool IsOpen() const { return key_ != nullptr; }

    // Copies at most 4 stored bytes over `value` (left as the default when the value is
    // missing). STATUS_OBJECT_NAME_NOT_FOUND for a missing value.
    NTSTATUS QueryValue(const char* name, uint32_t& value);
    // A string value, cut at its terminator; STATUS_INVALID_PARAMETER for one without a
    // terminator or of another type, STATUS_OBJECT_NAME_NOT_FOUND when missing.
    NTSTATUS QueryString(const char* name, std::string& value);
    // Writes a 32-bit value (REG_DWORD).
    NTSTATUS SetValue(const char* name, uint32_t value);

private:
    HKEY key_ = nullptr;
};

}  // namespace kernel
