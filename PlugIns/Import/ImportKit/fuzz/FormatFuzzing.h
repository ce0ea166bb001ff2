// What the fuzz targets of the older design file, archive and publication filters share: the
// host's whole sequence over the FakePatternProxy of the process harness, every line (at most
// 4096, and at most 16 Mi pixels in all) into a LineData line. A refusal must be a recorded
// error; nothing may crash, leak or read out of bounds.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "platform/com/TaskMem.h"
#include "testing/import/PictureWriters.h"
#include "testing/import/ProcessHarness.h"

namespace import_fuzzing {

inline void ImportFile(const char* name, const uint8_t* data, size_t size)
{
    import_testing::ProcessHarness& harness = import_testing::ProcessHarness::Get(uint64_t{64} << 20);
    static const bool lineWorks = SUCCEEDED(com::RegisterServerModule(TARVO_LINEWORKS_SERVER));
    if (!lineWorks)
        std::abort();
    const std::filesystem::path path = win32::ToHostPath(name).path;
    std::filesystem::create_directories(path.parent_path());
    if (!import_testing::WriteBytes(path, std::vector<uint8_t>(data, data + size)))
        std::abort();
    CComPtr<IOmbraCreate> filter;
    if (FAILED(CoCreateInstance(CLSID_ImportFilter, nullptr, CLSCTX_INPROC_SERVER, IID_IOmbraCreate,
                                reinterpret_cast<void**>(&filter))))
        std::abort();
    ImportCreateInfo info{name, false, 0, 0, 0};
    if (FAILED(filter->Create(reinterpret_cast<BYTE*>(&info), sizeof(info))))
        std::abort();
    CComPtr<IImportFilter> inner;
    CComPtr<IImportFilterOmbra> ombra;
    if (FAILED(filter->QueryInterface(IID_IImportFilter, reinterpret_cast<void**>(&inner))) ||
        FAILED(filter->QueryInterface(IID_IImportFilterOmbra, reinterpret_cast<void**>(&ombra))))
        std::abort();
    ombra->SetPattern(reinterpret_cast<IPattern*>(harness.registrar->GetUnknown()));
    harness.proxy->pattern.Release();
    harness.proxy->calls.clear();
    if (FAILED(inner->ReadImportHeader())) {
        // A refused file reaches the pattern with nothing.
        if (!harness.proxy->calls.empty())
            std::abort();
        return;
    }
    unsigned int width = 0;
    unsigned int height = 0;
    _EColorMode mode = ColorMode_None;
    inner->GetWidthPixel(&width);
    inner->GetHeightPixel(&height);
    inner->GetColorMode(&mode);
    unsigned int ow = 0, oh = 0;
    unsigned int* view = nullptr;
    if (SUCCEEDED(inner->GetTrcOverview(&ow, &oh, &view)))
        CoTaskMemFree(view);
    if (SUCCEEDED(inner->PreImportLines())) {
        const int bytes = mode == ColorMode_GreyShade || mode == ColorMode_BiLevel ? 1 : 4;
        uint64_t budget = uint64_t{16} << 20;
        for (unsigned int x = 0; x < width && x < 4096 && budget >= height; ++x, budget -= height) {
            CComPtr<ILineData> line = import_testing::MakeProcessLine(bytes, height);
            if (!line)
                break;
            inner->ImportLine(x, line, 0, 0, 1);
        }
        inner->PostImportLines();
    }
    inner->CleanUp();
    harness.proxy->calls.clear();
}

}  // namespace import_fuzzing
