/*
 * Opens SQLite files for the connection and recordset classes, compiles and steps their
 * statements, and keeps both usable across fork(). A connection string yields a Windows path,
 * which becomes a host path and then a shared Database; each Statement refers to one and is
 * counted in it. Callers hold the database's mutex while they use its handle or statements. Fork
 * handlers close databases without statements, to be reopened on next use, and mark the others
 * unusable in the child. The busy time-out and the statement observer are shared by the whole
 * process.
 */
#include "platform/ado/detail/Database.h"

#include <pthread.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <atomic>
#include <functional>
#include <set>
#include <utility>
#include <vector>

#include "platform/ado/detail/Errors.h"
#include "platform/ado/AdoTesting.h"
#include "platform/win32/File.h"
#include "platform/win32/Format.h"
#include "platform/win32/Path.h"
#include "platform/win32/detail/FileInfo.h"

namespace ado::detail {
namespace {

// Both parts must match to the letter, including case and order; whatever stands between them is
// taken as the path.
constexpr std::string_view kHead = "Provider=SQLite;Data Source=";
constexpr std::string_view kTail = ";User ID=;Password=;";

std::atomic<int> g_busyTimeoutMs{5000};

// The mutex guards the function against being replaced while another thread copies it.
struct Observer {
    std::mutex mutex;
    std::function<void(std::string_view)> function;
};

Observer& StatementObserver()
{
    static auto* observer = new Observer;  // kept for the process: callers may run at exit
    return *observer;
}

}  // namespace

// Every open database of the process, for the fork handlers.
struct ForkGuard {
    // Guards both containers below. It is taken before a database's mutex, as BeforeFork does;
    // code that already holds a database's mutex must not ask for it, or a fork at that moment
    // deadlocks.
    std::mutex mutex;
    std::set<Database*> open;
    // The files (device, inode) that databases in use at the fork hold in this child.
    std::vector<std::pair<dev_t, ino_t>> inheritedFiles;

    static ForkGuard& Get()
    {
        // The static's initialiser runs once, so the handlers are registered once, and before the
        // first database is opened, because the Database constructor comes through here.
        static ForkGuard* guard = [] {
            auto* g = new ForkGuard;  // never destroyed: databases may close from static destructors
            pthread_atfork(BeforeFork, AfterForkParent, AfterForkChild);
            return g;
        }();
        return *guard;
    }

    // Closes every database no statement uses; the others stay locked, so that none is in a call.
    static void BeforeFork()
    {
        ForkGuard& guard = Get();
        // This mutex and those of the databases stay locked across the fork; the parent's and the
        // child's handler each unlock their own copy.
        guard.mutex.lock();
        for (Database* database : guard.open) {
            // Waits for a call in progress on another thread, so a long step delays the fork.
            database->mutex.lock();
            // An open recordset standing on a row counts as use; one that has reached its end has
            // no statement left and does not.
            database->inUseAtFork_ = database->liveStatements_ > 0;
            if (!database->inUseAtFork_)
                database->sqlite_.reset();
        }
    }

    static void AfterForkParent()
    {
        ForkGuard& guard = Get();
        for (Database* database : guard.open) {
            // The parent goes on with its busy databases unchanged; the ones closed before the
            // fork reconnect at their next use.
            database->inUseAtFork_ = false;
            database->mutex.unlock();
        }
        guard.mutex.unlock();
    }

    static void AfterForkChild()
    {
        ForkGuard& guard = Get();
        for (Database* database : guard.open) {
            if (database->inUseAtFork_) {
                // The mark is not taken back: this object stays unusable in the child, and its
                // statements are neither stepped nor finalised there.
                database->inherited_.store(true, std::memory_order_relaxed);
                struct stat info {};
                // Device and inode are noted instead of the path, so the file is also recognised
                // through a link or another spelling.
                if (stat(database->file_.c_str(), &info) == 0)
                    guard.inheritedFiles.emplace_back(info.st_dev, info.st_ino);
            }
            database->inUseAtFork_ = false;
            database->mutex.unlock();
        }
        guard.mutex.unlock();
    }

