// FwFrameworkHost: a framework host for tests with the real services of the framework, as a real
// host starts them. It enters a single-threaded apartment on the calling thread (the host
// apartment), registers the database stand-in and the fakes of the host's own services (observer
// and logger, which lie outside the system), makes the host's application object with registry
// key "TarvoTest" and profile name "FwHost" (or, with an empty key, the INI profile "FwHost"),
// registers the RegistryUnit module at `registryUnit` into the test's data root, creates the
// settings store by CLSID, hands it the application and registers it with the service locator.
// Made with FwHostServers it goes on as the host does after the store: it registers the
// plug-in registrar (when given) and the MemoryHub and TextHub modules into the data root,
// creates the memory manager by CLSID and registers it (DllSetMemMgr), then the text manager
// (DllSetTextHub); ReorganizeMemory calls the manager's reorganisation as the host would. At the
// end it releases everything in reverse order, ends the locator's table with ReleaseGIT (its
// last call, so one host per process) and checks that no test object is left alive. Used from the host
// apartment's thread; RunInOtherApartment runs work on a second apartment while the host
// apartment keeps serving calls. Header-only, so that its checks report to the test that uses
// it.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "Includes/InfoMgmt.h"
#include "Includes/OmbraGlobals.h"
#include "Includes/OmbraItf.h"
#include "Includes/SettingsItf.h"
#include "testing/fwhost/FakeLogger.h"
#include "testing/fwhost/FakeObserver.h"
#include "testing/fwhost/LiveObjects.h"
#include "platform/ado/AdoTesting.h"
#include "platform/com/Activation.h"
#include "platform/com/Apartment.h"
#include "platform/com/AtlBase.h"
#include "platform/mfc/WinApp.h"
#include "platform/win32/Handle.h"
#include "platform/win32/Sync.h"

// The server modules a whole framework host registers (null: not registered or made).
struct FwHostServers {
    const char* registryUnit = nullptr;
    const char* memoryHub = nullptr;
    const char* textHub = nullptr;
    const char* pluginRegistrar = nullptr;
};

class FwFrameworkHost {
public:
    // The store, then the memory manager and the text manager of the servers given.
    explicit FwFrameworkHost(const FwHostServers& servers, const char* registryKey = "TarvoTest");

    // With `createStore` false the host makes no store (for tests that create their own over a
    // profile they prepared; `settings` stays null).
    explicit FwFrameworkHost(const char* registryUnit, const char* registryKey = "TarvoTest",
                             bool createStore = true);
    ~FwFrameworkHost();
    FwFrameworkHost(const FwFrameworkHost&) = delete;
    FwFrameworkHost& operator=(const FwFrameworkHost&) = delete;

    // Runs `work` on a new thread in a single-threaded apartment of its own and waits for it
    // while this thread dispatches the calls that arrive for the host apartment.
    void RunInOtherApartment(const std::function<void()>& work);

    // A second settings store over the same application, created by CLSID and Create (null
    // when either fails), as the next start of the host would make it.
    CComPtr<IGeneralSettings> CreateStore();

    // Releases the settings store (its last reference, so that it saves what it saves at its end)
    // and takes it out of the service locator.
    void ReleaseSettings();

    CComPtr<FakeObserver> observer;
    CComPtr<FakeLogger> logger;
    std::unique_ptr<CWinApp> app;
    CComPtr<IGeneralSettings> settings;
    HRESULT created = E_FAIL;  // the store's Create

    // The memory manager's reorganisation, as the host calls it.
    HRESULT ReorganizeMemory();

    CComPtr<IMemMgr> memMgr;
    CComPtr<ITextManager> textManager;
    HRESULT memMgrCreated = E_FAIL;
    HRESULT textManagerCreated = E_FAIL;

private:
    HRESULT apartment_;
};

