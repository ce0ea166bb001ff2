// The services the host registers with the service locator that no component of the system
// implements: known by their interface ids (Defines/TypeLibIids.h), so that the
// locator can hold them and the Global Interface Table can hand them to every apartment. Each is
// declared as far as its callers use it: those whose methods nobody calls are declared without
// methods. Declarations only.
#pragma once

#include "Defines/TypeLibEnums.h"
#include "Defines/TypeLibIids.h"
#include "Defines/TypeLibRecords.h"
#include "platform/com/BStr.h"
#include "platform/com/Guid.h"
#include "platform/com/Unknown.h"

// Of the shared type library: the memory manager (MemoryHub) and the host's paint cursors.
//
// IMemObject: a memory consumer (the image model container header of a design). Figures are
// whole megabytes. UpdateMemoryDemand and ChangeToLowMemDemand give the memory back (or take
// it) before they return; ChangeToLowMemDemand goes down to the low demand. A consumer whose
// priority changes calls IMemMgr::ChangePriority with its own id after its GetPriority already
// answers the new value.
struct IMemObject : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetPriority(_EPriorityLevel* u_pePriority) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetPriority(_EPriorityLevel u_ePriority) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetMaxMemDemand(UINT* u_puiMegaBytes) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetLowMemDemand(UINT* u_puiMegaBytes) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetMemoryAmount(UINT* u_puiMegaBytes) = 0;
    virtual HRESULT STDMETHODCALLTYPE ChangeToLowMemDemand() = 0;
    virtual HRESULT STDMETHODCALLTYPE UpdateMemoryDemand(UINT u_uiMegaBytes) = 0;
};
DEFINE_INTERFACE_IID(IMemObject, IIDTEXT_IMemObject)

// IMemMgr: the memory manager (MemoryHub), one per process, registered by the host with
// DllSetMemMgr. It shares the machine's memory out among the registered consumers by priority
// (10 high, 20 medium, 30 low; a consumer of 10 or less is never asked to give memory back).
// Every method returns S_OK, or E_FAIL with the manager's ITDError record (7 for a null
// pointer; a failed consumer call gives the consumer's record).
struct IMemMgr : public IUnknown {
    // Registers a consumer under its unique id; a second registration of an id is ignored.
    virtual HRESULT STDMETHODCALLTYPE AddMemObject(_MemoryObject u_structMemObj) = 0;
    // How many of the u_uiMaxMem megabytes the asker may use; with u_boImmediatelyUnload other
    // consumers give memory back at once. *u_puiOverloadMem: swap in use beyond the memory.
    virtual HRESULT STDMETHODCALLTYPE QueryMemObject(ULONG u_ulUniqueID, UINT u_uiMaxMem, _EPriorityLevel u_ePrioLevel,
                                                     BYTE u_boImmediatelyUnload, UINT* u_puiAvailMem,
                                                     UINT* u_puiOverloadMem) = 0;
    // Re-reads every consumer's figures and re-sorts.
    virtual HRESULT STDMETHODCALLTYPE UpdateMemObject() = 0;
    // Drops a consumer; an unknown id is no error.
    virtual HRESULT STDMETHODCALLTYPE RemoveMemObject(ULONG u_ulUniqueID) = 0;
    virtual HRESULT STDMETHODCALLTYPE ChangePriority(ULONG u_ulUniqueID, _EPriorityLevel u_ePrioLevel) = 0;
    // Lets shrunken consumers grow back when memory has become free.
    virtual HRESULT STDMETHODCALLTYPE ReorganizeMemory() = 0;
    // Megabytes available in one piece; always S_OK.
    virtual HRESULT STDMETHODCALLTYPE GetContinuousPhysicalMemory(UINT* u_puiAvailableMem) = 0;
};
DEFINE_INTERFACE_IID(IMemMgr, IIDTEXT_IMemMgr)

// The manager's lock from outside: Synchronize takes and leaves it and answers false. In no
// type library; never crosses apartments.
/* [local] */ struct IMemMgrSync : public IUnknown {
    virtual char STDMETHODCALLTYPE Synchronize(ULONG u_ulReserved) = 0;
};
DEFINE_INTERFACE_IID(IMemMgrSync, IIDTEXT_IMemMgrSync)

