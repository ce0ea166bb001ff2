// The two classes of the stand-in. Both are registered for both threading models and aggregate
// the free-threaded marshaler, so every apartment calls them directly; each serialises its own
// state with its object lock and the database's mutex (in that order).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ado/detail/Database.h"
#include "platform/ado/Ado.h"
#include "platform/com/AtlCom.h"

namespace ado::detail {

// How a recordset reaches the database of a connection of this module.
struct IAdoDatabaseSource : public IUnknown {
    // The open database, or null when the connection is closed.
    virtual std::shared_ptr<Database> OpenDatabase() = 0;
};
DEFINE_INTERFACE_IID(IAdoDatabaseSource, "ABB4F475-06FC-476F-837E-E06D62846305")

class ATL_NO_VTABLE CAdoConnection : public CComObjectRootEx<CComMultiThreadModel>,
                                     public CComCoClass<CAdoConnection, &CLSID_AdoConnection>,
                                     public IAdoConnection,
                                     public IAdoDatabaseSource {
public:
    DECLARE_REGISTRY(CAdoConnection, "TarvoDb.Connection.1", "TarvoDb.Connection", "Database Connection Class",
                     THREADFLAGS_BOTH)
    DECLARE_PROTECT_FINAL_CONSTRUCT()
    BEGIN_COM_MAP(CAdoConnection)
    COM_INTERFACE_ENTRY(IAdoConnection)
    COM_INTERFACE_ENTRY(IAdoDatabaseSource)
    COM_INTERFACE_ENTRY_AGGREGATE(IID_IMarshal, m_marshaler)
    END_COM_MAP()

    HRESULT FinalConstruct();
    void FinalRelease();

    HRESULT STDMETHODCALLTYPE Open(BSTR connectionString, BSTR userId, BSTR password, LONG options) override;
    HRESULT STDMETHODCALLTYPE Execute(BSTR commandText, LONG* recordsAffected, LONG options) override;
    HRESULT STDMETHODCALLTYPE Close() override;
    HRESULT STDMETHODCALLTYPE GetErrorDetail(LONG* sqliteCode, BSTR* message, BSTR* statement) override;

    std::shared_ptr<Database> OpenDatabase() override;

    IUnknown* m_marshaler = nullptr;

private:
    std::shared_ptr<Database> database_;  // null while closed; guarded by the object lock
};

class ATL_NO_VTABLE CAdoRecordset : public CComObjectRootEx<CComMultiThreadModel>,
                                    public CComCoClass<CAdoRecordset, &CLSID_AdoRecordset>,
                                    public IAdoRecordset {
public:
    DECLARE_REGISTRY(CAdoRecordset, "TarvoDb.Recordset.1", "TarvoDb.Recordset", "Database Recordset Class",
                     THREADFLAGS_BOTH)
    DECLARE_PROTECT_FINAL_CONSTRUCT()
    BEGIN_COM_MAP(CAdoRecordset)
    COM_INTERFACE_ENTRY(IAdoRecordset)
    COM_INTERFACE_ENTRY_AGGREGATE(IID_IMarshal, m_marshaler)
    END_COM_MAP()

    HRESULT FinalConstruct();
    void FinalRelease();

    HRESULT STDMETHODCALLTYPE Open(BSTR source, IAdoConnection* activeConnection, LONG cursorType, LONG lockType,
                                   LONG options) override;
    HRESULT STDMETHODCALLTYPE GetEOF(VARIANT_BOOL* eof) override;
    HRESULT STDMETHODCALLTYPE MoveNext() override;
    HRESULT STDMETHODCALLTYPE GetFieldInt32(BSTR name, LONG* value) override;
    HRESULT STDMETHODCALLTYPE GetFieldDouble(BSTR name, double* value) override;
    HRESULT STDMETHODCALLTYPE GetFieldText(BSTR name, BSTR* value) override;
    HRESULT STDMETHODCALLTYPE IsFieldNull(BSTR name, VARIANT_BOOL* isNull) override;
    HRESULT STDMETHODCALLTYPE Close() override;
    HRESULT STDMETHODCALLTYPE GetErrorDetail(LONG* sqliteCode, BSTR* message, BSTR* statement) override;

    IUnknown* m_marshaler = nullptr;

private:
    // The column of the current row with that name; throws CallError. Call with both locks held.
    int ColumnOf(BSTR name, std::string& statement);
    void CloseStatement();

    std::shared_ptr<Database> database_;  // null while closed
    std::unique_ptr<Statement> statement_;
    std::string source_;
    bool eof_ = true;
};

}  // namespace ado::detail
