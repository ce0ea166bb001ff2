/*
 * Reads the event log's SQLite file in ascending record order. Each call opens the file anew and
 * keeps no position, so a caller that follows the log passes the last record it has seen.
 */
#include "platform/kernel/setupapi/SetupApi.h"
#include "platform/win32/DataRoot.h"
#include "platform/win32/Sqlite.h"

namespace setupapi {
namespace {

std::filesystem::path LogFile() { return win32::DataFolder("logs") / "eventlog.sqlite"; }

}  // namespace

std::vector<EventLogEntry> EventLogReader::After(int64_t record)
{
    std::vector<EventLogEntry> entries;
    if (!std::filesystem::exists(LogFile()))
        return entries;
    win32::SqliteOptions options;
    options.readOnly = true;
    options.create = false;
    options.wal = false;
    try {
        win32::SqliteDatabase db(LogFile(), options);
        auto st = db.Prepare(
            "SELECT record, event_id, source, device, text, packet FROM events WHERE record > ? ORDER BY record");
        st.Bind(1, record);
        // Entries are added row by row, so those read before a failing step remain in the result.
        while (st.Step()) {
            EventLogEntry e;
            e.record = st.ColumnInt64(0);
            e.id = static_cast<uint32_t>(st.ColumnInt64(1));
            e.source = std::string(st.ColumnText(2));
            e.device = std::string(st.ColumnText(3));
            e.text = std::string(st.ColumnText(4));
            const auto blob = st.ColumnBlob(5);
            e.packet.assign(blob.begin(), blob.end());
            entries.push_back(std::move(e));
        }
    } catch (const win32::SqliteError&) {
        // A log that cannot be read yet (being created) reads as empty.
    }
    return entries;
}

// Loads every entry above record 0 to find the last, so the cost grows with the log; the ascending
// order makes the last one the highest.
int64_t EventLogReader::Newest()
{
    const auto entries = After(0);
    return entries.empty() ? 0 : entries.back().record;
}

}  // namespace setupapi
