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
struct IMemMgr : public IUnknown {
    // Slot 3: registers a memory consumer under its unique id (a second registration is ignored).
    virtual HRESULT STDMETHODCALLTYPE AddMemObject(_MemoryObject u_structMemObj) = 0;
    // Slot 4: how many megabytes the asking consumer may use.
    virtual HRESULT STDMETHODCALLTYPE QueryMemObject(ULONG u_ulUniqueID, unsigned int u_uiMaxMem,
                                                     _EPriorityLevel u_ePrioLevel, char u_boImmediatelyUnload,
                                                     unsigned int* u_puiAvailMem, unsigned int* u_puiOverloadMem) = 0;
    // Slot 5: a registered consumer's demand or amount changed.
    virtual HRESULT STDMETHODCALLTYPE UpdateMemObject() = 0;
    // Slot 6.
    virtual HRESULT STDMETHODCALLTYPE RemoveMemObject(ULONG u_ulUniqueID) = 0;
    // Slot 7.
    virtual HRESULT STDMETHODCALLTYPE ChangePriority(ULONG u_ulUniqueID, _EPriorityLevel u_ePrioLevel) = 0;
    // Slot 8: lets shrunken consumers grow back.
    virtual HRESULT STDMETHODCALLTYPE ReorganizeMemory() = 0;
    // Slot 9: megabytes available in one piece.
    virtual HRESULT STDMETHODCALLTYPE GetContinuousPhysicalMemory(unsigned int* u_puiAvailableMem) = 0;
};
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
