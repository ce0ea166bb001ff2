/*
 * Answers class look-ups from one process-wide map that counts only while the registry stamp it
 * was filled under still matches. A look-up takes a stamp, tries the map under the mutex, and on a
 * miss runs the caller's reader with the mutex free, so two threads may read the same class at
 * once. A second stamp then decides whether the result is stored.
 */
#include "platform/com/detail/ClassCache.h"

#include <cstring>
#include <map>
#include <mutex>

#include "platform/win32/Registry.h"

namespace com::detail {

namespace {

struct ClsidLess {
    bool operator()(const CLSID& a, const CLSID& b) const { return std::memcmp(&a, &b, sizeof(CLSID)) < 0; }
};

struct ClassCache {
    std::mutex mutex;
    bool valid = false;
    win32::RegistryStamp stamp;
    std::map<CLSID, ClassKey, ClsidLess> entries;
};

ClassCache& Cache()
{
    // Never deleted, so a look-up during static destruction still finds a live mutex and map.
    static auto* cache = new ClassCache;
    return *cache;
}

}  // namespace

HRESULT LookUpClassKey(REFCLSID clsid, ClassKey& key, ReadClassKeyFn read)
{
    ClassCache& cache = Cache();
    win32::RegistryStamp before;
    const bool stamped = win32::TakeRegistryStamp(before);
    {
        std::lock_guard<std::mutex> lock(cache.mutex);
        if (!stamped || !cache.valid || !(cache.stamp == before)) {
            cache.entries.clear();
            cache.valid = false;
        } else if (auto found = cache.entries.find(clsid); found != cache.entries.end()) {
            key = found->second;
            return S_OK;
        }
    }
    const HRESULT hr = read(clsid, key);
    if (FAILED(hr) || !stamped)
        return hr;
    // Kept only when no write began or ended while the key was read.
    win32::RegistryStamp after;
    if (!win32::TakeRegistryStamp(after) || !(after == before))
        return hr;
    std::lock_guard<std::mutex> lock(cache.mutex);
    if (!cache.valid) {
        cache.entries.clear();
        cache.stamp = before;
        cache.valid = true;
    }
    // Another thread may have refilled the cache under a different stamp since the first check;
    // this result must not join those entries.
    if (cache.stamp == before)
        cache.entries[clsid] = key;
    return hr;
}

}  // namespace com::detail
