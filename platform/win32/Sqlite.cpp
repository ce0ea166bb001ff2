/*
 * Wraps an SQLite connection, its prepared statements and its transactions in objects that free
 * themselves, and turns SQLite result codes into exceptions that name the database file. Opening a
 * connection sets the lock time-out, reads the schema as a test, then applies the journal and
 * synchronous settings; a failure on the way closes the handle again. Statements come either from
 * Prepare, owned by the caller, or from Cached, owned by the connection and shared by all users of
 * the same SQL text. The transaction classes run their BEGIN, COMMIT and ROLLBACK through that
 * cache and ask SQLite itself whether a transaction is still open.
 */
#include "platform/win32/Sqlite.h"

#include <sqlite3.h>

#include <chrono>
#include <thread>
#include <utility>

namespace win32 {
namespace {

// SQLite's count of its memory in use takes a global mutex on every allocation; nothing here
// reads it. Set before SQLite starts (at load, while there is one thread); once it has started
// the call is refused and changes nothing.
[[maybe_unused]] const bool g_memoryCountOff = [] {
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    return true;
}();

// Chooses the wording by the low byte, so extended codes share the text of their family:
// SQLITE_IOERR_READ is 266 (0x10A), and 0x10A & 0xFF is 10, SQLITE_IOERR. Codes without a case get
// SQLite's own text for the full code.
std::string Describe(int code, const char* detail)
{
    const char* cause = nullptr;
    switch (code & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        cause = "the database is locked by another process";
        break;
    case SQLITE_CORRUPT:
        cause = "the database file is damaged";
        break;
    case SQLITE_NOTADB:
        cause = "the file is not a database";
        break;
    case SQLITE_CANTOPEN:
        cause = "the database file cannot be opened";
        break;
    case SQLITE_READONLY:
        cause = "the database file is read-only";
        break;
    case SQLITE_FULL:
        cause = "the disk is full";
        break;
    case SQLITE_IOERR:
        cause = "the database file cannot be read or written";
        break;
    default:
        break;
    }
    std::string text = cause ? cause : sqlite3_errstr(code);
    // For codes without a case the connection's message is often the same text as sqlite3_errstr
    // gave; the comparison keeps it from appearing twice.
    if (detail && *detail && text != detail) {
        text += " (";
        text += detail;
        text += ")";
    }
    return text;
}

}  // namespace

SqliteError::SqliteError(const std::filesystem::path& file, int code, const std::string& message)
    : std::runtime_error(file.string() + ": " + message), file_(file), code_(code)
{
}

bool SqliteError::IsBusy() const
{
    return PrimaryCode() == SQLITE_BUSY || PrimaryCode() == SQLITE_LOCKED;
}

bool SqliteError::IsCorrupt() const
{
    return PrimaryCode() == SQLITE_CORRUPT || PrimaryCode() == SQLITE_NOTADB;
}

// ---- SqliteStatement

SqliteStatement::SqliteStatement(sqlite3_stmt* statement, const std::filesystem::path* file)
    : statement_(statement), file_(file)
{
}

// The source is left with a null statement, which sqlite3_finalize ignores, so its destructor
// frees nothing.
SqliteStatement::SqliteStatement(SqliteStatement&& other) noexcept
    : statement_(std::exchange(other.statement_, nullptr)), file_(other.file_)
{
}

SqliteStatement& SqliteStatement::operator=(SqliteStatement&& other) noexcept
{
    // Without this test a self-move would finalize the statement and then store the dead pointer
    // again.
    if (this != &other) {
        sqlite3_finalize(statement_);
        statement_ = std::exchange(other.statement_, nullptr);
        file_ = other.file_;
    }
    return *this;
}

SqliteStatement::~SqliteStatement()
{
    sqlite3_finalize(statement_);
}

// Finds the connection through the statement, which is why a statement needs to keep only the
// path. The path belongs to the SqliteDatabase that prepared it.
void SqliteStatement::Fail(int code) const
{
    sqlite3* db = sqlite3_db_handle(statement_);
    throw SqliteError(file_ ? *file_ : std::filesystem::path(), code, Describe(code, sqlite3_errmsg(db)));
}

// SQLite refuses a parameter number outside the statement's range, and a statement that has been
// stepped but not reset. Returning the statement lets binds be chained.
SqliteStatement& SqliteStatement::Bind(int index, int64_t value)
{
    if (int rc = sqlite3_bind_int64(statement_, index, value); rc != SQLITE_OK)
        Fail(rc);
    return *this;
}

SqliteStatement& SqliteStatement::Bind(int index, double value)
{
    if (int rc = sqlite3_bind_double(statement_, index, value); rc != SQLITE_OK)
        Fail(rc);
    return *this;
}

SqliteStatement& SqliteStatement::Bind(int index, std::string_view text)
{
    // SQLite binds NULL for a null pointer, so a default-constructed view is replaced by "" and
    // arrives as an empty text instead.
    if (int rc = sqlite3_bind_text64(statement_, index, text.data() ? text.data() : "", text.size(), SQLITE_TRANSIENT,
                                     SQLITE_UTF8);
        rc != SQLITE_OK)
        Fail(rc);
    return *this;
}

// SQLite keeps the pointer until the parameter is bound again or cleared, so the text must also
// outlive a rerun that uses the same bindings.
SqliteStatement& SqliteStatement::BindStatic(int index, std::string_view text)
{
    if (int rc = sqlite3_bind_text64(statement_, index, text.data() ? text.data() : "", text.size(), SQLITE_STATIC,
                                     SQLITE_UTF8);
        rc != SQLITE_OK)
        Fail(rc);
    return *this;
}

SqliteStatement& SqliteStatement::BindBlob(int index, const void* data, size_t size)
{
    // Gives an empty blob an address that is not null, since a null one would be stored as NULL.
    // Null data therefore goes only with size 0.
    static const char kEmpty = 0;
    if (int rc = sqlite3_bind_blob64(statement_, index, data ? data : &kEmpty, size, SQLITE_TRANSIENT); rc != SQLITE_OK)
        Fail(rc);
    return *this;
}

SqliteStatement& SqliteStatement::BindNull(int index)
{
    if (int rc = sqlite3_bind_null(statement_, index); rc != SQLITE_OK)
        Fail(rc);
    return *this;
}

bool SqliteStatement::Step()
{
    int rc = sqlite3_step(statement_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE) {
        // The bindings survive this reset: another Step starts the statement again with the same
        // parameters, and new values can be bound without calling Reset.
        sqlite3_reset(statement_);
        return false;
    }
    // The reset lets the statement be used again after a failure. rc was saved first, and
    // sqlite3_reset reports the failed step once more, so the message Fail reads still belongs to
    // it.
    sqlite3_reset(statement_);
    Fail(rc);
}

void SqliteStatement::Reset()
{
    // The result is ignored because it only repeats the failure of the last step, which Step has
    // already thrown. Clearing the bindings also makes SQLite forget pointers given to BindStatic.
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
}

int SqliteStatement::ColumnCount() const
{
    return sqlite3_column_count(statement_);
}

bool SqliteStatement::IsNull(int column) const
{
    // Ask this before reading the column as another type, because a conversion leaves the reported
    // type undefined. It is also the way to tell NULL from 0 or from an empty text.
    return sqlite3_column_type(statement_, column) == SQLITE_NULL;
}

int64_t SqliteStatement::ColumnInt64(int column) const
{
    return sqlite3_column_int64(statement_, column);
}

double SqliteStatement::ColumnDouble(int column) const
{
    return sqlite3_column_double(statement_, column);
}

std::string_view SqliteStatement::ColumnText(int column) const
{
    // The text is fetched before its size: this call may convert the value to UTF-8, and the byte
    // count must be that of the converted text. Using the count keeps zero bytes inside the text.
    const unsigned char* text = sqlite3_column_text(statement_, column);
    int size = sqlite3_column_bytes(statement_, column);
    return text ? std::string_view(reinterpret_cast<const char*>(text), static_cast<size_t>(size)) : std::string_view();
}

std::string_view SqliteStatement::ColumnBlob(int column) const
{
    // SQLite returns a null pointer for a zero-length blob as well as for NULL, so both give an
    // empty view; IsNull separates them.
    const void* data = sqlite3_column_blob(statement_, column);
    int size = sqlite3_column_bytes(statement_, column);
    return data ? std::string_view(static_cast<const char*>(data), static_cast<size_t>(size)) : std::string_view();
}

// ---- SqliteDatabase

SqliteDatabase::SqliteDatabase(const std::filesystem::path& file, const SqliteOptions& options) : file_(file)
{
    int flags = options.readOnly ? SQLITE_OPEN_READONLY
                                 : (SQLITE_OPEN_READWRITE | (options.create ? SQLITE_OPEN_CREATE : 0));
    flags |= options.ownLock ? SQLITE_OPEN_NOMUTEX : SQLITE_OPEN_FULLMUTEX;
    int rc = sqlite3_open_v2(file_.c_str(), &db_, flags, nullptr);
    if (rc != SQLITE_OK) {
        // A failed open usually still hands back a handle. It holds the message, so it is read
        // first, and it must be closed here because the destructor does not run when a constructor
        // throws.
        std::string message = Describe(rc, db_ ? sqlite3_errmsg(db_) : nullptr);
        sqlite3_close_v2(db_);
        db_ = nullptr;
        throw SqliteError(file_, rc, message);
    }
    sqlite3_extended_result_codes(db_, 1);
    try {
        // Set before the first read, so that the schema test below already waits for other
        // connections' locks.
        sqlite3_busy_timeout(db_, options.busyTimeoutMs);
        // Reading the schema proves the file is a database (the open itself reads nothing).
        // Preparing a statement on it reads the schema in one read lock and keeps it for the
        // connection; running the statement would take and drop a second lock for nothing.
        (void)Prepare("SELECT count(*) FROM sqlite_master");
        if (!options.readOnly && options.wal)
            EnterWal(options.busyTimeoutMs);
        if (options.synchronous) {
            std::string pragma = std::string("PRAGMA synchronous=") + options.synchronous;
            Exec(pragma.c_str());
        }
    } catch (...) {
        sqlite3_close_v2(db_);
        db_ = nullptr;
        throw;
    }
}

SqliteDatabase::~SqliteDatabase()
{
    // Finalizes the cached statements before the close. With statements left, sqlite3_close_v2
    // would keep the connection alive until the last of them was finalized.
    cache_.clear();
    if (db_)
        sqlite3_close_v2(db_);
}

// Releasing each pointer keeps the statement destructors from running, and the null handle makes
// the destructor skip the close. The object must not be used for database work afterwards.
void SqliteDatabase::Abandon()
{
    // The statements and the connection are left as they are: freeing them could touch the
    // parent's locks and files through the shared descriptors.
    for (auto& entry : cache_)
        (void)entry.second.release();
    cache_.clear();
    db_ = nullptr;
}

void SqliteDatabase::EnterWal(int busyTimeoutMs)
{
    // Switching a new file to WAL needs every other connection's lock out of the way, and SQLite
    // answers "busy" there at once instead of waiting: several processes meeting a new file retry.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(busyTimeoutMs);
    for (int attempt = 0;; ++attempt) {
        try {
            // Prepared anew for each attempt; the exception destroys it before the handler runs,
            // so no statement is held during the sleep.
            SqliteStatement mode = Prepare("PRAGMA journal_mode=WAL");
            mode.Step();
            return;
        } catch (const SqliteError& error) {
            // Errors other than busy go out at once. The deadline is checked only after a failure,
            // so even a time-out of 0 gets one attempt.
            if (!error.IsBusy() || std::chrono::steady_clock::now() >= deadline)
                throw;
        }
        // Attempts 0 to 9 are each followed by 1 ms, later ones by 10 ms: a short contest costs
        // little and a long one is polled less often.
        std::this_thread::sleep_for(std::chrono::milliseconds(attempt < 10 ? 1 : 10));
    }
}

void SqliteDatabase::Fail(int code) const
{
    // Call this directly after the failed call, since sqlite3_errmsg describes the connection's
    // most recent one.
    throw SqliteError(file_, code, Describe(code, db_ ? sqlite3_errmsg(db_) : nullptr));
}

void SqliteDatabase::Exec(const char* sql)
{
    char* error = nullptr;
    // Stops at the first statement that fails; outside a transaction the ones before it have
    // already taken effect.
    int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        // The message is SQLite's allocation, so it is copied before being freed and used after.
        std::string detail = error ? error : "";
        sqlite3_free(error);
        throw SqliteError(file_, rc, Describe(rc, detail.c_str()));
    }
}

