// The kit's decode per format against the library's own decode loop of the same file, in the
// same run, page cache warm: loading an 8000 x 8000 grey PNG and 24-bit PNG (png_read_row into
// one buffer), a baseline JPEG (jpeg_read_scanlines), a GIF (DGifGetLine) and a 24-bit BMP
// (fread of the rows) through LBitmapBase::Load; the BMP once more against ImageMagick's own read
// of the file into its pixel cache (Magick::Image::read), the least a load through the coder the
// kit must use can cost. Subject and yardstick alternate
// (bench/Interleaved.h); the figure is the "ratio" counter. Sizes: IMAGINGKIT_BENCH_SIDE
// (default 8000).
#include <benchmark/benchmark.h>
#include <Magick++.h>
#include <gif_lib.h>
#include <png.h>

#include <cstdio>
#include <jpeglib.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/BenchRoot.h"
#include "bench/Interleaved.h"
#include "platform/imaging/ImagingKit.h"
#include "platform/win32/Path.h"
#include "testing/trvfle32/PictureWriters.h"

namespace {

// The side in pixels of the square test pictures. BmpLoop is given this number instead of reading
// the file's header, so the variable must keep its value from the writing of the files to the last
// measurement.
uint32_t Side()
{
    const char* text = std::getenv("IMAGINGKIT_BENCH_SIDE");
    return text != nullptr ? static_cast<uint32_t>(std::atoi(text)) : 8000;
}

// Turns a Windows name into the host path that the writers open; the missing parent directories
// are made first, and ones that already exist are accepted.
std::string Host(const char* name)
{
    const std::filesystem::path path = win32::ToHostPath(name).path;
    std::filesystem::create_directories(path.parent_path());
    return path.string();
}

void KitLoad(const char* name)
{
    LBitmapBase bitmap;
    bitmap.SetFileName(name);
    // A load that fails would return early and be timed as a fast one, so the run ends here
    // instead.
    if (bitmap.Load(0, 0, 1) != imagingkit::kSuccess)
        std::abort();
    benchmark::DoNotOptimize(bitmap.GetPicture().pixels.data());
}

// Decodes with no transformation set, so the rows arrive as the file stores them and the buffer
// needs just png_get_rowbytes per row.
void PngLoop(const std::string& path)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, file);
    png_read_info(png, info);
    const size_t stride = png_get_rowbytes(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    std::vector<uint8_t> pixels(stride * height);
    for (png_uint_32 r = 0; r < height; ++r)
        png_read_row(png, pixels.data() + r * stride, nullptr);
    // Reads on to the closing chunk, so the yardstick covers the file to its end and not just its
    // pixel rows.
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    benchmark::DoNotOptimize(pixels.data());
}

void JpegLoop(const std::string& path)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    jpeg_decompress_struct d{};
    jpeg_error_mgr errors{};
    d.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&d);
    jpeg_stdio_src(&d, file);
    jpeg_read_header(&d, TRUE);
    jpeg_start_decompress(&d);
    // output_width and output_components are settled by jpeg_start_decompress, so the buffer can
    // be sized only after it.
    const size_t stride = static_cast<size_t>(d.output_width) * d.output_components;
    std::vector<uint8_t> pixels(stride * d.output_height);
    // jpeg_read_scanlines advances output_scanline itself, which both ends the loop and places the
    // next row.
    while (d.output_scanline < d.output_height) {
        JSAMPROW row = pixels.data() + d.output_scanline * stride;
        jpeg_read_scanlines(&d, &row, 1);
    }
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
    std::fclose(file);
    benchmark::DoNotOptimize(pixels.data());
}

// Walks the records up to the first image and decodes that one, a byte of palette index per pixel.
// Rows are stored in the order they come, which is right because the file is written without
// interlacing.
void GifLoop(const std::string& path)
{
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    GifRecordType record = UNDEFINED_RECORD_TYPE;
    std::vector<uint8_t> pixels;
    while (DGifGetRecordType(gif, &record) != GIF_ERROR && record != TERMINATE_RECORD_TYPE) {
        if (record == IMAGE_DESC_RECORD_TYPE) {
            DGifGetImageDesc(gif);
            pixels.resize(static_cast<size_t>(gif->Image.Width) * gif->Image.Height);
            for (int r = 0; r < gif->Image.Height; ++r)
                DGifGetLine(gif, pixels.data() + static_cast<size_t>(r) * gif->Image.Width, gif->Image.Width);
            break;
        }
        int code = 0;
        GifByteType* extension = nullptr;
        DGifGetExtension(gif, &code, &extension);
        // The data blocks of an extension must be read to their end, where the pointer becomes
        // null, before the next record type can be read.
        while (extension != nullptr)
            DGifGetExtensionNext(gif, &extension);
    }
    DGifCloseFile(gif, &error);
    benchmark::DoNotOptimize(pixels.data());
}

