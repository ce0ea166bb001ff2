// The older design file, archive and publication filters against plain reads of the same bytes,
// each imported through the host's whole sequence over a FakePatternProxy into 10,000 lines of
// 10,000 pixels (one LineData line, used again for each line), with the page cache warm (the
// file is read once before). Interleaved rounds; the figure is the ratio counter.
//   .grt and .pub type 1: one pread of the same 100 MB plus a 256-entry table pass (<= 1.3).
//   .sep bit maps: one pread plus ASM_BitByteCodierungPX expanding the same bytes (<= 1.2).
//   Archive grey lines: Decode alone against memcpy of the expanded bytes (rate >= 0.3), and
//     the whole archive ImportLine (decode, flip and table), reported only.
//   .d08 of 8 screens, each line asked for every screen in turn: a plain 256-entry table loop
//     over the same source lines (<= 1.5); the filter builds one table per screen, 8 in all.
//   Memory: the growth of the peak resident set (VmHWM, reset before each phase) over one
//     import of a 100 MB and a 400 MB .grt.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "PlugIns/Import/ImportKit/ArchiveLineDecoder.h"
#include "bench/BenchRoot.h"
#include "bench/Interleaved.h"
#include "bench/PeakResident.h"
#include "platform/ports/Trvasm32.h"
#include "testing/designfiles/ArvFixture.h"
#include "testing/designfiles/PubFixture.h"
#include "testing/designfiles/SepFixture.h"
#include "testing/designfiles/TaggedFixture.h"
#include "PlugIns/Import/ImportKit/fuzz/FrameworkModules.h"
#include "testing/import/ProcessHarness.h"

namespace {

// Lines in a design and pixels in a line, so one byte a pixel makes 100,000,000 bytes. It has to
// stay a multiple of 8, because the .sep file packs a line into kSide / 8 bytes, and that quotient
// must fit a 16-bit length entry.
constexpr uint32_t kSide = 10000;

// Gives squares of 40 by 40 pixels one shade, rising by one from square to square along both axes.
// The sum wraps at 256: at x = y = 9999 it is 249 + 249 = 498, stored as 242.
uint8_t DesignByte(size_t x, size_t y)
{
    return static_cast<uint8_t>(x / 40 + y / 40);
}

// Writes a file of `head` bytes of header, then the lines, without holding them all.
void WriteLines(const char* name, const std::vector<uint8_t>& head, uint32_t lines, size_t lineBytes,
                const std::vector<uint8_t>& tail = {})
{
    // The Windows-style name is mapped to a host path first, and the folder is made because
    // ofstream creates files but not directories.
    const std::filesystem::path path = win32::ToHostPath(name).path;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(head.data()), static_cast<std::streamsize>(head.size()));
    // One line buffer is refilled for each line, so writing the 400 MB file takes no more than
    // 20,000 bytes of pixel memory here.
    std::vector<uint8_t> line(lineBytes);
    for (uint32_t x = 0; x < lines; ++x) {
        for (size_t i = 0; i < lineBytes; ++i)
            line[i] = DesignByte(x, i);
        out.write(reinterpret_cast<const char*>(line.data()), static_cast<std::streamsize>(line.size()));
    }
    out.write(reinterpret_cast<const char*>(tail.data()), static_cast<std::streamsize>(tail.size()));
}

// Makes the .grt design on the first call for a size and returns its name from then on. There are
// two slots, one for kSide and one shared by all other sizes, so use one other size per process: a
// third would get the name of the big file already written.
const char* Grt(uint32_t side)
{
    const char* name = side == kSide ? "C:\\B\\design.grt" : "C:\\B\\big.grt";
    static bool done[2] = {};
    bool& d = done[side == kSide ? 0 : 1];
    if (!d) {
        testing_support::Col7000Fixture f;
        f.extension = ".GRT";
        f.rows = 0;  // the header says 0 lines; patched below
        f.pixels = side;
        std::vector<uint8_t> head = f.Bytes();
        // With no rows the fixture's bytes serve as the header alone, so the line count is put in
        // afterwards, as a 32-bit value at offset 4. WriteLines then supplies exactly that many
        // lines.
        testing_support::PutU32(head, 4, side);
        WriteLines(name, head, side, side);
        d = true;
    }
    return name;
}

