// A 64 MiB archive saved over an existing 64 MiB file, both ways, in one run:
//   - Beside: the archiver's save with the create flag (0x1012): a temporary beside the file,
//     flushed, renamed into place, the folder flushed;
//   - InPlace: the same archiver opened on the file without cutting it (0x3012), cut to 0 and
//     written where it is (the save as it was before it moved beside), not flushed;
//   - InPlaceFlushed: InPlace and then a flush of the file, which compares like with like;
//   - the yardstick: open(O_TRUNC), write(2) of 1 MiB blocks and fsync.
// Times are wall-clock (a flush waits on the disk); compare real_time of Beside with each of the
// in-place forms. The files live in a data root of their own under /tmp, removed at the end.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Basic/APP/coreio/BinFileArchiver.h"
#include "Basic/APP/coreio/File64.h"
#include "testing/TestHome.h"

namespace {

constexpr size_t kBlock = size_t(1) << 20;
constexpr size_t kBlocks = 64;
constexpr UINT kCreateExclusive = 0x1012;
constexpr UINT kKeepExclusive = 0x3012;  // create without cutting, read and write, exclusive

// The benchmark's own data root and current folder, made once; the files go with the run.
const std::filesystem::path& Root()
{
    static testing_support::TestHome home;
    return home.Root();
}

const std::vector<char>& Block()
{
    static std::vector<char> block = [] {
        std::vector<char> b(kBlock);
        for (size_t i = 0; i < b.size(); ++i)
            b[i] = static_cast<char>(i * 131 + 7);
        return b;
    }();
    return block;
}

void SaveBlocks(CBinFileArchiver& archive)
{
    for (size_t i = 0; i < kBlocks; ++i)
        archive.SaveBuffer(Block().data(), static_cast<UINT>(kBlock));
}

// Every benchmark starts over an existing 64 MiB file of its own, which it saves anew.
const char* ExistingFile(const char* name)
{
    Root();
    CBinFileArchiver archive;
    archive.Open(name, FileService_File64, kCreateExclusive);
    SaveBlocks(archive);
    archive.Close();
    return name;
}

void Report(benchmark::State& state)
{
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBlock * kBlocks));
}

void BM_Save64MiB_Beside(benchmark::State& state)
{
    const char* name = ExistingFile("beside.bin");
    for (auto _ : state) {
        CBinFileArchiver archive;
        archive.Open(name, FileService_File64, kCreateExclusive);
        SaveBlocks(archive);
        archive.Close();
    }
    Report(state);
}
BENCHMARK(BM_Save64MiB_Beside)->Unit(benchmark::kMillisecond)->UseRealTime();

void SaveInPlace(const char* name)
{
    CBinFileArchiver archive;
    archive.Open(name, FileService_File64, kKeepExclusive);
    archive.SetLength(0);
    SaveBlocks(archive);
    archive.Close();
}

void BM_Save64MiB_InPlace(benchmark::State& state)
{
    const char* name = ExistingFile("inplace.bin");
    for (auto _ : state)
        SaveInPlace(name);
    Report(state);
}
BENCHMARK(BM_Save64MiB_InPlace)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Save64MiB_InPlaceFlushed(benchmark::State& state)
{
    const char* name = ExistingFile("flushed.bin");
    for (auto _ : state) {
        SaveInPlace(name);
        CFile64 file;
        if (!file.Open(name, 0x0041)) {  // write, sharing everything
            state.SkipWithError("open failed");
            break;
        }
        file.Flush();
        file.Close();
    }
    Report(state);
}
BENCHMARK(BM_Save64MiB_InPlaceFlushed)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Save64MiB_WriteFsync(benchmark::State& state)
{
    std::string path = (Root() / "written.bin").string();
    for (auto _ : state) {
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        for (size_t i = 0; i < kBlocks; ++i)
            if (::write(fd, Block().data(), kBlock) != static_cast<ssize_t>(kBlock))
                state.SkipWithError("write failed");
        ::fsync(fd);
        ::close(fd);
    }
    Report(state);
}
BENCHMARK(BM_Save64MiB_WriteFsync)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
