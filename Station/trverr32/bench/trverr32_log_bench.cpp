// The log's hot path against yardsticks in the same run:
//   Filtered        a line at the default Level 0 (nothing written), vs two point reads of the
//                   same two values with prepared statements on the registry database (the log
//                   needs its two settings for every line and must see another program's change
//                   of them at once; it answers from its profile cache while the registry's stamp
//                   is unchanged, which a program that reads the registry for each line cannot),
//                   and vs the bare taking of that stamp (BM_YardstickRegistryStamp), the check
//                   each line makes to see a change by any process: the filtered line's floor;
//   Written         a log line (83 bytes with its stamp and line end), vs POSIX open + append
//                   write + close of a line of the same length to a file in the same folder of
//                   the C drive (the same path walk), plus the two point reads (argument 1). The
//                   log closes its file after every line, since other programs read, move and
//                   write it, so open and close are part of any fair comparison; argument 0 is
//                   the bare open + write + close, without the settings;
//   FloorSyscalls   the system calls a line cannot do without beyond the yardstick's, bare: the
//                   look at the file (the open's own), the share-mode record of the open (one
//                   lock taken and one looked at, released at the close) and the look at the
//                   length (roll-over), plus the yardstick (argument 1 with the point reads, 0
//                   without).
// Other programs of the data root see every line as it is written, so no yardstick may buffer.
//
// The figures: BM_WrittenLineVsAppend times the line against the bare open + write + close, and
// BM_FloorVsAppend the floor's system calls against the same, each in alternating rounds
// (bench/Interleaved.h) on the thread's own time (no side waits for anything: the files are in
// the page cache and no other process holds their locks), so that load on the shared machine
// falls on neither; their "ratio" counters are the line's figure and the part of it that no code
// above the system calls can remove. The separate benchmarks are kept for their absolute times.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "Station/trverr32/Trverr32.h"
#include "bench/Interleaved.h"
#include "platform/win32/DataRoot.h"
#include "platform/win32/Registry.h"
#include "platform/win32/Sqlite.h"

namespace {

// A data root of the benchmark's own, with the log settings stored.
class BenchHome {
public:
    BenchHome()
    {
        char pattern[] = "/tmp/trverr32-bench-XXXXXX";
        root_ = mkdtemp(pattern);
        setenv("TARVO_HOME", root_.c_str(), 1);
        std::filesystem::current_path(root_);
    }
    ~BenchHome()
    {
        std::error_code ec;
        std::filesystem::current_path("/", ec);
        std::filesystem::remove_all(root_, ec);
    }
    static void SetLevel(const char* file, const char* level)
    {
        HKEY key = nullptr;
        DWORD disposition = 0;
        RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\TarvoTrv\\TraceScope\\LOGData", 0, nullptr, 0, KEY_ALL_ACCESS,
                       nullptr, &key, &disposition);
        RegSetValueEx(key, "File", 0, REG_SZ, reinterpret_cast<const BYTE*>(file), static_cast<DWORD>(std::strlen(file) + 1));
        RegSetValueEx(key, "Level", 0, REG_SZ, reinterpret_cast<const BYTE*>(level), static_cast<DWORD>(std::strlen(level) + 1));
        RegCloseKey(key);
    }

private:
    std::filesystem::path root_;
};

// Two point reads of the stored File and Level values, as the registry keeps them.
class PointReads {
public:
    PointReads() : db_(win32::DataRoot() / "registry.sqlite")
    {
        auto find = db_.Prepare("SELECT key, fold FROM vals WHERE name = ?1");
        for (int i = 0; i < 2; ++i) {
            find.Bind(1, i == 0 ? "File" : "Level");
            if (find.Step()) {
                key_[i] = find.ColumnInt64(0);
                fold_[i] = std::string(find.ColumnText(1));
            }
            find.Reset();
        }
        read_ = db_.Prepare("SELECT type, data FROM vals WHERE key = ?1 AND fold = ?2");
    }
    size_t Run()
    {
        size_t bytes = 0;
        for (int i = 0; i < 2; ++i) {
            read_.Bind(1, key_[i]).Bind(2, fold_[i]);
            if (read_.Step())
                bytes += read_.ColumnBlob(1).size();
            read_.Reset();
        }
        return bytes;
    }

private:
    win32::SqliteDatabase db_;
    win32::SqliteStatement read_;
    int64_t key_[2] = {};
    std::string fold_[2];
};

