// The standard filter against the libraries' own reads of the same pictures, each imported
// through the host's whole sequence over a FakePatternProxy (every line into one LineData line,
// used again for each line), with the page cache warm (the file is read once before).
// Interleaved rounds; the figure is the ratio counter.
//   TIFF rows: a 10,000 x 10,000 8-bit grey TIFF, uncompressed and LZW with 16 rows a strip,
//     against TIFFReadEncodedStrip of every strip into one 100 MB buffer (target <= 1.3).
//   Bitmap path: a 10,000 x 10,000 grey PNG against libpng's png_read_row loop into memory, and
//     the uncompressed TIFF turned (byRotate) against the strip read (targets <= 1.5).
//   Colour: an 8,000 x 8,000 RGB TIFF with AdobeRGB as the monitor profile against the strip
//     read plus cmsDoTransform of the same pixels, sRGB to AdobeRGB, flags 0 (target <= 1.3).
//   Memory: the growth of the peak resident set (VmHWM, reset before each phase) over one
//     import, on the row path for a 100 MB and a 400 MB TIFF and on the bitmap path: into one
//     LineData line (the filter alone), and into a new real Pattern of the picture's size in the
//     pattern apartment, through the proxies as a host imports (beside each figure the model
//     cache's budget: the cache lines times the line bytes of package 0's models).
#include <benchmark/benchmark.h>

#include <lcms2.h>
#include <png.h>
#include <tiffio.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/BenchRoot.h"
#include "bench/Interleaved.h"
#include "bench/PeakResident.h"
#include "testing/import/PictureWriters.h"
#include "testing/colour/ProfileFinder.h"
#include "testing/colour/SystemColourFolder.h"
#include "testing/import/PatternImportHost.h"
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

