// The standard filter's TIFF row path against libtiff's own read of the same picture: a
// 10,000 x 10,000 8-bit grey TIFF, uncompressed and LZW with 16 rows a strip, imported through the
// host's whole sequence over a FakePatternProxy (every line into one LineData line of 10,000
// pixels, used again for each line), against TIFFReadEncodedStrip of every strip into one
// 100 MB buffer. The page cache is warm (the file is read once before). Interleaved rounds; the
// figure is the ratio counter (target <= 1.3).
#include <benchmark/benchmark.h>

#include <tiffio.h>

#include <vector>

#include "bench/BenchRoot.h"
#include "bench/Interleaved.h"
#include "testing/import/PictureWriters.h"
#include "testing/import/ProcessHarness.h"

namespace {

constexpr uint32_t kSide = 10000;

const char* Picture(uint16_t compression)
{
    static bool written[2] = {};
    const char* name = compression == 1 ? "C:\\B\\plain.tif" : "C:\\B\\lzw.tif";
    bool& done = written[compression == 1 ? 0 : 1];
    if (!done) {
        import_testing::TiffPicture p;
        p.width = kSide;
        p.height = kSide;
        p.compression = compression;
        p.rowsPerStrip = 16;
        p.pixels.resize(size_t{kSide} * kSide);
        for (size_t i = 0; i < p.pixels.size(); ++i)
            p.pixels[i] = static_cast<uint8_t>((i % kSide) / 40 + (i / kSide) / 40);
        const std::filesystem::path path = win32::ToHostPath(name).path;
        std::filesystem::create_directories(path.parent_path());
        done = import_testing::WriteTiff(path, p);
    }
    return name;
}

void ImportAll(const char* name, ILineData* line, import_testing::ProcessHarness& harness)
{
    CComPtr<IOmbraCreate> filter;
    CoCreateInstance(CLSID_ImportFilter, nullptr, CLSCTX_INPROC_SERVER, IID_IOmbraCreate,
                     reinterpret_cast<void**>(&filter));
    ImportCreateInfo info{name, false, 0, 0, 0};
    filter->Create(reinterpret_cast<BYTE*>(&info), sizeof(info));
    CComPtr<IImportFilter> inner;
    CComPtr<IImportFilterOmbra> ombra;
    filter->QueryInterface(IID_IImportFilter, reinterpret_cast<void**>(&inner));
    filter->QueryInterface(IID_IImportFilterOmbra, reinterpret_cast<void**>(&ombra));
    inner->ReadImportHeader();
    ombra->SetPattern(reinterpret_cast<IPattern*>(harness.registrar->GetUnknown()));
    harness.proxy->pattern.Release();
    inner->PreImportLines();
    for (unsigned int x = 0; x < kSide; ++x)
        inner->ImportLine(x, line, 0, 0, 1);
    inner->PostImportLines();
    inner->CleanUp();
    harness.proxy->calls.clear();
}

void ReadAllStrips(const char* name, std::vector<uint8_t>& buffer)
{
    TIFF* tif = TIFFOpen(win32::ToHostPath(name).path.c_str(), "r");
    const uint32_t strips = TIFFNumberOfStrips(tif);
    const tmsize_t stripBytes = TIFFStripSize(tif);
    for (uint32_t s = 0; s < strips; ++s)
        TIFFReadEncodedStrip(tif, s, buffer.data() + s * stripBytes, -1);
    TIFFClose(tif);
}

void RowPath(benchmark::State& state, uint16_t compression)
{
    bench::UseBenchRoot();
    import_testing::ProcessHarness& harness = import_testing::ProcessHarness::Get();
    const char* name = Picture(compression);
    CComPtr<ILineData> line = import_testing::MakeProcessLine(1, kSide);
    std::vector<uint8_t> buffer(size_t{kSide} * kSide + 16 * kSide);
    ReadAllStrips(name, buffer);  // the page cache warm
    bench::RunInterleaved<bench::ThreadClock>(
        state, 1, [&] { ImportAll(name, line, harness); }, [&] { ReadAllStrips(name, buffer); });
}

void BM_TiffRowsUncompressed(benchmark::State& state)
{
    RowPath(state, 1);
}
void BM_TiffRowsLzw(benchmark::State& state)
{
    RowPath(state, 5);
}
BENCHMARK(BM_TiffRowsUncompressed)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_TiffRowsLzw)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
