// The archivers' hot paths against their yardsticks, in one run:
//   - loading 10^6 mixed 2/4/8-byte values through CBinFileArchiver on CFile64, against fread of
//     the same byte sequence value by value with default stdio buffering: both take one value a
//     call from a buffered file, so the ratio is the archiver's per-value cost;
//   - saving the same sequence, against bare write(2) calls of the same sizes (the archiver writes
//     each value through, unbuffered, so one system call a value is the fair floor);
//   - SaveValueA/LoadValueA of 64 MiB of doubles in Motorola order. The load's yardstick is memcpy
//     of 64 MiB plus a byte-swap loop over it: the least work a load must do is to move the bytes
//     from memory (the page cache) into the caller's array and reverse each value, and the
//     yardstick does exactly that in user space, with no system call. Its two buffers come from
//     bench/YardstickBuffers.h (2 KiB apart modulo 4 KiB, away from glibc's slow placement), and
//     both sides write into an array that is already mapped. Beside it, pread(2) of the same
//     64 MiB file alone, with no reversal, shows the floor the kernel's copy sets. The _Vector
//     forms load into a plain std::vector as callers allocate it: glibc hands out such large
//     blocks 16 bytes past a page start, which is the kernel copy's own slow placement against
//     the page cache (about 2.5x slower here), so their floor is the pread of that placement.
// Items are values (or doubles); compare items_per_second of each pair. The files live in a
// data root of their own under /tmp, removed at the end of the run.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "Basic/APP/coreio/BinFileArchiver.h"
#include "bench/YardstickBuffers.h"
#include "platform/utilities/ErrorCodes.h"
#include "platform/win32/ByteOrder.h"
#include "testing/TestHome.h"

namespace {

constexpr size_t kValues = 1000000;
constexpr size_t kDoubles = (size_t(64) << 20) / sizeof(double);

// The benchmark's own data root and current folder, made once; the files go with the run.
const std::filesystem::path& Root()
{
    static testing_support::TestHome home;
    return home.Root();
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

const char* DoublesFile()
{
    static std::string path = [] {
        Root();
        CBinFileArchiver out;
        out.Open(u"doubles_motorola.bin", FileService_File64, 0x1012);
        out.SetIntel(false);
        out.SaveValueA(Doubles().data(), static_cast<int>(kDoubles));
        out.Close();
        return (Root() / "doubles_motorola.bin").string();
    }();
    return path.c_str();
}

// Loads into `back` (kDoubles elements, already mapped).
void LoadDoubles(benchmark::State& state, double* back)
{
    CBinFileArchiver in;
    in.Open(u"doubles_motorola.bin", FileService_File64, 0x20);
    in.SetIntel(false);
    for (auto _ : state) {
        in.Seek(0, 0);
        in.LoadValueA(back, static_cast<int>(kDoubles));
        benchmark::DoNotOptimize(back);
        benchmark::ClobberMemory();
    }
    in.Close();
    if (back[kDoubles - 1] != Doubles()[kDoubles - 1])
        state.SkipWithError("loaded doubles differ");
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kDoubles));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kDoubles * sizeof(double)));
}

void BM_DoublesMotorola_LoadValueA(benchmark::State& state)
{
    DoublesFile();
    // Placed as the yardstick places its target, so the two differ only in where the bytes come from.
    bench::YardstickTarget<double> back(kDoubles, Doubles().data());
    std::fill_n(back.data(), kDoubles, 0.0);
    LoadDoubles(state, back.data());
}
BENCHMARK(BM_DoublesMotorola_LoadValueA)->Unit(benchmark::kMillisecond);

void BM_DoublesMotorola_LoadValueA_Vector(benchmark::State& state)
{
    DoublesFile();
    std::vector<double> back(kDoubles);
    LoadDoubles(state, back.data());
}
BENCHMARK(BM_DoublesMotorola_LoadValueA_Vector)->Unit(benchmark::kMillisecond);

void BM_DoublesMotorola_MemcpySwap(benchmark::State& state)
{
    std::vector<double>& values = Doubles();
    bench::YardstickTarget<double> target(kDoubles, values.data());
    std::fill_n(target.data(), kDoubles, 0.0);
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

// The floor of a load from the page cache: one pread(2) of the whole file, nothing reversed.
void PreadDoubles(benchmark::State& state, double* target)
{
    int fd = ::open(DoublesFile(), O_RDONLY);
    const size_t bytes = kDoubles * sizeof(double);
    for (auto _ : state) {
        size_t done = 0;
        while (done < bytes) {
            ssize_t n = ::pread(fd, reinterpret_cast<char*>(target) + done, bytes - done, static_cast<off_t>(done));
            if (n <= 0) {
                state.SkipWithError("pread failed");
                break;
            }
            done += static_cast<size_t>(n);
        }
        benchmark::DoNotOptimize(target);
        benchmark::ClobberMemory();
    }
    ::close(fd);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kDoubles));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kDoubles * sizeof(double)));
}

void BM_DoublesMotorola_PreadFloor(benchmark::State& state)
{
    bench::YardstickTarget<double> target(kDoubles, Doubles().data());
    std::fill_n(target.data(), kDoubles, 0.0);
    PreadDoubles(state, target.data());
}
BENCHMARK(BM_DoublesMotorola_PreadFloor)->Unit(benchmark::kMillisecond);

void BM_DoublesMotorola_PreadFloor_Vector(benchmark::State& state)
{
    std::vector<double> target(kDoubles);
    PreadDoubles(state, target.data());
}
BENCHMARK(BM_DoublesMotorola_PreadFloor_Vector)->Unit(benchmark::kMillisecond);

}  // namespace
