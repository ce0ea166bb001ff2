// The memory manager's hot paths against their yardsticks in the same run (interleaved rounds,
// bench/Interleaved.h; the "ratio" counter is the figure):
//   BM_QueryGrantedVsAtomic        QueryMemObject on the granted path with 8 consumers, in the
//                                  manager's apartment, against one uncontended fetch_add.
//   BM_MemoryStatusVsBareReads     a fresh GlobalMemoryStatusEx against reading /proc/meminfo
//                                  and /proc/self/statm bare (open, read, close).
//   BM_UpdateInApartment           UpdateMemObject over 8 consumers of the manager's apartment
//                                  (reported only).
//   BM_UpdateThroughProxies        the same with the 8 consumers in another apartment.
//   BM_QueryFromOtherApartmentVsEmptyProxiedCall  QueryMemObject from another apartment against
//                                  the COM layer's empty proxied call (a consumer's GetPriority
//                                  through its proxy).
// The manager is built in, over a settings store of the benchmark's own (75 %, 500 MB minimum
// virtual space) and the machine's real memory status.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <vector>

#include "Basic/APP/memoryhub/MemMgr.h"
#include "OmbraServiceFakes.h"
#include "bench/Interleaved.h"
#include "platform/com/Apartment.h"
#include "platform/win32/MemoryStatus.h"
#include "testing/com/StaThread.h"
#include "testing/fwhost/FakeMemObject.h"

namespace {

class BenchStore : public CComObjectRootEx<CComSingleThreadModel>,
                   public IGeneralSettingsNotImpl,
                   public IMemorySettingsNotImpl {
public:
    BEGIN_COM_MAP(BenchStore)
    COM_INTERFACE_ENTRY(IGeneralSettings)
    COM_INTERFACE_ENTRY(IMemorySettings)
    END_COM_MAP()
    HRESULT STDMETHODCALLTYPE GetMaxMemoryUsage(float* u_pflPercent) override
    {
        *u_pflPercent = 75.0f;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetThresholdValueForReorgMem(UINT* u_puiMB) override
    {
        *u_puiMB = 100;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetMinVirtualSpace(UINT* u_puiFreeSpaceMB) override
    {
        *u_puiFreeSpaceMB = 500;
        return S_OK;
    }
};

struct Setup {
    Setup()
    {
        sta.Run([this] {
            CComObject<BenchStore>* made = nullptr;
            CComObject<BenchStore>::CreateInstance(&made);
            store = made;
            DllSetOmbraRegistry(store);
            CComObject<CMemMgr>* manager = nullptr;
            CComObject<CMemMgr>::CreateInstance(&manager);
            inApartment = manager;
            CComObject<CMemMgr>::CreateInstance(&manager);
            proxied = manager;
            for (ULONG id = 1; id <= 8; ++id) {
                consumers.push_back(FakeMemObject::Make(PriorityLevel_Medium, id, 0, id, nullptr));
                inApartment->AddMemObject(consumers.back()->Record(id));
            }
        });
        other.Run([this] {
            for (ULONG id = 1; id <= 8; ++id) {
                remote.push_back(FakeMemObject::Make(PriorityLevel_Medium, id, 0, id, nullptr));
                proxied->AddMemObject(remote.back()->Record(id));
            }
        });
        // A proxy, in the consumers' apartment, of a consumer of the manager's apartment.
        DWORD cookie = 0;
        sta.Run([&] {
            com::GlobalInterfaceTable()->RegisterInterfaceInGlobal(static_cast<IMemObject*>(consumers.front().p), IID_IMemObject, &cookie);
        });
        other.Run([&] {
            com::GlobalInterfaceTable()->GetInterfaceFromGlobal(cookie, IID_IMemObject,
                                                                reinterpret_cast<void**>(&otherProxy));
        });
    }

    testing_support::StaThread sta;    // the manager's and the store's apartment
    testing_support::StaThread other;  // the consumers' apartment for the proxied rows
    CComPtr<IGeneralSettings> store;
    CComPtr<IMemMgr> inApartment;
    CComPtr<IMemMgr> proxied;
    std::vector<CComPtr<FakeMemObject>> consumers;
    std::vector<CComPtr<FakeMemObject>> remote;
    CComPtr<IMemObject> otherProxy;  // valid in `other`
};

Setup& TheSetup()
{
    static Setup* setup = new Setup;  // lives to the end of the program, its threads with it
    return *setup;
}

void BM_QueryGrantedVsAtomic(benchmark::State& state)
{
    Setup& s = TheSetup();
    s.sta.Run([&] {
        std::atomic<uint32_t> counter{0};
        UINT avail = 0, overload = 0;
        bench::RunInterleaved<bench::ThreadClock>(
            state, 10000,
            [&] {
                s.inApartment->QueryMemObject(99, 1, PriorityLevel_Low, 1, &avail, &overload);
                benchmark::DoNotOptimize(avail);
            },
            [&] { benchmark::DoNotOptimize(counter.fetch_add(1, std::memory_order_seq_cst)); }, [] {});
    });
}
BENCHMARK(BM_QueryGrantedVsAtomic)->UseManualTime();

void ReadBare(const char* path, char* buffer, size_t size)
{
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    while (::read(fd, buffer, size) > 0) {
    }
    ::close(fd);
}

void BM_MemoryStatusVsBareReads(benchmark::State& state)
{
    static char buffer[8192];
    bench::RunInterleaved<bench::ThreadClock>(
        state, 200,
        [] {
            MEMORYSTATUSEX status{};
            status.dwLength = sizeof status;
            GlobalMemoryStatusEx(&status);
            benchmark::DoNotOptimize(status);
        },
        [] {
            ReadBare("/proc/meminfo", buffer, sizeof buffer);
            ReadBare("/proc/self/statm", buffer, sizeof buffer);
            benchmark::DoNotOptimize(buffer);
        },
        [] {});
}
BENCHMARK(BM_MemoryStatusVsBareReads)->UseManualTime();

void BM_UpdateInApartment(benchmark::State& state)
{
    Setup& s = TheSetup();
    s.sta.Run([&] {
        for (auto _ : state)
            s.inApartment->UpdateMemObject();
    });
}
BENCHMARK(BM_UpdateInApartment);

void BM_UpdateThroughProxies(benchmark::State& state)
{
    Setup& s = TheSetup();
    s.sta.Run([&] {
        for (auto _ : state)
            s.proxied->UpdateMemObject();
    });
}
BENCHMARK(BM_UpdateThroughProxies);

void BM_QueryFromOtherApartmentVsEmptyProxiedCall(benchmark::State& state)
{
    Setup& s = TheSetup();
    s.other.Run([&] {
        UINT avail = 0, overload = 0;
        _EPriorityLevel prio;
        bench::RunInterleaved(
            state, 100,
            [&] {
                s.inApartment->QueryMemObject(99, 1, PriorityLevel_Low, 1, &avail, &overload);
                benchmark::DoNotOptimize(avail);
            },
            [&] { s.otherProxy->GetPriority(&prio); }, [] {});
    });
}
BENCHMARK(BM_QueryFromOtherApartmentVsEmptyProxiedCall)->UseManualTime();

}  // namespace