SqliteStatement SqliteDatabase::Prepare(std::string_view sql)
{
    sqlite3_stmt* statement = nullptr;
    // The length is passed, so the view needs no terminator. Only the first statement in the text
    // is compiled. Blank or comment-only SQL succeeds with a null statement, for which Valid is
    // false.
    int rc = sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &statement,
                                nullptr);
    if (rc != SQLITE_OK)
        Fail(rc);
    return SqliteStatement(statement, &file_);
}

// A hit returns the object as its last user left it, with its bindings and any unfinished row.
// Finish or Reset it before the same SQL is asked for again, as nested uses would share one
// cursor.
SqliteStatement& SqliteDatabase::Cached(std::string_view sql)
{
    auto it = cache_.find(std::string(sql));
    if (it != cache_.end())
        return *it->second;
    // Prepared before the map is touched, so SQL that fails to compile leaves no entry.
    auto statement = std::make_unique<SqliteStatement>(Prepare(sql));
    return *cache_.emplace(std::string(sql), std::move(statement)).first->second;
}

int64_t SqliteDatabase::LastInsertRowId() const
{
    return sqlite3_last_insert_rowid(db_);
}

int SqliteDatabase::Changes() const
{
    // Other statements such as SELECT leave this count alone.
    return sqlite3_changes(db_);
}

