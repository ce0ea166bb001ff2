// The pattern's file set against its yardsticks, on a design of 8 screens of N x N expanded 8-bit
// lines (N from $TARVO_BENCH_DESIGN_LINES, 2000 unless set) in the data root of the process,
// with a warm page cache. Each iteration times the subject and its yardstick back to back
// (alternating which goes first), after untimed preparation of each; the counters are the
// milliseconds of each ("subject_ms", "yardstick_ms") and the subject's time over the
// yardstick's ("ratio"):
//   - OpenFile and a ReadLines/DiscardLines of every line, against pread of the whole main file
//     (target at most 1.5);
//   - SaveFile after every line was written, against write of as many bytes into a new file,
//     fdatasync and rename (at most 1.5);
//   - SaveFile with unchanged image data (a screen renamed), against copy_file_range of the main
//     file, fdatasync and rename (at most 1.5);
//   - QuickSave after 1 % of the lines changed, against pwrite of those lines' bytes (at most 2);
//   - one undo step of a one-line edit (SetLastDoneToUndone, then the restore of a cached line
//     through ReadLines, CopyPart and WriteLines), against memcpy of the line (at most 3), with
//     the caller in the pattern's apartment (argument 0) and in another one (argument 1).
// The open also reports the growth of the process's peak resident memory while it reads every
// line ("peak_mb", over the resident memory before it, "rss_mb") under the memory budget of the
// settings ("budget_mb"); the save with unchanged
// image data also reports the write of its records in place behind the image data, with a flush
// ("inplace_tail_ms", "tail_mb").
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Basic/APP/FileData/Pattern/tests/FilesTesting.h"
#include "Basic/APP/FileData/Pattern/tests/SaveCrashDesign.h"
#include "Basic/APP/lines/LineDataItf.h"
#include "Defines/AtlExt.h"
#include "Includes/OmbraGlobals.h"
#include "testing/fwhost/FakePlugInMgr.h"
#include "testing/fwhost/FakeProgress.h"
#include "testing/TestHome.h"

namespace {

constexpr const char* kDesign = "C:\\bench\\design.lyr";
constexpr USHORT kScreens = 8;

UINT DesignLines()
{
    const char* set = std::getenv("TARVO_BENCH_DESIGN_LINES");
    const long lines = set != nullptr ? std::strtol(set, nullptr, 10) : 0;
    return lines > 0 ? static_cast<UINT>(lines) : 2000u;
}

struct Harness {
    Harness() : home(std::make_unique<testing_support::TestHome>()), host(std::make_unique<filestest::FilesHost>())
    {
        lines = DesignLines();
        made = MakeDesign();
    }

    bool MakeDesign()
    {
        std::filesystem::create_directories(std::filesystem::path(filestest::HostPath(kDesign)).parent_path());
        CComPtr<IPattern> pattern = filestest::MakePattern(CLSID_PatternInAnySTA);
        bool ok = pattern && pattern->SetName(filestest::Bstr(kDesign)) == S_OK &&
                  pattern->NewFile(lines, lines, 0.0, DropKind_None, 10.0, 10.0, 0x00FFFFFF, HalftoneMode_256,
                                   CompressMode_Expanded) == S_OK;
        CComPtr<IColorInfo> colorInfo;
        ok = ok && SUCCEEDED(pattern->GetColorInfo(&colorInfo)) && colorInfo;
        for (USHORT s = 1; ok && savecrash::Models(pattern).size() < kScreens && s < 16; ++s) {
            CComPtr<IBaseColor> colour;
            ok = SUCCEEDED(CoCreateInstance(CLSID_BaseColor, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseColor,
                                            reinterpret_cast<void**>(&colour))) &&
                 colorInfo->AddScreen(HalftoneMode_256, colour, 0, 0, TRUE, 0, -1, TRUE, FALSE) == S_OK;
        }
        colorInfo.Release();
        ok = ok && WriteEveryLine(pattern, 1) && pattern->SaveFile(filestest::Bstr(kDesign)) == S_OK &&
             pattern->CloseFile(FALSE) == S_OK;
        filestest::EndPattern(pattern);
        return ok;
    }

