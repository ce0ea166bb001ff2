#include "testing/import/CoderPictureWriters.h"

#include <Magick++.h>

#include <fstream>
#include <mutex>

namespace import_testing {

bool WriteWithCoder(const std::filesystem::path& path, const std::string& coder, uint32_t width, uint32_t height,
                    const std::vector<uint8_t>& rgb)
{
    static std::once_flag once;
    std::call_once(once, [] { Magick::InitializeMagick(nullptr); });
    if (rgb.size() != size_t{width} * height * 3)
        return false;
    try {
        Magick::Image image(width, height, "RGB", MagickCore::CharPixel, rgb.data());
        image.type(MagickCore::TrueColorType);
        image.write(coder + ":" + path.string());
    } catch (const Magick::Exception&) {
        return false;
    }
    return true;
}

namespace {

void Put16(std::vector<uint8_t>& out, uint16_t value)
{
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t value)
{
    Put16(out, static_cast<uint16_t>(value));
    Put16(out, static_cast<uint16_t>(value >> 16));
}

// One record: its size in 16-bit words, its function, its parameters.
void Record(std::vector<uint8_t>& out, uint16_t function, const std::vector<uint16_t>& parameters)
{
    Put32(out, static_cast<uint32_t>(3 + parameters.size()));
    Put16(out, function);
    for (uint16_t p : parameters)
        Put16(out, p);
}

}  // namespace

bool WriteWmfRectangle(const std::filesystem::path& path, uint16_t width, uint16_t height, uint8_t red,
                       uint8_t green, uint8_t blue)
{
    std::vector<uint8_t> records;
    Record(records, 0x020B, {0, 0});                                            // SetWindowOrg(y, x)
    Record(records, 0x020C, {height, width});                                   // SetWindowExt(y, x)
    Record(records, 0x02FA, {5, 0, 0, 0, 0});                                   // CreatePenIndirect: null pen
    Record(records, 0x012D, {0});                                               // SelectObject(0)
    Record(records, 0x02FC, {0, static_cast<uint16_t>(red | green << 8), blue, 0});  // CreateBrushIndirect: solid
    Record(records, 0x012D, {1});                                               // SelectObject(1)
    // Rectangle(bottom, right, top, left), reaching past the box so that no edge is blended.
    const uint16_t before = static_cast<uint16_t>(-4);
    Record(records, 0x041B, {static_cast<uint16_t>(height + 4), static_cast<uint16_t>(width + 4), before, before});
    Record(records, 0x0000, {});                                                // end

    std::vector<uint8_t> out;
    // The placeable header: key, handle, bounding box, units an inch, reserved, checksum.
    Put32(out, 0x9AC6CDD7u);
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, width);
    Put16(out, height);
    Put16(out, 72);
    Put32(out, 0);
    uint16_t checksum = 0;
    for (size_t i = 0; i < 20; i += 2)
        checksum ^= static_cast<uint16_t>(out[i] | out[i + 1] << 8);
    Put16(out, checksum);
    // The metafile header: type, header words, version, size in words, objects, largest record,
    // no parameters.
    Put16(out, 1);
    Put16(out, 9);
    Put16(out, 0x0300);
    Put32(out, static_cast<uint32_t>((18 + records.size()) / 2));
    Put16(out, 2);
    Put32(out, 7);
    Put16(out, 0);
    out.insert(out.end(), records.begin(), records.end());

    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
    return static_cast<bool>(file);
}

}  // namespace import_testing