const char* Pub1()
{
    static bool done = false;
    const char* name = "C:\\B\\design.pub";
    if (!done) {
        testing_support::PubFixture f;
        f.type = 1;
        f.rows = kSide;
        f.pixels = kSide;
        std::vector<uint8_t> head = f.Bytes();
        WriteLines(name, head, kSide, kSide);
        done = true;
    }
    return name;
}

// Makes a bit map design of 10,000 lines with 8 pixels to the byte: 1,250 bytes a line and
// 12,500,000 bytes of lines, which expand to 100,000,000 pixels.
const char* SepBitmap()
{
    static bool done = false;
    const char* name = "C:\\B\\design.sep";
    if (!done) {
        testing_support::SepFixture f;
        f.pixelX = kSide;
        f.pixelY = kSide;
        f.flags = 2;
        std::vector<uint8_t> head = f.Bytes();
        for (uint32_t x = 0; x < kSide; ++x)
            testing_support::PutU16(head, 256 + 2 * x, kSide / 8);
        WriteLines(name, head, kSide, kSide / 8);
        done = true;
    }
    return name;
}

// Reads as much of the file as the buffer has room for, so callers size the buffer from file_size
// first. The file is opened anew on each call, which makes the open and close part of the
// yardstick's time.
size_t PreadAll(const char* name, std::vector<uint8_t>& buffer)
{
    const int fd = open(win32::ToHostPath(name).path.c_str(), O_RDONLY);
    size_t done = 0;
    // pread may deliver fewer bytes than asked for, hence the loop with a moving offset. A result
    // of 0 (end of file) or -1 (error) ends it, and the return value then tells how much arrived.
    while (done < buffer.size()) {
        const ssize_t n = pread(fd, buffer.data() + done, buffer.size() - done, static_cast<off_t>(done));
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    close(fd);
    return done;
}

// The host's whole sequence; gives the number of steps that failed (0 in a sound run).
int ImportAll(const char* name, ILineData* line, import_testing::ProcessHarness& harness, unsigned int lines)
{
    // Counts the header, the preparation and the lines, so the highest result is 2 + lines. FAILED
    // tests for a negative HRESULT, so S_FALSE counts as success.
    int failed = 0;
    CComPtr<IOmbraCreate> filter;
    CoCreateInstance(CLSID_ImportFilter, nullptr, CLSCTX_INPROC_SERVER, IID_IOmbraCreate,
                     reinterpret_cast<void**>(&filter));
    // The fourth field is the rotation, 0 here, so that lines are imported unturned. The struct is
    // handed over as raw bytes with its size.
    ImportCreateInfo info{name, false, 0, 0, 0};
    filter->Create(reinterpret_cast<BYTE*>(&info), sizeof(info));
    CComPtr<IImportFilter> inner;
    CComPtr<IImportFilterOmbra> ombra;
    filter->QueryInterface(IID_IImportFilter, reinterpret_cast<void**>(&inner));
    filter->QueryInterface(IID_IImportFilterOmbra, reinterpret_cast<void**>(&ombra));
    ombra->SetPattern(reinterpret_cast<IPattern*>(harness.registrar->GetUnknown()));
    // The harness and its proxy are shared by all imports of the process, so the proxy's pattern
    // reference is dropped here and not carried into the next import.
    harness.proxy->pattern.Release();
    failed += FAILED(inner->ReadImportHeader());
    failed += FAILED(inner->PreImportLines());
    for (unsigned int x = 0; x < lines; ++x)
        failed += FAILED(inner->ImportLine(x, line, 0, 0, 1));
    inner->PostImportLines();
    inner->CleanUp();
    // The call log belongs to the shared proxy as well. Emptying it after each import keeps the
    // entries of one round from piling up on those of the next.
    harness.proxy->calls.clear();
    return failed;
}

// Stands for the least work a grey filter does on its bytes: one lookup a pixel, in place, through
// an inverting table (3 becomes 252). The table is rebuilt on each call, and the caller reads the
// file again before the next pass.
void TablePass(std::vector<uint8_t>& bytes)
{
    uint8_t table[256];
    for (int i = 0; i < 256; ++i)
        table[i] = static_cast<uint8_t>(255 - i);
    for (uint8_t& b : bytes)
        b = table[b];
    benchmark::DoNotOptimize(bytes.data());
}

// Shared body of the .grt and .pub benchmarks. The file is made, the buffer allocated and the
// first read done before RunInterleaved starts, so none of that is timed. The import is the
// subject and comes first; the plain read with its table pass is the yardstick.
void ReadPath(benchmark::State& state, const char* (*file)())
{
    bench::UseBenchRoot();
    import_testing::ProcessHarness& harness = import_testing::ProcessHarness::Get();
    const char* name = file();
    CComPtr<ILineData> line = import_testing::MakeProcessLine(1, kSide);
    std::vector<uint8_t> buffer(std::filesystem::file_size(win32::ToHostPath(name).path));
    PreadAll(name, buffer);
    int failed = 0;
    bench::RunInterleaved<bench::ThreadClock>(
        state, 1, [&] { failed += ImportAll(name, line, harness, kSide); },
        [&] {
            PreadAll(name, buffer);
            TablePass(buffer);
        });
    // The sum over all rounds, not an average. Anything but 0 means that some step broke off, and
    // the ratio then no longer describes a whole import.
    state.counters["failed_steps"] = failed;
}

void BM_GreyGrt(benchmark::State& state)
{
    // Grt takes a size, while ReadPath wants a function without arguments. A lambda that captures
    // nothing converts to such a pointer.
    ReadPath(state, [] { return Grt(kSide); });
}
void BM_PubGrey(benchmark::State& state)
{
    ReadPath(state, Pub1);
}
// Manual time makes the library report the time that the benchmark measures itself, and the fixed
// count stops it from choosing its own number of 100 MB rounds.
BENCHMARK(BM_GreyGrt)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_PubGrey)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_SepBitmap(benchmark::State& state)
{
    bench::UseBenchRoot();
    import_testing::ProcessHarness& harness = import_testing::ProcessHarness::Get();
    const char* name = SepBitmap();
    CComPtr<ILineData> line = import_testing::MakeProcessLine(1, kSide);
    std::vector<uint8_t> buffer(std::filesystem::file_size(win32::ToHostPath(name).path));
    std::vector<uint8_t> expanded(size_t{kSide} * kSide);
    PreadAll(name, buffer);
    // Where the lines begin: 256 + 20,000 + 22,500 = 42,756. It has to equal the length of the
    // header SepFixture makes, since the number of bytes to expand is taken as the file size less
    // this offset, and expanded has room for 8 x 12,500,000 pixels and no more.
    const size_t start = 256 + 2 * size_t{kSide} + 22500;
    int failed = 0;
    bench::RunInterleaved<bench::ThreadClock>(
        state, 1, [&] { failed += ImportAll(name, line, harness, kSide); },
        [&] {
            PreadAll(name, buffer);
            ASM_BitByteCodierungPX(buffer.data() + start, expanded.data(), static_cast<int>(buffer.size() - start),
                                   0xFF);
            benchmark::DoNotOptimize(expanded.data());
        });
    state.counters["failed_steps"] = failed;
}
BENCHMARK(BM_SepBitmap)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

