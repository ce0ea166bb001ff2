// Reference model of the multi-beam job for its tests: plain loops written from the job's rules,
// sharing no code with the job. Valve positions of the advance strategies, the bonding table,
// which blocks carry data, the four-channel interleave, the bit order and the byte swap, and
// the lines the emulated memory board fires for a design.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

namespace multibeam_reference {

using Bytes = std::vector<uint8_t>;

// The output row valve j writes in block b.
inline long long BlockMoveRow(long long b, long long j, long long v, long long f) { return (b / f) * v * f + b % f + j * f; }
inline long long InterlacedRow(long long b, long long j, long long v, long long f) { return v * b + (j - v + 1) * f; }
inline long long SpiralSingleRow(long long b, long long j, long long v, long long f, double correction)
{
    const double c = std::fabs(correction);
    const long long whole = static_cast<long long>(std::floor(c + 0.5));
    return f * (j - (v - 1)) + b + (correction < 0 ? -whole : whole);
}

// Used valve i sits at head position table[i + offset] of the identity table.
inline std::vector<uint32_t> Bonding(uint32_t valves, uint32_t offset)
{
    std::vector<uint32_t> table(valves);
    for (uint32_t i = 0; i < valves; ++i)
        table[i] = i + offset;
    return table;
}

// Four channel rows of n bytes (n a multiple of 4): 4-byte word k of channel 0, 1, 2, 3, then k + 1.
inline Bytes Interleave4(const std::vector<Bytes>& rows)
{
    const size_t n = rows[0].size();
    Bytes out;
    for (size_t k = 0; k < n; k += 4)
        for (int c = 0; c < 4; ++c)
            for (size_t b = 0; b < 4; ++b)
                out.push_back(rows[static_cast<size_t>(c)][k + b]);
    return out;
}

// One bit a byte (set when non-zero), most significant bit first.
inline Bytes BitCode(const Bytes& bytes)
{
    Bytes bits((bytes.size() + 7) / 8, 0);
    for (size_t i = 0; i < bytes.size(); ++i)
        if (bytes[i] != 0)
            bits[i / 8] = static_cast<uint8_t>(bits[i / 8] | (0x80 >> (i % 8)));
    return bits;
}

// Swaps the bytes of each of `words` 16-bit words.
inline Bytes Swab(Bytes bytes, size_t words)
{
    for (size_t w = 0; w < words && 2 * w + 1 < bytes.size(); ++w)
        std::swap(bytes[2 * w], bytes[2 * w + 1]);
    return bytes;
}

// The board's words of a block: as the little-endian memory holds them.
inline std::vector<uint16_t> Words(const Bytes& bytes, size_t count)
{
    std::vector<uint16_t> words(count, 0);
    for (size_t w = 0; w < count; ++w) {
        const uint16_t lo = 2 * w < bytes.size() ? bytes[2 * w] : 0;
        const uint16_t hi = 2 * w + 1 < bytes.size() ? bytes[2 * w + 1] : 0;
        words[w] = static_cast<uint16_t>(lo | hi << 8);
    }
    return words;
}

inline double Wrap(double position, double rows)
{
    if (rows > 0 && position >= rows)
        position = std::fmod(position, rows);
    return position < 0 ? 0 : position;
}

// A design as the job's rules see it: per file row its pixels of one output row, 255 set and
// 0 unset (bilevel: the design row repeated; grey: the grey values), empty rows all 0.
struct Design {
    std::vector<Bytes> rows;
    bool grey = false;
    double step = 1.0;        // file rows a output row
    uint32_t totalRows = 0;   // output rows
    uint32_t rowLength = 0;   // output row length (bytes of a valve row's data)
    uint32_t bytesPerRow = 0; // with the padding
    // Grey: the screened row of a grey row for an output row index; set pixels 255.
    std::function<Bytes(const Bytes& grey, uint32_t outRow, uint32_t* set)> screen;
    uint32_t firstRow = 0;    // rows output before this file
};

struct Block {
    std::vector<Bytes> valveRows;  // by head position, bytesPerRow each
};

// The head of the machine: its channels, the bonding table (valve j at head position
// bonding[j]; empty: the identity) and whether in-range bilevel rows go out inverted (the
// exposers' negative mode: the unset pixels fire, an empty row fires whole).
struct Head {
    uint32_t channels = 4;
    std::vector<uint32_t> bonding;
    bool negative = false;
};

// The blocks with data, in firing order, for mode 0 (block move), 1 (cylindrical interlaced)
// or 2 (spiral interlaced); *inRangeRows gets the valve rows inside the file.
inline std::vector<Block> FiredBlocks(const Design& d, int mode, uint32_t valves, uint32_t factor,
                                      uint32_t* inRangeRows = nullptr, const Head& head = Head{})
{
    std::vector<Block> fired;
    const double rows = static_cast<double>(d.rows.size());
    const long long total = d.totalRows;
    uint32_t counted = 0;
    for (long long b = 0;; ++b) {
        if (mode == 0) {
            if (b % factor == 0 && BlockMoveRow(b, 0, valves, factor) >= total)
                break;
        } else if (b > factor && InterlacedRow(b, 0, valves, factor) >= total) {
            break;
        }
        Block block;
        block.valveRows.assign(head.channels, Bytes(d.bytesPerRow, 0));
        bool data = false;
        for (uint32_t j = 0; j < valves; ++j) {
            const long long row = mode == 0 ? BlockMoveRow(b, j, valves, factor) : InterlacedRow(b, j, valves, factor);
            const bool inRange = row >= 0 && row < total;
            counted += inRange ? 1 : 0;
            Bytes& out = block.valveRows[head.bonding.empty() ? j : head.bonding[j]];
            const long long current = row > 0 ? row : 0;
            if (mode != 2) {
                if (!inRange)
                    continue;
                const Bytes& source = d.rows[static_cast<size_t>(Wrap(row * d.step, rows))];
                uint32_t set = 0;
                if (d.grey) {
                    bool any = false;
                    for (uint8_t v : source)
                        any = any || v != 0;
                    if (!any)
                        continue;
                    const uint32_t outRow = static_cast<uint32_t>(mode == 0 ? current : (valves + row > 0 ? valves + row : 0)) + d.firstRow;
                    const Bytes screened = d.screen(source, outRow, &set);
                    std::copy(screened.begin(), screened.end(), out.begin());
                } else if (head.negative) {
                    for (uint32_t p = 0; p < d.rowLength; ++p) {
                        out[p] = source[p] != 0 ? 0 : 255;
                        set += source[p] != 0;
                    }
                    data = data || set < d.rowLength;
                    continue;
                } else {
                    for (uint32_t p = 0; p < d.rowLength; ++p) {
                        out[p] = source[p];
                        set += source[p] != 0;
                    }
                }
                data = data || set > 0;
                continue;
            }
            // Spiral interlaced: V parts along the circumference, part i from the row at
            // position + i steps; parts outside the file are cleared afterwards.
            double position = Wrap(row * d.step, rows);
            Bytes composed;
            const size_t sourceLength = d.rows[0].size();
            composed.assign(sourceLength, 0);
            for (uint32_t i = 0; i < valves; ++i) {
                position = Wrap(position, rows);
                const Bytes& source = d.rows[static_cast<size_t>(position)];
                const size_t from = sourceLength * i / valves;
                const size_t to = sourceLength * (i + 1) / valves;
                for (size_t p = from; p < to; ++p)
                    composed[p] = source[p];
                position += d.step;
            }
            uint32_t set = 0;
            if (d.grey) {
                bool any = false;
                for (uint8_t v : composed)
                    any = any || v != 0;
                if (any) {
                    const uint32_t outRow = static_cast<uint32_t>(valves + row > 0 ? valves + row : 0) + d.firstRow;
                    const Bytes screened = d.screen(composed, outRow, &set);
                    std::copy(screened.begin(), screened.end(), out.begin());
                }
            } else {
                for (uint32_t p = 0; p < d.rowLength; ++p) {
                    out[p] = composed[p];
                    set += composed[p] != 0;
                }
            }
            data = data || set > 0;
            for (uint32_t i = 0; i < valves; ++i) {
                const long long partRow = row + i;
                if (partRow >= 0 && partRow < total)
                    continue;
                const size_t from = size_t{d.rowLength} * i / valves;
                const size_t to = size_t{d.rowLength} * (i + 1) / valves;
                for (size_t p = from; p < to; ++p)
                    out[p] = 0;
            }
        }
        if (data)
            fired.push_back(block);
    }
    if (inRangeRows != nullptr)
        *inRangeRows = counted;
    return fired;
}

// The emulation file's lines of the fired blocks: per block one line a head position, fired 0.
inline std::vector<Bytes> Lines(const std::vector<Block>& blocks)
{
    std::vector<Bytes> lines;
    for (const Block& block : blocks)
        for (const Bytes& row : block.valveRows) {
            Bytes line(row.size());
            for (size_t p = 0; p < row.size(); ++p)
                line[p] = row[p] != 0 ? 0 : 255;
            lines.push_back(line);
        }
    return lines;
}

// --- The exposers ------------------------------------------------------------------------

// The 256-valve head lists its valves as 1, 2, 5, 6, ..., 253, 254, then 3, 4, 7, 8, ..., 255,
// 256; position k carries valve 256 - order[k]. The bonding entry of a valve is the position
// that carries it.
inline std::vector<uint32_t> Bonding256FromHeadOrder()
{
    std::vector<uint32_t> order;
    for (uint32_t m = 0; m < 64; ++m) {
        order.push_back(4 * m + 1);
        order.push_back(4 * m + 2);
    }
    for (uint32_t m = 0; m < 64; ++m) {
        order.push_back(4 * m + 3);
        order.push_back(4 * m + 4);
    }
    std::vector<uint32_t> bonding(256, 0);
    for (uint32_t k = 0; k < 256; ++k)
        bonding[256 - order[k]] = k;
    return bonding;
}

// Channel-major block rows as the memory board takes them: pixel-major bytes.
inline Bytes ByteTranspose(const Bytes& block, uint32_t channels, uint32_t bytesPerRow)
{
    Bytes target(block.size(), 0);
    for (uint32_t i = 0; i < channels; ++i)
        for (uint32_t j = 0; j < bytesPerRow; ++j)
            target[size_t{j} * channels + i] = block[size_t{i} * bytesPerRow + j];
    return target;
}

// FlexoKOR's grey layout: per drum pixel the high nibbles of channels 0 and 1, then channel 2.
inline Bytes NibblePack(const Bytes& block, uint32_t bytesPerRow)
{
    Bytes target(2 * size_t{bytesPerRow}, 0);
    for (uint32_t j = 0; j < bytesPerRow; ++j) {
        target[2 * size_t{j}] = static_cast<uint8_t>((block[j] & 0xF0) | (block[bytesPerRow + j] >> 4));
        target[2 * size_t{j} + 1] = block[2 * size_t{bytesPerRow} + j];
    }
    return target;
}

// --- The four-channel exposer (spiral single, every mode) ---------------------------------

// The spiral-single head: valve j writes output row SpiralSingleRow(b, j, ..., xRows[j]) of block
// b, where xRows[j] is the valve's X correction in output rows. Bilevel files (thirds) wrap the
// file position within a third of the file's rows and valve j reads third V - j - 1 of it. Each
// channel's row is then turned left by yShift[channel] pixels of the row length. The blocks end
// once valve 0 of the next block lies beyond the output rows.
struct SpiralSingleHead {
    std::vector<double> xRows;
    std::vector<long long> yShift;
    bool thirds = true;
};

inline std::vector<Block> SpiralSingleBlocks(const Design& d, uint32_t valves, uint32_t factor,
                                             const SpiralSingleHead& spiral, uint32_t channels = 4)
{
    std::vector<Block> fired;
    const double rows = static_cast<double>(d.rows.size());
    const double wrapRows = spiral.thirds ? rows / 3.0 : rows;
    const double third = spiral.thirds ? std::floor(rows / 3.0) : 0.0;
    const long long total = d.totalRows;
    const auto xRows = [&](uint32_t j) { return j < spiral.xRows.size() ? spiral.xRows[j] : 0.0; };
    for (long long b = 0;; ++b) {
        Block block;
        block.valveRows.assign(channels, Bytes(d.bytesPerRow, 0));
        bool data = false;
        for (uint32_t j = 0; j < valves; ++j) {
            const long long row = SpiralSingleRow(b, j, valves, factor, xRows(j));
            if (row < 0 || row >= total)
                continue;
            Bytes& out = block.valveRows[j];
            const double position = Wrap(static_cast<double>(row) * d.step, wrapRows) + (valves - j - 1.0) * third;
            const Bytes& source = d.rows[static_cast<size_t>(position)];
            uint32_t set = 0;
            if (d.grey) {
                bool any = false;
                for (uint8_t v : source)
                    any = any || v != 0;
                if (!any)
                    continue;
                const Bytes screened = d.screen(source, static_cast<uint32_t>(row) + d.firstRow, &set);
                std::copy(screened.begin(), screened.end(), out.begin());
            } else {
                for (uint32_t p = 0; p < d.rowLength; ++p) {
                    out[p] = source[p];
                    set += source[p] != 0;
                }
            }
            data = data || set > 0;
        }
        for (uint32_t c = 0; c < channels && c < spiral.yShift.size(); ++c) {
            const long long n = d.rowLength;
            const long long s = ((spiral.yShift[c] % n) + n) % n;
            Bytes& out = block.valveRows[c];
            std::rotate(out.begin(), out.begin() + s, out.begin() + n);
        }
        if (data)
            fired.push_back(block);
        if (SpiralSingleRow(b + 1, 0, valves, factor, xRows(0)) > total)
            break;
    }
    return fired;
}

// What the board fires of a FlexoKOR-mode block (NibblePack): channels 0 and 1 at sixteen
// levels, channel 2 at 256, channel 3 dark; per channel one line, 0 fully fired, 255 not.
inline std::vector<Bytes> NibbleLines(const std::vector<Block>& blocks)
{
    std::vector<Bytes> lines;
    for (const Block& block : blocks) {
        const uint32_t bytes = static_cast<uint32_t>(block.valveRows[0].size());
        Bytes rows;
        for (size_t c = 0; c < 3; ++c)
            rows.insert(rows.end(), block.valveRows[c].begin(), block.valveRows[c].end());
        const Bytes packed = NibblePack(rows, bytes);
        Bytes first(bytes), second(bytes), third(bytes), fourth(bytes, 255);
        for (uint32_t j = 0; j < bytes; ++j) {
            first[j] = static_cast<uint8_t>(255 - (packed[2 * j] >> 4) * 17);
            second[j] = static_cast<uint8_t>(255 - (packed[2 * j] & 0x0F) * 17);
            third[j] = static_cast<uint8_t>(255 - packed[2 * j + 1]);
        }
        lines.push_back(first);
        lines.push_back(second);
        lines.push_back(third);
        lines.push_back(fourth);
    }
    return lines;
}

}  // namespace multibeam_reference
