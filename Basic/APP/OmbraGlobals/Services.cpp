// The service table: DllSet, DllGet and DllRelease of every row of OMBRA_SERVICES, each over
// a slot of its own under the IID of the row's interface.
#include "Includes/OmbraGlobals.h"
#include "Basic/APP/OmbraGlobals/detail/ServiceSlot.h"

namespace {
using ombraglobals::detail::ServiceSlot;
}  // namespace

#define OMBRA_DEFINE_SERVICE(name, I)                                                              \
    namespace {                                                                                    \
    ServiceSlot g_##name;                                                                          \
    }                                                                                              \
    void DllSet##name(I* p) { g_##name.Set(p, ::com::IidOf<I>(), #name); }                        \
    void DllGet##name(I** out) { g_##name.Get(::com::IidOf<I>(), reinterpret_cast<void**>(out)); } \
    void DllRelease##name() { g_##name.Release(); }
OMBRA_SERVICES(OMBRA_DEFINE_SERVICE)
#undef OMBRA_DEFINE_SERVICE
