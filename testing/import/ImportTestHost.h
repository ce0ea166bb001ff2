// What the import filter tests share: the process's framework host (one per process), a per-test
// scope that registers the modules an import needs in the test's data root (ColorTransform,
// ColorwayUnit, Lines and ImportKit, their paths given by the test's TARVO_*_SERVER definitions),
// puts lcms2's sRGB as "sRGB.icm" into the data directory and as "Monitor.icm" into the system
// colour folder, sets the host's real settings store (data directory "C:\Data\", import
// resolution 12.5, monitor profile "Monitor.icm") and registers a FakePatternProxy and a
// FakePlugInRegistrar under their CLSIDs; and helpers that drive a filter as the host does.
// A case that scripts the store reaches for the scope's ImportSettings fake (`settings`), which
// then takes the real store's place until the scope ends. Header-only, so that its checks
// report to the test that uses it. Used on the test's thread.
#pragma once

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Basic/APP/ccmbridge/CcmBridge.h"
#include "Basic/APP/lines/LineDataItf.h"
#include "Includes/ImportFilterItf.h"
#include "Includes/OmbraGlobals.h"
#include "Includes/OmbraItf.h"
#include "Includes/SettingsItf.h"
#include "platform/com/Activation.h"
#include "platform/com/BStr.h"
#include "platform/win32/Path.h"
#include "testing/TestHome.h"
#include "testing/colour/ProfileWriter.h"
#include "testing/colour/SystemColourFolder.h"
#include "testing/fwhost/FakeGeneralSettings.h"
#include "testing/fwhost/FwServiceHost.h"
#include "testing/fwhost/MaskDrawDoubles.h"
#include "testing/import/FakePatternProxy.h"

namespace import_testing {

// The fake settings store of an import: the fake's values plus a settable import resolution and
// monitor profile.
class ImportSettings : public FakeGeneralSettings {
public:
    static CComPtr<ImportSettings> Make()
    {
        CComObject<ImportSettings>* made = nullptr;
        CComObject<ImportSettings>::CreateInstance(&made);
        CComPtr<ImportSettings> settings(made);
        IUnknown* owner = settings->GetUnknown();
        settings->plot.owner = owner;
        settings->engrave.owner = owner;
        settings->expose.owner = owner;
        return settings;
    }
    HRESULT STDMETHODCALLTYPE GetImportRes(double* u_pdbRes) override
    {
        if (!u_pdbRes)
            return E_POINTER;
        *u_pdbRes = importRes;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetMonitorProfileString(BSTR* u_pbstrPRofile) override
    {
        if (!u_pbstrPRofile)
            return E_POINTER;
        *u_pbstrPRofile = com::BstrFromUtf8(monitorProfile);
        return S_OK;
    }

    double importRes = 12.5;
    std::string monitorProfile = "Monitor.icm";
};

class ImportHostEnvironment : public ::testing::Environment {
public:
    static FwServiceHost& Host()
    {
        if (!host_)
            host_ = std::make_unique<FwServiceHost>();
        return *host_;
    }
    void TearDown() override
    {
        if (host_) {
            testing_support::TestHome home;
            host_.reset();
        }
    }

private:
    static inline std::unique_ptr<FwServiceHost> host_;
};

inline const bool kImportHostEnvironment = (::testing::AddGlobalTestEnvironment(new ImportHostEnvironment), true);

inline std::filesystem::path HostOf(const std::string& windowsPath)
{
    return win32::ToHostPath(windowsPath).path;
}

class ImportScope {
public:
    // Without `withSettings` no store is registered while the scope lives.
    explicit ImportScope(bool withSettings = true)
    {
        FwServiceHost& host = ImportHostEnvironment::Host();
        // The registrar first: ImportKit's registration reports itself to it.
        proxy = FakePatternProxy::Make();
        proxyClass = InstanceClass::Register(CLSID_PatternProxy, proxy->GetUnknown());
        registrar = FakePlugInRegistrar::Make();
        registrarClass = InstanceClass::Register(CLSID_PlugInRegistrar, registrar->GetUnknown());
        for (const char* server : {TARVO_COLORTRANSFORM_SERVER, TARVO_COLORWAY_SERVER, TARVO_LINES_SERVER,
                                   TARVO_IMPORTKIT_SERVER}) {
            EXPECT_EQ(com::RegisterServerModule(server), S_OK) << server << ": " << com::ModuleLoadErrorText();
        }
        EXPECT_TRUE(host.store && host.store->settings);
        if (host.store && host.store->settings) {
            EXPECT_EQ(host.store->SetDataDir("C:\\Data\\"), S_OK);
            EXPECT_EQ(host.store->settings->SetImportRes(12.5), S_OK);
            EXPECT_EQ(host.store->settings->SetDefaultMonitorProfileString(), S_OK);
        }
        // The folders the tests write their pictures into.
        for (const char* folder : {"C:\\Data\\x", "C:\\P\\x", "C:\\IMPORT\\x"})
            std::filesystem::create_directories(HostOf(folder).parent_path());
        EXPECT_TRUE(colour_testing::WriteProfile(HostOf("C:\\Data\\sRGB.icm"), colour_testing::SrgbProfile()));
        EXPECT_TRUE(colour_testing::WriteProfile(colour_testing::SystemColourFolder() / "Monitor.icm",
                                                 colour_testing::SrgbProfile()));
        if (withSettings)
            host.UseStoreSettings();
        else
            DllReleaseOmbraRegistry();
        CCcmBridgeApp::Initialize();
    }
    ~ImportScope()
    {
        CCcmBridgeApp::ReleaseAll();
        if (proxyClass)
            proxyClass->Revoke();
        if (registrarClass)
            registrarClass->Revoke();
        ImportHostEnvironment::Host().UseStoreSettings();
    }
    ImportScope(const ImportScope&) = delete;
    ImportScope& operator=(const ImportScope&) = delete;

