// Fuzz target of the standard picture filter: byte 0 picks the format (.tif, .png, .jpg, .gif,
// .bmp), byte 1 bit 0 sets byRotate and bit 1 byInvert, and the rest is the file. The host's whole
// sequence runs over a FakePatternProxy, every line (at most the first 4096) into a LineData
// line, with the picture limit lowered to 64 MiB. A refusal must be a recorded error; nothing may
// crash, leak or read out of bounds.
#include <dlfcn.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "Basic/APP/ccmbridge/CcmBridge.h"
#include "Includes/ImportFilterItf.h"
#include "Includes/OmbraGlobals.h"
#include "testing/TestHome.h"
#include "testing/colour/ProfileWriter.h"
#include "testing/colour/SystemColourFolder.h"
#include "testing/fwhost/FakeGeneralSettings.h"
#include "testing/fwhost/MaskDrawDoubles.h"
#include "testing/import/FakePatternProxy.h"
#include "testing/import/PictureWriters.h"
#include "platform/com/Activation.h"
#include "platform/com/Apartment.h"
#include "platform/win32/Path.h"

namespace {

constexpr unsigned int kMaxLines = 4096;

class Harness {
public:
    // Kept for the life of the process (its data root stays behind).
    static Harness& Get()
    {
        static Harness* harness = new Harness();
        return *harness;
    }

    testing_support::TestHome home;
    CComPtr<FakeGeneralSettings> settings;
    CComPtr<FakePatternProxy> proxy;
    CComPtr<FakePlugInRegistrar> registrar;
    CComPtr<InstanceClass> proxyClass;
    CComPtr<InstanceClass> registrarClass;

private:
    Harness()
    {
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        proxy = FakePatternProxy::Make();
        registrar = FakePlugInRegistrar::Make();
        proxyClass = InstanceClass::Register(CLSID_PatternProxy, proxy->GetUnknown());
        registrarClass = InstanceClass::Register(CLSID_PlugInRegistrar, registrar->GetUnknown());
        for (const char* server : {TARVO_COLORTRANSFORM_SERVER, TARVO_COLORWAY_SERVER, TARVO_LINES_SERVER,
                                   TARVO_IMPORTKIT_SERVER}) {
            if (FAILED(com::RegisterServerModule(server)))
                std::abort();
        }
        settings = FakeGeneralSettings::Make();
        settings->dataDir = "C:\\Data\\";
        std::filesystem::create_directories(win32::ToHostPath("C:\\Data\\x").path.parent_path());
        if (!colour_testing::WriteProfile(win32::ToHostPath("C:\\Data\\sRGB.icm").path, colour_testing::SrgbProfile()) ||
            !colour_testing::WriteProfile(colour_testing::SystemColourFolder() / "Monitor.icm",
                                          colour_testing::SrgbProfile()))
            std::abort();
        DllSetOmbraRegistry(settings);
        CCcmBridgeApp::Initialize();
        void* module = dlopen(TARVO_IMPORTKIT_SERVER, RTLD_NOW);
        auto setLimit = module ? reinterpret_cast<void (*)(uint64_t)>(dlsym(module, "ImportKitSetPictureByteLimit"))
                               : nullptr;
        if (!setLimit)
            std::abort();
        setLimit(uint64_t{64} << 20);
    }
};

CComPtr<ILineData> MakeLine(int bytesPerPixel, unsigned int pixels)
{
    CComPtr<IOmbraCreate> create;
    if (FAILED(CoCreateInstance(CLSID_LineData, nullptr, CLSCTX_INPROC_SERVER, IID_IOmbraCreate,
                                reinterpret_cast<void**>(&create))))
        return nullptr;
    LineDataCreateInfo info{bytesPerPixel, 1};
    CComPtr<IQueryLine> lines;
    if (FAILED(create->Create(reinterpret_cast<BYTE*>(&info), sizeof(info))) ||
        FAILED(create->QueryInterface(IID_IQueryLine, reinterpret_cast<void**>(&lines))) ||
        FAILED(lines->InitLines(0, 1, pixels, 0)))
        return nullptr;
    CComPtr<ILineData> line;
    lines->QueryLine(&line, 0);
    return line;
}

void Import(const char* name, uint8_t rotate, uint8_t invert, Harness& harness)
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
            CComPtr<ILineData> line = MakeLine(bytes, height);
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
    Harness& harness = Harness::Get();
    const char* name = kNames[data[0] % 5];
    const std::filesystem::path path = win32::ToHostPath(name).path;
    std::filesystem::create_directories(path.parent_path());
    if (!import_testing::WriteBytes(path, std::vector<uint8_t>(data + 2, data + size)))
        std::abort();
    Import(name, data[1] & 1, (data[1] >> 1) & 1, harness);
    return 0;
}
