// IQuickMaskMgr: the quick-mask manager that the pattern hands out, an outside component of the
// drawing tools. Declared as far as the framework calls it: GetUpdateRect and
// BindToQuickMaskOfPattern by name; the other methods are ReservedNN placeholders at their slots.
// Declarations only.
//
// Threads: apartment-threaded, called on the thread of the pattern's apartment.
#pragma once

#include "Defines/TypeLibEnums.h"
#include "Defines/TypeLibIids.h"
#include "Includes/CoordItf.h"
#include "platform/com/Guid.h"
#include "platform/com/Unknown.h"
#include "platform/win32/WinTypes.h"

struct IPattern;

// The quick-mask manager class, which the pattern creates by this id.
DEFINE_GUID_TEXT(CLSID_QuickMaskMgr, "D2F5A615-8B15-4C22-B52E-1DAE108088A0");

struct IQuickMaskMgr : public IUnknown {
    // Slot 3: the corners of the rectangle the quick mask changed since it was made, and how the
    // display must be updated for it (UpdateMode_None: nothing was drawn).
    virtual HRESULT STDMETHODCALLTYPE GetUpdateRect(ICoordPair* u_pCorner1, ICoordPair* u_pCorner2,
                                                    _EUpdateMode* u_peUpdateMode) = 0;
    // Slot 4: binds the manager to the quick mask of the pattern (once, when the pattern makes it).
    virtual HRESULT STDMETHODCALLTYPE BindToQuickMaskOfPattern(/* [opaque] */ IPattern* u_pIPattern) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved05() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved06() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved07() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved08() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved09() = 0;
};
DEFINE_INTERFACE_IID(IQuickMaskMgr, IIDTEXT_IQuickMaskMgr)