// A defined-colour file of 8 bilevel screens (pixel values 0 to 15), 10,000 rows of 10,000 pixels.
const char* D08EightScreens()
{
    static const char* const name = "C:\\B\\design.d08";
    static bool done = false;
    if (!done) {
        testing_support::TaggedFixture f;
        f.designs[0].width = kSide;
        f.designs[0].height = kSide;
        f.colourVersion = 100;
        f.screenVersion = 100;
        // Nine entries, numbered 0 to 8. Screens 1 to 8 are given the value list {0} and are the
        // ones the benchmark imports; screen 0 keeps the fixture's defaults.
        for (int16_t s = 0; s <= 8; ++s) {
            testing_support::TaggedScreenFixture screen;
            screen.number = s;
            if (s > 0)
                screen.values = {0};
            f.screens.push_back(screen);
        }
        f.moreDesign = {{100, "bench"}};
        f.rowCount = kSide;
        // Supplies the pixels row by row, so the fixture need not be handed all 100,000,000 values
        // at once. The remainder keeps them within 0 to 15: the last pixel of the last row is 242
        // % 16 = 2.
        f.rowSource = [](size_t row, std::vector<uint16_t>& pixels) {
            pixels.resize(kSide);
            for (size_t y = 0; y < kSide; ++y)
                pixels[y] = DesignByte(row, y) % 16;
        };
        testing_support::TaggedColourwayFixture colourway;
        colourway.name = "BENCH";
        for (int c = 0; c <= 9; ++c)
            colourway.colours.push_back({static_cast<int16_t>(100 * c), 50, 50, "C"});
        f.colourways = {colourway};
        testing_support::WriteDesignFile(name, f.Bytes());
        done = true;
    }
    return name;
}

