// CLineBase: what every typed pixel line has whatever its width. A line has an error record of
// its own (ITDError), but no identity and no reference count: AddRef and Release count the
// LineData object that owns it, and QueryInterface answers ILineData and ITDError itself and
// passes every other IID to that object. CLineT<unit> (LineT.h) implements the ILineData methods.
//
// A line takes no lock; its owner's count is atomic, so references may be taken from any thread.
#pragma once

#include "Includes/OmbraException.h"
#include "Includes/TDErrorImpl.h"
#include "Basic/APP/Modifier/linekit/LineKitError.h"
#include "Basic/APP/lines/LineDataItf.h"

namespace lines_detail {

// Throws the framework exception with the caller's source position.
[[noreturn]] inline void Raise(int error, const char* file = __builtin_FILE(), int line = __builtin_LINE())
{
    throw new COmbraException(error, StripSourcePath(file), line);
}

}  // namespace lines_detail

class CLineBase : public ILineData, public ITDErrorImpl {
public:
    CLineBase() noexcept = default;

    // The object that owns the line (not counted); set once, before the line is handed out.
    void SetOwner(IUnknown* owner) noexcept { m_pOwner = owner; }

    // Frees the buffer and leaves the line as constructed: no buffer, sizes 0, expanded.
    virtual void Empty() noexcept = 0;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        if (iid == IID_ILineData) {
            *object = static_cast<ILineData*>(this);
        } else if (iid == IID_ITDError) {
            *object = static_cast<ITDError*>(this);
        } else {
            return m_pOwner->QueryInterface(iid, object);
        }
        m_pOwner->AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return m_pOwner->AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return m_pOwner->Release(); }

protected:
    // The method-body rule, with the codec's errors taken over as the framework's.
    template <class Body>
    HRESULT Guarded(const char* file, int line, Body&& body) noexcept
    {
        return OmbraMethodBody(this, file, line, [&] {
            try {
                body();
            } catch (const CLineKitError& e) {
                throw new COmbraException(e.GetError(), e.GetSourceFileName(), e.GetSourceLineNumber());
            }
        });
    }

    // Checks the HRESULT of a call into another line: its failure becomes this line's record.
    static void CheckCall(HRESULT hr, ILineData* other) { ThrowIfFailed(hr, other); }

private:
    IUnknown* m_pOwner = nullptr;
};
