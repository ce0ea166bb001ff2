// The emulated scan electronics' image source: a generated test chart, so that an emulated scan
// delivers known rows. Header-only: the scanning engine's tests take the same rows as input.
//
// Row k is the k-th row since the last start of a scan sequence, sample s its s-th sample:
//   - bar b = (s / 128) mod 8; red, green and blue are bits 0, 1 and 2 of b times
//     255 - (k mod 256);
//   - black where s mod 64 = 0 or k mod 64 = 0 (grid lines).
// The board's scan mode decides what a row holds:
//   0 (two-level): (samples + 15) / 16 words, bit 15 - (s mod 16) of word s / 16 set where
//     (red + green) / 2 < 128;
//   1 (grey): one word a sample, low byte red, high byte green;
//   2 (15-bit): one word a sample, red >> 3 in bits 0-4, green >> 3 in 5-9, blue >> 3 in 10-14;
//   3 (colour): one 32-bit pixel a sample, bytes red, green, blue, 0;
//   any other mode writes nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace card7000 {

struct ChartColour {
    std::uint8_t red;
    std::uint8_t green;
    std::uint8_t blue;
};

inline ChartColour ScanChartColour(std::uint32_t row, std::uint32_t sample)
{
    if (sample % 64 == 0 || row % 64 == 0)
        return {0, 0, 0};
    const std::uint32_t bar = (sample / 128) % 8;
    const auto level = static_cast<std::uint8_t>(255 - row % 256);
    return {static_cast<std::uint8_t>((bar & 1) != 0 ? level : 0), static_cast<std::uint8_t>((bar & 2) != 0 ? level : 0),
            static_cast<std::uint8_t>((bar & 4) != 0 ? level : 0)};
}

// Bytes a row of the mode takes (0 for a mode that writes nothing).
inline std::size_t ScanChartRowBytes(std::uint16_t mode, std::uint32_t samples)
{
    switch (mode) {
    case 0:
        return 2 * ((static_cast<std::size_t>(samples) + 15) / 16);
    case 1:
    case 2:
        return 2 * static_cast<std::size_t>(samples);
    case 3:
        return 4 * static_cast<std::size_t>(samples);
    default:
        return 0;
    }
}

// Fills row k of the chart in the board's scan mode into the buffer (little-endian words).
inline void FillScanChartRow(void* buffer, std::uint16_t mode, std::uint32_t row, std::uint32_t samples)
{
    auto* bytes = static_cast<std::uint8_t*>(buffer);
    switch (mode) {
    case 0: {
        const std::size_t words = (static_cast<std::size_t>(samples) + 15) / 16;
        std::memset(bytes, 0, 2 * words);
        for (std::uint32_t s = 0; s < samples; ++s) {
            const ChartColour c = ScanChartColour(row, s);
            if ((c.red + c.green) / 2 < 128) {
                const unsigned bit = 15 - s % 16;
                bytes[2 * (s / 16) + bit / 8] |= static_cast<std::uint8_t>(1u << (bit % 8));
            }
        }
        break;
    }
    case 1:
        for (std::uint32_t s = 0; s < samples; ++s) {
            const ChartColour c = ScanChartColour(row, s);
            bytes[2 * s] = c.red;
            bytes[2 * s + 1] = c.green;
        }
        break;
    case 2:
        for (std::uint32_t s = 0; s < samples; ++s) {
            const ChartColour c = ScanChartColour(row, s);
            const auto word = static_cast<std::uint16_t>((c.red >> 3) | ((c.green >> 3) << 5) | ((c.blue >> 3) << 10));
            bytes[2 * s] = static_cast<std::uint8_t>(word & 0xFF);
            bytes[2 * s + 1] = static_cast<std::uint8_t>(word >> 8);
        }
        break;
    case 3:
        for (std::uint32_t s = 0; s < samples; ++s) {
            const ChartColour c = ScanChartColour(row, s);
            bytes[4 * s] = c.red;
            bytes[4 * s + 1] = c.green;
            bytes[4 * s + 2] = c.blue;
            bytes[4 * s + 3] = 0;
        }
        break;
    default:
        break;
    }
}

}  // namespace card7000
