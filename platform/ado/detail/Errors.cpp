/*
 * Keeps one failure record per thread, from the call that failed until a caller asks for it.
 * Guarded empties the record before a method body runs and refills it from whatever the body
 * throws. TakeErrorDetail moves the record out and leaves an empty one, so each failure is
 * reported once.
 */
#include "platform/ado/detail/Errors.h"

#include <optional>

#include "platform/win32/CodePage.h"

namespace ado::detail {
namespace {

struct ErrorDetail {
    bool held = false;
    int sqliteCode = 0;
    std::string message;
    std::string statement;
};

thread_local ErrorDetail t_detail;

BSTR NewBstr(const std::string& utf8)
{
    // An empty text becomes a null BSTR, which COM reads as an empty string.
    return utf8.empty() ? nullptr : com::BstrFromUtf8(utf8);
}

}  // namespace

void ClearErrorDetail()
{
    if (t_detail.held)
        t_detail = ErrorDetail{};
}

HRESULT SetErrorDetail(HRESULT error, int sqliteCode, std::string message, std::string statement)
{
    try {
        t_detail = ErrorDetail{true, sqliteCode, std::move(message), std::move(statement)};
    } catch (...) {
        // When storing the texts throws, the record still keeps the SQLite code and counts as
        // held.
        t_detail = ErrorDetail{true, sqliteCode, {}, {}};
    }
    return error;
}

HRESULT TakeErrorDetail(LONG* sqliteCode, BSTR* message, BSTR* statement)
{
    if (sqliteCode)
        *sqliteCode = 0;
    if (message)
        *message = nullptr;
    if (statement)
        *statement = nullptr;
    if (!t_detail.held)
        return S_FALSE;
    ErrorDetail detail = std::move(t_detail);
    t_detail = ErrorDetail{};
    if (sqliteCode)
        *sqliteCode = detail.sqliteCode;
    if (message)
        *message = NewBstr(detail.message);
    if (statement)
        *statement = NewBstr(detail.statement);
    return S_OK;
}

std::string ArgumentText(BSTR text)
{
    std::optional<std::string> utf8 = win32::Utf16ToUtf8Strict(com::BstrView(text));
    if (!utf8)
        throw CallError{E_INVALIDARG, "the text holds a character that is not valid UTF-16"};
    return std::move(*utf8);
}

}  // namespace ado::detail
