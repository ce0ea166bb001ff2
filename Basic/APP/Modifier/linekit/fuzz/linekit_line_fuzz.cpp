// Lines as they come from files: one byte picks the unit width, four give the pixel length
// (little-endian, cut to 64 Ki), four a pixel to look at, the rest are the line's units as raw
// little-endian bytes. Every bounded entry point must agree with the reference decoder and
// stay inside the units.
#include <cstdint>
#include <cstring>
#include <vector>

#include "Basic/APP/Modifier/linekit/LineKit.h"
#include "testing/lines/LineModel.h"

namespace {

template <class T>
void Run(const uint8_t* data, size_t size, uint32_t length, uint32_t pos)
{
    std::vector<T> units(size / sizeof(T));
    if (!units.empty())
        std::memcpy(units.data(), data, units.size() * sizeof(T));
    lines::OwnedLine<T> line(units);  // exactly the used units, so stray reads are caught
    const LineFault fault = ValidateCompressedLine(line.units, line.used, length);
    const auto reference = lines::DecodeReference(line.units, line.used, length);
    if ((fault == LineFault::Ok) != reference.has_value())
        __builtin_trap();
    std::vector<T> out(length + 1);
    const int32_t error = lines::LineErrorOf([&] { UncompressLine(line.units, line.used, out.data(), length); });
    if ((error == 0) != reference.has_value() ||
        (reference && !std::equal(reference->begin(), reference->end(), out.begin())))
        __builtin_trap();
    if (length == 0)
        return;
    pos %= length;
    T* segment = nullptr;
    uint32_t index = 0, offset = 0;
    lines::LineErrorOf(
        [&] { GetCompressionSegmentOffsets(line.units, length, line.used, pos, &segment, &index, &offset); });
    lines::LineErrorOf([&] { UncompressPart(line.units, line.used, pos, out.data(), 1, length - pos); });
    lines::OwnedLine<T> part;
    lines::LineErrorOf([&] {
        GetCompressedPart(line.units, length, line.used, pos, length - pos, &part.units, &part.used, &part.capacity);
    });
    const T pixel[] = {1, T(pos)};
    const int32_t put = lines::LineErrorOf([&] {
        PutCompressedPart(pixel, 2, &line.units, length, &line.used, &line.capacity, pos, 1, OptimizeMode_Complete);
    });
    if ((put == 0) != reference.has_value() ||
        (put == 0 && ValidateCompressedLine(line.units, line.used, length) != LineFault::Ok))
        __builtin_trap();
}

uint32_t Le32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 9)
        return 0;
    const uint32_t length = Le32(data + 1) & 0xFFFF;
    const uint32_t pos = Le32(data + 5);
    if (data[0] % 3 == 0)
        Run<uint8_t>(data + 9, size - 9, length, pos);
    else if (data[0] % 3 == 1)
        Run<uint16_t>(data + 9, size - 9, length, pos);
    else
        Run<uint32_t>(data + 9, size - 9, length, pos);
    return 0;
}
