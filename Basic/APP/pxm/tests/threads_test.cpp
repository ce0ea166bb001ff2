// The colour simulation from several threads at once: the factory's first creation, one
// halftone changed and read together, and the first builds of the two process-wide tables.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "Basic/APP/pxm/tests/PxmTestSupport.h"
#include "platform/com/TaskMem.h"

namespace {

using pxmtest::PxmHost;

// Runs `work(t)` on `n` threads of the multi-threaded apartment and waits for them while the
// host apartment serves the calls they make to the settings store and the database.
template <class Work>
void OnThreads(int n, Work&& work)
{
    std::vector<HANDLE> done(n);
    std::vector<std::thread> threads;
    for (int t = 0; t < n; ++t) {
        done[t] = CreateEvent(nullptr, TRUE, FALSE, nullptr);
        threads.emplace_back([&, t] {
            CoInitializeEx(nullptr, COINIT_MULTITHREADED);
            work(t);
            CoUninitialize();
            SetEvent(done[t]);
        });
    }
    for (int t = 0; t < n; ++t) {
        AtlWaitWithMessageLoop(done[t]);
        threads[t].join();
        CloseHandle(done[t]);
    }
}

TEST(PXMThreads, EightThreadsAtOnceGetOneSimulation)
{
    PxmHost pxm;
    CComPtr<ICOMPXMFactory> factory;
    ASSERT_EQ(CoCreateInstance(CLSID_COMPXMFactory, nullptr, CLSCTX_INPROC_SERVER, IID_ICOMPXMFactory,
                               reinterpret_cast<void**>(&factory)),
              S_OK);
    std::vector<ICOMSimulation*> got(8, nullptr);
    OnThreads(8, [&](int t) {
        CComBSTR name(t % 2 ? u"cms" : u"simple");
        factory->createSimulation(name, &got[t]);
    });
    ASSERT_NE(got[0], nullptr);
    for (ICOMSimulation* simulation : got)
        EXPECT_EQ(simulation, got[0]);
    CComBSTR simple(u"simple");
    EXPECT_EQ(factory->destroySimulation(simple), S_OK);
}

TEST(PXMThreads, OneHalftoneChangedAndReadTogether)
{
    PxmHost pxm;
    CComPtr<ICOMSimulation> simulation = pxm.NewSimulation();
    CComPtr<ICOMHalftone> calc;
    ASSERT_EQ(simulation->createHalftone(&calc), S_OK);
    std::vector<int> bad(4, 0);
    OnThreads(4, [&](int t) {
        for (int i = 0; i < 20; ++i) {
            if (t % 2 == 0) {
                float xyz[3] = {float(10 + i), float(20 + t), 30.0f};
                bad[t] += FAILED(calc->setXYZ(xyz));
            } else {
                float rgb[3];
                float* place = rgb;
                bad[t] += FAILED(calc->toRGB(i * 12, &place));
                void* table = nullptr;
                calc->getFastEnergyTable(&table);
                bad[t] += table == nullptr;
                CoTaskMemFree(table);
            }
        }
    });
    for (int count : bad)
        EXPECT_EQ(count, 0);
    // Every change reached the host apartment's observer, from the thread that made it.
    int changes = 0;
    for (const FakeObserver::Call& call : pxm.host.observer->Calls())
        changes += call.op == FakeObserver::Op::Inform && call.reason == ObserverEvent_HalftoneXYZChanged;
    EXPECT_EQ(changes, 2 * 20);
    simulation->destroyHalftone(calc);
}

TEST(PXMThreads, ProcessTablesAreBuiltOnce)
{
    PxmHost pxm;
    CComPtr<ICOMSimulation> simulation = pxm.NewSimulation();
    std::vector<const float*> tables(8, nullptr);
    std::vector<double> factors(8, 0);
    OnThreads(8, [&](int t) {
        tables[t] = pxm::OverlayFactorTable();
        simulation->getMattWhiteFactor(5, UpperLCorr1, &factors[t]);
    });
    for (int t = 0; t < 8; ++t) {
        EXPECT_EQ(tables[t], tables[0]);
        EXPECT_DOUBLE_EQ(factors[t], 25.8);
    }
    EXPECT_NE(tables[0], nullptr);
}

}  // namespace
