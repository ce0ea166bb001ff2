// The costs of the component layer's calls, each beside its yardstick in the same run:
//   InApartmentCall vs EmptyFunctionCall    a call into an object of the caller's own apartment
//                                           must cost a plain call (both go through one call
//                                           the compiler cannot inline);
//   GitFetchInOwnApartment vs               a Global Interface Table fetch in the object's own
//   Yardstick_VirtualAddRefRelease          apartment and its Release, against AddRef and Release
//                                           of the same object: the reference a fetch hands out
//                                           costs at least that pair, so the ratio is what the
//                                           look-up adds;
//   CrossApartmentRoundTrip                 a call through a proxy to another apartment's thread
//                                           (reported, not compared: it is two thread switches).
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

// A fetch from the Global Interface Table in the object's own apartment and the caller's Release,
// beside the yardstick below: AddRef and Release of the same object through its interface, the
// least any fetch that hands out a reference costs.
void BM_GitFetchInOwnApartment(benchmark::State& state)
{
    TheEnvironment();
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    {
        CComPtr<ISampleObject> object;
        DWORD cookie = 0;
        IGlobalInterfaceTable* git = com::GlobalInterfaceTable();
        if (FAILED(object.CoCreateInstance(CLSID_SampleObject)) ||
            FAILED(git->RegisterInterfaceInGlobal(object, IID_ISampleObject, &cookie))) {
            state.SkipWithError("sample server not registered");
        } else {
            for (auto _ : state) {
                ISampleObject* fetched = nullptr;
                git->GetInterfaceFromGlobal(cookie, IID_ISampleObject, reinterpret_cast<void**>(&fetched));
                fetched->Release();
            }
            git->RevokeInterfaceFromGlobal(cookie);
        }
    }
    CoUninitialize();
}
BENCHMARK(BM_GitFetchInOwnApartment);

void BM_Yardstick_VirtualAddRefRelease(benchmark::State& state)
{
    TheEnvironment();
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    {
        CComPtr<ISampleObject> object;
        if (FAILED(object.CoCreateInstance(CLSID_SampleObject))) {
            state.SkipWithError("sample server not registered");
        } else {
            ISampleObject* target = object;
            for (auto _ : state) {
                benchmark::DoNotOptimize(target);
                target->AddRef();
                target->Release();
            }
        }
    }
    CoUninitialize();
}
BENCHMARK(BM_Yardstick_VirtualAddRefRelease);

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
