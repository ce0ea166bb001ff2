// ColorTransform, the class of the colour-transform component: one input and one output ICC
// profile and the Little CMS transforms between them, one per intent, pixel formats and flags,
// built on first use and dropped when a profile they use is replaced.
//
// Threads: the object aggregates the free-threaded marshaler, so every thread calls it directly.
// The profiles and the transform cache are guarded by one lock, held only while they are read or
// replaced; the pixels are converted outside it, and one Little CMS transform serves several
// threads at once (a transform stays alive while a call uses it, even when a profile is
// replaced meanwhile).
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Includes/TDErrorImpl.h"
#include "platform/colortransform/ColorTransformItf.h"
#include "platform/com/AtlCom.h"

namespace colortransform::detail {

// A profile the object holds: the Little CMS handle and the path it was set from (empty for
// profile bytes).
struct HeldProfile {
    std::shared_ptr<void> handle;
    std::string path;
};

// What picks one transform between the two held profiles.
struct TransformKey {
    int intent = 0;
    DWORD inFormat = 0;
    DWORD outFormat = 0;
    DWORD flags = 0;
    bool operator==(const TransformKey&) const = default;
};

// The number of ColorTransform objects alive in this module.
LONG LiveColorTransforms();

}  // namespace colortransform::detail

class ATL_NO_VTABLE ColorTransform : public CComObjectRootEx<CComMultiThreadModel>,
                                     public CComCoClass<ColorTransform, &CLSID_ColorTransform>,
                                     public ITDErrorImpl,
                                     public IColorTransform,
                                     public IColorProfileQuery {
public:
    DECLARE_REGISTRY(ColorTransform, "ColorTransform.ColorTransform.1", "ColorTransform.ColorTransform",
                     "ColorTransform Class", THREADFLAGS_BOTH)
    DECLARE_PROTECT_FINAL_CONSTRUCT()
    BEGIN_COM_MAP(ColorTransform)
    COM_INTERFACE_ENTRY(IColorTransform)
    COM_INTERFACE_ENTRY(IColorProfileQuery)
    COM_INTERFACE_ENTRY(ITDError)
    COM_INTERFACE_ENTRY_AGGREGATE(IID_IMarshal, m_pUnkMarshaler)
    END_COM_MAP()

    ColorTransform();
    ~ColorTransform() override;

    // Aggregates the free-threaded marshaler; its failure fails the creation.
    HRESULT FinalConstruct();
    // Drops the transforms and profiles and releases the marshaler.
    void FinalRelease();

    HRESULT STDMETHODCALLTYPE SetInputProfile(BSTR path) override;
    HRESULT STDMETHODCALLTYPE SetInputProfileData(const BYTE* data, DWORD size) override;
    HRESULT STDMETHODCALLTYPE GetInputProfile(BSTR* path) override;
    HRESULT STDMETHODCALLTYPE SetOutputProfile(BSTR path) override;
    HRESULT STDMETHODCALLTYPE SetOutputProfileData(const BYTE* data, DWORD size) override;
    HRESULT STDMETHODCALLTYPE GetOutputProfile(BSTR* path) override;
    HRESULT STDMETHODCALLTYPE Reserved09() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved10() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved11() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved12() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved13() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Transform(LONG intent, DWORD inFormat, const void* in, DWORD outFormat, void* out,
                                        LONG count, DWORD flags) override;

    HRESULT STDMETHODCALLTYPE Reserved03() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved04() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE IsProfileUsable(BSTR path, bool* found) override;

private:
    enum class Role { Input, Output };
    // Installs the profile in its role and drops every cached transform (each uses it).
    void Install(Role role, colortransform::detail::HeldProfile profile);
    HRESULT SetProfileFromPath(Role role, BSTR path, int line);
    HRESULT SetProfileFromData(Role role, const BYTE* data, DWORD size, int line);
    HRESULT GetProfilePath(Role role, BSTR* path);
    // The cached transform for the key, built from the held profiles when missing; throws 4600.
    std::shared_ptr<void> TransformFor(const colortransform::detail::TransformKey& key);

    std::mutex m_lock;  // guards the profiles, the cache and the generation
    colortransform::detail::HeldProfile m_input;
    colortransform::detail::HeldProfile m_output;
    std::vector<std::pair<colortransform::detail::TransformKey, std::shared_ptr<void>>> m_cache;
    unsigned long long m_generation = 0;  // counts profile changes, so a build that raced one is not cached
    IUnknown* m_pUnkMarshaler = nullptr;
};
