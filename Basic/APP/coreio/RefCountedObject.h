// CRefCountedObject: the root of the archiver classes and of the memory-mapped file. A COM-style
// reference count that starts at 0: QueryInterface answers IUnknown only, AddRef and Release
// count, and the Release that reaches 0 calls OnFinalRelease and deletes the object. Objects may
// also be owned and deleted directly by whoever created them, as long as nobody counts on them.
// The count itself is atomic; everything else of a derived object belongs to one thread at a time.
#pragma once

#include <atomic>

#include "platform/com/Unknown.h"
#include "Basic/APP/coreio/CoreIOApi.h"
#include "platform/win32/WinTypes.h"

class COREIO_API CRefCountedObject : public IUnknown {
public:
    CRefCountedObject() = default;
    CRefCountedObject(const CRefCountedObject&) = delete;
    CRefCountedObject& operator=(const CRefCountedObject&) = delete;

    // IUnknown's IID: the object itself with a new reference; any other: E_NOINTERFACE and null.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    // The new count.
    ULONG STDMETHODCALLTYPE AddRef() override;
    // The new count; at 0 OnFinalRelease runs and the object is deleted.
    ULONG STDMETHODCALLTYPE Release() override;

    virtual ~CRefCountedObject() = default;
    // Called by the last Release just before the object is deleted; empty here.
    virtual void OnFinalRelease() {}

private:
    std::atomic<LONG> m_nRefCount{0};
};
