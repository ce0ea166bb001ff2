// The screen info header on its hot paths, each against a yardstick in the same run:
//   - IScreenInfo::GetOutputHRes through the header against IOutputParam::GetHRes on the same
//     set directly: the header adds the screen-number check, its method wrapper and the screen's
//     pass to its current set, and the yardstick is exactly the call at the end of that path, so
//     the ratio is what the header's layers cost (target: at least 0.5x the direct call's speed,
//     a ratio of at most 2);
//   - loading a chain of 64 screens of 4096 shades with three outputable sets each from a file in
//     the page cache, against fread of the same bytes from the same file: the yardstick moves
//     every byte the load reads, with the same open and close, so the ratio is what parsing,
//     byte order and object creation add (target: at least 0.1x, a ratio of at most 10); split
//     into the creation of the 64 screens with their 192 sets, measured on its own against the
//     same fread, and the rest, the record I/O;
//   - CheckScreenName against the 64 names of such a header, against reading those 64 names
//     through IScreenInfo::GetName, the part of the check that no implementation can skip;
//     reported only.
// Subject and yardstick run in alternating rounds of one benchmark (bench/Interleaved.h), timed
// on the thread's own clock; the counter "ratio" is the subject's time over the yardstick's.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "Basic/APP/FileData/ColorInfo/screeninfounit/ScreenInfo.h"
#include "Basic/APP/FileData/ColorInfo/screeninfounit/tests/HeaderHarness.h"
#include "Basic/APP/FileData/ColorInfo/screeninfounit/tests/OutputableSet.h"
#include "Basic/APP/PatternKit/PatternKit.h"
#include "Basic/APP/coreio/BinFileArchiver.h"
#include "bench/Interleaved.h"
#include "platform/win32/Path.h"

