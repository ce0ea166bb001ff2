// The smart pointers of the database stand-in, named as ADO's: _ConnectionPtr and
// _RecordsetPtr hold one reference, create their object by CLSID (returning the HRESULT), and
// throw ado::DbError for every other failed call, with the detail the object left behind.
// Texts are UTF-8; a text that is not valid UTF-8 is refused (E_INVALIDARG), never altered, since
// statements and paths pass through. Like the interface pointer it holds, a smart pointer is used
// by one thread at a time. Header-only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/ado/Ado.h"
#include "platform/ado/DbError.h"
#include "platform/com/Activation.h"
#include "platform/com/AtlBase.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/Format.h"

namespace ado::detail {

// The class context ADO objects are created with: in-process server, handler or local server.
inline constexpr DWORD kCreateContext = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER;

inline CComBSTR ToBstr(std::string_view utf8)
{
    std::optional<std::u16string> wide = win32::Utf8ToUtf16Strict(utf8);
    if (!wide)
        throw DbError(E_INVALIDARG, 0, "the text is not valid UTF-8", "");
    CComBSTR text(*wide);
    if (!text && !wide->empty())
        throw DbError(E_OUTOFMEMORY, 0, "out of memory", "");
    return text;
}

// Throws the DbError of a failed call, with the detail the object left for this thread.
template <class I>
[[noreturn]] void ThrowDbError(HRESULT hr, I* object)
{
    LONG code = 0;
    CComBSTR message;
    CComBSTR statement;
    if (object)
        object->GetErrorDetail(&code, &message, &statement);
    std::string text = com::BstrToUtf8(message);
    if (text.empty())
        text = win32::Format("the database call failed (0x%08X)", static_cast<unsigned>(hr));
    throw DbError(hr, code, text, com::BstrToUtf8(statement));
}

template <class I>
void Check(HRESULT hr, I* object)
{
    if (FAILED(hr))
        ThrowDbError(hr, object);
}

template <class I>
I* Required(I* object)
{
    if (!object)
        throw DbError(E_POINTER, 0, "the database object is not created", "");
    return object;
}

}  // namespace ado::detail

class _ConnectionPtr : public CComPtr<IAdoConnection> {
public:
    _ConnectionPtr() noexcept = default;
    _ConnectionPtr(IAdoConnection* connection) noexcept : CComPtr<IAdoConnection>(connection) {}
    _ConnectionPtr(const _ConnectionPtr&) noexcept = default;
    _ConnectionPtr(_ConnectionPtr&&) noexcept = default;
    _ConnectionPtr& operator=(const _ConnectionPtr&) = default;
    _ConnectionPtr& operator=(_ConnectionPtr&&) noexcept = default;
    _ConnectionPtr& operator=(IAdoConnection* connection)
    {
        CComPtr<IAdoConnection>::operator=(connection);
        return *this;
    }

    // Replaces what the pointer holds by a new connection object. The HRESULT of the creation.
    HRESULT CreateInstance(REFCLSID clsid = CLSID_AdoConnection, DWORD context = ado::detail::kCreateContext)
    {
        Release();
        return ::CoCreateInstance(clsid, nullptr, context, IID_IAdoConnection, reinterpret_cast<void**>(&p));
    }

    void Open(std::string_view connectionString, std::string_view userId = {}, std::string_view password = {},
              LONG options = adConnectUnspecified)
    {
        IAdoConnection* connection = ado::detail::Required(p);
        CComBSTR text = ado::detail::ToBstr(connectionString);
        CComBSTR user = ado::detail::ToBstr(userId);
        CComBSTR secret = ado::detail::ToBstr(password);
        ado::detail::Check(connection->Open(text, user, secret, options), connection);
    }

    // Runs one statement; *recordsAffected (when given) gets the rows it inserted, changed or deleted.
    void Execute(std::string_view sql, LONG* recordsAffected = nullptr, LONG options = 0)
    {
        IAdoConnection* connection = ado::detail::Required(p);
        CComBSTR text = ado::detail::ToBstr(sql);
        ado::detail::Check(connection->Execute(text, recordsAffected, options), connection);
    }

    void Close()
    {
        IAdoConnection* connection = ado::detail::Required(p);
        ado::detail::Check(connection->Close(), connection);
    }
};

class _RecordsetPtr : public CComPtr<IAdoRecordset> {
public:
    _RecordsetPtr() noexcept = default;
    _RecordsetPtr(IAdoRecordset* recordset) noexcept : CComPtr<IAdoRecordset>(recordset) {}
    _RecordsetPtr(const _RecordsetPtr&) noexcept = default;
    _RecordsetPtr(_RecordsetPtr&&) noexcept = default;
    _RecordsetPtr& operator=(const _RecordsetPtr&) = default;
    _RecordsetPtr& operator=(_RecordsetPtr&&) noexcept = default;

    HRESULT CreateInstance(REFCLSID clsid = CLSID_AdoRecordset, DWORD context = ado::detail::kCreateContext)
    {
        Release();
        return ::CoCreateInstance(clsid, nullptr, context, IID_IAdoRecordset, reinterpret_cast<void**>(&p));
    }

    void Open(std::string_view source, IAdoConnection* activeConnection, LONG cursorType = adOpenForwardOnly,
              LONG lockType = adLockReadOnly, LONG options = adCmdText)
    {
        IAdoRecordset* recordset = ado::detail::Required(p);
        CComBSTR text = ado::detail::ToBstr(source);
        ado::detail::Check(recordset->Open(text, activeConnection, cursorType, lockType, options), recordset);
    }

    bool IsEOF()
    {
        IAdoRecordset* recordset = ado::detail::Required(p);
        VARIANT_BOOL eof = VARIANT_TRUE;
        ado::detail::Check(recordset->GetEOF(&eof), recordset);
        return eof != VARIANT_FALSE;
    }

    void MoveNext()
    {
        IAdoRecordset* recordset = ado::detail::Required(p);
        ado::detail::Check(recordset->MoveNext(), recordset);
    }

    int32_t GetInt32(std::string_view field)
    {
        IAdoRecordset* recordset = ado::detail::Required(p);
        LONG value = 0;
        ado::detail::Check(recordset->GetFieldInt32(ado::detail::ToBstr(field), &value), recordset);
        return value;
    }

    double GetDouble(std::string_view field)
    {
        IAdoRecordset* recordset = ado::detail::Required(p);
        double value = 0;
        ado::detail::Check(recordset->GetFieldDouble(ado::detail::ToBstr(field), &value), recordset);
        return value;
    }

    std::string GetText(std::string_view field)
    {
        IAdoRecordset* recordset = ado::detail::Required(p);
        CComBSTR value;
        ado::detail::Check(recordset->GetFieldText(ado::detail::ToBstr(field), &value), recordset);
        return com::BstrToUtf8(value);
    }

    bool IsNull(std::string_view field)
    {
        IAdoRecordset* recordset = ado::detail::Required(p);
        VARIANT_BOOL isNull = VARIANT_FALSE;
        ado::detail::Check(recordset->IsFieldNull(ado::detail::ToBstr(field), &isNull), recordset);
        return isNull != VARIANT_FALSE;
    }

    void Close()
    {
        IAdoRecordset* recordset = ado::detail::Required(p);
        ado::detail::Check(recordset->Close(), recordset);
    }
};
