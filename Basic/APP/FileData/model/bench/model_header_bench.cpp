// Benchmarks of the packages' header against yardsticks measured in the same run
// (bench/Interleaved.h, wall clock, one round of each per iteration), over a design of 10
// packages x 8 models, each an 8-bit compressed model of kLines lines of 1,000 design-like
// pixels (kLines is 2,000 here, a fifth of the 10,000 of the target, to keep the setup short):
//
//   HeaderLoad     a new header loading the record saved with bitmaps, in the memory-matching
//                  mode with the grant that gives a cache of 640 lines (record, estimate,
//                  packages, line indexes, first caches), ended again, against pread of the
//                  same bytes: the records, the line indexes and the cached lines.
//   Realloc        ReallocAllModels of the 80 models from 100 to 640 lines (the 100 set
//                  untimed before each round), against pread of the newly cached lines.
//   RecalcCache    RecalcMemCacheSize over the 80 models, against a plain loop over the same
//                  per-line saved sizes computing the same sums.
//   SaveBitmaps    the record saved with the bitmaps of the 80 models, against write of the same
//                  bytes in 32 MiB pieces.
//
// Run with --benchmark_repetitions=5 and report the ratio's median with the core count.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "Includes/SettingsItf.h"
#include "platform/com/TaskMem.h"

#include "Basic/APP/FileData/model/ImageModel.h"
#include "Basic/APP/FileData/model/ModelContainer.h"
#include "Basic/APP/FileData/model/ModelContainerHeader.h"
#include "Basic/APP/FileData/model/tests/HeaderProcess.h"
#include "bench/Interleaved.h"
#include "testing/lines/LineContent.h"

namespace {

constexpr unsigned kLines = 2000;
constexpr unsigned kPixels = 1000;
constexpr unsigned kPackages = 10;
constexpr unsigned kModels = 8;
constexpr unsigned kCache = 640;
constexpr size_t kPiece = size_t{32} << 20;

CComPtr<IImageModelContainer> PackageOf(CImageModelContainerHeader* h, USHORT p)
{
    CComPtr<IImageModelContainer> c;
    h->GetImageModelContainer(p, &c);
    return c;
}

CImageModel<uint8_t>* ModelOf(CImageModelContainerHeader* h, USHORT p, USHORT m)
{
    CImageModelContainer* package = CImageModelContainer::FromInterface(PackageOf(h, p));
    return package ? dynamic_cast<CImageModel<uint8_t>*>(package->GetStorage(m)) : nullptr;
}

CImageModelContainerHeader* NewHeader(modeltest::HeaderProcess& process, _ELoadModelMode mode,
                                      CComPtr<IImageModelContainerHeader>& holder)
{
    CComObject<CImageModelContainerHeader>* object = nullptr;
    CComObject<CImageModelContainerHeader>::CreateInstance(&object);
    holder = static_cast<IImageModelContainerHeader*>(object);
    ModelContainerHeaderCreateInfo info{process.pattern, mode, -1, 0};
    if (object->Create(reinterpret_cast<BYTE*>(&info), sizeof info) != S_OK) {
        std::fprintf(stderr, "the header's Create fails with %d\n", object->m_pError ? object->m_pError->inErrNumber : 0);
        std::abort();
    }
    process.pattern->packageHeader = holder;
    CComPtr<IImageModelContainer> zero = PackageOf(object, 0);
    process.pattern->packageZero = zero;
    return object;
}

void End(modeltest::HeaderProcess& process, CComPtr<IImageModelContainerHeader>& holder)
{
    process.pattern->packageZero.Release();
    process.pattern->packageHeader.Release();
    DestroyAndFinalRelease(holder);
}

// The design: saved once with its bitmaps into the main file and committed.
struct Design {
    modeltest::HeaderProcess& process = modeltest::HeaderProcess::Get(kLines, kPixels);
    CComPtr<IImageModelContainerHeader> holder;
    CImageModelContainerHeader* header = nullptr;
    uint64_t fileBytes = 0;
    LONG* saveBitmap = nullptr;  // the design header's flag (the pattern keeps the latest header's)