void ImportAll(const char* name, ILineData* line, import_testing::ProcessHarness& harness, uint8_t rotate = 0,
               unsigned int lines = kSide)
{
    CComPtr<IOmbraCreate> filter;
    CoCreateInstance(CLSID_ImportFilter, nullptr, CLSCTX_INPROC_SERVER, IID_IOmbraCreate,
                     reinterpret_cast<void**>(&filter));
    ImportCreateInfo info{name, false, 0, rotate, 0};
    filter->Create(reinterpret_cast<BYTE*>(&info), sizeof(info));
    CComPtr<IImportFilter> inner;
    CComPtr<IImportFilterOmbra> ombra;
    filter->QueryInterface(IID_IImportFilter, reinterpret_cast<void**>(&inner));
    filter->QueryInterface(IID_IImportFilterOmbra, reinterpret_cast<void**>(&ombra));
    inner->ReadImportHeader();
    ombra->SetPattern(reinterpret_cast<IPattern*>(harness.registrar->GetUnknown()));
    harness.proxy->pattern.Release();
    inner->PreImportLines();
    for (unsigned int x = 0; x < lines; ++x)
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

// ---- the bitmap path

const char* GreyPng()
{
    static bool done = false;
    const char* name = "C:\\B\\grey.png";
    if (!done) {
        std::vector<uint8_t> rows(size_t{kSide} * kSide);
        for (size_t i = 0; i < rows.size(); ++i)
            rows[i] = static_cast<uint8_t>((i % kSide) / 40 + (i / kSide) / 40);
        const std::filesystem::path path = win32::ToHostPath(name).path;
        std::filesystem::create_directories(path.parent_path());
        done = import_testing::WritePng(path, kSide, kSide, 0, 8, rows);
    }
    return name;
}

void ReadPngRows(const char* name, std::vector<uint8_t>& buffer)
{
    FILE* file = std::fopen(win32::ToHostPath(name).path.c_str(), "rb");
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, file);
    png_read_info(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    const size_t rowBytes = png_get_rowbytes(png, info);
    for (png_uint_32 r = 0; r < height; ++r)
        png_read_row(png, buffer.data() + r * rowBytes, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
}

void BM_BitmapGreyPng(benchmark::State& state)
{
    bench::UseBenchRoot();
    import_testing::ProcessHarness& harness = import_testing::ProcessHarness::Get();
    const char* name = GreyPng();
    CComPtr<ILineData> line = import_testing::MakeProcessLine(1, kSide);
    std::vector<uint8_t> buffer(size_t{kSide} * kSide);
    ReadPngRows(name, buffer);
    bench::RunInterleaved<bench::ThreadClock>(
        state, 1, [&] { ImportAll(name, line, harness); }, [&] { ReadPngRows(name, buffer); });
}

void BM_BitmapTurnedTiff(benchmark::State& state)
{
    bench::UseBenchRoot();
    import_testing::ProcessHarness& harness = import_testing::ProcessHarness::Get();
    const char* name = Picture(1);
    CComPtr<ILineData> line = import_testing::MakeProcessLine(1, kSide);
    std::vector<uint8_t> buffer(size_t{kSide} * kSide + 16 * kSide);
    ReadAllStrips(name, buffer);
    bench::RunInterleaved<bench::ThreadClock>(
        state, 1, [&] { ImportAll(name, line, harness, 1); }, [&] { ReadAllStrips(name, buffer); });
}
BENCHMARK(BM_BitmapGreyPng)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_BitmapTurnedTiff)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

// ---- colour

constexpr uint32_t kColourSide = 8000;

const char* RgbTiff()
{
    static bool done = false;
    const char* name = "C:\\B\\rgb.tif";
    if (!done) {
        import_testing::TiffPicture p;
        p.width = kColourSide;
        p.height = kColourSide;
        p.samplesPerPixel = 3;
        p.photometric = 2;
        p.rowsPerStrip = 16;
        p.pixels.resize(size_t{kColourSide} * kColourSide * 3);
        for (size_t i = 0; i < p.pixels.size(); ++i)
            p.pixels[i] = static_cast<uint8_t>(i * 7 / 3 + i / (kColourSide * 3));
        done = import_testing::WriteTiff(win32::ToHostPath(name).path, p);
    }
    return name;
}

void BM_ColourRgbTiff(benchmark::State& state)
{
    bench::UseBenchRoot();
    import_testing::ProcessHarness& harness = import_testing::ProcessHarness::Get();
    std::string why;
    const std::string adobe = colour_testing::FindDebianProfile(colour_testing::DebianProfile::ColordAdobeRgb, why);
    if (adobe.empty()) {
        state.SkipWithError(why.c_str());
        return;
    }
    std::filesystem::copy_file(adobe, colour_testing::SystemColourFolder() / "Monitor.icm",
                               std::filesystem::copy_options::overwrite_existing);
    const char* name = RgbTiff();
    CComPtr<ILineData> line = import_testing::MakeProcessLine(4, kColourSide);
    std::vector<uint8_t> buffer(size_t{kColourSide} * kColourSide * 3 + 16 * kColourSide * 3);
    std::vector<uint8_t> converted(size_t{kColourSide} * kColourSide * 3);
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsHPROFILE target = cmsOpenProfileFromFile(adobe.c_str(), "r");
    cmsHTRANSFORM transform = cmsCreateTransform(srgb, TYPE_RGB_8, target, TYPE_RGB_8, INTENT_PERCEPTUAL, 0);
    auto yardstick = [&] {
        ReadAllStrips(name, buffer);
        cmsDoTransform(transform, buffer.data(), converted.data(), kColourSide * kColourSide);
    };
    yardstick();
    bench::RunInterleaved<bench::ThreadClock>(
        state, 1, [&] { ImportAll(name, line, harness, 0, kColourSide); }, yardstick);
    cmsDeleteTransform(transform);
    cmsCloseProfile(target);
    cmsCloseProfile(srgb);
    std::filesystem::remove(colour_testing::SystemColourFolder() / "Monitor.icm");
    colour_testing::WriteProfile(colour_testing::SystemColourFolder() / "Monitor.icm", colour_testing::SrgbProfile());
}
BENCHMARK(BM_ColourRgbTiff)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

// ---- memory

const char* BigTiff()
{
    static bool done = false;
    const char* name = "C:\\B\\big.tif";
    if (!done) {
        import_testing::TiffPicture p;
        p.width = 2 * kSide;
        p.height = 2 * kSide;
        p.rowsPerStrip = 16;
        p.pixels.assign(size_t{p.width} * p.height, 0x55);
        done = import_testing::WriteTiff(win32::ToHostPath(name).path, p);
    }
    return name;
}

void BM_MemoryGrowth(benchmark::State& state)
{
    bench::UseBenchRoot();
    import_testing::ProcessHarness& harness = import_testing::ProcessHarness::Get();
    const char* small = Picture(1);
    const char* big = BigTiff();
    const char* png = GreyPng();
    CComPtr<ILineData> line = import_testing::MakeProcessLine(1, 2 * kSide);
    for (auto _ : state) {
        const long before100 = (bench::ResetPeakResident(), bench::PeakResidentKib() * 1024);
        ImportAll(small, line, harness);
        const long row100 = bench::PeakResidentKib() * 1024 - before100;
        const long before400 = (bench::ResetPeakResident(), bench::PeakResidentKib() * 1024);
        ImportAll(big, line, harness, 0, 2 * kSide);
        const long row400 = bench::PeakResidentKib() * 1024 - before400;
        const long beforePng = (bench::ResetPeakResident(), bench::PeakResidentKib() * 1024);
        ImportAll(png, line, harness);
        const long bitmap = bench::PeakResidentKib() * 1024 - beforePng;
        state.counters["row_100MB_MiB"] = row100 / 1048576.0;
        state.counters["row_400MB_MiB"] = row400 / 1048576.0;
        state.counters["bitmap_100MB_MiB"] = bitmap / 1048576.0;
    }
}
BENCHMARK(BM_MemoryGrowth)->Unit(benchmark::kMillisecond)->Iterations(1);

struct PatternImport {
    double growthMiB = 0;  // of the peak resident set over the import
    double budgetMiB = 0;  // the model cache's budget after it
    int failedLines = 0;
};

// A created standard filter on the picture with its header read; aborts on failure.
void OpenFilter(const char* name, CComPtr<IOmbraCreate>& filter, CComPtr<IImportFilter>& inner,
                CComPtr<IImportFilterOmbra>& ombra)
{
    CoCreateInstance(CLSID_ImportFilter, nullptr, CLSCTX_INPROC_SERVER, IID_IOmbraCreate,
                     reinterpret_cast<void**>(&filter));
    ImportCreateInfo info{name, false, 0, 0, 0};
    filter->Create(reinterpret_cast<BYTE*>(&info), sizeof(info));
    filter->QueryInterface(IID_IImportFilter, reinterpret_cast<void**>(&inner));
    filter->QueryInterface(IID_IImportFilterOmbra, reinterpret_cast<void**>(&ombra));
    if (!inner || !ombra || FAILED(inner->ReadImportHeader()))
        std::abort();
}

// The host's whole sequence into a new Pattern of the picture's geometry (a white background
// only): the design sized through a proxy, the filter's screens through its own, every line read,
// imported and written through a second proxy. The design is made first, from a header read by a
// filter of its own; the peak is reset before the import's filter is created.
PatternImport ImportIntoPattern(const char* name)
{
    PatternImport result;
    unsigned int width = 0, height = 0;
    double resX = 0, resY = 0;
    CComPtr<IPattern> pattern;
    {
        CComPtr<IOmbraCreate> filter;
        CComPtr<IImportFilter> inner;
        CComPtr<IImportFilterOmbra> ombra;
        OpenFilter(name, filter, inner, ombra);
        inner->GetWidthPixel(&width);
        inner->GetHeightPixel(&height);
        inner->GetResX(&resX);
        inner->GetResY(&resY);
        pattern = import_testing::NewPattern(CLSID_Pattern, width, height);
        if (!pattern)
            std::abort();
    }
    bench::ResetPeakResident();
    const long before = bench::PeakResidentKib();
    CComPtr<IOmbraCreate> filter;
    CComPtr<IImportFilter> inner;
    CComPtr<IImportFilterOmbra> ombra;
    OpenFilter(name, filter, inner, ombra);
    {
        CComPtr<IPatternProxy> sizing = import_testing::ProxyOn(pattern);
        CComPtr<IPatternProxy> lines = import_testing::ProxyOn(pattern);
        if (FAILED(sizing->SetPixel(width, height, 0.0, resX, resY)) || FAILED(ombra->SetPattern(pattern)) ||
            FAILED(inner->PreImportLines()))
            std::abort();
        for (unsigned int x = 0; x < width; ++x) {
            CComPtr<ILineData> line;
            lines->ReadLines(static_cast<int>(x), 1, 1, &line);
            if (FAILED(inner->ImportLine(x, line, 0, 0, 1)) || FAILED(lines->WriteLines(static_cast<int>(x), 1)))
                ++result.failedLines;
        }
        inner->PostImportLines();
        inner->CleanUp();
    }
    result.growthMiB = (bench::PeakResidentKib() - before) / 1024.0;
    CComPtr<IImageModelContainer> container;
    unsigned int cacheLines = 0;
    USHORT models = 0;
    if (SUCCEEDED(pattern->GetImageModelContainer(0, &container)) && container &&
        SUCCEEDED(container->GetCacheWidthForModel(&cacheLines)) && SUCCEEDED(container->GetNrOfModels(&models))) {
        double lineBytes = 0;
        for (USHORT k = 0; k < models; ++k) {
            CComPtr<IImageModel> model;
            ILineData* line = nullptr;
            short bytes = 0;
            if (SUCCEEDED(container->GetImageModel(&model, k)) && model && SUCCEEDED(model->ReadLines(0, 1, &line)) &&
                line) {
                line->GetBytesPerPixel(&bytes);
                line->Release();
                model->DiscardLines(0, 1);
            }
            lineBytes += double(bytes) * height;
        }
        result.budgetMiB = cacheLines * lineBytes / 1048576.0;
    }
    container.Release();
    inner.Release();
    ombra.Release();
    filter.Release();
    import_testing::EndPattern(pattern);
    return result;
}

void BM_MemoryGrowthIntoPattern(benchmark::State& state)
{
    bench::UseBenchRoot();
    import_testing::PatternImportHost::Get();
    const char* small = Picture(1);
    const char* big = BigTiff();
    const char* png = GreyPng();
    for (auto _ : state) {
        const PatternImport row100 = ImportIntoPattern(small);
        const PatternImport row400 = ImportIntoPattern(big);
        const PatternImport bitmap = ImportIntoPattern(png);
        state.counters["row_100MB_MiB"] = row100.growthMiB;
        state.counters["row_100MB_budget_MiB"] = row100.budgetMiB;
        state.counters["row_400MB_MiB"] = row400.growthMiB;
        state.counters["row_400MB_budget_MiB"] = row400.budgetMiB;
        state.counters["bitmap_100MB_MiB"] = bitmap.growthMiB;
        state.counters["bitmap_100MB_budget_MiB"] = bitmap.budgetMiB;
        // Lines that failed to import or write (0 when every import went through).
        state.counters["failed_lines"] = row100.failedLines + row400.failedLines + bitmap.failedLines;
    }
}
BENCHMARK(BM_MemoryGrowthIntoPattern)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
