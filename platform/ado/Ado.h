// The database stand-in for ADO: a Connection class and a Recordset class over one SQLite file,
// registered in the component layer under ADO's class ids, so that code written against ADO
// creates them by CLSID and meets the same failures (a class that is not registered, a file
// that does not open). What it offers is what the framework uses: Open, Execute with the count
// of affected rows, and a forward-only, read-only recordset (end test, MoveNext, a field by
// name as a 32-bit integer, a double or a text, Close).
//
// The connection string has one form, "Provider=SQLite;Data Source=<path>;User ID=;Password=;":
// everything between "Data Source=" and the fixed tail ";User ID=;Password=;" is the path, taken
// literally (a ';' or '=' in it is part of the name), and nothing else of the string is parsed.
// The path is a Windows path of the platform layer (win32/Path.h); a missing file is created, a
// missing folder is not. A file without write access opens read-only. Each connection opens the
// file with SQLite's full mutex, foreign keys on and a busy time-out.
//
// Both classes aggregate the free-threaded marshaler: the Global Interface Table hands every
// apartment the same object, and its methods run on the calling thread. A connection serialises
// its calls. A failed call returns an HRESULT and leaves its detail (SQLite's extended result
// code, the message, the statement) for GetErrorDetail on the calling thread; the smart pointers
// of ado/AdoPtr.h turn that into a DbError (ado/DbError.h).
#pragma once

#include "platform/com/BStr.h"
#include "platform/com/Guid.h"
#include "platform/com/HResult.h"
#include "platform/com/Unknown.h"
#include "platform/com/Variant.h"

// ADO's class ids of the two classes.
DEFINE_GUID_TEXT(CLSID_AdoConnection, "00000514-0000-0010-8000-00AA006D2EA4");
DEFINE_GUID_TEXT(CLSID_AdoRecordset, "00000535-0000-0010-8000-00AA006D2EA4");

// ADO's values of the options the stand-in accepts.
inline constexpr LONG adOpenUnspecified = -1;
inline constexpr LONG adOpenForwardOnly = 0;
inline constexpr LONG adLockUnspecified = -1;
inline constexpr LONG adLockReadOnly = 1;
inline constexpr LONG adCmdUnspecified = -1;
inline constexpr LONG adCmdText = 1;
inline constexpr LONG adOptionUnspecified = -1;
inline constexpr LONG adConnectUnspecified = -1;

// ADO's error results that the stand-in returns; SQLite failures are E_FAIL with their detail.
#define adErrNoCurrentRecord TARVO_HRESULT(0x800A0BCD)      // a field read at the end of a recordset
#define adErrFeatureNotAvailable TARVO_HRESULT(0x800A0CB3)  // a cursor or lock type other than forward-only read-only
#define adErrItemNotFound TARVO_HRESULT(0x800A0CC1)         // no field of that name
#define adErrObjectClosed TARVO_HRESULT(0x800A0E78)         // the object is not open
#define adErrObjectOpen TARVO_HRESULT(0x800A0E79)           // the object is open already

struct IAdoConnection : public IUnknown {
    // Opens the file of the connection string; user and password must be empty (SQLite has no
    // logins), options are ignored. adErrObjectOpen, E_INVALIDARG for another form of string,
    // E_FAIL for a file that does not open or is not a database.
    virtual HRESULT STDMETHODCALLTYPE Open(BSTR connectionString, BSTR userId, BSTR password, LONG options) = 0;
    // Runs one SQL statement (a text of several is refused); rows it yields are dropped.
    // *recordsAffected (when not null) gets the rows inserted, changed or deleted.
    virtual HRESULT STDMETHODCALLTYPE Execute(BSTR commandText, /* [out] */ LONG* recordsAffected, LONG options) = 0;
    // Closes the file; recordsets still open keep reading until they are closed.
    virtual HRESULT STDMETHODCALLTYPE Close() = 0;
    // The detail of the calling thread's last failed call of the stand-in: S_OK with the detail,
    // S_FALSE (and zero, null, null) when there is none. The detail is handed out once.
    virtual HRESULT STDMETHODCALLTYPE GetErrorDetail(/* [out] */ LONG* sqliteCode, /* [out] */ BSTR* message,
                                                     /* [out] */ BSTR* statement) = 0;
};
DEFINE_INTERFACE_IID(IAdoConnection, "682BD9D7-26FF-4B6C-AA91-59146207BC7A")

struct IAdoRecordset : public IUnknown {
    // Runs the query on the open connection and stands on its first row. Only forward-only
    // read-only cursors (or unspecified) and SQL text: adErrFeatureNotAvailable otherwise, also
    // for a statement that would write.
    virtual HRESULT STDMETHODCALLTYPE Open(BSTR source, IAdoConnection* activeConnection, LONG cursorType,
                                           LONG lockType, LONG options) = 0;
    // VARIANT_TRUE once the rows are used up (at once for a query without rows).
    virtual HRESULT STDMETHODCALLTYPE GetEOF(/* [out] */ VARIANT_BOOL* eof) = 0;
    virtual HRESULT STDMETHODCALLTYPE MoveNext() = 0;
    // A field of the current row by its name (case-insensitive). adErrItemNotFound,
    // adErrNoCurrentRecord, DISP_E_TYPEMISMATCH for a null or another type (an integer field
    // read as double is fine), DISP_E_OVERFLOW for an integer outside 32 bits.
    virtual HRESULT STDMETHODCALLTYPE GetFieldInt32(BSTR name, /* [out] */ LONG* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetFieldDouble(BSTR name, /* [out] */ double* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetFieldText(BSTR name, /* [out] */ BSTR* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE IsFieldNull(BSTR name, /* [out] */ VARIANT_BOOL* isNull) = 0;
    virtual HRESULT STDMETHODCALLTYPE Close() = 0;
    // As IAdoConnection::GetErrorDetail.
    virtual HRESULT STDMETHODCALLTYPE GetErrorDetail(/* [out] */ LONG* sqliteCode, /* [out] */ BSTR* message,
                                                     /* [out] */ BSTR* statement) = 0;
};
DEFINE_INTERFACE_IID(IAdoRecordset, "25598ECB-93EE-42B1-80A1-851D2A26E86B")
