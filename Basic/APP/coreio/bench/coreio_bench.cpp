// The archivers' hot paths against their yardsticks, in one run:
//   - loading 10^6 mixed 2/4/8-byte values through CBinFileArchiver on CFile64, against fread of
//     the same byte sequence value by value with default stdio buffering;
//   - saving the same sequence, against bare write(2) calls of the same sizes;
//   - SaveValueA/LoadValueA of 64 MiB of doubles in Motorola order, against memcpy of 64 MiB
//     plus a byte-swap loop over it.
// Items are values (or doubles); compare items_per_second of each pair. The files live in a
// data root of their own under /tmp, removed at the end of the run.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "Basic/APP/coreio/BinFileArchiver.h"
#include "platform/utilities/ErrorCodes.h"
#include "platform/win32/ByteOrder.h"

namespace {

constexpr size_t kValues = 1000000;
constexpr size_t kDoubles = (size_t(64) << 20) / sizeof(double);

// A data root and current folder of the benchmark's own, made once; the files go with the run.
char g_root[] = "/tmp/coreio_bench_XXXXXX";

const std::filesystem::path& Root()
{
    static std::filesystem::path root = [] {
        std::filesystem::path path = mkdtemp(g_root);
        setenv("TARVO_HOME", path.c_str(), 1);
        std::filesystem::current_path(path);
        std::atexit([] {
            std::error_code ec;
            std::filesystem::current_path("/tmp", ec);
            std::filesystem::remove_all(g_root, ec);
        });
        return path;
    }();
    return root;
}

// The widths of the mixed sequence (2, 4 or 8), fixed by the seed.
const std::vector<uint8_t>& Widths()
{
    static std::vector<uint8_t> widths = [] {
        std::mt19937 random(7);
        std::vector<uint8_t> w(kValues);
        for (auto& x : w)
            x = static_cast<uint8_t>(2u << (random() % 3));
        return w;
    }();
    return widths;
}

const char* MixedFile()
{
    static std::string path = [] {
        Root();
        CBinFileArchiver out;
        out.Open(u"mixed.bin", FileService_File64, 0x1012);
        uint64_t v = 1;
        for (uint8_t w : Widths()) {
            v = v * 6364136223846793005ull + 1442695040888963407ull;
            if (w == 2)
                out.SaveValue(static_cast<uint16_t>(v));
            else if (w == 4)
                out.SaveValue(static_cast<uint32_t>(v));
            else
                out.SaveValue(v);
        }
        out.Close();
        return (Root() / "mixed.bin").string();
    }();
    return path.c_str();
}

void BM_LoadMixed_Archiver(benchmark::State& state)
{
    MixedFile();
    for (auto _ : state) {
        CBinFileArchiver in;
        in.Open(u"mixed.bin", FileService_File64, 0x20);
        uint64_t sum = 0;
        uint16_t a;
        uint32_t b;
        uint64_t c;
        for (uint8_t w : Widths()) {
            if (w == 2) {
                in.LoadValue(a);
                sum += a;
            } else if (w == 4) {
                in.LoadValue(b);
                sum += b;
            } else {
                in.LoadValue(c);
                sum += c;
            }
        }
        benchmark::DoNotOptimize(sum);
        in.Close();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kValues));
}
BENCHMARK(BM_LoadMixed_Archiver)->Unit(benchmark::kMillisecond);

void BM_LoadMixed_Fread(benchmark::State& state)
{
    const char* path = MixedFile();
    for (auto _ : state) {
        FILE* file = std::fopen(path, "rb");
        uint64_t sum = 0;
        uint16_t a;
        uint32_t b;
        uint64_t c;
        for (uint8_t w : Widths()) {
            if (w == 2) {
                if (std::fread(&a, 2, 1, file) == 1)
                    sum += a;
            } else if (w == 4) {
                if (std::fread(&b, 4, 1, file) == 1)
                    sum += b;
            } else if (std::fread(&c, 8, 1, file) == 1) {
                sum += c;
            }
        }
        benchmark::DoNotOptimize(sum);
        std::fclose(file);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kValues));
}
BENCHMARK(BM_LoadMixed_Fread)->Unit(benchmark::kMillisecond);

