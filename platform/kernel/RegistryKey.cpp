/*
 * Wraps one registry handle and turns the registry's results into framework statuses. An open key
 * is needed before values can be read or written; without one those calls return
 * STATUS_INVALID_PARAMETER. Both queries fetch the raw bytes and type through one helper and
 * differ in how strictly they judge them.
 */
#include "platform/kernel/RegistryKey.h"

#include <cstring>
#include <vector>

#include "platform/kernel/Device.h"
#include "platform/kernel/Dispatcher.h"
#include "platform/kernel/Faults.h"

namespace kernel {

NTSTATUS RegistryKey::OpenHardwareKey(PhysicalDevice& physical, uint32_t access)
{
    return Open(physical.HardwareKeyPath(), access);
}

NTSTATUS RegistryKey::Open(const std::string& path, uint32_t access)
{
    RequirePassive("RegistryKey::Open");
    // Closing first means that a failed open, injected or real, leaves the object closed and not
    // on its former key.
    Close();
    if (FaultFires(Fault::RegistryOpen))
        return STATUS_UNSUCCESSFUL;
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, path.c_str(), 0, access, &key) != ERROR_SUCCESS)
        return STATUS_UNSUCCESSFUL;
    key_ = key;
    return STATUS_SUCCESS;
}

void RegistryKey::Close()
{
    if (key_)
        RegCloseKey(key_);
    key_ = nullptr;
}

namespace {

// The stored bytes and type of a value; false when the value is missing.
bool StoredValue(HKEY key, const char* name, std::vector<BYTE>& data, DWORD& type)
{
    DWORD size = 0;
    if (RegQueryValueEx(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
        return false;
    // The extra byte keeps data() non-null for an empty value, since a null buffer would only ask
    // for the size. It is not counted in got, so the resize below drops it and QueryString sees
    // only terminators that were really stored.
    data.assign(size + 1, 0);
    DWORD got = size;
    if (RegQueryValueEx(key, name, nullptr, &type, data.data(), &got) != ERROR_SUCCESS)
        return false;
    data.resize(got);
    return true;
}

}  // namespace

NTSTATUS RegistryKey::QueryValue(const char* name, uint32_t& value)
{
    RequirePassive("RegistryKey::QueryValue");
    if (!key_)
        return STATUS_INVALID_PARAMETER;
    std::vector<BYTE> data;
    DWORD type = 0;
    // On this path value is untouched, so the caller's default survives. A shorter value replaces
    // only the first bytes: on a little-endian host, one stored byte 01 turns a default of
    // 0xAABBCCDD into 0xAABBCC01.
    if (!StoredValue(key_, name, data, type))
        return STATUS_OBJECT_NAME_NOT_FOUND;
    // Whatever its type, no more than the variable's 4 bytes are copied.
    std::memcpy(&value, data.data(), data.size() < 4 ? data.size() : 4);
    return STATUS_SUCCESS;
}

NTSTATUS RegistryKey::QueryString(const char* name, std::string& value)
{
    RequirePassive("RegistryKey::QueryString");
    if (!key_)
        return STATUS_INVALID_PARAMETER;
    std::vector<BYTE> data;
    DWORD type = 0;
    if (!StoredValue(key_, name, data, type))
        return STATUS_OBJECT_NAME_NOT_FOUND;
    if (type != REG_SZ && type != REG_EXPAND_SZ)
        return STATUS_INVALID_PARAMETER;
    const auto* begin = reinterpret_cast<const char*>(data.data());
    // The search stays within the stored bytes, so "abc" stored as 3 bytes is refused and as 4
    // bytes with its null accepted. An empty value has no terminator and is refused too.
    const void* end = std::memchr(begin, 0, data.size());
    if (!end)
        return STATUS_INVALID_PARAMETER;  // no terminator: not taken as a string
    value.assign(begin, static_cast<const char*>(end));
    return STATUS_SUCCESS;
}

NTSTATUS RegistryKey::SetValue(const char* name, uint32_t value)
{
    RequirePassive("RegistryKey::SetValue");
    if (!key_)
        return STATUS_INVALID_PARAMETER;
    return RegSetValueEx(key_, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4) == ERROR_SUCCESS
               ? STATUS_SUCCESS
               : STATUS_UNSUCCESSFUL;
}

}  // namespace kernel
