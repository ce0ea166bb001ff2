// The settings store's hot paths, each against the landed registry's bare calls on the same
// values in the same run (interleaved rounds, bench/Interleaved.h; the "ratio" counter is the
// figure):
//   BM_CreateVsBareReads       Create of a store over a fully written profile (eight groups,
//                              creation included, the store's release outside the timing, so
//                              each Create starts with a cold profile read cache) against
//                              RegQueryValueEx of every value of the profile on keys opened once:
//                              the least any reader of the same values must do.
//   BM_ProxiedGetterVsEmptyCall GetUnit through DllGetOmbraRegistry from another apartment
//                              (fetch, call, release) against the COM layer's empty proxied call
//                              (the same fetch, SetColorDir, which does nothing, and release): what
//                              is left is the getter's own work.
//   BM_GetterVsBareRead        GetUnit in the store's own apartment against one bare read of
//                              "Unit": a getter never touches the registry.
//   BM_SetUnitVsBareWrites     SetUnit (the general group rewritten) against RegSetValueEx of the
//                              same values, each its own transaction, as the landed registry
//                              commits every write.
// The data root is the program's own (bench/BenchRoot.h); the profile is the key "TarvoBench",
// profile "Bench". Registry calls may wait for SQLite's locks, so the rounds run on the wall clock.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/BenchRoot.h"
#include "bench/Interleaved.h"
#include "Includes/OmbraGlobals.h"
#include "Includes/SettingsItf.h"
#include "platform/ado/AdoTesting.h"
#include "platform/com/Activation.h"
#include "platform/com/Apartment.h"
#include "platform/com/AtlBase.h"
#include "platform/mfc/WinApp.h"
#include "platform/win32/Registry.h"
#include "platform/win32/WinError.h"
#include "testing/com/StaThread.h"

