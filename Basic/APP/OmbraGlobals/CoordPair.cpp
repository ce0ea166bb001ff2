// The loan of coordinate pairs from the registered pool.
#include "Includes/OmbraException.h"
#include "Includes/OmbraGlobals.h"
#include "platform/com/AtlBase.h"

namespace {

// Lends a pair from the pool into *out (nothing for a null out).
void LendPair(ICoordPair** out)
{
    CComPtr<ICoordPool> pool;
    DllGetCoordPool(&pool);
    if (!pool) {
        // The loan needs a pool; without one the caller gets the null-pointer error, not a crash.
        if (out)
            *out = nullptr;
        throw new COmbraException(OMBRA_E_NULLPOINTER, StripSourcePath(__FILE__), __LINE__);
    }
    char lockName[256] = {};  // the lock name is not used: an empty one
    ThrowIfFailed(pool->GetCoordPair(lockName, out), pool);
}

}  // namespace

void DllGetCoordPair(ICoordPair** out, const char*, int)
{
    LendPair(out);
}

void DllGetCoordPairSetRes(ICoordPair** out, const char*, int, double resX, double resY)
{
    LendPair(out);
    if (!out || !*out)
        return;
    HRESULT hr = (*out)->SetRes(resX, resY);
    if (FAILED(hr)) {
        // The pair goes back to the pool before the failure is thrown, so a caller that never
        // sees it does not keep it lent out for good.
        CComPtr<ICoordPair> pair;
        pair.Attach(*out);
        *out = nullptr;
        ThrowIfFailed(hr, pair);
    }
}
