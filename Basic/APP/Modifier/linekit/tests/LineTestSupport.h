// What the codec tests share: the three unit types, the edge lengths, and checks of a line
// against the reference model.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Basic/APP/Modifier/linekit/LineKit.h"
#include "testing/lines/LineContent.h"
#include "testing/lines/LineModel.h"

namespace linetest {

using UnitTypes = ::testing::Types<uint8_t, uint16_t, uint32_t>;

template <class T>
constexpr uint32_t kMaxCount = uint32_t(T(T(1) << (sizeof(T) * 8 - 1)) - 1);

// 0, 1, 2, M, M + 1, 2M + 1 and a real row of 185,000 pixels; for 32-bit units M is beyond any
// buffer a test can expand, so those lines keep the short ones and the row.
template <class T>
std::vector<uint32_t> EdgeLengths()
{
    std::vector<uint32_t> out{0, 1, 2};
    if constexpr (sizeof(T) < 4) {
        out.push_back(kMaxCount<T>);
        out.push_back(kMaxCount<T> + 1);
        out.push_back(2 * kMaxCount<T> + 1);
    }
    out.push_back(185000);
    return out;
}

// The pixels of a vector, never null (the codec refuses a null pixel pointer even for 0 pixels).
template <class T>
const T* Data(const std::vector<T>& v)
{
    static const T none = 0;
    return v.empty() ? &none : v.data();
}

template <class T>
lines::OwnedLine<T>* CompressInto(lines::OwnedLine<T>& line, const std::vector<T>& pixels)
{
    CompressLine(Data(pixels), uint32_t(pixels.size()), &line.units, &line.used, &line.capacity);
    return &line;
}

// The line is valid for the codec and for the reference decoder, and holds the pixels.
template <class T>
::testing::AssertionResult HoldsPixels(const lines::OwnedLine<T>& line, const std::vector<T>& pixels)
{
    if (line.capacity < line.used)
        return ::testing::AssertionFailure() << "capacity " << line.capacity << " below used " << line.used;
    const uint32_t length = uint32_t(pixels.size());
    if (line.used > 0) {
        const LineFault fault = ValidateCompressedLine(line.units, line.used, length);
        if (fault != LineFault::Ok)
            return ::testing::AssertionFailure() << "ValidateCompressedLine gives " << int(fault);
    } else if (length != 0) {
        return ::testing::AssertionFailure() << "empty line of " << length << " pixels";
    }
    const auto decoded = lines::DecodeReference(line.units, line.used, length);
    if (!decoded)
        return ::testing::AssertionFailure() << "the reference decoder refuses the line";
    if (*decoded != pixels) {
        size_t i = 0;
        while ((*decoded)[i] == pixels[i])
            ++i;
        return ::testing::AssertionFailure() << "pixel " << i << " is " << uint64_t((*decoded)[i]) << ", model "
                                             << uint64_t(pixels[i]);
    }
    return ::testing::AssertionSuccess();
}

}  // namespace linetest