void BM_D08EightScreens(benchmark::State& state)
{
    bench::UseBenchRoot();
    import_testing::ProcessHarness& harness = import_testing::ProcessHarness::Get();
    // Has to succeed before a filter is created for this file. SkipWithError does not leave the
    // function, so the return is needed.
    if (!import_fuzzing::RegisterFrameworkModules()) {
        state.SkipWithError("framework modules");
        return;
    }
    const char* name = D08EightScreens();
    CComPtr<ILineData> line = import_testing::MakeProcessLine(1, kSide);
    std::vector<uint8_t> buffer(std::filesystem::file_size(win32::ToHostPath(name).path));
    PreadAll(name, buffer);
    int failed = 0;
    std::vector<uint8_t> out(kSide);
    // All 256 entries exist so that any byte of the file is a valid index. The 16 pixel values map
    // to multiples of 16, up to 15 * 16 = 240, and the rest stay 0.
    uint8_t table[256] = {};
    for (int i = 0; i < 16; ++i)
        table[i] = static_cast<uint8_t>(i * 16);
    bench::RunInterleaved<bench::ThreadClock>(
        state, 1,
        [&] {
            // The same sequence as ImportAll, written out because that function asks for screen 1
            // alone. A change to the order of steps in one belongs in the other too.
            CComPtr<IOmbraCreate> filter;
            CoCreateInstance(CLSID_ImportFilter, nullptr, CLSCTX_INPROC_SERVER, IID_IOmbraCreate,
                             reinterpret_cast<void**>(&filter));
            ImportCreateInfo info{name, false, 0, 0, 0};
            filter->Create(reinterpret_cast<BYTE*>(&info), sizeof(info));
            CComPtr<IImportFilter> inner;
            CComPtr<IImportFilterOmbra> ombra;
            filter->QueryInterface(IID_IImportFilter, reinterpret_cast<void**>(&inner));
            filter->QueryInterface(IID_IImportFilterOmbra, reinterpret_cast<void**>(&ombra));
            ombra->SetPattern(reinterpret_cast<IPattern*>(harness.registrar->GetUnknown()));
            harness.proxy->pattern.Release();
            failed += FAILED(inner->ReadImportHeader());
            failed += FAILED(inner->PreImportLines());
            for (unsigned int x = 0; x < kSide; ++x) {
                // Eight calls for a line before the next line is begun, 80,000 in all, each into
                // the same LineData. The yardstick below walks rows and screens in the same order.
                for (short screen = 1; screen <= 8; ++screen)
                    failed += FAILED(inner->ImportLine(x, line, 0, 0, screen));
            }
            inner->PostImportLines();
            inner->CleanUp();
            harness.proxy->calls.clear();
        },
        [&] {
            PreadAll(name, buffer);
            // The rows end the row record, which the colourway records follow; the loop reads
            // as many bytes as the rows hold.
            const uint8_t* rows = buffer.data() + 112;
            for (uint32_t x = 0; x < kSide; ++x) {
                const uint8_t* row = rows + size_t{x} * kSide;
                for (int screen = 1; screen <= 8; ++screen) {
                    for (uint32_t y = 0; y < kSide; ++y)
                        out[y] = table[row[y]];
                    // Marks the row as used after each screen. Otherwise the compiler could drop
                    // the earlier passes, since the next one overwrites the same buffer.
                    benchmark::DoNotOptimize(out.data());
                }
            }
        });
    state.counters["failed_steps"] = failed;
}
BENCHMARK(BM_D08EightScreens)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// Design-like archive lines: areas of one shade 5 to 304 pixels wide, alternating with the
// ground, each area starting with two edge pixels of an in-between shade (coded as literals).
std::vector<std::vector<uint8_t>> ArchiveLines(uint32_t lines)
{
    std::vector<std::vector<uint8_t>> coded;
    std::vector<uint8_t> pixels(kSide);
    for (uint32_t x = 0; x < lines; ++x) {
        const uint32_t width = 5 + x % 300;
        for (uint32_t i = 0; i < kSide; ++i) {
            const uint32_t area = i / width;
            const uint8_t shade = area % 2 ? static_cast<uint8_t>(1 + (x + area) % 200) : 0;
            pixels[i] = i % width < 2 ? static_cast<uint8_t>(shade / 2 + 7) : shade;
        }
        coded.push_back(testing_support::EncodeArchiveLine(pixels));
    }
    return coded;
}

