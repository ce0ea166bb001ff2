// The service table, fetching across apartments, logging, the loan of coordinate pairs and the
// database's connection string.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "testing/fwhost/FailingCoordPool.h"
#include "platform/com/Activation.h"
#include "testing/fwhost/FakeGeneralSettings.h"
#include "testing/fwhost/FwSettingsStore.h"
#include "testing/fwhost/FakeLogger.h"
#include "testing/fwhost/FakeTextManager.h"
#include "FwHostFakes.h"
#include "Includes/InfoMgmt.h"
#include "testing/fwhost/LiveObjects.h"
#include "LocatorTestFakes.h"
#include "OmbraServiceFakes.h"
#include "Basic/APP/OmbraGlobals/tests/OmbraTestSupport.h"
#include "testing/com/StaThread.h"

namespace {

// A service object that answers its interface and nothing else.
template <class I, class Base>
class TestService : public CComObjectRootEx<CComSingleThreadModel>, public Base {
public:
    // The map answers I, with IUnknown coming from the same entry, which is all that a
    // registration and a fetch in these tests ask of the object.
    BEGIN_COM_MAP(TestService)
    COM_INTERFACE_ENTRY(I)
    END_COM_MAP()
    virtual ~TestService() = default;

private:
    // Counts towards FwLiveObjects() while the object exists, so a reference the table fails to
    // give back shows up in TearDown.
    FwLiveObject live_;
};

// An object of the service's interface that does not answer it, so that the table refuses to
// register it.
template <class I, class Base>
class RefusedService : public Base {
public:
    // Even the interface I, from which the object derives, is answered with E_NOINTERFACE. The
    // static type satisfies the setter's signature, and the refusal shows only at run time.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        *object = nullptr;
        // The out pointer is already null here, as COM requires of a failed QueryInterface.
        if (iid != IID_IUnknown)
            return E_NOINTERFACE;
        AddRef();
        *object = static_cast<IUnknown*>(this);
        return S_OK;
    }
    // The count starts at 0, so the first CComPtr to hold the object brings it to 1. The plain
    // increment is not atomic, so the object must stay on one thread.
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        // The new count is kept in a local because references_ no longer exists after delete this.
        ULONG left = --references_;
        if (left == 0)
            delete this;
        return left;
    }
    virtual ~RefusedService() = default;

private:
    ULONG references_ = 0;
    FwLiveObject live_;
};

// One row of the service table, called through the exported functions.
struct ServiceCase {
    std::string name;
    CComPtr<IUnknown> (*make)();
    CComPtr<IUnknown> (*makeRefused)();
    // The pointer must come from make or makeRefused of the same row: the setter casts it back
    // down to that row's interface, and a static_cast checks nothing.
    void (*set)(IUnknown* p);
    IUnknown* (*get)();  // the fetched pointer with its reference, as IUnknown
    void (*release)();
};

