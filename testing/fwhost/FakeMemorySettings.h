// FakeMemorySettings: the memory settings of FakeGeneralSettings (its IMemorySettings face, whose
// IUnknown is the settings object's). It hands out a settable scratch directory (or fails with a
// record number) and records every last copy part it is given; the other settings are not
// implemented. Apartment-threaded, as its owner.
#pragma once

#include <string>
#include <vector>

#include "OmbraServiceFakes.h"
#include "platform/com/BStr.h"

class FakeMemorySettings : public IMemorySettingsNotImpl {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override { return owner->QueryInterface(iid, object); }
    ULONG STDMETHODCALLTYPE AddRef() override { return owner->AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return owner->Release(); }

    HRESULT STDMETHODCALLTYPE GetScratchDir(BSTR* u_pbstrScratchDir) override;
    HRESULT STDMETHODCALLTYPE SetLastCopyPart(BSTR u_bstrLastCopyPart) override;

    IUnknown* owner = nullptr;
    std::string scratchDir = "C:\\Scratch\\";  // UTF-8, ends with its separator
    HRESULT scratchDirFailure = S_OK;          // a failure code makes GetScratchDir return it
    std::vector<std::string> lastCopyParts;    // UTF-8, in the order given
};