    // True when `file` is one that a database in use at a fork holds in this process.
    bool IsInheritedFile(const std::filesystem::path& file)
    {
        // Call with the guard's mutex held. In a process that inherited no busy database the list
        // is empty, and no stat is spent.
        if (inheritedFiles.empty())
            return false;
        struct stat info {};
        // A file that does not exist cannot be a held one, so the caller may go on and create it.
        if (stat(file.c_str(), &info) != 0)
            return false;
        for (const auto& [device, inode] : inheritedFiles)
            if (device == info.st_dev && inode == info.st_ino)
                return true;
        return false;
    }
};

namespace {

CallError InheritedError(const std::filesystem::path& file)
{
    return CallError{E_FAIL,
                     file.string() + ": the database was being read when this process was forked from its parent, "
                                     "and SQLite cannot lock the file in a forked child then; use it from a process "
                                     "that did not inherit it",
                     SQLITE_MISUSE};
}

std::unique_ptr<win32::SqliteDatabase> Connect(const std::filesystem::path& file, const win32::SqliteOptions& options)
{
    auto sqlite = std::make_unique<win32::SqliteDatabase>(file, options);
    // SQLite keeps this setting per connection, not in the file, so it is made here, where first
    // opens and reconnections both pass.
    sqlite->Exec("PRAGMA foreign_keys = ON");
    return sqlite;
}

}  // namespace

// The guard's mutex is held from the check to the insertion, so a fork cannot fall between them
// and miss the new connection. Inserting comes last: if connecting throws, no pointer to a dead
// object stays in the set.
Database::Database(const std::filesystem::path& file, const win32::SqliteOptions& options)
    : file_(file), options_(options)
{
    ForkGuard& guard = ForkGuard::Get();
    std::lock_guard<std::mutex> lock(guard.mutex);
    if (guard.IsInheritedFile(file_))
        throw InheritedError(file_);
    sqlite_ = Connect(file_, options_);
    guard.open.insert(this);
}

Database::~Database()
{
    {
        // Taken out of the set first, so the fork handlers no longer reach an object that is being
        // destroyed.
        ForkGuard& guard = ForkGuard::Get();
        std::lock_guard<std::mutex> lock(guard.mutex);
        guard.open.erase(this);
    }
    // Closing the inherited copy could release or take locks and remove files the parent uses.
    if (Inherited() && sqlite_)
        sqlite_->Abandon();
}

// Gives the connection, opening it again with the same options if a fork closed it. Call with the
// mutex held, and don't keep the reference beyond it: the next fork may close the connection.
win32::SqliteDatabase& Database::Sqlite()
{
    CheckNotInherited();
    if (!sqlite_)
        sqlite_ = Connect(file_, options_);
    return *sqlite_;
}

void Database::CheckNotInherited() const
{
    if (Inherited())
        throw InheritedError(file_);
}

// "Provider=SQLite;Data Source=C:\a.db;User ID=;Password=;" gives "C:\a.db". With nothing between
// the two parts the result is an empty string, not nullopt, and OpenDatabase refuses it.
std::optional<std::string> DataSourceOf(std::string_view connectionString)
{
    if (connectionString.size() < kHead.size() + kTail.size() || !connectionString.starts_with(kHead) ||
        !connectionString.ends_with(kTail))
        return std::nullopt;
    connectionString.remove_prefix(kHead.size());
    connectionString.remove_suffix(kTail.size());
    return std::string(connectionString);
}

std::shared_ptr<Database> OpenDatabase(const std::string& windowsPath)
{
    // SQLite would take an empty name as a request for a temporary database, and the data would be
    // lost on closing.
    if (windowsPath.empty())
        throw CallError{E_FAIL, "the connection string names no database file", SQLITE_CANTOPEN};
    win32::HostPath host = win32::ToHostPath(windowsPath);
    if (!host)
        throw CallError{E_FAIL,
                        win32::Format("%s: the database file cannot be opened (the path is refused, Windows error %u)",
                                      windowsPath.c_str(), static_cast<unsigned>(host.error)),
                        SQLITE_CANTOPEN};
    // The attributes of the host path already resolved (GetFileAttributes would resolve the
    // Windows path a second time, one stat per folder of it).
    struct stat info {};
    DWORD attributes =
        ::stat(host.path.c_str(), &info) == 0 ? win32::detail::AttributesOf(info.st_mode) : INVALID_FILE_ATTRIBUTES;
    // INVALID_FILE_ATTRIBUTES has all bits set, so without the first test a missing file would
    // look like a folder, and below like a read-only file.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        throw CallError{E_FAIL, win32::Format("%s: the database file cannot be opened (it is a folder)", windowsPath.c_str()),
                        SQLITE_CANTOPEN};
    win32::SqliteOptions options;
    // Without write access the file opens read-only, whoever runs the process.
    options.readOnly = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY);
    options.create = true;
    // Copied into the options, so a later change of the time-out does not affect this database,
    // even when it reconnects.
    options.busyTimeoutMs = g_busyTimeoutMs.load();
    options.wal = false;  // a rollback journal keeps a read-only file readable without side files
    options.synchronous = "FULL";
    return std::make_shared<Database>(host.path, options);
}

