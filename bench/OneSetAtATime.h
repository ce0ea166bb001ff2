// The data set a family of benchmarks works on, one set alive at a time: asking for another set
// (of any type, or of the same type with another key) frees the one before, so that the
// memory-bound sets of many benchmarks in one program never add up. Benchmarks run one after the
// other on one thread; not for concurrent use.
#pragma once

#include <memory>
#include <utility>

namespace bench {

namespace detail {
inline void (*g_releaseSet)() = nullptr;
}  // namespace detail

// The set of type Set for `key`, made from `args` when the set alive is another one.
template <class Set, class Key, class... Args>
Set& OneSetAtATime(const Key& key, Args&&... args)
{
    static std::unique_ptr<Set> set;
    static Key setKey{};
    if (set && setKey == key)
        return *set;
    if (detail::g_releaseSet)
        detail::g_releaseSet();
    detail::g_releaseSet = [] { set.reset(); };
    set = std::make_unique<Set>(std::forward<Args>(args)...);
    setKey = key;
    return *set;
}

}  // namespace bench