namespace {

constexpr const char* kProfile = "Software\\TarvoBench\\Bench";

struct Value {
    HKEY section;
    std::string name;
    DWORD type;
    std::vector<BYTE> data;
};

// The store's apartment: its own thread, with the application and the registered store.
struct Setup {
    Setup()
    {
        sta.Run([this] {
            AdoRegisterStandIn();
            com::RegisterServerModule(TARVO_REGISTRYUNIT_SERVER);
            app = std::make_unique<CWinApp>("Bench");
            app->SetRegistryKey("TarvoBench");
            store = Create();
            DllSetOmbraRegistry(store);
        });
        // Every value of the fully written profile, with its section's key opened once.
        HKEY profile = nullptr;
        RegOpenKeyEx(HKEY_CURRENT_USER, kProfile, 0, KEY_ALL_ACCESS, &profile);
        for (DWORD k = 0;; ++k) {
            char name[256];
            DWORD length = sizeof(name);
            if (RegEnumKeyEx(profile, k, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
                break;
            HKEY section = nullptr;
            RegOpenKeyEx(profile, name, 0, KEY_ALL_ACCESS, &section);
            sections.push_back(section);
            for (DWORD v = 0;; ++v) {
                char valueName[512];
                DWORD nameLength = sizeof(valueName);
                BYTE data[4096];
                DWORD size = sizeof(data);
                DWORD type = 0;
                if (RegEnumValue(section, v, valueName, &nameLength, nullptr, &type, data, &size) != ERROR_SUCCESS)
                    break;
                values.push_back(Value{section, valueName, type, std::vector<BYTE>(data, data + size)});
                if (std::string(name) == "General Settings")
                    general.push_back(values.back());
            }
        }
        RegCloseKey(profile);
    }

    CComPtr<IGeneralSettings> Create()
    {
        CComPtr<IOmbraCreate> create;
        CoCreateInstance(CLSID_OmbraRegistry, nullptr, CLSCTX_INPROC_SERVER, IID_IOmbraCreate,
                         reinterpret_cast<void**>(&create));
        OmbraRegistryCreateInfo info{0, app.get()};
        create->Create(reinterpret_cast<BYTE*>(&info), sizeof(info));
        CComPtr<IGeneralSettings> settings;
        create->QueryInterface(IID_IGeneralSettings, reinterpret_cast<void**>(&settings));
        return settings;
    }

    bench::BenchRoot& root = bench::UseBenchRoot();  // before the thread starts
    testing_support::StaThread sta;
    std::unique_ptr<CWinApp> app;
    CComPtr<IGeneralSettings> store;
    std::vector<HKEY> sections;
    std::vector<Value> values;
    std::vector<Value> general;
};

Setup& TheSetup()
{
    static Setup* setup = new Setup;  // lives to the end of the program, its thread with it
    return *setup;
}

void ReadAll(const std::vector<Value>& values)
{
    for (const Value& v : values) {
        BYTE data[4096];
        DWORD size = sizeof(data);
        DWORD type = 0;
        RegQueryValueEx(v.section, v.name.c_str(), nullptr, &type, data, &size);
        benchmark::DoNotOptimize(data);
    }
}

void BM_CreateVsBareReads(benchmark::State& state)
{
    Setup& s = TheSetup();
    s.sta.Run([&] {
        CComPtr<IGeneralSettings> made;
        bench::RunInterleaved(
            state, 1, [&] { made = s.Create(); }, [&] { ReadAll(s.values); },
            // Released in the untimed step, so that its save of the last used folder is not
            // counted; that write also starts each round with the profile's read cache empty, as
            // a host's start finds it.
            [&] { made.Release(); });
    });
    state.counters["values"] = static_cast<double>(s.values.size());
}
BENCHMARK(BM_CreateVsBareReads)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_ProxiedGetterVsEmptyCall(benchmark::State& state)
{
    Setup& s = TheSetup();
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    bench::RunInterleaved(
        state, 16,
        [] {
            CComPtr<IGeneralSettings> settings;
            DllGetOmbraRegistry(&settings);
            _ELengthUnit unit{};
            settings->GetUnit(&unit);
            benchmark::DoNotOptimize(unit);
        },
        [] {
            CComPtr<IGeneralSettings> settings;
            DllGetOmbraRegistry(&settings);
            settings->SetColorDir(nullptr);
        });
    // Against one bare read too.
    BYTE data[16];
    DWORD size = sizeof(data);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 256; ++i) {
        size = sizeof(data);
        RegQueryValueEx(s.general[0].section, "Unit", nullptr, nullptr, data, &size);
    }
    state.counters["bare_read_ns"] =
        std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() / 256;
    CoUninitialize();
}
BENCHMARK(BM_ProxiedGetterVsEmptyCall)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_GetterVsBareRead(benchmark::State& state)
{
    Setup& s = TheSetup();
    s.sta.Run([&] {
        HKEY section = s.general[0].section;
        bench::RunInterleaved(
            state, 256,
            [&] {
                _ELengthUnit unit{};
                s.store->GetUnit(&unit);
                benchmark::DoNotOptimize(unit);
            },
            [&] {
                BYTE data[16];
                DWORD size = sizeof(data);
                RegQueryValueEx(section, "Unit", nullptr, nullptr, data, &size);
                benchmark::DoNotOptimize(data);
            });
    });
}
BENCHMARK(BM_GetterVsBareRead)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_SetUnitVsBareWrites(benchmark::State& state)
{
    Setup& s = TheSetup();
    s.sta.Run([&] {
        int flip = 0;
        bench::RunInterleaved(
            state, 1, [&] { s.store->SetUnit(static_cast<_ELengthUnit>(flip++ & 1)); },
            [&] {
                for (const Value& v : s.general)
                    RegSetValueEx(v.section, v.name.c_str(), 0, v.type, v.data.data(),
                                  static_cast<DWORD>(v.data.size()));
            });
    });
    state.counters["values"] = static_cast<double>(s.general.size());
}
BENCHMARK(BM_SetUnitVsBareWrites)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