    // Writes a pixel of every line (or of every hundredth with `step` 100).
    bool WriteEveryLine(IPattern* pattern, UINT step, UINT value = 7)
    {
        for (CComPtr<IImageModel>& model : savecrash::Models(pattern)) {
            for (UINT x = 0; x < lines; x += step) {
                ILineData* line = nullptr;
                if (model->ReadLines(static_cast<int>(x), 1, &line) != S_OK || !line)
                    return false;
                line->SetPixel(x % lines, value);
                line->Release();
                if (model->WriteLines(static_cast<int>(x), 1) != S_OK)
                    return false;
            }
        }
        return true;
    }

    CComPtr<IPattern> Open()
    {
        CComPtr<IPattern> pattern = filestest::MakePattern(CLSID_PatternInAnySTA);
        if (pattern && pattern->SetName(filestest::Bstr(kDesign)) == S_OK &&
            pattern->OpenFile(PatternAccess_ReadWrite) == S_OK)
            return pattern;
        filestest::EndPattern(pattern);
        return nullptr;
    }

    static void Close(CComPtr<IPattern>& pattern)
    {
        if (pattern)
            pattern->CloseFile(FALSE);
        filestest::EndPattern(pattern);
    }

    std::unique_ptr<testing_support::TestHome> home;
    std::unique_ptr<filestest::FilesHost> host;
    UINT lines = 0;
    bool made = false;
};

// Never destroyed: at exit the apartment and the class objects are gone before static objects
// would be ended.
Harness& TheHarness()
{
    static Harness* harness = new Harness();
    return *harness;
}

std::string MainPath() { return filestest::HostPath(kDesign); }

uint64_t FileSize(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
}

double Seconds(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// One iteration a subject and a yardstick, each after its untimed preparation, in alternating
// order; the counters as the file's opening comment says.
void Compare(benchmark::State& state, const std::function<void()>& prepareSubject,
             const std::function<void()>& subject, const std::function<void()>& prepareYardstick,
             const std::function<void()>& yardstick)
{
    if (!TheHarness().made) {
        state.SkipWithError("the design could not be made");
        return;
    }
    double mine = 0, theirs = 0;
    bool subjectFirst = true;
    for (auto _ : state) {
        double s = 0, y = 0;
        if (subjectFirst) {
            prepareSubject();
            s = Seconds(subject);
            prepareYardstick();
            y = Seconds(yardstick);
        } else {
            prepareYardstick();
            y = Seconds(yardstick);
            prepareSubject();
            s = Seconds(subject);
        }
        subjectFirst = !subjectFirst;
        mine += s;
        theirs += y;
        state.SetIterationTime(s + y);
    }
    const double n = static_cast<double>(state.iterations());
    if (n > 0 && theirs > 0) {
        state.counters["subject_ms"] = mine * 1e3 / n;
        state.counters["yardstick_ms"] = theirs * 1e3 / n;
        state.counters["ratio"] = mine / theirs;
        state.counters["file_mb"] = static_cast<double>(FileSize(MainPath())) / (1 << 20);
    }
}

void PreadWhole(const std::string& path)
{
    const int fd = open(path.c_str(), O_RDONLY);
    std::vector<char> buffer(1 << 20);
    off_t at = 0;
    for (ssize_t got; fd >= 0 && (got = pread(fd, buffer.data(), buffer.size(), at)) > 0; at += got) {
    }
    if (fd >= 0)
        close(fd);
}

// Writes `bytes` into a new file beside the design, flushes it and renames it into place.
void WriteSyncRename(uint64_t bytes)
{
    const std::string target = MainPath() + ".yardstick";
    const std::string temp = target + ".new";
    const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char> buffer(1 << 20, 'x');
    for (uint64_t left = bytes; fd >= 0 && left > 0;) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(left, buffer.size()));
        if (write(fd, buffer.data(), n) <= 0)
            break;
        left -= n;
    }
    if (fd >= 0) {
        fdatasync(fd);
        close(fd);
    }
    std::rename(temp.c_str(), target.c_str());
}