// Times the decoder by itself on 1,000 coded lines held in memory, so neither a file nor the
// harness is needed. The import targets put the subject's time over the yardstick's, so a rate of
// 0.3 of memcpy corresponds to a ratio of about 3.3.
void BM_ArchiveDecode(benchmark::State& state)
{
    const std::vector<std::vector<uint8_t>> coded = ArchiveLines(1000);
    importkit::CArchiveLineDecoder8 decoder;
    decoder.Init(kSide, 4 * kSide + 16, false);
    std::vector<uint16_t> table(256);
    for (int i = 0; i < 256; ++i)
        table[i] = static_cast<uint16_t>(255 - i);
    std::vector<uint8_t> line(kSide);
    std::vector<uint8_t> expanded(size_t{kSide} * coded.size());
    std::vector<uint8_t> copy(expanded.size());
    // Untimed preparation: decodes the lines one behind the other, without a table, into the
    // 10,000,000 bytes that memcpy copies later. For the yardstick their amount matters, not their
    // values.
    for (size_t x = 0; x < coded.size(); ++x) {
        decoder.DecodeBytes(coded[x].data(), static_cast<uint32_t>(coded[x].size()), expanded.data() + x * kSide,
                            kSide, kSide, nullptr, false);
    }
    bench::RunInterleaved<bench::ThreadClock>(
        state, 1,
        [&] {
            // Here the table is passed along, and all lines go into one 10,000-byte buffer, as an
            // import reuses its line.
            for (const auto& c : coded)
                decoder.DecodeBytes(c.data(), static_cast<uint32_t>(c.size()), line.data(), kSide, kSide, table.data(),
                                    false);
            benchmark::DoNotOptimize(line.data());
        },
        [&] {
            std::memcpy(copy.data(), expanded.data(), expanded.size());
            benchmark::DoNotOptimize(copy.data());
        });
}
BENCHMARK(BM_ArchiveDecode)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

