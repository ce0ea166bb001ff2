// FwHostScope: what a component-kit test needs around it. It enters a single-threaded
// apartment on the test's thread, registers the test server module into the test's own data
// root (when the test target names it with TARVO_FW_TEST_SERVER), and registers a fresh
// FakeObserver and FakeLogger with the service locator; at the end it releases the
// registrations and leaves the apartment. Module manager and progress fakes are registered on
// request. One scope at a time, on the test's thread.
#pragma once

#include <memory>

#include "testing/fwhost/FakeLogger.h"
#include "testing/fwhost/FakeObserver.h"
#include "testing/fwhost/FakeProgress.h"
#include "Includes/OmbraGlobals.h"
#include "testing/fwhost/LiveObjects.h"
#include "platform/com/Activation.h"
#include "platform/com/Apartment.h"

class FwHostScope {
public:
    struct Options {
        bool observer = true;
        bool logger = true;
    };

    FwHostScope() : FwHostScope(Options{}) {}
    explicit FwHostScope(Options options)
    {
        apartment_ = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
#ifdef TARVO_FW_TEST_SERVER
        registered_ = com::RegisterServerModule(TARVO_FW_TEST_SERVER);
#endif
        if (options.observer) {
            observer = FakeObserver::Make();
            DllSetObserver(observer);
        }
        if (options.logger) {
            logger = FakeLogger::Make();
            DllSetLogger(logger);
        }
    }
    ~FwHostScope()
    {
        DllReleaseObserver();
        DllReleaseLogger();
        DllReleaseModuleMgr();
        DllReleaseProgressMgr();
        if (observer)
            observer->Reset();
        observer.Release();
        logger.Release();
        moduleMgr.Release();
        progress.Release();
        CoFreeUnusedLibraries();
        if (SUCCEEDED(apartment_))
            CoUninitialize();
    }
    FwHostScope(const FwHostScope&) = delete;
    FwHostScope& operator=(const FwHostScope&) = delete;

    // The result of registering the test server (S_OK when it is there).
    HRESULT ServerRegistration() const { return registered_; }

    // Registers a module manager (its module gives `ownerId`) and a progress display, both
    // writing into `slots`.
    void RegisterProgress(int ownerId)
    {
        moduleMgr = FakeModuleMgr::Make(slots, ownerId);
        progress = FakeProgress::Make(slots);
        DllSetModuleMgr(moduleMgr);
        DllSetProgressMgr(progress);
    }

    CComPtr<FakeObserver> observer;
    CComPtr<FakeLogger> logger;
    CComPtr<FakeModuleMgr> moduleMgr;
    CComPtr<FakeProgress> progress;
    std::shared_ptr<FwSlotLog> slots = std::make_shared<FwSlotLog>();

private:
    HRESULT apartment_ = E_FAIL;
    HRESULT registered_ = E_FAIL;
};