// Compiles exactly one statement; call with the database's mutex held. "SELECT 1; -- done" is
// accepted, "SELECT 1; SELECT 2" is refused before either has run.
Statement::Statement(Database& database, const std::string& sql) : database_(database)
{
    sqlite3* db = database_.Sqlite().Handle();
    const char* end = sql.data() + sql.size();
    const char* tail = nullptr;
    int rc = sqlite3_prepare_v3(db, sql.data(), static_cast<int>(sql.size()), 0, &statement_, &tail);
    if (rc != SQLITE_OK)
        database_.Sqlite().Fail(rc);
    // SQLite reports success with a null statement for a text of blanks or comments.
    if (!statement_)
        throw CallError{E_INVALIDARG, "the text holds no SQL statement"};
    // What follows the statement may only be blanks, comments and empty statements.
    while (tail && tail < end) {
        sqlite3_stmt* next = nullptr;
        const char* after = nullptr;
        rc = sqlite3_prepare_v3(db, tail, static_cast<int>(end - tail), 0, &next, &after);
        sqlite3_finalize(next);
        if (rc != SQLITE_OK || next) {
            // The destructor does not run when a constructor throws, so the first statement is
            // finalised by hand.
            sqlite3_finalize(statement_);
            statement_ = nullptr;
            throw CallError{E_INVALIDARG, "the text holds more than one SQL statement"};
        }
        // Without progress the loop would not end.
        if (after == tail)
            break;
        tail = after;
    }
    // Counted last, when nothing can throw any more, so each count is matched by the destructor.
    ++database_.liveStatements_;
}

Statement::~Statement()
{
    if (!statement_)
        return;
    --database_.liveStatements_;
    if (!database_.Inherited())  // the inherited connection is left as it is (see ~Database)
        sqlite3_finalize(statement_);
}

sqlite3_stmt* Statement::Handle() const
{
    database_.CheckNotInherited();
    return statement_;
}

// True when a row is ready, false when the statement is done; other results leave through Fail,
// which does not return. The reset before it makes the failed statement give up its locks.
bool Statement::Step()
{
    database_.CheckNotInherited();
    int rc = sqlite3_step(statement_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    sqlite3_reset(statement_);
    database_.Sqlite().Fail(rc);
}

void Statement::Reset()
{
    if (!database_.Inherited())
        sqlite3_reset(statement_);
}

bool Statement::IsReadOnly() const
{
    return sqlite3_stmt_readonly(statement_) != 0;
}

// The function is copied under the lock and called outside it, so an observer may replace itself
// or run statements without a deadlock. One that has just been replaced may still get a last call.
void NotifyStatement(std::string_view sql)
{
    std::function<void(std::string_view)> function;
    {
        Observer& observer = StatementObserver();
        std::lock_guard<std::mutex> lock(observer.mutex);
        function = observer.function;
    }
    if (function)
        function(sql);
}

int BusyTimeoutMs()
{
    return g_busyTimeoutMs.load();
}

}  // namespace ado::detail

void AdoSetStatementObserver(std::function<void(std::string_view sql)> observer)
{
    ado::detail::Observer& held = ado::detail::StatementObserver();
    std::lock_guard<std::mutex> lock(held.mutex);
    held.function = std::move(observer);
}

void AdoSetBusyTimeout(int milliseconds)
{
    // Negative values become 0, so -1 means failing at once on a locked file.
    ado::detail::g_busyTimeoutMs.store(milliseconds < 0 ? 0 : milliseconds);
}
