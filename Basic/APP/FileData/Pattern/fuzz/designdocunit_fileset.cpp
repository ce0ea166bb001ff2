// Fuzz target of the pattern's file set: arbitrary bytes become a design's main file (and, by a
// flag, its tag file beside it), which a PatternInAnySTA with the real modules of its sub-objects
// opens read-only. When the open succeeds every line of every model of the first package is read
// once, and the pattern is closed and ended. A bad file must be a refused open; nothing may crash,
// hang, leak or read out of bounds, and neither input file may be written.
//
// Input: byte 0 bit 0 a tag file follows; with it, bytes 1 to 4 give the main file's length
// (least significant byte first) and the tag file is what comes after the main file. Without it
// the rest is the main file.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "Basic/APP/FileData/Pattern/tests/FilesTesting.h"
#include "Includes/ImageModelItf.h"
#include "Includes/RawDataItf.h"
#include "testing/TestHome.h"

namespace {

constexpr const char* kMain = "C:\\fuzz\\design.lyr";
constexpr const char* kTag = "C:\\fuzz\\design.lyr.tag";

// The process's data root and framework host, made on the first input and kept until the
// process ends (the replay and the fuzzer have no test main).
struct Process {
    testing_support::TestHome home;
    filestest::FilesHost host;
};

void Write(const char* name, const uint8_t* data, size_t size)
{
    std::ofstream out(filestest::HostPath(name), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out)
        std::abort();
}

std::vector<uint8_t> Read(const char* name)
{
    return filestest::Bytes(name).value_or(std::vector<uint8_t>{});
}

// Reads and gives back every line of the models of package 0 (small designs only, to keep an
// input quick).
void ReadEveryLine(IPattern* pattern)
{
    CComPtr<IRawData> raw;
    unsigned int width = 0, height = 0;
    if (FAILED(pattern->GetRawData(&raw)) || !raw || FAILED(raw->GetWidthPixel(&width)) ||
        FAILED(raw->GetHeightPixel(&height)) || static_cast<uint64_t>(width) * height > (1u << 20))
        return;
    CComPtr<IImageModelContainer> container;
    USHORT models = 0;
    if (FAILED(pattern->GetImageModelContainer(0, &container)) || !container ||
        FAILED(container->GetNrOfModels(&models)))
        return;
    for (USHORT m = 0; m < models; ++m) {
        CComPtr<IImageModel> model;
        if (FAILED(container->GetImageModel(&model, m)) || !model)
            continue;
        for (unsigned int x = 0; x < width; ++x) {
            ILineData* line = nullptr;
            if (model->ReadLines(static_cast<int>(x), 1, &line) == S_OK && line != nullptr) {
                line->Release();
                model->DiscardLines(static_cast<int>(x), 1);
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    static Process* process = new Process;
    (void)process;
    const uint8_t* main = data + 1;
    size_t mainSize = size - 1;
    const bool withTag = (data[0] & 1) != 0;
    const uint8_t* tag = nullptr;
    size_t tagSize = 0;
    if (withTag) {
        if (size < 5)
            return 0;
        const size_t claimed = static_cast<size_t>(data[1]) | static_cast<size_t>(data[2]) << 8 |
                               static_cast<size_t>(data[3]) << 16 | static_cast<size_t>(data[4]) << 24;
        main = data + 5;
        mainSize = std::min(claimed, size - 5);
        tag = main + mainSize;
        tagSize = size - 5 - mainSize;
    }
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(filestest::HostPath(kMain)).parent_path(), ignored);
    std::filesystem::remove(filestest::HostPath(kTag), ignored);
    Write(kMain, main, mainSize);
    if (withTag)
        Write(kTag, tag, tagSize);

    CComPtr<IPattern> pattern = filestest::MakePattern(CLSID_PatternInAnySTA);
    if (!pattern)
        std::abort();
    if (pattern->SetName(filestest::Bstr(kMain)) == S_OK && pattern->OpenFile(PatternAccess_Read) == S_OK) {
        ReadEveryLine(pattern);
        pattern->CloseFile(FALSE);
    }
    filestest::EndPattern(pattern);

    // A read-only open writes neither input file.
    if (Read(kMain) != std::vector<uint8_t>(main, main + mainSize) ||
        (withTag && Read(kTag) != std::vector<uint8_t>(tag, tag + tagSize)))
        std::abort();
    return 0;
}
