/*
 * Sets the locator up on construction and takes it down on destruction: registrations end first,
 * then the fakes' references, then the table, and the apartment is left last. Setup checks are
 * non-fatal, because a constructor cannot return out of a fatal one, so it runs on after a
 * failure. Work lent to a second thread can call back into the fakes, because the host thread
 * pumps messages while it waits.
 */
#include "FwServiceHost.h"

#include <gtest/gtest.h>

#include <thread>

#include "LiveObjects.h"
#include "OmbraGlobals/itf/InfoMgmt.h"
#include "ado/AdoTesting.h"
#include "com/Apartment.h"
#include "win32/File.h"
#include "win32/Handle.h"
#include "win32/Sync.h"

FwServiceHost::FwServiceHost(const std::string& infoMgmtDir)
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
    coordPool = FakeCoordPool::Make();
    simulationFactory = FakePXMFactoryClass::Make();
    EXPECT_EQ(simulationFactory->Register(), S_OK);
    DllSetObserver(observer);
    DllSetLogger(logger);
    DllSetTextHub(textManager);
    DllSetOmbraRegistry(settings);
    DllSetCoordPool(coordPool);
}

FwServiceHost::~FwServiceHost()
{
    DllReleaseObserver();
    DllReleaseLogger();
    DllReleaseTextHub();
    DllReleaseOmbraRegistry();
    DllReleaseCoordPool();
    DllReleaseDBConnection();
    EXPECT_EQ(simulationFactory->Revoke(), S_OK);
    observer->Reset();
    // Dropped by hand, since the members' own destructors would run after the live count and after
    // CoUninitialize.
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

void FwServiceHost::RunInOtherApartment(const std::function<void()>& work)
{
    HANDLE done = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    std::thread other([&] {
        HRESULT entered = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        work();
        if (SUCCEEDED(entered))
            CoUninitialize();
        // Signalled last, so the host still dispatches calls made while the apartment shuts down.
        SetEvent(done);
    });
    AtlWaitWithMessageLoop(done);
    other.join();
    CloseHandle(done);
}
