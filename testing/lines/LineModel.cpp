/*
 * Decodes compressed lines strictly, returning no value at the first breach of the format, and
 * turns the codec's exceptions into error numbers.
 */
#include "testing/lines/LineModel.h"

#include "Basic/APP/Modifier/linekit/LineKitError.h"

namespace lines {

template <class T>
std::optional<std::vector<T>> DecodeReference(const T* units, size_t used, size_t length)
{
    // The top bit of a header marks literals and the rest is the count. For bytes, 0x83 announces
    // three literal pixels and 0x03 a run of three.
    constexpr T top = T(T(1) << (sizeof(T) * 8 - 1));
    constexpr T mask = T(top - 1);
    std::vector<T> out;
    if (used == 0 || length == 0) {
        if (used != 0 || length != 0)
            return std::nullopt;
        return out;
    }
    // A uniform line is a zero and the value, whatever its length.
    if (units[0] == 0) {
        if (used != 2)
            return std::nullopt;
        out.assign(length, units[1]);
        return out;
    }
    if (units[0] == top) {
        if (used != length + 1)
            return std::nullopt;
        for (size_t i = 1; i < used; ++i)
            out.push_back(units[i]);
        return out;
    }
    size_t i = 0;
    while (i < used) {
        const T header = units[i++];
        const size_t count = header & mask;
        // The subtraction cannot wrap, because this check keeps out from growing past length.
        // Refusing a zero count also rejects the two special headers after the first segment.
        if (count == 0 || count > length - out.size())
            return std::nullopt;
        if (header & top) {
            for (size_t k = 0; k < count; ++k) {
                if (i >= used)
                    return std::nullopt;
                out.push_back(units[i++]);
            }
        } else {
            if (i >= used)
                return std::nullopt;
            const T v = units[i++];
            for (size_t k = 0; k < count; ++k)
                out.push_back(v);
        }
    }
    // Segments may be well formed and still fall short, as when a run of 3 stands alone for a
    // length of 5.
    if (out.size() != length)
        return std::nullopt;
    return out;
}

template std::optional<std::vector<uint8_t>> DecodeReference<uint8_t>(const uint8_t*, size_t, size_t);
template std::optional<std::vector<uint16_t>> DecodeReference<uint16_t>(const uint16_t*, size_t, size_t);
template std::optional<std::vector<uint32_t>> DecodeReference<uint32_t>(const uint32_t*, size_t, size_t);

// Only the codec's own exception is converted; other exceptions reach the caller.
int32_t LineErrorOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const CLineKitError& e) {
        return e.GetError();
    }
    return 0;
}

}  // namespace lines
