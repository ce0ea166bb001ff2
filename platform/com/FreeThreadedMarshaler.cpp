// The free-threaded marshaler: aggregated into an object, it makes the object agile. Its
// IMarshal also carries the object's address through a stream, for code that marshals by hand.
#include <atomic>
#include <cstring>
#include <new>

#include "platform/com/Marshal.h"

namespace {

// Keeps two IUnknowns apart. The object's own one counts references to the marshaler and is what
// the outer object holds; the IMarshal face forwards its IUnknown to the outer object, so callers
// see one identity.
class FreeThreadedMarshaler final : public IUnknown {
public:
    // Without an outer object the marshaler acts as its own, and the face's calls come back to the
    // methods below.
    explicit FreeThreadedMarshaler(IUnknown* outer) : outer_(outer ? outer : this), face_(this) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        if (iid == IID_IUnknown) {
            *object = static_cast<IUnknown*>(this);
        } else if (iid == IID_IMarshal) {
            *object = static_cast<IMarshal*>(&face_);
        } else {
            return E_NOINTERFACE;
        }
        // Counts through the pointer being returned: IUnknown raises refs_, while IMarshal raises
        // the outer object's count.
        static_cast<IUnknown*>(*object)->AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        // The count is kept in a local because refs_ is gone after the delete.
        ULONG count = --refs_;
        if (count == 0)
            delete this;
        return count;
    }

private:
    // IMarshal of the aggregate: its IUnknown is the outer object's.
    class Face final : public IMarshal {
    public:
        explicit Face(FreeThreadedMarshaler* owner) : owner_(owner) {}

        HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
        {
            return owner_->outer_->QueryInterface(iid, object);
        }
        // Holding IMarshal keeps the outer object alive, not just this part of it.
        ULONG STDMETHODCALLTYPE AddRef() override { return owner_->outer_->AddRef(); }
        ULONG STDMETHODCALLTYPE Release() override { return owner_->outer_->Release(); }

        HRESULT STDMETHODCALLTYPE GetUnmarshalClass(REFIID, void*, DWORD, void*, DWORD, CLSID* unmarshaler) override
        {
            if (!unmarshaler)
                return E_POINTER;
            *unmarshaler = CLSID_InProcFreeMarshaler;
            return S_OK;
        }
        HRESULT STDMETHODCALLTYPE GetMarshalSizeMax(REFIID, void*, DWORD, void*, DWORD, DWORD* size) override
        {
            // The marshalled data is one pointer, 8 bytes in a 64-bit process.
            if (!size)
                return E_POINTER;
            *size = sizeof(void*);
            return S_OK;
        }
        // Writes the interface's address; the data holds one reference until it is unmarshalled.
        HRESULT STDMETHODCALLTYPE MarshalInterface(IStream* stream, REFIID iid, void* object, DWORD, void*,
                                                   DWORD) override
        {
            if (!stream || !object)
                return E_INVALIDARG;
            void* asked = nullptr;
            // The reference taken here is the one that travels with the data, so it is not
            // released on success.
            HRESULT hr = static_cast<IUnknown*>(object)->QueryInterface(iid, &asked);
            if (FAILED(hr))
                return hr;
            ULONG written = 0;
            hr = stream->Write(&asked, sizeof(asked), &written);
            // After a failed or short write nobody can claim the reference through the stream, so
            // it is given back here.
            if (FAILED(hr) || written != sizeof(asked)) {
                static_cast<IUnknown*>(asked)->Release();
                return FAILED(hr) ? hr : STG_E_MEDIUMFULL;
            }
            return S_OK;
        }
        HRESULT STDMETHODCALLTYPE UnmarshalInterface(IStream* stream, REFIID iid, void** object) override
        {
            if (!object)
                return E_POINTER;
            *object = nullptr;
            IUnknown* carried = nullptr;
            HRESULT hr = ReadAddress(stream, carried);
            if (FAILED(hr))
                return hr;
            hr = carried->QueryInterface(iid, object);
            // The stream's reference is dropped whether or not the query succeeded, so the data
            // can be unmarshalled only once.
            carried->Release();
            return hr;
        }
        // Gives up data that will not be unmarshalled. Use either this or UnmarshalInterface on
        // the same data, since both consume its one reference.
        HRESULT STDMETHODCALLTYPE ReleaseMarshalData(IStream* stream) override
        {
            IUnknown* carried = nullptr;
            HRESULT hr = ReadAddress(stream, carried);
            if (SUCCEEDED(hr))
                carried->Release();
            return hr;
        }
        HRESULT STDMETHODCALLTYPE DisconnectObject(DWORD) override { return S_OK; }

    private:
        static HRESULT ReadAddress(IStream* stream, IUnknown*& carried)
        {
            if (!stream)
                return E_INVALIDARG;
            void* address = nullptr;
            ULONG read = 0;
            HRESULT hr = stream->Read(&address, sizeof(address), &read);
            if (FAILED(hr))
                return hr;
            // A short read or a null address is refused before the pointer is used.
            if (read != sizeof(address) || !address)
                return E_INVALIDARG;
            // The address has meaning only in the process that wrote it. The reference passes to
            // the caller, who must release it.
            carried = static_cast<IUnknown*>(address);
            return S_OK;
        }

        FreeThreadedMarshaler* owner_;
    };

    // Starts at 1, the creator's reference.
    std::atomic<ULONG> refs_{1};
    // Not counted: the outer object owns the marshaler, and a reference back would keep both alive
    // forever.
    IUnknown* outer_;
    Face face_;
};

}  // namespace

// Returns the marshaler's own IUnknown, not the outer object's. The caller keeps it, queries it
// for IMarshal and releases it when done.
HRESULT CoCreateFreeThreadedMarshaler(LPUNKNOWN outer, LPUNKNOWN* marshaler)
{
    if (!marshaler)
        return E_INVALIDARG;
    *marshaler = new (std::nothrow) FreeThreadedMarshaler(outer);
    return *marshaler ? S_OK : E_OUTOFMEMORY;
}
