// The info-management database connection: its connection string, and one connection per
// process held in the Global Interface Table like a service.
#include <mutex>
#include <optional>

#include "Includes/OmbraException.h"
#include "Includes/InfoMgmt.h"
#include "platform/com/AtlBase.h"
#include "Basic/APP/OmbraGlobals/detail/Schema.h"
#include "Basic/APP/OmbraGlobals/detail/ServiceSlot.h"
#include "platform/win32/CodePage.h"

namespace {

using ombraglobals::detail::ServiceSlot;

// The Jet template with the stand-in's provider: "##" becomes the database file's path.
constexpr const char* kConnectionTemplate = "Provider=SQLite;Data Source=##;User ID=;Password=;";
constexpr const char* kDatabaseFile = "InfoMgmtBE.sqlite";
constexpr DWORD kCreateContext = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER;

ServiceSlot g_connection;
std::mutex g_opening;  // the first DllGetDBConnection calls open one connection between them

// The registered connection into `connection`; false when none is registered.
bool FetchRegistered(IGlobalInterfaceTable* table, _ConnectionPtr& connection)
{
    DWORD cookie = 0;
    if (!g_connection.Registered(cookie))
        return false;
    connection.Release();
    // A failed fetch is reported: the caller must not go on with an empty connection as if it
    // had one.
    ThrowIfFailedChecked(table->GetInterfaceFromGlobal(cookie, IID_IAdoConnection, reinterpret_cast<void**>(&connection)),
                         nullptr);
    return true;
}

}  // namespace

CString DllGetDBConnectionString()
{
    CComPtr<IGeneralSettings> settings;
    DllGetOmbraRegistry(&settings);
    if (!settings)
        return CString();
    CComBSTR directory;
    ThrowIfFailed(settings->GetInfoMgmtDataDir(&directory), settings);
    // The directory is a path: a character that does not convert is refused, never replaced.
    std::optional<std::string> utf8 = win32::Utf16ToUtf8Strict(com::BstrView(directory));
    if (!utf8)
        throw new COmbraException(COREIO_E_CONVERSION, StripSourcePath(__FILE__), __LINE__);
    CString path(utf8->c_str(), static_cast<int>(utf8->size()));
    AppendToPath(path, kDatabaseFile);
    CString text(kConnectionTemplate);
    int at = text.Find("##");
    return text.Left(at) + path + text.Mid(at + 2);
}

void DllSetDBConnection(_ConnectionPtr connection)
{
    g_connection.Set(connection, IID_IAdoConnection, "DBConnection");
}

void DllGetDBConnection(_ConnectionPtr& connection)
{
    CComPtr<IGlobalInterfaceTable> table;
    GetGIT(&table);
    if (FetchRegistered(table, connection))
        return;
    // The string comes first, outside the lock: the settings store may live in the apartment of
    // another caller that waits for the lock, and could not answer then.
    CString connectionString = DllGetDBConnectionString();
    std::lock_guard<std::mutex> lock(g_opening);
    if (FetchRegistered(table, connection))
        return;  // another caller opened it meanwhile
    connection.Release();
    _ConnectionPtr opened;
    ThrowIfFailedNoItf(opened.CreateInstance(CLSID_AdoConnection, kCreateContext));
    opened.Open(static_cast<const char*>(connectionString), "", "", adConnectUnspecified);
    // The connection is registered only after its schema work succeeded: a failed upgrade leaves
    // nothing behind that later calls would hand out without trying again.
    ombraglobals::detail::CreateOrUpgradeSchema(opened);
    g_connection.Set(opened, IID_IAdoConnection, "DBConnection");
    connection = opened;
}

void DllReleaseDBConnection()
{
    g_connection.Release();
}
