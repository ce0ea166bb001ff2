// The setup store's hot paths against bare SQLite work on the same registry database, in the
// same run: (a) an indexed read, (b) the first build of the store object (289 entries read),
// (c) an indexed write.
//
// The write: HDWSETUP_SetSetupValue formats the value and writes it through the profile path
// (the section key opened by its path, RegSetValueEx, the key closed), which commits one
// transaction in the registry. The yardstick is that transaction done bare on a second connection
// of the same file: BEGIN IMMEDIATE, one UPDATE of an existing value of the same section by key
// id and folded name, COMMIT. Both fire the same triggers, write to the same WAL and take the same
// locks, so what is left between them is the store's and the registry's own work.
// BM_SetValueVsWriteTransaction runs the two interleaved (bench/Interleaved.h), so that load on
// the shared machine falls on both; its "ratio" counter is the figure. The WAL is checkpointed
// between iterations, untimed, so that no round pays for a checkpoint.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/Interleaved.h"
#include "Station/hwconf32/Hwconf32.h"
#include "testing/TestHome.h"
#include "platform/mfc/WinApp.h"
#include "platform/win32/Registry.h"
#include "platform/win32/Sqlite.h"

namespace {

class CBenchApp : public CWinApp {
public:
    CBenchApp() : CWinApp("BENCH") { SetRegistryKey("TarvoTrv"); }
};

CBenchApp theApp;

// The store's own entries besides the table (21, in the global section but for four).
const char* const kMemberKeys[] = {
    "Device",     "Optical",        "Controller",    "Network",           "Emulation",
    "Delay",      "Level",          "OPMode",        "Resolution",        "Measure",
    "Language",   "AvailLanguages", "Path",          "CalibrationModeOn", "ExposeSpeedMS",
    "ExposeMoves", "ExposeSMFrequence", "ExposeCurrentIndex", "PrintReport", "MachineNameForPrintReport",
    "MinLengthForPrintReportMm",
};

// A data root for the run, with every value the store reads present (one build writes the
// missing ones), and the key ids of the two sections.
struct BenchRegistry {
    BenchRegistry()
    {
        HDWSETUP_SetSetupValue(0, 450);
        for (int index = 0; index < 134; ++index)
            if (HDWSETUP_GetSetupValue(index) == 0)
                HDWSETUP_SetSetupValue(index, 0);
        HDWSETUP_CleanUpDLL();
        device = KeyId("Software\\TarvoTrv\\Settings\\Record Station");
        global = KeyId("Software\\TarvoTrv\\Settings\\1GlobalSettings");
        for (int index = 0; index < 134; ++index) {
            char name[256] = {};
            HDWSETUP_GetSetupEntry(index, name, sizeof name);
            names.push_back(Fold(name));
        }
    }

    int64_t KeyId(const char* path)
    {
        win32::SqliteDatabase db(win32::RegistryFile());
        int64_t parent = 2;  // HKEY_CURRENT_USER
        std::string rest = path;
        for (size_t at = 0; at <= rest.size();) {
            const size_t end = std::min(rest.find('\\', at), rest.size());
            win32::SqliteStatement find = db.Prepare("SELECT id FROM keys WHERE parent = ?1 AND fold = ?2");
            find.Bind(1, parent).Bind(2, std::string_view(Fold(rest.substr(at, end - at))));
            parent = find.Step() ? find.ColumnInt64(0) : 0;
            find.Reset();
            at = end + 1;
        }
        return parent;
    }

    static std::string Fold(std::string name)
    {
        for (char& c : name)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        return name;
    }

