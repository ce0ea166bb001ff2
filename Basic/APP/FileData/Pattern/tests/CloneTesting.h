// Helpers of the clone and preview tests: texts, failure records, the files of the data root by
// their Windows names, the state of a new pattern (name, creation mode, access, archivers, raw
// data), and the host of a case with the real store's scratch directory set. Header-only; used
// from the host apartment's thread (the readers from any apartment that holds the pattern).
#pragma once

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Basic/APP/coreio/BinFileArchiver.h"
#include "Defines/AtlExt.h"
#include "Includes/RawDataItf.h"
#include "Includes/SettingsItf.h"
#include "testing/fwhost/PatternTesting.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/Path.h"

namespace clonetest {

using patterntest::DesignDocCanUnloadNow;
using patterntest::EndPattern;
using patterntest::MakePattern;

inline COmbraBSTR Bstr(const char* utf8) { return COmbraBSTR(utf8); }

std::string Utf8(BSTR text) { return text ? win32::Utf16ToUtf8(com::BstrView(text)) : std::string("<null>"); }

inline int ErrorOf(IUnknown* object)
{
    CComPtr<ITDError> error;
    int number = 0;
    if (SUCCEEDED(object->QueryInterface(IID_ITDError, reinterpret_cast<void**>(&error))))
        error->GetError(&number);
    return number;
}

// The language-independent text of an object's latest failure.
inline std::string FailureTextOf(IUnknown* object)
{
    CComPtr<ITDError> error;
    _TDComError record{};
    if (FAILED(object->QueryInterface(IID_ITDError, reinterpret_cast<void**>(&error))) ||
        FAILED(error->GetAllInfo(&record)))
        return "<none>";
    std::string text = Utf8(record.bstrLangIndependant);
    SysFreeString(record.bstrLangIndependant);
    return text;
}

// "error N at file:line" of an object's latest failure, for failure messages.
inline std::string Why(IUnknown* object)
{
    CComPtr<ITDError> error;
    _TDComError record{};
    if (FAILED(object->QueryInterface(IID_ITDError, reinterpret_cast<void**>(&error))) ||
        FAILED(error->GetAllInfo(&record)))
        return "no record";
    SysFreeString(record.bstrLangIndependant);
    return "error " + std::to_string(record.inErrNumber) + " at " + record.szSourceFileName + ":" +
           std::to_string(record.inSourceLineNumber);
}

inline std::string NameOf(IPattern* pattern)
{
    COmbraBSTR name;
    EXPECT_EQ(pattern->GetName(&name), S_OK);
    return Utf8(name);
}

inline std::string HostPath(const std::string& windowsName) { return win32::ToHostPath(windowsName).path.string(); }

inline bool Exists(const std::string& windowsName)
{
    std::error_code ignored;
    return std::filesystem::exists(HostPath(windowsName), ignored);
}

inline void WriteFile(const std::string& windowsName, const std::string& bytes)
{
    std::filesystem::path path = HostPath(windowsName);
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string ReadFile(const std::string& windowsName)
{
    std::ifstream in(HostPath(windowsName), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline CBinFileArchiver* Archiver(IPattern* pattern, HRESULT (STDMETHODCALLTYPE IPattern::*getter)(void**))
{
    void* address = nullptr;
    EXPECT_EQ((pattern->*getter)(&address), S_OK);
    return static_cast<CBinFileArchiver*>(address);
}

// The open state of the main, temporary and tag archivers.
inline std::vector<bool> OpenArchivers(IPattern* pattern)
{
    return {Archiver(pattern, &IPattern::GetArchiver)->IsOpen(), Archiver(pattern, &IPattern::GetTmpArchiver)->IsOpen(),
            Archiver(pattern, &IPattern::GetTagArchiver)->IsOpen()};
}

inline _ECreationMode CreationModeOf(IPattern* pattern)
{
    _ECreationMode mode = CreationMode_None;
    EXPECT_EQ(pattern->GetCreationMode(&mode), S_OK);
    return mode;
}

inline _EPatternAccess AccessOf(IPattern* pattern)
{
    _EPatternAccess access = PatternAccess_Read;
    EXPECT_EQ(pattern->GetPatternAccess(&access), S_OK);
    return access;
}

inline UINT WidthOf(IPattern* pattern)
{
    CComPtr<IRawData> raw;
    EXPECT_EQ(pattern->GetRawData(&raw), S_OK);
    UINT width = 0;
    if (raw)
        raw->GetWidthPixel(&width);
    return width;
}

// The host of a case (the pattern's modules, or those and the modules of a file set), with
// the real store's scratch directory set; `scratch` is the store's own spelling of it.
// Keeps the modules loaded whose interfaces the clones hand across apartments (the colour
// info, the colourways, the packages' header), and with them their proxies, also where the
// test passes doubles of those interfaces.
class ProxyModules {
public:
    ProxyModules()
    {
        for (const char* path : {TARVO_COLORINFO_SERVER, TARVO_SCREENINFO_SERVER, TARVO_COLORWAY_SERVER, TARVO_MODEL_SERVER}) {
            void* handle = dlopen(path, RTLD_NOW);
            EXPECT_TRUE(handle) << path;
            if (handle)
                handles_.push_back(handle);
        }
    }
    ~ProxyModules()
    {
        for (void* handle : handles_)
            dlclose(handle);
    }
    ProxyModules(const ProxyModules&) = delete;
    ProxyModules& operator=(const ProxyModules&) = delete;

private:
    std::vector<void*> handles_;
};

template <class Base>
struct CloneHostOf : ProxyModules, Base {
    CloneHostOf()
    {
        auto& host = Base::host;
        CComPtr<IMemorySettings> memory;
        EXPECT_EQ(host.store->settings->QueryInterface(IID_IMemorySettings, reinterpret_cast<void**>(&memory)), S_OK);
        EXPECT_EQ(memory->SetScratchDir(Bstr("C:\\scratch\\")), S_OK);
        COmbraBSTR dir;
        EXPECT_EQ(memory->GetScratchDir(&dir), S_OK);
        scratch = Utf8(dir);
    }
    // The new patterns end on the pattern apartment's thread after their last release has
    // returned here: the modules stay until that thread has let go of every object.
    ~CloneHostOf() { EXPECT_TRUE(patterntest::WaitUntil([] { return DesignDocCanUnloadNow() == S_OK; })); }
    std::string scratch;
};

// Gives the pattern's raw data a size (a raw data copies only a valid size).
inline void GiveSize(IPattern* pattern, UINT width, UINT height)
{
    CComPtr<IRawData> raw;
    ASSERT_EQ(pattern->GetRawData(&raw), S_OK);
    ASSERT_EQ(raw->SetWidthPixel(width, TRUE), S_OK);
    ASSERT_EQ(raw->SetHeightPixel(height, TRUE), S_OK);
}

}  // namespace clonetest