// Builds one row from a service name and its interface. The lambdas capture nothing, so they
// convert to the plain function pointers of ServiceCase. CreateInstance returns an object with no
// references, and the CComPtr takes the first. The getter starts from the address 0x1 instead of
// null, so a DllGet function that leaves its out parameter untouched cannot pass for one that
// reports an empty service.
#define OMBRA_SERVICE_CASE(name, I)                                                        \
    ServiceCase{#name,                                                                     \
                [] {                                                                       \
                    CComObject<TestService<I, I##NotImpl>>* made = nullptr;               \
                    CComObject<TestService<I, I##NotImpl>>::CreateInstance(&made);        \
                    return CComPtr<IUnknown>(static_cast<I*>(made));                       \
                },                                                                         \
                [] { return CComPtr<IUnknown>(static_cast<I*>(new RefusedService<I, I##NotImpl>)); }, \
                [](IUnknown* p) { DllSet##name(static_cast<I*>(p)); },                     \
                []() -> IUnknown* {                                                        \
                    I* got = reinterpret_cast<I*>(0x1);                                    \
                    DllGet##name(&got);                                                    \
                    return got;                                                            \
                },                                                                         \
                &DllRelease##name},

// The service list applies the macro to each of its entries, so a service added there is tested
// without a change to the tests' loops.
const ServiceCase kServices[] = {OMBRA_SERVICES(OMBRA_SERVICE_CASE)};

// The fetched pointer, released; compared by address.
IUnknown* Fetched(const ServiceCase& service)
{
    // The reference is dropped before the return, so the result serves for comparing addresses and
    // must not be called through.
    IUnknown* got = service.get();
    if (got)
        got->Release();
    return got;
}

// The apartment is a member, so it outlives the test body and TearDown: the releases and the final
// count still run inside it.
class ServicesTest : public testing::Test {
protected:
    void TearDown() override
    {
        // Releases whatever a test left registered, also after an assertion ended it early.
        // Releasing an empty service is allowed, so no check is needed first.
        for (const ServiceCase& service : kServices)
            service.release();
        DllReleaseDBConnection();
        // Locals of the test body are gone by now, so an object still counted is held by a
        // reference that was not given back.
        EXPECT_EQ(FwLiveObjects(), 0);
    }

    ombratest::Apartment apartment_;
};

TEST_F(ServicesTest, EveryServiceRegistersReplacesAndReleases)
{
    // Pins the length of the table: a row lost from the list fails here instead of going untested.
    ASSERT_EQ(std::size(kServices), 19u);
    for (const ServiceCase& service : kServices) {
        SCOPED_TRACE(service.name);
        EXPECT_EQ(Fetched(service), nullptr);  // before any registration: null, no error
        // Two objects per service, since the address is what tells a replacement from a
        // registration that was ignored.
        CComPtr<IUnknown> p = service.make();
        CComPtr<IUnknown> q = service.make();
        service.set(p);
        EXPECT_EQ(Fetched(service), p.p);
        service.set(q);
        EXPECT_EQ(Fetched(service), q.p);
        // Registering null is not a release: q stays registered until the release function is
        // called.
        service.set(nullptr);
        EXPECT_EQ(Fetched(service), q.p);
        service.release();
        EXPECT_EQ(Fetched(service), nullptr);
        // A second release finds the service empty and changes nothing.
        service.release();
        EXPECT_EQ(Fetched(service), nullptr);
    }
}

TEST_F(ServicesTest, RefusedRegistrationKeepsTheServiceAndLogsOneLine)
{
    for (const ServiceCase& service : kServices) {
        SCOPED_TRACE(service.name);
        // A new logger for each row, so the single line expected below can come from this row's
        // refusal alone.
        CComPtr<FakeLogger> logger = FakeLogger::Make();
        // The logger's own row logs its refusal to the logger that stays.
        CComPtr<IUnknown> p = service.name == "Logger" ? CComPtr<IUnknown>(static_cast<ILogger*>(logger.p)) : service.make();
        if (service.name != "Logger")
            DllSetLogger(logger);
        service.set(p);
        // The refused object lives in a temporary that ends with this statement, so nothing but
        // the table could keep it alive afterwards.
        service.set(service.makeRefused());
        EXPECT_EQ(Fetched(service), p.p);
        ASSERT_EQ(logger->Lines().size(), 1u);
        EXPECT_EQ(logger->Lines()[0].level, 4096);
        // A search from the end limited to position 0 finds the prefix at the very start or not at
        // all.
        EXPECT_EQ(logger->Lines()[0].text.rfind("Error: ", 0), 0u) << logger->Lines()[0].text;
        EXPECT_NE(logger->Lines()[0].text.find(service.name), std::string::npos);
        service.release();
        // In the logger's own row this is the second release, which does no harm.
        DllReleaseLogger();
    }
}

TEST_F(ServicesTest, ServiceFetchedInAnotherApartmentRunsInItsOwn)
{
    testing_support::StaThread home;
    testing_support::StaThread other;
    CComPtr<FakeTextManager> texts;
    // Creation and registration both happen on the home thread, which makes its apartment the one
    // the object belongs to.
    home.Run([&] {
        texts = FakeTextManager::Make();
        DllSetTextHub(texts);
    });
    // The other thread gets a proxy, and its GetString call is carried over to home. The text
    // comes back by value, so no interface pointer leaves the thread that fetched it.
    std::string text = other.Run([] {
        CComPtr<ITextManager> hub;
        DllGetTextHub(&hub);
        CComBSTR string;
        if (!hub || FAILED(hub->GetString(14, &string)))
            return std::string("(no text)");
        return com::BstrToUtf8(string);
    });
    EXPECT_EQ(text, "Ground");
    // The fake notes the thread of each call: a single entry with home's id shows that the call
    // did not run on the fetching thread.
    EXPECT_EQ(texts->threads, std::vector<DWORD>{home.ThreadId()});
    // The last references are given up in the apartment that owns the object, before the count
    // below is taken.
    home.Run([&] {
        DllReleaseTextHub();
        texts.Release();
    });
    EXPECT_EQ(FwLiveObjects(), 0);  // the proxy released on the other thread left nothing behind
}

TEST_F(ServicesTest, LogLinesReachTheLoggerUnchanged)
{
    CComPtr<FakeLogger> logger = FakeLogger::Make();
    DllSetLogger(logger);
    const char* path = "/src/Basic/APP/coreio/Archiver.cpp";
    DllLogMsg(4096, path, 812, "Error: x");
    // The wide overload has to deliver the same UTF-8 text as the narrow literal in the expected
    // table, umlaut and sharp s included.
    DllLogMsg(4096, path, 813, u"Fehler: Größe");
    // Null file names and texts reach the logger as empty strings. The casts choose the overload,
    // which a bare nullptr would leave ambiguous.
    DllLogMsg(7, nullptr, -1, static_cast<const char*>(nullptr));
    DllLogMsg(7, nullptr, -1, static_cast<const WCHAR*>(nullptr));
    ASSERT_EQ(logger->Lines().size(), 4u);
    struct Expected {
        int level;
        const char* file;
        int line;
        const char* text;
    };
    const Expected expected[] = {
        {4096, path, 812, "Error: x"}, {4096, path, 813, "Fehler: Größe"}, {7, "", -1, ""}, {7, "", -1, ""}};
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(logger->Lines()[i].level, expected[i].level) << i;
        EXPECT_EQ(logger->Lines()[i].file, expected[i].file) << i;
        EXPECT_EQ(logger->Lines()[i].line, expected[i].line) << i;
        EXPECT_EQ(logger->Lines()[i].text, expected[i].text) << i;
    }
    DllReleaseLogger();
    DllLogMsg(4096, path, 814, "Error: dropped");
    DllLogMsg(4096, path, 815, u"Fehler: verworfen");
    // A thread outside any apartment cannot fetch the logger: its line is dropped too.
    DllSetLogger(logger);
    // The logger is registered again at this point, so the missing apartment is the one reason
    // left for the line to be lost.
    std::thread([path] { DllLogMsg(4096, path, 816, "Error: no apartment"); }).join();
    // Still four lines: neither the two sent without a logger nor the one from the bare thread
    // arrived.
    EXPECT_EQ(logger->Lines().size(), 4u);
    DllReleaseLogger();
}

TEST_F(ServicesTest, CoordPairsAreLentFromThePool)
{
    // The pool's pairs forward to real pairs of the coordinate module.
    ASSERT_EQ(com::RegisterServerModule(TARVO_COORDUNIT_SERVER), S_OK) << com::ModuleLoadErrorText();
    CComPtr<FailingCoordPool> pool = FailingCoordPool::Make();
    DllSetCoordPool(pool);
    // Keeping the pairs in the vector keeps them on loan; a pair released inside the loop could be
    // lent again and the indexes would not advance.
    std::vector<CComPtr<ICoordPair>> held(10);
    for (size_t i = 0; i < held.size(); ++i) {
        DllGetCoordPair(&held[i], __FILE__, __LINE__);
        EXPECT_EQ(held[i].p, static_cast<ICoordPair*>(pool->PairAt(i)));
    }
    CComPtr<ICoordPair> eleventh;
    DllGetCoordPair(&eleventh, __FILE__, __LINE__);
    // With pairs 0 to 9 on loan, the eleventh request leaves the pool at 20 pairs and gets index
    // 10.
    EXPECT_EQ(pool->Size(), 20u);
    EXPECT_EQ(eleventh.p, static_cast<ICoordPair*>(pool->PairAt(10)));

    // Frees index 3 while its neighbours stay on loan, so the next request shows that a returned
    // pair is used before an untouched one.
    held[3].Release();
    CComPtr<ICoordPair> withRes;
    DllGetCoordPairSetRes(&withRes, __FILE__, __LINE__, 10.0, 5.0);
    EXPECT_EQ(withRes.p, static_cast<ICoordPair*>(pool->PairAt(3)));
    double resX = 0, resY = 0;
    ASSERT_EQ(withRes->GetRes(&resX, &resY), S_OK);
    EXPECT_EQ(resX, 10.0);
    EXPECT_EQ(resY, 5.0);
    // Gives pair 3 back, so the failing request below has it to borrow.
    withRes.Release();

    // A failing SetRes throws the pair's own record, and the pair goes back to the pool.
    pool->FailSetRes(4100);
    ICoordPair* failed = nullptr;
    EXPECT_EQ(ombratest::ErrorOf([&] { DllGetCoordPairSetRes(&failed, __FILE__, __LINE__, 1.0, 1.0); }), 4100);
    EXPECT_EQ(failed, nullptr);
    pool->FailSetRes(0);
    // Getting pair 3 again proves that the failed request returned it; had it stayed on loan,
    // another index would come.
    CComPtr<ICoordPair> again;
    DllGetCoordPair(&again, __FILE__, __LINE__);
    EXPECT_EQ(again.p, static_cast<ICoordPair*>(pool->PairAt(3)));

    // A null out pointer lends nothing.
    EXPECT_EQ(ombratest::ErrorOf([] { DllGetCoordPair(nullptr, __FILE__, __LINE__); }), 0);
    EXPECT_EQ(ombratest::ErrorOf([] { DllGetCoordPairSetRes(nullptr, __FILE__, __LINE__, 2.0, 2.0); }), 0);
    EXPECT_EQ(pool->Size(), 20u);

    // Without a pool the loan fails with the null-pointer error.
    DllReleaseCoordPool();
    ICoordPair* none = nullptr;
    EXPECT_EQ(ombratest::ErrorOf([&] { DllGetCoordPair(&none, __FILE__, __LINE__); }), 7);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(ombratest::ErrorOf([&] { DllGetCoordPairSetRes(&none, __FILE__, __LINE__, 1.0, 1.0); }), 7);
    EXPECT_EQ(none, nullptr);
    held.clear();
    eleventh.Release();
    again.Release();
    pool.Release();
}

TEST_F(ServicesTest, ConnectionStringJoinsTheInfoManagementDirectory)
{
    // A missing settings store gives an empty string and no error, unlike a store that fails,
    // which is tested last.
    EXPECT_EQ(std::string(DllGetDBConnectionString()), "");  // no settings store
    FwSettingsStore store;
    ASSERT_EQ(store.created, S_OK);
    DllSetOmbraRegistry(store.settings);
    struct Case {
        const char* directory;
        const char* expected;
    };
    // A directory with or without a closing backslash gives the same path, and an empty one gives
    // the bare file name. The last row shows that semicolons and number signs in the directory are
    // copied as they stand.
    const Case cases[] = {
        {"C:\\Data", "Provider=SQLite;Data Source=C:\\Data\\InfoMgmtBE.sqlite;User ID=;Password=;"},
        {"C:\\Data\\", "Provider=SQLite;Data Source=C:\\Data\\InfoMgmtBE.sqlite;User ID=;Password=;"},
        {"", "Provider=SQLite;Data Source=InfoMgmtBE.sqlite;User ID=;Password=;"},
        {"C:\\a;Provider=x;##", "Provider=SQLite;Data Source=C:\\a;Provider=x;##\\InfoMgmtBE.sqlite;User ID=;Password=;"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(store.SetInfoMgmtDataDir(c.directory), S_OK) << c.directory;
        EXPECT_EQ(std::string(DllGetDBConnectionString()), c.expected) << c.directory;
    }
    // A store whose directory cannot be read: its record is the error.
    CComPtr<FakeGeneralSettings> failing = FakeGeneralSettings::Make();
    // The error code set in the fake has to arrive at the caller unchanged.
    failing->infoMgmtDataDirError = 4711;
    DllSetOmbraRegistry(failing);
    EXPECT_EQ(ombratest::ErrorOf([] { DllGetDBConnectionString(); }), 4711);
    DllReleaseOmbraRegistry();
    failing.Release();
}

TEST(AppendToPath, PutsOneBackslashBetween)
{
    struct Case {
        const char* path;
        const char* part;
        const char* expected;
    };
    // An empty path gets no leading backslash. A forward slash does not count as a separator, so
    // "C:\a/" still receives a backslash before the part.
    const Case cases[] = {
        {"C:\\a", "b", "C:\\a\\b"}, {"C:\\a\\", "b", "C:\\a\\b"}, {"", "b", "b"}, {"C:\\a/", "b", "C:\\a/\\b"}};
    for (const Case& c : cases) {
        CString path(c.path);
        AppendToPath(path, c.part);
        EXPECT_EQ(std::string(path), c.expected) << c.path;
    }
}

}  // namespace
