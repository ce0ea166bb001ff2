// Explicit teardown of framework objects. An object belongs to its owner for as long as the
// owner wants, whatever its clients release: its FinalConstruct takes five references on itself,
// and only IFinalDestroy::FinalDestroy gives them back. The owner ends it with
// DestroyAndFinalRelease: the object's Destroy (it lets go of what it watches and holds), the
// owner's pointer goes, FinalDestroy drops the five references, and the object dies when the last
// outside reference goes. When references are still outstanding at that point the object logs
// its warning text (GetDestructionWarning) once.
//
//     class ATL_NO_VTABLE CRawData : public CComObjectRootEx<CComSingleThreadModel>,
//                                    public ITDErrorImpl,
//                                    public IFinalDestroyImpl<CRawData>, ... {
//     public:
//         DECLARE_FINAL_DESTROY(CRawData)
//         HRESULT OwnFinalConstruct();   // optional: the class's own set-up
//         const char* GetDestructionWarning() const override
//         {
//             return "Warning: One or more outstanding reference during RawData destruction !";
//         }
//         BEGIN_COM_MAP(CRawData) ... COM_INTERFACE_ENTRY(IFinalDestroy) ... END_COM_MAP()
//         STDMETHODIMP GetFinalDestroy(IFinalDestroy** out) override { return GetFinalDestroyImpl(out); }
//         STDMETHODIMP GetFinalDestroyUnMshld(int* out) override { return GetFinalDestroyUnMshldImpl(out); }
//     };
//
// GetFinalDestroyUnMshld hands out a 32-bit id from the process-wide table, not an address;
// DestroyAndFinalRelease resolves it and frees it, and a stale id is refused with E_HANDLE.
// Objects are used from their apartment only.
#pragma once

#include "Includes/OmbraException.h"
#include "Includes/OmbraGlobals.h"
#include "Includes/OmbraItf.h"
#include "Includes/TDErrorImpl.h"
#include "platform/com/AtlBase.h"
#include "platform/mfc/ModuleState.h"
#include "platform/utilities/IdTable.h"

// The number of references an object holds on itself until FinalDestroy.
inline constexpr int kFinalDestroySelfReferences = 5;

// Makes the final-destroy FinalConstruct the class's own (it would be ambiguous with the one of
// the object root).
#define DECLARE_FINAL_DESTROY(x) using IFinalDestroyImpl<x>::FinalConstruct;

// The IFinalDestroy face of class T (which derives from CComObjectRootEx and ITDErrorImpl).
template <class T>
class IFinalDestroyImpl : public IFinalDestroy {
public:
    IFinalDestroyImpl() : m_heldSelfReferences(0), m_unmarshalledId{OmbraIdKind_FinalDestroy, static_cast<IFinalDestroy*>(this)} {}
    IFinalDestroyImpl(const IFinalDestroyImpl&) = delete;
    IFinalDestroyImpl& operator=(const IFinalDestroyImpl&) = delete;

    virtual ~IFinalDestroyImpl() { OmbraIdRelease(m_unmarshalledId); }

    // The text logged when the object is still referenced after its owner ended it.
    virtual const char* GetDestructionWarning() const
    {
        return "Warning: One or more outstanding reference during COM object destruction !";
    }

    // Takes the five references, then runs the class's OwnFinalConstruct. When
    // that fails the references are given back without destroying (the creator destroys the
    // object) and its result is returned, so the creation fails with it.
    HRESULT FinalConstruct()
    {
        T* self = static_cast<T*>(this);
        for (int i = 0; i < kFinalDestroySelfReferences; ++i)
            self->InternalAddRef();
        m_heldSelfReferences = kFinalDestroySelfReferences;
        HRESULT hr = self->OwnFinalConstruct();
        if (hr != S_OK) {
            for (; m_heldSelfReferences > 0; --m_heldSelfReferences)
                self->InternalRelease();
        }
        return hr;
    }

    // The class's own set-up; a class that has one declares its own (public) OwnFinalConstruct.
    HRESULT OwnFinalConstruct() { return S_OK; }

