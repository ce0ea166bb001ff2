// Benchmarks of the models' storage operations against yardsticks measured in the same run
// (bench/Interleaved.h, wall clock, one round of each per iteration):
//
//   SaveBitmapHalfCached  SaveBitmap of an 8-bit compressed design-like model of 10,000 lines of
//                         10,000 pixels whose first half is cached and whose second half lies in
//                         the temporary file, into a file of its own, against pread of the
//                         uncached half's extents plus write of all the model's bytes in 32 MiB
//                         pieces: the same bytes read and written, so the ratio is the cost of
//                         the staging and the records.
//   LoadModelFull         LoadModel of that model with a cache of every line from the main file
//                         its save wrote, against pread of the same extents in line order.
//   ToggleStorageForm     the switch of that model to the expanded form and back (no yardstick).
//   RecordRoundTrip       the package's record of 8 models of 10,000 lines saved and loaded, against
//                         memcpy plus a byte swap of the same bytes twice.
//   FillAndCopy/0, /1     FillModel and CopyModel of 10,000 × 10,000 expanded 8-bit models held
//                         whole in the cache, against memset and memcpy of the same bytes.
//   PackageZeroRoundTrip  a package of 64 models moved into package 0 and back, no target.
//
// Run with --benchmark_repetitions=5 and report the ratio's median with the core count.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <cstdio>
#include <vector>

#include "Basic/APP/FileData/model/ImageModel.h"
#include "Basic/APP/FileData/model/ModelContainer.h"
#include "bench/Interleaved.h"
#include "testing/fwhost/DesignDoubles.h"
#include "testing/fwhost/FakePattern.h"
#include "testing/lines/LineContent.h"
#include "testing/model/ModelsProcess.h"
#include "testing/model/TestModelContainerRoot.h"
#include "testing/model/TestPackage.h"

