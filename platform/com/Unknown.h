// IUnknown and the way interfaces are declared.
//
// An interface is a C++ struct of pure virtual methods deriving from IUnknown (or from another
// interface), so its vtable has the slots COM gives it: QueryInterface, AddRef and Release
// first, then the methods in declaration order. Each interface names its IID once, right after
// the struct, with DEFINE_INTERFACE_IID; that defines the constant IID_<name> and lets
// com::IidOf<I>() (used by CComPtr, CComQIPtr and the proxies) find it. A derived interface
// that forgets its own DEFINE_INTERFACE_IID does not compile where its IID is asked for.
//
//     struct ISample : public IUnknown {
//         virtual HRESULT STDMETHODCALLTYPE Add(LONG a, LONG b, /* [out] */ LONG* sum) = 0;
//     };
//     DEFINE_INTERFACE_IID(ISample, "4E2B5A10-6C1D-4F0A-9B1E-2D7C4A9E0F11");
//
// Interfaces that cross apartments get their proxies from the proxy generator
// (platform/com/tools/comproxygen.py), which reads exactly this form; the parameter comments
// /* [in] */, /* [out] */, /* [out, size_is(n)] */, /* [out, iid_is(riid)] */ and /* [opaque] */
// tell it what an interface-pointer parameter is where its type alone does not. Header-only.
#pragma once

#include <type_traits>

#include "platform/com/Guid.h"
#include "platform/com/HResult.h"

#define STDMETHOD(method) virtual HRESULT STDMETHODCALLTYPE method
#define STDMETHOD_(type, method) virtual type STDMETHODCALLTYPE method
#define STDMETHODIMP HRESULT STDMETHODCALLTYPE
#define STDMETHODIMP_(type) type STDMETHODCALLTYPE
#define PURE = 0

// Functions a module exports with C linkage (DllGetClassObject and the other entry points).
#define STDAPI extern "C" __attribute__((visibility("default"))) HRESULT STDAPICALLTYPE
#define STDAPI_(type) extern "C" __attribute__((visibility("default"))) type STDAPICALLTYPE

struct IUnknown {
    virtual HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) = 0;
    virtual ULONG STDMETHODCALLTYPE AddRef() = 0;
    virtual ULONG STDMETHODCALLTYPE Release() = 0;

    // The typed form: QueryInterface(&pFoo) asks for Foo's IID.
    template <class Q>
    HRESULT QueryInterface(Q** object);
};
using LPUNKNOWN = IUnknown*;

// Declares the IID of an interface: IID_<name> and the look-up behind com::IidOf<name>().
#define DEFINE_INTERFACE_IID(name, text)                                                       \
    inline constexpr IID IID_##name = ::com::GuidFromText(text);                               \
    [[maybe_unused]] constexpr const IID& TarvoInterfaceIid(::std::type_identity<name>) { return IID_##name; } \
    [[maybe_unused]] constexpr const char* TarvoInterfaceName(::std::type_identity<name>) { return #name; }

DEFINE_INTERFACE_IID(IUnknown, "00000000-0000-0000-C000-000000000046")

namespace com {

// The IID of an interface type.
template <class I>
constexpr const IID& IidOf()
{
    return TarvoInterfaceIid(std::type_identity<std::remove_cv_t<I>>{});
}

// The interface's name as declared (for messages and logs).
template <class I>
constexpr const char* InterfaceNameOf()
{
    return TarvoInterfaceName(std::type_identity<std::remove_cv_t<I>>{});
}

}  // namespace com

template <class Q>
HRESULT IUnknown::QueryInterface(Q** object)
{
    return QueryInterface(com::IidOf<Q>(), reinterpret_cast<void**>(object));
}

// The IID of an interface pointer's type, as the platform's IID_PPV_ARGS helper gives it.
#define IID_PPV_ARGS(pp) ::com::IidOf<std::remove_pointer_t<std::remove_reference_t<decltype(*(pp))>>>(), \
                         reinterpret_cast<void**>(pp)
