/*
 * Holds the one lcms2 adapter that the module shares and turns what lcms2 reports into exceptions.
 * A caller makes an lcms2 call and then runs CheckLcms, which looks at the stored report first and
 * at the call's result second.
 */
#include "Basic/APP/CcmCore/detail/Lcms.h"

#include <new>

#include "Basic/APP/CcmCore/detail/Errors.h"

namespace ccm::detail {

const lcms1::Adapter& Lcms()
{
    try {
        // If the constructor throws, the static stays uninitialised and the next call tries again.
        static const lcms1::Adapter* adapter = new lcms1::Adapter();
        return *adapter;
    } catch (const std::bad_alloc&) {
        ThrowOutOfMemory();
    }
}

void CheckLcms(bool succeeded, const char* failure)
{
    CheckLcms(Lcms(), succeeded, failure);
}

void CheckLcms(const lcms1::Adapter& lcms, bool succeeded, const char* failure)
{
    // A stored report throws even when the call itself succeeded, and taking it keeps it from
    // being blamed on a later call.
    if (auto error = lcms.TakeError())
        ThrowSignalError(error->code, error->text);
    if (!succeeded)
        ThrowSignalError(cmsERROR_UNDEFINED, failure);
}

}  // namespace ccm::detail
