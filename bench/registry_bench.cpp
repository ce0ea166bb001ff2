// Registry reads on an open key, the hot path of the station code (setup values are read per
// row in places), against a bare SQLite lookup of the same row as the yardstick.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <string>

#include "platform/win32/Registry.h"
#include "platform/win32/Sqlite.h"
#include "platform/win32/WinError.h"

namespace {

// A data root of its own for the whole run, removed at exit.
class BenchRoot {
public:
    BenchRoot()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "tarvo-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()))
            root_ = pattern;
        setenv("TARVO_HOME", root_.c_str(), 1);
        HKEY key = nullptr;
        RegCreateKey(HKEY_CURRENT_USER, "Software\\TarvoTrv\\Settings\\1GlobalSettings", &key);
        DWORD value = 42;
        RegSetValueEx(key, "Resolution", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
        const char text[] = "0.00000";
        RegSetValueEx(key, "ScreenCircumference", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof text);
        RegCloseKey(key);
    }
    ~BenchRoot()
    {
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }

private:
    std::filesystem::path root_;
};

void EnsureRoot()
{
    static BenchRoot root;
}

void BM_RegQueryValueExDword(benchmark::State& state)
{
    EnsureRoot();
    HKEY key = nullptr;
    RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\TarvoTrv\\Settings\\1GlobalSettings", 0, KEY_READ, &key);
    for (auto _ : state) {
        DWORD value = 0, size = sizeof value, type = 0;
        LONG rc = RegQueryValueEx(key, "Resolution", nullptr, &type, reinterpret_cast<LPBYTE>(&value), &size);
        benchmark::DoNotOptimize(rc);
        benchmark::DoNotOptimize(value);
    }
    RegCloseKey(key);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RegQueryValueExDword);

void BM_RegQueryValueExString(benchmark::State& state)
{
    EnsureRoot();
    HKEY key = nullptr;
    RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\TarvoTrv\\Settings\\1GlobalSettings", 0, KEY_READ, &key);
    for (auto _ : state) {
        char text[256];
        DWORD size = sizeof text, type = 0;
        LONG rc = RegQueryValueEx(key, "ScreenCircumference", nullptr, &type, reinterpret_cast<LPBYTE>(text), &size);
        benchmark::DoNotOptimize(rc);
        benchmark::DoNotOptimize(text);
    }
    RegCloseKey(key);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RegQueryValueExString);

// What a profile read costs in all: open the section key by its path, read, close.
void BM_OpenQueryClose(benchmark::State& state)
{
    EnsureRoot();
    for (auto _ : state) {
        HKEY key = nullptr;
        RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\TarvoTrv\\Settings\\1GlobalSettings", 0, KEY_READ, &key);
        DWORD value = 0, size = sizeof value;
        LONG rc = RegQueryValueEx(key, "Resolution", nullptr, nullptr, reinterpret_cast<LPBYTE>(&value), &size);
        RegCloseKey(key);
        benchmark::DoNotOptimize(rc);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_OpenQueryClose);

void BM_RegSetValueEx(benchmark::State& state)
{
    EnsureRoot();
    HKEY key = nullptr;
    RegCreateKey(HKEY_CURRENT_USER, "Software\\TarvoTrv\\Bench", &key);
    DWORD value = 0;
    for (auto _ : state) {
        ++value;
        LONG rc = RegSetValueEx(key, "Counter", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
        benchmark::DoNotOptimize(rc);
    }
    RegCloseKey(key);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RegSetValueEx);

// Yardstick: the same indexed lookup on a second connection, with nothing around it.
void BM_SqliteLookupYardstick(benchmark::State& state)
{
    EnsureRoot();
    win32::SqliteDatabase db(win32::RegistryFile());
    win32::SqliteStatement& lookup = db.Cached("SELECT type, data FROM vals WHERE key = ?1 AND fold = ?2");
    int64_t keyId = 0;
    {
        win32::SqliteStatement find = db.Prepare("SELECT key FROM vals WHERE fold = 'resolution'");
        if (find.Step())
            keyId = find.ColumnInt64(0);
        find.Reset();
    }
    for (auto _ : state) {
        lookup.Bind(1, keyId).Bind(2, std::string_view("resolution"));
        bool row = lookup.Step();
        benchmark::DoNotOptimize(row);
        lookup.Reset();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SqliteLookupYardstick);

}  // namespace
