// FakeMemorySettings (see FakeMemorySettings.h) and FakeGeneralSettings' answer for it.
#include "testing/fwhost/FakeMemorySettings.h"

#include "testing/fwhost/FakeGeneralSettings.h"
#include "platform/win32/CodePage.h"

HRESULT STDMETHODCALLTYPE FakeMemorySettings::GetScratchDir(BSTR* u_pbstrScratchDir)
{
    if (!u_pbstrScratchDir)
        return E_POINTER;
    *u_pbstrScratchDir = nullptr;
    if (FAILED(scratchDirFailure))
        return scratchDirFailure;
    *u_pbstrScratchDir = com::BstrFromUtf8(scratchDir);
    return *u_pbstrScratchDir ? S_OK : E_OUTOFMEMORY;
}

HRESULT STDMETHODCALLTYPE FakeMemorySettings::SetLastCopyPart(BSTR u_bstrLastCopyPart)
{
    lastCopyParts.push_back(win32::Utf16ToUtf8(com::BstrView(u_bstrLastCopyPart)));
    return S_OK;
}

HRESULT WINAPI FakeGeneralSettings::QueryMemory(void* self, REFIID, void** object, DWORD_PTR)
{
    auto* settings = static_cast<FakeGeneralSettings*>(self);
    settings->memory.owner = settings->GetUnknown();
    IUnknown* face = static_cast<IMemorySettings*>(&settings->memory);
    face->AddRef();
    *object = face;
    return S_OK;
}
