// The class ColorTransform; see ColorTransform.h.
#include "platform/colortransform/detail/ColorTransform.h"

#include <atomic>
#include <optional>

#include "Includes/OmbraException.h"
#include "platform/colortransform/detail/Profiles.h"
#include "platform/com/Marshal.h"
#include "platform/win32/CodePage.h"

using colortransform::detail::HeldProfile;
using colortransform::detail::Lcms;
using colortransform::detail::ThrowColourError;
using colortransform::detail::TransformKey;

namespace {

// Atomic because a free-threaded object can be created on one thread and released for the last
// time on another.
std::atomic<LONG> g_liveObjects{0};

// The deleter given to the shared pointer of each built transform. It runs when the last holder
// lets go, which may be a Transform call finishing after the cache has dropped its entry.
void DeleteTransform(void* transform)
{
    Lcms().cmsDeleteTransform(transform);
}

// The UTF-8 form of a path; none when it does not convert (such a path is refused, not altered).
std::optional<std::string> PathText(BSTR path)
{
    return win32::Utf16ToUtf8Strict(com::BstrView(path));
}

}  // namespace

namespace colortransform::detail {

LONG LiveColorTransforms()
{
    return g_liveObjects.load();
}

}  // namespace colortransform::detail

ColorTransform::ColorTransform()
{
    ++g_liveObjects;
}

ColorTransform::~ColorTransform()
{
    --g_liveObjects;
}

// The object's own IUnknown is passed as the outer one, so the marshaler shares its identity; the
// COM map then answers IMarshal from m_pUnkMarshaler.
HRESULT ColorTransform::FinalConstruct()
{
    return CoCreateFreeThreadedMarshaler(GetUnknown(), &m_pUnkMarshaler);
}

// Takes no lock, since the last reference is gone and no call can still be running on the object.
void ColorTransform::FinalRelease()
{
    m_cache.clear();
    m_input = {};
    m_output = {};
    // Null when FinalConstruct got no marshaler.
    if (m_pUnkMarshaler) {
        m_pUnkMarshaler->Release();
        m_pUnkMarshaler = nullptr;
    }
}

// Takes a profile that is already open, so a failed open never gets here and the old profile stays
// in place.
void ColorTransform::Install(Role role, HeldProfile profile)
{
    // These locals outlive the locked block below, which is what moves the closing of the old
    // handles out of the lock.
    std::shared_ptr<void> old;
    std::vector<std::pair<TransformKey, std::shared_ptr<void>>> dropped;
    {
        std::lock_guard lock(m_lock);
        HeldProfile& slot = role == Role::Input ? m_input : m_output;
        // The handle is moved out first; otherwise the next assignment could close the old profile
        // while the lock is held.
        old = std::move(slot.handle);
        slot = std::move(profile);
        dropped.swap(m_cache);
        // Raised under the same lock that empties the cache, so a build begun with the old
        // profiles finds a different number and does not put its transform into the new cache.
        ++m_generation;
    }
    // The old profile and transforms go outside the lock; a call still using one keeps it alive.
}

HRESULT ColorTransform::SetProfileFromPath(Role role, BSTR path, int line)
{
    return OmbraMethodBody(this, __FILE__, line, [&]() -> HRESULT {
        std::optional<std::string> text = PathText(path);
        if (!text)
            return E_INVALIDARG;
        // The path is kept as the caller wrote it, not as the resolved file, because
        // GetProfilePath hands it back. OpenProfileFile throws before Install is entered.
        Install(role, HeldProfile{colortransform::detail::OpenProfileFile(*text), *text});
        return S_OK;
    });
}

HRESULT ColorTransform::SetProfileFromData(Role role, const BYTE* data, DWORD size, int line)
{
    return OmbraMethodBody(this, __FILE__, line, [&]() -> HRESULT {
        if (!data)
            return E_POINTER;
        if (size == 0)
            return E_INVALIDARG;
        // The empty path marks a profile that came from bytes.
        Install(role, HeldProfile{colortransform::detail::OpenProfileData(data, size), std::string()});
        return S_OK;
    });
}

HRESULT ColorTransform::GetProfilePath(Role role, BSTR* path)
{
    return OmbraMethodBody(this, __FILE__, __LINE__, [&]() -> HRESULT {
        if (!path)
            return E_POINTER;
        // The text is copied under the lock and the BSTR allocated after it, which keeps the
        // locked section short.
        std::string text;
        {
            std::lock_guard lock(m_lock);
            text = role == Role::Input ? m_input.path : m_output.path;
        }
        *path = com::BstrFromUtf8(text);
        return *path ? S_OK : E_OUTOFMEMORY;
    });
}