    Design()
    {
        process.files->OpenFiles();
        header = NewHeader(process, LoadModelMode_Full, holder);
        saveBitmap = process.pattern->bitmapFlag;
        // Each screen package gets its screen from the colour info, here its first model.
        process.colorInfo->onAddScreen = [this](USHORT p) {
            USHORT index = 0;
            PackageOf(header, p)->AddModel(PixmapType_L08Compressed, ModelType_Screen, 0, &index);
        };
        for (unsigned p = 1; p < kPackages; ++p) {
            CComBSTR name(std::to_string(p + 1).c_str());
            if (header->AddImageModelContainerWithOneScreen(name, 0, 0, 0, 0, HalftoneMode_256, nullptr, 1,
                                                            static_cast<USHORT>(p), 0) != S_OK) {
                std::fprintf(stderr, "adding package %u fails with %d\n", p,
                             header->m_pError ? header->m_pError->inErrNumber : 0);
                std::abort();
            }
        }
        for (unsigned p = 0; p < kPackages; ++p) {
            CComPtr<IImageModelContainer> c = PackageOf(header, static_cast<USHORT>(p));
            USHORT have = 0;
            c->GetNrOfModels(&have);
            for (unsigned m = have; m < kModels; ++m) {
                USHORT index = 0;
                c->AddModel(PixmapType_L08Compressed, ModelType_Screen, 0, &index);
            }
            for (unsigned m = 0; m < kModels; ++m) {
                CImageModel<uint8_t>* model = ModelOf(header, static_cast<USHORT>(p), static_cast<USHORT>(m));
                for (unsigned x = 0; x < kLines; ++x) {
                    const std::vector<uint8_t> pixels =
                        lines::MakeLineContent<uint8_t>(lines::LineContent::DesignLike, kPixels, x + 7 * m + 131 * p);
                    ILineData* line = nullptr;
                    model->ReadLines(static_cast<int>(x), 1, &line);
                    line->Uncompress();
                    void* buffer = nullptr;
                    line->GetLine(&buffer);
                    std::copy(pixels.begin(), pixels.end(), static_cast<uint8_t*>(buffer));
                    line->Release();
                    model->WriteLines(static_cast<int>(x), 1);
                }
            }
        }
        Save(header);
        header->ResetFreeListInTmpFile();
        fileBytes = process.files->mainFile.GetLength();
    }
    void Save(CImageModelContainerHeader* h)
    {
        process.files->mainFile.Seek(0, 0, true);
        *saveBitmap = 1;
        h->SaveTagObj(&process.files->mainFile);
        *saveBitmap = 0;
    }
};

Design& TheDesign()
{
    static Design* design = new Design();
    return *design;
}

// Reads the byte ranges with pread, in order.
struct Ranges {
    std::vector<std::pair<uint64_t, uint64_t>> ranges;  // offset, bytes
    void Read(int fd, std::vector<uint8_t>& buffer) const
    {
        for (const auto& r : ranges) {
            if (buffer.size() < r.second) {
                buffer.resize(r.second);
            }
            benchmark::DoNotOptimize(::pread(fd, buffer.data(), r.second, static_cast<off_t>(r.first)));
        }
    }
};

// The lines [first, last) of every model as they lie in the main file.
Ranges LineRanges(CImageModelContainerHeader* h, unsigned first, unsigned last)
{
    Ranges out;
    for (unsigned p = 0; p < kPackages; ++p) {
        for (unsigned m = 0; m < kModels; ++m) {
            CImageModel<uint8_t>* model = ModelOf(h, static_cast<USHORT>(p), static_cast<USHORT>(m));
            for (unsigned x = first; x < last; ++x) {
                const CModelLineInfo& r = model->GetLineInfo(x);
                out.ranges.push_back({r.ui64Offset, r.ui64StoredSize});
            }
        }
    }
    return out;
}

// The memory grant that gives the cache width asked for over the design's stored models.
unsigned GrantFor(CImageModelContainerHeader* h, unsigned cache, unsigned base, double power)
{
    std::vector<CImageModelContainerHeader::ModelRecord> records;
    for (unsigned p = 0; p < kPackages; ++p) {
        USHORT count = 0;
        _ModelProperties* props = nullptr;
        PackageOf(h, static_cast<USHORT>(p))->GetModelsProperties(&count, &props);
        for (USHORT m = 0; m < count; ++m) {
            CImageModelContainerHeader::ModelRecord r;
            r.package = static_cast<uint16_t>(p);
            r.pixmapType = props[m].usPixmapType;
            r.size = props[m].ui64ModelSize;
            r.loaded = 1;
            r.halftone = HalftoneMode_0;
            records.push_back(r);
        }
        CoTaskMemFree(props);
    }
    const auto d = CImageModelContainerHeader::Sum(records, base, power, 60, kLines, kPixels);
    unsigned amount = d.lowDemand;
    while (CImageModelContainerHeader::LinesFormula(amount, d, kLines, kPixels) < cache) {
        ++amount;
    }
    return amount;
}

void HeaderLoad(benchmark::State& state)
{
    Design& design = TheDesign();
    modeltest::HeaderProcess& process = design.process;
    UINT base = 0;
    float power = 0;
    {
        CComPtr<IMemorySettings> memory;
        process.settings->settings->QueryInterface(IID_IMemorySettings, reinterpret_cast<void**>(&memory));
        memory->GetPatternBaseMemUsage(&base);
        memory->GetMemIncreasePowerValue(&power);
    }
    const unsigned amount = GrantFor(design.header, kCache, base, power);
    process.memMgr->grantAll = false;
    process.memMgr->grants = true;
    process.memMgr->available = amount > base ? amount - base : 0;
    const int fd = ::open("main.bin", O_RDONLY);
    Ranges reads;
    reads.ranges.push_back({0, 14 + design.header->GetSavedBytes()});
    for (unsigned p = 0; p < kPackages; ++p) {
        // The package's record lead, then its information part: entries and line indexes.
        const uint64_t offset = design.header->Entry(p).offset;
        uint8_t lead[8] = {};
        benchmark::DoNotOptimize(::pread(fd, lead, 8, static_cast<off_t>(offset + 14)));
        uint64_t information = 0;
        for (int i = 7; i >= 0; --i) {
            information = information << 8 | lead[i];
        }
        reads.ranges.push_back({offset, 22});
        reads.ranges.push_back({information, 46 + 18 * kModels + 12 * kModels * kLines});
    }
    const Ranges lines = LineRanges(design.header, 0, kCache);
    reads.ranges.insert(reads.ranges.end(), lines.ranges.begin(), lines.ranges.end());
    std::vector<uint8_t> buffer;
    unsigned cache = 0;
    bench::RunInterleaved(
        state, 1,
        [&] {
            CComPtr<IImageModelContainerHeader> holder;
            CImageModelContainerHeader* h = NewHeader(process, LoadModelMode_MatchToMemory, holder);
            h->LoadTagObjFrom(&process.files->mainFile, 0);
            h->GetMemCacheSize(&cache);
            End(process, holder);
            process.pattern->packageHeader = design.holder;
            process.pattern->packageZero = PackageOf(design.header, 0);
        },
        [&] { reads.Read(fd, buffer); }, [] {});
    ::close(fd);
    state.counters["cache"] = cache;
    process.memMgr->grantAll = true;
}
BENCHMARK(HeaderLoad)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void Realloc(benchmark::State& state)
{
    Design& design = TheDesign();
    const Ranges fresh = LineRanges(design.header, 100, kCache);
    const int fd = ::open("main.bin", O_RDONLY);
    std::vector<uint8_t> buffer;
    bench::RunInterleaved(
        state, 1, [&] { design.header->ReallocAllModels(kCache); }, [&] { fresh.Read(fd, buffer); },
        [&] { design.header->ReallocAllModels(100); });
    ::close(fd);
}
BENCHMARK(Realloc)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void RecalcCache(benchmark::State& state)
{
    Design& design = TheDesign();
    double sink = 0;
    bench::RunInterleaved(
        state, 1,
        [&] {
            unsigned cache = 0;
            design.header->RecalcMemCacheSize(&cache, PixmapType_None, -1);
            benchmark::DoNotOptimize(cache);
        },
        [&] {
            // The same sums over the same per-line saved sizes.
            double full = 0;
            for (unsigned p = 0; p < kPackages; ++p) {
                for (unsigned m = 0; m < kModels; ++m) {
                    CImageModel<uint8_t>* model = ModelOf(design.header, static_cast<USHORT>(p), static_cast<USHORT>(m));
                    uint64_t size = 0;
                    for (unsigned x = 0; x < kLines; ++x) {
                        size += model->GetLineInfo(x).ui64SavedSize;
                    }
                    const double fullSize = double(kLines) * kPixels;
                    const double g = size >= fullSize ? 0.0 : std::pow(100.0, 0.5);
                    full += fullSize * std::min(double(size) / fullSize + g * 0.01, 1.0) / 1048576.0;
                }
            }
            sink += full;
            benchmark::DoNotOptimize(sink);
        },
        [] {});
}
BENCHMARK(RecalcCache)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void SaveBitmaps(benchmark::State& state)
{
    Design& design = TheDesign();
    std::vector<uint8_t> bytes(std::min<uint64_t>(design.fileBytes, kPiece), 0x5A);
    const int fd = ::open("yardstick.bin", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    bench::RunInterleaved(
        state, 1, [&] { design.Save(design.header); },
        [&] {
            ::lseek(fd, 0, SEEK_SET);
            for (uint64_t done = 0; done < design.fileBytes; done += kPiece) {
                const size_t n = static_cast<size_t>(std::min<uint64_t>(kPiece, design.fileBytes - done));
                benchmark::DoNotOptimize(::write(fd, bytes.data(), n));
            }
        },
        [] {});
    ::close(fd);
    state.counters["MB"] = double(design.fileBytes) / 1048576.0;
}
BENCHMARK(SaveBitmaps)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
