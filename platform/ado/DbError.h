// DbError: what the stand-in's smart pointers throw for a failed call, in place of the
// platform's COM error exception: the HRESULT, SQLite's extended result code (0 when the
// failure was not SQLite's), the message and the statement that failed (empty when none).
// Thrown by value, caught by reference; plain data, safe to copy between threads.
#pragma once

#include <stdexcept>
#include <string>

#include "platform/com/HResult.h"

#define ADO_API __attribute__((visibility("default")))

namespace ado {

class ADO_API DbError : public std::runtime_error {
public:
    DbError(HRESULT error, int sqliteCode, const std::string& message, const std::string& statement);
    DbError(const DbError&) = default;
    DbError& operator=(const DbError&) = default;
    ~DbError() override;

    HRESULT Error() const { return error_; }
    int SqliteCode() const { return sqliteCode_; }
    // SQLite's primary result code (SQLITE_BUSY, SQLITE_NOTADB, ...), 0 when none.
    int PrimaryCode() const { return sqliteCode_ & 0xFF; }
    const char* Message() const { return what(); }
    const std::string& Statement() const { return statement_; }

private:
    HRESULT error_;
    int sqliteCode_;
    std::string statement_;
};

}  // namespace ado
