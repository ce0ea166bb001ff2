// FilesTesting: a host for tests of the pattern's file set. It is a PatternHost (DesignDocUnit
// and its sub-objects' modules in the test's own data root) with the real modules a file set
// needs besides (colour info, screen info, colourways, output parameters, image models, lines,
// the colour transform, mask drawing, the overview renderer; coordinates come with the host), and small helpers: BSTRs from UTF-8, texts read back through a getter, files of
// the data root by their Windows names, the scratch directory of the real settings store. One
// host per process (the test program is ISOLATED). Header-only; used from the host apartment.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "Basic/APP/ccmbridge/CcmBridge.h"
#include "Defines/AtlExt.h"
#include "Basic/APP/lines/LineDataItf.h"
#include "Includes/ImageModelItf.h"
#include "Includes/SettingsItf.h"
#include "platform/com/TaskMem.h"
#include "testing/colour/ProfileWriter.h"
#include "testing/colour/SystemColourFolder.h"
#include "testing/fwhost/PatternTesting.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/Path.h"

namespace filestest {

using patterntest::EndPattern;
using patterntest::EventSink;
using patterntest::MakePattern;

// The error number of an object's latest failure (0 when none is held).
inline int ErrorOf(IUnknown* object)
{
    CComPtr<ITDError> error;
    int number = 0;
    if (SUCCEEDED(object->QueryInterface(IID_ITDError, reinterpret_cast<void**>(&error))))
        error->GetError(&number);
    return number;
}

// The latest failure of an object as "error@file:line", for messages.
inline std::string FailureOf(IUnknown* object)
{
    CComPtr<ITDError> error;
    _TDComError record{};
    if (FAILED(object->QueryInterface(IID_ITDError, reinterpret_cast<void**>(&error))) ||
        FAILED(error->GetAllInfo(&record)))
        return "?";
    SysFreeString(record.bstrLangIndependant);
    return std::to_string(record.inErrNumber) + "@" + record.szSourceFileName + ":" +
           std::to_string(record.inSourceLineNumber) + " cause " + std::to_string(record.inFileExceptionCause);
}

// The first additional value of an object's latest failure (the operation code).
inline int OperationOf(IUnknown* object)
{
    CComPtr<ITDError> error;
    _TDComError record{};
    if (FAILED(object->QueryInterface(IID_ITDError, reinterpret_cast<void**>(&error))) ||
        FAILED(error->GetAllInfo(&record)))
        return 0;
    SysFreeString(record.bstrLangIndependant);
    return record.ainAdditionalInfo[0];
}

inline COmbraBSTR Bstr(const char* utf8) { return COmbraBSTR(utf8); }

inline std::string Utf8(const COmbraBSTR& text) { return win32::Utf16ToUtf8Strict(text.View()).value_or("?"); }

// The text a getter of the pattern hands out ("<failed>" when it fails).
inline std::string Text(IPattern* pattern, HRESULT (STDMETHODCALLTYPE IPattern::*getter)(BSTR*))
{
    COmbraBSTR text;
    if (FAILED((pattern->*getter)(&text)))
        return "<failed>";
    return Utf8(text);
}

// The host path of a Windows name of the data root.
inline std::string HostPath(const std::string& windowsName) { return win32::ToHostPath(windowsName).path.string(); }

inline bool Exists(const std::string& windowsName)
{
    std::error_code ignored;
    return std::filesystem::exists(HostPath(windowsName), ignored);
}

// The bytes of a file (none when it cannot be read).
inline std::optional<std::vector<uint8_t>> Bytes(const std::string& windowsName)
{
    std::ifstream in(HostPath(windowsName), std::ios::binary);
    if (!in)
        return std::nullopt;
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Writes a file of the data root (its folders made).
inline void WriteFile(const std::string& windowsName, const std::vector<uint8_t>& bytes)
{
    std::filesystem::path path = HostPath(windowsName);
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A new design of width × height pixels at 10 pixels per mm (a 256-level screen over a white
// background unless `mode` says otherwise).
inline HRESULT NewDesign(IPattern* pattern, UINT width = 800, UINT height = 600, UINT color = 0x00336699,
                         _EHalftoneMode mode = HalftoneMode_256, _ECompressMode compress = CompressMode_Expanded)
{
    return pattern->NewFile(width, height, 0.0, DropKind_None, 10.0, 10.0, color, mode, compress);
}

// Model `index` of package 0.
inline CComPtr<IImageModel> ModelOf(IPattern* pattern, USHORT index)
{
    CComPtr<IImageModelContainer> container;
    CComPtr<IImageModel> model;
    if (SUCCEEDED(pattern->GetImageModelContainer(0, &container)) && container)
        container->GetImageModel(&model, index);
    return model;
}

// The properties of package 0's models.
inline std::vector<_ModelProperties> ModelsOf(IPattern* pattern)
{
    CComPtr<IImageModelContainer> container;
    std::vector<_ModelProperties> models;
    if (FAILED(pattern->GetImageModelContainer(0, &container)) || !container)
        return models;
    USHORT count = 0;
    _ModelProperties* properties = nullptr;
    if (SUCCEEDED(container->GetModelsProperties(&count, &properties)))
        models.assign(properties, properties + count);
    CoTaskMemFree(properties);
    return models;
}

inline _EPatternAccess AccessOf(IPattern* pattern)
{
    _EPatternAccess access = PatternAccess_Create;
    pattern->GetPatternAccess(&access);
    return access;
}

inline _ECreationMode CreationOf(IPattern* pattern)
{
    _ECreationMode mode = CreationMode_None;
    pattern->GetCreationMode(&mode);
    return mode;
}

inline bool ModifiedOf(IPattern* pattern)
{
    char modified = 0;
    pattern->GetModifiedFlag(&modified);
    return modified != 0;
}

// Sets pixel `pixel` of line `x` of model `index` (package 0) and writes the line back.
inline HRESULT PaintPixel(IPattern* pattern, USHORT index, int x, unsigned pixel, UINT value)
{
    CComPtr<IImageModel> model = ModelOf(pattern, index);
    if (!model)
        return E_FAIL;
    ILineData* line = nullptr;
    HRESULT hr = model->ReadLines(x, 1, &line);
    if (FAILED(hr))
        return hr;
    line->SetPixel(pixel, value);
    line->Release();
    return model->WriteLines(x, 1);
}

// Pixel `pixel` of line `x` of model `index` (package 0); 0xFFFFFFFF when it cannot be read.
inline UINT PixelOf(IPattern* pattern, USHORT index, int x, unsigned pixel)
{
    CComPtr<IImageModel> model = ModelOf(pattern, index);
    if (!model)
        return 0xFFFFFFFF;
    ILineData* line = nullptr;
    if (FAILED(model->ReadLines(x, 1, &line)))
        return 0xFFFFFFFF;
    UINT value = 0;
    line->GetPixel(pixel, &value);
    line->Release();
    model->DiscardLines(x, 1);
    return value & 0xFF;
}

// One tagged record of a file: its IDs and where it starts and ends.
struct Record {
    uint16_t mainId = 0;
    uint16_t subId = 0;
    size_t start = 0;
    size_t end = 0;
};

// The chain of records of a tagged file (Intel order), from `first` on; stops at a record that
// does not fit.
inline std::vector<Record> RecordsOf(const std::vector<uint8_t>& bytes, size_t first = 112)
{
    std::vector<Record> records;
    auto u16 = [&](size_t at) { return static_cast<uint16_t>(bytes[at] | (bytes[at + 1] << 8)); };
    size_t at = first;
    while (at + 10 <= bytes.size()) {
        Record r;
        r.mainId = u16(at);
        r.subId = u16(at + 2);
        r.start = at;
        uint64_t length = 0;
        size_t header = 10;
        if (r.mainId & 0x4000) {
            if (at + 14 > bytes.size())
                break;
            header = 14;
            for (int i = 7; i >= 0; --i)
                length = (length << 8) | bytes[at + 6 + static_cast<size_t>(i)];
        } else {
            for (int i = 3; i >= 0; --i)
                length = (length << 8) | bytes[at + 6 + static_cast<size_t>(i)];
        }
        if (length > bytes.size() - at - header)
            break;
        r.end = at + header + static_cast<size_t>(length);
        records.push_back(r);
        at = r.end;
    }
    return records;
}

// Installs a hook at the numbered steps of a save (null removes it), through the module's
// export.
inline bool SetSaveStepHook(void (*hook)(int step))
{
    void* module = dlopen(TARVO_DESIGNDOC_SERVER, RTLD_NOW | RTLD_NOLOAD);
    if (!module)
        return false;
    using Install = void (*)(void (*)(int));
    auto install = reinterpret_cast<Install>(dlsym(module, "DesignDocSetSaveStepHook"));
    if (install)
        install(hook);
    dlclose(module);
    return install != nullptr;
}

class FilesHost : public patterntest::PatternHost {
public:
    FilesHost()
    {
        for (const char* server : {TARVO_COLORINFO_SERVER, TARVO_SCREENINFO_SERVER, TARVO_COLORWAY_SERVER,
                                   TARVO_OUTPUTPARAM_SERVER, TARVO_MODEL_SERVER, TARVO_LINES_SERVER,
                                   TARVO_COLORTRANSFORM_SERVER, TARVO_MASKDRAW_SERVER,
                                   TARVO_OVERVIEWRENDERER_SERVER})
            EXPECT_EQ(com::RegisterServerModule(server), S_OK) << server << ": " << com::ModuleLoadErrorText();
        // The colour module with a monitor profile, as a host starts it.
        EXPECT_EQ(host.store->settings->SetDefaultMonitorProfileString(), S_OK);
        EXPECT_TRUE(colour_testing::WriteProfile(colour_testing::SystemColourFolder() / "Monitor.icm",
                                                 colour_testing::SrgbProfile()));
        EXPECT_EQ(CCcmBridgeApp::Initialize(), 1);
    }
    ~FilesHost() { CCcmBridgeApp::ReleaseAll(); }

    // The real store's scratch directory.
    void SetScratchDir(const char* dir)
    {
        CComPtr<IMemorySettings> memory;
        ASSERT_TRUE(host.store);
        ASSERT_EQ(host.store->settings->QueryInterface(IID_IMemorySettings, reinterpret_cast<void**>(&memory)), S_OK);
        ASSERT_EQ(memory->SetScratchDir(Bstr(dir)), S_OK);
    }
};

}  // namespace filestest
