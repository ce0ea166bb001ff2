// FwServiceHost: a framework host for tests, as a real host sets up the process. It enters a
// single-threaded apartment on the calling thread (the host apartment), registers the database
// stand-in in the test's data root, makes the fakes of the host's own services and registers them
// with the service locator (observer, logger, text manager, and the simulation factory's class
// object under its CLSID). As a host does, it registers the coordinate module CoordUnit into the
// data root and registers a real CoordPool, made by CLSID, with the locator, and it starts the
// real settings store (RegistryUnit, FwSettingsStore) and registers it; a case that scripts a
// failure of the store asks for FwSettings::Fake and gets FakeGeneralSettings in its place. The
// store's info-management directory is `infoMgmtDir`, created when missing. At the end it
// releases every registration, the database connection, the class object and the store, drops
// the fakes, ends the locator's table with ReleaseGIT (its last call, so one host per process)
// and checks that no fake is left alive. Used from the host apartment's thread;
// RunInOtherApartment runs work on a second apartment while the host apartment keeps serving
// calls. Header-only, so that its checks report to the test that uses it.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "testing/fwhost/FakeGeneralSettings.h"
#include "testing/fwhost/FakeLogger.h"
#include "testing/fwhost/FakeObserver.h"
#include "testing/fwhost/FakeSimulation.h"
#include "testing/fwhost/FakeTextManager.h"
#include "testing/fwhost/FwSettingsStore.h"
#include "Includes/CoordItf.h"
#include "Includes/InfoMgmt.h"
#include "Includes/OmbraGlobals.h"
#include "testing/fwhost/LiveObjects.h"
#include "platform/ado/AdoTesting.h"
#include "platform/com/Activation.h"
#include "platform/com/Apartment.h"
#include "platform/win32/File.h"
#include "platform/win32/Handle.h"
#include "platform/win32/RegistryTransaction.h"
#include "platform/win32/Sync.h"

// The settings store a host registers with the locator.
enum class FwSettings {
    Store,  // the real store (RegistryUnit)
    Fake,   // FakeGeneralSettings, for the cases that script a failure of the store
};

// The fake settings store of an FwServiceHost (or of a scope of it, with a fake of its own
// kind). On a host made with FwSettings::Fake it is the registered store from the start. On a
// host of the real store it is made, and registered with the locator in the real store's place,
// the first time a test reaches for it, so that a test written against the fake's fields keeps
// working; a component that took the real store from the locator before that keeps the real one,
// so such tests ask for the fake first (FwSettings::Fake, or UseFakeSettings on a host that lives
// for the whole process).
template <class Fake>
class FwFakeSettingsOf {
public:
    // The fake's directories once it is made (UTF-8).
    explicit FwFakeSettingsOf(std::string infoMgmtDir = "C:\\", std::string dataDir = "C:\\")
        : infoMgmtDir_(std::move(infoMgmtDir)), dataDir_(std::move(dataDir))
    {
    }

    Fake* operator->() { return Get(); }
    Fake& operator*() { return *Get(); }
    operator Fake*() { return Get(); }
    // The fake, made when missing and registered with the locator when it is not.
    Fake* Get()
    {
        if (!fake_) {
            fake_ = Fake::Make();
            fake_->infoMgmtDataDir = infoMgmtDir_;
            fake_->dataDir = dataDir_;
        }
        if (!registered_) {
            DllSetOmbraRegistry(fake_);
            registered_ = true;
        }
        return fake_;
    }
    // True while the fake is the registered store (as far as this slot knows).
    bool Registered() const { return registered_; }

private:
    friend class FwServiceHost;

    CComPtr<Fake> fake_;
    std::string infoMgmtDir_;
    std::string dataDir_;
    bool registered_ = false;
};

using FwFakeSettings = FwFakeSettingsOf<FakeGeneralSettings>;

class FwServiceHost {
public:
    explicit FwServiceHost(const std::string& infoMgmtDir = "C:\\InfoMgmt", FwSettings kind = FwSettings::Store);
    explicit FwServiceHost(FwSettings kind) : FwServiceHost("C:\\InfoMgmt", kind) {}
    ~FwServiceHost();
    FwServiceHost(const FwServiceHost&) = delete;
    FwServiceHost& operator=(const FwServiceHost&) = delete;

