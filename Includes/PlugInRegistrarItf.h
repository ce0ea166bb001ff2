// IPlugInRegistrar, the host's record of the plug-ins it offers (kind 3: import filters), and the
// class id of the registrar. A plug-in module registers its class here after its own
// registration and unregisters it on its unregistration; unregistering an unknown pair is no
// error. Declarations only.
#pragma once

#include "Defines/TypeLibIids.h"
#include "platform/com/Guid.h"
#include "platform/com/Unknown.h"
#include "platform/win32/WinTypes.h"

DEFINE_GUID_TEXT(CLSID_PlugInRegistrar, "E342B73D-1876-4482-B9B4-0C286C9B6EB7");

// The kind of an import filter.
inline constexpr LONG kPlugInKindImportFilter = 3;

struct IPlugInRegistrar : public IUnknown {
    // Slots 3 and 4 are not used by the plug-ins.
    virtual HRESULT STDMETHODCALLTYPE Reserved03() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved04() = 0;
    // Slot 5.
    virtual HRESULT STDMETHODCALLTYPE RegisterPlugIn(const CLSID* u_pClsid, LONG u_loKind) = 0;
    virtual HRESULT STDMETHODCALLTYPE UnregisterPlugIn(const CLSID* u_pClsid, LONG u_loKind) = 0;
};
DEFINE_INTERFACE_IID(IPlugInRegistrar, IIDTEXT_IPlugInRegistrar)
