// The locator's hot paths, each beside its yardstick in the same run: a service fetch against a
// virtual AddRef and Release pair, DllLogMsg against the bare logger fetch (and the BSTRs it
// makes), the first and later DllGetDBConnection against opening the file and one SELECT with
// SQLite directly, and a fetch from another apartment (reported only).
//
// The first connection: DllGetDBConnection with no connection registered creates the connection
// and recordset classes (their registrations are read from the registry), opens the file (path
// resolution, the checks that it is a database, the pragmas), reads the schema version with one
// SELECT and registers the connection; DllReleaseDBConnection closes it. The yardstick does what
// any caller must do at the least for the same answer: open the same file with SQLite, prepare
// and step the same SELECT (which reads the schema), close. Both pay the file open, the schema
// parse and the locks, so what is left between them is the stand-in's own work.
// BM_FirstDBConnectionVsOpenSelectClose runs the two interleaved (bench/Interleaved.h) on the
// thread's own time (neither waits: no other process holds the file's locks), so that load on
// the shared machine falls on neither; its "ratio" counter is the figure. The service fetch is
// taken the same way against its yardstick in BM_ServiceFetchVsAddRefRelease. The separate
// benchmarks are kept for their absolute times.
#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <memory>
#include <thread>

#include "bench/Interleaved.h"
#include "testing/fwhost/FwSettingsStore.h"
#include "testing/fwhost/FakeTextManager.h"
#include "Includes/InfoMgmt.h"
#include "LocatorTestFakes.h"
#include "testing/TestHome.h"
#include "platform/ado/AdoTesting.h"
#include "platform/com/Apartment.h"
#include "platform/win32/File.h"
#include "platform/win32/Handle.h"
#include "platform/win32/Messages.h"
#include "platform/win32/Path.h"
#include "platform/win32/Sync.h"
#include "platform/win32/Thread.h"

namespace {

class NoOpLogger : public CComObjectRootEx<CComSingleThreadModel>, public ILoggerNotImpl {
public:
    BEGIN_COM_MAP(NoOpLogger)
    COM_INTERFACE_ENTRY(ILogger)
    END_COM_MAP()
    HRESULT STDMETHODCALLTYPE LogMsg(int, BSTR, int, BSTR) override { return S_OK; }
    virtual ~NoOpLogger() = default;
};

class ObserverService : public CComObjectRootEx<CComSingleThreadModel>, public IObserverNotImpl {
public:
    BEGIN_COM_MAP(ObserverService)
    COM_INTERFACE_ENTRY(IObserver)
    END_COM_MAP()
    virtual ~ObserverService() = default;
};

template <class T>
CComPtr<T> Make()
{
    CComObject<T>* made = nullptr;
    CComObject<T>::CreateInstance(&made);
    return CComPtr<T>(made);
}

// One data root and one apartment on the benchmark thread for the whole run.
struct Host {
    Host()
    {
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        AdoRegisterStandIn();
        CreateDirectory("C:\\Data", nullptr);
        settings = std::make_unique<FwSettingsStore>();
        settings->SetInfoMgmtDataDir("C:\\Data");
        DllSetOmbraRegistry(settings->settings);
        observer = Make<ObserverService>();
        DllSetObserver(observer);
        _ConnectionPtr connection;
        DllGetDBConnection(connection);  // the file at the current schema
        DllReleaseDBConnection();
    }
    testing_support::TestHome home;
    std::unique_ptr<FwSettingsStore> settings;  // the real store
    CComPtr<ObserverService> observer;
};

Host& TheHost()
{
    static Host* host = new Host;
    return *host;
}

void BM_ServiceFetch(benchmark::State& state)
{
    TheHost();
    for (auto _ : state) {
        IObserver* observer = nullptr;
        DllGetObserver(&observer);
        observer->Release();
    }
}
BENCHMARK(BM_ServiceFetch);

void BM_Yardstick_VirtualAddRefRelease(benchmark::State& state)
{
    IObserver* observer = TheHost().observer;
    for (auto _ : state) {
        benchmark::DoNotOptimize(observer);
        observer->AddRef();
        observer->Release();
    }
}
BENCHMARK(BM_Yardstick_VirtualAddRefRelease);

void BM_ServiceFetchVsAddRefRelease(benchmark::State& state)
{
    IObserver* held = TheHost().observer;
    bench::RunInterleaved<bench::ThreadClock>(
        state, 16384,
        [] {
            IObserver* observer = nullptr;
            DllGetObserver(&observer);
            observer->Release();
        },
        [&] {
            benchmark::DoNotOptimize(held);
            held->AddRef();
            held->Release();
        });
}
BENCHMARK(BM_ServiceFetchVsAddRefRelease)->UseManualTime();

void BM_LogWithoutLogger(benchmark::State& state)
{
    TheHost();
    DllReleaseLogger();
    for (auto _ : state)
        DllLogMsg(4096, "/src/Basic/APP/coreio/Archiver.cpp", 812, "Error: x");
}
BENCHMARK(BM_LogWithoutLogger);

void BM_Yardstick_LoggerFetch(benchmark::State& state)
{
    TheHost();
    DllReleaseLogger();
    for (auto _ : state) {
        ILogger* logger = nullptr;
        DllGetLogger(&logger);
        benchmark::DoNotOptimize(logger);
    }
}
BENCHMARK(BM_Yardstick_LoggerFetch);

void BM_LogToNoOpLogger(benchmark::State& state)
{
    TheHost();
    CComPtr<NoOpLogger> logger = Make<NoOpLogger>();
    DllSetLogger(logger);
    for (auto _ : state)
        DllLogMsg(4096, "/src/Basic/APP/coreio/Archiver.cpp", 812, "Error: x");
    DllReleaseLogger();
}
BENCHMARK(BM_LogToNoOpLogger);

// The yardstick of the line above: the fetch plus two BSTRs of the same texts.
void BM_Yardstick_LoggerFetchAndTwoBstrs(benchmark::State& state)
{
    TheHost();
    CComPtr<NoOpLogger> logger = Make<NoOpLogger>();
    DllSetLogger(logger);
    for (auto _ : state) {
        ILogger* fetched = nullptr;
        DllGetLogger(&fetched);
        BSTR file = SysAllocString(u"/src/Basic/APP/coreio/Archiver.cpp");
        BSTR text = SysAllocString(u"Error: x");
        benchmark::DoNotOptimize(file);
        benchmark::DoNotOptimize(text);
        SysFreeString(text);
        SysFreeString(file);
        fetched->Release();
    }
    DllReleaseLogger();
}
BENCHMARK(BM_Yardstick_LoggerFetchAndTwoBstrs);

void BM_FirstDBConnection(benchmark::State& state)
{
    TheHost();
    for (auto _ : state) {
        _ConnectionPtr connection;
        DllGetDBConnection(connection);
        DllReleaseDBConnection();
    }
}
BENCHMARK(BM_FirstDBConnection);

void BM_Yardstick_SqliteOpenSelectClose(benchmark::State& state)
{
    TheHost();
    std::string file = win32::ToHostPath("C:\\Data\\InfoMgmtBE.sqlite").path.string();
    for (auto _ : state) {
        sqlite3* db = nullptr;
        sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX, nullptr);
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(db, "SELECT * FROM versions ORDER BY version_id DESC", -1, &statement, nullptr);
        benchmark::DoNotOptimize(sqlite3_step(statement));
        sqlite3_finalize(statement);
        sqlite3_close(db);
    }
}
BENCHMARK(BM_Yardstick_SqliteOpenSelectClose);

