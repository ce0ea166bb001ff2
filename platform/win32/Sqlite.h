// The one SQLite helper of the system (the registry and the database stand-in use it): opening a
// database file with a busy time-out and the pragmas every user wants (WAL, synchronous), prepared
// statements, transactions, and errors that name the file: every failure is a win32::SqliteError
// whose text starts with the file's path, so a corrupt or locked database says which file it is.
//
// A Database is one connection. It may be used from any thread, but not from two at once (its
// owner serialises the calls); statements belong to their database and must not outlive it.
// fork(): SQLite keeps its POSIX lock record once per file per process, and a child inherits
// that record but not the locks. A connection open across fork() is therefore unsound in the
// child, and so is every new connection the child opens to that file: close each connection
// before fork() (its owner's pthread_atfork prepare handler) and open a new one afterwards. A
// child that inherited one open anyway must neither use nor close it (Abandon).
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>

struct sqlite3;
struct sqlite3_stmt;

namespace win32 {

class SqliteError : public std::runtime_error {
public:
    // `code` is SQLite's extended result code.
    SqliteError(const std::filesystem::path& file, int code, const std::string& message);

    int Code() const { return code_; }
    // The primary result code (code & 0xFF): SQLITE_BUSY, SQLITE_CORRUPT, SQLITE_NOTADB, ...
    int PrimaryCode() const { return code_ & 0xFF; }
    const std::filesystem::path& File() const { return file_; }
    // True for a database that is busy or locked by another connection past the time-out.
    bool IsBusy() const;
    // True for a file that is not a database or whose content is damaged.
    bool IsCorrupt() const;

private:
    std::filesystem::path file_;
    int code_;
};

struct SqliteOptions {
    bool readOnly = false;
    bool create = true;           // create the file when missing (ignored when readOnly)
    int busyTimeoutMs = 10000;    // how long a call waits for another connection's lock
    bool wal = true;              // journal_mode=WAL (not for readOnly)
    const char* synchronous = "NORMAL";  // NORMAL in WAL: a killed process loses no commit
    bool ownLock = false;         // the owner serialises every call: SQLite's own mutex is left out
};

class SqliteStatement {
public:
    SqliteStatement() = default;
    SqliteStatement(SqliteStatement&& other) noexcept;
    SqliteStatement& operator=(SqliteStatement&& other) noexcept;
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;
    ~SqliteStatement();

    // Parameters are numbered from 1. Texts and blobs are copied by SQLite.
    SqliteStatement& Bind(int index, int64_t value);
    SqliteStatement& Bind(int index, double value);
    SqliteStatement& Bind(int index, std::string_view text);
    // Binds the text without a copy: it must stay as it is until the statement is reset.
    SqliteStatement& BindStatic(int index, std::string_view text);
    SqliteStatement& BindBlob(int index, const void* data, size_t size);
    SqliteStatement& BindNull(int index);

    // Runs one step: true when a row is ready, false when the statement is done (it is then
    // reset, so its read lock is released). Throws SqliteError.
    bool Step();
    // Resets the statement and clears its bindings; call it after reading the rows you need, so the
    // statement holds no read snapshot (others' later writes stay visible).
    void Reset();

    // Columns are numbered from 0.
    int ColumnCount() const;
    bool IsNull(int column) const;
    int64_t ColumnInt64(int column) const;
    double ColumnDouble(int column) const;
    // Valid until the next Step, Reset or column call on the statement.
    std::string_view ColumnText(int column) const;
    std::string_view ColumnBlob(int column) const;

    bool Valid() const { return statement_ != nullptr; }

private:
    friend class SqliteDatabase;
    SqliteStatement(sqlite3_stmt* statement, const std::filesystem::path* file);
    [[noreturn]] void Fail(int code) const;

    sqlite3_stmt* statement_ = nullptr;
    const std::filesystem::path* file_ = nullptr;
};

// Resets a statement when the scope ends, so no read snapshot stays open after an early return.
class SqliteReset {
public:
    explicit SqliteReset(SqliteStatement& statement) : statement_(statement) {}
    ~SqliteReset() { statement_.Reset(); }
    SqliteReset(const SqliteReset&) = delete;
    SqliteReset& operator=(const SqliteReset&) = delete;

private:
    SqliteStatement& statement_;
};

class SqliteDatabase {
public:
    // Opens (or creates) the file and applies the options; checks that it is a database.
    // Throws SqliteError naming the file.
    explicit SqliteDatabase(const std::filesystem::path& file, const SqliteOptions& options = {});
    ~SqliteDatabase();
    SqliteDatabase(const SqliteDatabase&) = delete;
    SqliteDatabase& operator=(const SqliteDatabase&) = delete;

    const std::filesystem::path& File() const { return file_; }

    // Runs one or more statements without results. Throws SqliteError.
    void Exec(const char* sql);
    // A new prepared statement. Throws SqliteError.
    SqliteStatement Prepare(std::string_view sql);
    // A statement prepared once per connection and kept: the same SQL text gives the same object.
    SqliteStatement& Cached(std::string_view sql);

    int64_t LastInsertRowId() const;
    // Rows changed by the last INSERT, UPDATE or DELETE.
    int Changes() const;
    bool InTransaction() const;

    // Leaks the connection without closing it: for a child after fork() that inherited it open,
    // whose copy must not touch the files and locks it shares with the parent.
    void Abandon();

    sqlite3* Handle() const { return db_; }

    // Throws the SqliteError of a failed result code of this connection.
    [[noreturn]] void Fail(int code) const;

private:
    void EnterWal(int busyTimeoutMs);

    std::filesystem::path file_;
    sqlite3* db_ = nullptr;
    std::unordered_map<std::string, std::unique_ptr<SqliteStatement>> cache_;
};

// BEGIN IMMEDIATE on construction (waits for the write lock within the busy time-out), ROLLBACK on
// destruction unless Commit was called. The statements are prepared once per connection.
// Throws SqliteError.
class SqliteTransaction {
public:
    explicit SqliteTransaction(SqliteDatabase& database);
    ~SqliteTransaction();
    SqliteTransaction(const SqliteTransaction&) = delete;
    SqliteTransaction& operator=(const SqliteTransaction&) = delete;

    void Commit();

private:
    SqliteDatabase& database_;
    bool open_ = true;
};

// One read snapshot for several statements: BEGIN (deferred) on construction, COMMIT on
// destruction. The read lock is taken by the first statement and dropped at the end, so a run of
// lookups pays for it once. Inside a transaction already open it does nothing. Throws SqliteError.
class SqliteReadTransaction {
public:
    explicit SqliteReadTransaction(SqliteDatabase& database);
    ~SqliteReadTransaction();
    SqliteReadTransaction(const SqliteReadTransaction&) = delete;
    SqliteReadTransaction& operator=(const SqliteReadTransaction&) = delete;

private:
    SqliteDatabase& database_;
    bool open_ = false;
};

}  // namespace win32