void BmpLoop(const std::string& path, uint32_t side)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    // BMP rows are padded to a multiple of four bytes: a side of 5 gives 15 bytes, and (15 + 3) &
    // ~3 makes 16, while 8000 gives 24000 with no padding.
    const size_t stride = (static_cast<size_t>(side) * 3 + 3) & ~size_t{3};
    std::vector<uint8_t> pixels(stride * side);
    // The pixels follow the 14-byte file header and the 40-byte information header.
    std::fseek(file, 54, SEEK_SET);
    for (uint32_t r = 0; r < side; ++r)
        if (std::fread(pixels.data() + (side - 1 - r) * stride, 1, stride, file) != stride)
            std::abort();
    std::fclose(file);
    benchmark::DoNotOptimize(pixels.data());
}

// Writes the pictures in its constructor. The bench root is set before the first path is mapped,
// and the grey and colour pictures are each made once and shared by the formats.
struct Files {
    Files()
    {
        bench::UseBenchRoot();
        const uint32_t side = Side();
        const auto grey = testing_support::MakeTestPicture(side, side, 8, 1);
        const auto rgb = testing_support::MakeTestPicture(side, side, 8, 3);
        testing_support::WritePng(Host("C:\\B\\GREY.PNG"), grey, {PNG_COLOR_TYPE_GRAY, 0, {}, false});
        testing_support::WritePng(Host("C:\\B\\RGB.PNG"), rgb, {PNG_COLOR_TYPE_RGB, 0, {}, false});
        testing_support::WriteJpeg(Host("C:\\B\\RGB.JPG"), rgb, false, 90);
        testing_support::WriteGif(Host("C:\\B\\GREY.GIF"), grey, false);
        testing_support::WriteBmp(Host("C:\\B\\RGB.BMP"), rgb, {});
    }
};

const Files& TheFiles()
{
    // Built at the first call and kept for the process, so later benchmarks reuse the files.
    static const Files files;
    return files;
}

template <class Loop>
void Compare(benchmark::State& state, const char* name, Loop loop)
{
    // Comes before the timed part, so that writing the pictures is not counted in either side's
    // time.
    TheFiles();
    // Mapped once here for the yardstick; the kit takes the Windows name and resolves it within
    // its own timed load.
    const std::string path = win32::ToHostPath(name).path.string();
    bench::RunInterleaved<bench::ThreadClock>(
        state, 1, [&] { KitLoad(name); }, [&] { loop(path); });
}

void BM_PngGrey(benchmark::State& s) { Compare(s, "C:\\B\\GREY.PNG", PngLoop); }
void BM_PngRgb(benchmark::State& s) { Compare(s, "C:\\B\\RGB.PNG", PngLoop); }
void BM_Jpeg(benchmark::State& s) { Compare(s, "C:\\B\\RGB.JPG", JpegLoop); }
void BM_Gif(benchmark::State& s) { Compare(s, "C:\\B\\GREY.GIF", GifLoop); }
void BM_Bmp(benchmark::State& s)
{
    Compare(s, "C:\\B\\RGB.BMP", [](const std::string& p) { BmpLoop(p, Side()); });
}

// After the kit's first BMP load, which sets ImageMagick's resource limits.
void MagickRead(const std::string& path)
{
    Magick::Image image;
    // The prefix names the coder, so ImageMagick does not have to choose one from the file.
    image.read("BMP:" + path);
    benchmark::DoNotOptimize(image.columns());
}

void BM_BmpAgainstMagickRead(benchmark::State& s)
{
    TheFiles();
    // An untimed load that puts the kit's resource limits in place before MagickRead first runs,
    // so both sides work under the same limits from the first round.
    KitLoad("C:\\B\\RGB.BMP");
    const std::string path = win32::ToHostPath("C:\\B\\RGB.BMP").path.string();
    bench::RunInterleaved<bench::ThreadClock>(
        s, 1, [&] { KitLoad("C:\\B\\RGB.BMP"); }, [&] { MagickRead(path); });
}

// UseManualTime makes the library take the time that the benchmark reports instead of its own
// clock around the loop; two iterations are fixed because one decode at the default size is
// already long.
BENCHMARK(BM_PngGrey)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_PngRgb)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_Jpeg)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_Gif)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_Bmp)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_BmpAgainstMagickRead)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
