// FwServiceHost: a framework host for tests, as a real host sets up the process. It enters a
// single-threaded apartment on the calling thread (the host apartment), registers the database
// stand-in in the test's data root, makes the fakes of the host's services and registers them
// with the service locator (observer, logger, text manager, settings store, coordinate pool, and
// the simulation factory's class object under its CLSID). The settings store's info-management
// directory is `infoMgmtDir`, created when missing. At the end it releases every registration,
// the database connection and the class object, drops the fakes, ends the locator's table with
// ReleaseGIT (its last call, so one host per process) and checks that no fake is left alive.
// Used from the host apartment's thread; RunInOtherApartment runs work on a second apartment
// while the host apartment keeps serving calls.
#pragma once

#include <functional>
#include <string>

#include "FakeCoordPool.h"
#include "FakeGeneralSettings.h"
#include "FakeLogger.h"
#include "FakeObserver.h"
#include "FakeSimulation.h"
#include "FakeTextManager.h"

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
    CComPtr<FakeCoordPool> coordPool;
    CComPtr<FakePXMFactoryClass> simulationFactory;

private:
    HRESULT apartment_;
};
