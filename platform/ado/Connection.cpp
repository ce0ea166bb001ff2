// The connection class: one database file per open connection.
#include <sqlite3.h>

#include <algorithm>
#include <limits>

#include "platform/ado/detail/Classes.h"
#include "platform/ado/detail/Errors.h"

namespace ado::detail {

// The marshaler is aggregated with this object as its outer unknown, and the COM map answers
// IMarshal from it. A failure is returned, so creating the object fails with it.
HRESULT CAdoConnection::FinalConstruct()
{
    return CoCreateFreeThreadedMarshaler(GetUnknown(), &m_marshaler);
}

void CAdoConnection::FinalRelease()
{
    database_.reset();
    if (m_marshaler)
        m_marshaler->Release();
}

HRESULT STDMETHODCALLTYPE CAdoConnection::Open(BSTR connectionString, BSTR userId, BSTR password, LONG)
{
    return Guarded([&](std::string&) {
        ObjectLock lock(this);
        if (database_)
            throw CallError{adErrObjectOpen, "the connection is open already"};
        std::optional<std::string> path = DataSourceOf(ArgumentText(connectionString));
        if (!path)
            throw CallError{E_INVALIDARG,
                            "the connection string is not of the form "
                            "\"Provider=SQLite;Data Source=<path>;User ID=;Password=;\""};
        if (SysStringLen(userId) != 0 || SysStringLen(password) != 0)
            throw CallError{E_INVALIDARG, "the database has no logins: user and password must be empty"};
        // The qualifier is needed: the member OpenDatabase() hides the function of the same name
        // that takes a path.
        database_ = detail::OpenDatabase(*path);
        return S_OK;
    });
}

HRESULT STDMETHODCALLTYPE CAdoConnection::Execute(BSTR commandText, LONG* recordsAffected, LONG)
{
    if (recordsAffected)
        *recordsAffected = 0;
    return Guarded([&](std::string& statement) {
        statement = ArgumentText(commandText);
        // Comes before the open check and the database's mutex, so the observer also hears of
        // statements sent to a closed connection.
        NotifyStatement(statement);
        // This copy keeps the database alive through the run even when another thread closes the
        // connection meanwhile. It is declared before the lock, so the mutex is released before
        // the last reference can go.
        std::shared_ptr<Database> database = OpenDatabase();
        if (!database)
            throw CallError{adErrObjectClosed, "the connection is not open"};
        std::lock_guard<std::mutex> lock(database->mutex);
        sqlite3* db = database->Sqlite().Handle();
        Statement sql(*database, statement);
        // If an UPDATE of 3 rows moves the total from 10 to 13, the count 3 is reported; a SELECT
        // after it leaves the total at 13, so the result stays 0.
        sqlite3_int64 before = sqlite3_total_changes64(db);
        while (sql.Step()) {
        }
        // Only a statement that changed rows has its own count; the count SQLite keeps otherwise
        // belongs to an earlier statement.
        if (recordsAffected && sqlite3_total_changes64(db) != before)
            *recordsAffected = static_cast<LONG>(std::min<sqlite3_int64>(sqlite3_changes64(db),
                                                                         std::numeric_limits<LONG>::max()));
        return S_OK;
    });
}

HRESULT STDMETHODCALLTYPE CAdoConnection::Close()
{
    return Guarded([&](std::string&) {
        ObjectLock lock(this);
        if (!database_)
            throw CallError{adErrObjectClosed, "the connection is not open"};
        // Gives up this connection's share of the database; a recordset still open on it holds its
        // own and can go on reading.
        database_.reset();
        return S_OK;
    });
}

HRESULT STDMETHODCALLTYPE CAdoConnection::GetErrorDetail(LONG* sqliteCode, BSTR* message, BSTR* statement)
{
    return TakeErrorDetail(sqliteCode, message, statement);
}

std::shared_ptr<Database> CAdoConnection::OpenDatabase()
{
    ObjectLock lock(this);
    return database_;
}

}  // namespace ado::detail