bool SqliteDatabase::InTransaction() const
{
    // Autocommit is off between BEGIN and the end of a transaction. SQLite turns it on again by
    // itself when a severe error, such as a full disk, makes it roll back.
    return sqlite3_get_autocommit(db_) == 0;
}

// ---- SqliteTransaction

SqliteTransaction::SqliteTransaction(SqliteDatabase& database) : database_(database)
{
    // BEGIN fails inside an open transaction, so these do not nest. If it throws, the destructor
    // does not run and the outer transaction stays untouched.
    database_.Cached("BEGIN IMMEDIATE").Step();
}

SqliteTransaction::~SqliteTransaction()
{
    // SQLite may already have rolled back after an error, and a second ROLLBACK would fail.
    // Exceptions are swallowed because this often runs during unwinding, where another one would
    // end the process.
    if (open_ && database_.InTransaction()) {
        try {
            database_.Cached("ROLLBACK").Step();
        } catch (...) {
        }
    }
}

void SqliteTransaction::Commit()
{
    database_.Cached("COMMIT").Step();
    // Reached only when COMMIT succeeded. After a failed one open_ stays true, so the destructor
    // rolls back.
    open_ = false;
}

// ---- SqliteReadTransaction

SqliteReadTransaction::SqliteReadTransaction(SqliteDatabase& database) : database_(database)
{
    // open_ stays false here, so the destructor leaves the outer transaction to its owner.
    if (database_.InTransaction())
        return;
    database_.Cached("BEGIN").Step();
    open_ = true;
}

SqliteReadTransaction::~SqliteReadTransaction()
{
    if (!open_ || !database_.InTransaction())
        return;
    try {
        // Ending with COMMIT means that a write made in this scope is kept. If it fails, ROLLBACK
        // is tried so that the connection does not stay inside the transaction.
        database_.Cached("COMMIT").Step();
    } catch (...) {
        try {
            database_.Cached("ROLLBACK").Step();
        } catch (...) {
        }
    }
}

}  // namespace win32
