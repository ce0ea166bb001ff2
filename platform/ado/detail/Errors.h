// How a call of the stand-in fails: it returns an HRESULT and leaves the detail (SQLite's
// extended code, the message, the statement) for GetErrorDetail on the calling thread, as COM's
// error information is per thread. Guarded runs a method body and turns what it throws into
// that pair.
#pragma once

#include <new>
#include <string>
#include <utility>

#include "platform/com/BStr.h"
#include "platform/com/HResult.h"
#include "platform/win32/Sqlite.h"

namespace ado::detail {

// A failure of the stand-in's own (not one of SQLite's).
struct CallError {
    HRESULT error;
    std::string message;
    int sqliteCode = 0;
};

void ClearErrorDetail();
// Records the detail for the calling thread and returns `error`.
HRESULT SetErrorDetail(HRESULT error, int sqliteCode, std::string message, std::string statement);
// Hands out the calling thread's detail once: S_OK, or S_FALSE with nothing when none is held.
HRESULT TakeErrorDetail(LONG* sqliteCode, BSTR* message, BSTR* statement);

// The UTF-8 form of a BSTR argument; a lone surrogate is refused (E_INVALIDARG), never altered.
std::string ArgumentText(BSTR text);

// Runs body(statement), where the body may fill `statement` with the SQL it runs; what it
// throws becomes the HRESULT and the thread's detail.
template <class Body>
HRESULT Guarded(Body&& body) noexcept
{
    ClearErrorDetail();
    std::string statement;
    try {
        return body(statement);
    } catch (const CallError& error) {
        return SetErrorDetail(error.error, error.sqliteCode, error.message, statement);
    } catch (const win32::SqliteError& error) {
        return SetErrorDetail(E_FAIL, error.Code(), error.what(), statement);
    } catch (const std::bad_alloc&) {
        return SetErrorDetail(E_OUTOFMEMORY, 0, "out of memory", statement);
    } catch (...) {
        return SetErrorDetail(E_UNEXPECTED, 0, "unexpected failure in the database stand-in", statement);
    }
}

}  // namespace ado::detail