void BM_SaveMixed_Archiver(benchmark::State& state)
{
    Root();
    for (auto _ : state) {
        CBinFileArchiver out;
        out.Open(u"saved.bin", FileService_File64, 0x1012);
        uint64_t v = 1;
        for (uint8_t w : Widths()) {
            v += 0x9E3779B97F4A7C15ull;
            if (w == 2)
                out.SaveValue(static_cast<uint16_t>(v));
            else if (w == 4)
                out.SaveValue(static_cast<uint32_t>(v));
            else
                out.SaveValue(v);
        }
        out.Close();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kValues));
}
BENCHMARK(BM_SaveMixed_Archiver)->Unit(benchmark::kMillisecond);

void BM_SaveMixed_Write(benchmark::State& state)
{
    std::string path = (Root() / "written.bin").string();
    for (auto _ : state) {
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        uint64_t v = 1;
        for (uint8_t w : Widths()) {
            v += 0x9E3779B97F4A7C15ull;
            if (::write(fd, &v, w) != w)
                state.SkipWithError("write failed");
        }
        ::close(fd);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kValues));
}
BENCHMARK(BM_SaveMixed_Write)->Unit(benchmark::kMillisecond);

std::vector<double>& Doubles()
{
    static std::vector<double> values = [] {
        std::vector<double> v(kDoubles);
        for (size_t i = 0; i < v.size(); ++i)
            v[i] = static_cast<double>(i) * 0.25;
        return v;
    }();
    return values;
}

void BM_DoublesMotorola_SaveValueA(benchmark::State& state)
{
    Root();
    std::vector<double>& values = Doubles();
    // One file, written over in place: the run measures the transfer, not making the file.
    CBinFileArchiver out;
    out.Open(u"doubles.bin", FileService_File64, 0x1012);
    out.SetIntel(false);
    for (auto _ : state) {
        out.Seek(0, 0);
        out.SaveValueA(values.data(), static_cast<int>(values.size()));
    }
    out.Close();
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kDoubles));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kDoubles * sizeof(double)));
}
BENCHMARK(BM_DoublesMotorola_SaveValueA)->Unit(benchmark::kMillisecond);

void BM_DoublesMotorola_LoadValueA(benchmark::State& state)
{
    Root();
    {
        CBinFileArchiver out;
        out.Open(u"doubles.bin", FileService_File64, 0x1012);
        out.SetIntel(false);
        out.SaveValueA(Doubles().data(), static_cast<int>(kDoubles));
        out.Close();
    }
    std::vector<double> back(kDoubles);
    CBinFileArchiver in;
    in.Open(u"doubles.bin", FileService_File64, 0x20);
    in.SetIntel(false);
    for (auto _ : state) {
        in.Seek(0, 0);
        in.LoadValueA(back.data(), static_cast<int>(back.size()));
        benchmark::DoNotOptimize(back.data());
    }
    in.Close();
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kDoubles));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kDoubles * sizeof(double)));
}
BENCHMARK(BM_DoublesMotorola_LoadValueA)->Unit(benchmark::kMillisecond);

void BM_DoublesMotorola_MemcpySwap(benchmark::State& state)
{
    std::vector<double>& values = Doubles();
    std::vector<double> target(kDoubles);
    for (auto _ : state) {
        std::memcpy(target.data(), values.data(), kDoubles * sizeof(double));
        uint64_t* words = reinterpret_cast<uint64_t*>(target.data());
        for (size_t i = 0; i < kDoubles; ++i)
            words[i] = __builtin_bswap64(words[i]);
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kDoubles));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kDoubles * sizeof(double)));
}
BENCHMARK(BM_DoublesMotorola_MemcpySwap)->Unit(benchmark::kMillisecond);

}  // namespace
