// The recordset class: the rows of one query, read forward only.
#include <sqlite3.h>

#include <limits>

#include "platform/ado/detail/Classes.h"
#include "platform/ado/detail/Errors.h"

namespace ado::detail {
namespace {

// Compares names without regard to case for the letters A to Z alone: "ID" matches "id", while
// bytes outside ASCII must be equal. A null column name, which SQLite returns when memory runs
// out, matches nothing.
bool SameFieldName(const char* column, std::string_view name)
{
    if (!column)
        return false;
    std::string_view text(column);
    if (text.size() != name.size())
        return false;
    for (size_t i = 0; i < text.size(); ++i) {
        // Folds by hand, so the process locale has no influence: 'N' (78) becomes 78 - 65 + 97 =
        // 110, 'n'.
        char a = text[i] >= 'A' && text[i] <= 'Z' ? static_cast<char>(text[i] - 'A' + 'a') : text[i];
        char b = name[i] >= 'A' && name[i] <= 'Z' ? static_cast<char>(name[i] - 'A' + 'a') : name[i];
        if (a != b)
            return false;
    }
    return true;
}

}  // namespace

HRESULT CAdoRecordset::FinalConstruct()
{
    return CoCreateFreeThreadedMarshaler(GetUnknown(), &m_marshaler);
}

// The statement has to go first, as it may be the last user of a database whose connection is
// closed already. The marshaler is null when FinalConstruct failed.
void CAdoRecordset::FinalRelease()
{
    CloseStatement();
    if (m_marshaler)
        m_marshaler->Release();
}

// Brings the recordset back to its closed state, from any state. The statement refers to the
// database and changes its count of live statements, so it is destroyed first and under the mutex.
void CAdoRecordset::CloseStatement()
{
    if (statement_) {
        std::lock_guard<std::mutex> lock(database_->mutex);
        statement_.reset();
    }
    // Done outside the block above: this may be the last reference, and the mutex must not be
    // destroyed while it is locked.
    database_.reset();
    eof_ = true;
}

HRESULT STDMETHODCALLTYPE CAdoRecordset::Open(BSTR source, IAdoConnection* activeConnection, LONG cursorType,
                                              LONG lockType, LONG options)
{
    return Guarded([&](std::string& statement) {
        ObjectLock lock(this);
        // A non-null database_ is what marks the recordset as open. statement_ cannot serve for
        // that, because it is null at the end of the rows as well.
        if (database_)
            throw CallError{adErrObjectOpen, "the recordset is open already"};
        statement = ArgumentText(source);
        if ((cursorType != adOpenForwardOnly && cursorType != adOpenUnspecified) ||
            (lockType != adLockReadOnly && lockType != adLockUnspecified) ||
            (options != adCmdText && options != adCmdUnspecified))
            throw CallError{adErrFeatureNotAvailable, "only forward-only, read-only recordsets of SQL text are offered"};
        if (!activeConnection)
            throw CallError{E_INVALIDARG, "the recordset needs a connection"};
        CComPtr<IAdoDatabaseSource> connection;
        // Asks for the module's own interface, since the public IAdoConnection gives no access to
        // the Database object. Another implementation of that interface is refused here.
        if (FAILED(activeConnection->QueryInterface(&connection)) || !connection)
            throw CallError{E_INVALIDARG, "the connection is not one of the database stand-in"};
        // The recordset takes its own share of the database, so closing the connection later does
        // not end the reading.
        std::shared_ptr<Database> database = connection->OpenDatabase();
        if (!database)
            throw CallError{adErrObjectClosed, "the connection is not open"};
        // The observer runs with this recordset's object lock held but before the database's mutex
        // is taken. Calls refused by the checks above are not reported.
        NotifyStatement(statement);
        std::lock_guard<std::mutex> databaseLock(database->mutex);
        // Declared after the lock, so that when something below throws, the statement is finalised
        // while the mutex is still held.
        auto query = std::make_unique<Statement>(*database, statement);
        // Checked before the first step, so a refused statement has changed nothing. An INSERT
        // with a RETURNING clause would yield rows, but it is refused too.
        if (!query->IsReadOnly())
            throw CallError{adErrFeatureNotAvailable, "a read-only recordset cannot run a statement that writes"};
        // The first row is fetched right here: the fields can be read without a MoveNext, the end
        // is known at once for an empty result, and errors of running the query surface in Open.
        bool row = query->Step();
        // A recordset at its end keeps no statement: its read is over, and a database without
        // statements is closed before a fork instead of being left unusable in the child.
        if (!row)
            query.reset();
        // The members are set after the query has succeeded, so a failed query leaves the
        // recordset closed and Open can be tried again.
        database_ = std::move(database);
        statement_ = std::move(query);
        source_ = statement;
        eof_ = !row;
        return S_OK;
    });
}

// Answers from the flag that Open and MoveNext keep, without touching SQLite, so the database's
// mutex is not needed. A closed recordset gives an error rather than "at end".
HRESULT STDMETHODCALLTYPE CAdoRecordset::GetEOF(VARIANT_BOOL* eof)
{
    return Guarded([&](std::string&) {
        ObjectLock lock(this);
        if (!eof)
            throw CallError{E_POINTER, "no place for the result"};
        if (!database_)
            throw CallError{adErrObjectClosed, "the recordset is not open"};
        *eof = eof_ ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    });
}

HRESULT STDMETHODCALLTYPE CAdoRecordset::MoveNext()
{
    return Guarded([&](std::string& statement) {
        ObjectLock lock(this);
        if (!database_)
            throw CallError{adErrObjectClosed, "the recordset is not open"};
        statement = source_;
        // Past the last row statement_ is null, so this check must come before the step.
        if (eof_)
            throw CallError{adErrNoCurrentRecord, "the recordset is at its end"};
        std::lock_guard<std::mutex> databaseLock(database_->mutex);
        eof_ = !statement_->Step();
        if (eof_)
            statement_.reset();  // the read lock goes with the last row, and the statement with it
        return S_OK;
    });
}

// Looks the name up afresh on each call, from the left, so the first of several equal names wins:
// with the columns id, name, ID the name "Id" gives 0. The query's text goes into statement first,
// so that it is there for the errors thrown below.
int CAdoRecordset::ColumnOf(BSTR name, std::string& statement)
{
    statement = source_;
    std::string field = ArgumentText(name);
    if (!database_)
        throw CallError{adErrObjectClosed, "the recordset is not open"};
    if (eof_)
        throw CallError{adErrNoCurrentRecord, "the recordset is at its end"};
    sqlite3_stmt* handle = statement_->Handle();
    int count = sqlite3_column_count(handle);
    for (int column = 0; column < count; ++column)
        if (SameFieldName(sqlite3_column_name(handle, column), field))
            return column;
    throw CallError{adErrItemNotFound, "the recordset has no field \"" + field + "\""};
}

// Reads a stored integer without conversion: a NULL, a text such as "12" and a float are type
// mismatches, so a field that may be NULL needs IsFieldNull first. On failure *value is left as it
// was.
HRESULT STDMETHODCALLTYPE CAdoRecordset::GetFieldInt32(BSTR name, LONG* value)
{
    return Guarded([&](std::string& statement) {
        ObjectLock lock(this);
        if (!value)
            throw CallError{E_POINTER, "no place for the value"};
        int column = ColumnOf(name, statement);
        std::lock_guard<std::mutex> databaseLock(database_->mutex);
        sqlite3_stmt* handle = statement_->Handle();
        // The type is asked before the value because SQLite would quietly turn a text or NULL into
        // a number.
        if (sqlite3_column_type(handle, column) != SQLITE_INTEGER)
            throw CallError{DISP_E_TYPEMISMATCH, "the field is not an integer"};
        sqlite3_int64 number = sqlite3_column_int64(handle, column);
        // 2147483647 still passes; 2147483648 is reported as an overflow instead of being cut to a
        // negative number.
        if (number < std::numeric_limits<LONG>::min() || number > std::numeric_limits<LONG>::max())
            throw CallError{DISP_E_OVERFLOW, "the field's integer does not fit 32 bits"};
        *value = static_cast<LONG>(number);
        return S_OK;
    });
}

HRESULT STDMETHODCALLTYPE CAdoRecordset::GetFieldDouble(BSTR name, double* value)
{
    return Guarded([&](std::string& statement) {
        ObjectLock lock(this);
        if (!value)
            throw CallError{E_POINTER, "no place for the value"};
        int column = ColumnOf(name, statement);
        std::lock_guard<std::mutex> databaseLock(database_->mutex);
        sqlite3_stmt* handle = statement_->Handle();
        int type = sqlite3_column_type(handle, column);
        // Integers are accepted too and converted. Beyond 2^53 that can round: 9007199254740993 is
        // read as 9007199254740992.
        if (type != SQLITE_FLOAT && type != SQLITE_INTEGER)
            throw CallError{DISP_E_TYPEMISMATCH, "the field is not a number"};
        *value = sqlite3_column_double(handle, column);
        return S_OK;
    });
}

// Gives numbers in SQLite's text form, so the integer 42 is read as "42"; NULL and blobs are
// refused. The result starts as null and stays so on failure; on success the caller owns the BSTR.
HRESULT STDMETHODCALLTYPE CAdoRecordset::GetFieldText(BSTR name, BSTR* value)
{
    return Guarded([&](std::string& statement) {
        ObjectLock lock(this);
        if (!value)
            throw CallError{E_POINTER, "no place for the value"};
        *value = nullptr;
        int column = ColumnOf(name, statement);
        std::lock_guard<std::mutex> databaseLock(database_->mutex);
        sqlite3_stmt* handle = statement_->Handle();
        int type = sqlite3_column_type(handle, column);
        if (type == SQLITE_NULL || type == SQLITE_BLOB)
            throw CallError{DISP_E_TYPEMISMATCH, "the field is not a text"};
        // The text is fetched before its length: fetching may convert the value, and the length
        // must be that of the UTF-8 form. The length also keeps characters after an embedded zero.
        const unsigned char* text = sqlite3_column_text(handle, column);
        int bytes = sqlite3_column_bytes(handle, column);
        std::string_view utf8 = text ? std::string_view(reinterpret_cast<const char*>(text), static_cast<size_t>(bytes))
                                     : std::string_view();
        *value = com::BstrFromUtf8(utf8);
        if (!*value)
            throw std::bad_alloc();
        return S_OK;
    });
}

// Tells NULL from an empty text, which is not NULL. It needs a current row like the other field
// calls, so it fails at the end of the rows.
HRESULT STDMETHODCALLTYPE CAdoRecordset::IsFieldNull(BSTR name, VARIANT_BOOL* isNull)
{
    return Guarded([&](std::string& statement) {
        ObjectLock lock(this);
        if (!isNull)
            throw CallError{E_POINTER, "no place for the result"};
        int column = ColumnOf(name, statement);
        std::lock_guard<std::mutex> databaseLock(database_->mutex);
        *isNull = sqlite3_column_type(statement_->Handle(), column) == SQLITE_NULL ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    });
}

// Also needed after the last row: reaching the end drops the statement, but the recordset counts
// as open and refuses a new Open until it is closed.
HRESULT STDMETHODCALLTYPE CAdoRecordset::Close()
{
    return Guarded([&](std::string&) {
        ObjectLock lock(this);
        if (!database_)
            throw CallError{adErrObjectClosed, "the recordset is not open"};
        CloseStatement();
        return S_OK;
    });
}

HRESULT STDMETHODCALLTYPE CAdoRecordset::GetErrorDetail(LONG* sqliteCode, BSTR* message, BSTR* statement)
{
    return TakeErrorDetail(sqliteCode, message, statement);
}

}  // namespace ado::detail