namespace {

using headertest::HeaderHarness;

CComPtr<IScreenInfo> InfoOf(IScreenInfoHeader* header)
{
    CComPtr<IScreenInfo> info;
    header->QueryInterface(IID_IScreenInfo, reinterpret_cast<void**>(&info));
    return info;
}

void MakeOutputable(IScreenInfo* info, USHORT nr)
{
    using Get = HRESULT (STDMETHODCALLTYPE IScreenInfo::*)(USHORT, IOutputParam**);
    for (Get get : {&IScreenInfo::GetPlotter, &IScreenInfo::GetEngraver, &IScreenInfo::GetExposer}) {
        CComPtr<IOutputParam> set;
        (info->*get)(nr, &set);
        screeninfotest::MakeSetOutputable(set, get == &IScreenInfo::GetPlotter);
    }
}

// A header of 64 outputable screens of 4096 shades.
CComPtr<IScreenInfoHeader> FullHeader()
{
    CComPtr<IScreenInfoHeader> header = HeaderHarness::Get().NewHeader();
    CComPtr<IScreenInfo> info = InfoOf(header);
    for (USHORT nr = 0; nr < 64; ++nr) {
        header->AddScreen(HalftoneMode_4096, 0);
        MakeOutputable(info, nr);
    }
    return header;
}

void BM_OutputHResThroughHeader(benchmark::State& state)
{
    CComPtr<IScreenInfoHeader> header = HeaderHarness::Get().NewHeader();
    header->AddScreen(HalftoneMode_256, 0);
    header->AddScreen(HalftoneMode_256, 0);
    CComPtr<IScreenInfo> info = InfoOf(header);
    info->SetDevice(1, DeviceEngraver);
    CComPtr<IOutputParam> set;
    info->GetEngraver(1, &set);
    double value = 0;
    bench::RunInterleaved<bench::ThreadClock>(
        state, 4096,
        [&] {
            info->GetOutputHRes(1, &value);
            benchmark::DoNotOptimize(value);
        },
        [&] {
            set->GetHRes(&value);
            benchmark::DoNotOptimize(value);
        });
    set.Release();
    info.Release();
    HeaderHarness::Get().End(header);
}
BENCHMARK(BM_OutputHResThroughHeader)->UseManualTime();

// The 64-screen header saved into a file of its own; the file's size.
size_t SaveFullHeader(const char* path)
{
    CComPtr<IScreenInfoHeader> header = FullHeader();
    CComPtr<ITagObject> tag;
    header->QueryInterface(IID_ITagObject, reinterpret_cast<void**>(&tag));
    size_t bytes = 0;
    {
        CBinFileArchiver file;
        file.Open(path, FileService_File64, 0x1012);
        tag->SaveTagObj_COM(&file);
        bytes = static_cast<size_t>(file.GetLength());
    }
    tag.Release();
    HeaderHarness::Get().End(header);
    return bytes;
}

// fread of the whole file, opened and closed each time.
auto FreadOf(const std::string& path, std::vector<char>& buffer)
{
    return [&path, &buffer] {
        std::FILE* file = std::fopen(path.c_str(), "rb");
        const size_t read = std::fread(buffer.data(), 1, buffer.size(), file);
        std::fclose(file);
        benchmark::DoNotOptimize(read);
        benchmark::ClobberMemory();
    };
}

void BM_LoadChain64x4096(benchmark::State& state)
{
    const char* path = "C:\\chain64.lyr";
    const size_t bytes = SaveFullHeader(path);
    const std::string native = win32::ToHostPath(path).path.string();
    std::vector<char> buffer(bytes);
    CComPtr<IScreenInfoHeader> header = HeaderHarness::Get().NewHeader();
    CComPtr<ITagObject> tag;
    header->QueryInterface(IID_ITagObject, reinterpret_cast<void**>(&tag));
    bench::RunInterleaved<bench::ThreadClock>(
        state, 2,
        [&] {
            CBinFileArchiver file;
            file.Open(path, FileService_File64, 0x20);
            tag->LoadTagObjFrom_COM(&file, 0);
        },
        FreadOf(native, buffer));
    state.counters["file_bytes"] = static_cast<double>(bytes);
    tag.Release();
    HeaderHarness::Get().End(header);
}
BENCHMARK(BM_LoadChain64x4096)->UseManualTime();

// The creation part of the load: 64 screens with their 192 sets, made and ended as the load
// makes and ends them.
void BM_LoadChainScreenCreations(benchmark::State& state)
{
    const char* path = "C:\\chain64.lyr";
    const size_t bytes = SaveFullHeader(path);
    const std::string native = win32::ToHostPath(path).path.string();
    std::vector<char> buffer(bytes);
    FakePattern* pattern = HeaderHarness::Get().Pattern();
    bench::RunInterleaved<bench::ThreadClock>(
        state, 2,
        [&] {
            std::vector<std::unique_ptr<CScreenInfo>> screens;
            for (USHORT nr = 0; nr < 64; ++nr)
                screens.push_back(std::make_unique<CScreenInfo>(pattern, nr, 256, 0));
            for (auto& screen : screens)
                screen->DestroySets();
        },
        FreadOf(native, buffer));
}
BENCHMARK(BM_LoadChainScreenCreations)->UseManualTime();

void BM_CheckScreenName64(benchmark::State& state)
{
    CComPtr<IScreenInfoHeader> header = HeaderHarness::Get().NewHeader();
    for (int i = 0; i < 64; ++i)
        header->AddScreen(HalftoneMode_2, 0);
    CComPtr<IScreenInfo> info = InfoOf(header);
    IPattern* pattern = HeaderHarness::Get().Pattern();
    bench::RunInterleaved<bench::ThreadClock>(
        state, 64,
        [&] {
            BSTR name = com::BstrFromUtf8("Cyan");
            CheckScreenName(pattern, &name, -1);
            benchmark::DoNotOptimize(name);
            SysFreeString(name);
        },
        [&] {
            for (USHORT nr = 0; nr < 64; ++nr) {
                BSTR name = nullptr;
                info->GetName(nr, &name);
                benchmark::DoNotOptimize(name);
                SysFreeString(name);
            }
        });
    info.Release();
    HeaderHarness::Get().End(header);
}
BENCHMARK(BM_CheckScreenName64)->UseManualTime();

}  // namespace
