/*
 * Turns driver error packets into rows of an SQLite event log. A driver takes a zeroed packet from
 * AllocateErrorLogEntry, fills its bytes and hands it to WriteErrorLogEntry, which passes it to
 * the current kernel's EventLog and deletes it. Write formats the text from the source's message
 * table, then inserts the row and trims the oldest ones in one transaction. Tables, capacity and
 * database connection share one mutex, so writers take turns.
 */
#include "platform/kernel/ErrorLog.h"

#include <cstring>

#include "platform/kernel/Device.h"
#include "platform/kernel/Faults.h"
#include "platform/kernel/Kernel.h"
#include "platform/win32/ByteOrder.h"
#include "platform/win32/Clock.h"
#include "platform/win32/DataRoot.h"
#include "platform/win32/Sqlite.h"

namespace kernel {
namespace {

// The insertion strings of a packet, bounded by the packet's own size.
std::vector<std::string> InsertionStrings(const uint8_t* packet)
{
    std::vector<std::string> strings;
    const uint16_t count = win32::ReadLittleEndian<uint16_t>(packet + packet::NumberOfStrings);
    // The 16-bit offset is widened to 32 bits, so offset + 1 cannot wrap in the bounds checks
    // below.
    uint32_t offset = win32::ReadLittleEndian<uint16_t>(packet + packet::StringOffset);
    for (uint16_t i = 0; i < count && offset + 1 < kErrorLogPacketSize; ++i) {
        std::u16string text;
        // Both bytes of a character must lie inside the packet, so 150 is the last offset read. A
        // string without a terminator ends at the packet's edge and is still returned.
        while (offset + 1 < kErrorLogPacketSize) {
            const char16_t c = win32::ReadLittleEndian<uint16_t>(packet + offset);
            offset += 2;
            if (c == 0)
                break;
            text.push_back(c);
        }
        std::string narrow;
        // Each UTF-16 unit outside ASCII becomes one question mark, so a surrogate pair gives two.
        for (char16_t c : text)
            if (c < 0x80)
                narrow.push_back(static_cast<char>(c));
            else
                narrow += "?";
        strings.push_back(narrow);
    }
    return strings;
}

}  // namespace

std::string EventLogFile() { return (win32::DataFolder("logs") / "eventlog.sqlite").string(); }

ErrorLogEntry* AllocateErrorLogEntry(Device* device, uint32_t size)
{
    // The fault check comes last, so calls refused for their device or size do not use up an armed
    // fault.
    if (!device || size > kErrorLogPacketSize || FaultFires(Fault::PoolAllocation))
        return nullptr;
    auto* entry = new ErrorLogEntry;
    entry->deviceName = device->LogName();
    return entry;
}

// Takes ownership: the entry is deleted even when no kernel is current and nothing gets logged.
void WriteErrorLogEntry(ErrorLogEntry* entry)
{
    if (!entry)
        return;
    if (Kernel* kernel = Kernel::Current())
        kernel->Log().Write(kernel->DriverName(), entry->deviceName, entry->bytes);
    delete entry;
}

EventLog::EventLog() = default;
EventLog::~EventLog() = default;

void EventLog::RegisterMessageTable(const std::string& source, std::map<uint32_t, std::string> messages)
{
    std::lock_guard lock(mutex_);
    // Replaces the source's whole table instead of merging. Rows already written keep their text.
    tables_[source] = std::move(messages);
}

void EventLog::SetCapacity(uint32_t capacity)
{
    std::lock_guard lock(mutex_);
    // With a capacity of 0, Write's trim would delete the row it had just inserted.
    capacity_ = capacity == 0 ? 1 : capacity;
}

// Takes no lock, because Write calls it with mutex_ held and a std::mutex cannot be locked twice
// by one thread.
std::string EventLog::Format(const std::string& source, uint32_t id, const std::string& deviceName,
                             const uint8_t* packet)
{
    std::string message;
    {
        auto table = tables_.find(source);
        if (table != tables_.end()) {
            auto it = table->second.find(id);
            if (it != table->second.end())
                message = it->second;
        }
    }
    if (message.empty()) {
        char text[64];
        // Used for an unknown source, an unknown id or an empty message. The buffer keeps 63
        // characters, so a device name over 43 cuts into the event id.
        std::snprintf(text, sizeof text, "%s: event 0x%08X\r\n", deviceName.c_str(), id);
        return text;
    }
    const std::vector<std::string> strings = InsertionStrings(packet);
    std::string out;
    for (size_t i = 0; i < message.size(); ++i) {
        // Only one digit is read, so %10 means %1 followed by a 0. Other percent signs are copied
        // as they stand.
        if (message[i] == '%' && i + 1 < message.size() && message[i + 1] >= '1' && message[i + 1] <= '9') {
            const int n = message[i + 1] - '0';
            if (n == 1)
                out += deviceName;
            else if (static_cast<size_t>(n - 2) < strings.size())
                out += strings[n - 2];
            ++i;
        } else {
            out.push_back(message[i]);
        }
    }
    return out;
}

void EventLog::Write(const std::string& source, const std::string& deviceName, const uint8_t* packet)
{
    std::lock_guard lock(mutex_);
    const uint32_t id = win32::ReadLittleEndian<uint32_t>(packet + packet::ErrorCode);
    const std::string text = Format(source, id, deviceName, packet);
    try {
        // The database is opened by the first write, so a process that logs nothing creates no
        // file here.
        if (!database_) {
            database_ = std::make_unique<win32::SqliteDatabase>(EventLogFile());
            database_->Exec(
                "CREATE TABLE IF NOT EXISTS events(record INTEGER PRIMARY KEY AUTOINCREMENT, time INTEGER, "
                "source TEXT, event_id INTEGER, device TEXT, packet BLOB, text TEXT)");
        }
        win32::SqliteTransaction transaction(*database_);
        database_->Cached("INSERT INTO events(time, source, event_id, device, packet, text) VALUES(?,?,?,?,?,?)")
            .Bind(1, static_cast<int64_t>(win32::CurrentClock().SystemFileTime()))
            .Bind(2, std::string_view(source))
            .Bind(3, static_cast<int64_t>(id))
            .Bind(4, std::string_view(deviceName))
            .BindBlob(5, packet, kErrorLogPacketSize)
            .Bind(6, std::string_view(text))
            .Step();
        const int64_t record = database_->LastInsertRowId();
        // With capacity 10,000, record 10,001 deletes records up to 1. Before that the bound is 0
        // or less and matches nothing, since record numbers start at 1.
        database_->Cached("DELETE FROM events WHERE record <= ?").Bind(1, record - capacity_).Step();
        transaction.Commit();
    } catch (const win32::SqliteError& error) {
        // The event log is best effort: a driver never fails because its log cannot be written.
        std::fprintf(stderr, "event log: %s\n", error.what());
    }
}

}  // namespace kernel