    // The real store the scope set up (the host's).
    FwSettingsStore& Store() { return *ImportHostEnvironment::Host().store; }

    FwFakeSettingsOf<ImportSettings> settings{"C:\\", "C:\\Data\\"};  // the fake, made on first use
    CComPtr<FakePatternProxy> proxy;
    CComPtr<InstanceClass> proxyClass;
    CComPtr<FakePlugInRegistrar> registrar;
    CComPtr<InstanceClass> registrarClass;
};

// ImportKit's DllCanUnloadNow; E_UNEXPECTED when the module is not loaded.
inline HRESULT ImportKitCanUnloadNow()
{
    void* module = dlopen(TARVO_IMPORTKIT_SERVER, RTLD_NOW | RTLD_NOLOAD);
    if (!module)
        return E_UNEXPECTED;
    auto canUnload = reinterpret_cast<HRESULT (*)()>(dlsym(module, "DllCanUnloadNow"));
    const HRESULT hr = canUnload ? canUnload() : E_UNEXPECTED;
    dlclose(module);
    return hr;
}

// A created ImportFilter; null when creation failed.
inline CComPtr<IOmbraCreate> MakeImportFilter(const std::string& fileName, uint8_t rotate = 0, uint8_t invert = 0,
                                              bool combine = false, int32_t offset = 0, HRESULT* created = nullptr)
{
    CComPtr<IOmbraCreate> filter;
    EXPECT_EQ(CoCreateInstance(CLSID_ImportFilter, nullptr, CLSCTX_INPROC_SERVER, IID_IOmbraCreate,
                               reinterpret_cast<void**>(&filter)),
              S_OK);
    if (!filter)
        return nullptr;
    ImportCreateInfo info{fileName.c_str(), combine, offset, rotate, invert};
    const HRESULT hr = filter->Create(reinterpret_cast<BYTE*>(&info), sizeof(info));
    if (created)
        *created = hr;
    return filter;
}

inline CComPtr<IImportFilter> InnerOf(IUnknown* filter)
{
    CComPtr<IImportFilter> inner;
    filter->QueryInterface(IID_IImportFilter, reinterpret_cast<void**>(&inner));
    return inner;
}

// The record the object holds: number, cause and text; number -1 when it holds none.
struct Record {
    int error = -1;
    int cause = 0;
    std::string text;
    std::vector<int> additional;  // the additional values that are set, in slot order
};
inline Record RecordOf(IUnknown* object)
{
    Record record;
    CComPtr<ITDError> errors;
    if (FAILED(object->QueryInterface(IID_ITDError, reinterpret_cast<void**>(&errors))))
        return record;
    _TDComError all{};
    if (FAILED(errors->GetAllInfo(&all)))
        return record;
    record.error = all.inErrNumber;
    record.cause = all.inFileExceptionCause;
    record.text = com::BstrToUtf8(all.bstrLangIndependant);
    SysFreeString(all.bstrLangIndependant);
    for (int32_t value : all.ainAdditionalInfo)
        if (value != 0)
            record.additional.push_back(value);
    return record;
}

// One expanded line of `pixels` units of `bytesPerPixel` bytes from a LineData object.
inline CComPtr<ILineData> MakeLine(int bytesPerPixel, unsigned int pixels)
{
    CComPtr<IOmbraCreate> create;
    EXPECT_EQ(CoCreateInstance(CLSID_LineData, nullptr, CLSCTX_INPROC_SERVER, IID_IOmbraCreate,
                               reinterpret_cast<void**>(&create)),
              S_OK);
    if (!create)
        return nullptr;
    LineDataCreateInfo info{bytesPerPixel, 1};
    EXPECT_EQ(create->Create(reinterpret_cast<BYTE*>(&info), sizeof(info)), S_OK);
    CComPtr<IQueryLine> lines;
    create->QueryInterface(IID_IQueryLine, reinterpret_cast<void**>(&lines));
    if (!lines)
        return nullptr;
    EXPECT_EQ(lines->InitLines(0, 1, pixels, 0), S_OK);
    CComPtr<ILineData> line;
    EXPECT_EQ(lines->QueryLine(&line, 0), S_OK);
    return line;
}

template <class T>
std::vector<T> PixelsOf(ILineData* line)
{
    unsigned int size = 0;
    line->GetUncompressedSize(&size);
    std::vector<T> pixels(size);
    for (unsigned int i = 0; i < size; ++i)
        line->GetPixel(i, &pixels[i]);
    return pixels;
}

}  // namespace import_testing
