// FwSettingsStore: the real settings store for tests and programs that need settings but script no
// failure of them. As FwFrameworkHost starts it, it makes the host's application object (registry
// key "TarvoTest", profile name "FwHost"), registers RegistryUnit into the current data root,
// creates the store by CLSID and calls Create; the text setters and Group (the store's other
// faces) set the values a test needs through the store's own setters. It registers nothing with
// the service locator (the caller does, with DllSetOmbraRegistry), and it releases the store
// before the application object. No test framework inside, so that fuzz replays and benchmarks
// use it too. Used on the thread of the single-threaded apartment that made it, entered before.
#pragma once

#include <memory>
#include <string>

#include "Includes/OmbraItf.h"
#include "Includes/SettingsItf.h"
#include "platform/com/Activation.h"
#include "platform/com/AtlBase.h"
#include "platform/com/BStr.h"
#include "platform/mfc/WinApp.h"
#include "platform/win32/RegistryTransaction.h"

class FwSettingsStore {
public:
    explicit FwSettingsStore(const char* registryUnit = TARVO_REGISTRYUNIT_SERVER)
    {
        app = std::make_unique<CWinApp>("FwHost");
        app->SetRegistryKey("TarvoTest");
        // The module's keys and the store's first sections in one registry transaction: one
        // database commit in place of one per key and one per section.
        win32::RegistryTransaction start;
        created = com::RegisterServerModule(registryUnit);
        CComPtr<IOmbraCreate> create;
        if (SUCCEEDED(created))
            created = CoCreateInstance(CLSID_OmbraRegistry, nullptr, CLSCTX_INPROC_SERVER, IID_IOmbraCreate,
                                       reinterpret_cast<void**>(&create));
        if (FAILED(created))
            return;
        OmbraRegistryCreateInfo info{0, app.get()};
        created = create->Create(reinterpret_cast<BYTE*>(&info), sizeof(info));
        if (SUCCEEDED(created))
            created = create->QueryInterface(IID_IGeneralSettings, reinterpret_cast<void**>(&settings));
    }
    ~FwSettingsStore()
    {
        settings.Release();
        app.reset();
    }
    FwSettingsStore(const FwSettingsStore&) = delete;
    FwSettingsStore& operator=(const FwSettingsStore&) = delete;

    // The folders, as UTF-8 texts; each gives the setter's HRESULT (E_FAIL without a store).
    HRESULT SetDataDir(const std::string& dir) { return SetText(&IGeneralSettings::SetDataDir, dir); }
    HRESULT SetInfoMgmtDataDir(const std::string& dir) { return SetText(&IGeneralSettings::SetInfoMgmtDataDir, dir); }

    // Any text setter of the general group with a UTF-8 text, e.g.
    // SetText(&IGeneralSettings::SetMonitorProfileString, "Adobe.icm"); E_FAIL without a store.
    HRESULT SetText(HRESULT (STDMETHODCALLTYPE IGeneralSettings::*setter)(BSTR), const std::string& text)
    {
        if (!settings)
            return E_FAIL;
        BSTR value = com::BstrFromUtf8(text);
        const HRESULT hr = (settings.p->*setter)(value);
        SysFreeString(value);
        return hr;
    }

    // Another face of the store (an output-parameter group, the memory or edit settings), e.g.
    // Group<IEngraveOutputParamReg>()->SetSpeed(0); null without a store.
    template <class Face>
    CComPtr<Face> Group() const
    {
        CComPtr<Face> face;
        if (settings)
            settings->QueryInterface(com::IidOf<Face>(), reinterpret_cast<void**>(&face));
        return face;
    }

    std::unique_ptr<CWinApp> app;
    CComPtr<IGeneralSettings> settings;  // null when the store could not be made
    HRESULT created = E_FAIL;            // the first failure of the registration, creation or Create
};