const char* Archive()
{
    static bool done = false;
    const char* name = "C:\\B\\design.arv";
    if (!done) {
        testing_support::ArvFixture f;
        f.rows = kSide;
        f.pixels = kSide;
        f.imageKind = 2;
        // Coded lines differ in length, so WriteLines with its fixed line size does not fit; the
        // file is put together in memory and written in one go.
        const auto lines = ArchiveLines(kSide);
        f.coded = lines;
        const std::vector<uint8_t> bytes = f.Bytes();
        testing_support::WriteDesignFile(name, bytes);
        done = true;
    }
    return name;
}

void BM_ArchiveImportLine(benchmark::State& state)
{
    bench::UseBenchRoot();
    import_testing::ProcessHarness& harness = import_testing::ProcessHarness::Get();
    // Static, so registration is tried once per process and its outcome kept, even if the library
    // enters this function again.
    static const bool lineWorks = SUCCEEDED(com::RegisterServerModule(TARVO_LINEWORKS_SERVER));
    if (!lineWorks) {
        state.SkipWithError("LineWorks could not be registered");
        return;
    }
    const char* name = Archive();
    CComPtr<ILineData> line = import_testing::MakeProcessLine(1, kSide);
    int failed = 0;
    // There is no yardstick here, so the library's own timer runs around the whole import,
    // including the creation and release of the filter.
    for (auto _ : state)
        failed += ImportAll(name, line, harness, kSide);
    state.counters["failed_steps"] = failed;
}
BENCHMARK(BM_ArchiveImportLine)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_MemoryGrowth(benchmark::State& state)
{
    bench::UseBenchRoot();
    import_testing::ProcessHarness& harness = import_testing::ProcessHarness::Get();
    // The files are made before the first reset, so that the memory used in writing them does not
    // count as growth of an import.
    const char* small = Grt(kSide);
    const char* big = Grt(2 * kSide);
    const char* pub = Pub1();
    CComPtr<ILineData> line = import_testing::MakeProcessLine(1, kSide);
    CComPtr<ILineData> wide = import_testing::MakeProcessLine(1, 2 * kSide);
    for (auto _ : state) {
        // The comma makes the reset happen before the reading, so the baseline is what is resident
        // at that moment. Memory an earlier phase leaves resident is part of the next baseline and
        // does not show as growth, so the order of the phases can affect the figures.
        const long before100 = (bench::ResetPeakResident(), bench::PeakResidentKib() * 1024);
        ImportAll(small, line, harness, kSide);
        const long grt100 = bench::PeakResidentKib() * 1024 - before100;
        const long before400 = (bench::ResetPeakResident(), bench::PeakResidentKib() * 1024);
        // The big design has lines of 20,000 pixels and needs the wide LineData as well as twice
        // the number of lines.
        ImportAll(big, wide, harness, 2 * kSide);
        const long grt400 = bench::PeakResidentKib() * 1024 - before400;
        const long beforePub = (bench::ResetPeakResident(), bench::PeakResidentKib() * 1024);
        ImportAll(pub, line, harness, kSide);
        const long pub100 = bench::PeakResidentKib() * 1024 - beforePub;
        // Bytes to MiB: a peak 2,048 KiB above the baseline is 2,097,152 bytes and is shown as 2.
        // Comparing the 100 MB and 400 MB figures tells whether memory grows with the file.
        state.counters["grt_100MB_MiB"] = grt100 / 1048576.0;
        state.counters["grt_400MB_MiB"] = grt400 / 1048576.0;
        state.counters["pub_100MB_MiB"] = pub100 / 1048576.0;
    }
}
BENCHMARK(BM_MemoryGrowth)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