const char kLine[] = "CEngraveJob::RunRow row %5d of %5d done, speed %4d rpm\n";
// What the log writes for kLine: its stamp, the text and the line end.
const std::string kWrittenLine =
    "12/16/26 - 22:00:00: CEngraveJob::RunRow row     1 of     2 done, speed    3 rpm\n\r\n";

// Keeps a file below the log's roll-over size, so that each line is an append.
void KeepShort(const std::filesystem::path& file)
{
    std::error_code ec;
    if (std::filesystem::file_size(file, ec) > 90000)
        std::filesystem::resize_file(file, 0, ec);
}

// The yardstick: open, append the line, close.
void AppendLine(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    benchmark::DoNotOptimize(::write(fd, kWrittenLine.data(), kWrittenLine.size()));
    ::close(fd);
}

// The system calls of a written line, bare: the yardstick's, and the open's look at the file, its
// share-mode record in `tableFd` and the look at the length.
void FloorLine(const std::string& path, int tableFd)
{
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    struct stat st;
    benchmark::DoNotOptimize(::fstat(fd, &st));
    struct flock take = {};
    take.l_type = F_RDLCK;
    take.l_whence = SEEK_SET;
    take.l_start = static_cast<off_t>(st.st_ino % 4096) * 8;
    take.l_len = 3;
    benchmark::DoNotOptimize(::fcntl(tableFd, F_OFD_SETLK, &take));
    struct flock look = take;
    look.l_type = F_WRLCK;
    look.l_start += 3;
    benchmark::DoNotOptimize(::fcntl(tableFd, F_OFD_GETLK, &look));
    benchmark::DoNotOptimize(::lseek(fd, 0, SEEK_END));
    benchmark::DoNotOptimize(::write(fd, kWrittenLine.data(), kWrittenLine.size()));
    ::close(fd);
    struct flock release = take;
    release.l_type = F_UNLCK;
    release.l_len = 8;
    benchmark::DoNotOptimize(::fcntl(tableFd, F_OFD_SETLK, &release));
}

void BM_FilteredLine(benchmark::State& state)
{
    BenchHome home;
    BenchHome::SetLevel("C:\\TEMP\\TRVSERV.TSC", "0");
    for (auto _ : state)
        TRVERROR_WriteToLOGFile(kLine, 1, 2, 3);
}

void BM_YardstickTwoPointReads(benchmark::State& state)
{
    BenchHome home;
    BenchHome::SetLevel("C:\\TEMP\\TRVSERV.TSC", "0");
    PointReads reads;
    for (auto _ : state)
        benchmark::DoNotOptimize(reads.Run());
}

void BM_YardstickRegistryStamp(benchmark::State& state)
{
    BenchHome home;
    BenchHome::SetLevel("C:\\TEMP\\TRVSERV.TSC", "0");
    win32::RegistryStamp stamp;
    for (auto _ : state)
        benchmark::DoNotOptimize(win32::TakeRegistryStamp(stamp));
}

void BM_WrittenLine(benchmark::State& state)
{
    BenchHome home;
    BenchHome::SetLevel("C:\\TEMP\\BENCH.TSC", "33");
    for (auto _ : state) {
        TRVERROR_WriteToLOGFile(kLine, 1, 2, 3);
        state.PauseTiming();
        KeepShort(win32::DataRoot() / "drives/c/TEMP/BENCH.TSC");
        state.ResumeTiming();
    }
}