void CopySyncRename()
{
    const std::string target = MainPath() + ".yardstick";
    const std::string temp = target + ".new";
    const int in = open(MainPath().c_str(), O_RDONLY);
    const int out = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    uint64_t left = FileSize(MainPath());
    while (in >= 0 && out >= 0 && left > 0) {
        const ssize_t n = copy_file_range(in, nullptr, out, nullptr, left, 0);
        if (n <= 0)
            break;
        left -= static_cast<uint64_t>(n);
    }
    if (out >= 0) {
        fdatasync(out);
        close(out);
    }
    if (in >= 0)
        close(in);
    std::rename(temp.c_str(), target.c_str());
}

void ReadEveryLine(IPattern* pattern, UINT lines)
{
    for (CComPtr<IImageModel>& model : savecrash::Models(pattern)) {
        for (UINT x = 0; x < lines; ++x) {
            ILineData* line = nullptr;
            if (model->ReadLines(static_cast<int>(x), 1, &line) == S_OK && line) {
                line->Release();
                model->DiscardLines(static_cast<int>(x), 1);
            }
        }
    }
}

// A "Vm...:" line of the process's status in megabytes (0 when missing).
double StatusMb(const char* key)
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(key, 0) == 0)
            return std::strtod(line.c_str() + std::strlen(key), nullptr) / 1024.0;
    return 0;
}

double BudgetMb()
{
    CComPtr<IGeneralSettings> settings;
    DllGetOmbraRegistry(&settings);
    CComPtr<IMemorySettings> memory;
    UINT mb = 0;
    if (settings && SUCCEEDED(settings->QueryInterface(IID_IMemorySettings, reinterpret_cast<void**>(&memory))))
        memory->GetPatternBaseMemUsage(&mb);
    return mb;
}

// Where the raw data record, the first of the records behind the image data, begins: the
// chain of records walked from the first (0 when it is not found).
uint64_t TailStart(const std::string& path)
{
    constexpr uint16_t kRawData = 0x4258;
    const int fd = open(path.c_str(), O_RDONLY);
    const uint64_t size = FileSize(path);
    uint64_t at = 112, found = 0;
    uint8_t head[14] = {};
    while (fd >= 0 && found == 0 && at + sizeof head <= size &&
           pread(fd, head, sizeof head, static_cast<off_t>(at)) == static_cast<ssize_t>(sizeof head)) {
        const uint16_t id = static_cast<uint16_t>(head[0] | (head[1] << 8));
        const bool wide = (id & 0x4000) != 0;
        uint64_t length = 0;
        for (int i = wide ? 7 : 3; i >= 0; --i)
            length = (length << 8) | head[6 + i];
        if (id == kRawData)
            found = at;
        at += (wide ? 14 : 10) + length;
    }
    if (fd >= 0)
        close(fd);
    return found;
}

void BM_OpenAndReadEveryLine(benchmark::State& state)
{
    Harness& h = TheHarness();
    Compare(
        state, [] {},
        [&] {
            CComPtr<IPattern> pattern = h.Open();
            ReadEveryLine(pattern, h.lines);
            Harness::Close(pattern);
        },
        [] {}, [] { PreadWhole(MainPath()); });
    // The peak memory of one more open that reads every line.
    const double before = StatusMb("VmRSS:");
    if (std::ofstream("/proc/self/clear_refs") << "5") {
        CComPtr<IPattern> pattern = h.Open();
        ReadEveryLine(pattern, h.lines);
        Harness::Close(pattern);
        state.counters["peak_mb"] = StatusMb("VmHWM:") - before;
        state.counters["rss_mb"] = before;
    }
    state.counters["budget_mb"] = BudgetMb();
}
BENCHMARK(BM_OpenAndReadEveryLine)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(4);