    testing_support::TestHome home;
    int64_t device = 0;
    int64_t global = 0;
    std::vector<std::string> names;
};

BenchRegistry& Registry()
{
    static BenchRegistry registry;
    return registry;
}

// Yardstick of (a) and (b): one point read of a value by key id and folded name.
bool PointRead(win32::SqliteStatement& lookup, int64_t key, std::string_view fold)
{
    lookup.Bind(1, key).Bind(2, fold);
    const bool row = lookup.Step();
    benchmark::DoNotOptimize(lookup.ColumnBlob(1));
    lookup.Reset();
    return row;
}

void BM_GetSetupValue(benchmark::State& state)
{
    Registry();
    for (auto _ : state)
        benchmark::DoNotOptimize(HDWSETUP_GetSetupValue(0));
    HDWSETUP_CleanUpDLL();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GetSetupValue);

void BM_PointReadYardstick(benchmark::State& state)
{
    BenchRegistry& registry = Registry();
    win32::SqliteDatabase db(win32::RegistryFile());
    win32::SqliteStatement& lookup = db.Cached("SELECT type, data FROM vals WHERE key = ?1 AND fold = ?2");
    for (auto _ : state)
        benchmark::DoNotOptimize(PointRead(lookup, registry.device, "rpmmin"));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PointReadYardstick);

void BM_BuildStore(benchmark::State& state)
{
    Registry();
    char device[32];
    for (auto _ : state) {
        state.PauseTiming();
        HDWSETUP_CleanUpDLL();
        state.ResumeTiming();
        HDWSETUP_GetDevice(device, sizeof device);  // builds the store object
    }
    HDWSETUP_CleanUpDLL();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BuildStore)->Unit(benchmark::kMillisecond);

void BM_BuildStoreYardstick(benchmark::State& state)
{
    BenchRegistry& registry = Registry();
    win32::SqliteDatabase db(win32::RegistryFile());
    win32::SqliteStatement& lookup = db.Cached("SELECT type, data FROM vals WHERE key = ?1 AND fold = ?2");
    std::vector<std::string> members;
    for (const char* key : kMemberKeys)
        members.push_back(BenchRegistry::Fold(key));
    for (auto _ : state) {
        // 21 members, then an entry and a list view per index: 289 reads.
        for (const std::string& member : members)
            PointRead(lookup, registry.global, member);
        for (const std::string& name : registry.names) {
            PointRead(lookup, registry.device, name);
            PointRead(lookup, registry.device, name);
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BuildStoreYardstick)->Unit(benchmark::kMillisecond);

void BM_SetSetupValue(benchmark::State& state)
{
    Registry();
    double value = 0;
    for (auto _ : state)
        HDWSETUP_SetSetupValue(34, ++value);
    HDWSETUP_CleanUpDLL();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SetSetupValue);

void BM_WriteTransactionYardstick(benchmark::State& state)
{
    BenchRegistry& registry = Registry();
    win32::SqliteDatabase db(win32::RegistryFile());
    win32::SqliteStatement& update = db.Cached("UPDATE vals SET data = ?3 WHERE key = ?1 AND fold = ?2");
    double value = 0;
    for (auto _ : state) {
        const std::string text = std::to_string(++value);
        db.Exec("BEGIN IMMEDIATE");
        update.Bind(1, registry.device).Bind(2, std::string_view("calibraterepcount"));
        update.BindBlob(3, text.c_str(), text.size() + 1);
        update.Step();
        update.Reset();
        db.Exec("COMMIT");
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WriteTransactionYardstick);

void BM_SetValueVsWriteTransaction(benchmark::State& state)
{
    BenchRegistry& registry = Registry();
    win32::SqliteDatabase db(win32::RegistryFile());
    win32::SqliteStatement& update = db.Cached("UPDATE vals SET data = ?3 WHERE key = ?1 AND fold = ?2");
    double mine = 0;
    double theirs = 0;
    bench::RunInterleaved(
        state, 32, [&] { HDWSETUP_SetSetupValue(34, ++mine); },
        [&] {
            const std::string text = std::to_string(++theirs);
            db.Exec("BEGIN IMMEDIATE");
            update.Bind(1, registry.device).Bind(2, std::string_view("calibraterepcount"));
            update.BindBlob(3, text.c_str(), text.size() + 1);
            update.Step();
            update.Reset();
            db.Exec("COMMIT");
        },
        // Both write to one WAL, and SQLite checkpoints it in the commit that crosses 1000
        // pages: a few milliseconds on one side or the other at random. Checkpointed here
        // instead, outside the rounds, it lands on neither.
        [&] { db.Exec("PRAGMA wal_checkpoint(PASSIVE)"); });
    HDWSETUP_CleanUpDLL();
}
BENCHMARK(BM_SetValueVsWriteTransaction)->UseManualTime();

}  // namespace
