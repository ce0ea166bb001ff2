#include "platform/ado/detail/Database.h"

#include <sqlite3.h>

#include <atomic>
#include <functional>

#include "platform/ado/detail/Errors.h"
#include "platform/ado/AdoTesting.h"
#include "platform/win32/File.h"
#include "platform/win32/Format.h"
#include "platform/win32/Path.h"

namespace ado::detail {
namespace {

constexpr std::string_view kHead = "Provider=SQLite;Data Source=";
constexpr std::string_view kTail = ";User ID=;Password=;";

std::atomic<int> g_busyTimeoutMs{5000};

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
    if (windowsPath.empty())
        throw CallError{E_FAIL, "the connection string names no database file", SQLITE_CANTOPEN};
    win32::HostPath host = win32::ToHostPath(windowsPath);
    if (!host)
        throw CallError{E_FAIL,
                        win32::Format("%s: the database file cannot be opened (the path is refused, Windows error %u)",
                                      windowsPath.c_str(), static_cast<unsigned>(host.error)),
                        SQLITE_CANTOPEN};
    DWORD attributes = GetFileAttributes(windowsPath.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        throw CallError{E_FAIL, win32::Format("%s: the database file cannot be opened (it is a folder)", windowsPath.c_str()),
                        SQLITE_CANTOPEN};
    win32::SqliteOptions options;
    // Without write access the file opens read-only, whoever runs the process.
    options.readOnly = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY);
    options.create = true;
    options.busyTimeoutMs = g_busyTimeoutMs.load();
    options.wal = false;  // a rollback journal keeps a read-only file readable without side files
    options.synchronous = "FULL";
    auto database = std::make_shared<Database>(host.path, options);
    database->sqlite.Exec("PRAGMA foreign_keys = ON");
    return database;
}

Statement::Statement(Database& database, const std::string& sql) : database_(database)
{
    sqlite3* db = database_.sqlite.Handle();
    const char* end = sql.data() + sql.size();
    const char* tail = nullptr;
    int rc = sqlite3_prepare_v3(db, sql.data(), static_cast<int>(sql.size()), 0, &statement_, &tail);
    if (rc != SQLITE_OK)
        database_.sqlite.Fail(rc);
    if (!statement_)
        throw CallError{E_INVALIDARG, "the text holds no SQL statement"};
    // What follows the statement may only be blanks, comments and empty statements.
    while (tail && tail < end) {
        sqlite3_stmt* next = nullptr;
        const char* after = nullptr;
        rc = sqlite3_prepare_v3(db, tail, static_cast<int>(end - tail), 0, &next, &after);
        sqlite3_finalize(next);
        if (rc != SQLITE_OK || next) {
            sqlite3_finalize(statement_);
            statement_ = nullptr;
            throw CallError{E_INVALIDARG, "the text holds more than one SQL statement"};
        }
        if (after == tail)
            break;
        tail = after;
    }
}

Statement::~Statement()
{
    sqlite3_finalize(statement_);
}

bool Statement::Step()
{
    int rc = sqlite3_step(statement_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    sqlite3_reset(statement_);
    database_.sqlite.Fail(rc);
}

void Statement::Reset()
{
    sqlite3_reset(statement_);
}

bool Statement::IsReadOnly() const
{
    return sqlite3_stmt_readonly(statement_) != 0;
}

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
    ado::detail::g_busyTimeoutMs.store(milliseconds < 0 ? 0 : milliseconds);
}
