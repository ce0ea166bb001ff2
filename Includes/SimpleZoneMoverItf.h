// ISimpleZoneMover: an image zone of the drawing tools around a design, a rectangle of 32-bit
// elements in rows. Declared as far as the framework uses it: the two methods by name at their
// slots, the ReservedNN slots before and between them placeholders. Both return HRESULTs.
// Declarations only.
//
// /* [local] */: GetZonePointer hands out a raw pointer into the zone's memory, which no proxy
// could carry, so the interface is only called within the apartment of the zone's owner.
#pragma once

#include "Defines/TypeLibIids.h"
#include "platform/com/Guid.h"
#include "platform/com/Unknown.h"
#include "platform/win32/WinTypes.h"

/* [local] */ struct ISimpleZoneMover : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Reserved03() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved04() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved05() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved06() = 0;
    // Slot 7: sets every element of the zone to `u_dwValue`.
    virtual HRESULT STDMETHODCALLTYPE FillZone(DWORD u_dwValue) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved08() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved09() = 0;
    // Slot 10: the element at column u_uiX, row u_uiY and the row pitch in elements.
    virtual HRESULT STDMETHODCALLTYPE GetZonePointer(unsigned int u_uiX, unsigned int u_uiY, DWORD** u_ppdwElement,
                                                     unsigned int* u_puiPitch) = 0;
};
DEFINE_INTERFACE_IID(ISimpleZoneMover, IIDTEXT_ISimpleZoneMover)