namespace {

constexpr uint32_t kLines = 10000;
constexpr uint32_t kPixels = 10000;
constexpr size_t kPiece = size_t{32} << 20;
constexpr UINT kReadWrite = 0x0002;

void Fill(CImageModel<uint8_t>& model)
{
    for (uint32_t i = 0; i < kLines; ++i) {
        const std::vector<uint8_t> pixels = lines::MakeLineContent<uint8_t>(lines::LineContent::DesignLike, kPixels, i);
        ILineData* line = nullptr;
        model.ReadLines(static_cast<int>(i), 1, &line);
        line->Uncompress();
        void* buffer = nullptr;
        line->GetLine(&buffer);
        std::copy(pixels.begin(), pixels.end(), static_cast<uint8_t*>(buffer));
        line->Release();
        model.WriteLines(static_cast<int>(i), 1);
    }
    model.FlushDirtyLines();
}

void Touch(CImageModel<uint8_t>& model, uint32_t first, uint32_t count)
{
    for (uint32_t i = first; i < first + count; ++i) {
        ILineData* line = nullptr;
        model.ReadLines(static_cast<int>(i), 1, &line);
        line->Release();
        model.DiscardLines(static_cast<int>(i), 1);
    }
}

void ReopenTmp(modeltest::TestModelContainerRoot& package)
{
    package.tmpFile.Close();
    package.tmpFile.Open("tmp.bin", FileService_File64, kReadWrite);
}

void SaveBitmapHalfCached(benchmark::State& state)
{
    modeltest::EnsureModelsProcess();
    modeltest::TestModelContainerRoot package(kLines, kPixels, PixmapType_L08Compressed);
    package.OpenFiles();
    CImageModel<uint8_t> model(&package, kLines / 2, 2, 0, 0);
    Fill(model);
    Touch(model, 0, kLines / 2);
    ReopenTmp(package);
    std::vector<uint32_t> uncached;
    uint64_t total = 0;
    for (uint32_t i = 0; i < kLines; ++i) {
        total += model.GetLineInfo(i).ui64StoredSize;
        if (model.FindCachedBlock(i) < 0) {
            uncached.push_back(i);
        }
    }
    std::FILE* touch = std::fopen("out.bin", "wb");
    std::fclose(touch);
    CBinFileArchiver out;
    out.Open("out.bin", FileService_File64, kReadWrite);
    const int tmpFd = ::open("tmp.bin", O_RDONLY);
    const int outFd = ::open("yard.bin", O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<uint8_t> staging(std::min<uint64_t>(total, kPiece));
    bench::RunInterleaved(
        state, 1,
        [&] {
            package.m_vui64FirstBitmapOffsets.assign(1, 8);
            model.SaveBitmap(&out);
            model.DropSavedLines();
        },
        [&] {
            for (uint32_t i : uncached) {
                const CModelLineInfo& r = model.GetLineInfo(i);
                benchmark::DoNotOptimize(::pread(tmpFd, staging.data(), r.ui64StoredSize, static_cast<off_t>(r.ui64Offset)));
            }
            ::lseek(outFd, 8, SEEK_SET);
            for (uint64_t left = total; left > 0;) {
                const size_t n = static_cast<size_t>(std::min<uint64_t>(left, staging.size()));
                benchmark::DoNotOptimize(::write(outFd, staging.data(), n));
                left -= n;
            }
        });
    ::close(tmpFd);
    ::close(outFd);
    state.counters["MiB"] = static_cast<double>(total) / (1 << 20);
}
BENCHMARK(SaveBitmapHalfCached)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void LoadModelFull(benchmark::State& state)
{
    modeltest::EnsureModelsProcess();
    modeltest::TestModelContainerRoot package(kLines, kPixels, PixmapType_L08Compressed);
    package.OpenFiles();
    CImageModel<uint8_t> model(&package, kLines, 2, 0, 0);
    Fill(model);
    // The lines into the main file, committed, as after a save.
    package.m_vui64FirstBitmapOffsets.assign(1, 8);
    model.SaveBitmap(&package.mainFile);
    model.CommitSavedLines();
    package.mainFile.Close();
    package.mainFile.Open("main.bin", FileService_File64, kReadWrite);
    const int fd = ::open("main.bin", O_RDONLY);
    std::vector<uint8_t> buffer(2 * kPixels + 2);
    bench::RunInterleaved(
        state, 1, [&] { model.LoadModel(); },
        [&] {
            for (uint32_t i = 0; i < kLines; ++i) {
                const CModelLineInfo& r = model.GetLineInfo(i);
                benchmark::DoNotOptimize(::pread(fd, buffer.data(), r.ui64StoredSize, static_cast<off_t>(r.ui64Offset)));
            }
        });
    ::close(fd);
}
BENCHMARK(LoadModelFull)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void ToggleStorageForm(benchmark::State& state)
{
    modeltest::EnsureModelsProcess();
    modeltest::TestModelContainerRoot package(kLines, kPixels, PixmapType_L08Compressed);
    package.OpenFiles();
    CImageModel<uint8_t> model(&package, kLines, 2, 0, 0);
    Fill(model);
    for (auto _ : state) {
        model.ToggleStorageForm();
        package.m_vModelProperties[0].usPixmapType = PixmapType_L08Expanded;
        model.ToggleStorageForm();
        package.m_vModelProperties[0].usPixmapType = PixmapType_L08Compressed;
    }
}
BENCHMARK(ToggleStorageForm)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

// ---- the package ----------------------------------------------------------------------------

namespace {

using modeltest::EndPackage;
using modeltest::MakePackage;

// The record of 8 models of 10,000 lines (line indexes of 960 KB), Motorola order, saved and
// loaded again, against memcpy plus a byte swap of the same bytes.
void RecordRoundTrip(benchmark::State& state)
{
    modeltest::EnsureModelsProcess();
    modeltest::TestModelContainerRoot files(1, 1, PixmapType_L08Compressed);
    files.OpenFiles();
    files.tagFile.SetIntel(false);
    CComPtr<IImageModelContainer> holder;
    CImageModelContainer* p = MakePackage(holder, files, kLines, 4);
    p->SetCacheWidthForModel(1);
    for (int i = 0; i < 8; ++i) {
        USHORT index = 0;
        p->AddModel(PixmapType_L08Compressed, ModelType_Screen, 0, &index);
    }
    const size_t bytes = 8 * 12 * size_t{kLines} + 8 + 46 + 18 * 8;
    // The yardstick's buffers are made and touched here; the subject's file and models get one
    // untimed round, so that neither side's first round pays for making its memory.
    std::vector<uint8_t> from(bytes, 0x5A), to(bytes);
    auto roundTrip = [&] {
        files.tagFile.Seek(0, 0, true);
        p->SaveTagObj(&files.tagFile);
        files.tagFile.Seek(0, 0, false);
        p->LoadTagObj(&files.tagFile);
    };
    roundTrip();
    bench::RunInterleaved(
        state, 1, roundTrip,
        [&] {
            for (int pass = 0; pass < 2; ++pass) {
                std::memcpy(to.data(), from.data(), bytes);
                uint64_t* words = reinterpret_cast<uint64_t*>(to.data());
                for (size_t i = 0; i < bytes / 8; ++i) {
                    words[i] = __builtin_bswap64(words[i]);
                }
                benchmark::DoNotOptimize(to.data());
            }
        });
    EndPackage(holder);
}
BENCHMARK(RecordRoundTrip)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// FillModel and CopyModel of 10,000-line expanded 8-bit models of 10,000 pixels, every line
// cached, against memset and memcpy of the same bytes.
void FillAndCopy(benchmark::State& state)
{
    modeltest::EnsureModelsProcess();
    modeltest::TestModelContainerRoot files(1, 1, PixmapType_L08Compressed);
    files.OpenFiles();
    CComPtr<IImageModelContainer> holder;
    CImageModelContainer* p = MakePackage(holder, files, kLines, kPixels);
    p->SetCacheWidthForModel(kLines);
    USHORT index = 0;
    p->AddModel(PixmapType_L08Expanded, ModelType_Screen, 0, &index);
    p->AddModel(PixmapType_L08Expanded, ModelType_Screen, 0, &index);
    std::vector<uint8_t> a(size_t{kLines} * kPixels), b(a.size());
    const bool copy = state.range(0) != 0;
    unsigned colour = 1;
    bench::RunInterleaved(
        state, 1,
        [&] {
            if (copy) {
                p->CopyModel(0, 1, FALSE);
            } else {
                p->FillModel(0, ++colour & 0xFF, FALSE);
            }
        },
        [&] {
            if (copy) {
                std::memcpy(b.data(), a.data(), a.size());
            } else {
                std::memset(a.data(), static_cast<int>(++colour & 0xFF), a.size());
            }
            benchmark::DoNotOptimize(a.data());
            benchmark::DoNotOptimize(b.data());
        });
    EndPackage(holder);
}
BENCHMARK(FillAndCopy)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// A package of 64 models of 1,000 lines moved into package 0 and fetched back, the pattern and
// the header doubles reached through the GIT as the package reaches its own.
void PackageZeroRoundTrip(benchmark::State& state)
{
    modeltest::EnsureModelsProcess();
    CComPtr<FakeImageModelContainerHeader> header = FakeImageModelContainerHeader::Make();
    const DWORD headerCookie = header->RegisterInGit();
    CComPtr<FakePattern> pattern = FakePattern::Make();
    DWORD patternCookie = 0;
    GetGITNoAddRef()->RegisterInterfaceInGlobal(static_cast<IPattern*>(pattern), IID_IPattern, &patternCookie);
    {
        modeltest::TestModelContainerRoot files(1, 1, PixmapType_L08Compressed);
        files.OpenFiles();
        CComPtr<IImageModelContainer> zeroHolder, holder;
        CImageModelContainer* zero = MakePackage(zeroHolder, files, 1000, 1000, 0);
        CImageModelContainer* p = MakePackage(holder, files, 1000, 1000, 1);
        for (CImageModelContainer* c : {zero, p}) {
            c->m_gitHeader.m_dwCookie = headerCookie;
            c->m_gitPattern.m_dwCookie = patternCookie;
        }
        pattern->packageZero = zero;
        USHORT index = 0;
        zero->AddModel(PixmapType_L08Compressed, ModelType_Screen, 0, &index);
        for (int i = 0; i < 64; ++i) {
            p->AddModel(PixmapType_L08Compressed, ModelType_Screen, 0, &index);
        }
        header->undoModelBegin = 1;
        for (auto _ : state) {
            if (p->TransferModelsToPackageZero() != S_OK || p->GetModelsFromPackageZero(64) != S_OK) {
                state.SkipWithError("the transfer failed");
                break;
            }
        }
        pattern->packageZero.Release();
        EndPackage(holder);
        EndPackage(zeroHolder);
    }
    GetGITNoAddRef()->RevokeInterfaceFromGlobal(patternCookie);
    header->RevokeFromGit();
}
BENCHMARK(PackageZeroRoundTrip)->Unit(benchmark::kMicrosecond)->Iterations(20);

}  // namespace