void BM_SaveAfterEveryLineWritten(benchmark::State& state)
{
    Harness& h = TheHarness();
    CComPtr<IPattern> pattern;
    UINT value = 10;
    int failures = 0;
    Compare(
        state,
        [&] {
            Harness::Close(pattern);
            pattern = h.Open();
            if (pattern)
                h.WriteEveryLine(pattern, 1, ++value);
        },
        [&] {
            if (!pattern || pattern->SaveFile(filestest::Bstr(kDesign)) != S_OK)
                ++failures;
        },
        [&] { Harness::Close(pattern); }, [] { WriteSyncRename(FileSize(MainPath())); });
    state.counters["failures"] = failures;
    Harness::Close(pattern);
}
BENCHMARK(BM_SaveAfterEveryLineWritten)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(4);

void BM_SaveWithUnchangedImageData(benchmark::State& state)
{
    Harness& h = TheHarness();
    CComPtr<IPattern> pattern;
    int generation = 0;
    int failures = 0;
    Compare(
        state,
        [&] {
            Harness::Close(pattern);
            pattern = h.Open();
            if (pattern)
                savecrash::RenameScreen(pattern, (++generation & 1) ? "One" : "Two");
        },
        [&] {
            if (!pattern || pattern->SaveFile(filestest::Bstr(kDesign)) != S_OK)
                ++failures;
        },
        [&] { Harness::Close(pattern); }, [] { CopySyncRename(); });
    state.counters["failures"] = failures;
    Harness::Close(pattern);
    // The records behind the image data written over the old ones in a copy of the file, and
    // flushed.
    const uint64_t start = TailStart(MainPath());
    const uint64_t size = FileSize(MainPath());
    if (start > 0 && start < size) {
        std::vector<char> tail(static_cast<size_t>(size - start));
        const int in = open(MainPath().c_str(), O_RDONLY);
        const bool read = in >= 0 && pread(in, tail.data(), tail.size(), static_cast<off_t>(start)) ==
                                         static_cast<ssize_t>(tail.size());
        if (in >= 0)
            close(in);
        CopySyncRename();
        const int out = open((MainPath() + ".yardstick").c_str(), O_WRONLY);
        double total = 0;
        constexpr int kRounds = 4;
        for (int r = 0; read && out >= 0 && r < kRounds; ++r)
            total += Seconds([&] {
                if (pwrite(out, tail.data(), tail.size(), static_cast<off_t>(start)) > 0)
                    fdatasync(out);
            });
        if (out >= 0)
            close(out);
        state.counters["inplace_tail_ms"] = total * 1e3 / kRounds;
        state.counters["tail_mb"] = static_cast<double>(tail.size()) / (1 << 20);
    }
}
BENCHMARK(BM_SaveWithUnchangedImageData)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(4);

void BM_QuickSaveAfterOnePercent(benchmark::State& state)
{
    Harness& h = TheHarness();
    CComPtr<IPattern> pattern;
    UINT value = 40;
    int failures = 0;
    int error = 0;
    const std::string scratch = MainPath() + ".pwrite";
    const uint64_t bytes = static_cast<uint64_t>(kScreens) * ((h.lines + 99) / 100) * h.lines;
    std::vector<char> buffer(static_cast<size_t>(h.lines), 'y');
    Compare(
        state,
        [&] {
            if (!pattern)
                pattern = h.Open();
            if (pattern)
                h.WriteEveryLine(pattern, 100, ++value);
        },
        [&] {
            if (!pattern || pattern->QuickSave() != S_OK) {
                ++failures;
                error = pattern ? filestest::ErrorOf(pattern) : -1;
            }
        },
        [] {},
        [&] {
            const int fd = open(scratch.c_str(), O_WRONLY | O_CREAT, 0644);
            for (uint64_t at = 0; fd >= 0 && at < bytes; at += buffer.size())
                if (pwrite(fd, buffer.data(), buffer.size(), static_cast<off_t>(at)) <= 0)
                    break;
            if (fd >= 0)
                close(fd);
        });
    state.counters["failures"] = failures;
    state.counters["error"] = error;
    Harness::Close(pattern);
}
BENCHMARK(BM_QuickSaveAfterOnePercent)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);