void BM_FirstDBConnectionVsOpenSelectClose(benchmark::State& state)
{
    TheHost();
    std::string file = win32::ToHostPath("C:\\Data\\InfoMgmtBE.sqlite").path.string();
    bench::RunInterleaved<bench::ThreadClock>(
        state, 8,
        [] {
            _ConnectionPtr connection;
            DllGetDBConnection(connection);
            DllReleaseDBConnection();
        },
        [&] {
            sqlite3* db = nullptr;
            sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX, nullptr);
            sqlite3_stmt* statement = nullptr;
            sqlite3_prepare_v2(db, "SELECT * FROM versions ORDER BY version_id DESC", -1, &statement, nullptr);
            benchmark::DoNotOptimize(sqlite3_step(statement));
            sqlite3_finalize(statement);
            sqlite3_close(db);
        });
}
BENCHMARK(BM_FirstDBConnectionVsOpenSelectClose)->UseManualTime();

void BM_LaterDBConnection(benchmark::State& state)
{
    TheHost();
    _ConnectionPtr held;
    DllGetDBConnection(held);
    for (auto _ : state) {
        _ConnectionPtr connection;
        DllGetDBConnection(connection);
    }
    DllReleaseDBConnection();
}
BENCHMARK(BM_LaterDBConnection);

// Reported, not compared: a service registered on another apartment's thread, fetched here.
void BM_CrossApartmentFetch(benchmark::State& state)
{
    TheHost();
    HRESULT entered = E_FAIL;
    CComPtr<FakeTextManager> texts;
    std::unique_ptr<std::thread> home;
    // The home apartment registers the service and pumps its messages until told to stop.
    DWORD homeThread = 0;
    HANDLE ready = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    home = std::make_unique<std::thread>([&] {
        entered = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        texts = FakeTextManager::Make();
        DllSetTextHub(texts);
        homeThread = GetCurrentThreadId();
        MSG message;
        PeekMessage(&message, nullptr, 0, 0, PM_NOREMOVE);
        SetEvent(ready);
        while (GetMessage(&message, nullptr, 0, 0) > 0)
            DispatchMessage(&message);
        DllReleaseTextHub();
        texts.Release();
        if (SUCCEEDED(entered))
            CoUninitialize();
    });
    WaitForSingleObject(ready, INFINITE);
    for (auto _ : state) {
        ITextManager* hub = nullptr;
        DllGetTextHub(&hub);
        if (hub)
            hub->Release();
    }
    PostThreadMessage(homeThread, WM_QUIT, 0, 0);
    home->join();
    CloseHandle(ready);
}
BENCHMARK(BM_CrossApartmentFetch);

}  // namespace
