// The SQLite side of the stand-in: the open file a connection shares with its recordsets, the
// connection string's one form, statements that hold exactly one SQL statement, and the hooks
// of ado/AdoTesting.h.
#pragma once

#include <atomic>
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
//
// fork(): SQLite keeps its lock record once per file per process and a child inherits the
// record but not the locks (see platform/win32/Sqlite.h). So a database with no statement alive
// is closed before every fork and opened again at its next use, in parent and child alike. One
// that a recordset is reading cannot be closed then (its statement holds the read): the parent
// goes on with it, and the child refuses every call on it, and every new connection to its
// file, with CallError (SQLITE_MISUSE) saying why.
class Database {
public:
    // Opens the file. Throws win32::SqliteError, or CallError in a forked child for a file that
    // a database was reading at the fork.
    Database(const std::filesystem::path& file, const win32::SqliteOptions& options);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // The open connection, opened again when a fork closed it. Call with `mutex` held. Throws
    // CallError in a child that inherited it in use, win32::SqliteError when reopening fails.
    win32::SqliteDatabase& Sqlite();
    // Throws CallError in a child that inherited this database in use.
    void CheckNotInherited() const;
    bool Inherited() const { return inherited_.load(std::memory_order_relaxed); }

    std::mutex mutex;

private:
    friend class Statement;
    friend struct ForkGuard;

    std::filesystem::path file_;
    win32::SqliteOptions options_;
    std::unique_ptr<win32::SqliteDatabase> sqlite_;  // null while a fork closed it
    int liveStatements_ = 0;     // Statement objects on the connection (guarded by `mutex`)
    bool inUseAtFork_ = false;   // set between the fork's prepare and its end
    std::atomic<bool> inherited_{false};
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
// database's mutex held, and not after the database is gone. While one is alive its database
// stays open across a fork.
class Statement {
public:
    Statement(Database& database, const std::string& sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // One step: true when a row is ready, false when the statement is done. Throws SqliteError,
    // or CallError in a child that inherited the database in use.
    bool Step();
    // Ends the statement's read, so that it holds no lock between rows of other callers.
    void Reset();
    // True when the statement cannot write to the database.
    bool IsReadOnly() const;
    // The statement, for reading the columns of its row. Throws CallError in a child that
    // inherited the database in use.
    sqlite3_stmt* Handle() const;

private:
    Database& database_;
    sqlite3_stmt* statement_ = nullptr;
};

// Tells the statement observer, if any, about a statement about to run.
void NotifyStatement(std::string_view sql);
int BusyTimeoutMs();

}  // namespace ado::detail