// One undo step against a memcpy of the line, each timed per step (the new command entry that
// each step undoes is made untimed): argument 0 calls a pattern of the caller's own apartment,
// 1 a pattern of the pattern apartment through its proxies.
void BM_UndoOneLineEdit(benchmark::State& state)
{
    Harness& h = TheHarness();
    if (!h.made) {
        state.SkipWithError("the design could not be made");
        return;
    }
    CComPtr<FakePlugInMgr> plugIns = FakePlugInMgr::Make();
    CComPtr<FakeModuleMgr> moduleMgr = FakeModuleMgr::Make(std::make_shared<FwSlotLog>(), 0);
    moduleMgr->plugInMgr = plugIns;
    DllSetModuleMgr(moduleMgr);
    CComPtr<IPattern> pattern = filestest::MakePattern(state.range(0) == 0 ? CLSID_PatternInAnySTA : CLSID_Pattern);
    CComPtr<IPatternCmds> cmds;
    std::vector<CComPtr<IImageModel>> models;
    const bool opened = pattern && pattern->SetName(filestest::Bstr(kDesign)) == S_OK &&
                        pattern->OpenFile(PatternAccess_ReadWrite) == S_OK &&
                        SUCCEEDED(pattern->QueryInterface(IID_IPatternCmds, reinterpret_cast<void**>(&cmds)));
    if (opened)
        models = savecrash::Models(pattern);
    // The plug-in's cache: the line as it was before the edit.
    LineDataCreateInfo info{1, 1};
    CComPtr<ILineData> cached;
    CreateTemplateComponent(cached, CLSID_LineData, &info);
    const bool ready = !models.empty() && cached && cached->InitLine(h.lines, 0) == S_OK;
    std::vector<uint8_t> from(h.lines, 3), to(h.lines);
    constexpr int kSteps = 200;
    const int x = static_cast<int>(h.lines / 2);
    UINT id = 0;
    int failures = 0;
    double mine = 0, theirs = 0;
    for (auto _ : state) {
        double s = 0, y = 0;
        for (int step = 0; ready && step < kSteps; ++step) {
            if (cmds->AddCmdEntry(filestest::Bstr("Edit"), ++id) != S_OK)
                ++failures;
            s += Seconds([&] {
                ILineData* line = nullptr;
                if (cmds->SetLastDoneToUndone(id) != S_OK || models[0]->ReadLines(x, 1, &line) != S_OK || !line ||
                    cached->CopyPart(0, line, 0, h.lines, OptimizeMode_None) != S_OK)
                    ++failures;
                if (line)
                    line->Release();
                if (models[0]->WriteLines(x, 1) != S_OK)
                    ++failures;
            });
            y += Seconds([&] {
                std::memcpy(to.data(), from.data(), from.size());
                benchmark::DoNotOptimize(to.data());
                benchmark::ClobberMemory();
            });
        }
        mine += s;
        theirs += y;
        state.SetIterationTime(s + y);
    }
    const double steps = static_cast<double>(state.iterations()) * kSteps;
    if (ready && theirs > 0) {
        state.counters["subject_us"] = mine * 1e6 / steps;
        state.counters["yardstick_us"] = theirs * 1e6 / steps;
        state.counters["ratio"] = mine / theirs;
    } else {
        state.SkipWithError("the design did not open");
    }
    state.counters["failures"] = failures;
    models.clear();
    cmds.Release();
    cached.Release();
    Harness::Close(pattern);
    DllReleaseModuleMgr();
}
BENCHMARK(BM_UndoOneLineEdit)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);

}  // namespace