DEFINE_GUID_TEXT(CLSID_MemMgr, "C5492DCC-F56F-493E-B31B-827A6CC7A313");

// An area of pixels the host hands out (the paint cursor's shape). Slots from 3.
struct IArea : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetWidthPixel(UINT* u_puiWidth) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetHeightPixel(UINT* u_puiHeight) = 0;
    // The area's pixels, row after row (an address in the caller's process), valid until
    // ReleaseRawBuffer.
    virtual HRESULT STDMETHODCALLTYPE GetRawBufferPointer(/* [opaque] */ BYTE** u_ppbyBuffer) = 0;
    virtual HRESULT STDMETHODCALLTYPE ReleaseRawBuffer() = 0;
};
DEFINE_INTERFACE_IID(IArea, IIDTEXT_IArea)

// The host's paint cursor. Slot 3: the cursor's shape as an area of that pixmap type, with a
// reference for the caller.
struct IPaintCursorMgr : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetCursorArea(_EPixmapType u_ePixmapType, IArea** u_ppIArea) = 0;
};
DEFINE_INTERFACE_IID(IPaintCursorMgr, IIDTEXT_IPaintCursorMgr)

// Defined by the host.
struct IColorPicker : public IUnknown {};
DEFINE_INTERFACE_IID(IColorPicker, IIDTEXT_IColorPicker)

struct ISpectroPhotoMeter : public IUnknown {};
DEFINE_INTERFACE_IID(ISpectroPhotoMeter, IIDTEXT_ISpectroPhotoMeter)

struct IFontManager : public IUnknown {};
DEFINE_INTERFACE_IID(IFontManager, IIDTEXT_IFontManager)

// The time registration of projects: slot 3 tells whether a project identification is
// registered (the GUID by value, a one-byte boolean answer), slot 4 registers one (by address),
// slot 16 hands out the current one.
struct ITimeRegistration : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE IsRegistered(GUID u_guidProject, char* u_pboRegistered) = 0;
    virtual HRESULT STDMETHODCALLTYPE Register(GUID* u_pguidProject) = 0;
    // Slots 5-15 are not called by the framework.
    virtual HRESULT STDMETHODCALLTYPE Reserved05() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved06() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved07() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved08() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved09() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved10() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved11() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved12() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved13() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved14() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved15() = 0;
    // Slot 16: the current project identification, written to the caller's 16 bytes.
    virtual HRESULT STDMETHODCALLTYPE GetCurrentProjectIdentification(GUID* u_pguidProject) = 0;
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

// The calibration data bank: per production name the output and raster values calibrated for
// it. LookUp fails with record 28 for a name the bank does not hold, the two getters with 29.
// The graph the bank hands out is allocated with CoTaskMemAlloc, its texts with SysAllocString;
// the caller frees both. Slots 4-9 are not called by the framework.
struct ICalibrator : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE LookUp(BSTR u_bstrPPName, BSTR* u_pbstrText) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved04() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved05() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved06() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved07() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved08() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved09() = 0;
    // Slot 10: the raster values; the four bytes after the level are not used.
    virtual HRESULT STDMETHODCALLTYPE GetRasterPPData(BSTR u_bstrPPName, float* u_pflAngle, float* u_pflSize,
                                                      _RasterMode* u_peRasterMode, _RasterCorr* u_peRasterCorr,
                                                      BYTE* u_pbyLevel, BYTE* u_pbyUnused1, BYTE* u_pbyUnused2,
                                                      BYTE* u_pbyUnused3, BYTE* u_pbyUnused4,
                                                      USHORT** u_ppusGraph, int* u_pinGraphSize) = 0;
    // Slot 11: the output values; a not-approved flag of 0 means approved.
    virtual HRESULT STDMETHODCALLTYPE GetOutputPPData(BSTR u_bstrPPName, BSTR* u_pbstrText,
                                                      _ScreenType* u_peScreenType, _OutputDevice* u_peDevice,
                                                      USHORT* u_pusMesh, float* u_pflHRes, float* u_pflVRes,
                                                      BYTE* u_pbyNotApproved) = 0;
};
DEFINE_INTERFACE_IID(ICalibrator, IIDTEXT_ICalibrator)
