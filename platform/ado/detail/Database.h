// The SQLite side of the stand-in: the open file a connection shares with its recordsets, the
// connection string's one form, statements that hold exactly one SQL statement, and the hooks
// of ado/AdoTesting.h.
#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/win32/Sqlite.h"

struct sqlite3_stmt;

namespace ado::detail {

// One open database file, shared by a connection and the recordsets opened on it (they keep it
// open after the connection closes). Every SQLite call on it holds `mutex`, so the connection
// may be used from several threads and an error message always belongs to its own call.
struct Database {
    Database(const std::filesystem::path& file, const win32::SqliteOptions& options) : sqlite(file, options) {}

    std::mutex mutex;
    win32::SqliteDatabase sqlite;
};

// The path of "Provider=SQLite;Data Source=<path>;User ID=;Password=;": everything between the
// fixed head and the fixed tail, taken literally. nullopt for a string of any other form.
std::optional<std::string> DataSourceOf(std::string_view connectionString);

// Opens (or creates) the database file of a Windows path: read-only when the file has no write
// access, foreign keys on, the current busy time-out. Throws CallError or win32::SqliteError
// (SQLITE_CANTOPEN for a missing folder or a refused path, SQLITE_NOTADB for another file).
std::shared_ptr<Database> OpenDatabase(const std::string& windowsPath);

// One prepared SQL statement. A text that holds no statement or more than one is refused with
// E_INVALIDARG (a second statement would otherwise be dropped without a word). Use it with the
// database's mutex held, and not after the database is gone.
class Statement {
public:
    Statement(Database& database, const std::string& sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // One step: true when a row is ready, false when the statement is done. Throws SqliteError.
    bool Step();
    // Ends the statement's read, so that it holds no lock between rows of other callers.
    void Reset();
    // True when the statement cannot write to the database.
    bool IsReadOnly() const;
    sqlite3_stmt* Handle() const { return statement_; }

private:
    Database& database_;
    sqlite3_stmt* statement_ = nullptr;
};

// Tells the statement observer, if any, about a statement about to run.
void NotifyStatement(std::string_view sql);
int BusyTimeoutMs();

}  // namespace ado::detail