HRESULT ColorTransform::SetInputProfile(BSTR path)
{
    return SetProfileFromPath(Role::Input, path, __LINE__);
}

HRESULT ColorTransform::SetInputProfileData(const BYTE* data, DWORD size)
{
    return SetProfileFromData(Role::Input, data, size, __LINE__);
}

HRESULT ColorTransform::GetInputProfile(BSTR* path)
{
    return GetProfilePath(Role::Input, path);
}

HRESULT ColorTransform::SetOutputProfile(BSTR path)
{
    return SetProfileFromPath(Role::Output, path, __LINE__);
}

HRESULT ColorTransform::SetOutputProfileData(const BYTE* data, DWORD size)
{
    return SetProfileFromData(Role::Output, data, size, __LINE__);
}

HRESULT ColorTransform::GetOutputProfile(BSTR* path)
{
    return GetProfilePath(Role::Output, path);
}

// Works in three steps: look in the cache under the lock, build without it, then take it again to
// store the result. The second locked step must recheck everything that may have changed in
// between.
std::shared_ptr<void> ColorTransform::TransformFor(const TransformKey& key)
{
    HeldProfile input;
    HeldProfile output;
    unsigned long long generation = 0;
    {
        std::lock_guard lock(m_lock);
        for (const auto& [cached, transform] : m_cache) {
            if (cached == key)
                return transform;
        }
        // Copying shares the handles, so both profiles stay open during the build even if a setter
        // replaces them.
        input = m_input;
        output = m_output;
        generation = m_generation;
    }
    if (!input.handle)
        ThrowColourError("no input profile", __LINE__);
    if (!output.handle)
        ThrowColourError("no output profile", __LINE__);
    // Built outside the lock: linking two profiles can take long, and other keys stay usable.
    Lcms().ClearError();
    cmsHTRANSFORM built = Lcms().cmsCreateTransform(input.handle.get(), key.inFormat, output.handle.get(),
                                                    key.outFormat, key.intent, key.flags);
    if (!built)
        ThrowColourError("the profiles cannot be linked", __LINE__);
    // Owned from here on, so the transform is deleted if storing it throws, and also when it turns
    // out to be a duplicate. The lock below is declared later and therefore released first, which
    // puts that deletion outside it.
    std::shared_ptr<void> transform(built, DeleteTransform);
    std::lock_guard lock(m_lock);
    // For example, a build starts at generation 4 and a setter raises it to 5: caching this
    // transform would serve the old profile to later calls.
    if (generation != m_generation)
        return transform;  // a profile changed meanwhile: serve this call, cache nothing
    for (const auto& [cached, other] : m_cache) {
        if (cached == key)
            return other;  // another thread built the same one first
    }
    m_cache.emplace_back(key, transform);
    return transform;
}

HRESULT ColorTransform::Transform(LONG intent, DWORD inFormat, const void* in, DWORD outFormat, void* out,
                                  LONG count, DWORD flags)
{
    return OmbraMethodBody(this, __FILE__, __LINE__, [&]() -> HRESULT {
        if (!in || !out)
            return E_POINTER;
        cmsUInt32Number word = 0;
        // The word is only a place for TranslateFormat to write; what counts here is whether both
        // formats are known. Count must be positive, which also makes the later cast to unsigned
        // harmless.
        if (count <= 0 || intent < kColorTransformDefaultIntent || intent > 3 ||
            (flags != 0 && flags != kColorTransformNoPrecalc) || !lcms1::Adapter::TranslateFormat(inFormat, word) ||
            !lcms1::Adapter::TranslateFormat(outFormat, word))
            return E_INVALIDARG;
        // Intent -1 becomes 0 before the key is made, so calls with -1 and with 0 share one cached
        // transform.
        TransformKey key{intent == kColorTransformDefaultIntent ? 0 : int(intent), inFormat, outFormat, flags};
        // This reference keeps the transform alive through the conversion, even if a setter
        // empties the cache meanwhile.
        std::shared_ptr<void> transform = TransformFor(key);
        Lcms().cmsDoTransform(transform.get(), in, out, unsigned(count));
        return S_OK;
    });
}

HRESULT ColorTransform::IsProfileUsable(BSTR path, bool* found)
{
    return OmbraMethodBody(this, __FILE__, __LINE__, [&]() -> HRESULT {
        if (!found)
            return E_POINTER;
        // A path that does not convert counts as not usable and still returns S_OK, unlike in the
        // setters, which refuse it.
        std::optional<std::string> text = PathText(path);
        *found = text && colortransform::detail::ProfileOpens(*text);
        // Drops any message the attempt left, so it cannot show up in a later failure's record.
        Lcms().ClearError();
        return S_OK;
    });
}