inline FwFrameworkHost::FwFrameworkHost(const char* registryUnit, const char* registryKey, bool createStore)
    : apartment_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))
{
    EXPECT_TRUE(SUCCEEDED(apartment_));
    EXPECT_EQ(AdoRegisterStandIn(), S_OK);
    observer = FakeObserver::Make();
    logger = FakeLogger::Make();
    DllSetObserver(observer);
    DllSetLogger(logger);

    app = std::make_unique<CWinApp>("FwHost");
    if (registryKey && *registryKey) {
        app->SetRegistryKey(registryKey);
    } else {
        std::free(const_cast<char*>(app->m_pszProfileName));
        app->m_pszProfileName = strdup("FwHost");
    }

    EXPECT_EQ(com::RegisterServerModule(registryUnit), S_OK) << registryUnit;
    if (!createStore)
        return;
    settings = CreateStore();
    if (settings)
        DllSetOmbraRegistry(settings);
}

inline FwFrameworkHost::FwFrameworkHost(const FwHostServers& servers, const char* registryKey)
    : FwFrameworkHost(servers.registryUnit, registryKey)
{
    if (servers.pluginRegistrar) {
        EXPECT_EQ(com::RegisterServerModule(servers.pluginRegistrar), S_OK) << servers.pluginRegistrar;
    }
    if (servers.memoryHub) {
        EXPECT_EQ(com::RegisterServerModule(servers.memoryHub), S_OK) << servers.memoryHub;
        memMgrCreated = CoCreateInstance(CLSID_MemMgr, nullptr, CLSCTX_INPROC_SERVER, IID_IMemMgr,
                                         reinterpret_cast<void**>(&memMgr));
        EXPECT_EQ(memMgrCreated, S_OK);
        if (memMgr)
            DllSetMemMgr(memMgr);
    }
    if (servers.textHub) {
        EXPECT_EQ(com::RegisterServerModule(servers.textHub), S_OK) << servers.textHub;
        textManagerCreated = CoCreateInstance(CLSID_TextManager, nullptr, CLSCTX_INPROC_SERVER, IID_ITextManager,
                                              reinterpret_cast<void**>(&textManager));
        EXPECT_EQ(textManagerCreated, S_OK);
        if (textManager)
            DllSetTextHub(textManager);
    }
}

inline HRESULT FwFrameworkHost::ReorganizeMemory()
{
    return memMgr ? memMgr->ReorganizeMemory() : E_POINTER;
}

inline CComPtr<IGeneralSettings> FwFrameworkHost::CreateStore()
{
    CComPtr<IGeneralSettings> store;
    CComPtr<IOmbraCreate> create;
    EXPECT_EQ(CoCreateInstance(CLSID_OmbraRegistry, nullptr, CLSCTX_INPROC_SERVER, IID_IOmbraCreate,
                               reinterpret_cast<void**>(&create)),
              S_OK);
    if (!create)
        return store;
    OmbraRegistryCreateInfo info{0, app.get()};
    created = create->Create(reinterpret_cast<BYTE*>(&info), sizeof(info));
    EXPECT_EQ(created, S_OK);
    if (SUCCEEDED(created))
        create->QueryInterface(IID_IGeneralSettings, reinterpret_cast<void**>(&store));
    return store;
}

inline void FwFrameworkHost::ReleaseSettings()
{
    DllReleaseOmbraRegistry();
    settings.Release();
}

inline FwFrameworkHost::~FwFrameworkHost()
{
    if (textManager) {
        DllReleaseTextHub();
        textManager.Release();
    }
    if (memMgr) {
        DllReleaseMemMgr();
        memMgr.Release();
    }
    ReleaseSettings();
    DllReleaseObserver();
    DllReleaseLogger();
    DllReleaseDBConnection();
    observer->Reset();
    observer.Release();
    logger.Release();
    ReleaseGIT();
    app.reset();
    EXPECT_EQ(FwLiveObjects(), 0);
    if (SUCCEEDED(apartment_))
        CoUninitialize();
}

inline void FwFrameworkHost::RunInOtherApartment(const std::function<void()>& work)
{
    HANDLE done = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    std::thread other([&] {
        HRESULT entered = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        work();
        if (SUCCEEDED(entered))
            CoUninitialize();
        SetEvent(done);
    });
    AtlWaitWithMessageLoop(done);
    other.join();
    CloseHandle(done);
}
