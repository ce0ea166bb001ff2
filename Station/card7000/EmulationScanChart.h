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

namespace detail {

// Samples [from, to) of one colour, as the mode stores them.
inline void FillChartRun(std::uint8_t* bytes, std::uint16_t mode, std::uint32_t from, std::uint32_t to, ChartColour c)
{
    if (mode == 3) {
        const std::uint32_t pixel = c.red | (c.green << 8) | (static_cast<std::uint32_t>(c.blue) << 16);
        std::uint8_t value[4];
        std::memcpy(value, &pixel, 4);
        for (std::uint32_t s = from; s < to; ++s)
            std::memcpy(bytes + 4 * static_cast<std::size_t>(s), value, 4);
        return;
    }
    const std::uint16_t word = mode == 1 ? static_cast<std::uint16_t>(c.red | (c.green << 8))
                                         : static_cast<std::uint16_t>((c.red >> 3) | ((c.green >> 3) << 5) | ((c.blue >> 3) << 10));
    const std::uint8_t low = static_cast<std::uint8_t>(word & 0xFF), high = static_cast<std::uint8_t>(word >> 8);
    for (std::uint32_t s = from; s < to; ++s) {
        bytes[2 * static_cast<std::size_t>(s)] = low;
        bytes[2 * static_cast<std::size_t>(s) + 1] = high;
    }
}

}  // namespace detail

// Fills row k of the chart in the board's scan mode into the buffer (little-endian words). The
// colour changes only at grid lines and bar edges, so the row is filled run by run of 64 samples.
inline void FillScanChartRow(void* buffer, std::uint16_t mode, std::uint32_t row, std::uint32_t samples)
{
    auto* bytes = static_cast<std::uint8_t*>(buffer);
    const std::size_t rowBytes = ScanChartRowBytes(mode, samples);
    if (rowBytes == 0)
        return;
    if (mode == 0) {
        // Dark where (red + green) / 2 < 128; the grid line of each 64 samples is dark.
        std::memset(bytes, 0, rowBytes);
        for (std::uint32_t s = 0; s < samples; s += 16) {
            std::uint16_t word = 0;
            const std::uint32_t n = samples - s < 16 ? samples - s : 16;
            const ChartColour c = ScanChartColour(row, s + (n > 1 ? 1 : 0));
            const bool dark = (c.red + c.green) / 2 < 128;
            if (dark)
                word = static_cast<std::uint16_t>(0xFFFF << (16 - n));
            if (s % 64 == 0)
                word |= 0x8000;
            if (n == 1 && s % 64 != 0)
                word = (c.red + c.green) / 2 < 128 ? 0x8000 : 0;
            bytes[2 * (s / 16)] = static_cast<std::uint8_t>(word & 0xFF);
            bytes[2 * (s / 16) + 1] = static_cast<std::uint8_t>(word >> 8);
        }
        return;
    }
    if (row % 64 == 0) {
        std::memset(bytes, 0, rowBytes);
        return;
    }
    // Each run of 64 samples is a grid sample and 63 of its bar's colour: the eight runs of the
    // row are made once and copied.
    const std::size_t sampleBytes = mode == 3 ? 4 : 2;
    const std::size_t runBytes = 64 * sampleBytes;
    std::uint8_t runs[8][64 * 4];
    bool made[8] = {};
    for (std::uint32_t s = 0; s < samples; s += 64) {
        const std::uint32_t bar = (s / 128) % 8;
        if (!made[bar]) {
            detail::FillChartRun(runs[bar], mode, 0, 1, ChartColour{0, 0, 0});
            detail::FillChartRun(runs[bar], mode, 1, 64, ScanChartColour(row, s + 1));
            made[bar] = true;
        }
        const std::size_t n = samples - s < 64 ? (samples - s) * sampleBytes : runBytes;
        std::memcpy(bytes + s * sampleBytes, runs[bar], n);
    }
}

}  // namespace card7000
