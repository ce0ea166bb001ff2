// Fuzz target of the standard picture filter: byte 0 picks the format (.tif, .png, .jpg, .gif,
// .bmp), byte 1 bit 0 sets byRotate and bit 1 byInvert, and the rest is the file. The host's whole
// sequence runs over a FakePatternProxy, every line (at most the first 4096) into a LineData
// line, with the picture limit lowered to 64 MiB. A refusal must be a recorded error; nothing may
// crash, leak or read out of bounds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "testing/import/PictureWriters.h"
#include "testing/import/ProcessHarness.h"

namespace {

constexpr unsigned int kMaxLines = 4096;

void Import(const char* name, uint8_t rotate, uint8_t invert, import_testing::ProcessHarness& harness)
{
    CComPtr<IOmbraCreate> filter;
    if (FAILED(CoCreateInstance(CLSID_ImportFilter, nullptr, CLSCTX_INPROC_SERVER, IID_IOmbraCreate,
                                reinterpret_cast<void**>(&filter))))
        std::abort();
    ImportCreateInfo info{name, false, 0, rotate, invert};
    if (FAILED(filter->Create(reinterpret_cast<BYTE*>(&info), sizeof(info))))
        std::abort();
    CComPtr<IImportFilter> inner;
    CComPtr<IImportFilterOmbra> ombra;
    if (FAILED(filter->QueryInterface(IID_IImportFilter, reinterpret_cast<void**>(&inner))) ||
        FAILED(filter->QueryInterface(IID_IImportFilterOmbra, reinterpret_cast<void**>(&ombra))))
        std::abort();
    if (FAILED(inner->ReadImportHeader()))
        return;
    unsigned int width = 0;
    unsigned int height = 0;
    _EColorMode mode = ColorMode_None;
    inner->GetWidthPixel(&width);
    inner->GetHeightPixel(&height);
    inner->GetColorMode(&mode);
    ombra->SetPattern(reinterpret_cast<IPattern*>(harness.registrar->GetUnknown()));
    harness.proxy->pattern.Release();
    if (SUCCEEDED(inner->PreImportLines())) {
        const int bytes = mode == ColorMode_GreyShade || mode == ColorMode_BiLevel ? 1 : 4;
        for (unsigned int x = 0; x < width && x < kMaxLines; ++x) {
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    static const char* const kNames[] = {"C:\\F\\in.tif", "C:\\F\\in.png", "C:\\F\\in.jpg", "C:\\F\\in.gif",
                                         "C:\\F\\in.bmp"};
    import_testing::ProcessHarness& harness = import_testing::ProcessHarness::Get(uint64_t{64} << 20);
    const char* name = kNames[data[0] % 5];
    const std::filesystem::path path = win32::ToHostPath(name).path;
    std::filesystem::create_directories(path.parent_path());
    if (!import_testing::WriteBytes(path, std::vector<uint8_t>(data + 2, data + size)))
        std::abort();
    Import(name, data[1] & 1, (data[1] >> 1) & 1, harness);
    return 0;
}