    // Gives back the five references under the module's own class-library state. Its caller
    // holds one reference of its own that it gives up right after (DestroyAndFinalRelease does):
    // when more than that one remains, references are outstanding and the warning is logged.
    // E_UNEXPECTED when the references were already given back.
    HRESULT STDMETHODCALLTYPE FinalDestroy() override
    {
        AFX_MANAGE_STATE(AfxGetStaticModuleState());
        T* self = static_cast<T*>(this);
        if (m_heldSelfReferences <= 0)
            return E_UNEXPECTED;
        const char* warning = GetDestructionWarning();
        ULONG remaining = 0;
        HRESULT hr = OmbraMethodBody<OmbraCatch::NoMemory>(self, __FILE__, __LINE__, [&] {
            while (m_heldSelfReferences > 0) {
                --m_heldSelfReferences;
                remaining = static_cast<IFinalDestroy*>(this)->Release();
            }
        });
        // The object may be gone now: only locals from here on.
        if (SUCCEEDED(hr) && remaining > 1)
            DllLogMsg(0x1000, __FILE__, __LINE__, warning);
        return hr;
    }

    // The body of the class's GetFinalDestroy: this object's IFinalDestroy with a reference.
    HRESULT GetFinalDestroyImpl(IFinalDestroy** out)
    {
        if (!out)
            return E_POINTER;
        *out = static_cast<IFinalDestroy*>(this);
        (*out)->AddRef();
        return S_OK;
    }

    // The body of the class's GetFinalDestroyUnMshld: the object's final-destroy id (the same
    // until it is used), without a reference. E_OUTOFMEMORY when the table is full.
    HRESULT GetFinalDestroyUnMshldImpl(int* out)
    {
        if (!out)
            return E_POINTER;
        *out = static_cast<int>(OmbraIdAssign(m_unmarshalledId));
        return *out ? S_OK : E_OUTOFMEMORY;
    }

private:
    int m_heldSelfReferences;
    OmbraIdEntry m_unmarshalledId;
};

// The IFinalDestroy that a GetFinalDestroyUnMshld id names, and frees the id: *out without a
// reference of its own. E_HANDLE for an id that is stale, unknown or of another kind (*out null),
// E_POINTER.
inline HRESULT ResolveFinalDestroyId(int id, IFinalDestroy** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    OmbraIdEntry* entry = OmbraIdFind(static_cast<ULONG>(id), OmbraIdKind_FinalDestroy);
    if (!entry)
        return E_HANDLE;
    *out = static_cast<IFinalDestroy*>(entry->object);
    OmbraIdRelease(*entry);
    return S_OK;
}

// Ends the data object that `object` holds and clears the pointer; nothing when it is null.
// Itf has Destroy(), GetFinalDestroy(IFinalDestroy**) and GetFinalDestroyUnMshld(int*). Throws
// COmbraException: the object's own record for a failed Destroy or GetFinalDestroy, 14 for a
// stale final-destroy id, the FinalDestroy result through ThrowIfFailedNoItf.
template <class Itf>
void DestroyAndFinalRelease(CComPtr<Itf>& object)
{
    if (!object)
        return;
    ThrowIfFailed(object->Destroy(), object);
    CComPtr<IFinalDestroy> finalDestroy;
    HRESULT hr = object->GetFinalDestroy(&finalDestroy);
    if (hr == E_NOTIMPL) {
        int id = 0;
        ThrowIfFailed(object->GetFinalDestroyUnMshld(&id), object);
        IFinalDestroy* unowned = nullptr;
        ThrowIfFailedNoItf(ResolveFinalDestroyId(id, &unowned));
        // Held with a reference of its own for the rest of the teardown, so that FinalDestroy
        // sees the same caller's reference on both paths.
        finalDestroy = unowned;
    } else {
        ThrowIfFailed(hr, object);
    }
    object.Release();
    ThrowIfFailedNoItf(finalDestroy->FinalDestroy());
    finalDestroy.Release();
}
