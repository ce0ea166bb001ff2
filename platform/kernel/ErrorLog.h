// The error log: packets a driver allocates and writes, kept in the event log
// (logs/eventlog.sqlite of the data root), a ring of the newest 10,000 entries. Each entry holds
// its record number, time, source, event id, device name, the packet and the text formatted at
// write time from the message table the source registered (language 1033): %1 is the device
// name, %2 and %3 the packet's two insertion strings.
//
// Packet layout (152 bytes, little-endian):
//   0 major function (u8)   1 retry count (u8)   2 dump data size (u16)   4 number of strings (u16)
//   6 string offset (u16)   8 event category (u16, 2 spare)   12 error code (u32)
//   16 unique value (u32)   20 final status (u32)   24 sequence number (u32)
//   28 control code (u32)   32 device offset (u64)   40.. insertion strings (UTF-16, 112 bytes)
// Safe from any thread.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/kernel/Status.h"

namespace win32 {
class SqliteDatabase;
}

namespace kernel {

class Device;

inline constexpr uint32_t kErrorLogPacketSize = 152;
inline constexpr uint32_t kErrorLogStringOffset = 40;
inline constexpr uint32_t kDefaultEventLogCapacity = 10000;

namespace packet {
inline constexpr uint32_t MajorFunction = 0, RetryCount = 1, DumpDataSize = 2, NumberOfStrings = 4,
                          StringOffset = 6, EventCategory = 8, ErrorCode = 12, UniqueValue = 16,
                          FinalStatus = 20, SequenceNumber = 24, IoControlCode = 28, DeviceOffset = 32;
}

struct ErrorLogEntry {
    uint8_t bytes[kErrorLogPacketSize] = {};
    std::string deviceName;
};

// A zeroed packet for `device`; null when `size` exceeds the packet or the pool fault fires.
ErrorLogEntry* AllocateErrorLogEntry(Device* device, uint32_t size);
// Writes the entry to the event log of the process's kernel and frees it.
void WriteErrorLogEntry(ErrorLogEntry* entry);

class EventLog {
public:
    EventLog();
    ~EventLog();
    // The messages of a source by id (texts as the message table holds them).
    void RegisterMessageTable(const std::string& source, std::map<uint32_t, std::string> messages);
    void Write(const std::string& source, const std::string& deviceName, const uint8_t* packet);
    // The ring's size (a test seam; 10,000 otherwise).
    void SetCapacity(uint32_t capacity);
    // The text of an entry as written.
    std::string Format(const std::string& source, uint32_t id, const std::string& deviceName,
                       const uint8_t* packet);

private:
    std::mutex mutex_;
    std::map<std::string, std::map<uint32_t, std::string>> tables_;
    std::unique_ptr<win32::SqliteDatabase> database_;
    uint32_t capacity_ = kDefaultEventLogCapacity;
};

// The event log's file below the data root.
std::string EventLogFile();

}  // namespace kernel
