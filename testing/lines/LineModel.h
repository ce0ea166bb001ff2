// The plain-array reference model of a pixel line, written apart from the codec so that tests
// can hold the codec to it: the line as a vector of pixels with the edits the line operations
// make, and a strict element-by-element decoder of the compressed form that refuses anything
// the format does not allow. Also small helpers the line tests share: a buffer owned the way
// the codec owns buffers, and the error number a call raises.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <new>
#include <optional>
#include <vector>

namespace lines {

// The pixels of a compressed line, decoded one unit at a time; nullopt when `units[0, used)`
// is not a line of exactly `length` pixels (headers 0 and T only as the whole first segment,
// uniform lines of 2 units, raw lines of length + 1, every segment inside the units, counts
// adding up to the length, nothing left behind).
template <class T>
std::optional<std::vector<T>> DecodeReference(const T* units, size_t used, size_t length);

// The line as plain pixels.
template <class T>
class LineModel {
public:
    explicit LineModel(std::vector<T> pixels) : pixels_(std::move(pixels)) {}

    const std::vector<T>& Pixels() const { return pixels_; }
    size_t Length() const { return pixels_.size(); }
    // Pixels [first, first + count).
    std::vector<T> Part(size_t first, size_t count) const
    {
        return std::vector<T>(pixels_.begin() + first, pixels_.begin() + first + count);
    }
    // Pixels [first, first + part.size()) become the part.
    void Put(size_t first, const std::vector<T>& part)
    {
        for (size_t i = 0; i < part.size(); ++i)
            pixels_[first + i] = part[i];
    }
    void Set(size_t pos, T v) { pixels_[pos] = v; }

private:
    std::vector<T> pixels_;
};

// A compressed buffer the way the codec hands buffers around: units from the global operator
// new, freed with operator delete.
template <class T>
struct OwnedLine {
    T* units = nullptr;
    uint32_t used = 0;
    uint32_t capacity = 0;

    OwnedLine() = default;
    explicit OwnedLine(const std::vector<T>& content, size_t spare = 0) { Assign(content, spare); }
    OwnedLine(const OwnedLine&) = delete;
    OwnedLine& operator=(const OwnedLine&) = delete;
    ~OwnedLine() { ::operator delete(units); }

    // Replaces the buffer by one of exactly content.size() + spare units holding the content
    // (a buffer of no units is still a buffer, not null).
    void Assign(const std::vector<T>& content, size_t spare = 0)
    {
        ::operator delete(units);
        capacity = uint32_t(content.size() + spare);
        units = static_cast<T*>(::operator new(capacity * sizeof(T)));
        for (size_t i = 0; i < content.size(); ++i)
            units[i] = content[i];
        used = uint32_t(content.size());
    }
    std::vector<T> Units() const { return std::vector<T>(units, units + used); }
};

// The error number the call raises through the codec's exception, or 0 when it returns.
int32_t LineErrorOf(const std::function<void()>& call);

}  // namespace lines
