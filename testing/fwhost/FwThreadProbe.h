// FwThreadProbe, a class of the test server module (FwTestServer): it reports the thread it was
// created on and the thread each of its calls runs on, so a test can see in which apartment an
// object was made and where calls through a pointer go. Registered with the Apartment threading
// model; its proxies come with FwTestHost. Counts in FwLiveObjects().
#pragma once

#include "platform/com/Guid.h"
#include "platform/com/Unknown.h"
#include "platform/win32/WinTypes.h"

struct IFwThreadProbe : public IUnknown {
    // Slot 3: the id of the thread on which the probe was created.
    virtual HRESULT STDMETHODCALLTYPE GetCreationThread(DWORD* u_pdwThreadId) = 0;
    // Slot 4: the id of the thread on which this call runs.
    virtual HRESULT STDMETHODCALLTYPE GetCallThread(DWORD* u_pdwThreadId) = 0;
};
DEFINE_INTERFACE_IID(IFwThreadProbe, "3E8B1F52-7A4C-4D0B-9E61-5C2F8A9D4B17")

DEFINE_GUID_TEXT(CLSID_FwThreadProbe, "A4D07C39-1E5B-4F8A-B2C6-7D93E0F15A28");
