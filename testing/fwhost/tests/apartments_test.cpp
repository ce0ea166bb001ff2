// The kit's interfaces cross apartments: a service registered in the Global Interface Table on
// one thread is called from another apartment through its generated proxy.
#include <gtest/gtest.h>

#include <thread>

#include "testing/fwhost/FwHost.h"
#include "platform/com/Marshal.h"
#include "platform/win32/Handle.h"
#include "platform/win32/Sync.h"
#include "platform/win32/Thread.h"

namespace {

TEST(FwTestHostApartments, ServicesAreCalledFromAnotherApartmentThroughTheirProxies)
{
    FwHostScope host;
    IGlobalInterfaceTable* git = com::GlobalInterfaceTable();
    DWORD loggerCookie = 0, observerCookie = 0;
    ASSERT_EQ(git->RegisterInterfaceInGlobal(static_cast<ILogger*>(host.logger), IID_ILogger, &loggerCookie), S_OK);
    ASSERT_EQ(git->RegisterInterfaceInGlobal(static_cast<IObserver*>(host.observer), IID_IObserver, &observerCookie),
              S_OK);

    // A manual-reset event: once set it stays set, so it makes no difference whether the wait
    // starts before or after the worker finishes.
    HANDLE done = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    // Both results start as failures, and `sameObject` as true, so a lookup that fails on the
    // worker makes the expectations below fail too.
    HRESULT logged = E_FAIL, informed = E_FAIL;
    DWORD homeThread = GetCurrentThreadId();
    bool sameObject = true;
    std::thread other([&] {
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        {
            // The inner block releases both proxies before CoUninitialize, while COM is still
            // running on this thread.
            CComPtr<ILogger> logger;
            CComPtr<IObserver> observer;
            if (SUCCEEDED(git->GetInterfaceFromGlobal(loggerCookie, IID_ILogger, reinterpret_cast<void**>(&logger)))) {
                sameObject = logger.p == static_cast<ILogger*>(host.logger);
                logged = logger->LogMsg(0x1000, CComBSTR(u"file"), 3, CComBSTR(u"from another apartment"));
            }
            if (SUCCEEDED(git->GetInterfaceFromGlobal(observerCookie, IID_IObserver, reinterpret_cast<void**>(&observer))))
                informed = observer->InformObservers(nullptr, ObserverEvent_DocChanged, nullptr, 0);
        }
        CoUninitialize();
        // Set only after the apartment is torn down, so the test thread keeps pumping while the
        // proxies are released.
        SetEvent(done);
    });
    // The wait has to pump messages: the worker's calls come back to this thread's apartment to
    // run, and a plain join here would leave both threads waiting for each other.
    EXPECT_TRUE(AtlWaitWithMessageLoop(done));
    other.join();
    CloseHandle(done);

    EXPECT_EQ(logged, S_OK);
    EXPECT_EQ(informed, S_OK);
    EXPECT_FALSE(sameObject);  // a proxy, not the object
    ASSERT_EQ(host.logger->Lines().size(), 1u);
    EXPECT_EQ(host.logger->Lines()[0].text, "from another apartment");
    EXPECT_EQ(host.observer->CountOf(FakeObserver::Op::Inform), 1);
    EXPECT_EQ(GetCurrentThreadId(), homeThread);
    // The table holds its own reference to each registered object until the cookie is revoked.
    git->RevokeInterfaceFromGlobal(loggerCookie);
    git->RevokeInterfaceFromGlobal(observerCookie);
}

}  // namespace
