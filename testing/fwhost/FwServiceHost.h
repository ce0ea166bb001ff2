// FwServiceHost: a framework host for tests, as a real host sets up the process. It enters a
// single-threaded apartment on the calling thread (the host apartment), registers the database
// stand-in in the test's data root, makes the fakes of the host's services and registers them
// with the service locator (observer, logger, text manager, settings store, and the simulation
// factory's class object under its CLSID). As a host does, it registers the coordinate module
// CoordUnit into the data root and registers a real CoordPool, made by CLSID, with the locator. The settings store's info-management
// directory is `infoMgmtDir`, created when missing. At the end it releases every registration,
// the database connection and the class object, drops the fakes, ends the locator's table with
// ReleaseGIT (its last call, so one host per process) and checks that no fake is left alive.
// Used from the host apartment's thread; RunInOtherApartment runs work on a second apartment
// while the host apartment keeps serving calls. Header-only, so that its checks report to the
// test that uses it.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>

#include "testing/fwhost/FakeGeneralSettings.h"
#include "testing/fwhost/FakeLogger.h"
#include "testing/fwhost/FakeObserver.h"
#include "testing/fwhost/FakeSimulation.h"
#include "testing/fwhost/FakeTextManager.h"
#include "Includes/CoordItf.h"
#include "Includes/InfoMgmt.h"
#include "testing/fwhost/LiveObjects.h"
#include "platform/ado/AdoTesting.h"
#include "platform/com/Activation.h"
#include "platform/com/Apartment.h"
#include "platform/win32/File.h"
#include "platform/win32/Handle.h"
#include "platform/win32/RegistryTransaction.h"
#include "platform/win32/Sync.h"

class FwServiceHost {
public:
    explicit FwServiceHost(const std::string& infoMgmtDir = "C:\\InfoMgmt");
    ~FwServiceHost();
    FwServiceHost(const FwServiceHost&) = delete;
    FwServiceHost& operator=(const FwServiceHost&) = delete;

    // Runs `work` on a new thread in a single-threaded apartment of its own and waits for it
    // while this thread dispatches the calls that arrive for the host apartment.
    void RunInOtherApartment(const std::function<void()>& work);

    CComPtr<FakeObserver> observer;
    CComPtr<FakeLogger> logger;
    CComPtr<FakeTextManager> textManager;
    CComPtr<FakeGeneralSettings> settings;
    CComPtr<ICoordPool> coordPool;  // a real CoordPool, made by CLSID as a host makes it
    CComPtr<FakePXMFactoryClass> simulationFactory;

private:
    HRESULT apartment_;
};

inline FwServiceHost::FwServiceHost(const std::string& infoMgmtDir)
    : apartment_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))
{
    EXPECT_TRUE(SUCCEEDED(apartment_));
    EXPECT_EQ(AdoRegisterStandIn(), S_OK);
    if (GetFileAttributes(infoMgmtDir.c_str()) == INVALID_FILE_ATTRIBUTES) {
        EXPECT_TRUE(CreateDirectory(infoMgmtDir.c_str(), nullptr)) << infoMgmtDir;
    }
    observer = FakeObserver::Make();
    logger = FakeLogger::Make();
    textManager = FakeTextManager::Make();
    settings = FakeGeneralSettings::Make();
    settings->infoMgmtDataDir = infoMgmtDir;
    {
        // One registry transaction for the module's keys: one database commit in place of one per value.
        win32::RegistryTransaction registration;
        EXPECT_EQ(com::RegisterServerModule(TARVO_COORDUNIT_SERVER), S_OK) << com::ModuleLoadErrorText();
    }
    EXPECT_EQ(coordPool.CoCreateInstance(CLSID_CoordPool, nullptr, CLSCTX_INPROC_SERVER), S_OK);
    simulationFactory = FakePXMFactoryClass::Make();
    EXPECT_EQ(simulationFactory->Register(), S_OK);
    DllSetObserver(observer);
    DllSetLogger(logger);
    DllSetTextHub(textManager);
    DllSetOmbraRegistry(settings);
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
    settings.Release();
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
