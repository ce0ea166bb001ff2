/*
 * Turns one decoded TIFF row at a time into ink bytes, packed colour or raw palette indexes. The
 * row functions take the sample depth, the samples per pixel and, where it matters, the
 * photometric value from TiffInfo, and fetch samples through one helper except in two 8-bit
 * shortcuts. A colour map has to go through PaletteOf first, because ColourOfRow only looks its
 * entries up. Nothing is kept between calls, and the caller provides an output with room for
 * `count` pixels.
 */
#include "PlugIns/Import/ImportKit/detail/TiffPixels.h"

#include <cstring>

namespace importkit::detail {

namespace {

// Sample `sample` of pixel i as stored: 16-bit samples give their high byte, samples under 8 bits
// their raw value.
inline unsigned Sample(const uint8_t* row, uint32_t i, unsigned sample, unsigned bits, unsigned samples)
{
    // The product needs 64 bits: 1,000,000 pixels of 5,000 samples would already overflow 32.
    const uint64_t index = uint64_t{i} * samples + sample;
    if (bits == 8)
        return row[index];
    if (bits == 16) {
        uint16_t value = 0;
        std::memcpy(&value, row + index * 2, 2);  // libtiff hands out samples in host order
        return value >> 8;
    }
    // Depths 1, 2 and 4 divide 8, so a sample never crosses a byte. At 2 bits, index 5 starts at
    // bit 10: byte 1, shift 8 - 2 - 2 = 4, mask 3.
    const uint64_t bit = index * bits;
    const unsigned shift = 8 - bits - static_cast<unsigned>(bit % 8);
    return (row[bit / 8] >> shift) & ((1u << bits) - 1);
}

}  // namespace

std::array<uint32_t, 256> PaletteOf(const TiffInfo& info)
{
    std::array<uint32_t, 256> palette{};
    const size_t entries = info.red.size();
    // The whole map is scanned before any entry is converted, so one large entry switches all
    // three channels together. Green and blue must be as long as red, whose size bounds both
    // loops.
    bool wide = false;
    for (size_t i = 0; i < entries; ++i) {
        if (info.red[i] >= 256 || info.green[i] >= 256 || info.blue[i] >= 256)
            wide = true;
    }
    for (size_t i = 0; i < entries && i < palette.size(); ++i) {
        uint32_t r = info.red[i];
        uint32_t g = info.green[i];
        uint32_t b = info.blue[i];
        if (wide) {
            // 65535 x 255 still fits 32 bits; 32896 becomes 128.
            r = r * 255 / 65535;
            g = g * 255 / 65535;
            b = b * 255 / 65535;
        }
        palette[i] = (r & 0xFF) << 16 | (g & 0xFF) << 8 | (b & 0xFF);
    }
    return palette;
}

void InkOfRow(const uint8_t* row, const TiffInfo& info, uint8_t* out, uint32_t count, bool invert)
{
    const unsigned bits = info.bitsPerSample;
    const unsigned samples = info.samplesPerPixel;
    // Min-is-white samples are ink already; min-is-black samples are luminance.
    const uint8_t flip = static_cast<uint8_t>((info.photometric == 1 ? 0xFF : 0x00) ^ (invert ? 0xFF : 0x00));
    // Photometric 1 together with `invert` cancels to a flip of 0, which copies the samples
    // unchanged.
    if (bits == 8 && samples == 1) {
        for (uint32_t i = 0; i < count; ++i)
            out[i] = row[i] ^ flip;
        return;
    }
    if (bits == 1) {
        for (uint32_t i = 0; i < count; ++i)
            out[i] = static_cast<uint8_t>((Sample(row, i, 0, 1, samples) ? 0xFF : 0x00) ^ flip);
        return;
    }
    // The division is exact, so the top sample reaches 255: at 2 bits the scale is 85 and sample 2
    // gives 170, at 4 bits it is 17.
    const unsigned scale = bits < 8 ? 255 / ((1u << bits) - 1) : 1;
    for (uint32_t i = 0; i < count; ++i)
        out[i] = static_cast<uint8_t>((Sample(row, i, 0, bits, samples) * scale) ^ flip);
}

void ColourOfRow(const uint8_t* row, const TiffInfo& info, const std::array<uint32_t, 256>& palette,
                 uint32_t* out, uint32_t count)
{
    const unsigned bits = info.bitsPerSample;
    const unsigned samples = info.samplesPerPixel;
    switch (info.photometric) {
    case 3:
        for (uint32_t i = 0; i < count; ++i)
            out[i] = palette[Sample(row, i, 0, bits, samples)];
        break;
    case 5:
        for (uint32_t i = 0; i < count; ++i) {
            // Signed arithmetic lets a negative difference be clamped instead of wrapping. With K
            // = 55, k is 200: C = 100 gives 100, C = 220 gives -20 and so 0. Sample 3 is read, so
            // a pixel needs at least four samples.
            const int k = 255 - static_cast<int>(Sample(row, i, 3, bits, samples));
            const int c = k - static_cast<int>(Sample(row, i, 0, bits, samples));
            const int m = k - static_cast<int>(Sample(row, i, 1, bits, samples));
            const int y = k - static_cast<int>(Sample(row, i, 2, bits, samples));
            out[i] = static_cast<uint32_t>(c > 0 ? c : 0) << 16 | static_cast<uint32_t>(m > 0 ? m : 0) << 8 |
                     static_cast<uint32_t>(y > 0 ? y : 0);
        }
        break;
    case 8:
        for (uint32_t i = 0; i < count; ++i) {
            // Flipping the top bit adds 128 modulo 256: a stored -10 (0xF6) becomes 118 (0x76).
            out[i] = Sample(row, i, 0, bits, samples) << 16 | (Sample(row, i, 1, bits, samples) ^ 0x80) << 8 |
                     (Sample(row, i, 2, bits, samples) ^ 0x80);
        }
        break;
    default:
        if (bits == 8 && samples == 3) {
            for (uint32_t i = 0; i < count; ++i, row += 3)
                out[i] = uint32_t{row[0]} << 16 | uint32_t{row[1]} << 8 | row[2];
            break;
        }
        // Extra samples such as a fourth channel are stepped over, since the index counts all
        // samples of a pixel.
        for (uint32_t i = 0; i < count; ++i) {
            out[i] = Sample(row, i, 0, bits, samples) << 16 | Sample(row, i, 1, bits, samples) << 8 |
                     Sample(row, i, 2, bits, samples);
        }
        break;
    }
}

void IndexOfRow(const uint8_t* row, const TiffInfo& info, uint8_t* out, uint32_t count)
{
    // Unlike ink, indexes are not scaled: a 4-bit 15 stays 15.
    for (uint32_t i = 0; i < count; ++i)
        out[i] = static_cast<uint8_t>(Sample(row, i, 0, info.bitsPerSample, info.samplesPerPixel));
}

}  // namespace importkit::detail
