// An empty function call (the yardstick), a call into an object of the caller's own apartment
// (it must cost a plain virtual call) and a cross-apartment round trip through a proxy.
#include <benchmark/benchmark.h>

#include <future>
#include <memory>
#include <thread>

#include "platform/com/tests/SampleInterfaces.h"
#include "testing/TestHome.h"
#include "platform/com/AtlCom.h"
#include "platform/win32/Messages.h"

namespace {

__attribute__((noinline)) HRESULT EmptyFunction(LONG a, LONG b, LONG* sum)
{
    benchmark::DoNotOptimize(a);
    benchmark::DoNotOptimize(b);
    benchmark::DoNotOptimize(sum);
    return S_OK;
}

void BM_EmptyFunctionCall(benchmark::State& state)
{
    LONG sum = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(EmptyFunction(1, 2, &sum));
}
BENCHMARK(BM_EmptyFunctionCall);

// One data root with the sample server registered, one apartment on the benchmark thread.
class Environment {
public:
    Environment()
    {
        home_ = std::make_unique<testing_support::TestHome>();
        com::RegisterServerModule(TARVO_SAMPLE_SERVER);
    }

private:
    std::unique_ptr<testing_support::TestHome> home_;
};

Environment& TheEnvironment()
{
    static Environment environment;
    return environment;
}

void BM_InApartmentCall(benchmark::State& state)
{
    TheEnvironment();
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    {
        CComPtr<ISampleObject> object;
        if (FAILED(object.CoCreateInstance(CLSID_SampleObject))) {
            state.SkipWithError("sample server not registered");
        } else {
            ISampleObject* target = object;
            LONG sum = 0;
            for (auto _ : state) {
                benchmark::DoNotOptimize(target);
                benchmark::DoNotOptimize(target->Add(1, 2, &sum));
            }
        }
    }
    CoUninitialize();
}
BENCHMARK(BM_InApartmentCall);

void BM_CrossApartmentRoundTrip(benchmark::State& state)
{
    TheEnvironment();
    // The object lives on a thread of its own that pumps its messages.
    std::promise<DWORD> registered;
    std::promise<void> done;
    DWORD ownerThread = 0;
    std::thread owner([&] {
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        {
            CComPtr<ISampleObject> object;
            DWORD cookie = 0;
            if (SUCCEEDED(object.CoCreateInstance(CLSID_SampleObject)))
                com::GlobalInterfaceTable()->RegisterInterfaceInGlobal(object, IID_ISampleObject, &cookie);
            registered.set_value(cookie);
            MSG message;
            while (GetMessage(&message, nullptr, 0, 0) > 0)
                DispatchMessage(&message);
            if (cookie)
                com::GlobalInterfaceTable()->RevokeInterfaceFromGlobal(cookie);
        }
        CoUninitialize();
    });
    DWORD cookie = registered.get_future().get();
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    {
        CComPtr<ISampleObject> proxy;
        if (!cookie || FAILED(com::GlobalInterfaceTable()->GetInterfaceFromGlobal(cookie, IID_ISampleObject,
                                                                                  reinterpret_cast<void**>(&proxy)))) {
            state.SkipWithError("no proxy");
        } else {
            LONG sum = 0;
            for (auto _ : state)
                benchmark::DoNotOptimize(proxy->Add(1, 2, &sum));
            proxy->GetThreadId(&ownerThread);
        }
    }
    CoUninitialize();
    PostThreadMessage(ownerThread ? ownerThread : 0, WM_QUIT, 0, 0);
    owner.join();
}
BENCHMARK(BM_CrossApartmentRoundTrip)->UseRealTime();

}  // namespace
