// The services the host registers with the service locator that no component of the system
// implements: known by their interface ids (Defines/TypeLibIids.h), so that the
// locator can hold them and the Global Interface Table can hand them to every apartment. Each is
// declared as far as its callers use it: those whose methods nobody calls are declared without
// methods. Declarations only.
#pragma once

#include "Defines/TypeLibIids.h"
#include "platform/com/Guid.h"
#include "platform/com/Unknown.h"

// Of the shared type library: the memory manager (MemoryHub) and the host's paint cursors.
struct IMemMgr : public IUnknown {};
DEFINE_INTERFACE_IID(IMemMgr, IIDTEXT_IMemMgr)

struct IPaintCursorMgr : public IUnknown {};
DEFINE_INTERFACE_IID(IPaintCursorMgr, IIDTEXT_IPaintCursorMgr)

// Defined by the host.
struct IColorPicker : public IUnknown {};
DEFINE_INTERFACE_IID(IColorPicker, IIDTEXT_IColorPicker)

struct ISpectroPhotoMeter : public IUnknown {};
DEFINE_INTERFACE_IID(ISpectroPhotoMeter, IIDTEXT_ISpectroPhotoMeter)

struct IFontManager : public IUnknown {};
DEFINE_INTERFACE_IID(IFontManager, IIDTEXT_IFontManager)

// The time registration of projects: slot 3 tells whether a project identification is
// registered (the GUID by value, a one-byte boolean answer), slot 4 registers one (by address).
struct ITimeRegistration : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE IsRegistered(GUID u_guidProject, char* u_pboRegistered) = 0;
    virtual HRESULT STDMETHODCALLTYPE Register(GUID* u_pguidProject) = 0;
};
DEFINE_INTERFACE_IID(ITimeRegistration, IIDTEXT_ITimeRegistration)

struct ITrash : public IUnknown {};
DEFINE_INTERFACE_IID(ITrash, IIDTEXT_ITrash)

struct IProtectMarkClipboard : public IUnknown {};
DEFINE_INTERFACE_IID(IProtectMarkClipboard, IIDTEXT_IProtectMarkClipboard)

struct IColorClipboard : public IUnknown {};
DEFINE_INTERFACE_IID(IColorClipboard, IIDTEXT_IColorClipboard)

struct IColorViewManager : public IUnknown {};
DEFINE_INTERFACE_IID(IColorViewManager, IIDTEXT_IColorViewManager)

struct IColorSet : public IUnknown {};
DEFINE_INTERFACE_IID(IColorSet, IIDTEXT_IColorSet)

// The calibration data bank.
struct ICalibrator : public IUnknown {};
DEFINE_INTERFACE_IID(ICalibrator, IIDTEXT_ICalibrator)