    // Runs `work` on a new thread in a single-threaded apartment of its own and waits for it
    // while this thread dispatches the calls that arrive for the host apartment.
    void RunInOtherApartment(const std::function<void()>& work);

    // The store the locator hands out now: the fake while it is registered, else the real store.
    IGeneralSettings* Settings()
    {
        if (settings.Registered())
            return settings.Get();
        return store ? store->settings.p : nullptr;
    }
    // A case that scripts a failure of the store: the fake goes into the locator in the real
    // store's place (for hosts that serve a whole process; others ask for FwSettings::Fake), and
    // UseStoreSettings puts the real store back.
    FakeGeneralSettings& UseFakeSettings() { return *settings.Get(); }
    void UseStoreSettings()
    {
        if (!store)
            return;
        DllSetOmbraRegistry(store->settings);
        settings.registered_ = false;
    }

    CComPtr<FakeObserver> observer;
    CComPtr<FakeLogger> logger;
    CComPtr<FakeTextManager> textManager;
    std::unique_ptr<FwSettingsStore> store;  // the real store; null on a host of the fake
    FwFakeSettings settings;                 // the fake (see FwFakeSettings)
    CComPtr<ICoordPool> coordPool;  // a real CoordPool, made by CLSID as a host makes it
    CComPtr<FakePXMFactoryClass> simulationFactory;

private:
    HRESULT apartment_;
};

inline FwServiceHost::FwServiceHost(const std::string& infoMgmtDir, FwSettings kind)
    : settings(infoMgmtDir), apartment_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))
{
    EXPECT_TRUE(SUCCEEDED(apartment_));
    EXPECT_EQ(AdoRegisterStandIn(), S_OK);
    if (GetFileAttributes(infoMgmtDir.c_str()) == INVALID_FILE_ATTRIBUTES) {
        EXPECT_TRUE(CreateDirectory(infoMgmtDir.c_str(), nullptr)) << infoMgmtDir;
    }
    observer = FakeObserver::Make();
    logger = FakeLogger::Make();
    textManager = FakeTextManager::Make();
    {
        // One registry transaction for the modules' keys and the store's first sections: one
        // database commit in place of one per value.
        win32::RegistryTransaction registration;
        EXPECT_EQ(com::RegisterServerModule(TARVO_COORDUNIT_SERVER), S_OK) << com::ModuleLoadErrorText();
        if (kind == FwSettings::Store) {
            store = std::make_unique<FwSettingsStore>();
            EXPECT_EQ(store->created, S_OK) << com::ModuleLoadErrorText();
            EXPECT_EQ(store->SetInfoMgmtDataDir(infoMgmtDir), S_OK) << infoMgmtDir;
        }
    }
    EXPECT_EQ(coordPool.CoCreateInstance(CLSID_CoordPool, nullptr, CLSCTX_INPROC_SERVER), S_OK);
    simulationFactory = FakePXMFactoryClass::Make();
    EXPECT_EQ(simulationFactory->Register(), S_OK);
    DllSetObserver(observer);
    DllSetLogger(logger);
    DllSetTextHub(textManager);
    if (store)
        DllSetOmbraRegistry(store->settings);
    else
        settings.Get();
    DllSetCoordPool(coordPool);
}

inline FwServiceHost::~FwServiceHost()
{
    DllReleaseObserver();
    DllReleaseLogger();
    DllReleaseTextHub();
    DllReleaseOmbraRegistry();
    DllReleaseCoordPool();
    DllReleaseDBConnection();
    EXPECT_EQ(simulationFactory->Revoke(), S_OK);
    observer->Reset();
    observer.Release();
    logger.Release();
    textManager.Release();
    settings.fake_.Release();
    store.reset();
    coordPool.Release();
    simulationFactory.Release();
    ReleaseGIT();
    EXPECT_EQ(FwLiveObjects(), 0);
    if (SUCCEEDED(apartment_))
        CoUninitialize();
}

inline void FwServiceHost::RunInOtherApartment(const std::function<void()>& work)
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
