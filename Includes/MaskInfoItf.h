// The masks of a design, as the name checks reach them: IMaskInfoHeader, the mask info header,
// with its mask counts, and IMaskInfo, one mask by its number, with its name. The other slots are
// ReservedNN placeholders that the mask info's own module fills. Declarations only.
//
// Threads: called on the thread of the pattern's apartment.
#pragma once

#include "Defines/TypeLibIids.h"
#include "platform/com/BStr.h"
#include "platform/com/Unknown.h"
#include "platform/win32/WinTypes.h"

struct IMaskInfoHeader : public IUnknown {
    // Slot 3: the numbers of ordinary masks and of alpha masks.
    virtual HRESULT STDMETHODCALLTYPE GetNrOfMasks(USHORT* u_pusNrOfOrdinaryMasks, USHORT* u_pusNrOfAlphaMasks) = 0;
};
DEFINE_INTERFACE_IID(IMaskInfoHeader, IIDTEXT_IMaskInfoHeader)

struct IMaskInfo : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Reserved03() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved04() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved05() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved06() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved07() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved08() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved09() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved10() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved11() = 0;
    // Slot 12: a copy of the mask's name.
    virtual HRESULT STDMETHODCALLTYPE GetName(USHORT u_usMaskNr, BSTR* u_pstrMaskName) = 0;
};
DEFINE_INTERFACE_IID(IMaskInfo, IIDTEXT_IMaskInfo)