void BM_YardstickAppendPlusReads(benchmark::State& state)
{
    BenchHome home;
    BenchHome::SetLevel("C:\\TEMP\\BENCH.TSC", "33");
    PointReads reads;
    const bool withReads = state.range(0) != 0;
    std::filesystem::create_directories(win32::DataRoot() / "drives/c/TEMP");
    const std::string path = (win32::DataRoot() / "drives/c/TEMP/APPEND.TSC").string();
    for (auto _ : state) {
        if (withReads)
            benchmark::DoNotOptimize(reads.Run());
        AppendLine(path);
        state.PauseTiming();
        KeepShort(path);
        state.ResumeTiming();
    }
}

// The yardstick with the calls the platform's open adds for its share modes and the log adds for
// its roll-over, made directly: a floor for the written line.
void BM_FloorSyscalls(benchmark::State& state)
{
    BenchHome home;
    BenchHome::SetLevel("C:\\TEMP\\BENCH.TSC", "33");
    PointReads reads;
    const bool withReads = state.range(0) != 0;
    std::filesystem::create_directories(win32::DataRoot() / "drives/c/TEMP");
    const std::string path = (win32::DataRoot() / "drives/c/TEMP/FLOOR.TSC").string();
    const std::string table = (win32::DataRoot() / "floor-table").string();
    const int tableFd = ::open(table.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    for (auto _ : state) {
        if (withReads)
            benchmark::DoNotOptimize(reads.Run());
        FloorLine(path, tableFd);
        state.PauseTiming();
        KeepShort(path);
        state.ResumeTiming();
    }
    ::close(tableFd);
}

// The figure of the written line: the line over the bare open + write + close, in alternating
// rounds; the files are kept short between iterations, untimed.
void BM_WrittenLineVsAppend(benchmark::State& state)
{
    BenchHome home;
    BenchHome::SetLevel("C:\\TEMP\\BENCH.TSC", "33");
    TRVERROR_WriteToLOGFile(kLine, 1, 2, 3);  // the folder and the file exist
    const std::filesystem::path log = win32::DataRoot() / "drives/c/TEMP/BENCH.TSC";
    const std::string path = (win32::DataRoot() / "drives/c/TEMP/APPEND.TSC").string();
    bench::RunInterleaved<bench::ThreadClock>(
        state, 16, [] { TRVERROR_WriteToLOGFile(kLine, 1, 2, 3); }, [&] { AppendLine(path); },
        [&] {
            KeepShort(log);
            KeepShort(path);
        });
}

// The floor's share of that figure: the bare system calls of a line over the same yardstick.
void BM_FloorVsAppend(benchmark::State& state)
{
    BenchHome home;
    std::filesystem::create_directories(win32::DataRoot() / "drives/c/TEMP");
    const std::string floor = (win32::DataRoot() / "drives/c/TEMP/FLOOR.TSC").string();
    const std::string path = (win32::DataRoot() / "drives/c/TEMP/APPEND.TSC").string();
    const std::string table = (win32::DataRoot() / "floor-table").string();
    const int tableFd = ::open(table.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    bench::RunInterleaved<bench::ThreadClock>(
        state, 16, [&] { FloorLine(floor, tableFd); }, [&] { AppendLine(path); },
        [&] {
            KeepShort(floor);
            KeepShort(path);
        });
    ::close(tableFd);
}

BENCHMARK(BM_FilteredLine);
BENCHMARK(BM_YardstickTwoPointReads);
BENCHMARK(BM_YardstickRegistryStamp);
BENCHMARK(BM_WrittenLine);
BENCHMARK(BM_YardstickAppendPlusReads)->Arg(1)->Arg(0);
BENCHMARK(BM_FloorSyscalls)->Arg(1)->Arg(0);
BENCHMARK(BM_WrittenLineVsAppend)->UseManualTime();
BENCHMARK(BM_FloorVsAppend)->UseManualTime();

}  // namespace
