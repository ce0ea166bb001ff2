/*
 * Runs the shared lifetime count; a successful QueryInterface takes its reference through the
 * virtual AddRef.
 */
#include "Basic/APP/coreio/RefCountedObject.h"

#include "platform/com/HResult.h"

HRESULT STDMETHODCALLTYPE CRefCountedObject::QueryInterface(REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    if (iid == IID_IUnknown) {
        *object = static_cast<IUnknown*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE CRefCountedObject::AddRef()
{
    return static_cast<ULONG>(++m_nRefCount);
}

ULONG STDMETHODCALLTYPE CRefCountedObject::Release()
{
    // The result is kept in a local because the member is gone after the delete.
    LONG count = --m_nRefCount;
    if (count == 0) {
        OnFinalRelease();
        delete this;
    }
    return static_cast<ULONG>(count);
}
