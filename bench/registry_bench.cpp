// Registry reads on an open key, the hot path of the station code (setup values are read per
// row in places), against a bare SQLite point read of the same row as the yardstick.
//
// What is compared: RegQueryValueEx of a DWORD on an open key (the handle look-up, the lock, the
// data-root check, one statement that answers for key and value) against the same indexed SELECT
// of that row on a second connection of the same file, opened with the registry's own options
// (WAL, no SQLite mutex), prepared once, with nothing around it. Both read the same page cache and
// pay the same read transaction (in WAL two fcntl calls on the -shm file, a read lock taken and
// dropped), which is why the yardstick is fair: what is left between them is the registry's own
// work. BM_QueryVsBareRead runs the two interleaved (bench/Interleaved.h), so load on the shared
// machine falls on both; its "ratio" counter is the figure (registry time over bare time).
// BM_Floor_ShmLockPair times that fcntl pair alone: the part of either read no code of ours can
// remove. The separate benchmarks below are kept for their absolute rates.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "bench/Interleaved.h"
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

// The registry's options, for a bare connection that differs from its connection in nothing else.
win32::SqliteOptions RegistryLikeOptions()
{
    win32::SqliteOptions options;
    options.ownLock = true;
    return options;
}

int64_t ResolutionKeyId(win32::SqliteDatabase& db)
{
    win32::SqliteStatement find = db.Prepare("SELECT key FROM vals WHERE fold = 'resolution'");
    int64_t keyId = find.Step() ? find.ColumnInt64(0) : 0;
    find.Reset();
    return keyId;
}

// The figure: registry read over bare read, timed in alternating rounds.
void BM_QueryVsBareRead(benchmark::State& state)
{
    EnsureRoot();
    HKEY key = nullptr;
    RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\TarvoTrv\\Settings\\1GlobalSettings", 0, KEY_READ, &key);
    win32::SqliteDatabase db(win32::RegistryFile(), RegistryLikeOptions());
    win32::SqliteStatement& lookup = db.Cached("SELECT type, data FROM vals WHERE key = ?1 AND fold = ?2");
    const int64_t keyId = ResolutionKeyId(db);
    bench::RunInterleaved(
        state, 256,
        [&] {
            DWORD value = 0, size = sizeof value, type = 0;
            LONG rc = RegQueryValueEx(key, "Resolution", nullptr, &type, reinterpret_cast<LPBYTE>(&value), &size);
            benchmark::DoNotOptimize(rc);
            benchmark::DoNotOptimize(value);
        },
        [&] {
            lookup.Bind(1, keyId).BindStatic(2, std::string_view("resolution"));
            bool row = lookup.Step();
            benchmark::DoNotOptimize(row);
            benchmark::DoNotOptimize(lookup.ColumnBlob(1));
            lookup.Reset();
        });
    RegCloseKey(key);
}
BENCHMARK(BM_QueryVsBareRead)->UseManualTime();

// The floor of a WAL read: the read lock on the -shm file taken and dropped, as SQLite does it.
void BM_Floor_ShmLockPair(benchmark::State& state)
{
    EnsureRoot();
    const std::string file = win32::RegistryFile() + "-floor";
    int fd = open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    for (auto _ : state) {
        struct flock lock {};
        lock.l_whence = SEEK_SET;
        lock.l_start = 124;
        lock.l_len = 1;
        lock.l_type = F_RDLCK;
        benchmark::DoNotOptimize(fcntl(fd, F_SETLK, &lock));
        lock.l_type = F_UNLCK;
        benchmark::DoNotOptimize(fcntl(fd, F_SETLK, &lock));
    }
    close(fd);
    unlink(file.c_str());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Floor_ShmLockPair);

}  // namespace
